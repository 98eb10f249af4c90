// The local quote server on real loopback sockets: handshakes, status replies, quote packets, the client
// list and its log, and the limits of what it accepts.
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/QuotePacket.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "support/TestEnv.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

using namespace QuotePacket;

namespace {

// Padded to 64 bytes, as most clients send it.
QByteArray Handshake(const char* version, const QByteArray& name)
{
    QByteArray bytes(64, '\0');
    std::memcpy(bytes.data(), version, std::strlen(version));
    std::memcpy(bytes.data() + 20, name.constData(), static_cast<size_t>(std::min<int>(name.size(), 43)));
    return bytes;
}

QByteArray Command(const char* name, int kind = 0, const QByteArray& body = {})
{
    QByteArray bytes(CommandHeaderSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    PutInt32(p, CommandMagic);
    PutInt32(p + 4, kind);
    PutInt32(p + 8, static_cast<std::int32_t>(body.size()));
    std::memcpy(bytes.data() + 20, name, std::strlen(name));
    return bytes + body;
}

std::int32_t Int32At(const QByteArray& bytes, int at)
{
    return GetInt32(reinterpret_cast<const unsigned char*>(bytes.constData()) + at);
}

float FloatAt(const QByteArray& bytes, int at)
{
    return GetFloat32(reinterpret_cast<const unsigned char*>(bytes.constData()) + at);
}

QByteArray TextAt(const QByteArray& bytes, int at, int field)
{
    const QByteArray f = bytes.mid(at, field);
    const int zero = f.indexOf('\0');
    return zero < 0 ? f : f.left(zero);
}

// A local quote client written against the packet layout.
struct TLocalClient
{
    QTcpSocket Socket;
    QByteArray In;

    bool Connect(quint16 port, const QHostAddress& address = QHostAddress::LocalHost)
    {
        Socket.connectToHost(address, port);
        return Socket.waitForConnected(3000);
    }
    void Write(const QByteArray& bytes)
    {
        Socket.write(bytes);
        Socket.flush();
    }
    // The next n bytes the server sent; a failure and zeros when they do not come, so that the caller's
    // fixed offsets stay inside the buffer.
    QByteArray Take(int n)
    {
        const bool came = WaitFor(
            [&] {
                In += Socket.readAll();
                return In.size() >= n;
            },
            5000);
        EXPECT_TRUE(came) << "waited for " << n << " bytes, got " << In.size();
        QByteArray head = In.left(n);
        In.remove(0, head.size());
        head.resize(n, '\0');
        return head;
    }
};

class DBCSignalTest : public ::testing::Test
{
protected:
    TManualClock Clock;
    TMarketHostDouble Host;
    TDBCSignal Server{nullptr, &Host, 0};
    std::vector<std::unique_ptr<TLocalClient>> Clients;
    QList<int> CountsSeen;
    QList<AnsiString> NamesSeen;

    void SetUp() override
    {
        Clock.NowValue = EncodeDateTime(2026, 12, 12, 10, 0, 5);
        SetAppClock(&Clock);
        Server.OnClients = [this](const std::vector<AnsiString>&, int count, const AnsiString& names) {
            CountsSeen.append(count);
            NamesSeen.append(names);
        };
        Server.Open();
        ASSERT_TRUE(Server.IsActive());
    }
    void TearDown() override { SetAppClock(nullptr); }

    TLocalClient& Connect()
    {
        Clients.push_back(std::make_unique<TLocalClient>());
        EXPECT_TRUE(Clients.back()->Connect(Server.Port()));
        return *Clients.back();
    }
    TLocalClient& Register(const QByteArray& name)
    {
        TLocalClient& c = Connect();
        const int before = Server.GetClientCount();
        c.Write(Handshake("DBCQSHdr0140", name));
        c.Take(CommandHeaderSize);
        EXPECT_EQ(Server.GetClientCount(), before + 1);
        return c;
    }
    bool WaitFor(const std::function<bool()>& done) { return ::WaitFor(done, 5000); }
};

TEST_F(DBCSignalTest, HandshakeRegistersLogsAndAnswers)
{
    TLocalClient& c = Connect();
    EXPECT_TRUE(WaitFor([&] { return Server.HasConnections(); })); // before any handshake
    EXPECT_EQ(Server.GetClientCount(), 0);

    c.Write(Handshake("DBCQSHdr0140", "Alpha"));
    const QByteArray reply = c.Take(CommandHeaderSize);
    EXPECT_EQ(Int32At(reply, 0), CommandMagic);
    EXPECT_EQ(Int32At(reply, 4), pkHandshake);
    EXPECT_EQ(Int32At(reply, 8), CommandHeaderSize);
    EXPECT_EQ(Int32At(reply, 16), 140);
    EXPECT_EQ(TextAt(reply, 20, 28), "Alpha");

    ASSERT_EQ(Server.ClientLast, 0);
    EXPECT_EQ(Server.Clients[0].Name, "Alpha");
    EXPECT_EQ(Server.Clients[0].Sequence, 2);
    ASSERT_EQ(Server.Log.size(), 1u);
    EXPECT_EQ(Server.Log[0], "[12/12/26 10:00:05] Connected Alpha");
    EXPECT_EQ(CountsSeen, QList<int>{1});
    EXPECT_EQ(NamesSeen, QList<AnsiString>{"Alpha; "});
    EXPECT_EQ(Host.SubscriptionRequests, 1);

    // The same client again: answered, registered once.
    c.Write(Handshake("DBCQSHdr0300", "Alpha"));
    EXPECT_EQ(Int32At(c.Take(CommandHeaderSize), 16), 300);
    EXPECT_EQ(Server.GetClientCount(), 1);
    EXPECT_EQ(Server.Log.size(), 1u);
}

TEST_F(DBCSignalTest, StatusCommandGetsTwoRepliesHoweverTheBytesArrive)
{
    TLocalClient& c = Register("Beta");
    // Split over two reads.
    const QByteArray status = Command("MESSAGE_STATUS");
    c.Write(status.left(10));
    ASSERT_TRUE(WaitFor([&] { return Server.PendingBytes() == 10; }));
    c.Write(status.mid(10));
    const QByteArray first = c.Take(CommandHeaderSize);
    const QByteArray second = c.Take(CommandHeaderSize);
    EXPECT_EQ(Int32At(first, 4), pkStatus);
    EXPECT_EQ(Int32At(first, 16), 1);
    EXPECT_EQ(TextAt(first, 20, 28), "MESSAGE_STATUS");
    EXPECT_EQ(Int32At(second, 4), pkCommandOp);
    EXPECT_EQ(Int32At(second, 16), 1); // built from the first reply
    EXPECT_EQ(TextAt(second, 20, 28), "Roscommand_op");
    EXPECT_EQ(std::memcmp(Server.LastHeader, status.constData(), 48), 0);

    // Joined in one read, with an ignored command and garbage between them: each handled.
    TLocalClient& d = Connect();
    d.Write(Handshake("DBCQSHdr0140", "Gamma") + Command("OTHER", 1, "xyz") + "garbage" + Command("MESSAGE_STATUS"));
    EXPECT_EQ(Int32At(d.Take(CommandHeaderSize), 4), pkHandshake);
    EXPECT_EQ(Int32At(d.Take(CommandHeaderSize), 4), pkStatus);
    EXPECT_EQ(Int32At(d.Take(CommandHeaderSize), 4), pkCommandOp);
    EXPECT_EQ(Server.GetClientNames(), "Beta; Gamma; ");
}

TEST_F(DBCSignalTest, QuotePacketsCarryTheQuoteWithRisingSequences)
{
    TLocalClient& a = Register("A");
    TLocalClient& b = Register("B");
    const TDateTime t = EncodeDateTime(2026, 12, 12, 14, 35, 59);
    Server.SendQuote("EURUSD.D", 4, 0, 12345, 12348, 12400, 12300, t);
    Server.SendQuote(AnsiString(60, 'X'), 2, 1500000, 1499900, 1500100, 1510000, 1490000, t);
    for (TLocalClient* c : {&a, &b}) {
        const QByteArray p1 = c->Take(QuotePacketSize);
        const QByteArray p2 = c->Take(QuotePacketSize);
        EXPECT_EQ(Int32At(p1, 4), pkQuote);
        EXPECT_EQ(Int32At(p1, 8), QuotePacketSize);
        EXPECT_EQ(Int32At(p1, 12), 2);
        EXPECT_EQ(Int32At(p2, 12), 3);
        EXPECT_EQ(TextAt(p1, 16, SymbolField), "EURUSD.D");
        EXPECT_FLOAT_EQ(FloatAt(p1, 66), 1.2345f); // no last price: the bid
        EXPECT_FLOAT_EQ(FloatAt(p1, 70), 1.2345f);
        EXPECT_FLOAT_EQ(FloatAt(p1, 74), 1.2348f);
        EXPECT_FLOAT_EQ(FloatAt(p1, 78), 1.24f);
        EXPECT_FLOAT_EQ(FloatAt(p1, 82), 1.23f);
        const int parts[] = {2026, 12, 12, 14, 35, 59};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Int32At(p1, 86 + 4 * i), parts[i]);
        EXPECT_EQ(Int32At(p1, 110), 10000);
        EXPECT_EQ(TextAt(p2, 16, SymbolField), AnsiString(49, 'X')); // cut to its field
        EXPECT_FLOAT_EQ(FloatAt(p2, 66), 150.0f);
        EXPECT_EQ(Int32At(p2, 110), 100);
    }
    EXPECT_EQ(Server.Clients[0].Sequence, 4);
    EXPECT_EQ(Server.Clients[1].Sequence, 4);

    // A client that has had 2^31 packets: the count wraps with the field instead of overflowing.
    Server.Clients[0].Sequence = std::numeric_limits<std::int32_t>::max();
    Server.SendQuote("S", 2, 0, 1, 1, 1, 1, t);
    EXPECT_EQ(Int32At(a.Take(QuotePacketSize), 12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Server.Clients[0].Sequence, std::numeric_limits<std::int32_t>::min());
}

TEST_F(DBCSignalTest, DisconnectsKeepTheOtherClientsInOrder)
{
    Register("A");
    TLocalClient& b = Register("B");
    Register("C");
    Server.SendQuote("S", 2, 0, 1, 1, 1, 1, 46000);
    Server.SendQuote("S", 2, 0, 1, 1, 1, 1, 46000);
    Clients[2]->Take(2 * QuotePacketSize); // C's packets, so its sequence is known
    Clock.NowValue = EncodeDateTime(2026, 12, 12, 10, 7, 0);
    b.Socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return Server.GetClientCount() == 2; }));
    EXPECT_EQ(Server.Clients[0].Name, "A");
    EXPECT_EQ(Server.Clients[1].Name, "C");
    EXPECT_EQ(Server.Clients[1].Sequence, 4);
    EXPECT_EQ(Server.Log.back(), "[12/12/26 10:07:00] Disconnected B");
    EXPECT_EQ(NamesSeen.back(), "A; C; ");

    // A connection that never registered: a disconnect line, the list untouched.
    TLocalClient& stranger = Connect();
    stranger.Write("hello");
    stranger.Socket.disconnectFromHost();
    const size_t lines = Server.Log.size();
    ASSERT_TRUE(WaitFor([&] { return Server.Log.size() == lines + 1; }));
    EXPECT_EQ(Server.Log.back(), "[12/12/26 10:07:00] Disconnected ");
    EXPECT_EQ(Server.GetClientNames(), "A; C; ");
}

TEST_F(DBCSignalTest, ShortHandshakesAndBareHeadersAreAnsweredAtOnce)
{
    // The version text, its padding to offset 20 and the name with nothing after it.
    QByteArray shortHello = Handshake("DBCQSHdr0300", "").left(20) + "Delta";
    TLocalClient& c = Connect();
    c.Write(shortHello);
    const QByteArray reply = c.Take(CommandHeaderSize);
    EXPECT_EQ(Int32At(reply, 16), 300);
    EXPECT_EQ(TextAt(reply, 20, 28), "Delta");
    EXPECT_EQ(Server.GetClientNames(), "Delta; ");
    EXPECT_EQ(Server.PendingBytes(), 0);

    // The header alone is a whole command, whatever its offset 8 holds; the bytes behind it are skipped.
    QByteArray status = Command("MESSAGE_STATUS");
    PutInt32(reinterpret_cast<unsigned char*>(status.data()) + 8, 1 << 30);
    c.Write(status + "tail");
    EXPECT_EQ(Int32At(c.Take(CommandHeaderSize), 4), pkStatus);
    EXPECT_EQ(Int32At(c.Take(CommandHeaderSize), 4), pkCommandOp);

    // Cut before the name: the handshake waits for it.
    TLocalClient& d = Connect();
    d.Write(shortHello.left(15));
    ASSERT_TRUE(WaitFor([&] { return Server.PendingBytes() == 15; }));
    EXPECT_EQ(Server.GetClientCount(), 1);
    d.Write(shortHello.mid(15, 5) + "Echo");
    EXPECT_EQ(TextAt(d.Take(CommandHeaderSize), 20, 28), "Echo");
    EXPECT_EQ(Server.GetClientNames(), "Delta; Echo; ");
}

TEST_F(DBCSignalTest, TheLogKeepsItsNewestLines)
{
    Server.Log.assign(TDBCSignal::MaxLogLines - 1, "old");
    Server.Log.front() = "oldest";
    Register("A");
    Register("B");
    ASSERT_EQ(Server.Log.size(), TDBCSignal::MaxLogLines);
    EXPECT_EQ(Server.Log.front(), "old");
    EXPECT_EQ(Server.Log.back(), "[12/12/26 10:00:05] Connected B");
}

TEST_F(DBCSignalTest, OnlyRegisteredClientsChangeTheSubscription)
{
    // Bare connections that come and go send no subscription, though they are logged.
    for (int i = 0; i < 3; ++i) {
        TLocalClient& bare = Connect();
        bare.Write("x");
        bare.Socket.disconnectFromHost();
    }
    ASSERT_TRUE(WaitFor([&] { return Server.Log.size() == 3 && !Server.HasConnections(); }));
    EXPECT_EQ(Host.SubscriptionRequests, 0);
    EXPECT_EQ(CountsSeen.size(), 3);

    TLocalClient& a = Register("A");
    EXPECT_EQ(Host.SubscriptionRequests, 1);
    Register("B");
    EXPECT_EQ(Host.SubscriptionRequests, 2);
    a.Socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return Server.GetClientCount() == 1; }));
    EXPECT_EQ(Host.SubscriptionRequests, 3);
}

TEST_F(DBCSignalTest, AClientThatStopsReadingIsDropped)
{
    Server.MaxUnsentBytes = 64 * 1024;
    TLocalClient& reader = Register("Reader");
    TLocalClient& sleeper = Register("Sleeper");
    // Small socket buffers, so that the terminal's own queue fills soon.
    sleeper.Socket.setReadBufferSize(1);
    const TDateTime t = EncodeDateTime(2026, 12, 12, 14, 0, 0);
    qint64 sent = 0;
    for (int batch = 0; batch < 400 && Server.GetClientCount() == 2; ++batch) {
        for (int i = 0; i < 200; ++i)
            Server.SendQuote("EURUSD", 4, 0, 12345, 12348, 12400, 12300, t);
        sent += 200 * QuotePacketSize;
        // The reader takes everything it is sent.
        ASSERT_TRUE(WaitFor([&] {
            reader.In += reader.Socket.readAll();
            return reader.In.size() >= sent;
        }));
        reader.In.clear();
        sent = 0;
    }
    ASSERT_EQ(Server.GetClientCount(), 1);
    EXPECT_EQ(Server.GetClientNames(), "Reader; ");
    const auto dropped = std::find_if(Server.Log.begin(), Server.Log.end(), [](const AnsiString& line) {
        return line.contains("Dropped Sleeper");
    });
    EXPECT_NE(dropped, Server.Log.end());
    EXPECT_EQ(Server.Log.back(), "[12/12/26 10:00:05] Disconnected Sleeper");

    // The reader goes on getting quotes.
    Server.SendQuote("EURUSD", 4, 0, 12345, 12348, 12400, 12300, t);
    EXPECT_EQ(TextAt(reader.Take(QuotePacketSize), 16, SymbolField), "EURUSD");
}

TEST_F(DBCSignalTest, AnEleventhClientIsRefused)
{
    for (int i = 0; i < TDBCSignal::MaxClients; ++i)
        Register("C" + QByteArray::number(i));
    TLocalClient& eleventh = Connect();
    eleventh.Write(Handshake("DBCQSHdr0140", "Late"));
    ASSERT_TRUE(WaitFor([&] { return eleventh.Socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(eleventh.Socket.readAll().isEmpty());
    EXPECT_EQ(Server.GetClientCount(), TDBCSignal::MaxClients);
    EXPECT_FALSE(Server.GetClientNames().contains("Late"));
}

TEST_F(DBCSignalTest, GarbageIsIgnoredAndTheClientCanStillRegister)
{
    TLocalClient& c = Connect();
    std::mt19937 random(2189);
    QByteArray noise;
    for (int i = 0; i < 3000; ++i)
        noise += static_cast<char>(random() % 256);
    // Whatever comes before it, in the same read or not, a message is still found.
    c.Write(noise + noise.left(7) + Handshake("DBCQSHdr0140", "Survivor"));
    EXPECT_EQ(Int32At(c.Take(CommandHeaderSize), 4), pkHandshake);
    EXPECT_EQ(Server.GetClientNames(), "Survivor; ");
}

TEST_F(DBCSignalTest, ListensOnLoopbackOnly)
{
    QHostAddress outside;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            outside = a;
    // Bound to the loopback address itself; where the machine has another address, a connection to it
    // is refused too.
    ASSERT_TRUE(Server.IsActive());
    TLocalClient local;
    ASSERT_TRUE(local.Connect(Server.Port()));
    EXPECT_EQ(local.Socket.peerAddress(), QHostAddress(QHostAddress::LocalHost));
    if (!outside.isNull()) {
        QTcpSocket s;
        s.connectToHost(outside, Server.Port());
        EXPECT_FALSE(s.waitForConnected(3000));
    }
}

TEST_F(DBCSignalTest, OpenTwiceAndAPortInUse)
{
    const quint16 port = Server.Port();
    Server.Open(); // already listening: nothing
    EXPECT_EQ(Server.Port(), port);
    EXPECT_TRUE(Host.ErrorBoxes.isEmpty());

    TDBCSignal second(nullptr, &Host, port);
    second.Open();
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(Host.ErrorBoxes, (QList<QPair<int, int>>{{127, 128}}));
    // Every session's start tries again: the port still taken is told once, not at every reconnection.
    second.Open();
    second.Open();
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(Host.ErrorBoxes.size(), 1);

    Server.Close();
    EXPECT_FALSE(Server.IsActive());
    // Free now: the next start listens; taken again after that, it is told again.
    second.Open();
    EXPECT_TRUE(second.IsActive());
    second.Close();
    QTcpServer another;
    ASSERT_TRUE(another.listen(QHostAddress::LocalHost, port));
    second.Open();
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(Host.ErrorBoxes.size(), 2);
}

TEST_F(DBCSignalTest, QuotesOfTheTablesReachTheClientsWhileTheServiceIsGranted)
{
    TTempHome home;
    TQuoteManager qm(&Server, home.Path(), &Host);
    TIPString tables = SymbolTablesMessage();
    tables.ReadByte();
    qm.ReadSymbols(tables);
    TLocalClient& c = Register("Chart");

    const TDateTime t = EncodeDateTime(2026, 12, 12, 11, 0, 0);
    Host.DBC = false;
    TIPString off = QuoteBatchMessage(t, {{1, 1, 11111, 0, 0, 3}});
    off.ReadByte();
    qm.ReadQuoteBatch(off, nullptr);
    Host.DBC = true;
    TIPString on = QuoteBatchMessage(t, {{2, 3, 2250000, 0, 0, 5}});
    on.ReadByte();
    qm.ReadQuoteBatch(on, nullptr);

    const QByteArray p = c.Take(QuotePacketSize);
    EXPECT_EQ(Int32At(p, 12), 2); // the first packet is the granted quote
    EXPECT_EQ(TextAt(p, 16, SymbolField), "IBM.DBC");
    EXPECT_FLOAT_EQ(FloatAt(p, 66), 225.0f); // CFDs have no last price: the bid
    EXPECT_FLOAT_EQ(FloatAt(p, 70), 225.0f);
    EXPECT_FLOAT_EQ(FloatAt(p, 74), 225.05f);
    // The day's high and low from the table, not the item's own (0 here).
    EXPECT_FLOAT_EQ(FloatAt(p, 78), 225.35f);
    EXPECT_FLOAT_EQ(FloatAt(p, 82), 224.95f);
    EXPECT_EQ(Int32At(p, 86), 2026);
    EXPECT_EQ(Int32At(p, 98), 11);
    EXPECT_EQ(Int32At(p, 110), 100);
}

} // namespace
