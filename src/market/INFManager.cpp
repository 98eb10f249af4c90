/*
 * Reads the index market's quote and price items into the futures-shaped table it inherits. Both
 * readers find the record by id. For an id that is not in the table, they still read the item's
 * five prices, so the next item in the message starts at the right byte.
 */
#include "market/INFManager.h"

#include "market/DBCSignal.h"
#include "market/PriceText.h"

TINFManager::TINFManager(TQuoteManager* owner, TDBCSignal* dbcSignal)
    : TFUTManager(owner, dbcSignal, mkINF, "inf.dat")
{
}

TQuote* TINFManager::UpdateQuote(unsigned char id, TIPString* msg, TDateTime time)
{
    const int index = FindById(id);
    if (index < 0) {
        for (int i = 0; i < 5; ++i)
            msg->ReadCurr();
        return nullptr;
    }
    TFUTRecord& rec = Items[index];
    // A quote item's order is last, tick high, tick low, bid, ask.
    rec.Last = msg->ReadCurr();
    rec.Snapshot.TickHigh = msg->ReadCurr();
    rec.Snapshot.TickLow = msg->ReadCurr();
    rec.Bid = msg->ReadCurr();
    rec.Ask = msg->ReadCurr();
    // The day's high and low follow the last value, or the bid while the last is 0. For example,
    // with last 0, bid 1.25 and high 1.20, the high becomes 1.25.
    const Currency p = rec.Last != 0 ? rec.Last : rec.Bid;
    if (p > rec.High)
        rec.High = p;
    // A value of 0 is no value: it must not wipe the day's low.
    if (p != 0 && (p < rec.Low || rec.Low == 0))
        rec.Low = p;
    rec.LastTime = time;
    // Alarms, charts and positions follow the index's last value, not its bid and ask.
    rec.Snapshot.Bid = rec.Last;
    rec.Snapshot.Ask = rec.Last;
    rec.Snapshot.Last = rec.Last;
    rec.Snapshot.Time = time;
    if (DBCGranted() && DBCSignal)
        DBCSignal->SendQuote(rec.DBCSymbol, rec.Digits, rec.Last, rec.Bid, rec.Ask, rec.High, rec.Low, rec.LastTime);
    // Only the id's bid DDE item is written, and it takes the last value; without the DDE grant
    // nothing is written.
    SetDdeText(rec.Id, CurrToGeneral(rec.Last));
    return &rec.Snapshot;
}

AnsiString TINFManager::SetPrices(unsigned char id, TIPString* msg, TDateTime)
{
    const int index = FindById(id);
    if (index < 0) {
        for (int i = 0; i < 5; ++i)
            msg->ReadCurr();
        return AnsiString();
    }
    TFUTRecord& rec = Items[index];
    // A price item comes in a different order (last, bid, ask, high, low), and its high and low
    // replace the record's outright instead of being compared.
    rec.Last = msg->ReadCurr();
    rec.Bid = msg->ReadCurr();
    rec.Ask = msg->ReadCurr();
    rec.High = msg->ReadCurr();
    rec.Low = msg->ReadCurr();
    return rec.Name;
}

AnsiString TINFManager::GetNameById(unsigned char id) const
{
    const int i = FindById(id);
    return i < 0 ? AnsiString() : Items[i].Name;
}
