/*
 * Implements the window's view arithmetic and its per-period data. TGraphWin keeps First and
 * Count, a window of bars into the current period's TGraph, which it reaches through the map and
 * period pointers it was given; the zoom, scroll and resize commands move and clamp those two
 * values. TExtGraph owns that map, and SelectPeriod makes a period's TGraph on its first use.
 * Symbol changes and quotes reach every period, while minutes, updates and lookups go to the
 * current period only. The revision counters grow with each change that may leave a cached series
 * out of date.
 */
#include "charts/ExtGraph.h"

#include <cmath>

int TGraphWin::GetBarCount() const
{
    auto it = FGraphs->find(*FPeriod);
    // A period with no graph yet has 0 bars.
    return it == FGraphs->end() ? 0 : it->second->GetBarCount();
}

int TGraphWin::GetMaxCount() const
{
    const int b = GetBarCount();
    // With 63 bars and a step of 20, this gives m = 60. With 15 bars it gives m = 0, so all 15 are
    // used.
    const int m = b - b % ZoomStep();
    // A chart shorter than one zoom step still shows its bars.
    return m == 0 ? b : m;
}

void TGraphWin::SetCount(int n)
{
    const int b = GetBarCount();
    // The floor of 5 holds even past the bar count, and ScrollToEnd then trims it. With 3 bars and
    // n = 2, Count becomes 5, then First would be -2, so Count becomes 3 and First 0.
    if (n < 5)
        Count = 5;
    else
        Count = std::min(n, GetMaxCount());
    if (b < First + Count)
        ScrollToEnd();
}

void TGraphWin::ScrollToEnd()
{
    const int b = GetBarCount();
    // The view keeps its width and ends at the last bar. If there are fewer bars than Count, it
    // shrinks to all of them.
    First = b - Count;
    if (First < 0) {
        Count = b;
        First = 0;
    }
}

// One step, or what is left to the next multiple of the step (63 with a step of 20 moves by 17).
int TGraphWin::ZoomAmount() const
{
    const int s = ZoomStep();
    return Count % s == 0 ? s : s - Count % s;
}

void TGraphWin::IncCount()
{
    const int a = ZoomAmount();
    Count += a;
    // Zooming out widens the view to the left and stops at bar 0.
    First = First - a > 0 ? First - a : 0;
}

void TGraphWin::DecCount()
{
    int a = ZoomAmount();
    // With Count 7 and a step of 20, the amount 13 is cut to 2, giving Count 5. First moves by the
    // same amount, so the right edge stays put.
    if (Count - a < 5)
        a = Count - 5;
    Count -= a;
    First += a;
}

void TGraphWin::Scroll(unsigned char command)
{
    const int b = GetBarCount();
    // The commands are: 0 start, 1 end, 2 page back, 3 page forward, 4 one bar back, 5 one bar
    // forward. Any other command does nothing.
    switch (command) {
    case 0:
        First = 0;
        break;
    case 1:
        First = b - Count;
        break;
    case 2:
        First = First - Count >= 0 ? First - Count : 0;
        break;
    case 3:
        // With 100 bars, Count 30 and First 50, there is no full page after the next one, so First
        // goes to the end at 70.
        First = b >= First + 2 * Count ? First + Count : b - Count;
        break;
    case 4:
        if (First > 0)
            --First;
        break;
    case 5:
        if (First + Count < b)
            ++First;
        break;
    default:
        break;
    }
}

int TGraphWin::GetScrollMax() const
{
    // The scrollbar moves in units of Count/5 bars. With 200 bars and Count 50, a unit is 10 bars
    // and the maximum is 15.
    const int u = Count / 5;
    return u == 0 ? 0 : (GetBarCount() - Count) / u;
}

int TGraphWin::GetScrollPos() const
{
    const int u = Count / 5;
    return u == 0 ? 0 : First / u;
}

void TGraphWin::SetScrollPos(int position)
{
    const int u = Count / 5;
    // The position is measured back from the end. With 200 bars, Count 50 and position 10, First =
    // 200 + 10·(10 − 15) − 50 = 100.
    First = GetBarCount() + u * (position - GetScrollMax()) - Count;
    if (First < 0)
        First = 0;
}

void TGraphWin::Resize(int width, bool force)
{
    // The first width is recorded only by a forced resize; unforced ones before it are ignored.
    if (LastWidth == 0) {
        if (force)
            LastWidth = width;
        return;
    }
    // Without bars there is nothing to scale: the count stands for the width the bars arrive at, else the
    // first resize after them would scale from a width the chart no longer has.
    if (GetBarCount() == 0) {
        LastWidth = width;
        return;
    }
    // The count scales with the width. Going from 400 to 500 gives e = 0.25, so Count 60 grows by
    // 15 and First moves 15 bars left, or stops at 0. A narrower width gives a negative k.
    const float e = static_cast<float>(static_cast<double>(width - LastWidth) / LastWidth);
    const double ce = Count * static_cast<double>(e);
    const int k = static_cast<int>(std::trunc(ce));
    if (First - ce > 0)
        First -= k;
    else
        First = 0;
    SetCount(Count + k);
    LastWidth = width;
}

void TGraphWin::SaveView()
{
    // Only one view is kept, and RestoreView uses it once.
    ViewSaved = true;
    SavedFirst = First;
    SavedCount = Count;
}

void TGraphWin::RestoreView()
{
    if (!ViewSaved)
        return;
    ViewSaved = false;
    First = SavedFirst;
    Count = SavedCount;
}

// The base keeps addresses of members that are built after it; it only reads through them later.
TExtGraph::TExtGraph(const TChartEnv& env) : TGraphWin(&Graphs, &Period), FEnv(env) {}

TExtGraph::~TExtGraph()
{
    // Period order; every series writes its candle file.
    for (auto& g : Graphs)
        g.second.reset();
    Graphs.clear();
}

void TExtGraph::AddSymbol(const TChartInf& symbol)
{
    Symbols.push_back(symbol);
    ++FSymbolsRevision;
    ++FSeriesRevision;
    for (auto& g : Graphs)
        g.second->AddSymbol(symbol);
    // Only the current period refreshes its ext info now; the others do so when SelectPeriod picks
    // them.
    if (TGraph* g = CurrentGraph())
        g->GetExtInfs(Symbols);
}

void TExtGraph::RemoveSymbol(unsigned char market, const AnsiString& symbol)
{
    // Only the first matching entry is erased. The graphs are still told to remove the symbol, and
    // the series revision still grows, even when no entry matches.
    for (auto it = Symbols.begin(); it != Symbols.end(); ++it)
        if (it->Market == market && it->Symbol == symbol) {
            Symbols.erase(it);
            ++FSymbolsRevision;
            break;
        }
    ++FSeriesRevision;
    for (auto& g : Graphs)
        g.second->RemoveSymbol(market, symbol);
    // Only the current period's queue is emptied; entries in the other periods' queues find no
    // series by their handle.
    ClearUpdates();
}

void TExtGraph::RemoveAllSymbols()
{
    while (!Symbols.empty()) {
        // A copy is taken, because RemoveSymbol erases the front entry; each pass shrinks the
        // list, which ends the loop.
        const TChartInf first = Symbols.front();
        RemoveSymbol(first.Market, first.Symbol);
    }
}

void TExtGraph::SelectPeriod(TIntervType period)
{
    Period = period;
    ++FSeriesRevision;
    // The map's operator[] inserts an empty pointer for a new period, which is filled just below.
    auto& g = Graphs[period];
    if (!g)
        g = std::make_unique<TGraph>(&FEnv, period, Symbols);
    g->GetExtInfs(Symbols);
}

AnsiString TExtGraph::GetSymbolsText() const
{
    AnsiString text;
    for (const TChartInf& s : Symbols) {
        if (!text.isEmpty())
            text += ", ";
        text += s.Symbol;
    }
    return text;
}

bool TExtGraph::IsComplete() const
{
    // Five bars or fewer, or any symbol without ext info or still waiting, counts as incomplete.
    if (GetBarCount() <= 5)
        return false;
    for (const TChartInf& s : Symbols)
        if (!s.Ext || s.Ext->Waiting)
            return false;
    return true;
}

TGraph* TExtGraph::CurrentGraph() const
{
    auto it = Graphs.find(Period);
    return it == Graphs.end() ? nullptr : it->second.get();
}

bool TExtGraph::OnHistoryReply(TIntervType period, TIPString& reply, const TChartInf& header)
{
    ++FSeriesRevision;
    auto it = Graphs.find(period);
    // A reply for a period with no graph is answered true without being read.
    return it == Graphs.end() ? true : it->second->OnHistoryReply(period, reply, header);
}

void TExtGraph::OnCandle(TIntervType period, unsigned char market, const TCandle& candle, const AnsiString& symbol)
{
    auto it = Graphs.find(period);
    if (it != Graphs.end())
        it->second->OnCandle(market, symbol, candle);
}

void TExtGraph::OnQuote(const TQuote& q)
{
    // Quotes reach every period, but OnMinute opens bars only in the current one.
    for (auto& g : Graphs)
        g.second->OnQuote(q);
}

void TExtGraph::OnQuotes(const TCandleTime& time, const TQuote* const* quotes, std::size_t count)
{
    for (auto& g : Graphs)
        g.second->OnQuotes(time, quotes, count);
}

void TExtGraph::OnMinute(const TCandleTime& t)
{
    if (TGraph* g = CurrentGraph())
        g->OpenBarsTo(t);
}

void TExtGraph::ClearSeries()
{
    ++FSeriesRevision;
    if (TGraph* g = CurrentGraph())
        g->ClearSeries();
}

bool TExtGraph::StopUnserved()
{
    TGraph* g = CurrentGraph();
    // The revision grows only when the graph reports that it stopped a series.
    if (!g || !g->StopUnserved())
        return false;
    ++FSeriesRevision;
    return true;
}

void TExtGraph::AskNewerBars()
{
    ++FSeriesRevision;
    for (auto& g : Graphs)
        g.second->AskNewerBars();
}

void TExtGraph::GetSeries(TSeriesList& list)
{
    if (TGraph* g = CurrentGraph())
        g->GetSeries(list);
}

TCandles* TExtGraph::GetCandles(unsigned char market, const AnsiString& symbol)
{
    TGraph* g = CurrentGraph();
    return g ? g->GetCandles(market, symbol) : nullptr;
}

TCandle TExtGraph::GetLastCandle(unsigned char market, const AnsiString& symbol)
{
    TGraph* g = CurrentGraph();
    return g ? g->GetLastCandle(market, symbol) : TCandle();
}

TUpdateQueue* TExtGraph::GetUpdates()
{
    TGraph* g = CurrentGraph();
    // The address points to the current graph's queue, so another period's queue is returned after
    // SelectPeriod.
    return g ? &g->Updates : nullptr;
}

void TExtGraph::ClearUpdates()
{
    if (TGraph* g = CurrentGraph())
        g->Updates.clear();
}

TChartInf* TExtGraph::FindInfo(std::uint64_t handle)
{
    TGraph* g = CurrentGraph();
    return g ? g->FindInfo(handle) : nullptr;
}
