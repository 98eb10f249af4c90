// The album's rows of the news windows and the browser.
#include "mainwindow/Album.h"

#include "connection/MsgCodes.h"
#include "forms/StationIcons.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/NewsManager.h"
#include "newschat/NewsManagerForm.h"
#include "support/TestEnv.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Finds the first registered news window. qobject_cast gives nullptr when there is none or when it
// is not a news manager form.
TNewsManagerForm* NewsForm(TAlbumContext& c)
{
    return qobject_cast<TNewsManagerForm*>(c.Station->Forms().FirstForm(wkNewsManager));
}

// The news window with the first section's HTML headline loaded; the second section's tab stays unread.
QWidget* OpenNews(TAlbumContext& c)
{
    // Waits up to 10000 ms until section 0 has received a headline. The row gives nullptr without
    // a news manager or on timeout.
    if (!NewsManager || !WaitFor([] { return NewsManager->LastHeadline[0] >= 0; }, 10000))
        return nullptr;
    // NewsBodyType 0 is set before opening, so the double-click below loads the body into the news
    // window itself. NewsBodyRow switches it to 1 to get a separate body window.
    c.Station->NewsBodyType = 0;
    QWidget* frame = AlbumOpenForm(c, wkNewsManager);
    TNewsManagerForm* form = NewsForm(c);
    if (!form)
        return nullptr;
    const int row = NewsManager->FindHeadline(0, 102);
    // The grid's current cell is moved to the headline first, then the double-click handler is
    // called with the same row.
    form->Grid()->setCurrentCell(row, 1);
    form->SGHeadlinesDblClick(row);
    // The headline is looked up again inside the wait, so its row is current each time the body's
    // loaded flag is checked.
    if (!WaitFor([] { return NewsManager->Headline(0, NewsManager->FindHeadline(0, 102)).BodyLoaded; }, 10000))
        return nullptr;
    // The window is resized only after the body has loaded.
    frame->resize(620, 460);
    return frame;
}

// OpenNews is registered with no closer, so the news window stays open after this row.
TAlbumRegistration NewsRow({"NewsManager", OpenNews});

// Builds on OpenNews, then double-clicks the same headline again with NewsBodyType 1, so a
// separate body window is expected.
TAlbumRegistration NewsBodyRow({"NewsBody", [](TAlbumContext& c) -> QWidget* {
                                    if (!OpenNews(c))
                                        return nullptr;
                                    c.Station->NewsBodyType = 1;
                                    TNewsManagerForm* form = NewsForm(c);
                                    form->SGHeadlinesDblClick(NewsManager->FindHeadline(0, 102));
                                    TChildForm* body = c.Station->Forms().FirstForm(wkNewsBody);
                                    // NewsBodyType is set back to 0 before the null check, so it
                                    // is restored whether or not a body window appeared.
                                    c.Station->NewsBodyType = 0;
                                    if (!body)
                                        return nullptr;
                                    body->Frame()->resize(480, 320);
                                    return body->Frame();
                                },
                                [](TAlbumContext& c, QWidget* frame) {
                                    // The body window is closed first, then the news window that
                                    // opened it.
                                    frame->close();
                                    if (TNewsManagerForm* form = NewsForm(c))
                                        form->Frame()->close();
                                }});

// Every section read, another window in front, then the News command again: the main window's News
// button is back to its own picture.
TAlbumRegistration NewsReadRow({"NewsReadAgain",
                                [](TAlbumContext& c) -> QWidget* {
                                    // A headline of the second section while no news window is open.
                                    if (!NewsManager || NewsManager->LastSection < 1)
                                        return nullptr;
                                    // Builds a headline message by hand and sends it through the
                                    // test broker, as the server would. It holds the message code,
                                    // section 1, headline number 950, a title in the album's
                                    // language and the time of section 1's first headline.
                                    TIPString headline;
                                    headline.AddByte(MsgNewsHeadlines);
                                    headline.AddByte(1);
                                    headline.AddInt(950);
                                    headline.AddString(c.Language ? "\xcd\xe5\xf4\xf2\xfc \xe4\xee\xf0\xee\xe6\xe0\xe5\xf2" : "Oil prices rise");
                                    headline.AddDateTime(NewsManager->Headline(1, 0).Time);
                                    c.Broker->Send(headline);
                                    // The row goes on only after the manager has filed headline
                                    // 950 in section 1, so that section has an unread headline
                                    // when the window opens.
                                    if (!WaitFor([] { return NewsManager->FindHeadline(1, 950) >= 0; }, 10000))
                                        return nullptr;
                                    QWidget* frame = OpenNews(c);
                                    TNewsManagerForm* form = NewsForm(c);
                                    if (!frame || !form)
                                        return nullptr;
                                    // Selecting each tab in turn is how the sections are visited
                                    // here.
                                    for (int s = 0; s < form->Tabs()->count(); ++s)
                                        form->Tabs()->setCurrentIndex(s);
                                    // Opens the system log so another window is in front before
                                    // the command runs.
                                    if (!AlbumOpenForm(c, wkSysLog))
                                        return nullptr;
                                    // A missing NewsItem command is skipped here. The check below
                                    // then reports it as a fault.
                                    if (QAction* news = c.Station->Command("NewsItem"))
                                        news->trigger();
                                    QApplication::processEvents();
                                    // Returns the main window, because the picture is of its News
                                    // button and not of the news window.
                                    return c.Station;
                                },
                                [](TAlbumContext& c, QWidget*) {
                                    // Closes the system log and then the news window, whichever of
                                    // them is open.
                                    for (int kind : {int(wkSysLog), int(wkNewsManager)})
                                        if (TChildForm* form = c.Station->Forms().FirstForm(kind))
                                            c.Station->Forms().CloseChildForm(form);
                                },
                                [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                    QAction* news = c.Station->Command("NewsItem");
                                    // The icons are compared as 16 by 16 images, since two QIcon
                                    // objects for the same picture need not compare equal.
                                    auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
                                    // A fault is reported when the command is missing or its icon
                                    // differs from the plain News image.
                                    if (!news || picture(news->icon()) != picture(MainImage(miNews)))
                                        faults << QStringLiteral("the News button keeps the arrived-news picture with every section read");
                                }});

// Opens the browser window at 620 by 420. If it does not open, the row gives nullptr.
TAlbumRegistration BrowserRow({"Browser", [](TAlbumContext& c) -> QWidget* {
                                   QWidget* frame = AlbumOpenForm(c, wkBrowser);
                                   if (frame)
                                       frame->resize(620, 420);
                                   return frame;
                               }});

} // namespace
