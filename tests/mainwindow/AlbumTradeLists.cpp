// The album's rows of the trade and account lists and the trade report, filled by the staged loader's
// requests and a report the local test broker makes of its history.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "trading/AccountOpManager.h"
#include "trading/OrdManager.h"
#include "trading/TradeManager.h"
#include "trading/TradeReportForm.h"
#include "support/TestEnv.h"

#include <QPushButton>
#include <QTest>

namespace {

// The loader's steps for the trades (7), the order statistic (8) and the account operations (9).
bool EnsureLists(TAlbumContext& c)
{
    if (!TradeManager || !AccountOpManager)
        return false;
    TSession& s = c.Station->Session();
    s.LoadingTimer.Tag = 7;
    for (int i = 0; i < 3; ++i)
        s.LoadingTimerTimer();
    return WaitFor([] { return TradeManager->LastIndex >= 2 && AccountOpManager->LastIndex >= 2; }, 10000);
}

// Opened as a new user of the language would see it: the first layout measures the texts anew instead of
// taking the size the other language's window left in the kind's properties.
QWidget* OpenFresh(TAlbumContext& c, int kind)
{
    if (!EnsureLists(c))
        return nullptr;
    WindowProps()[kind].Width = 0;
    WindowProps()[kind].Height = 0;
    return AlbumOpenForm(c, kind);
}

TAlbumRegistration TradesRow({"Trades", [](TAlbumContext& c) { return OpenFresh(c, wkTrades); }});
TAlbumRegistration OrdStatRow({"OrdStat", [](TAlbumContext& c) { return OpenFresh(c, wkOrderStats); }});
TAlbumRegistration AccountOpsRow({"AccountOps", [](TAlbumContext& c) { return OpenFresh(c, wkAccountOps); }});

TAlbumRegistration TradeReportRow({"TradeReport", [](TAlbumContext& c) -> QWidget* {
                                       QWidget* frame = AlbumOpenForm(c, wkTradeReport);
                                       auto* report = qobject_cast<TTradeReportForm*>(
                                           c.Station->Forms().FirstForm(wkTradeReport));
                                       if (!frame || !report)
                                           return nullptr;
                                       report->BtnLoad->click();
                                       if (!WaitFor([report] { return !report->ReportHtml.isEmpty(); }, 10000))
                                           return nullptr;
                                       return frame;
                                   }});

} // namespace
