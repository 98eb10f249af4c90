// What a traders' chat message costs the real main window with its chat window open, from the message's
// dispatch to its page shown and painted.
// ratio_chat_full (BM_ChatMessage_FullPrivatePage): one private message on a full private page (1,000 rows)
//   against one on a page of 10 rows (goal: at most 3).
// chat_flood_stall_ms (BM_ChatSupportFlood): 120 support messages a second for 10 s onto a full private page;
//   the longest time the event loop did not run (goal: at most 100 ms on an idle machine).
// chat_even_flood_busy (BM_ChatEvenSupportFlood): 100 support messages a second, one at a time, from the test
//   broker's desk over a loopback socket onto a full private page; the share of the GUI thread's time it is
//   busy (goal: at most 0.15).
// ratio_room_long_word (BM_ChatRoomMessage_LongWord): one room message on a room page of 40 rows whose
//   middle row is one word of 60,000 characters, against the same page with ordinary words in that row.
// markup_line_ms, markup_page_ms, support_line_ms (BM_ChatMarkupLines): a room line of 60 KB of markup
//   characters arriving on a room page, a private page of 50 such lines (of which it keeps the newest within
//   its bound of characters) rebuilt whole by a history, and
//   such a line of the support desk arriving on that page (goal: each within 1 s).
// admin_line_ms, admin_page_ms, admin_crossing_ms (BM_AdminChatBulkyLines): a line of 60 KB of the same
//   characters from the administrator (plain text) arriving in the chat window; 15 such lines arriving at once,
//   a page within the conversation's bound of characters; and 50 arriving at once, which cross the bound, so
//   that the oldest lines are dropped as the newest come (goal: each within 1 s).
// news_body_ms, news_page_ms (BM_NewsBulkyBodies): a news body of 60 KB of the same markup shown in the news
//   body window, and a body of 50 such lines, which the view cuts at the bound of a server's page (goal: each
//   within 1 s).
#include "BrokerThread.h"
#include "RoadStation.h"
#include "forms/WebView.h"
#include "mainwindow/StationTraderChat.h"
#include "newschat/ChatForm.h"
#include "newschat/NewsBodyForm.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/Clock.h"
#include "platform/PaintPacer.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/TestBroker.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

namespace {

constexpr int FullPage = 1000;
constexpr int SmallPage = 10;

TDateTime MorningAt(int second)
{
    return EncodeDateTime(2026, 12, bench::RoadDay, 9, 0, 0) + second / 86400.0;
}

// The paint events the event loop gives a widget while it lives: a page that was never painted there was not
// measured as the user meets it. A picture grabbed for a check paints too, but is not counted (Grabbing).
class TPaintCount : public QObject
{
public:
    explicit TPaintCount(QWidget* widget) : FWidget(widget) { widget->installEventFilter(this); }
    ~TPaintCount() override
    {
        if (FWidget)
            FWidget->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint && !Grabbing;
        return false;
    }

    int Paints = 0;
    bool Grabbing = false;

private:
    QPointer<QWidget> FWidget;
};

// Message 106: `count` private messages between bob and the user with the ids from `first` on, newest first.
TIPString PrivateHistory(int count, int first = 1)
{
    TIPString m;
    m.AddInt(count);
    for (int id = first + count - 1; id >= first; --id) {
        m.AddInt(id);
        m.AddDateTime(MorningAt(id));
        for (const char* s : {"bob", "demo", "Navy", ""})
            m.AddString(s);
        m.AddString("private row " + AnsiString::number(id) + " about the order that was filled this morning");
    }
    return m;
}

// Message 105: 40 room messages of bob, newest first; the middle one holds 60,000 characters, one word or
// ordinary words.
TIPString RoomHistory(bool longWord)
{
    TIPString m;
    const int count = TTraderChatManager::RoomCapacity;
    m.AddInt(count);
    for (int id = count; id >= 1; --id) {
        m.AddInt(id);
        m.AddDateTime(MorningAt(id));
        for (const char* s : {"bob", "", "Navy", ""})
            m.AddString(s);
        if (id != count / 2)
            m.AddString("room row " + AnsiString::number(id) + " about the market this morning");
        else
            m.AddString(longWord ? AnsiString(60000, 'W') : AnsiString("plain room words ").repeated(60000 / 17));
    }
    return m;
}

// Lines of 60 KB that a sender fills with markup characters, one kind each: the tags nested thousands
// deep, as many tags opened and closed at once, line breaks, smileys, the tags as a user typed them
// (which arrive escaped), a format for every letter, and one word.
struct TMarkupKind
{
    const char* Name;
    const char* Unit;
};
constexpr TMarkupKind MarkupKinds[] = {
    {"nested <b>", "<b>"},     {"<b></b>", "<b></b>"},       {"<br>", "<br>"},
    {"smileys", "<smiley wink>"}, {"typed <b>", "&lt;b>"},   {"formats", "<b>x</b><u>y</u>"},
    {"one word", "W"},
};
constexpr int MarkupBytes = 60000;
constexpr int MarkupPageLines = 50;

AnsiString MarkupLine(const TMarkupKind& kind)
{
    const AnsiString unit(kind.Unit);
    return unit.repeated(MarkupBytes / unit.size());
}

// Message 106: `count` private messages of bob to the user with the ids from `first` on, each the text.
TIPString PrivateHistoryOf(int count, int first, const AnsiString& text)
{
    TIPString m;
    m.AddInt(count);
    for (int id = first + count - 1; id >= first; --id) {
        m.AddInt(id);
        m.AddDateTime(MorningAt(id));
        for (const char* s : {"bob", "demo", "Navy", ""})
            m.AddString(s);
        m.AddString(AnsiString::number(id) + " " + text);
    }
    return m;
}

// The real main window logged in with the chat service, its traders' chat window open in room mode.
class TChatStation
{
public:
    // With a manual application clock, each page waits no longer than the clock takes to step to its beat.
    explicit TChatStation(TManualClock* clock = nullptr) : Road(bench::TRoadStation::TOptions {0, 0, 0, 0}), FClock(clock)
    {
        TQuoteStation& station = *Road.Station;
        station.ChatMode = 0;
        TIPString identity;
        identity.AddInt(7);
        identity.AddString("demo");
        identity.AddString("web");
        Road.Dispatch(MsgTraderIdentity, identity);
        TIPString logins;
        logins.AddInt(2);
        for (const char* nick : {"bob", "demo"}) {
            logins.AddString(nick);
            logins.AddInt(1);
            logins.AddByte(1);
        }
        Road.Dispatch(MsgTraderLogins, logins);
        TIPString room;
        room.AddInt(0);
        Road.Dispatch(MsgTraderRoomHistory, room);
        station.OpenForm(wkTraderChat, true);
        Form = station.TraderChat().Window();
        if (Form)
            Form->Frame()->resize(640, 500);
    }

    // The private ring refilled with `rows` messages and shown.
    void Fill(int rows, int first = 1)
    {
        Road.Dispatch(MsgTraderPrivateHistory, PrivateHistory(rows, first));
        Settle();
    }
    void FillRoom(bool longWord)
    {
        Road.Dispatch(MsgTraderRoomHistory, RoomHistory(longWord));
        Settle();
    }
    // A message from bob with a new id (108), to the user or to the room.
    void Private() { Message(cmtPrivate, "demo"); }
    void Room(const AnsiString& text = AnsiString()) { Message(cmtRoom, "", text); }
    // A message of the support desk (110).
    void Support(int n, const AnsiString& text = "about the margin of the account")
    {
        TIPString m;
        m.AddByte(cmtFromAdmin);
        m.AddDateTime(MorningAt(n % 3600));
        m.AddString("Blue");
        m.AddString("");
        m.AddString("Support line " + AnsiString::number(n) + " " + text);
        Road.Dispatch(MsgTraderSupport, m);
    }
    // The pages due are shown and painted. A window whose pages are still due after bench::TerminalWaitMs is
    // Stuck: the benchmark fails, and later calls wait no more.
    void Settle()
    {
        const QDeadlineTimer deadline(Stuck ? 0 : bench::TerminalWaitMs);
        while (Form->RenderPacer()->Waiting()) {
            if (deadline.hasExpired()) {
                Stuck = true;
                return;
            }
            if (FClock && Form->RenderPacer()->WaitingForBeat()) {
                FClock->AdvanceMs(TPaintPacer::PaceMs);
                Form->RenderPacer()->Fire();
            }
            QCoreApplication::processEvents();
        }
        benchmark::DoNotOptimize(Form->PrivateView()->viewport()->grab());
        benchmark::DoNotOptimize(Form->RoomView()->viewport()->grab());
    }
    // A page shown whole is laid out in steps from the event loop: all of them taken, as a page the window
    // has shown for a while.
    void LaidOut()
    {
        for (TWebView* view : {Form->PrivateView(), Form->RoomView()})
            benchmark::DoNotOptimize(view->document()->documentLayout()->documentSize());
        QCoreApplication::processEvents();
    }
    int PageRows() const { return Form->PrivateView()->document()->blockCount(); }
    int RoomRows() const { return Form->RoomView()->document()->blockCount(); }
    bool Shows(const QString& text) const { return Form->PrivateView()->toPlainText().contains(text); }
    bool RoomShows(const QString& text) const { return Form->RoomView()->toPlainText().contains(text); }
    // The text that the last message from bob (Private, Room without a text) begins with.
    QString LastNews() const { return QStringLiteral("news %1 ").arg(FNextId); }
    // Edits made to the room page so far: a message that reached the page made one.
    int RoomRevision() const { return Form->RoomView()->document()->revision(); }
    bool PageWithinBound() const
    {
        return Form->PrivateView()->document()->characterCount() <= TTraderChatManager::PageChars;
    }

    bench::TRoadStation Road;
    TTraderChatForm* Form = nullptr;
    bool Stuck = false;

private:
    void Message(unsigned char type, const char* to, const AnsiString& text = AnsiString())
    {
        TIPString m;
        m.AddByte(type);
        m.AddInt(0);
        m.AddInt(++FNextId);
        m.AddDateTime(MorningAt(FNextId % 3600));
        for (const char* s : {"bob", to, "Navy", ""})
            m.AddString(s);
        m.AddString(text.isEmpty() ? "news " + AnsiString::number(FNextId) + " about the order that was filled just now"
                                   : text);
        Road.Dispatch(MsgTraderMessage, m);
    }

    TManualClock* FClock;
    int FNextId = 100000;
};

// One message timed from its dispatch to its page painted and laid out whole, one beat of the screen's pace
// after the last. The view lays out what a message moved in steps from the event loop after the paint, the
// rows out of sight included: the user's window pays for those steps too, so they are timed.
template <class TSend>
bench::TThreadClock::duration TimeMessage(TChatStation& chat, TManualClock& clock, TSend send)
{
    clock.AdvanceMs(TPaintPacer::PaceMs);
    const auto start = bench::TThreadClock::now();
    send();
    chat.Settle();
    chat.LaidOut();
    return bench::TThreadClock::now() - start;
}

// Fails the benchmark with `what`, or with the window's stall when it stalled, since that left its pages wrong.
void Fail(benchmark::State& state, const TChatStation& chat, const char* what)
{
    if (state.error_occurred())
        return;
    if (chat.Stuck)
        state.SkipWithError(("the chat window's pages were still due after " +
                             std::to_string(bench::TerminalWaitMs / 1000) + " s").c_str());
    else if (what)
        state.SkipWithError(what);
}

// Runs `body` with the chat window open on an application clock of its own, which steps one beat of the
// screen's pace before each message, so that every page is due at once and the benchmark measures the work,
// not the pace.
template <class TBody>
void WithChatOnManualClock(benchmark::State& state, TBody body)
{
    TManualClock clock;
    clock.Ticks = 1000000;
    SetAppClock(&clock);
    {
        TChatStation chat(&clock);
        if (!chat.Form || *chat.Road.Missing())
            state.SkipWithError("the chat window did not open");
        else
            body(chat, clock);
        Fail(state, chat, nullptr);
    }
    SetAppClock(nullptr);
}

void BM_ChatMessage_FullPrivatePage(benchmark::State& state)
{
    WithChatOnManualClock(state, [&state](TChatStation& chat, TManualClock& clock) {
        auto message = [&chat, &clock] { return TimeMessage(chat, clock, [&chat] { chat.Private(); }); };
        bench::TThreadClock::duration fullTime {}, smallTime {};
        bool ok = true;
        for (auto _ : state) {
            // Each page as a window shows it after a while: laid out whole.
            chat.Fill(FullPage);
            chat.LaidOut();
            message(); // the first message after a history: the page is in its steady state from here on
            fullTime += message();
            // A full page keeps its row count whether or not the message came: the message itself must show.
            ok = ok && chat.PageRows() == FullPage && chat.Shows(chat.LastNews());
            chat.Fill(SmallPage);
            chat.LaidOut();
            message();
            smallTime += message();
            ok = ok && chat.PageRows() == SmallPage + 2 && chat.Shows(chat.LastNews());
        }
        if (!ok)
            Fail(state, chat, "the page does not hold the rows of the ring and the message");
        const double full = std::chrono::duration<double>(fullTime).count();
        const double small = std::chrono::duration<double>(smallTime).count();
        const double n = static_cast<double>(state.iterations());
        state.counters["ratio_chat_full"] = small > 0 ? full / small : 0;
        state.counters["full_ms"] = full * 1000 / n;
        state.counters["small_ms"] = small * 1000 / n;
    });
}
BENCHMARK(BM_ChatMessage_FullPrivatePage)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(20));

// The history a server sends again at every join after a reconnection: the page shows its entries already,
// one ring slot further on, and one more is new. Measured: the page taking the history.
void BM_ChatHistoryAfterReconnection(benchmark::State& state)
{
    WithChatOnManualClock(state, [&state](TChatStation& chat, TManualClock& clock) {
        bench::TThreadClock::duration time {};
        bool ok = true;
        int first = 1;
        chat.Fill(FullPage, first);
        chat.LaidOut();
        for (auto _ : state) {
            ++first;
            time += TimeMessage(chat, clock, [&chat, first] { chat.Fill(FullPage, first); });
            ok = ok && chat.PageRows() == FullPage &&
                 chat.Shows(QStringLiteral("private row %1 ").arg(first + FullPage - 1)) &&
                 !chat.Shows(QStringLiteral("private row %1 ").arg(first - 1));
        }
        if (!ok)
            Fail(state, chat, "the page does not hold the rows of the history");
        state.counters["history_ms"] = std::chrono::duration<double>(time).count() * 1000 / static_cast<double>(state.iterations());
    });
}
BENCHMARK(BM_ChatHistoryAfterReconnection)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(10));

void BM_ChatRoomMessage_LongWord(benchmark::State& state)
{
    WithChatOnManualClock(state, [&state](TChatStation& chat, TManualClock& clock) {
        auto message = [&chat, &clock] { return TimeMessage(chat, clock, [&chat] { chat.Room(); }); };
        bench::TThreadClock::duration longTime {}, plainTime {};
        bool ok = true;
        for (auto _ : state) {
            for (const bool longWord : {true, false}) {
                chat.FillRoom(longWord);
                message();
                (longWord ? longTime : plainTime) += message();
                ok = ok && chat.RoomRows() == TTraderChatManager::RoomCapacity && chat.RoomShows(chat.LastNews());
            }
        }
        if (!ok)
            Fail(state, chat, "the room page does not hold the rows of the ring and the message");
        const double hostile = std::chrono::duration<double>(longTime).count();
        const double plain = std::chrono::duration<double>(plainTime).count();
        state.counters["ratio_room_long_word"] = plain > 0 ? hostile / plain : 0;
        state.counters["long_ms"] = hostile * 1000 / static_cast<double>(state.iterations());
    });
}
BENCHMARK(BM_ChatRoomMessage_LongWord)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(20));

void BM_ChatMarkupLines(benchmark::State& state)
{
    const TMarkupKind& kind = MarkupKinds[state.range(0)];
    state.SetLabel(kind.Name);
    const AnsiString line = MarkupLine(kind);
    WithChatOnManualClock(state, [&](TChatStation& chat, TManualClock& clock) {
        bench::TThreadClock::duration lineTime {}, pageTime {}, supportTime {};
        bool ok = true;
        int first = 1;
        chat.FillRoom(false);
        for (auto _ : state) {
            // The room keeps its 40 rows whether or not the line came: the line must have edited its page.
            const int roomBefore = chat.RoomRevision();
            lineTime += TimeMessage(chat, clock, [&chat, &line] { chat.Room(line); });
            ok = ok && chat.RoomRevision() != roomBefore;
            // A history of other entries each time: the page is built whole.
            first += MarkupPageLines;
            pageTime += TimeMessage(chat, clock, [&chat, &line, first] {
                chat.Road.Dispatch(MsgTraderPrivateHistory, PrivateHistoryOf(MarkupPageLines, first, line));
            });
            // The page keeps the newest lines within its characters: of lines of 60 KB of markup, a few.
            const int rows = chat.PageRows();
            ok = ok && rows >= 1 && rows <= MarkupPageLines && chat.PageWithinBound() &&
                 chat.Form->PrivateView()->toPlainText().contains(QStringLiteral("%1 ").arg(first + MarkupPageLines - 1));
            // The support desk's line on that page.
            supportTime += TimeMessage(chat, clock, [&chat, &line, first] { chat.Support(first, line); });
            ok = ok && chat.PageRows() >= 1 && chat.PageRows() <= rows + 1 && chat.PageWithinBound() &&
                 chat.Shows(QStringLiteral("Support line %1 ").arg(first));
        }
        if (!ok)
            Fail(state, chat, "the room or private page does not hold the lines of the room, the history and the desk");
        const double n = static_cast<double>(state.iterations());
        state.counters["markup_line_ms"] = std::chrono::duration<double>(lineTime).count() * 1000 / n;
        state.counters["markup_page_ms"] = std::chrono::duration<double>(pageTime).count() * 1000 / n;
        state.counters["support_line_ms"] = std::chrono::duration<double>(supportTime).count() * 1000 / n;
        // The rows on the page at the end, the last rebuild's and the desk's line: a loop that built nothing shows 0.
        state.counters["page_rows"] = chat.PageRows();
    });
}
BENCHMARK(BM_ChatMarkupLines)->DenseRange(0, std::size(MarkupKinds) - 1)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

// A widget's page as the user waits for it: what is due in the event loop taken, the view painted and its
// document laid out whole.
// `count`, when given, counts the paints the event loop gave the viewport, and not the grabbed picture's.
void Painted(QAbstractScrollArea* view, QTextDocument* document, TPaintCount* count = nullptr)
{
    QCoreApplication::processEvents();
    if (count)
        count->Grabbing = true;
    const QPixmap picture = view->viewport()->grab();
    if (count)
        count->Grabbing = false;
    benchmark::DoNotOptimize(picture);
    benchmark::DoNotOptimize(document->documentLayout()->documentSize());
    QCoreApplication::processEvents();
}

// The real main window, its administrator chat window opened by the dispatcher with the first line.
// The conversation keeps its newest lines within TChatForm::ConversationChars characters: 15 lines of 60 KB
// stay within it, 50 cross it.
constexpr int AdminPageLines = 15;
// 22 cross the bound too, in a brief run.
const int AdminCrossingLines = bench::Brief() ? 22 : 50;

void BM_AdminChatBulkyLines(benchmark::State& state)
{
    const TMarkupKind& kind = MarkupKinds[state.range(0)];
    state.SetLabel(kind.Name);
    bench::TRoadStation road(bench::TRoadStation::TOptions {0, 0, 0, 0});
    int n = 0;
    // Message 35: one filler character, then the text; a line repeating the last is dropped, so each differs.
    auto line = [&road, &n, &kind] {
        TIPString m;
        m.AddString("x" + AnsiString::number(++n) + " " + MarkupLine(kind));
        road.Dispatch(MsgAdminNotice, m);
    };
    line();
    auto* form = qobject_cast<TChatForm*>(road.Station->Forms().FirstForm(wkChat));
    if (!form || *road.Missing()) {
        state.SkipWithError("the chat window did not open");
        return;
    }
    QTextEdit* view = form->DialogWin();
    QTextDocument* document = view->document();
    const auto shows = [view](int number) { return view->toPlainText().contains(QStringLiteral("]: %1 ").arg(number)); };
    // The timed lines, and the paints the shown window's event loop gave the conversation for them: each
    // timed page must have been painted there, as the user sees it, not only grabbed.
    TPaintCount viewPaints(view->viewport());
    int paints = 0, lines = 0;
    bool painted = true;
    const auto timed = [&](const auto& send) {
        const int paintsBefore = viewPaints.Paints, linesBefore = n;
        const auto start = bench::TThreadClock::now();
        send();
        Painted(view, document, &viewPaints);
        const auto time = bench::TThreadClock::now() - start;
        paints += viewPaints.Paints - paintsBefore;
        painted = painted && viewPaints.Paints > paintsBefore;
        lines += n - linesBefore;
        return time;
    };
    // `count` lines onto an empty conversation, timed to their page painted and laid out.
    const auto page = [&](int count) {
        form->ForgetAccount();
        Painted(view, document);
        return timed([&] {
            for (int i = 0; i < count; ++i)
                line();
        });
    };
    bench::TThreadClock::duration lineTime {}, pageTime {}, crossingTime {};
    bool lineOk = true, pageOk = true, crossingOk = true;
    int crossingRows = 0;
    for (auto _ : state) {
        form->ForgetAccount();
        line();
        Painted(view, document);
        lineTime += timed(line);
        lineOk = lineOk && document->blockCount() == 2 && shows(n);

        // Within the bound: every line of the page stays.
        pageTime += page(AdminPageLines);
        pageOk = pageOk && document->blockCount() == AdminPageLines && shows(n - AdminPageLines + 1) && shows(n) &&
                 document->characterCount() <= TChatForm::ConversationChars;

        // Across it: the newest lines that fit stay, and no more of the oldest go than the bound asks.
        crossingTime += page(AdminCrossingLines);
        crossingRows = document->blockCount();
        crossingOk = crossingOk && shows(n) && !shows(n - AdminCrossingLines + 1) && crossingRows > 1 &&
                     document->characterCount() <= TChatForm::ConversationChars &&
                     document->characterCount() + document->lastBlock().length() > TChatForm::ConversationChars;
    }
    if (!view->isVisible() || !painted)
        state.SkipWithError("the chat window was not painted for every timed page");
    else if (!lineOk)
        state.SkipWithError("the chat window does not show the line");
    else if (!pageOk)
        state.SkipWithError("the chat window does not show every line of a page within the bound");
    else if (!crossingOk)
        state.SkipWithError("the chat window does not keep the newest lines within the bound");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["admin_line_ms"] = std::chrono::duration<double>(lineTime).count() * 1000 / iterations;
    state.counters["admin_page_ms"] = std::chrono::duration<double>(pageTime).count() * 1000 / iterations;
    state.counters["admin_crossing_ms"] = std::chrono::duration<double>(crossingTime).count() * 1000 / iterations;
    state.counters["paints"] = paints;
    state.counters["lines"] = lines;
    // The rows the crossing page kept: a page that dropped everything, or nothing, shows here.
    state.counters["crossing_rows"] = crossingRows;
}
BENCHMARK(BM_AdminChatBulkyLines)->DenseRange(0, std::size(MarkupKinds) - 1)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

// The real main window with its news body window, the bodies coming through the dispatcher (message 65).
void BM_NewsBulkyBodies(benchmark::State& state)
{
    const TMarkupKind& kind = MarkupKinds[state.range(0)];
    state.SetLabel(kind.Name);
    bench::TRoadStation road(bench::TRoadStation::TOptions {0, 0, 0, 0});
    road.Station->NewsBodyType = 1;
    TIPString sections;
    sections.AddString("Main;");
    road.Dispatch(MsgNewsSections, sections);
    TIPString headlines;
    for (int id = 1; id <= 2; ++id) {
        headlines.AddByte(0);
        headlines.AddInt(id);
        headlines.AddString("Headline " + AnsiString::number(id));
        headlines.AddDateTime(MorningAt(id));
    }
    road.Dispatch(MsgNewsHeadlines, headlines);
    road.Station->OpenForm(wkNewsBody, true);
    auto* form = qobject_cast<TNewsBodyForm*>(road.Station->Forms().FirstForm(wkNewsBody));
    if (!form || *road.Missing()) {
        state.SkipWithError("the news body window did not open");
        return;
    }
    TWebView* view = form->WebView();
    int n = 0;
    auto body = [&road, &n](int id, const AnsiString& text) {
        TIPString m;
        m.AddByte(0);
        m.AddInt(id);
        m.AddByte(1);
        m.AddString("<html><body><p>" + AnsiString::number(++n) + " " + text + "</p></body></html>");
        road.Dispatch(MsgNewsBody, m);
    };
    const AnsiString line = MarkupLine(kind);
    AnsiString page;
    for (int i = 0; i < MarkupPageLines; ++i)
        page += "<p>" + line + "</p>";
    bench::TThreadClock::duration bodyTime {}, pageTime {};
    // The paints the shown window's event loop gave the body for the timed bodies, not the grabbed pictures:
    // each timed body must have been painted there, as the user sees it.
    TPaintCount viewPaints(view->viewport());
    int paints = 0;
    bool ok = true, painted = true;
    const auto timed = [&](const AnsiString& text) {
        body(2, "small");
        Painted(view, view->document(), &viewPaints);
        const int paintsBefore = viewPaints.Paints;
        const auto start = bench::TThreadClock::now();
        body(1, text);
        Painted(view, view->document(), &viewPaints);
        const auto time = bench::TThreadClock::now() - start;
        paints += viewPaints.Paints - paintsBefore;
        painted = painted && viewPaints.Paints > paintsBefore;
        return time;
    };
    for (auto _ : state) {
        bodyTime += timed(line);
        ok = ok && view->isVisible() && view->toPlainText().startsWith(QStringLiteral("%1 ").arg(n));
        pageTime += timed(page);
        ok = ok && view->toPlainText().startsWith(QStringLiteral("%1 ").arg(n));
    }
    if (!ok)
        state.SkipWithError("the news body window does not show the body");
    else if (!painted)
        state.SkipWithError("the news body window was not painted for every timed body");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["news_body_ms"] = std::chrono::duration<double>(bodyTime).count() * 1000 / iterations;
    state.counters["news_page_ms"] = std::chrono::duration<double>(pageTime).count() * 1000 / iterations;
    state.counters["paints"] = paints;
    state.counters["bodies"] = n;
}
BENCHMARK(BM_NewsBulkyBodies)->DenseRange(0, std::size(MarkupKinds) - 1)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

void BM_ChatSupportFlood(benchmark::State& state)
{
    constexpr int PerSecond = 120;
    // Two seconds of it in a brief run.
    const qint64 RunMs = bench::Brief() ? 2000 : 10000;
    TChatStation chat;
    if (!chat.Form || *chat.Road.Missing()) {
        state.SkipWithError("the chat window did not open");
        return;
    }
    double longest = 0;
    int sent = 0, paints = 0;
    // What the window took of the flood, and the paints its private page got while it came.
    bench::TRowCount desk(chat.Road.Station->Session().Dispatcher(), MsgTraderSupport);
    TPaintCount pagePaints(chat.Form->PrivateView()->viewport());
    for (auto _ : state) {
        chat.Fill(FullPage);
        chat.LaidOut();
        const int paintsBefore = pagePaints.Paints;
        QElapsedTimer clock;
        QEventLoop loop;
        // The flood: every message whose time has come, sent from a timer as the socket would bring them.
        QTimer flood;
        flood.setTimerType(Qt::PreciseTimer);
        flood.setInterval(1000 / PerSecond);
        QObject::connect(&flood, &QTimer::timeout, [&] {
            const qint64 due = std::min(clock.elapsed(), RunMs) * PerSecond / 1000;
            while (sent < due)
                chat.Support(sent++);
            if (clock.elapsed() >= RunMs)
                loop.quit();
        });
        // A timer of no interval fires at every turn of the loop: the longest time between two of its calls
        // is the longest the window did not answer.
        qint64 lastTurn = 0;
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - lastTurn) / 1e6);
            lastTurn = now;
        });
        clock.start();
        flood.start();
        turn.start();
        loop.exec();
        flood.stop();
        turn.stop();
        paints += pagePaints.Paints - paintsBefore;
        chat.Settle();
    }
    if (chat.Stuck || !chat.Shows(QStringLiteral("Support line %1 ").arg(sent - 1)) || chat.PageRows() != FullPage)
        Fail(state, chat, "the page does not show the flood");
    else if (desk.Handled != sent || paints == 0)
        state.SkipWithError(("the window took " + std::to_string(desk.Handled) + " of " + std::to_string(sent) +
                             " messages and its page was painted " + std::to_string(paints) + " times during the flood")
                                .c_str());
    state.counters["chat_flood_stall_ms"] = longest;
    state.counters["messages"] = desk.Handled;
    state.counters["page_paints"] = paints;
}
BENCHMARK(BM_ChatSupportFlood)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(1));

void BM_ChatEvenSupportFlood(benchmark::State& state)
{
    constexpr int PerSecond = 100;
    constexpr int Messages = 5 * PerSecond;
    constexpr int TailMs = 3 * TPaintPacer::PaceMs;
    TChatStation chat;
    bench::TBrokerThread broker;
    if (!chat.Form || *chat.Road.Missing() || !broker.Listening) {
        state.SkipWithError("the chat window or the broker did not open");
        return;
    }
    TSession& session = chat.Road.Station->Session();
    quint16 port = 0;
    broker.Run([&] { port = broker.Broker->Port(); });
    TLinkTarget target;
    target.ServerHost = "127.0.0.1";
    target.ServerPort = QByteArray::number(port);
    if (!session.Client().Connect(target)) {
        state.SkipWithError("the terminal did not connect");
        return;
    }
    {
        QEventLoop loop;
        QTimer check;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (session.ConnectionState == csAuthorising || waited.hasExpired(bench::TerminalWaitMs))
                loop.quit();
        });
        check.start(5);
        loop.exec();
    }
    if (session.ConnectionState != csAuthorising) {
        state.SkipWithError(("the terminal did not reach its login within " + std::to_string(bench::TerminalWaitMs / 1000) +
                             " s (connection state " + std::to_string(int(session.ConnectionState)) + ")").c_str());
        return;
    }
    session.ConnectionState = csOnline;
    bool joined = false;
    broker.Run([&] {
        if (TBrokerSession* s = broker.Broker->Session()) {
            TBrokerTrader demo;
            demo.Nick = "demo";
            demo.Id = 7;
            demo.Session = s;
            demo.Terminal = true;
            BrokerChat(*broker.Broker).Traders.append(demo);
            joined = true;
        }
    });
    if (!joined) {
        state.SkipWithError("the broker did not take the terminal");
        return;
    }
    // The desk's lines the terminal took (its other messages, such as the login's answer, are not counted),
    // and the paints of the private page's view: the flood is painted at the screen's pace, not per message.
    auto desk = std::make_unique<bench::TRowCount>(session.Dispatcher(), MsgTraderSupport);
    TPaintCount paints(chat.Form->PrivateView()->viewport());
    double busy = 0, seconds = 0;
    int paintsTimed = 0, taken = 0;
    int next = 0;
    for (auto _ : state) {
        chat.Fill(FullPage);
        chat.LaidOut();
        const int first = next, expected = desk->Handled + Messages;
        next += Messages;
        // The desk writes one message at a time on an even beat, each in a write of its own.
        std::atomic<bool> sent {false};
        auto flood = std::make_unique<QTimer>();
        flood->setTimerType(Qt::PreciseTimer);
        flood->setInterval(1000 / PerSecond);
        flood->moveToThread(broker.FContext.thread());
        QElapsedTimer wall;
        int n = first;
        QObject::connect(flood.get(), &QTimer::timeout, &broker.FContext, [&] {
            BrokerChat(*broker.Broker).DeskSays("demo", "Support line " + AnsiString::number(n) + " about the margin of the account");
            if (++n == first + Messages) {
                flood->stop();
                sent = true;
            }
        });
        QEventLoop loop;
        bool done = false, stalled = false;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (!done && sent && desk->Handled >= expected) {
                done = true;
                QTimer::singleShot(TailMs, &loop, [&loop] { loop.quit(); });
            } else if (!done && wall.hasExpired(bench::TerminalWaitMs)) {
                // The terminal has stopped taking the desk's messages: the run measures nothing more.
                stalled = true;
                loop.quit();
            }
        });
        check.start(TPaintPacer::PaceMs);
        const int paintsBefore = paints.Paints;
        const auto start = bench::TThreadClock::now();
        wall.start();
        QMetaObject::invokeMethod(flood.get(), [&flood] { flood->start(); }, Qt::QueuedConnection);
        loop.exec();
        busy += std::chrono::duration<double>(bench::TThreadClock::now() - start).count();
        paintsTimed += paints.Paints - paintsBefore;
        taken += desk->Handled - (expected - Messages);
        seconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;
        check.stop();
        int sentByDesk = 0;
        broker.Run([&flood, &sentByDesk, &n, first] {
            flood.reset();
            sentByDesk = n - first;
        });
        if (stalled) {
            const std::string seen = "the terminal stopped taking the desk's messages: after " +
                                     std::to_string(bench::TerminalWaitMs / 1000) + " s the desk had sent " +
                                     std::to_string(sentByDesk) + " of " + std::to_string(Messages) + ", the terminal had taken " +
                                     std::to_string(desk->Handled - (expected - Messages)) + ", and " +
                                     std::to_string(bench::UnreadBytes(session.Client().Socket())) +
                                     " bytes waited unread on its link";
            state.SkipWithError(seen.c_str());
            break;
        }
        chat.Settle();
    }
    desk.reset();
    if (!state.error_occurred() &&
        (chat.Stuck || !chat.Shows(QStringLiteral("Support line %1 ").arg(next - 1)) || chat.PageRows() != FullPage))
        Fail(state, chat, "the page does not show the flood");
    else if (!state.error_occurred() && paintsTimed == 0)
        state.SkipWithError("the private page was not painted while the flood came");
    state.counters["chat_even_flood_busy"] = seconds > 0 ? busy / seconds : 0;
    state.counters["messages"] = taken;
    state.counters["messages_per_s"] = seconds > 0 ? taken / seconds : 0;
    state.counters["page_paints_per_s"] = seconds > 0 ? paintsTimed / seconds : 0;
    session.Client().CloseConnection();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ChatEvenSupportFlood)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
