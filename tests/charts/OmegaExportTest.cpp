// The export to the outside charting program: the block filled from a candle file (golden bytes), the
// time shifts, the cut to the block's room, the walk over the subscription, the refusals, and the socket
// and block that only this user may open.
#include "HistoryTestSupport.h"

#include "charts/OmegaExport.h"
#include "market/DBCSignal.h"
#include "platform/FileUtil.h"
#include "platform/SharedBlock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr TDateTime Hour = 1.0 / 24;

// When TL_UPDATE_FIXTURES is set, the built bytes are written over the fixture before it is read,
// so the comparison passes and the fixture is refreshed.
QByteArray Golden(const char* name, const QByteArray& built)
{
    const QString path = QStringLiteral(TL_FIXTURES_DIR "/charts/") + name;
    if (qEnvironmentVariableIsSet("TL_UPDATE_FIXTURES")) {
        EXPECT_TRUE(WriteFileWhole(path, built));
    }
    QByteArray bytes;
    EXPECT_TRUE(ReadFileWhole(path, bytes)) << path.toStdString();
    return bytes;
}

// Reads a little-endian 32-bit integer at a byte offset in the block.
qint32 IntAt(const QByteArray& b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

// Reads 8 little-endian bytes as an integer, then copies its bits into a double; memcpy avoids
// reading through a cast pointer.
double DoubleAt(const QByteArray& b, int at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A candle file of M1 bars: (time, open) pairs, the other prices around the open.
QByteArray CandleFile(const std::vector<std::pair<TDateTime, Currency>>& bars)
{
    // The first value is the last bar's index (-1 for no bars), followed by a header time.
    TIPString body;
    body.AddInt(static_cast<qint64>(bars.size()) - 1);
    body.AddDateTime(EncodeDateTime(2026, 12, 10, 12, 0, 0));
    // Per bar: time, open, high open+20, low open-10 (0 when the open is 0), close open+5 and
    // volume 42.
    for (const auto& [time, open] : bars) {
        body.AddDateTime(time);
        body.AddCurr(open);
        body.AddCurr(open + 20);
        body.AddCurr(open == 0 ? 0 : open - 10);
        body.AddCurr(open + 5);
        body.AddInt(42);
    }
    return body.Body();
}

TEST(ExportBlock, M1FileGivesTheGoldenBlock)
{
    const QByteArray file = CandleFile({{EncodeDateTime(2026, 12, 10, 10, 0, 0), 10852},
                                        {EncodeDateTime(2026, 12, 10, 10, 1, 0), 0},
                                        {EncodeDateTime(2026, 12, 10, 10, 2, 0), 10860}});
    TExportHead head;
    head.ExportSymbol = "EURUSD.FX";
    head.Param1 = 7;
    head.Param2 = -9;
    head.PeriodCode = 0xC92001;
    head.HourOffset = 3;
    // The block is a 56-byte header and one 48-byte record per bar. The header holds the symbol
    // text at 0, Param1 at 32, Param2 at 36, the period code at 40 and the record count at 44.
    const TExportBlock block = FillSharedBlock(file, head);
    EXPECT_EQ(block.Bytes.toHex(' '), Golden("export-M1.bin", block.Bytes).toHex(' '));
    // The bar with open 0 is left out; 10:00 with an offset of 3 hours arrives as 07:00.
    EXPECT_EQ(block.Records, 2);
    EXPECT_EQ(block.Skipped, 1);
    ASSERT_EQ(block.Bytes.size(), 56 + 2 * 48);
    EXPECT_STREQ(block.Bytes.constData(), "EURUSD.FX");
    EXPECT_EQ(IntAt(block.Bytes, 32), 7);
    EXPECT_EQ(IntAt(block.Bytes, 36), -9);
    EXPECT_EQ(IntAt(block.Bytes, 40), 0xC92001);
    EXPECT_EQ(IntAt(block.Bytes, 44), 2);
    // Each record begins with the bar time, shifted three hours earlier by HourOffset.
    EXPECT_NEAR(DoubleAt(block.Bytes, 56), EncodeDateTime(2026, 12, 10, 7, 0, 0), 1e-9);
    // Prices are Currency with four decimals: 10852 becomes 1.0852.
    EXPECT_DOUBLE_EQ(DoubleAt(block.Bytes, 56 + 8), 1.0852);
    // Volume is the sixth double of the record, at offset 40.
    EXPECT_DOUBLE_EQ(DoubleAt(block.Bytes, 56 + 40), 42.0);
    // The second record holds the third bar, because the zero-open bar was skipped.
    EXPECT_DOUBLE_EQ(DoubleAt(block.Bytes, 56 + 48 + 8), 1.0860);
}

TEST(ExportBlock, DailyFileMovesItsBarsToFourInTheAfternoon)
{
    QByteArray file;
    ASSERT_TRUE(ReadFileWhole(QStringLiteral(TL_FIXTURES_DIR "/charts/candles-D1.dat"), file));
    TExportHead head;
    head.ExportSymbol = "EURUSD";
    head.PeriodCode = 0xC94001;
    head.Daily = true;
    // Daily bars are all placed at 16:00 instead of being shifted by the offset.
    head.HourOffset = 3; // not used for daily files
    const TExportBlock block = FillSharedBlock(file, head);
    EXPECT_EQ(block.Bytes.toHex(' '), Golden("export-D1.bin", block.Bytes).toHex(' '));
    ASSERT_EQ(block.Records, 2);
    EXPECT_NEAR(DoubleAt(block.Bytes, 56), EncodeDateTime(2024, 3, 4, 16, 0, 0), 1e-9);
}

TEST(ExportBlock, EmptyOrAllZeroFilesGiveAnEmptyHeader)
{
    TExportHead head;
    head.ExportSymbol = "X";
    // Four inputs: no bytes, zero bars, one bar with open 0, and a file cut to 12 bytes. Each
    // gives a header of zeros, without even the symbol.
    for (const QByteArray& file : {QByteArray(), CandleFile({}), CandleFile({{EncodeDate(2026, 1, 5), 0}}),
                                   CandleFile({{EncodeDate(2026, 1, 5), 100}}).left(12)}) {
        const TExportBlock block = FillSharedBlock(file, head);
        EXPECT_EQ(block.Records, 0);
        EXPECT_EQ(block.Bytes, QByteArray(56, '\0'));
    }
}

TEST(ExportBlock, MoreBarsThanTheBlockHoldsKeepsTheNewest)
{
    std::vector<std::pair<TDateTime, Currency>> bars;
    const TDateTime start = EncodeDateTime(2025, 1, 1, 0, 0, 0);
    for (int i = 0; i < TSharedBlock::RecordCount + 3; ++i)
        bars.emplace_back(start + i / 1440.0, 10000 + i % 50);
    const TExportBlock block = FillSharedBlock(CandleFile(bars), TExportHead {});
    // The three oldest bars are cut, so the first record is bar 3 and the last record is the
    // newest bar.
    EXPECT_EQ(block.Records, TSharedBlock::RecordCount);
    EXPECT_EQ(block.Cut, 3);
    EXPECT_EQ(block.Bytes.size(), TSharedBlock::Size);
    EXPECT_NEAR(DoubleAt(block.Bytes, 56), start + 3 / 1440.0, 1e-7);
    EXPECT_NEAR(DoubleAt(block.Bytes, TSharedBlock::Size - 48), bars.back().first, 1e-7);
}

struct ExportFixture : THistoryFixture
{
    std::unique_ptr<TOmegaExport> Export;
    std::vector<int> Refusals;
    std::vector<AnsiString> ExportLog;
    QString LockPath;

    ExportFixture()
    {
        // THistoryFixture supplies the subscription Manager, Quotes, the Home folder and the Clock
        // used here.
        Export = std::make_unique<TOmegaExport>(nullptr, Manager.get(), &Quotes, Home.Path());
        LockPath = Home.File("platform.lock");
        // A lock file inside the test home stands for the running platform; holding it makes the
        // export refuse.
        Export->PlatformLockPath = LockPath;
        Export->Refused = [this](int slot) { Refusals.push_back(slot); };
        Export->Log = [this](const AnsiString& line) { ExportLog.push_back(line); };
        // Refusals, log lines and the current time go to the fixture, so tests can read them back.
        Export->Now = [this] { return Clock.NowValue; };
    }
    // Removes the shared block so the next test starts without one.
    ~ExportFixture() { TSharedBlock::Remove(Export->BlockName); }
    QByteArray Block()
    {
        QByteArray b;
        EXPECT_TRUE(TSharedBlock::Read(Export->BlockName, b));
        return b;
    }
    void WriteFile(const char* folder, const char* period, const QByteArray& bytes)
    {
        // Candle files live in Data/<folder>/<period>.dat under the home folder.
        ASSERT_TRUE(QDir().mkpath(Home.File(QStringLiteral("Data/") + folder)));
        ASSERT_TRUE(WriteFileWhole(Home.File(QStringLiteral("Data/%1/%2.dat").arg(folder, period)), bytes));
    }
};

TEST(OmegaExport, WalksTheFilesWithContentAndEndsWithAnEmptyBlock)
{
    ExportFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    // With M5 off, only M1 and D1 files are looked for.
    f.Manager->UseM5 = false;
    // EURUSD has no M1 file: the first request delivers USDJPY's.
    f.WriteFile("USDJPY", "M1", CandleFile({{EncodeDateTime(2026, 12, 10, 10, 0, 0), 1512300}}));
    f.WriteFile("EURUSD", "D1", CandleFile({{EncodeDate(2026, 12, 9), 10852}, {EncodeDate(2026, 12, 10), 10853}}));
    // Export(false) starts the walk and Export(true) continues it. EURUSD comes first in the
    // subscription, yet USDJPY's M1 comes before EURUSD's D1, so every symbol's M1 is visited
    // before any D1.
    EXPECT_EQ(f.Export->Export(false), TOmegaExport::aSent);
    EXPECT_EQ(f.Export->ExportName, "USDJPY_M1");
    // The answer holds the block name, the record count and the export name.
    EXPECT_EQ(f.Export->AnswerLine(), "OK " + f.Export->BlockName + " 1 USDJPY_M1");
    QByteArray b = f.Block();
    // The block carries the quote source's symbol name, not the subscription's.
    EXPECT_STREQ(b.constData(), f.Quotes.GetDBCSymbol(1, "USDJPY").constData());
    EXPECT_EQ(IntAt(b, 44), 1);
    EXPECT_EQ(f.Export->Export(true), TOmegaExport::aSent);
    EXPECT_EQ(f.Export->ExportName, "EURUSD_D1");
    b = f.Block();
    EXPECT_EQ(IntAt(b, 40), 0xC94001);
    EXPECT_EQ(IntAt(b, 44), 2);
    for (int i = 0; i < 2; ++i) {
        // Past the last file, each further request ends again, clears the name and zeroes the
        // whole block.
        EXPECT_EQ(f.Export->Export(true), TOmegaExport::aEnd);
        EXPECT_TRUE(f.Export->ExportName.isEmpty());
        EXPECT_EQ(f.Block(), QByteArray(TSharedBlock::Size, '\0'));
    }
    ASSERT_EQ(f.ExportLog.size(), 4u);
    // The log has four lines: the first names the first file sent, and the last reports the end.
    EXPECT_TRUE(f.ExportLog[0].endsWith(": Send symbol \"USDJPY_M1\""));
    EXPECT_TRUE(f.ExportLog[3].endsWith(": History export finished"));
}

TEST(OmegaExport, TheShiftFollowsTheFilesPeriodNotItsName)
{
    ExportFixture f;
    TBrokerSymbol odd = BrokerSymbols()[2];
    // A symbol whose name looks like a daily period name, to show the file's period, not the name,
    // decides the shift.
    odd.Name = "ED1";
    odd.Id = 61;
    odd.FileName = "ED1";
    TIPString login = LoginAcceptedMessage("Graph;History;", f.Server, {odd});
    // Skips the login reply's leading fields to reach its symbol list.
    login.ReadByte();
    login.ReadString();
    login.ReadDateTime();
    f.Quotes.ReadSymbols(login);
    f.Manager->Add(1, "ED1");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    // An offset of 2 hours moves 10:00 to 08:00, as for any M1 file.
    f.Export->HourOffset = [] { return 2; };
    f.WriteFile("ED1", "M1", CandleFile({{EncodeDateTime(2026, 12, 10, 10, 0, 0), 10000}}));
    ASSERT_EQ(f.Export->Export(false), TOmegaExport::aSent);
    EXPECT_NEAR(DoubleAt(f.Block(), 56), EncodeDateTime(2026, 12, 10, 8, 0, 0), 1e-9);
}

TEST(OmegaExport, RefusesWhileTheLocalQuoteServerHasClientsOrThePlatformRuns)
{
    ExportFixture f;
    f.Manager->Add(1, "USDJPY");
    f.WriteFile("USDJPY", "M1", CandleFile({{EncodeDateTime(2026, 12, 10, 10, 0, 0), 1512300}}));
    QLockFile platform(f.LockPath);
    // Holding the lock makes the platform appear to be running.
    ASSERT_TRUE(platform.tryLock(0));
    EXPECT_EQ(f.Export->Export(false), TOmegaExport::aRefusedPlatform);
    EXPECT_EQ(f.Export->AnswerLine(), "REFUSED " + f.Export->BlockName + " PLATFORM");
    // A refusal leaves the block zeroed.
    EXPECT_EQ(f.Block(), QByteArray(TSharedBlock::Size, '\0'));
    // The box comes after the request returned.
    EXPECT_TRUE(f.Refusals.empty());
    QCoreApplication::processEvents();
    // The Refused callback is queued and runs only once events are processed; the platform refusal
    // passes 130.
    EXPECT_EQ(f.Refusals, std::vector<int> {130});

    TDBCSignal dbc(nullptr, nullptr, 0);
    dbc.Open();
    ASSERT_TRUE(dbc.IsActive());
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), dbc.Port());
    // A quote server with a connected client causes the other refusal, which passes 129.
    ASSERT_TRUE(WaitFor([&dbc] { return dbc.HasConnections(); }, 5000));
    f.Export->DBCSignal = &dbc;
    f.Refusals.clear();
    EXPECT_EQ(f.Export->Export(false), TOmegaExport::aRefusedDBC);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Refusals, std::vector<int> {129});
    // Neither refusal moved the walk: once both are gone the first file comes.
    platform.unlock();
    f.Export->DBCSignal = nullptr;
    // Neither refusal advanced the walk, so the first file is still the one sent.
    EXPECT_EQ(f.Export->Export(false), TOmegaExport::aSent);
    EXPECT_EQ(f.Export->ExportName, "USDJPY_M1");
}

TEST(OmegaExport, OnlyThisUserReachesTheSocketAndTheBlock)
{
    ExportFixture f;
    ASSERT_TRUE(f.Export->Listen()) << f.Export->ListenError.toStdString();
    // The first export creates the shared block; it must be readable and writable by the owner
    // only.
    EXPECT_EQ(f.Export->Export(false), TOmegaExport::aEnd);
    struct stat st {};
    const QByteArray shm = "/dev/shm" + f.Export->BlockName;
    ASSERT_EQ(stat(shm.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QLocalSocket probe;
    probe.connectToServer(f.Export->SocketName);
    ASSERT_TRUE(WaitFor([&probe] { return probe.state() == QLocalSocket::ConnectedState; }, 5000));
    const QString path = probe.fullServerName();
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    // The socket file must grant nothing to group or others.
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
    // The request line is answered on the socket.
    probe.write("FIRST\n");
    ASSERT_TRUE(WaitFor([&probe] { return probe.canReadLine(); }, 5000));
    // With nothing subscribed, FIRST is answered with END and the block name.
    EXPECT_EQ(probe.readLine(), "END " + f.Export->BlockName + "\n");
    probe.write("SOMETHING\n");
    ASSERT_TRUE(WaitFor([&probe] { return probe.canReadLine(); }, 5000));
    EXPECT_EQ(probe.readLine(), "ERROR unknown request\n");
    // A block left open to others by someone is closed again before it is written.
    ASSERT_EQ(chmod(shm.constData(), 0666), 0);
    EXPECT_EQ(f.Export->Export(false), TOmegaExport::aEnd);
    ASSERT_EQ(stat(shm.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(OmegaExport, EveryRequestLineGetsOneAnswerHoweverLong)
{
    ExportFixture f;
    ASSERT_TRUE(f.Export->Listen()) << f.Export->ListenError.toStdString();
    QLocalSocket client;
    client.connectToServer(f.Export->SocketName);
    ASSERT_TRUE(WaitFor([&client] { return client.state() == QLocalSocket::ConnectedState; }, 5000));
    const QByteArray end = "END " + f.Export->BlockName + "\n";
    const QByteArray error = "ERROR unknown request\n";
    struct Case
    {
        const char* Name;
        // Waiting for each write to leave, then processing events, lets the server read each piece
        // on its own.
        QList<QByteArray> Writes; // each written once the terminal took the one before
        QList<QByteArray> Answers;
    };
    const Case cases[] = {
        {"a line past 64 bytes, then a request", {QByteArray(100, 'N') + "\nFIRST\n"}, {error, end}},
        {"a request padded past 64 bytes", {"FIRST" + QByteArray(70, ' ') + "\nNEXT\n"}, {error, end}},
        {"a long line that comes in pieces", {QByteArray(80, 'N'), QByteArray(300, 'N'), "\nNEXT\n"}, {error, end}},
        {"exactly 64 bytes", {QByteArray(64, 'N') + "\nNEXT\n"}, {error, end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QByteArray& bytes : c.Writes) {
            client.write(bytes);
            ASSERT_TRUE(WaitFor([&client] { return client.bytesToWrite() == 0; }, 5000));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QList<QByteArray> answers;
        for (qsizetype i = 0; i < c.Answers.size(); ++i) {
            ASSERT_TRUE(WaitFor([&client] { return client.canReadLine(); }, 5000)) << i;
            answers.append(client.readLine());
        }
        EXPECT_EQ(answers, c.Answers);
        // An overlong line is answered with an error; the connection stays open.
        ASSERT_EQ(client.state(), QLocalSocket::ConnectedState);
    }
    // Nothing more was answered than the lines sent: the next answer is the next request's.
    client.write("NEXT\n");
    ASSERT_TRUE(WaitFor([&client] { return client.canReadLine(); }, 5000));
    EXPECT_EQ(client.readLine(), end);
    // Exactly one answer came, so no extra answers were queued by the cases above.
    EXPECT_EQ(client.bytesAvailable(), 0);
}

TEST(OmegaExport, AClientThatFloodsWithoutReadingHoldsOnlyItself)
{
    ExportFixture f;
    ASSERT_TRUE(f.Export->Listen()) << f.Export->ListenError.toStdString();
    // 30,000 requests sent at once, and not one answer read.
    QLocalSocket flood;
    flood.connectToServer(f.Export->SocketName);
    ASSERT_TRUE(WaitFor([&flood] { return flood.state() == QLocalSocket::ConnectedState; }, 5000));
    flood.write(QByteArray("NEXT\n").repeated(30000));
    // Waits until the server has begun serving the flood.
    ASSERT_TRUE(WaitFor([&f] { return !f.ExportLog.empty(); }, 5000));

    QLocalSocket good;
    good.connectToServer(f.Export->SocketName);
    good.write("FIRST\n");
    ASSERT_TRUE(WaitFor([&good] { return good.canReadLine(); }, 10000));
    // The second client is served while the first client's flood is still pending.
    EXPECT_EQ(good.readLine(), "END " + f.Export->BlockName + "\n");
    // The flood was served a request at a time, and not past the answers it left unread.
    EXPECT_LT(f.ExportLog.size(), 2000u);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_LT(f.ExportLog.size(), 2000u);
    // The flooding client is held back but not disconnected.
    EXPECT_EQ(flood.state(), QLocalSocket::ConnectedState);
}

TEST(OmegaExport, ClientsPastTheCapAreClosedAndTheirPlaceComesBack)
{
    ExportFixture f;
    ASSERT_TRUE(f.Export->Listen()) << f.Export->ListenError.toStdString();
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < TOmegaExport::MaxClients + 2; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(f.Export->SocketName);
    }
    // True only when a line arrives; a disconnect ends the wait early with false.
    auto served = [](QLocalSocket& client) {
        client.write("FIRST\n");
        return WaitFor([&client] { return client.canReadLine() || client.state() == QLocalSocket::UnconnectedState; }, 5000) &&
               client.canReadLine();
    };
    for (int i = 0; i < TOmegaExport::MaxClients; ++i)
        EXPECT_TRUE(served(*clients[static_cast<size_t>(i)])) << i;
    // Clients beyond MaxClients are closed without any answer.
    for (int i = TOmegaExport::MaxClients; i < TOmegaExport::MaxClients + 2; ++i) {
        EXPECT_TRUE(WaitFor([&] { return clients[static_cast<size_t>(i)]->state() == QLocalSocket::UnconnectedState; }, 5000)) << i;
        EXPECT_FALSE(clients[static_cast<size_t>(i)]->canReadLine());
    }
    // One leaves: the next one is served (once the terminal has seen it leave).
    clients[0]->disconnectFromServer();
    bool lateServed = false;
    // Retries because the server may not yet have noticed the disconnect and freed the place.
    for (int attempt = 0; attempt < 50 && !lateServed; ++attempt) {
        QLocalSocket late;
        late.connectToServer(f.Export->SocketName);
        lateServed = served(late);
    }
    EXPECT_TRUE(lateServed);
}

} // namespace
