/*
 * Presents the main window to the quote manager and the local DBC quote server through the market
 * host interface. Service grants and server time come from the session, the six DDE item tables
 * live in the host, and error boxes and log lines go to the station. ConnectMarketData finds or
 * makes the single host child and hands it to whichever stores exist. The host keeps only a raw
 * pointer to the station, which is also its QObject parent, so the host is destroyed with the
 * station.
 */
#include "mainwindow/StationMarketHost.h"

#include "connection/ServiceFlags.h"
#include "mainwindow/QuoteStation.h"
#include "connection/Session.h"
#include "mainwindow/DataRouter.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"

#include <QMessageBox>

namespace {

// English texts of the slots the stores show, for a table that lacks them.
const char* EnglishText(int slot)
{
    // Only these two slots have an English fallback; any other slot gets an empty fallback text.
    switch (slot) {
    case 127: return "Unable to set DBC connection!";
    case 128: return "Another programm already use DBC connection";
    default: return "";
    }
}

} // namespace

TStationMarketHost::TStationMarketHost(TQuoteStation* station)
    : QObject(station), DdeItemTables(std::make_unique<TDdeItemTables>()), FStation(station)
{
    setObjectName("StationMarketHost");
}

TStationMarketHost::~TStationMarketHost()
{
    // The stores are gone by now (they go before the window's children); let the tables go before the
    // conversation destroys the items they point to.
    DdeItemTables.reset();
}

bool TStationMarketHost::DdeGranted() const
{
    return FStation->Session().HasService(sfDDE);
}

bool TStationMarketHost::DBCSignalGranted() const
{
    return FStation->Session().HasService(sfDBCSignal);
}

int TStationMarketHost::HourOffset() const
{
    return FStation->HourOffset;
}

TDateTime TStationMarketHost::ServerTime() const
{
    return FStation->Session().ServerTime;
}

TDdeItemPair* TStationMarketHost::DdeItems(unsigned char market)
{
    // Markets 0..5 index the six tables, and any other value answers null. For example, market 6
    // gives nullptr.
    return market < 6 ? DdeItemTables->Slots[market] : nullptr;
}

void TStationMarketHost::UpdateSubscriptions()
{
    FStation->Data().UpdateSubscriptions();
}

void TStationMarketHost::ShowErrorBox(int captionSlot, int textSlot)
{
    // The message text comes first and the caption second, although the caller passes the caption
    // slot first. Each is looked up in the text table with the English fallback.
    FStation->MessageBox(FStation->Text(textSlot, EnglishText(textSlot)),
                         FStation->Text(captionSlot, EnglishText(captionSlot)), QMessageBox::Critical,
                         QMessageBox::Ok);
}

void TStationMarketHost::LogLine(const AnsiString& text)
{
    FStation->AddSysLog(text);
}

TStationMarketHost* ConnectMarketData(TQuoteStation& station)
{
    // The lookup is by object name among direct children only, so repeated calls reuse one host
    // instead of stacking new ones.
    auto* host = station.findChild<TStationMarketHost*>("StationMarketHost", Qt::FindDirectChildrenOnly);
    if (!host)
        host = new TStationMarketHost(&station);
    // Each store is given the host only if it exists at call time. A store made later needs
    // another call.
    if (QuoteManager)
        QuoteManager->SetHost(host);
    if (DBCSignal) {
        DBCSignal->SetHost(host);
        // OnClients is replaced on every call, so only the latest wiring holds.
        DBCSignal->OnClients = [&station](const std::vector<AnsiString>& log, int count, const AnsiString& names) {
            station.DBCStatusChanged(log, count, names);
        };
    }
    return host;
}
