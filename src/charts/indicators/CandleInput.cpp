/*
 * Keeps each symbol's open, high, low, close and volume as series of doubles, converted from the
 * candle's scaled currency, and hands them out by names of the form "symbol.field". SetBars
 * rebuilds a symbol from scratch and SetBar overwrites or appends one record. Both write through
 * Put, which gives an empty bar a flat price carried from the bars before it.
 */
#include "charts/indicators/CandleInput.h"

namespace {

double Price(Currency c)
{
    // Currency is a scaled integer; dividing by CurrencyScale gives price units.
    return static_cast<double>(c) / CurrencyScale;
}

} // namespace

void TCandleInput::Put(TFields& f, std::size_t i, const TCandle& bar, double flat)
{
    // Every series grows to at least i + 1 records, the new ones NoValue, so an append at i stays
    // in range for all five.
    for (TSeriesValues* s : {&f.Open, &f.High, &f.Low, &f.Close, &f.Volume})
        if (s->size() <= i)
            s->resize(i + 1, NoValue);
    // An empty bar still keeps its volume, but all four prices become the flat price.
    if (bar.IsEmpty()) {
        f.Open[i] = f.High[i] = f.Low[i] = f.Close[i] = flat;
    } else {
        f.Open[i] = Price(bar.Open);
        f.High[i] = Price(bar.High);
        f.Low[i] = Price(bar.Low);
        f.Close[i] = Price(bar.Close);
    }
    f.Volume[i] = bar.Volume;
}

void TCandleInput::SetBars(const AnsiString& symbol, const TCandles& bars)
{
    // operator[] creates an unknown symbol's entry, and the reset drops any old records.
    TFields& f = Symbols[symbol];
    f = TFields();
    // Leading empty bars stand at the first non-empty bar's open; flat stays NoValue when every
    // bar is empty.
    double flat = NoValue;
    for (const TCandle& bar : bars)
        if (!bar.IsEmpty()) {
            flat = Price(bar.Open);
            break;
        }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        Put(f, i, bars[i], flat);
        // After each non-empty bar the flat price moves to its close: with bars [empty, open 10
        // close 12, empty] the first stands at 10 and the last at 12.
        if (!bars[i].IsEmpty())
            flat = Price(bars[i].Close);
    }
}

bool TCandleInput::SetBar(const AnsiString& symbol, int record, const TCandle& bar)
{
    TFields& f = Symbols[symbol];
    // record may equal the count, which appends; the symbol's entry is created even when false is
    // returned.
    if (record < 0 || record > static_cast<int>(f.Close.size()))
        return false;
    // For record 0 the flat price is the bar's own open (NoValue if empty); later ones take the
    // previous record's close.
    const double flat = record > 0 ? f.Close[static_cast<std::size_t>(record - 1)] : (bar.IsEmpty() ? NoValue : Price(bar.Open));
    Put(f, static_cast<std::size_t>(record), bar, flat);
    return true;
}

int TCandleInput::Count(const AnsiString& symbol) const
{
    auto it = Symbols.find(symbol);
    return it == Symbols.end() ? 0 : static_cast<int>(it->second.Close.size());
}

const TSeriesValues* TCandleInput::Series(const AnsiString& name) const
{
    // The split is at the last dot, so "A.B.close" gives symbol "A.B" and field "close".
    const int dot = name.lastIndexOf('.');
    if (dot < 0)
        return nullptr;
    auto it = Symbols.find(name.left(dot));
    if (it == Symbols.end())
        return nullptr;
    const AnsiString field = name.mid(dot + 1);
    const TFields& f = it->second;
    if (field == "open")
        return &f.Open;
    if (field == "high")
        return &f.High;
    if (field == "low")
        return &f.Low;
    if (field == "close")
        return &f.Close;
    if (field == "volume")
        return &f.Volume;
    return nullptr;
}
