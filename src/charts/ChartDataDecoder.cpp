/*
 * Decodes a chart-history reply body into bars. Decode reads the format byte, start time, step and
 * count, then reads each record either as plain currency fields or as compact prices. It numbers
 * the bars itself by stepping the start time over the symbol's breaks and holidays, which it loads
 * into its public tables before reading. Compact prices share one TCompactState across every price
 * of the reply, so records must be read in order, even those skipped for holidays. A cut or
 * malformed field throws TBadReply or EIPStringError and the whole reply is dropped; for the W4
 * period the bars are then merged into months.
 */
#include "charts/ChartDataDecoder.h"

#include "charts/ChartFields.h"
#include "connection/IPString.h"
#include "platform/DateTime.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The running state of the compact price coding: decimal position, value without its last two digits,
// and leading zeros.
struct TCompactState
{
    // A value of 1 or less puts every digit after the point.
    std::int8_t Point = 0;
    // Moved by steps of 0..15 and kept from one price to the next within a reply.
    std::int32_t Running = 0;
    int Zeros = 0;
};

// The price text is zeros, the running value, two digits, with the decimal point before character
// number Point; it is turned into ten-thousandths here without any locale text conversion.
Currency PriceFromText(std::string_view text, int point)
{
    const int len = static_cast<int>(text.size());
    // Characters before cut form the whole part and the rest the fraction. For "12345" with point
    // 3, cut is 2, so 12 is whole and 345 is the fraction; a point past the text makes it all
    // whole.
    const int cut = point < 1 ? 0 : std::min(point - 1, len);
    bool negative = false;
    Currency whole = 0;
    int digits = 0;
    for (int i = 0; i < cut; ++i) {
        const char c = text[i];
        // A sign is accepted only as the first character of the whole part; with cut 0 a '-' falls
        // into the fraction loop and throws.
        if (c == '-' && i == 0) {
            negative = true;
            continue;
        }
        if (c < '0' || c > '9')
            throw TBadReply{"compact price is not a number"};
        // Leading zeros do not count toward the limit, so only a fifteenth significant digit
        // throws.
        if (whole != 0 || c != '0')
            ++digits;
        if (digits > 14)
            throw TBadReply{"compact price out of range"};
        whole = whole * 10 + (c - '0');
    }
    Currency frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    for (int i = cut; i < len; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            throw TBadReply{"compact price is not a number"};
        // Four fraction digits are kept, the fifth only decides whether to add one ten-thousandth,
        // and later ones are ignored.
        if (fracDigits < 4)
            frac = frac * 10 + (c - '0');
        else if (fracDigits == 4)
            roundUp = c >= '5';
        ++fracDigits;
    }
    // Pads a short fraction to four digits, so "345" becomes 3450, and the example above gives
    // 12*CurrencyScale+3450.
    for (int i = fracDigits; i < 4; ++i)
        frac *= 10;
    Currency value = whole * CurrencyScale + frac + (roundUp ? 1 : 0);
    return negative ? -value : value;
}

// Caps the zeros written into the text buffer, which holds this many zeros plus a sign, ten digits
// of Running and the two final digits.
constexpr int MaxLeadingZeros = 160;

// PriceFromText of a text without leading zeros and sign (the running value not below zero), worked out
// from the number itself: the text is the running value's digits and the two last ones, at most twelve.
Currency PlainCompactPrice(const TCompactState& st, unsigned first, unsigned second)
{
    static constexpr std::uint64_t Pow10[13] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                1000000000, 10000000000, 100000000000, 1000000000000};
    const auto running = static_cast<std::uint32_t>(st.Running);
    // All digits as one number: Running 123 with digits 4 and 5 gives 12345 and length 5; with
    // Point 3, cut is 2 and fracDigits is 3.
    const std::uint64_t digits = std::uint64_t {running} * 100 + first * 10 + second;
    int length = 3;
    // Counts Running's digits plus the two final ones, so length is at most 12, which Pow10
    // covers.
    for (std::uint32_t r = running; r >= 10; r /= 10)
        ++length;
    const int cut = st.Point < 1 ? 0 : std::min(st.Point - 1, length);
    const int fracDigits = length - cut;
    if (fracDigits <= 4)
        return static_cast<Currency>(digits * Pow10[4 - fracDigits]);
    // Ten-thousandths are the finest unit: the fifth decimal rounds, the later ones are dropped.
    const std::uint64_t whole = digits / Pow10[fracDigits], frac = digits % Pow10[fracDigits];
    // The fifth decimal is the digit just past the four kept ones: with fracDigits 6 and frac
    // 234567, 234567/10%10 is 6, so 2345 becomes 2346.
    const bool roundUp = frac / Pow10[fracDigits - 5] % 10 >= 5;
    return static_cast<Currency>(whole * CurrencyScale + frac / Pow10[fracDigits - 4] + (roundUp ? 1 : 0));
}

Currency ReadCompactPrice(TFieldReader& r, TCompactState& st)
{
    // Each byte's low nibble selects an action and its high nibble is the argument. Only a zero
    // marker (12) or a digit pair ends a price, and every state change carries over to the next
    // price.
    for (;;) {
        const unsigned b = r.Byte();
        const unsigned lo = b % 16, hi = b / 16;
        switch (lo) {
        // A zero price leaves the state unchanged.
        case 12:
            return 0;
        case 13:
            // Running moves by hi in unsigned arithmetic, so passing the int32 limits wraps
            // around.
            st.Running = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.Running) + hi);
            break;
        case 14:
            st.Running = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.Running) - hi);
            break;
        case 11:
            // hi 0 and 1 move the decimal point, and 2 and 3 remove or add a leading zero, never
            // going below zero; other hi values do nothing.
            if (hi == 0)
                st.Point = static_cast<std::int8_t>(st.Point - 1);
            else if (hi == 1)
                st.Point = static_cast<std::int8_t>(st.Point + 1);
            else if (hi == 2)
                st.Zeros = std::max(0, st.Zeros - 1);
            else if (hi == 3)
                ++st.Zeros;
            break;
        // Filler byte, skipped.
        case 15:
            break;
        default: {
            // A digit pair: lo 1..10 is the first digit plus one and hi is the second, so byte
            // 0x52 gives the digits 1 and 5.
            if (lo == 0 || hi > 9)
                throw TBadReply{"compact price is not a number"};
            // With no zeros and no sign the text would be just the digits, so the value is worked
            // out arithmetically.
            if (st.Zeros == 0 && st.Running >= 0)
                return PlainCompactPrice(st, lo - 1, hi);
            // The decimal position reaches at most character 127: zeros beyond 160 only push the digits
            // past the fourth decimal, so the text is bounded there instead of growing with every zero a
            // reply adds. It is put together on the stack: a reply has four prices a bar.
            char text[MaxLeadingZeros + 16];
            const int zeros = std::min(st.Zeros, MaxLeadingZeros);
            std::memset(text, '0', static_cast<std::size_t>(zeros));
            // A negative Running puts its '-' after any zeros, where PriceFromText throws; with no
            // zeros the '-' is the leading sign.
            char* end = std::to_chars(text + zeros, text + sizeof text, st.Running).ptr;
            *end++ = static_cast<char>('0' + lo - 1);
            *end++ = static_cast<char>('0' + hi);
            return PriceFromText(std::string_view(text, static_cast<std::size_t>(end - text)), st.Point);
        }
        }
    }
}

// Compact prices advance the shared state, which is why holiday records are also read through here
// before being discarded.
TCandle ReadRecord(TFieldReader& r, bool compact, TCompactState& st)
{
    TCandle c;
    if (compact) {
        c.Open = ReadCompactPrice(r, st);
        c.High = ReadCompactPrice(r, st);
        c.Low = ReadCompactPrice(r, st);
        c.Close = ReadCompactPrice(r, st);
        c.Volume = static_cast<std::int32_t>(r.Int());
        c.ZeroIfIncomplete();
    } else {
        c.Open = r.Curr();
        c.High = r.Curr();
        c.Low = r.Curr();
        c.Close = r.Curr();
        c.Volume = static_cast<std::int32_t>(r.Int());
    }
    return c;
}

} // namespace

TChartDataDecoder::TChartDataDecoder(TChartBreakSource* quoteManager, TChartLog log)
    : FQuoteManager(quoteManager), FLog(std::move(log))
{
}

// Returns false so Decode can return its result directly; out is emptied even when bars were
// already pushed.
bool TChartDataDecoder::Dropped(TIntervType period, TCandles& out, const TChartInf& symbol) const
{
    out.clear();
    if (FLog)
        FLog(QtToAnsi(SlotText(1048, "History reply of %1 %2 dropped: it cannot be read")
                          .arg(AnsiToQt(symbol.Symbol), AnsiToQt(PeriodCode(period)))));
    return false;
}

bool TChartDataDecoder::Decode(TIntervType period, TIPString& body, TCandles& out, const TChartInf& symbol)
{
    // The break and holiday tables are refilled for every reply; without a quote manager they stay
    // empty and bars follow the plain step.
    Period = period;
    Symbol = symbol;
    Breaks.Clear();
    Holidays.Clear();
    if (FQuoteManager) {
        FQuoteManager->GetBreakTimes(symbol.Market, symbol.Symbol, &Breaks);
        FQuoteManager->GetHolidays(symbol.Market, symbol.Symbol, &Holidays);
    }
    TFieldReader r(body);
    try {
        const int format = r.Byte();
        // An unknown format returns true and leaves out as it was, because out is only cleared
        // further down.
        if (format != 0 && format != 1)
            return true;
        TCandleTime t = r.Time();
        const TCandleTime step = r.Time();
        out.clear();
        const qint64 count = r.Int();
        // A reply with no records gives true and an empty out.
        if (count <= 0)
            return true;
        TCompactState st;
        const bool compact = format == 1;
        if (compact) {
            // The compact head holds the starting decimal position (bytes above 127 become
            // negative through int8), the starting zeros and the starting running value.
            st.Point = static_cast<std::int8_t>(r.Byte());
            st.Zeros = std::max(0, static_cast<int>(r.Byte()));
            st.Running = static_cast<std::int32_t>(r.Int());
        }
        // The count is only a capacity hint; a record takes six bytes at least.
        const qint64 room = (body.Body().size() - body.Position()) / 6 + 1;
        out.reserve(static_cast<std::size_t>(std::min(count, room)));

        while (!r.AtEnd()) {
            // Records at holiday times are read and discarded as long as the next step is also a
            // holiday. The record of the last holiday step is kept and placed at t after
            // AdjustBarTime.
            while (Holidays.IsBreak(t)) {
                if (!Holidays.IsBreak(t + step) || r.AtEnd())
                    break;
                ReadRecord(r, compact, st);
                t += step;
                Breaks.AdjustBarTime(t, period);
            }
            if (r.AtEnd())
                break;
            TCandle c = ReadRecord(r, compact, st);
            // The time is adjusted before it is stored and again after stepping, so the next bar
            // starts from an adjusted time.
            Breaks.AdjustBarTime(t, period);
            c.Time = t;
            t += step;
            Breaks.AdjustBarTime(t, period);
            out.push_back(c);
        }
    } catch (const TBadReply&) {
        return Dropped(period, out, symbol);
    } catch (const EIPStringError&) {
        return Dropped(period, out, symbol);
    }
    // Month bars are built only after the whole reply is read, because one month spans many day
    // records.
    if (period == itW4)
        MergeMonths(out);
    return true;
}

void TChartDataDecoder::MergeMonths(TCandles& bars)
{
    TCandles days;
    // The swap leaves bars empty so it can be rebuilt from the days.
    days.swap(bars);
    int lastYear = 0, lastMonth = 0;
    for (const TCandle& d : days) {
        // Days with no close are left out entirely.
        if (d.Close == 0)
            continue;
        const TDateParts p = DecodeDateTime(static_cast<double>(static_cast<std::uint32_t>(d.Time.Day)));
        // A new bar starts when the year or month differs from the previous kept day: Jan 30, Jan
        // 31 and Feb 2 give bars dated January 1 and February 1. Open and Volume stay those of the
        // month's first day.
        if (bars.empty() || p.Year != lastYear || p.Month != lastMonth) {
            TCandle m = d;
            m.Time = TCandleTime(EncodeDate(p.Year, p.Month, 1));
            bars.push_back(m);
            lastYear = p.Year;
            lastMonth = p.Month;
            continue;
        }
        TCandle& m = bars.back();
        m.High = std::max(m.High, d.High);
        // A day with a zero Low only widens High; Low and Close are taken only from days with a
        // non-zero Low.
        if (d.Low != 0) {
            m.Low = std::min(m.Low, d.Low);
            m.Close = d.Close;
        }
    }
}
