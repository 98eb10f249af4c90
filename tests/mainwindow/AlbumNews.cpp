// The album's rows of the news windows and the browser.
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/NewsManager.h"
#include "newschat/NewsManagerForm.h"
#include "support/TestEnv.h"

#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTest>

namespace {

TNewsManagerForm* NewsForm(TAlbumContext& c)
{
    return qobject_cast<TNewsManagerForm*>(c.Station->Forms().FirstForm(wkNewsManager));
}

// The news window with the first section's HTML headline loaded; the second section's tab stays unread.
QWidget* OpenNews(TAlbumContext& c)
{
    if (!NewsManager || !WaitFor([] { return NewsManager->LastHeadline[0] >= 0; }, 10000))
        return nullptr;
    c.Station->NewsBodyType = 0;
    QWidget* frame = AlbumOpenForm(c, wkNewsManager);
    TNewsManagerForm* form = NewsForm(c);
    if (!form)
        return nullptr;
    const int row = NewsManager->FindHeadline(0, 102);
    form->Grid()->setCurrentCell(row, 1);
    form->SGHeadlinesDblClick(row);
    if (!WaitFor([] { return NewsManager->Headline(0, NewsManager->FindHeadline(0, 102)).BodyLoaded; }, 10000))
        return nullptr;
    frame->resize(620, 460);
    return frame;
}

TAlbumRegistration NewsRow({"NewsManager", OpenNews});

TAlbumRegistration NewsBodyRow({"NewsBody", [](TAlbumContext& c) -> QWidget* {
                                    if (!OpenNews(c))
                                        return nullptr;
                                    c.Station->NewsBodyType = 1;
                                    TNewsManagerForm* form = NewsForm(c);
                                    form->SGHeadlinesDblClick(NewsManager->FindHeadline(0, 102));
                                    TChildForm* body = c.Station->Forms().FirstForm(wkNewsBody);
                                    c.Station->NewsBodyType = 0;
                                    if (!body)
                                        return nullptr;
                                    body->Frame()->resize(480, 320);
                                    return body->Frame();
                                },
                                [](TAlbumContext& c, QWidget* frame) {
                                    frame->close();
                                    if (TNewsManagerForm* form = NewsForm(c))
                                        form->Frame()->close();
                                }});

TAlbumRegistration BrowserRow({"Browser", [](TAlbumContext& c) -> QWidget* {
                                   QWidget* frame = AlbumOpenForm(c, wkBrowser);
                                   if (frame)
                                       frame->resize(620, 420);
                                   return frame;
                               }});

} // namespace
