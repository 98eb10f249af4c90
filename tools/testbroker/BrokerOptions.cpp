/*
 * Serves option chains and holiday lists for the test broker. BrokerOptionChain builds a future's
 * chain from the scripted options plus a generated strike ladder, and OptionTableMessage writes it
 * out. The message 96 handler records each request, narrows the chain to what the login is served,
 * and shapes the push as the broker's TBrokerOptions settings ask. Those settings live in one
 * TBrokerOptions per broker, a Qt child found by object name and made on first use.
 */
#include "testbroker/BrokerOptions.h"

#include "connection/MsgCodes.h"
#include "platform/DateTime.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

QList<TBrokerOptionRow> BrokerOptionChain(const AnsiString& root, TDateTime tableTime)
{
    QList<TBrokerOptionRow> rows;
    const TBrokerSymbol* future = nullptr;
    // The root must be followed by a digit, so root ES finds ES0305 but E does not. Among several
    // matches the last one wins, and with none the chain is empty.
    for (const TBrokerSymbol& s : BrokerDerivatives())
        if (s.Market == 3 && s.HasOptions && s.Name.startsWith(root) && s.Name.size() > root.size() &&
            s.Name[root.size()] >= '0' && s.Name[root.size()] <= '9')
            future = &s;
    if (!future)
        return rows;
    const TDateTime today = std::floor(tableTime);
    const AnsiString prefix = "@" + future->Name;
    int n = 0;
    auto add = [&](const AnsiString& symbol, Currency last) {
        TBrokerOptionRow r;
        r.Symbol = symbol;
        // n counts the rows added so far, and each field varies with it. Rows 5, 12 and 19 have no
        // trade (Last 0), every fourth row from row 0 has its reference price equal to the last,
        // and every third row from row 2 is dated the day before at 15:10.
        r.Last = n % 7 == 5 ? 0 : last; // now and then a contract without a trade
        r.RefPrice = n % 4 == 0 ? last : last - 2500 + 1000 * (n % 5);
        r.Time = n % 3 == 2 ? today - 1 + EncodeTime(15, 10, n % 60) : today + EncodeTime(9, 30 + n % 30, n % 60);
        r.High = last + 5000;
        r.Low = last > 5000 ? last - 5000 : 0;
        r.OpenInterest = 100 * (n % 9);
        rows.append(r);
        ++n;
    };
    for (const TBrokerSymbol& o : BrokerDerivatives())
        if (o.Market == 5 && o.Name.startsWith(prefix))
            add(o.Name, o.Last);
    // Strikes run from 5800 to 6300 by 50, with a call and a put each. The three scripted
    // contracts are skipped, so ES0305 gets 3 + 19 = 22 rows. A call's price rises as its strike
    // falls below 6000: the 5800 call is 2050000 and the 5800 put is 1650000.
    for (int strike = 5800; strike <= 6300; strike += 50)
        for (char side : {'C', 'P'}) {
            const AnsiString symbol = prefix + side + AnsiString::number(strike);
            bool scripted = false;
            for (const TBrokerOptionRow& r : rows)
                scripted = scripted || r.Symbol == symbol;
            if (scripted)
                continue;
            const int distance = side == 'C' ? 6000 - strike : strike - 6000;
            add(symbol, static_cast<Currency>(std::max(250, 1850 + distance)) * 1000);
        }
    return rows;
}

TIPString OptionTableMessage(const AnsiString& key, TDateTime tableTime, const AnsiString& underlying,
                             const QList<TBrokerOptionRow>& rows)
{
    TIPString m;
    m.AddByte(MsgOptionTable);
    m.AddString(key);
    m.AddDateTime(tableTime);
    m.AddString(underlying);
    m.AddInt(rows.size());
    for (const TBrokerOptionRow& r : rows) {
        m.AddString(r.Symbol);
        m.AddCurr(r.Last);
        m.AddCurr(r.RefPrice);
        m.AddDateTime(r.Time);
        m.AddCurr(r.High);
        m.AddCurr(r.Low);
        m.AddInt(r.OpenInterest);
    }
    return m;
}

TIPString HolidayListBody(const QList<TBrokerHoliday>& holidays)
{
    TIPString list;
    list.AddInt(holidays.size() - 1);
    for (const TBrokerHoliday& h : holidays) {
        list.AddInt(h.Id);
        list.AddString(h.Name);
        list.AddDateTime(h.From);
        list.AddDateTime(h.To);
        for (const AnsiString& names : h.Lists)
            list.AddString(names);
    }
    return list;
}

QList<TBrokerHoliday> BrokerHolidays()
{
    TBrokerHoliday christmas;
    christmas.Id = 7;
    christmas.Name = "Christmas";
    christmas.From = EncodeDateTime(2026, 12, 25, 0, 0, 0);
    christmas.To = EncodeDateTime(2026, 12, 26, 0, 0, 0);
    christmas.Lists[0] = "EURUSDCMP;GDUSDCMP;";
    christmas.Lists[1] = "EURUSD;USDJPY;GDUSD;";
    christmas.Lists[2] = "IBM;MSFT;";
    christmas.Lists[3] = "ES0305;CL0405;GC0605;";
    christmas.Lists[4] = "DJI;COMPX;";
    // The New Year entry copies the Christmas lists and changes only the id, name and span;
    // Thanksgiving lists only markets 2 to 4.
    TBrokerHoliday newYear = christmas;
    newYear.Id = 8;
    newYear.Name = "New Year";
    newYear.From = EncodeDateTime(2027, 1, 1, 0, 0, 0);
    newYear.To = EncodeDateTime(2027, 1, 2, 0, 0, 0);
    TBrokerHoliday thanksgiving;
    thanksgiving.Id = 5;
    thanksgiving.Name = "Thanksgiving Day";
    thanksgiving.From = EncodeDateTime(2026, 11, 26, 0, 0, 0);
    thanksgiving.To = EncodeDateTime(2026, 11, 27, 0, 0, 0);
    thanksgiving.Lists[2] = "IBM;MSFT;";
    thanksgiving.Lists[3] = "ES0305;CL0405;";
    thanksgiving.Lists[4] = "DJI;";
    return {thanksgiving, christmas, newYear};
}

TBrokerOptions::TBrokerOptions(TTestBroker* broker) : QObject(broker)
{
    setObjectName("BrokerOptions");
}

TBrokerOptions& BrokerOptions(TTestBroker& broker)
{
    // Looks only among the broker's direct children, by the name the constructor sets. A new
    // object has the broker as parent, so it lives as long as the broker.
    if (auto* options = broker.findChild<TBrokerOptions*>("BrokerOptions", Qt::FindDirectChildrenOnly))
        return *options;
    return *new TBrokerOptions(&broker);
}

void RegisterOptionHandlers(TTestBroker& broker)
{
    // Message 96: String login, String root. The chain comes back as a push of one message 96.
    broker.OnMessage(MsgOptionTable, [&broker](TBrokerSession&, unsigned char, TIPString& message) {
        TBrokerOptions& options = BrokerOptions(broker);
        const AnsiString login = message.ReadString();
        const AnsiString root = message.ReadString();
        // Each request is logged before Silent is checked, so a silent broker still records what
        // it was asked.
        options.Requests.append({login, root});
        if (options.Silent)
            return;
        // A TableTime of 0 means the real UTC clock, in TDateTime days.
        TDateTime time = options.TableTime;
        if (time == 0)
            time = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 86400000.0 + 25569.0;
        QList<TBrokerOptionRow> chain = BrokerOptionChain(root, time);
        // An account not served the root's future has no options of it: its table comes without rows.
        bool served = false;
        // A login with no entry in AccountSymbols is taken to be served all the scripted symbols.
        for (const TBrokerSymbol& s : BrokerLogin(broker).AccountSymbols.value(login, AllBrokerSymbols()))
            served = served || (s.HasOptions && s.Name.startsWith(root));
        if (!served)
            chain.clear();
        if (options.ChainRows > 0)
            chain = chain.mid(0, options.ChainRows);
        TIPString table = OptionTableMessage(root, time, root, chain);
        // CutBytes drops bytes from the end of the finished message but always leaves at least the
        // first byte; cutting 10 from a 100-byte table leaves 90.
        if (options.CutBytes > 0)
            table = TIPString(table.AsString().chopped(std::min(options.CutBytes, table.Length() - 1)));
        // Each push takes the next number from FNextPush, and ReplyParts is passed on with it.
        broker.SendPush(37, options.FNextPush++, {table}, options.ReplyParts);
    });
    // Request 69: String (empty). The reply is one message 69 with the holiday list.
    broker.OnRequest(MsgHolidays, [&broker](TBrokerSession&, TIPString&) {
        TIPString reply;
        reply.AddByte(MsgHolidays);
        reply += HolidayListBody(BrokerOptions(broker).Holidays);
        return QList<TIPString> {reply};
    });
}
