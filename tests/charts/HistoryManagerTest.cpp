// The history subscription: its file, the freshness of candle files, the download chain with its replies
// merged into the candle files, and the export cursor.
#include "HistoryTestSupport.h"

#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Tests a THistoryManager built by THistoryFixture against a real request queue and replies made
// by the test broker. They cover the subscription file and lookup, file freshness judged on the
// local and server clocks, and the export cursor run through FirstExport then NextExport. Most
// also cover the download chain: symbols are added and periods switched off, StartUpdate queues
// the first request, and AnswerHead answers the queue head through OnHistoryData, which queues the
// next pair. The checks read the queued requests, the candle files and the window and system log
// lines. TDateTime counts days, so a minute is 1/1440 and a second 1/86400.
constexpr TDateTime Minute = 1.0 / 1440;
constexpr TDateTime Second = 1.0 / 86400;

// True when any line contains text anywhere in it, so a check passes wherever the line was logged
// and however often.
bool HasLine(const std::vector<AnsiString>& lines, const char* text)
{
    for (const AnsiString& l : lines)
        if (l.contains(text))
            return true;
    return false;
}

TEST(HistorySubscription, KeepsItsSwitchesAndSymbolsInHisterDat)
{
    THistoryFixture f;
    EXPECT_TRUE(f.Manager->UseM1 && f.Manager->UseM5 && f.Manager->UseD1);
    EXPECT_EQ(f.Manager->LastIndex, -1);
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(2, "IBM");
    f.Manager->UseM5 = false;
    ASSERT_TRUE(f.Manager->SaveSubscription());
    QByteArray bytes;
    ASSERT_TRUE(ReadFileWhole(f.Home.File("hister.dat"), bytes));
    // Three switch bytes (a byte is stored as its value + 1), then market and name of each entry.
    EXPECT_EQ(bytes.left(4).toHex(), QByteArray("02010202"));
    f.Make();
    EXPECT_TRUE(f.Manager->UseM1);
    EXPECT_FALSE(f.Manager->UseM5);
    EXPECT_TRUE(f.Manager->UseD1);
    ASSERT_EQ(f.Manager->LastIndex, 1);
    EXPECT_EQ(f.Manager->Symbs[1].Market, 2);
    EXPECT_EQ(f.Manager->Symbs[1].Symbol, "IBM");
    // Names match whole and case-sensitively, within their market.
    EXPECT_TRUE(f.Manager->IsSubscribed(1, "EURUSD"));
    EXPECT_FALSE(f.Manager->IsSubscribed(1, "EURUS"));
    EXPECT_FALSE(f.Manager->IsSubscribed(1, "eurusd"));
    EXPECT_FALSE(f.Manager->IsSubscribed(0, "EURUSD"));
}

TEST(HistorySubscription, HoldsAHundredSymbols)
{
    THistoryFixture f;
    // The list takes one hundred entries: the 101st Add (S100) is not kept and LastIndex stops at
    // 99.
    for (int i = 0; i < 101; ++i)
        f.Manager->Add(1, "S" + AnsiString::number(i));
    EXPECT_EQ(f.Manager->LastIndex, 99);
    EXPECT_FALSE(f.Manager->IsSubscribed(1, "S100"));
    EXPECT_EQ(THistoryManager::MarketPrefix(1), "FX_");
    EXPECT_EQ(THistoryManager::MarketPrefix(4), "INF_");
    // Market 5 is past the known markets and gets no prefix.
    EXPECT_EQ(THistoryManager::MarketPrefix(5), "");
}

TEST(HistoryFreshness, FileAgeIsReadOnTheClockThatWroteIt)
{
    THistoryFixture f;
    // The local clock runs two hours behind the server's zone: a file written five minutes ago must be
    // fresh, although the server clock is two hours past its saved-at time.
    f.Clock.NowValue = EncodeDateTime(2026, 12, 10, 8, 0, 0);
    const TDateTime now = f.Clock.NowValue;
    // The cases show the limits: M1 stays fresh up to ten minutes inclusive, M5 up to thirty
    // minutes and D1 up to two days. A saved-at time later than now counts as fresh, and H1 is
    // never fresh.
    struct Case
    {
        const char* Name;
        TIntervType Period;
        TDateTime SavedAt;
        bool Fresh;
    } cases[] = {
        {"M1 ten minutes old", itM1, now - 10 * Minute, true},
        {"M1 ten minutes and a second", itM1, now - 10 * Minute - Second, false},
        {"M1 five minutes, server two hours ahead", itM1, now - 5 * Minute, true},
        {"M5 thirty minutes", itM5, now - 30 * Minute, true},
        {"M5 thirty-one minutes", itM5, now - 31 * Minute, false},
        {"D1 exactly two days", itD1, now - 2.0, true},
        {"D1 two days and a minute", itD1, now - 2.0 - Minute, false},
        {"written later than now", itM1, now + Minute, true},
        {"other period", itH1, now, false},
    };
    for (const Case& c : cases) {
        // Names the case in any failure, since one loop checks them all.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(f.Manager->IsFileFresh(c.Period, c.SavedAt), c.Fresh);
    }
    // A local clock ahead of the server: a file an hour old is stale though the server clock is earlier.
    f.Clock.NowValue = EncodeDateTime(2026, 12, 10, 11, 0, 0);
    EXPECT_FALSE(f.Manager->IsFileFresh(itM1, EncodeDateTime(2026, 12, 10, 10, 0, 0)));
    // With a server time of zero, a D1 file saved at the current local time is stale.
    f.Server = 0;
    EXPECT_FALSE(f.Manager->IsFileFresh(itD1, f.Clock.NowValue));
}

TEST(HistoryDownload, WithoutTheHistoryServiceVisitsTheFirstFourSymbolsPeriodByPeriod)
{
    THistoryFixture f;
    // Without the service only the first four subscribed symbols are visited, so IBM and MSFT are
    // never asked for. The chain goes period by period: all four at M1, then M5, then D1, twelve
    // requests. The guard of 30 ends a chain that never stops.
    f.HistoryService = false;
    const std::pair<unsigned char, const char*> symbols[] = {
        {0, "EURUSDCMP"}, {1, "EURUSD"}, {1, "USDJPY"}, {1, "GDUSD"}, {2, "IBM"}, {2, "MSFT"}};
    for (const auto& [market, name] : symbols)
        f.Manager->Add(market, name);
    ASSERT_TRUE(f.Manager->StartUpdate(2000));
    std::vector<AnsiString> seen;
    for (int guard = 0; guard < 30 && f.Manager->IsRunning(); ++guard) {
        const auto head = f.Queued().front();
        // Each request carries code 28, the login from the env's UserName, Id 0, the count given
        // to StartUpdate and the file name the quote manager keeps for the pair.
        EXPECT_EQ(head.Code, 28);
        EXPECT_EQ(head.Login, "demo");
        EXPECT_EQ(head.Id, 0);
        EXPECT_EQ(head.Count, 2000);
        EXPECT_EQ(head.FileName, f.Quotes.GetFileName(head.Market, head.Symbol));
        seen.push_back(head.Symbol + "_" + head.Period);
        ASSERT_TRUE(f.AnswerHead(3));
    }
    const std::vector<AnsiString> expected = {
        "EURUSDCMP_M1", "EURUSD_M1", "USDJPY_M1", "GDUSD_M1", "EURUSDCMP_M5", "EURUSD_M5",
        "USDJPY_M5",    "GDUSD_M5",  "EURUSDCMP_D1", "EURUSD_D1", "USDJPY_D1", "GDUSD_D1"};
    EXPECT_EQ(seen, expected);
    // The window log ends with the finish line once the last pair is answered.
    EXPECT_TRUE(f.Lines.back().endsWith(": Update is finised\r\n"));
    EXPECT_TRUE(HasLine(f.Lines, ": Request symbol \"GDUSD_D1\""));
}

TEST(HistoryDownload, StartsAtTheFirstEnabledPeriodAndSendsNothingForAnEmptySubscription)
{
    THistoryFixture f;
    // An empty subscription starts nothing: StartUpdate returns false and the queue stays empty
    // (QueueLastIndex -1).
    EXPECT_FALSE(f.Manager->StartUpdate(1000));
    EXPECT_EQ(f.Receiver.QueueLastIndex(), -1);
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    // With M1 and M5 off, the first request is D1 of the first symbol.
    f.Manager->UseM1 = f.Manager->UseM5 = false;
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    const auto head = f.Queued().front();
    EXPECT_EQ(head.Symbol, "EURUSD");
    EXPECT_EQ(head.Period, "D1");
}

TEST(HistoryDownload, ARepliesBarsAreMergedIntoTheCandleFile)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    // No candle file yet, so From 0 asks for the whole history.
    EXPECT_EQ(f.Queued().front().From, 0);
    ASSERT_TRUE(f.AnswerHead(40));
    const TCandles first = f.FileBars(1, "EURUSD", itM1);
    ASSERT_EQ(first.size(), 40u);

    // The next download asks from the last stored bar and keeps the history before it.
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    // The file's 40 M1 bars end at the default 9:55. A reply of 40 bars ending 9:57 overlaps them
    // and adds 9:56 and 9:57, which gives 42, with the first stored bar kept.
    EXPECT_EQ(f.Queued().front().From, first.back().Time.GetDateTime());
    ASSERT_TRUE(f.AnswerHead(40, EncodeDateTime(2026, 12, 10, 9, 57, 0)));
    const TCandles merged = f.FileBars(1, "EURUSD", itM1);
    ASSERT_EQ(merged.size(), 42u);
    EXPECT_EQ(merged.front().Time, first.front().Time);
    EXPECT_EQ(merged.back().Time.GetDateTime(), EncodeDateTime(2026, 12, 10, 9, 57, 0));

    // A reply without bars leaves the file as it was.
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    // AnswerHead with 0 bars sends a body without bars: the file keeps its 42 and the log reports
    // 0 candles.
    ASSERT_TRUE(f.AnswerHead(0));
    EXPECT_EQ(f.FileBars(1, "EURUSD", itM1).size(), 42u);
    EXPECT_TRUE(HasLine(f.Lines, "b, 0 candles)"));

    // Refresh asks for everything and the file holds the reply alone.
    f.Manager->Reload = true;
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    EXPECT_EQ(f.Queued().front().From, 0);
    ASSERT_TRUE(f.AnswerHead(10, 0, true));
    EXPECT_EQ(f.FileBars(1, "EURUSD", itM1).size(), 10u);
    EXPECT_TRUE(HasLine(f.Lines, ": Update symbol \"EURUSD\"   ("));
}

TEST(HistoryDownload, AStaleFileIsFetchedWholeAgain)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    ASSERT_TRUE(f.AnswerHead(40, EncodeDateTime(2026, 12, 10, 9, 0, 0)));
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    // The server's bars no longer reach back to the stored ones.
    auto head = f.Queued().front();
    // The first file ends at 9:00, but the reply is made to start at 9:30, leaving a hole after
    // the stored bars. The manager queues the same pair once more from 0, and the 30-bar answer to
    // that becomes the whole file.
    head.From = EncodeDateTime(2026, 12, 10, 9, 30, 0);
    f.Receiver.ClearQueue();
    ASSERT_TRUE(f.Answer(head, 20));
    const auto again = f.Queued();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().Symbol, "EURUSD");
    EXPECT_EQ(again.front().From, 0);
    ASSERT_TRUE(f.AnswerHead(30));
    EXPECT_EQ(f.FileBars(1, "EURUSD", itM1).size(), 30u);
}

TEST(HistoryDownload, OnlyTheReplyAskedForIsWritten)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    // Nothing is asked yet: a reply now is nobody's.
    THistoryRequestSeen stray;
    stray.Code = 28;
    stray.Market = 1;
    stray.Symbol = "EURUSD";
    stray.Period = "M1";
    // Before StartUpdate no request is waiting, so the reply is refused and nothing is written.
    EXPECT_FALSE(f.Answer(stray, 5));
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    // While the chain's own request still waits in the queue, a reply for another symbol or period
    // is refused and dropped: no file, the chain keeps running, and the system log notes it.
    for (const auto& [symbol, period] : {std::pair("USDJPY", "M1"), std::pair("EURUSD", "M5")}) {
        SCOPED_TRACE(std::string(symbol) + period);
        stray.Symbol = symbol;
        stray.Period = period;
        EXPECT_FALSE(f.Answer(stray, 5));
    }
    EXPECT_FALSE(QFile::exists(f.Home.File("Data/USDJPY/M1.dat")));
    EXPECT_FALSE(QFile::exists(f.Home.File("Data/EURUSD/M5.dat")));
    EXPECT_FALSE(QFile::exists(f.Home.File("Data/EURUSD/M1.dat")));
    EXPECT_TRUE(f.Manager->IsRunning());
    EXPECT_TRUE(HasLine(f.SysLog, "not requested: dropped"));
    ASSERT_TRUE(f.AnswerHead(5));
    EXPECT_EQ(f.FileBars(1, "EURUSD", itM1).size(), 5u);
}

// A server that answers the chain's request with another symbol's history: nothing is written and the
// chain ends with a line, so that Load works again.
TEST(HistoryDownload, AStrayReplyInPlaceOfTheAnswerEndsTheChain)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    ASSERT_TRUE(f.Manager->IsRunning());
    THistoryRequestSeen stray = f.Queued().front();
    stray.Symbol = "USDJPY";
    // Unlike the previous test, the queue is emptied, so the stray reply takes the place of the
    // answer. It is accepted (true) but stops the chain and writes nothing.
    f.Receiver.ClearQueue(); // the reply completed the chain's request
    EXPECT_TRUE(f.Answer(stray, 5));
    EXPECT_FALSE(f.Manager->IsRunning());
    EXPECT_FALSE(QFile::exists(f.Home.File("Data/USDJPY/M1.dat")));
    EXPECT_TRUE(HasLine(f.Lines, ": History reply for \"USDJPY\" not requested, update stopped"));
    // After the stop a new chain can start.
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
}

// A request queue that is full stops the chain with its own line, never with "finished".
TEST(HistoryDownload, AFullQueueStopsTheChainWithoutSayingItFinished)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    // Fills every queue slot with unrelated code-39 requests, so the manager's next request cannot
    // be queued.
    auto fill = [&f] {
        for (int i = 0; i < TReceiver::Capacity; ++i)
            f.Receiver.AddRequest(39, {}, TIPString());
    };
    // At the start.
    fill();
    // At the start the refusal shows as a false StartUpdate, WasRefused and its own log line, with
    // no finish line.
    EXPECT_FALSE(f.Manager->StartUpdate(1000));
    EXPECT_TRUE(f.Manager->WasRefused());
    EXPECT_TRUE(HasLine(f.Lines, ": Request not queued, update stopped"));
    EXPECT_FALSE(HasLine(f.Lines, "Update is finised"));
    // In the middle of a chain.
    f.Receiver.ClearQueue();
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    EXPECT_FALSE(f.Manager->WasRefused());
    const THistoryRequestSeen first = f.Queued().front();
    f.Receiver.ClearQueue();
    fill();
    // In mid-chain the reply itself is taken, but the next request finds the queue full, so the
    // chain stops without the finish line.
    EXPECT_TRUE(f.Answer(first, 5));
    EXPECT_FALSE(f.Manager->IsRunning());
    EXPECT_FALSE(HasLine(f.Lines, "Update is finised"));
}

TEST(HistoryDownload, AFileNameFromTheServerNeverLeavesTheDataFolder)
{
    THistoryFixture f;
    TBrokerSymbol evil = BrokerSymbols()[2];
    evil.Name = "EVIL";
    evil.Id = 60;
    // The server names this symbol's file "../../evil", a path leading out of the home folder.
    evil.FileName = "../../evil";
    TIPString login = LoginAcceptedMessage("Graph;History;", f.Server, {evil});
    login.ReadByte();
    login.ReadString();
    login.ReadDateTime();
    f.Quotes.ReadSymbols(login);
    ASSERT_TRUE(f.Quotes.IsSymbol(1, "EVIL"));
    f.Manager->Add(1, "EVIL");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    ASSERT_TRUE(f.AnswerHead(5));
    // Neither the outside path nor the Data folder is created, the log says "not stored" and the
    // single-pair chain ends.
    EXPECT_FALSE(QFile::exists(QDir(f.Home.Path()).filePath("../evil/M1.dat")));
    EXPECT_FALSE(QDir(f.Home.File("Data")).exists());
    EXPECT_TRUE(HasLine(f.Lines, "not stored"));
    EXPECT_FALSE(f.Manager->IsRunning());
}

TEST(HistoryDownload, AFolderThatCannotBeMadeIsLoggedAndTheNextSymbolFollows)
{
    THistoryFixture f;
    ASSERT_TRUE(QDir().mkpath(f.Home.File("Data")));
    // A plain file named Data/EURUSD stands where EURUSD's folder must go, so the folder cannot be
    // made.
    ASSERT_TRUE(WriteFileWhole(f.Home.File("Data/EURUSD"), "not a folder"));
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    ASSERT_TRUE(f.AnswerHead(5));
    EXPECT_TRUE(HasLine(f.Lines, "Cannot create"));
    // After the "Cannot create" line the chain goes on to USDJPY, which is stored and ends with
    // the finish line.
    ASSERT_EQ(f.Queued().size(), 1u);
    EXPECT_EQ(f.Queued().front().Symbol, "USDJPY");
    ASSERT_TRUE(f.AnswerHead(5));
    EXPECT_EQ(f.FileBars(1, "USDJPY", itM1).size(), 5u);
    EXPECT_TRUE(f.Lines.back().endsWith(": Update is finised\r\n"));
}

TEST(HistoryDownload, OneChainAtATimeAndARequestWithoutReplyEndsIt)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    // A second StartUpdate while a chain runs is refused and adds no request.
    EXPECT_FALSE(f.Manager->StartUpdate(1000));
    EXPECT_EQ(f.Queued().size(), 1u);
    // TimeoutTicks + 1 timer ticks let the waiting request expire, which ends the chain with a "No
    // reply" line.
    for (int tick = 0; tick <= TReceiver::TimeoutTicks; ++tick)
        f.Receiver.OnTimer();
    EXPECT_FALSE(f.Manager->IsRunning());
    EXPECT_TRUE(HasLine(f.Lines, ": No reply for \"EURUSD_M1\", update stopped"));
    // The chain is over: a new one starts from the first pair.
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    EXPECT_EQ(f.Queued().front().Symbol, "EURUSD");
    EXPECT_EQ(f.Queued().front().Period, "M1");
}

TEST(HistoryDownload, ReadyFollowsTheFilesJustWritten)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    f.Manager->CheckReady();
    // Ready[0] is the M1 slot: false before any download, true after the reply.
    EXPECT_FALSE(f.Manager->Symbs[0].Ready[0]);
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    ASSERT_TRUE(f.AnswerHead(5));
    EXPECT_TRUE(f.Manager->Symbs[0].Ready[0]);
    // Ready[2] stays false because D1 is switched off and never downloaded.
    EXPECT_FALSE(f.Manager->Symbs[0].Ready[2]);
    // Eleven minutes push the M1 file past its ten-minute limit, so CheckReady clears it.
    f.Clock.NowValue += 11 * Minute;
    f.Manager->CheckReady();
    EXPECT_FALSE(f.Manager->Symbs[0].Ready[0]);
}

// Every reply of a long chain judges every pair again: a file that grew old meanwhile is no longer ready.
TEST(HistoryDownload, ReadyGoesOutOfDateForEveryPairDuringAChain)
{
    THistoryFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    f.Manager->UseM5 = f.Manager->UseD1 = false;
    ASSERT_TRUE(f.Manager->StartUpdate(1000));
    ASSERT_TRUE(f.AnswerHead(5));
    ASSERT_TRUE(f.Manager->Symbs[0].Ready[0]);
    // Eleven minutes pass between the two replies. USDJPY's reply judges EURUSD's file again, now
    // stale, while USDJPY's own file is ready.
    f.Clock.NowValue += 11 * Minute;
    ASSERT_TRUE(f.AnswerHead(5));
    EXPECT_FALSE(f.Manager->Symbs[0].Ready[0]);
    EXPECT_TRUE(f.Manager->Symbs[1].Ready[0]);
}

TEST(HistoryExportCursor, WalksTheEnabledPeriodsSymbolBySymbol)
{
    THistoryFixture f;
    // As in the download, the service being off limits the walk to the first four symbols, and M5
    // is off, so MSFT and every M5 entry are skipped.
    f.HistoryService = false;
    for (const char* name : {"EURUSD", "USDJPY", "GDUSD"})
        f.Manager->Add(1, name);
    f.Manager->Add(2, "IBM");
    f.Manager->Add(2, "MSFT");
    f.Manager->UseM5 = false;
    QString path;
    unsigned char market = 0;
    int code = 0;
    AnsiString name, symbol;
    std::vector<AnsiString> walk;
    // FirstExport and NextExport return true once there is nothing more to export, so an empty
    // subscription would give an empty walk.
    bool end = f.Manager->FirstExport(path, market, code, name, symbol);
    while (!end) {
        // The two codes are only mapped to labels here, to check that the cursor goes through all
        // symbols at M1 before any symbol at D1.
        walk.push_back(name + (code == 0xC92001 ? " M1" : code == 0xC94001 ? " D1" : " ?"));
        if (symbol == "IBM") {
            // IBM's files lie under the folder the quote manager names for it, IBM_US.
            EXPECT_TRUE(path.endsWith(QStringLiteral("/Data/IBM_US/") + (code == 0xC92001 ? "M1.dat" : "D1.dat")))
                << path.toStdString();
        }
        end = f.Manager->NextExport(path, market, code, name, symbol);
    }
    const std::vector<AnsiString> expected = {"EURUSD_M1 M1", "USDJPY_M1 M1", "GDUSD_M1 M1", "IBM_M1 M1",
                                              "EURUSD_D1 D1", "USDJPY_D1 D1", "GDUSD_D1 D1", "IBM_D1 D1"};
    EXPECT_EQ(walk, expected);
    // At the end the cursor clears name and path, and further NextExport calls keep reporting the
    // end.
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(f.Manager->NextExport(path, market, code, name, symbol));
}

} // namespace
