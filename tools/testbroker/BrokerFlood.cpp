/*
 * Makes a test broker flood its logged-in terminal for a set time with seeded random traffic:
 * chat, desk and support lines, news, pushes, histories, tables, option tables, damaged frames and
 * link drops. A 20 ms timer runs Beat, which walks FDue and sends every kind whose time has come,
 * but only while Target finds the session that logged in last. The MessageReceived handler records
 * that login and, after a DropLink, how long the terminal took to return. Start begins the run and
 * Stop ends it, logging the counts; every random choice is drawn from FRandom, seeded by the plan.
 */
#include "testbroker/BrokerFlood.h"

#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerOptions.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/TestBroker.h"

#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

const TFrameCoder& Coder()
{
    // One coder, built on first use and shared by every Frame call.
    static const TFrameCoder coder;
    return coder;
}

// Codes whose messages carry data: a refusal, the server's close, a second login or the session's ready
// would end or restart the session on purpose, which is no flood.
constexpr unsigned char DataCodes[] = {9,  10, 11, 13, 14, 16, 17, 18, 19, 22, 24, 27,  28,  29,  32,  33,
                                       35, 39, 40, 41, 42, 43, 48, 52, 58, 64, 65, 66,  69,  70,  71,  82,
                                       83, 88, 90, 96, 97, 98, 99, 104, 105, 106, 108, 109, 110, 112, 113};

// Plain words mixed with markup, tag-like items and entities, so that random lines exercise the
// terminal's text display as well as its parsing.
const char* const Words[] = {"EURUSD", "gold", "bid",  "ask", "long",   "short", "stop", "the",  "market",
                             "is",     "up",   "down", "oil", "rates",  "fed",   "news", "buy",  "sell",
                             "now",    "wait", "<b>",  "</b>", "<i>",   "</i>",  "<br>", "<smiley happy>",
                             "<smiley wink>", "<script>alert(1)</script>", "<img src=x>", "&amp;", "\xcf\xf0\xe8\xe2\xe5\xf2"};

const char* const Nicks[] = {"Anna", "boris", "trader17", "Mike_FX", "\xc8\xe2\xe0\xed"};
const char* const Colors[] = {"Navy", "Green", "Maroon", "Red", "Blue", "#00FF00", "\"><b>"};
const char* const Periods[] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1"};
// What a bulky line is made of.
const char* const BulkyUnits[] = {"<b>", "<b></b>", "<i><u>", "<br>", "<smiley wink>", "&lt;b>"};

} // namespace

TBrokerFlood::TBrokerFlood(TTestBroker* broker, const TFloodPlan& plan, QTextStream* log)
    : QObject(broker), FBroker(broker), FPlan(plan), FLog(log), FTimer(new QTimer(this)), FRandom(plan.Seed)
{
    // Sends are checked once per beat, so each one can be up to about 20 ms later than due.
    FTimer->setInterval(20);
    connect(FTimer, &QTimer::timeout, this, &TBrokerFlood::Beat);
    FClock.start();
    connect(broker, &TTestBroker::SessionStarted, this,
            [this] { Log(QStringLiteral("session %1").arg(FBroker->SessionCount())); });
    connect(broker, &TTestBroker::MessageReceived, this, [this](unsigned char code) {
        // Only a login on the broker's current session counts; that session's number becomes the
        // one Target accepts.
        if (code != MsgLogin || !FBroker->Session())
            return;
        FLoggedIn = FBroker->Session()->Number();
        ++Counts.Logins;
        // FDropAt is set only by DropLink, so the time logged here runs from the drop to this
        // login.
        if (FDropAt >= 0) {
            const qint64 back = FClock.elapsed() - FDropAt;
            ReturnTimes.append(back);
            Log(QStringLiteral("login (session %1), %2 ms after the drop").arg(FLoggedIn).arg(back));
        } else {
            Log(QStringLiteral("login (session %1)").arg(FLoggedIn));
        }
        FDropAt = -1;
    });
    // Each entry holds a period from the plan, its next due time and its send; a period of zero or
    // less turns that kind off, because Beat skips it.
    FDue = {
        {plan.RoomMs, 0, [this] { SendRoomLine(); }},     {plan.PrivateMs, 0, [this] { SendPrivateLine(); }},
        {plan.AdminMs, 0, [this] { SendAdminLine(); }},   {plan.SupportMs, 0, [this] { SendSupportLine(); }},
        {plan.BulkyMs, 0, [this] { SendBulkyLine(); }},
        {plan.NewsMs, 0, [this] { SendNews(); }},         {plan.GarbageMs, 0, [this] { SendGarbage(); }},
        {plan.PushMs, 0, [this] { SendPush(); }},         {plan.HistoryMs, 0, [this] { SendHistory(); }},
        {plan.TablesMs, 0, [this] { SendTables(); }},    {plan.OptionsMs, 0, [this] { SendOptionTable(); }},
        {plan.DropMs, 0, [this] {
             DropLink(FResetNext);
             // Drops alternate between a reset and a close.
             FResetNext = !FResetNext;
         }},
    };
}

TBrokerFlood::~TBrokerFlood() = default;

void TBrokerFlood::Log(const QString& line)
{
    if (!FLog)
        return;
    // Elapsed time is written as seconds and zero-padded milliseconds: 1234 ms gives "1.234".
    const qint64 ms = FClock.isValid() ? FClock.elapsed() : 0;
    *FLog << QStringLiteral("flood %1.%2 ").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0')) << line
          << Qt::endl;
}

void TBrokerFlood::Start()
{
    FClock.start();
    if (TBrokerHistory* history = BrokerHistory(*FBroker); history && FPlan.HistoryBars > 0)
    {
        history->Bars = FPlan.HistoryBars;
        // A frame holds 64 KB: a long reply goes in parts, as a server sends it.
        FBroker->ReplyParts = std::max(1, FPlan.HistoryBars / 1500);
    }
    // Each kind is first due one full period after the start.
    for (TDue& due : FDue)
        due.Next = due.Period;
    FTimer->start();
    Log(QStringLiteral("started: %1 s, seed %2").arg(FPlan.Seconds).arg(FPlan.Seed));
}

void TBrokerFlood::Stop()
{
    // A second Stop does nothing, so Finished is emitted once per run.
    if (!FTimer->isActive())
        return;
    FTimer->stop();
    const qint64 longest = ReturnTimes.isEmpty() ? 0 : *std::max_element(ReturnTimes.begin(), ReturnTimes.end());
    // The arg calls fill the placeholders in their numbered order, %1 to %16, so Bulky, the 15th
    // call, fills %15 and Options fills %16, wherever they appear in the text.
    Log(QStringLiteral("done: room %1, private %2, admin %3, support %4, bulky %15, news %5 (%6 headlines), "
                       "garbage %7, pushes %8, histories %9, tables %10, option tables %16, closes %11, resets %12, "
                       "logins %13, longest return %14 ms")
            .arg(Counts.Room)
            .arg(Counts.Private)
            .arg(Counts.Admin)
            .arg(Counts.Support)
            .arg(Counts.News)
            .arg(Counts.Headlines)
            .arg(Counts.Garbage)
            .arg(Counts.Pushes)
            .arg(Counts.Histories)
            .arg(Counts.Tables)
            .arg(Counts.Closes)
            .arg(Counts.Resets)
            .arg(Counts.Logins)
            .arg(longest)
            .arg(Counts.Bulky)
            .arg(Counts.Options));
    emit Finished();
}

bool TBrokerFlood::IsRunning() const
{
    return FTimer->isActive();
}

void TBrokerFlood::Beat()
{
    const qint64 now = FClock.elapsed();
    // The run ends once Seconds times 1000 ms have passed since Start.
    if (now >= qint64(FPlan.Seconds) * 1000) {
        Stop();
        return;
    }
    for (TDue& due : FDue) {
        if (due.Period <= 0 || now < due.Next)
            continue;
        // Nothing goes out while the terminal is away: the next one is due as soon as it is back.
        if (!Target())
            continue;
        // After a pause the next time moves past now, so missed sends never arrive as a burst:
        // with Next 100, Period 50 and now 1000, Next becomes 1001, not 150. A kind skipped while
        // the terminal was away keeps its old Next and goes out at the first beat after its
        // return.
        due.Next = std::max(due.Next + due.Period, now + 1);
        due.Send();
    }
}

TBrokerSession* TBrokerFlood::Target() const
{
    TBrokerSession* session = FBroker->Session();
    // A connection that has not logged in yet, or a closed one, gives null, and nothing is sent.
    return session && session->Number() == FLoggedIn && session->IsConnected() ? session : nullptr;
}

AnsiString TBrokerFlood::TerminalNick() const
{
    // The nick of the trader entry marked as the terminal whose session is the current target;
    // empty when there is none.
    for (const TBrokerTrader& t : BrokerChat(*FBroker).Traders)
        if (t.Terminal && t.Session == Target())
            return t.Nick;
    return AnsiString();
}

AnsiString TBrokerFlood::RandomText(int longest)
{
    AnsiString text;
    // Gives 1 to longest words, or one word when longest is below 1; the counter at the end makes
    // every line different.
    const int words = 1 + static_cast<int>(FRandom.bounded(std::max(1, longest)));
    for (int i = 0; i < words; ++i) {
        if (i)
            text += ' ';
        text += Words[FRandom.bounded(static_cast<int>(std::size(Words)))];
    }
    return text + ' ' + AnsiString::number(++FLine);
}

AnsiString TBrokerFlood::RandomBytes(int count, bool noZero)
{
    AnsiString bytes;
    bytes.reserve(count);
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>(noZero ? 1 + FRandom.bounded(255) : FRandom.bounded(256)));
    return bytes;
}

TIPString TBrokerFlood::RandomMessage()
{
    TIPString m;
    // A data code followed by 1 to 200 random nonzero bytes, which need not form a valid body for
    // that code.
    m.AddByte(DataCodes[FRandom.bounded(static_cast<int>(std::size(DataCodes)))]);
    m += TIPString(RandomBytes(1 + static_cast<int>(FRandom.bounded(200)), true));
    return m;
}

TIPString TBrokerFlood::SomeMessage()
{
    // Picks one of four kinds, each equally likely: a trader line, a desk line, a batch of 0 to 99
    // quotes, or one headline.
    switch (FRandom.bounded(4)) {
    case 0: {
        TIPString m;
        m.AddByte(MsgTraderMessage);
        m.AddByte(4);
        m.AddInt(0);
        m.AddInt(500000 + ++FLine);
        m.AddDateTime(BrokerTimeNow());
        m.AddString(Nicks[FRandom.bounded(static_cast<int>(std::size(Nicks)))]);
        m.AddString("");
        m.AddString(Colors[FRandom.bounded(static_cast<int>(std::size(Colors)))]);
        m.AddString("");
        m.AddString(RandomText(20));
        return m;
    }
    case 1:
        return DeskLine(MsgAdminChat, RandomText(12));
    case 2:
        return QuoteBatchMessage(BrokerTimeNow(), ScriptedQuotes(static_cast<int>(FRandom.bounded(100))));
    default: {
        TIPString m;
        m.AddByte(MsgNewsHeadlines);
        m.AddByte(static_cast<unsigned char>(FRandom.bounded(2)));
        m.AddInt(++FNextNews);
        m.AddString("Pushed: " + RandomText(8));
        m.AddDateTime(BrokerTimeNow());
        return m;
    }
    }
}

AnsiString TBrokerFlood::Frame(const TIPString& message) const
{
    TIPString payload;
    TBrokerSession* session = Target();
    // The sequence byte comes from the target session, or is 0 when there is none; the encoded
    // bytes can then be damaged and sent raw.
    payload.AddByte(session ? session->NextSequence() : 0);
    payload += message;
    return Coder().Encode(payload.AsString());
}

void TBrokerFlood::SendRoomLine()
{
    // One line in 50 is 2000 characters of a single letter.
    const AnsiString text = FRandom.bounded(50) == 0 ? AnsiString(2000, 'w') : RandomText(25);
    BrokerChat(*FBroker).Say(Nicks[FRandom.bounded(static_cast<int>(std::size(Nicks)))],
                             FRandom.bounded(5) == 0 ? AnsiString("boris") : AnsiString(), false,
                             Colors[FRandom.bounded(static_cast<int>(std::size(Colors)))], "", text);
    ++Counts.Room;
}

void TBrokerFlood::SendPrivateLine()
{
    const AnsiString nick = TerminalNick();
    // Without a terminal nick there is nobody to address, so nothing is sent or counted.
    if (nick.isEmpty())
        return;
    BrokerChat(*FBroker).Say("Anna", nick, true, "Navy", "", RandomText(FRandom.bounded(10) == 0 ? 200 : 30));
    ++Counts.Private;
}

void TBrokerFlood::SendAdminLine()
{
    if (TBrokerSession* session = Target()) {
        // One line in three goes out as a notice, the others as desk chat.
        session->Send(DeskLine(FRandom.bounded(3) == 0 ? MsgAdminNotice : MsgAdminChat, RandomText(20)));
        ++Counts.Admin;
    }
}

void TBrokerFlood::SendSupportLine()
{
    const AnsiString nick = TerminalNick();
    if (nick.isEmpty())
        return;
    BrokerChat(*FBroker).DeskSays(nick, RandomText(20));
    ++Counts.Support;
}

void TBrokerFlood::SendBulkyLine()
{
    TBrokerSession* session = Target();
    if (!session)
        return;
    const AnsiString unit = BulkyUnits[FRandom.bounded(static_cast<int>(std::size(BulkyUnits)))];
    const AnsiString head = "Bulky line " + AnsiString::number(++FBulky) + ": ";
    // The unit is repeated as many whole times as fit in BulkyBytes after the head, so the text is
    // never longer than BulkyBytes.
    const AnsiString text = head + unit.repeated((BulkyBytes - head.size()) / unit.size());
    const AnsiString nick = TerminalNick();
    // FBulky is already incremented, so the lines rotate through room, private, desk and support,
    // starting with room.
    switch ((FBulky - 1) % 4) {
    case 0:
        BrokerChat(*FBroker).Say("Anna", "", false, "Navy", "", text);
        break;
    case 1:
        // When there is no nick the line is not counted, but its number is still used up.
        if (nick.isEmpty())
            return;
        BrokerChat(*FBroker).Say("Anna", nick, true, "Navy", "", text);
        break;
    case 2:
        session->Send(DeskLine(MsgAdminChat, text));
        break;
    default:
        if (nick.isEmpty())
            return;
        BrokerChat(*FBroker).DeskSays(nick, text);
        break;
    }
    ++Counts.Bulky;
}

void TBrokerFlood::SendNews()
{
    TBrokerSession* session = Target();
    if (!session)
        return;
    TIPString m;
    m.AddByte(MsgNewsHeadlines);
    // Each message carries 20 headlines, each with a flag, a new id, a text and the time.
    for (int i = 0; i < 20; ++i) {
        m.AddByte(static_cast<unsigned char>(FRandom.bounded(2)));
        m.AddInt(++FNextNews);
        m.AddString("Headline " + AnsiString::number(FNextNews) + ": " + RandomText(10));
        m.AddDateTime(BrokerTimeNow());
    }
    session->Send(m);
    ++Counts.News;
    Counts.Headlines += 20;
}

void TBrokerFlood::SendGarbage(int kind)
{
    TBrokerSession* session = Target();
    if (!session)
        return;
    if (kind < 0)
        kind = static_cast<int>(FRandom.bounded(6));
    AnsiString bytes;
    switch (kind) {
    case 0:
        bytes = RandomBytes(1 + static_cast<int>(FRandom.bounded(300)), false);
        break;
    case 1: {
        bytes = Frame(SomeMessage());
        // The code byte stays: a mutation into a refusal would end the session on purpose.
        const int flips = 1 + static_cast<int>(FRandom.bounded(3));
        for (int i = 0; i < flips; ++i) {
            // The first byte is never chosen; position 4 is moved to 5, or to 3 when the frame has
            // no byte 5.
            int at = 1 + static_cast<int>(FRandom.bounded(static_cast<int>(bytes.size()) - 1));
            if (at == 4)
                at = 5 < bytes.size() ? 5 : 3;
            bytes[at] = static_cast<char>(FRandom.bounded(256));
        }
        break;
    }
    case 2:
        bytes = Frame(RandomMessage());
        break;
    case 3: {
        const AnsiString whole = Frame(SomeMessage());
        // Keeps 1 to size minus 1 bytes, so the frame is always cut short but never empty.
        bytes = whole.left(1 + static_cast<int>(FRandom.bounded(static_cast<int>(whole.size()) - 1)));
        break;
    }
    case 4:
        bytes = FRandom.bounded(2) ? FBroker->GarbledFrame() : FBroker->WrongEndFrame();
        break;
    default:
        // A header that claims the largest frame: what follows is taken as its payload until it is whole.
        bytes.append(char(TFrameCoder::StartByte)).append(char(0xFF)).append(char(0x00));
        break;
    }
    session->SendRaw(bytes);
    ++Counts.Garbage;
}

void TBrokerFlood::SendPush()
{
    if (!Target())
        return;
    QList<TIPString> messages;
    // 1 to 6 messages, each with a one-in-three chance of being a random one.
    const int count = 1 + static_cast<int>(FRandom.bounded(6));
    for (int i = 0; i < count; ++i)
        messages.append(FRandom.bounded(3) == 0 ? RandomMessage() : SomeMessage());
    FBroker->SendPush(FRandom.bounded(2) ? 37 : 38, ++FNextPush, messages, 1 + static_cast<int>(FRandom.bounded(3)));
    ++Counts.Pushes;
}

void TBrokerFlood::SendHistory()
{
    TBrokerSession* session = Target();
    TBrokerHistory* history = BrokerHistory(*FBroker);
    if (!session || !history)
        return;
    QList<TBrokerSymbol> fx;
    // Only market 1 symbols are used; with none, nothing is sent.
    for (const TBrokerSymbol& s : BrokerSymbols())
        if (s.Market == 1)
            fx.append(s);
    if (fx.isEmpty())
        return;
    TBrokerHistory::TRequest request;
    request.Code = MsgHistory;
    request.Market = 1;
    request.Symbol = fx[FRandom.bounded(static_cast<int>(fx.size()))].Name;
    request.Period = Periods[FRandom.bounded(static_cast<int>(std::size(Periods)))];
    request.Id = static_cast<int>(FRandom.bounded(1000));
    // One frame's worth of bars: sent unasked, it has no parts.
    const int bars = history->Bars;
    // The cap lasts for this one reply, and Bars is restored afterwards, so requested histories
    // keep the plan's count: with 4000 bars this reply has 1500, and later requests again get
    // 4000.
    history->Bars = std::min(bars, 1500);
    const TIPString reply = history->Reply(request);
    history->Bars = bars;
    if (FRandom.bounded(2)) {
        session->Send(reply);
    } else {
        // As the part of a queued reply that nobody asked for.
        const AnsiString body = TTestBroker::NestedBody({reply});
        TIPString part;
        part.AddByte(MsgReplyPart);
        part.AddInt(static_cast<int>(FRandom.bounded(100000)));
        part.AddInt(999);
        part.AddInt(0);
        part.AddInt(body.size());
        part.AddByte(0);
        part += TIPString(body);
        session->Send(part);
    }
    ++Counts.Histories;
}

void TBrokerFlood::SendTables()
{
    TBrokerSession* session = Target();
    if (!session)
        return;
    QList<TBrokerSymbol> tables;
    // Every symbol except those of market 5 goes into the table message.
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market != 5)
            tables.append(s);
    session->Send(SymbolTablesMessage(tables));
    ++Counts.Tables;
}

void TBrokerFlood::SendOptionTable()
{
    TBrokerSession* session = Target();
    if (!session)
        return;
    // A root of letters only (a digit would end it), one the terminal has not seen: "OQA", "OQB", ...
    AnsiString root = "OQ";
    // Letters are appended least significant first: 0 gives "OQA", 25 gives "OQZ", 26 gives "OQAA"
    // and 27 gives "OQBA".
    for (int n = Counts.Options; ; n = n / 26 - 1) {
        root += char('A' + n % 26);
        if (n < 26)
            break;
    }
    QList<TBrokerOptionRow> rows = BrokerOptionChain("ES", BrokerTimeNow());
    for (int i = 0; i < rows.size(); ++i)
        rows[i].Symbol = root + AnsiString::number(2406 + i);
    session->Send(OptionTableMessage(root, BrokerTimeNow(), root, rows));
    ++Counts.Options;
}

void TBrokerFlood::DropLink(bool reset)
{
    const TBrokerSession* session = Target();
    if (!session)
        return;
    Log(QStringLiteral("drop by %1 (session %2)").arg(reset ? "reset" : "close").arg(session->Number()));
    // Clearing FLoggedIn makes Target null, so every send waits until the terminal logs in again,
    // and that login logs the return time.
    FDropAt = FClock.elapsed();
    FLoggedIn = 0;
    if (reset) {
        FBroker->ResetLink();
        ++Counts.Resets;
    } else {
        FBroker->CloseLink();
        ++Counts.Closes;
    }
}
