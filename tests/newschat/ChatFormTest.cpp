// The administrator chat window against a recording main window: what goes out as message 33, what the
// echo, the administrator's lines and the time-out show, and the log they leave.
#include "connection/MsgCodes.h"
#include "forms/WebView.h"
#include "newschat/AdminChatHost.h"
#include "newschat/ChatForm.h"
#include "platform/DateTime.h"
#include "platform/Sound.h"
#include "platform/Codepage.h"
#include "support/CopiedFlavours.h"
#include "support/HostileLines.h"
#include "support/LongWordRows.h"
#include "support/TempHome.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class TRecordingChatHost : public TAdminChatHost
{
public:
    explicit TRecordingChatHost(QString home) : Home(std::move(home)) {}

    AnsiString UserName() const override { return Login; }
    TDateTime ServerTime() const override { return Now; }
    void SendToServer(const TIPString& message) override { Sent.push_back(message); }
    AnsiString& LastAdminText() override { return Last; }
    QString HomeFolder() const override { return Home; }
    bool AdminChatYell() const override { return Yell; }
    void BringToFront() override { ++Raised; }
    void AddSysLog(const AnsiString& line) override { Log.push_back(line); }
    void ShowProperties(int, std::function<void()>) override {}

    QString Home;
    AnsiString Login = "demo";
    TDateTime Now = EncodeDateTime(2026, 12, 9, 10, 15, 30);
    AnsiString Last;
    bool Yell = true;
    int Raised = 0;
    std::vector<TIPString> Sent;
    std::vector<AnsiString> Log;
};

TIPString AdminLine(const AnsiString& wire)
{
    TIPString m;
    m.AddString(wire);
    return m;
}

class ChatFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSoundRequests();
        SetSoundPlayback(false);
        Form = std::make_unique<TChatForm>(&Host, wkChat);
        Form->show();
    }
    void TearDown() override { SetSoundPlayback(true); }

    void Type(const QString& text) { Form->EditWin()->setPlainText(text); }
    QString Log() const { return ReadChatLog(ChatLogPath(Home.Path(), Host.Login)); }

    TTempHome Home;
    TRecordingChatHost Host {Home.Path()};
    std::unique_ptr<TChatForm> Form;
};

TEST_F(ChatFormTest, EmptyInputSendsNothing)
{
    Form->BtnSendClick();
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_FALSE(Form->IsSending());
}

TEST_F(ChatFormTest, LineGoesOutWithLoginAndOneFillerCharacter)
{
    Type(QStringLiteral("Где мой ордер?"));
    QTest::keyClick(Form->EditWin(), Qt::Key_Return);
    ASSERT_EQ(Host.Sent.size(), 1u);
    TIPString m = Host.Sent[0];
    EXPECT_EQ(m.ReadByte(), MsgUserChat);
    EXPECT_EQ(m.ReadString(), "demo");
    const AnsiString line = m.ReadString();
    ASSERT_GE(line.size(), 2);
    const auto filler = static_cast<unsigned char>(line[0]);
    EXPECT_GE(filler, 0x61);
    EXPECT_LE(filler, 0x80);
    EXPECT_EQ(line.mid(1), "\xc3\xe4\xe5 \xec\xee\xe9 \xee\xf0\xe4\xe5\xf0?");
    // Locked until the echo.
    EXPECT_FALSE(Form->EditWin()->isEnabled());
    EXPECT_FALSE(Form->BtnSend()->isEnabled());
    EXPECT_TRUE(Form->IsSending());
}

TEST_F(ChatFormTest, FillerCharactersStayInTheirRange)
{
    for (int i = 0; i < 500; ++i) {
        const auto c = static_cast<unsigned char>(TChatForm::FillerCharacter());
        ASSERT_GE(c, 0x61);
        ASSERT_LE(c, 0x80);
    }
}

TEST_F(ChatFormTest, EchoShowsAndLogsTheLineOnceAndUnlocks)
{
    Type(QStringLiteral("hello desk"));
    Form->BtnSendClick();
    Form->OnMessageSent();
    Form->OnMessageSent(); // a second echo has nothing left to show
    EXPECT_EQ(Form->DialogWin()->toPlainText(), QStringLiteral("demo[10:15:30]: hello desk"));
    EXPECT_EQ(Log(), QStringLiteral("demo[09.12.2026|10:15:30]: hello desk"));
    EXPECT_TRUE(Form->EditWin()->toPlainText().isEmpty());
    EXPECT_TRUE(Form->EditWin()->isEnabled());
    EXPECT_FALSE(Form->IsSending());
    EXPECT_EQ(Form->StatusText(0), QStringLiteral("OK"));
}

TEST_F(ChatFormTest, AdministratorRepeatShowsOnceAndAgainAfterTheTextIsForgotten)
{
    Form->OnAdminMessage(AdminLine("xFilled at 1.0850"));
    Form->OnAdminMessage(AdminLine("yFilled at 1.0850")); // another filler, same text
    EXPECT_EQ(Form->DialogWin()->toPlainText(), QStringLiteral("Admin[10:15:30]: Filled at 1.0850"));
    EXPECT_EQ(Host.Last, "Filled at 1.0850");
    EXPECT_EQ(SoundRequestCount(), 1);
    EXPECT_TRUE(LastSoundRequest().endsWith(QStringLiteral("/MessageCome.wav")));
    EXPECT_EQ(Host.Raised, 1);
    // The main window empties the text when the connection ends.
    Host.Last.clear();
    Host.Yell = false;
    Form->OnAdminMessage(AdminLine("xFilled at 1.0850"));
    EXPECT_EQ(Form->DialogWin()->toPlainText().count(QStringLiteral("Filled at 1.0850")), 2);
    EXPECT_EQ(SoundRequestCount(), 1);
    EXPECT_EQ(Log().count(QLatin1Char('\n')), 1);
}

TEST_F(ChatFormTest, TheConversationKeepsItsNewestLinesWithinItsBounds)
{
    Host.Yell = false;
    const int lines = TChatForm::ConversationLines + 20;
    for (int i = 0; i < lines; ++i)
        Form->OnAdminMessage(AdminLine("xLine " + AnsiString::number(i)));
    const QTextDocument* document = Form->DialogWin()->document();
    EXPECT_EQ(document->blockCount(), TChatForm::ConversationLines);
    EXPECT_TRUE(document->firstBlock().text().endsWith(QStringLiteral(": Line 20")));
    EXPECT_TRUE(document->lastBlock().text().endsWith(QStringLiteral(": Line %1").arg(lines - 1)));
    // Lines of 60 KB: the characters are bounded as well, and the newest line stays whole.
    const int bulky = TChatForm::ConversationChars / 60000 + 4;
    for (int i = 0; i < bulky; ++i)
        Form->OnAdminMessage(AdminLine("xBulky " + AnsiString::number(i) + " " + AnsiString(60000, 'W')));
    EXPECT_LE(document->characterCount(), TChatForm::ConversationChars);
    EXPECT_GT(document->characterCount(), TChatForm::ConversationChars / 2);
    EXPECT_TRUE(document->lastBlock().text().contains(QStringLiteral("Bulky %1 ").arg(bulky - 1)));
    EXPECT_EQ(document->lastBlock().text().count(QLatin1Char('W')), 60000);
    EXPECT_FALSE(Form->DialogWin()->toPlainText().contains(QStringLiteral("Bulky 0 ")));
    // The log keeps every line.
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("]: Line 0\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Bulky 0 ")));
}

TEST_F(ChatFormTest, ALineOfOneLongWordWrapsAndCopiesWhole)
{
    // A word of 60,000 characters wraps into rows of the conversation's width; the document holds it as it came.
    const QString word(60000, QLatin1Char('W'));
    Form->OnAdminMessage(AdminLine("x" + QtToAnsi(word)));
    Form->grab();
    const QString line = QStringLiteral("Admin[10:15:30]: ") + word;
    const QTextBlock block = Form->DialogWin()->document()->firstBlock();
    ASSERT_TRUE(block.layout());
    const int perRow = Form->DialogWin()->viewport()->width() / QFontMetrics(Form->DialogWin()->font()).horizontalAdvance(QLatin1Char('W'));
    EXPECT_GE(block.layout()->lineCount(), 60000 / (perRow + 1));
    EXPECT_EQ(block.text(), line);
    Form->DialogWin()->selectAll();
    Form->DialogWin()->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), line);
    EXPECT_TRUE(Log().contains(word)) << "the log keeps the line as it came";
}

// A long word was shown with a short row before each break the view put in every 64 characters (about 54, 10,
// 54, 10 ... at the default width): its rows end at the conversation's width only, at any width.
TEST_F(ChatFormTest, ALongWordWrapsAtTheConversationsWidthOnly)
{
    QString hex;
    for (int i = 0; i < 150; ++i)
        hex += QLatin1Char("0123456789abcdef"[(i * 7 + i / 16) % 16]);
    const struct
    {
        const char* Name;
        QString Before;
        QString Word;
    } lines[] = {
        {"a reference token", QStringLiteral("Ref: "), hex},
        {"a word of 30,000 characters", QString(), QString(30000, QLatin1Char('x'))},
    };
    int sent = 0;
    for (const int width : {0, 517}) {
        if (width > 0)
            Form->resize(width, Form->height());
        for (const auto& line : lines) {
            SCOPED_TRACE(std::string(line.Name) + " at width " + std::to_string(Form->width()));
            Form->ForgetAccount();
            Form->OnAdminMessage(AdminLine("x" + AnsiString::number(++sent) + " " + QtToAnsi(line.Before + line.Word)));
            Form->grab();
            EXPECT_TRUE(WrapsAtPageWidthOnly(Form->DialogWin()->document(), line.Word));
        }
    }
}

// Hexadecimal characters, a different run for each seed.
QString HexWord(int length, int seed)
{
    QString hex;
    hex.reserve(length);
    for (int i = 0; i < length; ++i)
        hex += QLatin1Char("0123456789abcdef"[(i * 7 + i / 16 + seed * 5) % 16]);
    return hex;
}

// The breaks that wrapped long words were characters of the conversation: the HTML, markdown and word
// processor's flavours of a copy carried one before every character of a token past its 64th.
TEST_F(ChatFormTest, ACopyHoldsTheLineAsItCameInEveryFlavour)
{
    const QString token = HexWord(150, 1);
    const QString word(30000, QLatin1Char('x'));
    const struct
    {
        const char* Name;
        QString Line;
        QString Token;
    } lines[] = {
        {"a reference token", QStringLiteral("Ref: ") + token, token},
        {"a word of 30,000 characters", word, word},
        {"words and a token", QStringLiteral("Pay to ") + token + QStringLiteral(" today, please"), token},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.Name);
        Form->ForgetAccount();
        Host.Last.clear();
        Form->OnAdminMessage(AdminLine("x" + QtToAnsi(c.Line)));
        Form->grab();
        EXPECT_TRUE(EveryFlavourHolds(Form->DialogWin(), QStringLiteral("Admin[10:15:30]: ") + c.Line, {c.Token}));
    }
}

// The breaks counted against the conversation's bound: of twenty lines of 50,000 characters in one word
// (Ref00 to Ref19) the conversation kept the newest ten, of the same lines with blanks all but the first.
TEST_F(ChatFormTest, TheBoundCountsTheLinesAsTheyCame)
{
    constexpr int Lines = 20, Length = 50000;
    const auto line = [](int i) { return QStringLiteral("Ref%1: ").arg(i, 2, 10, QLatin1Char('0')) + HexWord(Length, i); };
    for (int i = 0; i < Lines; ++i)
        Form->OnAdminMessage(AdminLine("x" + QtToAnsi(line(i))));
    Form->grab();
    QTextDocument* document = Form->DialogWin()->document();
    // Twenty lines are 500 characters past the bound: the oldest goes, and no more.
    EXPECT_EQ(document->firstBlock().text(), QStringLiteral("Admin[10:15:30]: ") + line(1));
    EXPECT_EQ(document->blockCount(), Lines - 1);
    EXPECT_LE(document->characterCount(), TChatForm::ConversationChars);
    EXPECT_EQ(document->lastBlock().text(), QStringLiteral("Admin[10:15:30]: ") + line(Lines - 1));
}

// While the conversation held a word of over 1,000 characters it wrapped anywhere: every later line broke
// inside its words ("sentence of pl" / "ain words", "переносить" / "ся") for the rest of the session.
TEST_F(ChatFormTest, OrdinaryWordsWrapWholeWhateverLongWordTheConversationHolds)
{
    int sent = 0;
    for (const int width : {0, 517}) {
        if (width > 0)
            Form->resize(width, Form->height());
        for (const TLongWordCase& place : LongWordCases()) {
            for (const TPlainSentence& sentence : PlainSentences()) {
                SCOPED_TRACE(std::string(place.Name) + " of " + std::to_string(place.Length) + ", " + sentence.Name +
                             " at width " + std::to_string(Form->width()));
                const QString word = place.Word();
                Form->ForgetAccount();
                QStringList lines = LongWordLines(place, QStringLiteral("Ref: ") + word, sentence.Text);
                lines << QString::number(++sent) + QLatin1Char(' ') + sentence.Text;
                QStringList shown;
                for (const QString& line : lines) {
                    Host.Last.clear();
                    Form->OnAdminMessage(AdminLine("x" + QtToAnsi(line)));
                    shown << QStringLiteral("Admin[10:15:30]: ") + line;
                    // The newest line takes its rows in the conversation's height, and nothing is wider.
                    QTextDocument* document = Form->DialogWin()->document();
                    const auto measured = [document] {
                        const QRectF last = document->documentLayout()->blockBoundingRect(document->lastBlock());
                        return last.bottom() <= document->size().height() + 0.5 &&
                               document->size().width() <= document->textWidth() + 0.5;
                    };
                    EXPECT_TRUE(QTest::qWaitFor(measured, 5000)) << "the document measures " << document->size().width()
                                                                 << " x " << document->size().height();
                }
                Form->grab();
                QTextDocument* document = Form->DialogWin()->document();
                EXPECT_TRUE(WordsStayWhole(document, sentence.Text));
                EXPECT_EQ(Form->DialogWin()->horizontalScrollBar()->maximum(), 0) << "nothing reaches past the width";
                if (place.Place != TLongWordPlace::None) {
                    EXPECT_TRUE(WrapsAtPageWidthOnly(document, word));
                }
                EXPECT_TRUE(EveryFlavourHolds(Form->DialogWin(), shown.join(QLatin1Char('\n')),
                                              place.Place == TLongWordPlace::None ? QStringList() : QStringList {word}));
            }
        }
    }
}

TEST_F(ChatFormTest, EighthTickWithoutEchoShowsTheErrorAndKeepsTheText)
{
    Type(QStringLiteral("are you there?"));
    Form->BtnSendClick();
    for (int tick = 1; tick < TChatForm::EchoTimeoutTicks; ++tick) {
        Form->SendTimerTimer();
        ASSERT_TRUE(Form->IsSending()) << "tick " << tick;
    }
    Form->SendTimerTimer();
    EXPECT_FALSE(Form->IsSending());
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_EQ(Form->StatusText(1), QStringLiteral("Error"));
    EXPECT_EQ(Form->EditWin()->toPlainText(), QStringLiteral("are you there?"));
    EXPECT_TRUE(Form->EditWin()->isEnabled());

    // Every line gets the whole eight ticks, also after an echo that came in the middle of the count.
    Form->BtnSendClick();
    for (int tick = 0; tick < 3; ++tick)
        Form->SendTimerTimer();
    Form->OnMessageSent();
    Type(QStringLiteral("next"));
    Form->BtnSendClick();
    for (int tick = 1; tick < TChatForm::EchoTimeoutTicks; ++tick)
        Form->SendTimerTimer();
    EXPECT_TRUE(Form->IsSending());
}

TEST_F(ChatFormTest, LateEchoLogsTheLineThatWasSentNotWhatTheBoxHoldsNow)
{
    Type(QStringLiteral("first try"));
    Form->BtnSendClick();
    for (int tick = 0; tick < TChatForm::EchoTimeoutTicks; ++tick)
        Form->SendTimerTimer();
    Type(QStringLiteral("something new"));
    Form->OnMessageSent();
    EXPECT_EQ(Log(), QStringLiteral("demo[09.12.2026|10:15:30]: first try"));
    EXPECT_EQ(Form->EditWin()->toPlainText(), QStringLiteral("something new"));
    // The same text left in the box is taken as sent.
    Type(QStringLiteral("second"));
    Form->BtnSendClick();
    for (int tick = 0; tick < TChatForm::EchoTimeoutTicks; ++tick)
        Form->SendTimerTimer();
    Form->OnMessageSent();
    EXPECT_TRUE(Form->EditWin()->toPlainText().isEmpty());
}

TEST_F(ChatFormTest, TypingPastTheLimitIsTakenOnlyOverASelection)
{
    Type(QString(TChatForm::MaxInputLength + 1, QLatin1Char('a')));
    Form->EditWin()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Form->EditWin(), QStringLiteral("bc"));
    QTest::keyClick(Form->EditWin(), Qt::Key_Return);
    EXPECT_EQ(Form->EditWin()->toPlainText().size(), TChatForm::MaxInputLength + 1);
    EXPECT_TRUE(Host.Sent.empty());
    Form->EditWin()->selectAll();
    QTest::keyClicks(Form->EditWin(), QStringLiteral("z"));
    EXPECT_EQ(Form->EditWin()->toPlainText(), QStringLiteral("z"));
}

TEST_F(ChatFormTest, ServerLinesShowAsSentAndLoadNothing)
{
    TResourceProbe probe;
    THostileLines hostile(Home.Path());
    QStringList shown;
    for (const QString& line : hostile.Lines) {
        Form->OnAdminMessage(AdminLine("x" + QtToAnsi(line)));
        shown.append(QStringLiteral("Admin[10:15:30]: ") + line);
    }
    // The user's own line comes back through the echo the same way.
    Type(hostile.Lines.last());
    Form->BtnSendClick();
    Form->OnMessageSent();
    shown.append(QStringLiteral("demo[10:15:30]: ") + hostile.Lines.last());
    // Laid out and painted as the user sees it.
    Form->grab();
    EXPECT_EQ(Form->DialogWin()->toPlainText().toStdString(),
              shown.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(MarkupIn(Form->DialogWin()->document()).join(QLatin1Char('|')).toStdString(), "");
    EXPECT_EQ(hostile.Opened().join(QLatin1Char('|')).toStdString(), "");
    EXPECT_EQ(probe.Asked.join(QLatin1Char('|')).toStdString(), "");
    // The log keeps the same words.
    EXPECT_TRUE(Log().endsWith(hostile.Lines.last()));
}

TEST_F(ChatFormTest, LoginThatCouldLeaveTheFolderStaysInIt)
{
    Host.Login = "../../evil";
    Form->OnAdminMessage(AdminLine("xhi"));
    const QString path = ChatLogPath(Home.Path(), Host.Login);
    EXPECT_EQ(path, Home.Path() + QStringLiteral("/ChatStatistics/..%2F..%2Fevil.rtf"));
    EXPECT_EQ(ReadChatLog(path), QStringLiteral("Admin[09.12.2026|10:15:30]: hi"));
}

} // namespace
