/*
 * Builds and tears down the terminal's history side. CreateHistory makes the break calendar, a
 * history manager that reads the session through callbacks, and the export server, then sends
 * download replies through a seam that lives in this file. The shared pointers (Breaks here, plus
 * the globals HistoryManager, HistoryManagerForm, HistorySubscriberForm and OmegaExport) hold the
 * state. MakeHistoryForms builds the windows lazily and does nothing until CreateHistory has made
 * the manager. DeleteHistory frees everything in reverse order of dependence and nulls each
 * pointer, so the null checks elsewhere see it gone.
 */
#include "mainwindow/StationHistory.h"

#include "charts/HistoryManager.h"
#include "charts/HistoryManagerForm.h"
#include "charts/HistorySubscriberForm.h"
#include "charts/OmegaExport.h"
#include "charts/QuoteManagerBreaks.h"
#include "connection/ServiceFlags.h"
#include "connection/Session.h"
#include "forms/DialogPlacement.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/QuoteStation.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"

#include <QMessageBox>
#include <QPointer>

namespace {

// Owned by this file: made in CreateHistory and deleted last in DeleteHistory, after the manager
// that was given it.
TQuoteManagerBreaks* Breaks = nullptr;

// A reply of a download goes to the history manager window once it is made, else to the history manager
// alone: a chain is started only from that window, the window is made at its first opening.
class THistoryReplies : public THistorySeam
{
public:
    void OnHistoryData(TIPString& msg) override
    {
        // When neither the window nor the manager exists, the reply is dropped.
        if (HistoryManagerForm)
            HistoryManagerForm->OnHistoryData(msg);
        else if (HistoryManager)
            HistoryManager->OnHistoryData(msg);
    }
};

THistoryReplies HistoryReplies;

// The refusal of an export request: the terminal comes to the front with the reason.
void ShowRefusal(TQuoteStation& station, int slot)
{
    // Any slot other than 129 shows text 130. For example, ShowRefusal(station, 130) and
    // ShowRefusal(station, 7) both show the Omega Research text.
    const QString text = slot == 129 ? station.Text(129, "To import data into ZeviriRezodi set Offline mode, please")
                                     : station.Text(130, "To import data into ZeviriRezodi shut down Omega Research");
    const QString caption = station.Text(91, "Message");
    // The window is restored and raised first, so the box comes up in front of the terminal and
    // not behind a minimized window.
    if (station.isMinimized())
        station.showNormal();
    TDialogPlacement::RaiseWithDialogs(&station);
    station.activateWindow();
    // No event loop of its own: the request socket goes on being served while the box is up.
    station.OpenBox(text, caption, QMessageBox::Critical);
}

} // namespace

void CreateHistory(TQuoteStation& station)
{
    // Breaks needs the quote manager, so the quote manager must already exist. The lambdas below
    // capture station by reference, so station must outlive HistoryManager and OmegaExport;
    // DeleteHistory frees both.
    Breaks = new TQuoteManagerBreaks(QuoteManager);
    THistoryEnv env;
    env.Chart.Home = station.HomePath();
    env.Chart.Breaks = Breaks;
    env.Chart.Log = [&station](const AnsiString& text) { station.AddSysLog(text); };
    env.UserName = [&station] { return station.Session().UserName; };
    env.HistoryService = [&station] { return station.Session().HasService(sfHistory); };
    env.ServerTime = [&station] { return station.Session().ServerTime; };
    // Requests are allowed only while the session is online. Any other connection state refuses
    // them.
    env.CanRequest = [&station] { return station.Session().ConnectionState == csOnline; };
    // Log lines are discarded until the history manager window exists.
    env.WindowLog = [](const AnsiString& line) {
        if (HistoryManagerForm)
            HistoryManagerForm->AddLog(line);
    };
    env.ChainChanged = [] {
        if (HistoryManagerForm)
            HistoryManagerForm->UpdateButtons();
    };
    HistoryManager = new THistoryManager(QuoteManager, MsgReceiver, std::move(env));
    // From here on, the data router hands history replies to HistoryReplies. DeleteHistory clears
    // this pointer first, so no reply can reach a deleted manager.
    station.Data().History = &HistoryReplies;

    OmegaExport = new TOmegaExport(DBCSignal, HistoryManager, QuoteManager, station.HomePath());
    OmegaExport->HourOffset = [&station] { return station.Session().ServerHourOffset; };
    OmegaExport->Refused = [&station](int slot) { ShowRefusal(station, slot); };
    OmegaExport->Log = [](const AnsiString& line) {
        if (HistoryManagerForm && HistoryManagerForm->isVisible())
            HistoryManagerForm->AddLog(line);
    };
    // A failed Listen only writes ListenError to the system log. The export object stays alive,
    // and the rest of the history side works.
    if (!OmegaExport->Listen())
        station.AddSysLog(QtToAnsi(station.Text(978, "History export not available: %1").arg(OmegaExport->ListenError)));

    // Each run makes the windows on first use and then brings them forward. Without a history
    // manager no window can be made, and the command does nothing.
    station.SetCommandHandler("HistoryManager1", [&station](int) {
        MakeHistoryForms(station);
        if (!HistoryManagerForm)
            return;
        HistoryManagerForm->show();
        HistoryManagerForm->raise();
        HistoryManagerForm->activateWindow();
    });
}

void MakeHistoryForms(TQuoteStation& station)
{
    // Calling this a second time returns at once, so the windows are made only once.
    if (HistoryManagerForm || !HistoryManager)
        return;
    // The subscriber window is made first because the manager window takes it as an argument.
    HistorySubscriberForm = new THistorySubscriberForm(HistoryManager, QuoteManager, &station);
    HistoryManagerForm = new THistoryManagerForm(HistoryManager, QuoteManager, HistorySubscriberForm, &station);
}

void DeleteHistory(TQuoteStation& station)
{
    // The router is unhooked first. Then the export (which was given the manager) goes, then the
    // windows (which hold the manager and the subscriber form), then the manager, and Breaks goes
    // last because the manager was built with it.
    station.Data().History = nullptr;
    delete OmegaExport;
    OmegaExport = nullptr;
    delete HistoryManagerForm;
    HistoryManagerForm = nullptr;
    delete HistorySubscriberForm;
    HistorySubscriberForm = nullptr;
    delete HistoryManager;
    HistoryManager = nullptr;
    delete Breaks;
    Breaks = nullptr;
}

void HistoryConnectionChanged()
{
    // Before the window exists there are no buttons to update, so the call is skipped.
    if (HistoryManagerForm)
        HistoryManagerForm->UpdateButtons();
}
