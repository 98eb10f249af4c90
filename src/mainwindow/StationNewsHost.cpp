/*
 * Presents the main window to the news windows through the news host interface, and registers the
 * creators of the news manager, news body and browser windows. The two news creators share one
 * host through a shared_ptr, so the host lives as long as the registry keeps those creators. The
 * browser creator captures the station directly. The user name, grants, body type and hour offset
 * are read from the station on every call, so changes show without rebinding.
 */
#include "mainwindow/StationNewsHost.h"

#include "connection/MsgReceiver.h"
#include "connection/ServiceFlags.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "connection/Session.h"
#include "newschat/NewsBodyForm.h"
#include "newschat/NewsManager.h"
#include "newschat/NewsManagerForm.h"
#include "newschat/SlimBrowserForm.h"
#include "forms/StationIcons.h"
#include "forms/WebView.h"

#include "forms/PropForm.h"

#include <QFileDialog>
#include <QTimer>

// Empty by default, so the real file dialog is used.
std::function<QString(const QString&)> TStationNewsHost::SaveFileNameHook;

AnsiString TStationNewsHost::UserName() const
{
    return FStation->Session().UserName;
}

bool TStationNewsHost::NewsBodyGranted() const
{
    return FStation->Session().HasService(sfNewsBody);
}

int TStationNewsHost::NewsBodyType() const
{
    return FStation->NewsBodyType;
}

int TStationNewsHost::HourOffset() const
{
    return FStation->HourOffset;
}

void TStationNewsHost::SetNewsImage(bool fresh)
{
    // A fresh arrival shows the "news arrived" image. Otherwise the plain news image comes back.
    FStation->SetNewsImage(fresh ? miNewsArrived : miNews);
}

TNewsBodyForm* TStationNewsHost::OpenBodyWindow()
{
    TFormRegistry& forms = FStation->Forms();
    // A body window is opened only when none exists. Otherwise the first existing body window is
    // reused.
    if (!forms.HasFormOfKind(wkNewsBody))
        forms.OpenForm(wkNewsBody, true);
    auto* body = qobject_cast<TNewsBodyForm*>(forms.FirstForm(wkNewsBody));
    if (body) {
        // Asked for from the news window: a body window of another page comes forward there, its tab
        // selected, rather than over this page.
        const bool moved = forms.SelectPageOf(body);
        body->ShowFrame();
        // The window is raised only when SelectPageOf reports that it changed the page.
        if (moved)
            BringToFront(body);
    }
    // May be null, for example when NewsManager is null and the creator made no window.
    return body;
}

QString TStationNewsHost::AskSaveFileName(const QString& filter)
{
    if (SaveFileNameHook)
        return SaveFileNameHook(filter);
    return QFileDialog::getSaveFileName(FStation, QString(), QString(), filter);
}

void TStationNewsHost::ShowProperties(int kind, std::function<void()> onChange)
{
    TPropForm dialog(FStation);
    // The station pointer is captured by value, because the handler and the deferred close outlive
    // this call's stack frame.
    dialog.OnNewsBodyType = [station = FStation](int type) {
        station->NewsBodyType = static_cast<unsigned char>(type);
        // The choice is saved at once, so it holds after a restart.
        station->Settings().WriteInteger("Settings", "NewsBodyType", type);
        // The news windows are built for one body place: they close, after the command that asked has
        // returned (it may be one of them).
        QTimer::singleShot(0, station, [station] {
            for (int k : {int(wkNewsBody), int(wkNewsManager)})
                for (TChildForm* form : station->Forms().Forms(k))
                    station->Forms().CloseChildForm(form);
        });
    };
    // The current body type is passed in so the dialog starts from it.
    dialog.Setup(kind, std::move(onChange), FStation->NewsBodyType);
    dialog.exec();
}

void RegisterNewsWindows(TQuoteStation& station, TFormRegistry& forms)
{
    auto host = std::make_shared<TStationNewsHost>(&station);
    forms.SetCreator(wkNewsManager, [host](int kind) -> TChildForm* {
        // Without a news manager the creator makes no window and answers null; the body creator
        // below does the same.
        if (!NewsManager)
            return nullptr;
        return new TNewsManagerForm(host.get(), MsgReceiver, NewsManager, kind);
    });
    forms.SetCreator(wkNewsBody, [host](int kind) -> TChildForm* {
        if (!NewsManager)
            return nullptr;
        return new TNewsBodyForm(host.get(), NewsManager, kind);
    });
    forms.SetCreator(wkBrowser, [&station](int kind) -> TChildForm* {
        auto* browser = new TSlimBrowserForm(&station.Links, kind);
        // Web view log lines go to the station's system log.
        browser->WebView()->Log = [&station](const AnsiString& line) { station.AddSysLog(line); };
        return browser;
    });
}
