#include "testbroker/BrokerHistory.h"

#include "connection/MsgCodes.h"
#include "platform/CandleTime.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerOptions.h"
#include "testbroker/BrokerSessions.h"
#include "testbroker/TestBroker.h"

#include <algorithm>
#include <cmath>

namespace {

const TBrokerSymbol* FindSymbol(const QObject* history, unsigned char market, const AnsiString& name)
{
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market == market && s.Name == name)
            return &s;
    auto* broker = history ? qobject_cast<TTestBroker*>(history->parent()) : nullptr;
    const TBrokerLogin* login = broker ? broker->findChild<TBrokerLogin*>() : nullptr;
    if (login)
        for (const TBrokerSymbol& s : login->ExtraSymbols)
            if (s.Market == market && s.Name == name)
                return &s;
    return nullptr;
}

// Compact coding of one price: moves of the running value, a change of the decimal position, then the
// last two digits.
void AddCompactPrice(TIPString& body, Currency price, int digits, int& d, qint64& r)
{
    const qint64 v = static_cast<qint64>(std::llround(static_cast<double>(price) / std::pow(10.0, 4 - digits)));
    const qint64 newR = v / 100;
    const int lastTwo = static_cast<int>(v % 100);
    const AnsiString text = QByteArray::number(newR) + QByteArray::number(lastTwo).rightJustified(2, '0');
    // The separator goes before character d (from 1).
    const int newD = static_cast<int>(text.size()) - digits + 1;
    while (newD > d) {
        body.AddByte(static_cast<unsigned char>(1 * 16 + 11));
        ++d;
    }
    while (newD < d) {
        body.AddByte(static_cast<unsigned char>(0 * 16 + 11));
        --d;
    }
    while (newR > r) {
        const qint64 step = std::min<qint64>(15, newR - r);
        body.AddByte(static_cast<unsigned char>(step * 16 + 13));
        r += step;
    }
    while (newR < r) {
        const qint64 step = std::min<qint64>(15, r - newR);
        body.AddByte(static_cast<unsigned char>(step * 16 + 14));
        r -= step;
    }
    body.AddByte(static_cast<unsigned char>((lastTwo % 10) * 16 + (lastTwo / 10) + 1));
}

// The days one bar of a period spans; the month goes as days.
double BarDays(int period)
{
    return period == itW1 ? 7.0 : period >= itD1 ? 1.0 : IntervMinutes(period) / 1440.0;
}

} // namespace

TBrokerHistory::TBrokerHistory(TTestBroker* broker) : QObject(broker)
{
    setObjectName(QStringLiteral("BrokerHistory"));
}

TBrokerBar TBrokerHistory::ScriptedBar(Currency price, int index, Currency step)
{
    static const int wave[] = {0, 1, 2, 3, 2, 1, 0, -1, -2, -3, -2, -1};
    // A saw-tooth on slow steps up and down, so that every price style has turns to show.
    static const int level[] = {0, 2, 5, 8, 6, 3, 1, -2, -4, -1};
    const Currency base = price + wave[index % 12] * step * 3 + level[index / 12 % 10] * step * 3;
    TBrokerBar b;
    b.Open = base;
    b.Close = base + ((index % 3) - 1) * step * 2;
    b.High = std::max(b.Open, b.Close) + step * (1 + index % 2);
    b.Low = std::min(b.Open, b.Close) - step * (1 + (index + 1) % 2);
    b.Volume = ScriptedVolume(index);
    return b;
}

int TBrokerHistory::ScriptedVolume(int index)
{
    const int i = (index % 40 + 40) % 40;
    return 10 + i * 7 % 40;
}

AnsiString TBrokerHistory::PlainBody(TDateTime start, TDateTime step, const QList<TBrokerBar>& bars)
{
    TIPString body;
    body.AddByte(0);
    body.AddDateTime(start);
    body.AddDateTime(step);
    body.AddInt(bars.size());
    for (const TBrokerBar& b : bars) {
        body.AddCurr(b.Open);
        body.AddCurr(b.High);
        body.AddCurr(b.Low);
        body.AddCurr(b.Close);
        body.AddInt(b.Volume);
    }
    return body.Body();
}

AnsiString TBrokerHistory::CompactBody(TDateTime start, TDateTime step, const QList<TBrokerBar>& bars, int digits)
{
    TIPString body;
    body.AddByte(1);
    body.AddDateTime(start);
    body.AddDateTime(step);
    body.AddInt(bars.size());
    int d = 2;
    qint64 r = 0;
    body.AddByte(static_cast<unsigned char>(d));
    body.AddByte(0);
    body.AddInt(r);
    for (const TBrokerBar& b : bars) {
        for (Currency p : {b.Open, b.High, b.Low, b.Close})
            AddCompactPrice(body, p, digits, d, r);
        body.AddInt(b.Volume);
    }
    return body.Body();
}

QList<TBrokerHistory::TSlot> TBrokerHistory::TradingSlots(const TBreakTimeInf& breaks, int period, TDateTime last,
                                                         int bars, TDateTime from)
{
    // The terminal numbers the bars itself from the reply's start, moving each out of the breaks; the
    // bars are counted the same way from a start far enough back, and the last ones up to the end kept.
    const TCandleTime step(static_cast<TIntervType>(period));
    const double stepDays = BarDays(period);
    TCandleTime end(last);
    end.TruncToPeriod(period == itW4 ? itD1 : period);
    double back = bars * stepDays * 2 + 10;
    for (int attempt = 0; attempt < 6; ++attempt, back *= 3) {
        double anchor = end.GetDateTime() - back;
        if (from != 0)
            anchor = std::min(anchor, from - stepDays - 10);
        TCandleTime t(anchor);
        t.TruncToPeriod(period == itW4 ? itD1 : period);
        QList<TSlot> found;
        for (int guard = 0; guard < 1000000; ++guard) {
            TSlot slot;
            slot.Start = t;
            if (!breaks.AdjustBarTime(t, period))
                break;
            if (end < t)
                break;
            slot.Time = t;
            found.append(slot);
            t += step;
            breaks.AdjustBarTime(t, period);
        }
        if (from != 0) {
            // An incremental request gets the bars from its last cached one on.
            const TCandleTime first(from);
            while (!found.isEmpty() && found.first().Time < first)
                found.removeFirst();
            return found;
        }
        if (found.size() >= bars || attempt == 5)
            return found.mid(std::max(0, static_cast<int>(found.size()) - bars));
    }
    return {};
}

TIPString TBrokerHistory::Reply(const TRequest& request) const
{
    TIPString reply;
    reply.AddByte(request.Code);
    reply.AddInt(request.Id);
    reply.AddByte(request.Market);
    reply.AddString(request.Symbol);
    reply.AddString(request.Period);
    if (!BodyOverride.isEmpty()) {
        reply += TIPString(BodyOverride);
        return reply;
    }
    const TBrokerSymbol* symbol = FindSymbol(this, request.Market, request.Symbol);
    const int period = PeriodFromCode(request.Period);
    // The month is sent as days; the terminal merges them.
    const TDateTime step = TCandleTime(static_cast<TIntervType>(period)).GetDateTime();
    TBreakTimeInf breaks, holidays;
    if (symbol) {
        BrokerBreakTimes(*symbol, &breaks);
        BrokerHolidayTimes(*symbol, Holidays ? *Holidays : QList<TBrokerHoliday>(), &holidays);
    }
    const TDateTime last = End != 0 ? End : BrokerTimeNow();
    const QList<TSlot> found = TradingSlots(breaks, period, last, Bars, request.From);
    QList<TBrokerBar> bars;
    const Currency unit = symbol ? static_cast<Currency>(std::llround(std::pow(10.0, 4 - symbol->Digits))) : 1;
    // A bar holds the volume of the minutes it spans, as the paced stream adds a minute's volume each minute:
    // an hour's live bar grows to the size of the hour bars before it.
    const int minutes = std::max(1, static_cast<int>(std::lround(BarDays(period) * 1440)));
    for (int i = 0; i < found.size(); ++i) {
        TBrokerBar bar = ScriptedBar(symbol ? QuotedPrice(*symbol) : 10000, i, unit);
        bar.Volume *= minutes;
        // A holiday trades nothing: the terminal drops its records.
        if (holidays.IsBreak(found[i].Time) && !bars.isEmpty()) {
            const Currency close = bars.last().Close;
            bar = TBrokerBar {close, close, close, close, 0};
        }
        bars.append(bar);
    }
    const TDateTime start = found.isEmpty() ? last : found.first().Start.GetDateTime();
    const AnsiString body = Compact ? CompactBody(start, step, bars, symbol ? symbol->Digits : 4)
                                    : PlainBody(start, step, bars);
    reply += TIPString(body);
    return reply;
}

TBrokerHistory* BrokerHistory(TTestBroker& broker)
{
    return broker.findChild<TBrokerHistory*>(QStringLiteral("BrokerHistory"));
}

void RegisterHistoryHandlers(TTestBroker& broker)
{
    auto* history = BrokerHistory(broker);
    if (!history)
        history = new TBrokerHistory(&broker);
    history->Holidays = &BrokerOptions(broker).Holidays;
    for (unsigned char code : {static_cast<unsigned char>(MsgHistory), static_cast<unsigned char>(MsgDailyHistory)}) {
        broker.OnRequest(code, [history, code](TBrokerSession&, TIPString& fields) {
            TBrokerHistory::TRequest r;
            r.Code = code;
            r.Login = fields.ReadString();
            r.Market = fields.ReadByte();
            r.Symbol = fields.ReadString();
            r.FileName = fields.ReadString();
            r.Period = fields.ReadString();
            r.Id = static_cast<int>(fields.ReadInt());
            if (code == MsgDailyHistory)
                r.Count = static_cast<int>(fields.ReadInt());
            r.From = fields.ReadDateTime();
            history->Requests.append(r);
            // A symbol the broker does not list (a contract since expired) gets an empty reply, as a
            // server answers it: no message at all.
            if (!FindSymbol(history, r.Market, r.Symbol))
                return QList<TIPString>{};
            return QList<TIPString>{history->Reply(r)};
        });
    }
}
