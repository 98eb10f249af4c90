#include "charts/Graph.h"

#include "connection/IPString.h"
#include "platform/Quote.h"

#include <algorithm>

namespace {
// A cache shorter than this is not worth an incremental request.
constexpr std::size_t MinCachedBars = 61;
} // namespace

TGraph::TGraph(const TChartEnv* env, TIntervType period, const std::vector<TChartInf>& symbols)
    : Period(period), Decoder(env->Breaks, env->Log), FEnv(env)
{
    for (const TChartInf& s : symbols)
        AddSymbol(s);
}

TGraph::~TGraph()
{
    for (auto& f : Frames)
        f.reset();
    Frames.clear();
}

TChartFrame* TGraph::Find(unsigned char market, const AnsiString& symbol) const
{
    for (const auto& f : Frames)
        if (f->Info.Market == market && f->Info.Symbol == symbol)
            return f.get();
    return nullptr;
}

void TGraph::AddSymbol(const TChartInf& symbol)
{
    Frames.push_back(std::make_unique<TChartFrame>(FEnv, Period, &Updates, symbol));
    TChartFrame& f = *Frames.back();
    if (!f.IsWaiting())
        AlignSeries(static_cast<int>(Frames.size()));
    TExtChartInf* ext = f.Info.Ext;
    if (f.Candles.size() < MinCachedBars || f.Candles.front().Open == 0)
        ext->LastTime = 0;
    else
        ext->LastTime = f.Candles.back().Time.GetDateTime();
}

void TGraph::RemoveSymbol(unsigned char market, const AnsiString& symbol)
{
    for (auto it = Frames.begin(); it != Frames.end(); ++it) {
        if ((*it)->Info.Market == market && (*it)->Info.Symbol == symbol) {
            const std::uint64_t handle = (*it)->Handle();
            Frames.erase(it);
            // Entries of the removed series would otherwise be applied to whichever series takes its place.
            std::erase_if(Updates, [handle](const TCandleUpdate& u) { return u.Handle == handle; });
            return;
        }
    }
}

void TGraph::AlignSeries(int position)
{
    if (position <= 1 || position > static_cast<int>(Frames.size()))
        return;
    AlignToTimes(Frames.front()->Candles, Frames[position - 1]->Candles);
}

void TGraph::GetExtInfs(std::vector<TChartInf>& symbols)
{
    for (std::size_t i = 0; i < symbols.size() && i < Frames.size(); ++i)
        symbols[i].Ext = Frames[i]->Info.Ext;
}

bool TGraph::OnHistoryReply(TIntervType period, TIPString& reply, const TChartInf& header)
{
    std::size_t pos = 0;
    while (pos < Frames.size()
           && !(Frames[pos]->Info.Market == header.Market && Frames[pos]->Info.Symbol == header.Symbol))
        ++pos;
    if (pos == Frames.size())
        return true;
    TChartFrame& f = *Frames[pos];
    TCandles block;
    // A reply that cannot be read is dropped as if it had not come; asking again would only repeat it.
    if (!Decoder.Decode(period, reply, block, f.Info))
        return true;
    if (!f.MergeHistory(block))
        return false;
    TChartFrame& first = *Frames.front();
    if (pos != 0 && !first.IsWaiting() && !f.Candles.empty() && FEnv->IsUnserved(first.Info.Market, first.Info.Symbol)) {
        // The first series gives every other its times. When its symbol is not served, it is opened flat up
        // to the served bars, so that they have times to stand on (bars without trades when it has none at
        // all); the chart loads it whole.
        if (first.Candles.empty()) {
            first.Candles = f.Candles;
            for (TCandle& c : first.Candles) {
                const TCandleTime time = c.Time;
                c = TCandle();
                c.Time = time;
            }
        }
        first.OpenBarsTo(f.Candles.back().Time);
        const std::uint64_t handle = first.Handle();
        std::erase_if(Updates, [handle](const TCandleUpdate& u) { return u.Handle == handle; });
        AlignOthers(false);
    } else if (pos == 0) {
        // A reply into the first series aligns no series that gets replies of its own.
        AlignOthers(true);
    } else {
        AlignSeries(static_cast<int>(pos + 1));
    }
    return true;
}

void TGraph::AlignOthers(bool unservedOnly)
{
    // A series that waits aligns when its reply comes; one that asks for nothing (its symbol is not served)
    // follows the first one's times now.
    for (std::size_t i = 1; i < Frames.size(); ++i)
        if (!Frames[i]->IsWaiting() && (!unservedOnly || FEnv->IsUnserved(Frames[i]->Info.Market, Frames[i]->Info.Symbol)))
            AlignSeries(static_cast<int>(i + 1));
}

void TGraph::ClearSeries()
{
    // A symbol the session does not serve could not be asked again: it keeps its bars.
    for (auto& f : Frames)
        if (!FEnv->IsUnserved(f->Info.Market, f->Info.Symbol))
            f->ClearAndWait();
}

bool TGraph::StopUnserved()
{
    bool changed = false;
    for (auto& f : Frames)
        if (f->IsWaiting() && FEnv->IsUnserved(f->Info.Market, f->Info.Symbol)) {
            f->Info.Ext->Waiting = false;
            changed = true;
        }
    if (changed)
        AlignOthers(true);
    return changed;
}

void TGraph::AskNewerBars()
{
    for (auto& f : Frames) {
        TExtChartInf* ext = f->Info.Ext;
        if (ext->Waiting || !FEnv->IsChartMarketAllowed(f->Info.Market) || FEnv->IsUnserved(f->Info.Market, f->Info.Symbol))
            continue;
        // Written now: a waiting series is not written when its window closes.
        if (!f->Candles.empty())
            f->Save();
        if (f->Candles.size() < MinCachedBars || f->Candles.front().Open == 0) {
            f->ClearAndWait();
            continue;
        }
        // The live bar carries the time of its last quote; the server's bar of its period, the period's start.
        f->Candles.back().Time.TruncToPeriod(Period);
        ext->LastTime = f->Candles.back().Time.GetDateTime();
        ext->Waiting = true;
    }
}

void TGraph::GetSeries(TSeriesList& list)
{
    for (auto& f : Frames)
        if (!f->IsWaiting())
            list.emplace_back(&f->Candles, &f->Info);
}

int TGraph::GetBarCount() const
{
    return Frames.empty() ? 0 : Frames.front()->GetCount();
}

TCandles* TGraph::GetCandles(unsigned char market, const AnsiString& symbol)
{
    TChartFrame* f = Find(market, symbol);
    return f ? &f->Candles : nullptr;
}

TCandle TGraph::GetLastCandle(unsigned char market, const AnsiString& symbol)
{
    TChartFrame* f = Find(market, symbol);
    return f && !f->Candles.empty() ? f->GetLast() : TCandle();
}

void TGraph::OnQuote(const TQuote& q)
{
    const TQuote* one = &q;
    OnQuotes(TCandleTime(q.Time), &one, 1);
}

void TGraph::OnQuotes(const TCandleTime& time, const TQuote* const* quotes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (TChartFrame* f = Find(quotes[i]->Market, quotes[i]->Symbol))
            f->OnQuote(*quotes[i], time);
    // Every quote opens the bars of every series up to its period.
    OpenBarsTo(time.PeriodStart(Period));
}

void TGraph::OnCandle(unsigned char market, const AnsiString& symbol, const TCandle& c)
{
    if (TChartFrame* f = Find(market, symbol))
        f->OnCandle(c);
}

void TGraph::LoadBreaks()
{
    for (auto& frame : Frames)
        frame->LoadBreaks();
}

void TGraph::OpenBarsTo(const TCandleTime& t)
{
    for (auto& f : Frames)
        f->OpenBarsTo(t);
}

TChartInf* TGraph::FindInfo(std::uint64_t handle)
{
    for (auto& f : Frames)
        if (f->Handle() == handle)
            return &f->Info;
    return nullptr;
}
