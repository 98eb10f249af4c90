/*
 * Keeps the account's operation journal in Items, with records 0 to LastIndex live. SyncOps reads
 * a message into it through ReadOps, which skips ids already held and logs and drops new ids once
 * Capacity is reached; it then sorts the records newest first and tells ChangeHooks. Clear only
 * resets LastIndex. GetGridRow turns one record into five string cells, and the two Measure
 * methods size the grid from a font. FEnv supplies logging and the hour offset.
 */
#include "trading/AccountOpManager.h"

#include "platform/Helpers.h"
#include "platform/TradeFormat.h"
#include "trading/TradingEnv.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

TAccountOpManager* AccountOpManager = nullptr;

TAccountOpManager::TAccountOpManager() : FEnv(&DefaultTradingEnv())
{
}

TAccountOpManager::~TAccountOpManager() = default;

void TAccountOpManager::SetEnv(TTradingEnv* env)
{
    // A null env falls back to the default, so FEnv is never null and Log and HourOffset need no
    // check.
    FEnv = env ? env : &DefaultTradingEnv();
}

void TAccountOpManager::Clear()
{
    // Old records stay in Items but fall outside 0..LastIndex, the range every reader here keeps
    // to.
    LastIndex = -1;
}

void TAccountOpManager::SyncOps(TIPString message)
{
    ReadOps(message);
    SortByTime();
    ChangeHooks.Notify();
}

void TAccountOpManager::ReadOps(TIPString& body)
{
    const qint64 count = body.ReadInt();
    // The count is the server's word only: the records end where the body ends.
    for (qint64 n = 0; n < count && !body.IsEmpty(); ++n) {
        TAccountOpBuf op;
        op.Id = LowInt(body.ReadInt());
        op.PrevBalance = body.ReadCurr();
        op.Sum = body.ReadCurr();
        op.PostBalance = body.ReadCurr();
        op.Time = body.ReadDateTime();
        if (body.IsEmpty())
            break; // cut inside the record: its type byte is missing
        op.OpType = body.ReadByte();
        // The scan covers every live record, including those added earlier from this same message,
        // so ids 7, 9, 7 keep only the first 7.
        const auto end = Items.begin() + (LastIndex + 1);
        if (std::any_of(Items.begin(), end, [&](const TAccountOpBuf& known) { return known.Id == op.Id; }))
            continue;
        // With LastIndex at 398 the journal is full: each further new id is logged and skipped,
        // never put in place of an older record, and the loop goes on reading the body.
        if (LastIndex + 1 >= Capacity) {
            FEnv->Log(QtToAnsi(SlotText(1020, "AccountOp: the journal holds 399 operations, operation %1 is dropped")
                               .arg(op.Id)));
            continue;
        }
        // Pre-increment: from LastIndex -1 the first record lands at 0.
        Items[++LastIndex] = op;
    }
}

void TAccountOpManager::SortByTime()
{
    // Only the live range is sorted; slots beyond LastIndex are left alone.
    std::stable_sort(Items.begin(), Items.begin() + (LastIndex + 1),
                     [](const TAccountOpBuf& a, const TAccountOpBuf& b) { return a.Time > b.Time; });
}

AnsiString TAccountOpManager::TypeText(unsigned char type)
{
    // Fixed English texts; type 1 has none.
    static const char* const Texts[] = {"Trade closed", "", "Order canceled", "Option open", "Option close",
                                        "BackOffice 01", "BackOffice 02"};
    // Type 1 and any type past the table give empty text, e.g. type 7.
    return type < std::size(Texts) ? AnsiString(Texts[type]) : AnsiString();
}

TIPString TAccountOpManager::GetGridRow(int index)
{
    TIPString row;
    // An index outside 0..LastIndex gives a row with no cells.
    if (index < 0 || index > LastIndex)
        return row;
    const TAccountOpBuf& op = Items[index];
    row.AddString(CurrToGrouped(op.PrevBalance, 2));
    row.AddString(CurrToGrouped(op.Sum, 2));
    row.AddString(CurrToGrouped(op.PostBalance, 2));
    row.AddString(TimeToText(2, op.Time, FEnv->HourOffset()));
    row.AddString(TypeText(op.OpType));
    return row;
}

void TAccountOpManager::MeasureColumns(const QFont& font, int* widths)
{
    const QFontMetrics metrics(font);
    // The three money columns share one width, measured on a fixed sample caption with two letters
    // of padding.
    const int money = metrics.horizontalAdvance(QString::fromUtf8("Пред. БалансXx"));
    widths[0] = widths[1] = widths[2] = money;
    widths[3] = metrics.horizontalAdvance(QStringLiteral("88/88/88 88:88:88Xx"));
    widths[4] = metrics.horizontalAdvance(QStringLiteral("BackOffice 01Xx"));
}

void TAccountOpManager::MeasureRowHeight(const QFont& font, int& height)
{
    // Three pixels over the font's line height.
    height = QFontMetrics(font).height() + 3;
}
