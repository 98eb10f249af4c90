// The whole road on loopback: the test broker answers a login with the symbol tables and streams quotes,
// the connection cuts the frames, the facade fills its tables, DDE items and files, and a local quote
// client of the DBC Signal server receives the quotes. The broker's paced stream gives a minute as many
// quotes as its history gives a bar volume.
#include "connection/MsgCodes.h"
#include "connection/ServerLink.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "platform/DateTime.h"
#include "platform/CurrencyText.h"
#include "platform/FileUtil.h"
#include "platform/QuotePacket.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The terminal's side as far as these messages go: login accepted (1) and quote batches (16).
class TQuoteTerminal : public TServerLinkOwner
{
public:
    explicit TQuoteTerminal(TQuoteManager& quotes) : Quotes(quotes) {}

    TQuoteManager& Quotes;
    TConnectionState State = csOffline;
    TServerLink Link{this, State};
    AnsiString Services;
    int Logins = 0;
    int Batches = 0;
    QList<AnsiString> Updated;
    QList<TDateTime> Times; // the batch time of each updated item

    void OnLinkReadyToLogin() override
    {
        TIPString login;
        login.AddByte(MsgLogin);
        login.AddString("joe");
        Link.Send(login);
    }
    void OnLinkFrame(TIPString payload) override
    {
        payload.ReadByte(); // sequence
        switch (payload.ReadByte()) {
        case MsgLoginAccepted:
            Services = payload.ReadString();
            payload.ReadDateTime();
            Quotes.Clear();
            Quotes.ReadSymbols(payload);
            ++Logins;
            break;
        case MsgQuoteBatch:
            Quotes.ReadQuoteBatch(payload, [this](TQuote& q) {
                Updated.append(q.Symbol);
                Times.append(q.Time);
            });
            ++Batches;
            break;
        default: break;
        }
    }
    void OnLinkClosed(TConnectionState, bool) override {}
};

// Connects to the broker over loopback and waits for the login's tables.
bool LogIn(TQuoteTerminal& terminal, const TTestBroker& broker)
{
    TLinkTarget target;
    target.ServerHost = "127.0.0.1";
    target.ServerPort = AnsiString::number(broker.Port());
    return terminal.Link.Connect(target) && WaitFor([&] { return terminal.Logins == 1; }, 5000);
}

TEST(BrokerLoopback, LoginBringsTheTablesAndStreamedQuotesReachEveryExport)
{
    TTempHome home;
    TMarketHostDouble host;
    TDBCSignal dbc(nullptr, &host, 0);
    dbc.Open();
    TQuoteManager quotes(&dbc, home.Path(), &host);
    TTestBroker broker;
    ASSERT_TRUE(broker.Listen());
    const TDateTime serverTime = EncodeDateTime(2026, 12, 11, 10, 0, 0); // a Friday: the symbols trade
    broker.LoginReply = {LoginAcceptedMessage("Trading;DDE;DBCSignal;", serverTime)};

    // A local chart program registers with the quote server.
    QTcpSocket local;
    local.connectToHost(QHostAddress::LocalHost, dbc.Port());
    ASSERT_TRUE(local.waitForConnected(3000));
    QByteArray hello(64, '\0');
    std::memcpy(hello.data(), "DBCQSHdr0140", 12);
    std::memcpy(hello.data() + 20, "Chart", 5);
    local.write(hello);
    ASSERT_TRUE(WaitFor([&] { return dbc.GetClientCount() == 1; }, 5000));

    TQuoteTerminal terminal(quotes);
    ASSERT_TRUE(LogIn(terminal, broker));
    EXPECT_EQ(terminal.Services, "Trading;DDE;DBCSignal;");
    for (const TBrokerSymbol& s : BrokerSymbols())
        EXPECT_EQ(quotes.GetId(s.Market, s.Name), s.Id) << s.Name.constData();
    for (const char* file : {"cmp.dat", "fx.dat", "cfd.dat"}) {
        QByteArray bytes;
        EXPECT_TRUE(ReadFileWhole(home.File(file), bytes) && !bytes.isEmpty()) << file;
    }

    TBrokerQuoteFeed feed(&broker);
    feed.Step(serverTime + 1.0 / 86400);
    feed.Step(serverTime + 2.0 / 86400);
    ASSERT_TRUE(WaitFor([&] { return terminal.Batches == 2; }, 5000));
    EXPECT_EQ(terminal.Updated.size(), 2 * BrokerSymbols().size());

    // Every symbol carries the second step's quote, in its record, snapshot and DDE items.
    const QList<TBrokerQuote> last = ScriptedQuotes(1);
    for (int i = 0; i < BrokerSymbols().size(); ++i) {
        const TBrokerSymbol& s = BrokerSymbols()[i];
        SCOPED_TRACE(s.Name.constData());
        EXPECT_EQ(quotes.GetBid(s.Market, s.Name), last[i].Bid);
        const AnsiString base = s.Market == 2 ? s.FileName : s.Name;
        EXPECT_EQ(host.Conv.ItemText(base + "BID"), CurrToGeneral(last[i].Bid));
        EXPECT_EQ(host.Conv.ItemText(base + "ASK"), CurrToGeneral(quotes.GetAsk(s.Market, s.Name)));
    }

    // The local client got one packet per quote item, in order, with rising sequence numbers.
    QByteArray in;
    const int want = QuotePacket::CommandHeaderSize + 2 * BrokerSymbols().size() * QuotePacket::QuotePacketSize;
    ASSERT_TRUE(WaitFor(
        [&] {
            in += local.readAll();
            return in.size() >= want;
        },
        5000));
    in.remove(0, QuotePacket::CommandHeaderSize); // the handshake reply
    int expectedSequence = 2;
    for (int p = 0; p < 2 * BrokerSymbols().size(); ++p) {
        const auto* packet = reinterpret_cast<const unsigned char*>(in.constData()) + p * QuotePacket::QuotePacketSize;
        EXPECT_EQ(QuotePacket::GetInt32(packet + 12), expectedSequence++);
        const TBrokerSymbol& s = BrokerSymbols()[p % BrokerSymbols().size()];
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(packet + 16)), s.DBCSymbol);
    }
}

TEST(BrokerLoopback, AMinuteOfPacedQuotesAddsAHistoryBarsVolume)
{
    TTempHome home;
    TMarketHostDouble host;
    TQuoteManager quotes(nullptr, home.Path(), &host);
    TTestBroker broker;
    ASSERT_TRUE(broker.Listen());
    const TDateTime serverTime = EncodeDateTime(2026, 12, 11, 10, 0, 0); // a Friday: the symbols trade
    broker.LoginReply = {LoginAcceptedMessage("Trading;", serverTime)};
    TQuoteTerminal terminal(quotes);
    ASSERT_TRUE(LogIn(terminal, broker));

    // The volumes of the history's bars: the range a live bar's count of quotes belongs in.
    int least = 1 << 30, most = 0;
    for (int i = 0; i < 120; ++i) {
        const int volume = TBrokerHistory::ScriptedBar(10852, i, 1).Volume;
        least = std::min(least, volume);
        most = std::max(most, volume);
    }

    TBrokerStream stream(&broker);
    stream.PaceVolume = true;
    constexpr TDateTime Second = 1.0 / 86400;
    // One minute at the broker's own rate, one at four batches a second (the first of them price batches,
    // which add no volume), then the first batch of the next minute.
    struct TMinute
    {
        int BatchesPerSecond;
        int PriceEvery;
    };
    const TMinute minutes[] = {{1, 0}, {4, 5}};
    for (int m = 0; m < 2; ++m) {
        stream.PriceEvery = minutes[m].PriceEvery;
        const int batches = 60 * minutes[m].BatchesPerSecond;
        for (int b = 0; b < batches; ++b)
            stream.Step(serverTime + 60 * m * Second + b * 60 * Second / batches);
    }
    stream.PriceEvery = 0;
    stream.Step(serverTime + 120 * Second);
    ASSERT_TRUE(WaitFor([&] { return !terminal.Times.isEmpty() && terminal.Times.last() >= serverTime + 119.5 * Second; }, 5000));

    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        std::map<AnsiString, int> volume;
        for (int i = 0; i < terminal.Updated.size(); ++i)
            if (terminal.Times[i] >= serverTime + (60 * m - 0.5) * Second && terminal.Times[i] < serverTime + (60 * m + 59.5) * Second)
                ++volume[terminal.Updated[i]];
        ASSERT_EQ(volume.size(), static_cast<std::size_t>(BrokerSymbols().size()));
        for (const auto& [symbol, count] : volume) {
            EXPECT_GE(count, least) << symbol.constData();
            EXPECT_LE(count, most) << symbol.constData();
        }
    }
}

} // namespace
