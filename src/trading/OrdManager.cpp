/*
 * Keeps the account's orders in three fixed-capacity slot arrays (if-done, active, and a statistic
 * of final states), each counted by its Last index, -1 when empty, and turns them into grid rows,
 * column widths, sort orders and chart marks. Server messages enter through SyncOrders,
 * OnActiveOrders and OnOrderStatistic. Each one decodes records with ReadOrder, files them through
 * Merge or AddToStatistic, re-sorts the lists and then notifies ChangeHooks once with its message
 * code. Merge also follows one order for the ticket through WatchedId, WatchMatch and
 * WatchReplacement, and passes reports to ReplyHandler. All texts come from the Env seam's slots.
 */
#include "trading/OrdManager.h"

#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/Sound.h"
#include "platform/TradeFormat.h"
#include "trading/TradingEnv.h"
#include "texts/LanManager.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>

TOrdManager* OrdManager = nullptr;

namespace {

// Raised inside ReadOrder when the body ends in the middle of a record.
struct TTruncated
{
};

// These are the states after which an order no longer changes, and only they enter the statistic;
// Deleting and Waiting are not among them.
bool IsFinalStatus(unsigned char status)
{
    return status == osExecuted || status == osDeleted || status == osRefused || status == osSplitted;
}

// The two legs of an OCO order share Id and differ in RightLeg. Merge also requires SamePrice, but
// the statistic uses this key alone.
bool SameKey(const TOrder& a, const TOrder& b)
{
    return a.Id == b.Id && a.RightLeg == b.RightLeg;
}

// Only slots 0..last are sorted, so last = -1 gives an empty range and leaves the array untouched.
template <typename TList>
void SortByIdDescending(TList& list, int last)
{
    // Stable: the two legs of an OCO order keep their arrival order.
    std::stable_sort(list.begin(), list.begin() + (last + 1), [](const TOrder& a, const TOrder& b) { return a.Id > b.Id; });
}

} // namespace

TOrdManager::TOrdManager(TQuoteManager* quoteManager, TLanManager* lang)
    : Lang(lang), QuoteManager(quoteManager), Env(&DefaultTradingEnv())
{
}

TOrdManager::~TOrdManager() = default;

// A null argument restores the default, so Env is never null.
void TOrdManager::SetEnv(TTradingEnv* env)
{
    Env = env ? env : &DefaultTradingEnv();
}

// Only the counts are reset. Old records stay in their slots, but every reader stops at the Last
// index, so they are unreachable until later appends overwrite them.
void TOrdManager::Clear()
{
    IfDoneLast = -1;
    ActiveLast = -1;
    StatLast = -1;
}

// Fields go into a local record that is copied out only at the end, so on false *order keeps its
// previous value. Callers stop at the first false instead of reading on.
bool TOrdManager::ReadOrder(TIPString* body, TOrder* order)
{
    // Each field needs at least one byte; a body that ends inside a record leaves the record unread
    // instead of filling it with whatever the reader answers past the end.
    auto need = [body](int bytes = 1) {
        if (body->Length() < bytes)
            throw TTruncated{};
    };
    try {
        TOrder r;
        need();
        r.Id = LowInt(body->ReadInt());
        need();
        r.ParentId = LowInt(body->ReadInt());
        need();
        r.ParentRightLeg = body->ReadByte() != 0;
        need();
        r.PositionId = LowInt(body->ReadInt());
        need();
        r.IfDone = body->ReadByte() != 0;
        need();
        r.Standard = body->ReadByte() != 0;
        need();
        r.Type = body->ReadByte();
        need();
        r.Market = body->ReadByte();
        need();
        r.Symbol = body->ReadString();
        need();
        r.Digits = LowInt(body->ReadInt());
        need();
        r.Lots = LowInt(body->ReadInt());
        need();
        r.Side = body->ReadByte();
        need();
        r.Price = body->ReadCurr();
        need();
        r.Status = body->ReadByte();
        need();
        r.RightLeg = body->ReadByte() != 0;
        // The status decides which times follow. A Refused record carries only its final time, an
        // Executed limit order carries two times and the execution price, and an Executed market
        // order carries one time. Send and Process records carry none.
        switch (r.Status) {
        case osActive:
        case osDeleting:
        case osWaiting:
            need(6);
            r.ActiveTime = body->ReadDateTime();
            break;
        case osExecuted:
            need(6);
            r.ActiveTime = body->ReadDateTime();
            if (r.Type != otMarket) {
                need(6);
                r.FinalTime = body->ReadDateTime();
            } else {
                r.FinalTime = r.ActiveTime; // a market order carries one time
            }
            need();
            r.ExecPrice = body->ReadCurr();
            break;
        case osDeleted:
        case osSplitted:
            need(6);
            r.ActiveTime = body->ReadDateTime();
            need(6);
            r.FinalTime = body->ReadDateTime();
            break;
        case osRefused:
            need(6);
            r.FinalTime = body->ReadDateTime();
            break;
        default:
            break;
        }
        need();
        // A flag byte of 1 announces a comment, and any other value leaves Comment empty. That
        // empty comment still replaces LastComment and, in Merge, a stored order's comment.
        if (body->ReadByte() == 1) {
            need();
            r.Comment = body->ReadString();
        }
        *order = r;
        LastComment = r.Comment;
        return true;
    } catch (const TTruncated&) {
        return false;
    } catch (const EIPStringError&) {
        return false;
    }
}

bool TOrdManager::SamePrice(const TOrder& a, const TOrder& b)
{
    // The server's records of one order agree in the first six printed characters of their price, not in
    // every digit: 123.4567 and 123.4589 are the same order, 1.2345 and 1.2346 are not.
    return CurrToGeneral(a.Price).left(6) == CurrToGeneral(b.Price).left(6);
}

// Message 40 is incremental, so no list is emptied first. The hooks hear 40 once, even for an
// empty body.
void TOrdManager::SyncOrders(TIPString body)
{
    Merge(body);
    ChangeHooks.Notify(40);
}

void TOrdManager::Merge(TIPString& body)
{
    TOrder r;
    // A truncated record stops the loop, and every record filed before it is kept.
    while (!body.IsEmpty()) {
        if (!ReadOrder(&body, &r)) {
            Env->Log(QtToAnsi(SlotText(1010, "Sync Orders: incomplete order record dropped")));
            break;
        }
        const bool ifDone = r.IfDone;
        // The IfDone flag picks both the array and its count. last is a reference, so the append
        // below updates IfDoneLast or ActiveLast directly.
        auto* list = ifDone ? IfDoneOrders.data() : ActiveOrders.data();
        int& last = ifDone ? IfDoneLast : ActiveLast;
        const int capacity = ifDone ? IfDoneCapacity : ActiveCapacity;

        int found = -1;
        // A record with the same key but a price that differs in the first six printed characters
        // is not found here and is filed as a new row.
        for (int i = 0; i <= last; ++i) {
            if (SameKey(list[i], r) && SamePrice(list[i], r)) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            // Only the fields that change are copied. Type, symbol, lots, side and price keep the
            // first record's values, and a final status leaves the row in its list.
            TOrder& o = list[found];
            o.Status = r.Status;
            o.ExecPrice = r.ExecPrice;
            o.ActiveTime = r.ActiveTime;
            o.FinalTime = r.FinalTime;
            o.Comment = r.Comment;
            // A server that changes an order by cancelling it and listing a new one deletes the old id
            // first: the ticket waits for the new record instead.
            if (o.Id == WatchedId && !(WatchReplacement && o.Status == osDeleted))
                NotifyOrder(TOrder(o));
        } else {
            // Appends while room remains: with capacity 100, slots 0..99 fill and the 101st new
            // record is logged and dropped, but it is still reported and offered to the statistic.
            if (last + 1 < capacity) {
                list[++last] = r;
                // Every if-done entry with this id is removed, both OCO legs included.
                if (!ifDone)
                    RemoveIfDone(r.Id); // the if-done order has become active
            } else {
                Env->Log(QtToAnsi((ifDone ? SlotText(1012, "Sync Orders: the if-done list is full, order %1 dropped")
                                          : SlotText(1011, "Sync Orders: the active list is full, order %1 dropped"))
                                      .arg(r.Id)));
            }
            // The ticket follows only the order it sent: a record of another origin does not take its place.
            if ((WatchedId == 0 || WatchReplacement) && (!WatchMatch || WatchMatch(r))) {
                // Clearing the flag means only the first matching new record is adopted. Later new
                // records leave WatchedId alone.
                WatchedId = r.Id;
                WatchReplacement = false;
            }
            // Every new record reaches NotifyOrder, whether or not it is watched and even when the
            // full list dropped it.
            NotifyOrder(r);
        }
        // Updated records are offered too. The statistic keeps only the first final state per key.
        AddToStatistic(r);
    }
    // Sorting runs once per message, after all records are filed, and puts the newest id first.
    SortByIdDescending(ActiveOrders, ActiveLast);
    SortByIdDescending(IfDoneOrders, IfDoneLast);
    SortByIdDescending(StatOrders, StatLast);
}

// Message 41 replaces the whole state. All three counts, the statistic's included, are reset
// before the merge, so orders the message omits disappear.
void TOrdManager::OnActiveOrders(TIPString body)
{
    IfDoneLast = -1;
    ActiveLast = -1;
    StatLast = -1;
    Merge(body);
    ChangeHooks.Notify(41);
}

// The active and if-done lists, WatchedId and ReplyHandler are left alone here; only final states
// are added.
void TOrdManager::OnOrderStatistic(TIPString body)
{
    TOrder r;
    while (!body.IsEmpty()) {
        if (!ReadOrder(&body, &r)) {
            Env->Log(QtToAnsi(SlotText(1013, "Orders' Statistic: incomplete order record dropped")));
            break;
        }
        AddToStatistic(r);
    }
    SortByIdDescending(StatOrders, StatLast);
    ChangeHooks.Notify(42);
}

void TOrdManager::AddToStatistic(const TOrder& order)
{
    // A key already present ends the call, so a later final state of the same leg never replaces
    // the stored one.
    for (int i = 0; i <= StatLast; ++i)
        if (SameKey(StatOrders[i], order))
            return; // the first reported final state stays
    if (!IsFinalStatus(order.Status))
        return;
    if (StatLast + 1 >= StatCapacity) {
        Env->Log(QtToAnsi(SlotText(1014, "Orders' Statistic: list full, order %1 dropped").arg(order.Id)));
        return;
    }
    StatOrders[++StatLast] = order;
}

void TOrdManager::NotifyOrder(const TOrder& order)
{
    if (ReplyHandler) {
        AnsiString text;
        bool report = true;
        // Send, Deleting, Deleted and unknown codes produce no report. Executed appends the
        // execution price, while Refused and Splitted append the server's comment.
        switch (order.Status) {
        case osProcess:
            text = Env->Text(176);
            break;
        case osActive:
            text = Env->Text(177);
            break;
        case osWaiting:
            text = Env->Text(178);
            break;
        case osExecuted:
            text = Env->Text(179) + CurrToGeneral(order.ExecPrice);
            break;
        case osRefused:
            text = Env->Text(180) + order.Comment;
            break;
        case osSplitted:
            text = Env->Text(181) + order.Comment;
            break;
        default:
            report = false;
            break;
        }
        if (report) {
            // A copy: the window may clear its handler while it handles the report.
            const TReplyHandler handler = ReplyHandler;
            handler(order.Status, text, order.Id);
        }
    }
    // The sound does not depend on ReplyHandler.
    if (order.Status == osExecuted)
        PlayFillSound(order);
}

// Plays for every non-market fill and for market fills on market 3, and only while YellOrdExe is
// on.
void TOrdManager::PlayFillSound(const TOrder& order)
{
    // Market orders are filled at once while the user watches; only futures market orders sound.
    if ((order.Type != otMarket || order.Market == 3) && Env->YellOrdExe())
        PlaySoundFile(Env->HomeFolder() + "/OrdFilled.wav");
}

// Compacts in place and keeps the remaining order. For example, ids [5, 7, 5] with id 5 give [7]
// and IfDoneLast 0, and the two freed slots are reset. An absent id changes nothing.
void TOrdManager::RemoveIfDone(int id)
{
    int w = 0;
    for (int i = 0; i <= IfDoneLast; ++i) {
        if (IfDoneOrders[i].Id == id)
            continue;
        if (w != i)
            IfDoneOrders[w] = IfDoneOrders[i];
        ++w;
    }
    for (int i = w; i <= IfDoneLast; ++i)
        IfDoneOrders[i] = TOrder();
    IfDoneLast = w - 1;
}

// Every active entry with this id changes, so both OCO legs take the status; an unknown id changes
// nothing. The hooks are not notified.
void TOrdManager::SetActiveStatus(int id, unsigned char status)
{
    for (int i = 0; i <= ActiveLast; ++i)
        if (ActiveOrders[i].Id == id)
            ActiveOrders[i].Status = status;
}

void TOrdManager::TypeText(unsigned char code, AnsiString* text)
{
    // The table is indexed by type code 0..4, and codes of 5 or more give an empty text.
    static const int Slots[] = {184, 185, 186, 189, 188};
    *text = code < 5 ? Env->Text(Slots[code]) : AnsiString();
}

void TOrdManager::SideText(unsigned char code, AnsiString* text)
{
    *text = code == sdBuy ? Env->Text(73) : code == sdSell ? Env->Text(75) : AnsiString();
}

void TOrdManager::StatusText(unsigned char code, AnsiString* text)
{
    static const struct
    {
        unsigned char Status;
        int Slot;
    } Rows[] = {{osSend, 190},    {osProcess, 191},  {osActive, 192},  {osDeleting, 193}, {osWaiting, 197},
                {osExecuted, 196}, {osDeleted, 195}, {osRefused, 194}, {osSplitted, 198}};
    for (const auto& row : Rows) {
        if (row.Status == code) {
            *text = Env->Text(row.Slot);
            return;
        }
    }
    text->clear();
}

void TOrdManager::LotKindText(bool standard, AnsiString* text)
{
    *text = Env->Text(standard ? 79 : 80);
}

// Prices on market 5 print in general format; every other market uses the order's own digit count.
AnsiString TOrdManager::PriceText(const TOrder& order, Currency price) const
{
    return order.Market == 5 ? CurrToGeneral(price) : CurrToFixed(price, order.Digits);
}

// Cells 1 to 7, shared by the three row kinds.
void TOrdManager::CellTexts(const TOrder& o, TIPString* row)
{
    AnsiString t;
    // Appends seven strings in a fixed order: market 3 orders get an empty lot kind, and market
    // orders an empty price.
    if (o.Market == 3)
        t.clear();
    else
        LotKindText(o.Standard, &t);
    row->AddString(t);
    TypeText(o.Type, &t);
    row->AddString(t);
    row->AddString(o.Symbol);
    row->AddString(AnsiString::number(o.Lots));
    SideText(o.Side, &t);
    row->AddString(t);
    row->AddString(o.Type == otMarket ? AnsiString() : PriceText(o, o.Price));
    StatusText(o.Status, &t);
    row->AddString(t);
}

// Writes ten cells: id, the seven shared cells, the execution price and the position number, the
// last two empty while 0. An index outside 0..ActiveLast leaves the row empty.
void TOrdManager::GetActiveRow(int index, TIPString* row)
{
    row->Clear();
    if (index < 0 || index > ActiveLast)
        return;
    const TOrder& o = ActiveOrders[index];
    row->AddString(AnsiString::number(o.Id));
    CellTexts(o, row);
    row->AddString(o.ExecPrice == 0 ? AnsiString() : PriceText(o, o.ExecPrice));
    row->AddString(o.PositionId == 0 ? AnsiString() : AnsiString::number(o.PositionId));
}

// The first cell is the parent's id, marked when the parent is the right leg. The execution price
// cell stays empty and the order's own id comes last.
void TOrdManager::GetIfDoneRow(int index, TIPString* row)
{
    row->Clear();
    if (index < 0 || index > IfDoneLast)
        return;
    const TOrder& o = IfDoneOrders[index];
    row->AddString(AnsiString::number(o.ParentId) + (o.ParentRightLeg ? " (Right)" : ""));
    CellTexts(o, row);
    row->AddString(AnsiString());
    row->AddString(AnsiString::number(o.Id));
}

// Writes eleven cells. The execution price is filled only for Executed records, followed by parent
// id and position number, each empty when 0.
void TOrdManager::GetStatRow(int index, TIPString* row)
{
    row->Clear();
    if (index < 0 || index > StatLast)
        return;
    const TOrder& o = StatOrders[index];
    row->AddString(AnsiString::number(o.Id));
    CellTexts(o, row);
    row->AddString(o.Status == osExecuted ? PriceText(o, o.ExecPrice) : AnsiString());
    row->AddString(o.ParentId == 0 ? AnsiString() : AnsiString::number(o.ParentId));
    row->AddString(o.PositionId == 0 ? AnsiString() : AnsiString::number(o.PositionId));
}

void TOrdManager::GetColumnWidths(const QFont& font, int* widths)
{
    // Samples of the widest texts the columns show; each ends in a Latin X and two Cyrillic Х.
    static const char* const Samples[10] = {"Ордер №XХХ", "СтандартXХХ", "ДвойнойXХХ", "SP3VC103000oXХХ", "ЛотыXХХ",
                                            "Прод.XХХ",   "8888.88XХХ",  "АктивныйXХХ", "Цена исп.XХХ",   "Цена исп.XХХ"};
    const QFontMetrics metrics(font);
    for (int i = 0; i < 10; ++i)
        widths[i] = metrics.horizontalAdvance(QString::fromUtf8(Samples[i]));
    // The side sample is an abbreviation, the column shows the whole word ("Продажа" does not fit).
    for (int slot : {73, 75})
        widths[5] = std::max(widths[5], metrics.horizontalAdvance(AnsiToQt(Env->Text(slot)) + QStringLiteral("XX")));
}

void TOrdManager::GetRowHeight(const QFont& font, int* height)
{
    *height = QFontMetrics(font).height() + 3;
}

// The key packs a column and a direction: column = key / 2, and odd keys sort descending. For
// example, key 7 sorts the symbol column descending. Equal entries keep their previous order,
// which after a message is newest id first.
void TOrdManager::SortStatistic(unsigned char key)
{
    const int column = key / 2;
    const bool descending = (key % 2) == 1;
    auto byNumber = [descending](qint64 a, qint64 b) { return descending ? a > b : a < b; };
    auto first = StatOrders.begin();
    auto end = StatOrders.begin() + (StatLast + 1);
    switch (column) {
    case 0:
        std::stable_sort(first, end, [&](const TOrder& a, const TOrder& b) { return byNumber(a.Id, b.Id); });
        break;
    // The size class compares by its displayed label, so its order follows the language's two
    // texts, not the Standard flag.
    case 1: {
        AnsiString standard, mini;
        LotKindText(true, &standard);
        LotKindText(false, &mini);
        // Futures show no size class and go to the end in both directions.
        std::stable_sort(first, end, [&](const TOrder& a, const TOrder& b) {
            const bool fa = a.Market == 3, fb = b.Market == 3;
            if (fa != fb)
                return fb;
            if (fa)
                return false;
            const AnsiString& ta = a.Standard ? standard : mini;
            const AnsiString& tb = b.Standard ? standard : mini;
            return descending ? tb < ta : ta < tb;
        });
        break;
    }
    case 2:
        std::stable_sort(first, end, [&](const TOrder& a, const TOrder& b) { return byNumber(a.Type, b.Type); });
        break;
    case 3:
        std::stable_sort(first, end,
                         [&](const TOrder& a, const TOrder& b) { return descending ? b.Symbol < a.Symbol : a.Symbol < b.Symbol; });
        break;
    case 5:
        std::stable_sort(first, end, [&](const TOrder& a, const TOrder& b) { return byNumber(a.Side, b.Side); });
        break;
    case 7:
        std::stable_sort(first, end, [&](const TOrder& a, const TOrder& b) { return byNumber(a.Status, b.Status); });
        break;
    case 9:
        std::stable_sort(first, end, [&](const TOrder& a, const TOrder& b) { return byNumber(a.ParentId, b.ParentId); });
        break;
    case 10:
        std::stable_sort(first, end, [&](const TOrder& a, const TOrder& b) { return byNumber(a.PositionId, b.PositionId); });
        break;
    default:
        break; // columns 4, 6 and 8 are not sortable
    }
}

// Each active-status order matching market and symbol adds a type byte, its price and a label with
// id, side and price. When nothing matches, marks stays empty.
void TOrdManager::GetChartOrderMarks(unsigned char market, const AnsiString& symbol, TIPString* marks)
{
    marks->Clear();
    for (int i = 0; i <= ActiveLast; ++i) {
        const TOrder& o = ActiveOrders[i];
        if (o.Market != market || o.Symbol != symbol || o.Status != osActive)
            continue;
        marks->AddByte(o.Type);
        marks->AddCurr(o.Price);
        marks->AddString("#" + AnsiString::number(o.Id) + (o.Side == sdBuy ? " Buy " : " Sell ") + CurrToGeneral(o.Price));
    }
}
