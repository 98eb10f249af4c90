// The main window seen by the market-data stores: its services, hour offset, DDE tables, error box and
// system log reach the quote manager and the local quote server.
#include "connection/Session.h"
#include "connection/ServiceFlags.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationMarketHost.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"

#include <gtest/gtest.h>

#include <memory>

// Each step reads what the one before filled: connecting, symbol tables, a quote batch, a
// specification under an hour offset, an error box, a log line, then freeing the DDE items.
TEST(StationMarketHost, TheStoresSeeTheMainWindow)
{
    TTempHome home;
    auto station = std::make_unique<TQuoteStation>(home.Path());
    QList<QPair<QString, QString>> boxes;
    // Boxes are recorded as text and caption instead of shown.
    station->MessageBoxHook = [&](const QString& text, const QString& caption, int, int) {
        boxes.append({text, caption});
        return 0;
    };
    station->FormShow();
    TStationMarketHost* host = ConnectMarketData(*station);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(ConnectMarketData(*station), host); // one per window
    ASSERT_NE(QuoteManager, nullptr);
    EXPECT_EQ(QuoteManager->Host(), host);
    EXPECT_TRUE(DBCSignal->OnClients != nullptr);

    // DDE service is set before the tables are read, so reading them builds two items per broker
    // symbol, a bid and an ask.
    SetService(station->Session().Services, sfDDE);
    TIPString tables = SymbolTablesMessage();
    // The first byte is taken off before the manager reads the rest.
    tables.ReadByte();
    QuoteManager->ReadSymbols(tables);
    EXPECT_EQ(host->Quote.ItemCount(), 2 * BrokerSymbols().size());
    EXPECT_EQ(host->DdeItems(1)[1].Bid, host->Quote.FindItem("EURUSDBID"));

    TIPString batch = QuoteBatchMessage(46000.5, {{1, 1, 12500, 12510, 12490, 3}});
    batch.ReadByte();
    QuoteManager->ReadQuoteBatch(batch, nullptr);
    EXPECT_EQ(host->Quote.ItemText("EURUSDBID"), "1.25");
    EXPECT_EQ(host->Quote.ItemText("EURUSDASK"), "1.2503");

    // The session times read below follow this offset, set after the stores were connected.
    station->HourOffset = 2;
    TIPString figures = QuoteManager->GetSpecification(2, "IBM");
    // The fields before the session times are read and dropped: an int, a string, four currency
    // values, a date-time and a string.
    figures.ReadInt();
    figures.ReadString();
    for (int i = 0; i < 4; ++i)
        figures.ReadCurr();
    figures.ReadDateTime();
    figures.ReadString();
    EXPECT_EQ(figures.ReadString(), "11:30-18:00");

    // The first slot becomes the caption and the second the text, as the checks below show.
    host->ShowErrorBox(127, 128);
    ASSERT_EQ(boxes.size(), 1);
    // The texts of slots 128 and 127 in the interface language.
    EXPECT_EQ(boxes[0].first, station->Text(128, "Another programm already use DBC connection"));
    EXPECT_EQ(boxes[0].second, station->Text(127, "Unable to set DBC connection!"));
    EXPECT_FALSE(boxes[0].first.isEmpty());

    // The line is kept behind a prefix ending in ": ".
    host->LogLine("Symbol table of market 3 skipped");
    EXPECT_TRUE(station->WinSysLog.Lines().back().endsWith(": Symbol table of market 3 skipped"));

    // Freeing leaves the host's quote with no items.
    QuoteManager->FreeDdeItems();
    EXPECT_EQ(host->Quote.ItemCount(), 0);
    station->FormClose();
}
