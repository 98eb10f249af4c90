// The server's side channel on real loopback datagrams: only the connected server's address is heard,
// the probe is answered over the connection, market data is dispatched while online, and the traffic
// counter's text.
#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "connection/Traffic.h"
#include "connection/UdpChannel.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <QUdpSocket>
#include <limits>
#include <gtest/gtest.h>

namespace {

// One frame whose payload is the code and the Byte fields.
AnsiString Frame(std::initializer_list<int> bytes)
{
    TIPString payload;
    for (int b : bytes)
        payload.AddByte(static_cast<unsigned char>(b));
    return TFrameCoder().Encode(payload.AsString());
}

struct UdpFixture : ::testing::Test
{
    TUdpChannel Channel;
    bool Online = false;
    QList<QPair<unsigned char, TIPString>> Dispatched;
    QList<AnsiString> Sent;
    qint64 Traffic = 0;
    QList<AnsiString> Logged;
    TManualClock Clock;

    UdpFixture()
    {
        Clock.NowValue = EncodeDateTime(2026, 12, 9, 10, 0, 0);
        SetAppClock(&Clock);
        Channel.Log = [this](const AnsiString& line) { Logged.append(line); };
        Channel.IsOnline = [this] { return Online; };
        Channel.Dispatch = [this](unsigned char code, TIPString m) { Dispatched.append({code, m}); };
        Channel.SendToServer = [this](TIPString m) { Sent.append(m.AsString()); };
        Channel.OnTraffic = [this](qint64 n) { Traffic += n; };
        EXPECT_TRUE(Channel.Listen(0));
        Channel.SetServer({QHostAddress(QHostAddress::LocalHost)});
    }
    ~UdpFixture() override { SetAppClock(nullptr); }

    // Sends from the given local address and waits until the channel has read it (a marker datagram
    // from the server's address comes after it and is counted).
    void Send(const AnsiString& datagram, const char* from = "127.0.0.1")
    {
        const QHostAddress source(QString::fromLatin1(from));
        const QHostAddress target = source.protocol() == QAbstractSocket::IPv6Protocol
                                        ? QHostAddress(QHostAddress::LocalHostIPv6)
                                        : QHostAddress(QHostAddress::LocalHost);
        QUdpSocket sender;
        ASSERT_TRUE(sender.bind(source, 0));
        ASSERT_EQ(sender.writeDatagram(datagram, target, Channel.Port()), datagram.size());
        const qint64 before = Traffic;
        const AnsiString marker = Frame({MsgUdpProbe});
        QUdpSocket server;
        ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
        ASSERT_EQ(server.writeDatagram(marker, QHostAddress::LocalHost, Channel.Port()), marker.size());
        ASSERT_TRUE(WaitFor([&] { return Traffic >= before + marker.size(); }));
        ASSERT_FALSE(Sent.isEmpty());
        Sent.removeLast(); // the marker's answer
        Traffic -= marker.size();
    }
};

} // namespace

TEST_F(UdpFixture, OnlyTheServersAddressIsHeard)
{
    Online = true;
    const AnsiString quotes = Frame({MsgQuoteBatch, 1, 2, 3});
    Send(quotes, "127.0.0.2");
    EXPECT_TRUE(Dispatched.isEmpty()) << "another local address";
    EXPECT_EQ(Traffic, 0);
    Send(Frame({MsgUdpProbe}), "127.0.0.2");
    EXPECT_TRUE(Sent.isEmpty()) << "a probe from elsewhere is not answered";

    Send(quotes);
    ASSERT_EQ(Dispatched.size(), 1);
    EXPECT_EQ(Dispatched[0].first, MsgQuoteBatch);
    TIPString fields = Dispatched[0].second;
    EXPECT_EQ(fields.ReadByte(), 1);
    EXPECT_EQ(fields.ReadByte(), 2);
    EXPECT_EQ(fields.ReadByte(), 3);
    EXPECT_EQ(Traffic, quotes.size());
}

TEST_F(UdpFixture, TheProbeIsAnsweredOverTheConnectionWhateverTheState)
{
    // Anything after the probe in the same datagram is dropped.
    Send(Frame({MsgUdpProbe}) + Frame({MsgQuoteBatch, 9}));
    ASSERT_EQ(Sent.size(), 1);
    EXPECT_EQ(Sent[0], TUdpChannel::ProbeAnswer().AsString());
    EXPECT_EQ(Sent[0], AnsiString("\x0D")); // Byte 12 on the wire
    EXPECT_TRUE(Dispatched.isEmpty());
}

TEST_F(UdpFixture, MarketDataIsDispatchedOnlyWhileOnline)
{
    const AnsiString data = Frame({MsgChartCandles, 1}) + Frame({MsgPriceBatch, 2}) + Frame({MsgServerClose}) +
                            Frame({MsgSyncPositions, 3}) + Frame({MsgQuoteBatch, 4});
    Send(data);
    EXPECT_TRUE(Dispatched.isEmpty()) << "not online";
    Online = true;
    Send(data);
    // A close, positions or an address never come this way.
    ASSERT_EQ(Dispatched.size(), 3);
    EXPECT_EQ(Dispatched[0].first, MsgChartCandles);
    EXPECT_EQ(Dispatched[1].first, MsgPriceBatch);
    EXPECT_EQ(Dispatched[2].first, MsgQuoteBatch);

    // A frame with a payload of exactly 256 bytes is taken whole.
    TIPString big;
    big.AddByte(MsgQuoteBatch);
    while (big.AsString().size() < 256)
        big.AddByte(7);
    ASSERT_EQ(big.AsString().size(), 256);
    Dispatched.clear();
    Send(TFrameCoder().Encode(big.AsString()));
    ASSERT_EQ(Dispatched.size(), 1);
    EXPECT_EQ(Dispatched[0].first, MsgQuoteBatch);
}

TEST_F(UdpFixture, DroppedDatagramsAreCountedAndLoggedAtMostOnceAMinute)
{
    Online = true;
    const AnsiString quotes = Frame({MsgQuoteBatch, 1});
    Send(quotes);
    EXPECT_TRUE(Logged.isEmpty()) << "a datagram taken whole says nothing";

    // The first drop is told at once, with where it came from and why.
    Send(quotes, "127.0.0.2");
    ASSERT_EQ(Logged.size(), 1);
    EXPECT_TRUE(Logged[0].contains("1 datagram(s) dropped")) << Logged[0].constData();
    EXPECT_TRUE(Logged[0].contains("127.0.0.2")) << Logged[0].constData();
    // The next ones within the minute are only counted.
    Send(quotes, "127.0.0.2");
    Send(Frame({MsgServerClose}));
    Online = false;
    Send(quotes);
    EXPECT_EQ(Logged.size(), 1);
    EXPECT_EQ(Channel.DroppedCount(), 3);
    // A minute later the count comes out with the next drop.
    Clock.NowValue += 61.0 / 86400;
    Send(quotes);
    ASSERT_EQ(Logged.size(), 2);
    EXPECT_TRUE(Logged[1].contains("4 datagram(s) dropped")) << Logged[1].constData();
    EXPECT_TRUE(Logged[1].contains("while not online")) << Logged[1].constData();
    EXPECT_EQ(Channel.DroppedCount(), 0);
    // The filter still holds: nothing of it was dispatched.
    EXPECT_EQ(Dispatched.size(), 1);
}

TEST_F(UdpFixture, ADatagramThatIsNoWholeFrameIsDroppedAlone)
{
    Online = true;
    const AnsiString quotes = Frame({MsgQuoteBatch, 1});
    const AnsiString cut = quotes.left(quotes.size() - 1);
    // Each is followed by a whole frame in a datagram of its own, which must be taken as it stands.
    const AnsiString cases[] = {
        AnsiString("\xAD\xFF\xFE"),       // a header that announces 65 KB
        cut,                               // the end byte missing
        AnsiString("\xAD"),               // a start byte alone
        quotes + AnsiString("\xAD\x10"), // a whole frame, then the start of another
        AnsiString("garbage"),
    };
    for (const AnsiString& bad : cases) {
        SCOPED_TRACE(bad.toHex().constData());
        Dispatched.clear();
        Logged.clear();
        Clock.NowValue += 61.0 / 86400; // each drop is told
        Send(bad);
        const qsizetype before = Dispatched.size();
        ASSERT_EQ(Logged.size(), 1);
        EXPECT_TRUE(Logged[0].contains("not a whole frame")) << Logged[0].constData();
        Send(quotes);
        ASSERT_EQ(Dispatched.size(), before + 1) << "the next datagram is heard";
        EXPECT_EQ(Dispatched.last().first, MsgQuoteBatch);
    }
}

TEST_F(UdpFixture, AServerReachedOverIPv6IsHeard)
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHostIPv6), 0)) {
        ASSERT_FALSE(RunningUnderCI()) << "no IPv6 loopback";
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    Online = true;
    Channel.SetServer({QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)});
    Send(Frame({MsgQuoteBatch, 5}), "::1");
    ASSERT_EQ(Dispatched.size(), 1);
    EXPECT_EQ(Dispatched[0].first, MsgQuoteBatch);
    EXPECT_TRUE(Logged.isEmpty());
}

TEST(Traffic, TheTextFollowsTheCounter)
{
    const struct
    {
        qint64 Bytes;
        const char* Text;
    } cases[] = {
        {1024, "1024 Byte's"}, {1025, "1 Kb"}, {1048576, "1024 Kb"}, {1048577, "1 Mb"},
        {1073741824, "1024 Mb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        TTrafficCounter counter;
        counter.Add(1024);
        counter.Add(c.Bytes - 1024);
        EXPECT_EQ(counter.Text, c.Text);
    }
    TTrafficCounter counter;
    counter.Add(0);
    EXPECT_TRUE(counter.Text.isEmpty());
    counter.Add(1073741824);
    counter.Add(1);
    EXPECT_EQ(counter.Text, "1024 Mb") << "past a gigabyte the text stays";
    counter.Add(std::numeric_limits<int>::max());
    counter.Add(std::numeric_limits<int>::max());
    EXPECT_EQ(counter.Bytes, std::numeric_limits<int>::max()) << "stops instead of turning negative";
}
