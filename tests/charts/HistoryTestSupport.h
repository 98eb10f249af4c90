#pragma once
// A history subscription over the test broker's symbol tables, with a real request queue that sends
// nowhere, a manual clock and the replies the broker would give.
#include "charts/ChartFrame.h"
#include "charts/HistoryManager.h"
#include "connection/MsgReceiver.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerMarket.h"

#include <memory>
#include <vector>

struct THistoryRequestSeen
{
    unsigned char Code = 0;
    AnsiString Login;
    unsigned char Market = 0;
    AnsiString Symbol;
    AnsiString FileName;
    AnsiString Period;
    int Id = -1;
    int Count = 0;
    TDateTime From = 0;
};

struct THistoryFixture
{
    TTempHome Home;
    TQuoteManager Quotes {nullptr, Home.Path()};
    TMsgReceiver Receiver;
    TManualClock Clock;
    TDateTime Server = EncodeDateTime(2026, 12, 10, 10, 0, 0);
    bool HistoryService = true;
    std::vector<AnsiString> Lines;   // the window's log
    std::vector<AnsiString> SysLog;
    int ChainChanges = 0;
    std::unique_ptr<THistoryManager> Manager;

    THistoryFixture()
    {
        TIPString login = LoginAcceptedMessage("Graph;History;", Server);
        login.ReadByte();
        login.ReadString();
        login.ReadDateTime();
        Quotes.ReadSymbols(login);
        Clock.NowValue = EncodeDateTime(2026, 12, 10, 12, 0, 0); // local time: two hours ahead of the server
        Make();
    }
    void Make()
    {
        Manager.reset();
        THistoryEnv env;
        env.Chart.Home = Home.Path();
        env.Chart.Clock = &Clock;
        env.Chart.Log = [this](const AnsiString& line) { SysLog.push_back(line); };
        env.UserName = [] { return AnsiString("demo"); };
        env.HistoryService = [this] { return HistoryService; };
        env.ServerTime = [this] { return Server; };
        env.WindowLog = [this](const AnsiString& line) { Lines.push_back(line); };
        env.ChainChanged = [this] { ++ChainChanges; };
        env.CanRequest = [] { return true; };
        Manager = std::make_unique<THistoryManager>(&Quotes, &Receiver, env);
    }
    // The requests waiting in the queue, oldest first.
    std::vector<THistoryRequestSeen> Queued() const
    {
        std::vector<THistoryRequestSeen> out;
        for (int i = 0; i <= Receiver.QueueLastIndex(); ++i) {
            TIPString r(Receiver.Slot(i).Request.Body());
            THistoryRequestSeen q;
            q.Code = r.ReadByte();
            q.Login = r.ReadString();
            q.Market = r.ReadByte();
            q.Symbol = r.ReadString();
            q.FileName = r.ReadString();
            q.Period = r.ReadString();
            q.Id = static_cast<int>(r.ReadInt());
            q.Count = static_cast<int>(r.ReadInt());
            q.From = r.ReadDateTime();
            out.push_back(q);
        }
        return out;
    }
    // The broker's reply to the request at the head of the queue, which leaves the queue as a finished
    // request does, handed to the manager. bars 0 gives a reply without bars.
    bool AnswerHead(int bars = 40, TDateTime end = 0, bool compact = false)
    {
        const auto queued = Queued();
        if (queued.empty())
            return false;
        Receiver.ClearQueue();
        return Answer(queued.front(), bars, end, compact);
    }
    bool Answer(const THistoryRequestSeen& q, int bars, TDateTime end = 0, bool compact = false)
    {
        TBrokerHistory::TRequest r;
        r.Code = q.Code;
        r.Market = q.Market;
        r.Symbol = q.Symbol;
        r.Period = q.Period;
        r.Id = 0;
        r.From = q.From;
        TTestBroker* none = nullptr;
        TBrokerHistory history(none);
        history.Bars = bars;
        history.Compact = compact;
        history.End = end != 0 ? end : EncodeDateTime(2026, 12, 10, 9, 55, 0);
        if (bars == 0) {
            history.Bars = 1;
            history.BodyOverride = TBrokerHistory::PlainBody(history.End, 1.0 / 1440, {});
        }
        TIPString reply = history.Reply(r);
        reply.ReadByte();
        reply.ReadInt();
        return Manager->OnHistoryData(reply);
    }
    // The bars of a pair's candle file.
    TCandles FileBars(unsigned char market, const AnsiString& symbol, TIntervType period)
    {
        TCandles bars;
        TChartEnv env;
        env.Home = Home.Path();
        TChartInf info(static_cast<char>(market), symbol, Quotes.GetFileName(market, symbol), 0, 4);
        TChartSaver(&bars, &period, &info, &env).Load();
        return bars;
    }
};
