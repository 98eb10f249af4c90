#include "trading/TradingRows.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "trading/AccountOpManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

void RegisterTradingRows(TMsgDispatcher& dispatcher)
{
    // The log texts number the codes in octal, as the server's operators know them.
    dispatcher.Register(MsgSyncOrders, [](unsigned char, TIPString& m) {
        if (OrdManager)
            OrdManager->SyncOrders(m);
    }, "50: Sync Orders");
    dispatcher.Register(MsgActiveOrders, [](unsigned char, TIPString& m) {
        if (OrdManager)
            OrdManager->OnActiveOrders(m);
    }, "51: get Active Orders");
    dispatcher.Register(MsgOrderStatistic, [](unsigned char, TIPString& m) {
        if (OrdManager)
            OrdManager->OnOrderStatistic(m);
    }, "52: get Orders' Statistic");
    // Figures of another session's account are not taken outside the session.
    dispatcher.Register(MsgSyncPositions, [](unsigned char, TIPString& m) {
        if (PosManager)
            PosManager->SyncPositions(m);
    }, "60: Sync Open Positions", true);
    dispatcher.Register({MsgAccountOps, 83}, [](unsigned char, TIPString& m) {
        if (AccountOpManager)
            AccountOpManager->SyncOps(m);
    }, "122, 123: get AccountOp", true);
}
