#include "charts/ChartDataDecoder.h"

#include "charts/ChartFields.h"
#include "connection/IPString.h"
#include "platform/DateTime.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The running state of the compact price coding: decimal position, value without its last two digits,
// and leading zeros.
struct TCompactState
{
    std::int8_t Point = 0;
    std::int32_t Running = 0;
    int Zeros = 0;
};

// The price text is zeros, the running value, two digits, with the decimal point before character
// number Point; it is turned into ten-thousandths here without any locale text conversion.
Currency PriceFromText(const std::string& text, int point)
{
    const int len = static_cast<int>(text.size());
    const int cut = point < 1 ? 0 : std::min(point - 1, len);
    bool negative = false;
    Currency whole = 0;
    int digits = 0;
    for (int i = 0; i < cut; ++i) {
        const char c = text[i];
        if (c == '-' && i == 0) {
            negative = true;
            continue;
        }
        if (c < '0' || c > '9')
            throw TBadReply{"compact price is not a number"};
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
        if (fracDigits < 4)
            frac = frac * 10 + (c - '0');
        else if (fracDigits == 4)
            roundUp = c >= '5';
        ++fracDigits;
    }
    for (int i = fracDigits; i < 4; ++i)
        frac *= 10;
    Currency value = whole * CurrencyScale + frac + (roundUp ? 1 : 0);
    return negative ? -value : value;
}

constexpr int MaxLeadingZeros = 160;

Currency ReadCompactPrice(TFieldReader& r, TCompactState& st)
{
    for (;;) {
        const unsigned b = r.Byte();
        const unsigned lo = b % 16, hi = b / 16;
        switch (lo) {
        case 12:
            return 0;
        case 13:
            st.Running = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.Running) + hi);
            break;
        case 14:
            st.Running = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.Running) - hi);
            break;
        case 11:
            if (hi == 0)
                st.Point = static_cast<std::int8_t>(st.Point - 1);
            else if (hi == 1)
                st.Point = static_cast<std::int8_t>(st.Point + 1);
            else if (hi == 2)
                st.Zeros = std::max(0, st.Zeros - 1);
            else if (hi == 3)
                ++st.Zeros;
            break;
        case 15:
            break;
        default: {
            if (lo == 0 || hi > 9)
                throw TBadReply{"compact price is not a number"};
            // The decimal position reaches at most character 127: zeros beyond 160 only push the digits
            // past the fourth decimal, so the text is bounded there instead of growing with every zero a
            // reply adds.
            std::string text(static_cast<std::size_t>(std::min(st.Zeros, MaxLeadingZeros)), '0');
            text += std::to_string(st.Running);
            text += static_cast<char>('0' + lo - 1);
            text += static_cast<char>('0' + hi);
            return PriceFromText(text, st.Point);
        }
        }
    }
}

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

bool TChartDataDecoder::Decode(TIntervType period, TIPString& body, TCandles& out, const TChartInf& symbol)
{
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
        if (format != 0 && format != 1)
            return true;
        TCandleTime t = r.Time();
        const TCandleTime step = r.Time();
        out.clear();
        const qint64 count = r.Int();
        if (count <= 0)
            return true;
        TCompactState st;
        const bool compact = format == 1;
        if (compact) {
            st.Point = static_cast<std::int8_t>(r.Byte());
            st.Zeros = std::max(0, static_cast<int>(r.Byte()));
            st.Running = static_cast<std::int32_t>(r.Int());
        }
        // The count is only a capacity hint; a record takes six bytes at least.
        const qint64 room = (body.Body().size() - body.Position()) / 6 + 1;
        out.reserve(static_cast<std::size_t>(std::min(count, room)));

        while (!r.AtEnd()) {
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
            Breaks.AdjustBarTime(t, period);
            c.Time = t;
            t += step;
            Breaks.AdjustBarTime(t, period);
            out.push_back(c);
        }
    } catch (const TBadReply& e) {
        out.clear();
        if (FLog)
            FLog("History reply of " + symbol.Symbol + " " + PeriodCode(period) + " dropped: " + e.Why);
        return false;
    } catch (const EIPStringError& e) {
        out.clear();
        if (FLog)
            FLog("History reply of " + symbol.Symbol + " " + PeriodCode(period) + " dropped: " + e.what());
        return false;
    }
    if (period == itW4)
        MergeMonths(out);
    return true;
}

void TChartDataDecoder::MergeMonths(TCandles& bars)
{
    TCandles days;
    days.swap(bars);
    int lastYear = 0, lastMonth = 0;
    for (const TCandle& d : days) {
        if (d.Close == 0)
            continue;
        const TDateParts p = DecodeDateTime(static_cast<double>(static_cast<std::uint32_t>(d.Time.Day)));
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
        if (d.Low != 0) {
            m.Low = std::min(m.Low, d.Low);
            m.Close = d.Close;
        }
    }
}
