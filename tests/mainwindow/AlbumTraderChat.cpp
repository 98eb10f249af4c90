// The album's rows of the traders' chat: the window in room mode (the room with smileys and a link, a
// private line, a message being written) and in support mode, and its settings and link dialogs.
#include "mainwindow/Album.h"

#include "connection/Session.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/ChatDialogs.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Upper bound in milliseconds for every wait in these rows; at ten seconds, a broker that never
// answers makes the row give no widget.
constexpr int WaitMs = 10000;

// The terminal joins the broker's chat (the loader's sixth step) once per login.
bool Joined(TAlbumContext& c)
{
    // Without the chat manager no row can be shown, so every row that depends on joining gives no
    // widget.
    if (!TraderChatManager)
        return false;
    // The loader's sixth step runs only while the history is missing or the nick is empty. Setting
    // the timer's tag to 6 and calling its handler runs that step at once, so joining happens once
    // rather than for every row.
    if (!TraderChatManager->HistoryLoaded || TraderChatManager->Nick.isEmpty()) {
        TSession& s = c.Station->Session();
        s.LoadingTimer.Tag = 6;
        s.LoadingTimerTimer();
    }
    // Joining counts as done once the history is loaded and LoginLast has reached 2. A join that
    // was already complete passes this wait on its first check.
    return WaitFor([] { return TraderChatManager->HistoryLoaded && TraderChatManager->LoginLast >= 2; }, WaitMs);
}

// The mode goes into the station's ChatMode before the form opens. Room rows pass 0 and the
// support row passes 1. ApplyMode and RefreshContents then bring the window in line with that mode
// and with the messages already received. The fixed 640 by 500 size gives each row a frame of the
// same size.
TTraderChatForm* OpenChat(TAlbumContext& c, unsigned char mode)
{
    if (!Joined(c))
        return nullptr;
    c.Station->ChatMode = mode;
    QWidget* frame = AlbumOpenForm(c, wkTraderChat);
    auto* form = qobject_cast<TTraderChatForm*>(c.Station->Forms().FirstForm(wkTraderChat));
    if (!frame || !form)
        return nullptr;
    form->ApplyMode();
    form->RefreshContents();
    frame->resize(640, 500);
    return form;
}

// The widget is ignored: the chat form is found through the registry and closed if one is open.
// ChatMode goes back to 0, so a row that follows starts in room mode.
void CloseChat(TAlbumContext& c, QWidget*)
{
    if (TChildForm* form = c.Station->Forms().FirstForm(wkTraderChat))
        c.Station->Forms().CloseChildForm(form);
    c.Station->ChatMode = 0;
}

TAlbumRegistration RoomRow({"TraderChatRoom",
                            [](TAlbumContext& c) -> QWidget* {
                                if (!Joined(c))
                                    return nullptr;
                                // The counters are read before the broker speaks, so the wait can
                                // tell that both new lines have arrived. The first line has the
                                // flag set and is addressed to demo, which raises PrivLast; the
                                // second has neither, which raises RoomLast.
                                const int priv = TraderChatManager->PrivLast;
                                const int room = TraderChatManager->RoomLast;
                                BrokerChat(*c.Broker).Say("Anna", "demo", true, "Purple", "", "Shall we talk about oil? <smiley ponder>");
                                // A link whose address holds a blank, as some terminals send it.
                                BrokerChat(*c.Broker).Say("Anna", "", false, "Teal", "",
                                                          "Rates: <a target=\"_blank\" href=\"http://broker.example.com/rates today\">table</a>");
                                if (!WaitFor([priv, room] { return TraderChatManager->PrivLast > priv && TraderChatManager->RoomLast > room; },
                                             WaitMs))
                                    return nullptr;
                                TTraderChatForm* form = OpenChat(c, 0);
                                if (!form)
                                    return nullptr;
                                // A double click on the first entry of the logins list comes
                                // before the draft is typed into the memo. The captured window
                                // therefore shows a private line and a message being written.
                                form->LBLoginsDblClick(0);
                                form->Memo()->setPlainText(QStringLiteral("Sure <smiley grin>"));
                                return form->Frame();
                            },
                            CloseChat,
                            [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                // The pages show their links as links, never their markup.
                                auto* form = qobject_cast<TTraderChatForm*>(c.Station->Forms().FirstForm(wkTraderChat));
                                // Both views are checked the same way. If their plain text holds
                                // "<a" or "href", the link was shown as text rather than turned
                                // into a link, and a fault names the view.
                                for (TWebView* view : {form->RoomView(), form->PrivateView()}) {
                                    const QString text = view->toPlainText();
                                    if (text.contains(QStringLiteral("<a")) || text.contains(QStringLiteral("href")))
                                        faults << QStringLiteral("%1 shows link markup: %2").arg(view->objectName(), text);
                                }
                            }});

TAlbumRegistration SupportRow({"TraderChatSupport",
                               [](TAlbumContext& c) -> QWidget* {
                                   if (!Joined(c))
                                       return nullptr;
                                   const int priv = TraderChatManager->PrivLast;
                                   // The desk's line goes to demo, so only PrivLast is watched for
                                   // it.
                                   BrokerChat(*c.Broker).DeskSays("demo", "Good morning! How can we help? <smiley smiley>");
                                   if (!WaitFor([priv] { return TraderChatManager->PrivLast > priv; }, WaitMs))
                                       return nullptr;
                                   TTraderChatForm* form = OpenChat(c, 1);
                                   return form ? form->Frame() : nullptr;
                               },
                               CloseChat});

TAlbumRegistration SettingsRow({"TraderChatSettings",
                                [](TAlbumContext& c) -> QWidget* {
                                    TTraderChatForm* form = OpenChat(c, 0);
                                    if (!form)
                                        return nullptr;
                                    // The settings button's handler opens the dialog, and the
                                    // dialog is what the row captures. Its close handler shuts the
                                    // dialog first and then the chat window.
                                    form->Image4Click();
                                    return form->SettingsDialog();
                                },
                                [](TAlbumContext& c, QWidget* dialog) {
                                    // The dialog is null when the row gave no widget, yet the chat
                                    // may still be open, so CloseChat runs in either case.
                                    if (dialog)
                                        dialog->close();
                                    CloseChat(c, nullptr);
                                }});

TAlbumRegistration LinkRow({"TraderChatAddLink",
                            [](TAlbumContext& c) -> QWidget* {
                                TTraderChatForm* form = OpenChat(c, 0);
                                if (!form)
                                    return nullptr;
                                // The link dialog is filled in after it opens, so the capture
                                // shows both fields with text.
                                form->Panel7Click();
                                TTraderChatAddLinkForm* dialog = form->LinkDialog();
                                if (!dialog)
                                    return nullptr;
                                dialog->Link()->setText(QStringLiteral("Calendar"));
                                dialog->Url()->setText(QStringLiteral("https://broker.example.com/calendar"));
                                return dialog;
                            },
                            [](TAlbumContext& c, QWidget* dialog) {
                                if (dialog)
                                    dialog->close();
                                CloseChat(c, nullptr);
                            }});

} // namespace
