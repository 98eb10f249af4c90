// The traders' chat window on real widgets, with the main window's side recorded: modes, pages, the
// traders' list, sending with its lock and time-out, recipients and "PrivLogins.dat", the dialogs and
// closing.
#include "newschat/TraderChatForm.h"

#include "forms/ColorCombo.h"
#include "forms/WebView.h"
#include "newschat/ChatDialogs.h"
#include "newschat/ChatPages.h"
#include "newschat/ChatHostDouble.h"
#include "newschat/TraderChatManager.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/PaintPacer.h"
#include "support/CopiedFlavours.h"
#include "support/LongWordRows.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QClipboard>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct TSent
{
    int Code = 0;
    TIPString Body;
};

class TraderChatWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSessionTimer::RealTime = false;
        Clock.NowValue = EncodeDateTime(2026, 3, 10, 12, 0, 0);
        SetAppClock(&Clock);
        Chat.Nick = "me";
        TIPString logins;
        logins.AddInt(3);
        for (const auto& [nick, id, allowed] : {std::tuple {"me", 1, 1}, std::tuple {"bob", 2, 1}, std::tuple {"carl", 0, 0}}) {
            logins.AddString(nick);
            logins.AddInt(id);
            logins.AddByte(static_cast<unsigned char>(allowed));
        }
        Chat.OnLoginList(logins);
    }
    void TearDown() override
    {
        Form.reset();
        SetAppClock(nullptr);
        TSessionTimer::RealTime = true;
    }
    TTraderChatForm& Open()
    {
        if (!Lan) {
            QFile ini(Home.File("KL_setup.ini"));
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[Translator]\r\nInterfaceLanguage=0\r\n");
            ini.close();
            Lan = std::make_unique<TLanManager>(Home.Path());
        }
        Form = std::make_unique<TTraderChatForm>(&Host, &Chat, Lan.get(), 33);
        Form->show();
        return *Form;
    }
    // The desk's numbered support line, as the server sends it now.
    void SupportLine(int i)
    {
        TIPString m;
        m.AddByte(cmtFromAdmin);
        m.AddDateTime(Clock.NowValue);
        m.AddString("Blue");
        m.AddString("");
        m.AddString("Support line " + AnsiString::number(i));
        Chat.OnAdminMessage(m);
    }
    TSent Last() const
    {
        TSent s;
        s.Body = Host.Sent.last();
        s.Code = s.Body.ReadByte();
        return s;
    }

    TTempHome Home;
    TManualClock Clock;
    TChatHostDouble Host {Home.Path()};
    TTraderChatManager Chat {&Host};
    std::unique_ptr<TLanManager> Lan;
    std::unique_ptr<TTraderChatForm> Form;
};

TEST_F(TraderChatWindow, OpensInTheModeTheServicesAllow)
{
    TTraderChatForm& form = Open();
    EXPECT_EQ(form.Mode, 0);
    EXPECT_EQ(Host.SentCodes(), QList<int> {111});
    EXPECT_EQ(Last().Body.ReadByte(), 10);
    EXPECT_TRUE(form.RoomView()->isVisible());
    EXPECT_FALSE(form.SupportView()->isVisible());
    // Without the TraderChat service: support mode, whatever the setting, and no way to switch.
    Form.reset();
    Host.Granted = false;
    TTraderChatForm& support = Open();
    EXPECT_EQ(support.Mode, 1);
    EXPECT_TRUE(support.SupportView()->isVisible());
    EXPECT_FALSE(support.findChild<QLabel*>(QStringLiteral("Label9"))->isVisible());
}

TEST_F(TraderChatWindow, TradersListShowsCountAndColours)
{
    TTraderChatForm& form = Open();
    EXPECT_EQ(form.CountLabel()->text(), QStringLiteral("3"));
    QListWidget* list = form.LoginList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("bob"));
    EXPECT_EQ(list->item(0)->foreground().color(), QColor(0, 0, 128));
    EXPECT_EQ(list->item(1)->foreground().color(), QColor(192, 192, 192));
    EXPECT_EQ(list->item(2)->foreground().color(), QColor(Qt::red));
    // The selection survives a refresh when the nick is still there.
    list->setCurrentRow(1);
    form.RefreshLogins();
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("carl"));
    // Double clicks on one's own nick or a trader without private messages change nothing.
    form.LBLoginsDblClick(2);
    form.LBLoginsDblClick(1);
    EXPECT_EQ(form.Recipients.PrivLoginLast, -1);
    form.LBLoginsDblClick(0);
    EXPECT_EQ(form.RecipientBox()->currentText(), QStringLiteral("bob"));
    EXPECT_TRUE(form.PrivateButton()->isEnabled());
    EXPECT_TRUE(QFile::exists(Home.File("PrivLogins.dat")));
}

TEST_F(TraderChatWindow, SendingLocksUntilTheKeyIsConfirmed)
{
    TTraderChatForm& form = Open();
    form.BtnAllClick();
    EXPECT_EQ(Host.Sent.size(), 1) << "an empty memo sends nothing";
    EXPECT_FALSE(form.Locked());

    // "Admin" chosen in room mode: message 110.
    form.SetRoomAdminMode();
    form.Memo()->setPlainText(QStringLiteral("a<b"));
    form.Panel2Click(1);
    form.BtnAllClick();
    TSent sent = Last();
    ASSERT_EQ(sent.Code, 110);
    EXPECT_EQ(sent.Body.ReadString(), "demo");
    const int key = static_cast<int>(sent.Body.ReadInt());
    EXPECT_EQ(sent.Body.ReadString(), "Black");
    EXPECT_EQ(sent.Body.ReadString(), "<b>a&lt;b</b>");
    EXPECT_EQ(Chat.PendingText, "<b>a&lt;b</b>");
    EXPECT_TRUE(form.Locked());
    EXPECT_FALSE(form.Memo()->isEnabled());
    EXPECT_TRUE(form.SendTimer.Enabled());

    // Another message's confirmation does not unlock; this one's does, and empties the memo.
    Chat.ConfirmedId = key + 1;
    form.RenderPrivateChat();
    EXPECT_TRUE(form.Locked());
    Chat.ConfirmedId = key;
    form.RenderPrivateChat();
    EXPECT_FALSE(form.Locked());
    EXPECT_TRUE(form.Memo()->toPlainText().isEmpty());
    EXPECT_FALSE(form.StyleDown(1));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("OK"));

    // A trader chosen: 108 to that trader, flag 0 from the All button, a new key.
    form.LBLoginsDblClick(0);
    form.Memo()->setPlainText(QStringLiteral("hello"));
    form.BtnAllClick();
    sent = Last();
    ASSERT_EQ(sent.Code, 108);
    EXPECT_EQ(sent.Body.ReadString(), "me");
    EXPECT_NE(static_cast<int>(sent.Body.ReadInt()), key);
    EXPECT_EQ(sent.Body.ReadString(), "bob");
    EXPECT_EQ(sent.Body.ReadByte(), 0);
}

TEST_F(TraderChatWindow, TimeOutComesOnTheEighthTickOfEverySend)
{
    TTraderChatForm& form = Open();
    form.Memo()->setPlainText(QStringLiteral("one"));
    form.BtnAllClick();
    for (int i = 0; i < 3; ++i)
        form.SendTimerTimer();
    // Confirmed after three ticks: the next send still gets its full eight.
    Chat.ConfirmedId = form.PendingId;
    form.RenderCommonChat();
    ASSERT_FALSE(form.Locked());
    form.Memo()->setPlainText(QStringLiteral("two"));
    form.BtnAllClick();
    for (int i = 0; i < 7; ++i) {
        form.SendTimerTimer();
        EXPECT_TRUE(form.Locked()) << i;
    }
    form.SendTimerTimer();
    EXPECT_FALSE(form.Locked());
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Impossible to send message"));
    EXPECT_EQ(form.StatusText(1), QStringLiteral("Error"));
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("two"));
    // A hidden window is unlocked as well.
    form.BtnAllClick();
    form.hide();
    Chat.ConfirmedId = form.PendingId;
    form.RenderCommonChat();
    EXPECT_FALSE(form.Locked());
    EXPECT_TRUE(form.Memo()->isEnabled());
}

// The main window shows it where the user can see it (its page, Station tests); the window only asks.
TEST_F(TraderChatWindow, APrivateOrSupportMessageAsksToBringTheHiddenWindowBack)
{
    TTraderChatForm& form = Open();
    form.hide();
    // Nothing private yet, or only the room's page: the window stays hidden.
    form.RenderPrivateChat();
    EXPECT_EQ(Host.ShowsAsked, 0);
    TIPString support;
    support.AddByte(cmtFromAdmin);
    support.AddDateTime(Clock.NowValue);
    support.AddString("Blue");
    support.AddString("");
    support.AddString("Margin call");
    Chat.OnAdminMessage(support);
    form.RenderCommonChat();
    EXPECT_EQ(Host.ShowsAsked, 0);
    form.RenderPrivateChat();
    EXPECT_EQ(Host.ShowsAsked, 1);
    // Shown, it asks nothing.
    form.show();
    form.RenderPrivateChat();
    EXPECT_EQ(Host.ShowsAsked, 1);
}

TEST_F(TraderChatWindow, AFloodOfMessagesIsShownAtTheScreensPace)
{
    TTraderChatForm& form = Open();
    TPaintPacer* pacer = form.RenderPacer();
    auto support = [this](int i) { SupportLine(i); };
    auto shown = [&form](int i) { return form.PrivateView()->toPlainText().contains(QStringLiteral("Support line %1\n").arg(i)); };
    // A page last shown on an earlier beat is shown in the next pass, however many messages asked for it.
    Clock.AdvanceMs(TPaintPacer::PaceMs);
    for (int i = 0; i < 100; ++i) {
        support(i);
        form.RenderPrivateChatLater();
        form.RenderCommonChatLater();
    }
    EXPECT_FALSE(shown(99));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(99));
    EXPECT_FALSE(pacer->Waiting());
    // The next message on the same beat waits for the next beat, and comes then.
    support(100);
    form.RenderPrivateChatLater();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pacer->WaitingForBeat());
    pacer->Fire();
    EXPECT_FALSE(shown(100)) << "shown before its beat";
    Clock.AdvanceMs(TPaintPacer::PaceMs);
    pacer->Fire();
    EXPECT_TRUE(shown(100));
    EXPECT_FALSE(pacer->Waiting());
}

TEST_F(TraderChatWindow, APageFileFollowsAFloodOncePerSecond)
{
    TTraderChatForm& form = Open();
    const QString file = Home.File("privchat.html");
    auto support = [this, &form](int i) {
        SupportLine(i);
        Clock.AdvanceMs(TPaintPacer::PaceMs);
        form.RenderPrivateChatLater();
        QCoreApplication::processEvents();
    };
    auto written = [&file](int i) {
        QByteArray page;
        return ReadFileWhole(file, page) && AnsiToQt(page).contains(QStringLiteral("Support line %1<").arg(i));
    };
    ASSERT_TRUE(QFile::remove(file));
    // The view follows every beat; the file, written when the window opened, waits for its second.
    for (int i = 0; i < 5; ++i) {
        support(i);
        EXPECT_TRUE(form.PrivateView()->toPlainText().contains(QStringLiteral("Support line %1\n").arg(i))) << i;
    }
    EXPECT_FALSE(QFile::exists(file)) << "written on a beat of the flood";
    EXPECT_TRUE(form.PageFileWaiting());
    form.WriteDuePageFiles();
    EXPECT_FALSE(QFile::exists(file)) << "written before its second";
    // Its second come, the file holds the page the view shows.
    Clock.AdvanceMs(TTraderChatForm::PageFilePaceMs);
    form.WriteDuePageFiles();
    EXPECT_TRUE(written(4));
    EXPECT_FALSE(form.PageFileWaiting());
    // A page shown for another reason than a message is written at once.
    support(5);
    EXPECT_FALSE(written(5));
    form.RefreshContents();
    EXPECT_TRUE(written(5));
    EXPECT_FALSE(form.PageFileWaiting());
    // A file that waits when the window closes is not written after it.
    support(6);
    ASSERT_TRUE(form.PageFileWaiting());
    form.close();
    Clock.AdvanceMs(TTraderChatForm::PageFilePaceMs);
    form.WriteDuePageFiles();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(TraderChatWindow, AMessageOnAFullPageLaysOutOnlyTheRowsItMoves)
{
    // The private ring full (1,000 rows) and the room's 40 rows, one of them a word of 60,000 characters:
    // each message puts its row in where the sort order wants it, takes the oldest out and redoes the row
    // that loses the highlight. The views lay out those rows, not the page, and show what the page file holds.
    auto message = [](unsigned char type, int id, const char* from, const char* to, const AnsiString& text) {
        TIPString m;
        m.AddByte(type);
        m.AddInt(0);
        m.AddInt(id);
        m.AddDateTime(EncodeDateTime(2026, 3, 10, 11, 0, 0));
        for (const AnsiString& s : {AnsiString(from), AnsiString(to), AnsiString("Navy"), AnsiString(), text})
            m.AddString(s);
        return m;
    };
    auto history = [](int count, const char* to, int longWordAt) {
        TIPString m;
        m.AddInt(count);
        for (int id = count; id >= 1; --id) { // newest first
            m.AddInt(id);
            m.AddDateTime(EncodeDateTime(2026, 3, 10, 9, 0, 0));
            const AnsiString text = id == longWordAt ? AnsiString(60000, 'W') : "row " + AnsiString::number(id) + " of the morning";
            for (const AnsiString& s : {AnsiString("bob"), AnsiString(to), AnsiString("Navy"), AnsiString(), text})
                m.AddString(s);
        }
        return m;
    };
    // The rows as the view shows them, top to bottom; the rows of a page file as its table cells read.
    auto shownRows = [](TWebView* view) {
        QStringList rows;
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            rows.append(b.text().replace(QChar::LineSeparator, QLatin1Char('\n')));
        return rows;
    };
    auto fileRows = [this](const char* name) {
        QByteArray bytes;
        EXPECT_TRUE(ReadFileWhole(Home.File(name), bytes));
        QStringList rows;
        const QString page = AnsiToQt(bytes);
        for (qsizetype at = page.indexOf(QLatin1String("<tr><td")); at >= 0; at = page.indexOf(QLatin1String("<tr><td"), at + 1)) {
            const qsizetype cell = page.indexOf(QLatin1Char('>'), at + 7) + 1;
            const QString html = page.mid(cell, page.indexOf(QLatin1String("</td></tr>"), cell) - cell);
            rows.append(QTextDocumentFragment::fromHtml(html).toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')));
        }
        return rows;
    };
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        Form.reset();
        Host.SortBy = order;
        Chat.OnPrivateHistory(history(TTraderChatManager::PrivCapacity, "me", 0));
        Chat.OnRoomHistory(history(TTraderChatManager::RoomCapacity, "", 20));
        TTraderChatForm& form = Open();
        struct TWatch
        {
            TWebView* View;
            const char* File;
            qint64 Changed = 0;
            int Loads = 0;
        };
        TWatch watches[] = {{form.PrivateView(), "privchat.html"}, {form.RoomView(), "comchat.html"}};
        for (TWatch& w : watches) {
            QObject::connect(w.View->document(), &QTextDocument::contentsChange,
                             [&w](int, int removed, int added) { w.Changed += removed + added; });
            w.View->OnLoaded = [&w](bool) { ++w.Loads; };
        }
        for (int k = 1; k <= 3; ++k) {
            Chat.OnNewMessage(message(cmtPrivate, 5000 + k, "bob", "me", "private news " + AnsiString::number(k)));
            Chat.OnNewMessage(message(cmtRoom, 6000 + k, "anna", "", "room news " + AnsiString::number(k)));
            Clock.AdvanceMs(TPaintPacer::PaceMs);
            form.RenderPrivateChatLater();
            form.RenderCommonChatLater();
            QCoreApplication::processEvents();
            for (TWatch& w : watches) {
                SCOPED_TRACE(w.File);
                EXPECT_EQ(w.Loads, 0) << "laid out whole";
                // A page laid out again whole would be all of its characters.
                EXPECT_GT(w.Changed, 0);
                EXPECT_LT(w.Changed, w.View->document()->characterCount() / 100);
                w.Changed = 0;
            }
        }
        // The files follow the views within a second.
        Clock.AdvanceMs(TTraderChatForm::PageFilePaceMs);
        form.WriteDuePageFiles();
        for (const TWatch& w : watches) {
            SCOPED_TRACE(w.File);
            const QStringList shown = shownRows(w.View);
            EXPECT_EQ(shown, fileRows(w.File));
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE((order == 0 ? shown.first() : shown.last()).contains(QStringLiteral(" news 3\n")));
        }
        // Only the newest private row keeps the highlight.
        const QTextDocument* priv = form.PrivateView()->document();
        int highlighted = 0;
        for (QTextBlock b = priv->begin(); b.isValid(); b = b.next())
            highlighted += b.blockFormat().background().color() == QColor(0xbe, 0xd3, 0xe9);
        EXPECT_EQ(highlighted, 1);
        EXPECT_EQ((order == 0 ? priv->firstBlock() : priv->lastBlock()).blockFormat().background().color(), QColor(0xbe, 0xd3, 0xe9));
        // A window opened now builds both pages whole: they read the same, format for format.
        TTraderChatForm whole(&Host, &Chat, Lan.get(), 33);
        EXPECT_EQ(form.PrivateView()->document()->toHtml(), whole.PrivateView()->document()->toHtml());
        EXPECT_EQ(form.RoomView()->document()->toHtml(), whole.RoomView()->document()->toHtml());
    }
}

TEST_F(TraderChatWindow, EnterSendsByTheRadioButtons)
{
    TTraderChatForm& form = Open();
    form.PrivateRadio()->setChecked(true);
    ASSERT_FALSE(form.PrivateButton()->isEnabled());
    form.Memo()->setPlainText(QStringLiteral("x"));
    form.Memo()->setFocus();
    QTest::keyClick(form.Memo(), Qt::Key_Return);
    TSent sent = Last();
    ASSERT_EQ(sent.Code, 108);
    sent.Body.ReadString();
    sent.Body.ReadInt();
    sent.Body.ReadString();
    EXPECT_EQ(sent.Body.ReadByte(), 1);
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("x"));
}

TEST_F(TraderChatWindow, LongMemosAreCutBeforeEscaping)
{
    TTraderChatForm& form = Open();
    form.Memo()->setPlainText(QString(999, QLatin1Char('a')) + QString(501, QLatin1Char('<')));
    form.BtnAllClick();
    TSent sent = Last();
    sent.Body.ReadString();
    sent.Body.ReadInt();
    sent.Body.ReadString();
    sent.Body.ReadByte();
    sent.Body.ReadString();
    EXPECT_EQ(sent.Body.ReadString(), AnsiString(999, 'a') + "&lt;");
}

TEST_F(TraderChatWindow, SmileysAndLinksJoinTheMemo)
{
    TTraderChatForm& form = Open();
    form.Memo()->setPlainText(QStringLiteral("l1\nl2"));
    form.SmileyBox()->setCurrentIndex(3);
    form.Panel1Click();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("l1l2 <smiley wink> "));
    form.Panel7Click();
    TTraderChatAddLinkForm* dialog = form.LinkDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->Link()->text().isEmpty());
    dialog->Link()->setText(QStringLiteral("news"));
    dialog->Url()->setText(QStringLiteral("example.com"));
    dialog->BtnOKClick();
    EXPECT_EQ(form.Memo()->toPlainText(),
              QStringLiteral("l1l2 <smiley wink>  <a target=\"_blank\" href=\"http://example.com\">news</a>"));
    // The dialog opens empty every time.
    form.Panel7Click();
    EXPECT_TRUE(dialog->Url()->text().isEmpty());
    dialog->reject();
}

TEST_F(TraderChatWindow, RecipientsLiveThreeDaysAndFifty)
{
    // Written by one window, read by the next after the days pass.
    {
        TTraderChatForm& form = Open();
        form.UsePrivLogin("Admin");
        EXPECT_EQ(form.Recipients.PrivLoginLast, -1);
        form.UsePrivLogin("old");
        Clock.NowValue += 1;
        form.UsePrivLogin("recent");
        for (int i = 0; i < 60; ++i)
            form.UsePrivLogin("t" + AnsiString::number(i));
        EXPECT_EQ(form.Recipients.PrivLoginLast, 49);
        EXPECT_EQ(form.RecipientBox()->count(), 52);
    }
    Form.reset();
    Clock.NowValue = EncodeDateTime(2026, 3, 13, 0, 30, 0);
    TTraderChatForm& form = Open();
    // "old" was used three calendar days ago, the others two.
    EXPECT_EQ(form.Recipients.IndexOf("old"), -1);
    EXPECT_EQ(form.Recipients.IndexOf("recent"), 0);
    EXPECT_EQ(form.Recipients.PrivLoginLast, 48);
    EXPECT_EQ(form.RecipientBox()->itemText(1), QStringLiteral("Admin"));
}

// A recipient list cut inside a record, or past its login: the whole records are offered, and the file
// is named with what was kept.
TEST_F(TraderChatWindow, ACutRecipientListOffersItsWholeRecords)
{
    TIPString whole;
    qsizetype secondEnds = 0;
    for (const char* login : {"ann", "bob", "cy"}) {
        whole.AddString(login);
        whole.AddDateTime(Clock.NowValue);
        if (AnsiString(login) == "bob")
            secondEnds = whole.Body().size();
    }
    const QByteArray bytes = whole.Body();
    std::vector<int> damaged;
    SetDamagedFileLog([&damaged](const QString&, int kept, const QString&) { damaged.push_back(kept); });
    // Cut at two places inside the last record, not at all, and given a zero byte (which no
    // writer makes) where the second record ends.
    const qsizetype zeroAfterSecond = bytes.size() + 1;
    for (const qsizetype cut : {bytes.size() - 2, secondEnds + 4, bytes.size(), zeroAfterSecond}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileWhole(Home.File("PrivLogins.dat"),
                                   cut == zeroAfterSecond ? QByteArray(bytes).insert(secondEnds, '\0') : bytes.left(cut)));
        damaged.clear();
        Form.reset();
        TTraderChatForm& form = Open();
        const bool cutShort = cut != bytes.size();
        QStringList offered;
        for (int i = 2; i < form.RecipientBox()->count(); ++i)
            offered << form.RecipientBox()->itemText(i);
        EXPECT_EQ(offered, cutShort ? QStringList({"ann", "bob"}) : QStringList({"ann", "bob", "cy"}));
        EXPECT_EQ(damaged, cutShort ? std::vector<int>{2} : std::vector<int>{});
    }
    SetDamagedFileLog(nullptr);
}

TEST_F(TraderChatWindow, PrivNickLinksChooseTheRecipient)
{
    TTraderChatForm& form = Open();
    EXPECT_TRUE(form.PageLinkClicked(QUrl::fromLocalFile(Home.File("comchat.html")).resolved(QUrl(QStringLiteral("?privnick=old%20man")))));
    EXPECT_EQ(form.RecipientBox()->currentText(), QStringLiteral("old man"));
    EXPECT_EQ(Host.PrivLogin, "Admin") << "a choice of the program is not stored";
    EXPECT_FALSE(form.PageLinkClicked(QUrl(QStringLiteral("https://example.com/"))));
}

TEST_F(TraderChatWindow, TraderMenuAsksForProfilesAndStatistics)
{
    TTraderChatForm& form = Open();
    form.Userinfo1Click(0);
    TSent sent = Last();
    EXPECT_EQ(sent.Code, 112);
    EXPECT_EQ(sent.Body.ReadString(), "bob");
    // carl has no trader id: the profile page says so.
    form.Tradereport1Click(1);
    ASSERT_EQ(Host.Profiles.size(), 1);
    EXPECT_TRUE(Host.Profiles[0].contains("font-size:12pt"));
    form.Tradereport1Click(0);
    ASSERT_EQ(Host.WebPages.size(), 1);
    EXPECT_EQ(Host.WebPages[0].first, "http://broker.example.com/competstat/tradestat.php?&numb=0&traderid=2");
    const int sent112 = Host.Sent.size();
    form.Userinfo1Click(7);
    EXPECT_EQ(Host.Sent.size(), sent112) << "below the last row nothing happens";
}

TEST_F(TraderChatWindow, TraderCardPasswordTravelsOnlyOverHttps)
{
    TTraderChatForm& form = Open();
    Chat.TraderId = 5;
    Chat.Nick = "me too";
    Chat.WebPassword = "p&ss=1";
    form.Image2Click();
    ASSERT_EQ(Host.WebPages.size(), 1);
    EXPECT_EQ(Host.WebPages[0].first, "http://broker.example.com/forms/tradercard_auth.php");
    EXPECT_TRUE(Host.WebPages[0].second.isEmpty());
    ASSERT_EQ(Host.Log.size(), 1);
    Host.Web = "https://broker.example.com/";
    form.Image2Click();
    EXPECT_EQ(Host.WebPages[1].first, "https://broker.example.com/forms/tradercard.php");
    EXPECT_EQ(Host.WebPages[1].second, "Nick=me%20too&Passw=p%26ss%3D1");
    Chat.TraderId = 0;
    form.Image2Click();
    EXPECT_EQ(Host.WebPages[2].first, "https://broker.example.com/forms/tradercard_auth.php");
}

TEST_F(TraderChatWindow, ModeSwitchTellsTheServerTwice)
{
    TTraderChatForm& form = Open();
    form.Label5Click(1);
    EXPECT_EQ(form.Mode, 1);
    EXPECT_EQ(Host.Mode, 1);
    EXPECT_EQ(Host.SentCodes(), (QList<int> {111, 111, 111}));
    EXPECT_EQ(Host.Sent[1].Body().at(1), char(2)); // Byte 1 is stored plus one
    EXPECT_EQ(Host.Sent[2].Body().at(1), char(2));
    EXPECT_TRUE(form.SupportView()->isVisible());
    EXPECT_TRUE(form.SendButton()->isVisible());
    form.Label5Click(2);
    EXPECT_EQ(form.Mode, 0);
}

TEST_F(TraderChatWindow, DesktopRecordKeepsModeAndSplit)
{
    TTraderChatForm& form = Open();
    Host.Split = 20;
    Host.Mode = 1;
    TIPString record;
    form.StreamLayout(0, record, 0);
    Host.Mode = 0;
    Host.Split = 50;
    form.StreamLayout(1, record, 0);
    EXPECT_EQ(Host.Mode, 1);
    EXPECT_EQ(form.Mode, 1);
    EXPECT_EQ(Host.Split, 30);
}

TEST_F(TraderChatWindow, SettingsDialogWritesOnlyOnOk)
{
    TTraderChatForm& form = Open();
    form.Image4Click();
    TChatSettingsForm* dialog = form.SettingsDialog();
    ASSERT_TRUE(dialog);
    dialog->SortBy()->button(1)->setChecked(true);
    dialog->reject();
    EXPECT_EQ(Host.LookWritten, 0);
    form.Image4Click();
    EXPECT_TRUE(dialog->SortBy()->button(0)->isChecked());
    dialog->SortBy()->button(1)->setChecked(true);
    dialog->BtnOKClick();
    EXPECT_EQ(Host.SortBy, 1);
    EXPECT_EQ(Host.FontSize, 3);
}

// The font size box took any typed text and stored -1 for it ("abc"); the dialog then showed no size. It
// offers the five sizes and nothing else: typing chooses among them or changes nothing.
TEST_F(TraderChatWindow, TheFontSizeIsAChoiceOfTheFiveSizes)
{
    TTraderChatForm& form = Open();
    form.Image4Click();
    TChatSettingsForm* dialog = form.SettingsDialog();
    ASSERT_TRUE(dialog);
    QComboBox* box = dialog->FontSize();
    ASSERT_EQ(box->count(), 5);
    EXPECT_FALSE(box->isEditable());
    EXPECT_FALSE(box->lineEdit());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("abc"));
    EXPECT_EQ(box->currentIndex(), 3);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 4);
    dialog->BtnOKClick();
    EXPECT_EQ(Host.FontSize, 4);
    // A setting stored as no item (-1 by earlier versions) shows as the 10 pt it gives the pages.
    for (const int stored : {-1, 5, 0}) {
        SCOPED_TRACE(stored);
        Host.FontSize = stored;
        form.Image4Click();
        EXPECT_EQ(box->currentIndex(), stored == 0 ? 0 : 3);
        dialog->BtnOKClick();
        EXPECT_EQ(Host.FontSize, stored == 0 ? 0 : 3);
    }
}

TEST_F(TraderChatWindow, ClosingSaysSoAndDeletesThePages)
{
    TTraderChatForm& form = Open();
    QFile log(Home.File("logchat.html"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    EXPECT_TRUE(QFile::exists(Home.File("comchat.html")));
    form.close();
    EXPECT_EQ(Host.SentCodes().last(), 111);
    EXPECT_EQ(Last().Body.ReadByte(), 11);
    for (const char* name : {"comchat.html", "privchat.html", "logchat.html"})
        EXPECT_FALSE(QFile::exists(Home.File(name))) << name;
}

TEST_F(TraderChatWindow, AThousandPrivateRowsShowWhole)
{
    TTraderChatForm& form = Open();
    TIPString history;
    history.AddInt(1000);
    for (int id = 1000; id >= 1; --id) { // newest first
        history.AddInt(id);
        history.AddDateTime(EncodeDateTime(2026, 3, 10, 9, 0, 0));
        history.AddString("bob");
        history.AddString("me");
        history.AddString("Navy");
        history.AddString("");
        history.AddString("private row " + AnsiString::number(id) + " about the order that was filled this morning");
    }
    Chat.OnPrivateHistory(history);
    form.RenderPrivateChat();
    QCoreApplication::processEvents();
    QByteArray page;
    ASSERT_TRUE(ReadFileWhole(Home.File("privchat.html"), page));
    ASSERT_GT(page.size(), TWebView::MaxPageBytes) << "a page past the bound of a server's page";
    const QString shown = form.PrivateView()->toPlainText();
    EXPECT_FALSE(shown.contains(TWebView::CutNote()));
    EXPECT_EQ(shown.count(QStringLiteral(" about the order that was filled this morning")), 1000);
    for (int id : {1, 1000})
        EXPECT_TRUE(shown.contains(QStringLiteral("private row %1 about").arg(id))) << id;
}

TEST_F(TraderChatWindow, EachToolButtonCarriesItsOwnHint)
{
    TTraderChatForm& form = Open();
    auto hint = [&form](const char* name) {
        return form.findChild<QWidget*>(QString::fromLatin1(name))->toolTip();
    };
    EXPECT_EQ(hint("Image1"), AnsiToQt(Lan->Text(626)));
    EXPECT_EQ(hint("Image2"), AnsiToQt(Lan->Text(627)));
    // The settings button names the dialog it opens; slot 625 belongs to a picture that never shows.
    EXPECT_EQ(hint("Image4"), AnsiToQt(Lan->Text(653)));
    EXPECT_NE(hint("Image4"), AnsiToQt(Lan->Text(625)));
}

TEST_F(TraderChatWindow, LoadingPageUntilTheFirstHistory)
{
    TTraderChatForm& form = Open();
    form.Rebuild();
    EXPECT_TRUE(form.RoomView()->toPlainText().contains(QString::fromUtf8("Идет загрузка")));
    TIPString history;
    history.AddInt(1);
    history.AddInt(1);
    history.AddDateTime(EncodeDateTime(2026, 3, 10, 9, 0, 0));
    for (const char* s : {"bob", "", "Navy", "", "morning <smiley happy>"})
        history.AddString(s);
    ASSERT_GT(InstallSmileyFiles(Home.Path()), 0);
    Chat.OnRoomHistory(history);
    form.RenderCommonChat();
    form.Rebuild();
    EXPECT_TRUE(form.RoomView()->toPlainText().contains(QStringLiteral("morning")));
    EXPECT_TRUE(form.RoomView()->PageText().contains(QStringLiteral("smiley - happy.bmp")));
    // The page is the server's, yet the terminal's own smileys show in it.
    const QUrl smiley(Home.Path() + SmileyFileName("happy"));
    EXPECT_FALSE(form.RoomView()->document()->resource(QTextDocument::ImageResource, smiley).value<QImage>().isNull());
}

// A long word in the room was shown with a short row before each break put in every 64 characters: its rows
// end at the page's width only, in a page shown whole (a history) and in a row put in (a message), at either
// end of the page; a row of a long word that comes next to it leaves its rows as they are.
TEST_F(TraderChatWindow, ALongWordInTheRoomWrapsAtThePagesWidthOnly)
{
    QString hex;
    for (int i = 0; i < 150; ++i)
        hex += QLatin1Char("0123456789abcdef"[(i * 5 + i / 16) % 16]);
    const QString longWords[] = {QString(30000, QLatin1Char('q')), QString(20000, QLatin1Char('p'))};
    for (const int order : {0, 1}) {
        SCOPED_TRACE(order == 0 ? "newest at the top" : "newest at the bottom");
        Form.reset();
        Host.SortBy = order;
        TIPString history;
        history.AddInt(1);
        history.AddInt(1);
        history.AddDateTime(EncodeDateTime(2026, 3, 10, 9, 0, 0));
        for (const AnsiString& s : {AnsiString("bob"), AnsiString(), AnsiString("Navy"), AnsiString(), "Ref: " + QtToAnsi(hex)})
            history.AddString(s);
        Chat.OnRoomHistory(history);
        TTraderChatForm& form = Open();
        form.RenderCommonChat();
        form.grab();
        EXPECT_TRUE(WrapsAtPageWidthOnly(form.RoomView()->document(), hex)) << "page shown whole";

        for (int id = 2; id <= 3; ++id) {
            TIPString message;
            message.AddByte(4);
            message.AddInt(0);
            message.AddInt(id);
            message.AddDateTime(EncodeDateTime(2026, 3, 10, 9, id, 0));
            for (const AnsiString& s :
                 {AnsiString("bob"), AnsiString(), AnsiString("Navy"), AnsiString(), QtToAnsi(longWords[id - 2])})
                message.AddString(s);
            Chat.OnNewMessage(message);
            form.RenderCommonChat();
            form.grab();
            for (int word = 0; word <= id - 2; ++word)
                EXPECT_TRUE(WrapsAtPageWidthOnly(form.RoomView()->document(), longWords[word])) << "rows put in: " << id - 1;
            EXPECT_TRUE(WrapsAtPageWidthOnly(form.RoomView()->document(), hex)) << "row kept";
        }
    }
}

} // namespace

namespace {

// The breaks that wrapped long words were characters of the pages, which a copy carried in its HTML, markdown
// and word processor's flavours; and a partner's private lines of long words filled the page whatever their
// length: a thousand of 30,000 characters took gigabytes and held the window for seconds.
TEST_F(TraderChatWindow, APageCopiesTheTextAsItCameAndKeepsABoundOfCharacters)
{
    QString token;
    for (int i = 0; i < 150; ++i)
        token += QLatin1Char("0123456789abcdef"[(i * 3 + i / 16) % 16]);
    TIPString history;
    history.AddInt(1);
    history.AddInt(1);
    history.AddDateTime(EncodeDateTime(2026, 3, 10, 9, 0, 0));
    for (const AnsiString& s : {AnsiString("bob"), AnsiString(), AnsiString("Navy"), AnsiString(), "Ref: " + QtToAnsi(token)})
        history.AddString(s);
    Chat.OnRoomHistory(history);
    TTraderChatForm& form = Open();
    form.RenderCommonChat();
    form.grab();
    EXPECT_TRUE(EveryFlavourHolds(form.RoomView(), QStringLiteral("bob: Ref: ") + token, {token}, false));

    constexpr int Lines = 80, Length = 30000;
    const auto text = [](int id) { return AnsiString::number(id) + " " + AnsiString(Length, static_cast<char>('a' + id % 26)); };
    for (int id = 1; id <= Lines; ++id) {
        TIPString m;
        m.AddByte(cmtPrivate);
        m.AddInt(0);
        m.AddInt(id);
        m.AddDateTime(EncodeDateTime(2026, 3, 10, 9, 1, 0));
        for (const AnsiString& s : {AnsiString("bob"), AnsiString("me"), AnsiString("Navy"), AnsiString(), text(id)})
            m.AddString(s);
        Chat.OnNewMessage(m);
    }
    form.RenderPrivateChat();
    form.grab();
    QTextDocument* page = form.PrivateView()->document();
    // Lines of one long word fill only their own bound of the page's characters.
    EXPECT_LE(page->characterCount(), TTraderChatManager::PageLongWordChars);
    const QString shown = form.PrivateView()->toPlainText();
    EXPECT_TRUE(shown.contains(AnsiToQt(text(Lines)))) << "the newest line is shown";
    EXPECT_FALSE(shown.contains(AnsiToQt(text(1)))) << "the oldest lines leave the page";
    EXPECT_GT(page->characterCount() + Length + 100, TTraderChatManager::PageLongWordChars) << "no more leave than the bound asks";
    EXPECT_TRUE(EveryFlavourHolds(form.PrivateView(), AnsiToQt(text(Lines)), {AnsiToQt(text(Lines)).mid(3)}, false));
    // The ring keeps every line as it came; the page file only the rows within the bound.
    int kept = 0;
    for (const TTraderChatManager::TMsg& m : Chat.Priv)
        kept += m.Id >= 1 && m.Id <= Lines && m.Text == text(m.Id);
    EXPECT_EQ(kept, Lines);
    QByteArray file;
    ASSERT_TRUE(ReadFileWhole(Home.File("privchat.html"), file));
    EXPECT_LT(file.size(), TTraderChatManager::PageChars + 4096);
    EXPECT_TRUE(file.contains(text(Lines)));
}

} // namespace

namespace {

// A line from bob: to the room, or to me.
TIPString ChatLine(unsigned char type, int id, const QString& text)
{
    TIPString m;
    m.AddByte(type);
    m.AddInt(0);
    m.AddInt(id);
    m.AddDateTime(EncodeDateTime(2026, 3, 10, 9, 1, 0));
    for (const AnsiString& s : {AnsiString("bob"), AnsiString(type == cmtPrivate ? "me" : ""), AnsiString("Navy"),
                                AnsiString(), QtToAnsi(text)})
        m.AddString(s);
    return m;
}

// While a page held a word of over 1,000 characters it wrapped anywhere: the ordinary words of its other lines
// broke ("sentence of pl" / "ain words", "переносить" / "ся"), in the room and on the private page, whether the
// page was shown whole or took the line as a row.
TEST_F(TraderChatWindow, OrdinaryWordsWrapWholeWhateverLongWordAPageShows)
{
    TTraderChatForm& form = Open();
    int id = 0;
    for (const bool room : {true, false}) {
        for (const TLongWordCase& place : LongWordCases()) {
            for (const TPlainSentence& sentence : PlainSentences()) {
                SCOPED_TRACE(std::string(room ? "room, " : "private page, ") + place.Name + " of " +
                             std::to_string(place.Length) + ", " + sentence.Name);
                const QString word = place.Word();
                QStringList lines = LongWordLines(place, QStringLiteral("Ref: ") + word, sentence.Text);
                lines << sentence.Text;
                for (const QString& line : lines) {
                    Chat.OnNewMessage(ChatLine(room ? cmtRoom : cmtPrivate, ++id, line));
                    room ? form.RenderCommonChat() : form.RenderPrivateChat();
                }
                TWebView* view = room ? form.RoomView() : form.PrivateView();
                form.grab();
                EXPECT_TRUE(WordsStayWhole(view->document(), sentence.Text));
                EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "nothing reaches past the page's width";
                if (place.Place != TLongWordPlace::None) {
                    EXPECT_TRUE(WrapsAtPageWidthOnly(view->document(), word));
                }
                for (const QString& line : lines) {
                    EXPECT_TRUE(EveryFlavourHolds(view, line, place.Place == TLongWordPlace::None ? QStringList() : QStringList {word}, false));
                }
            }
        }
        // The page shown whole (a new width lays it out again, a history builds it anew).
        form.resize(form.width() - 60, form.height());
        form.Rebuild();
        room ? form.RenderCommonChat() : form.RenderPrivateChat();
        form.grab();
        TWebView* view = room ? form.RoomView() : form.PrivateView();
        for (const TPlainSentence& sentence : PlainSentences())
            EXPECT_TRUE(WordsStayWhole(view->document(), sentence.Text)) << sentence.Name << ", page rebuilt";
        // Each long word the page still holds (the room keeps its 40 newest lines).
        int held = 0;
        for (const TLongWordCase& place : LongWordCases()) {
            if (place.Place != TLongWordPlace::None && view->toPlainText().contains(place.Word())) {
                ++held;
                EXPECT_TRUE(WrapsAtPageWidthOnly(view->document(), place.Word())) << place.Length << ", page rebuilt";
            }
        }
        EXPECT_GT(held, 0);
    }
}

// A thousand private lines of a thousand characters of words (the longest a trader sends) showed 406 rows; the
// 594 older ones were in the ring and nowhere to be seen, and nothing said so.
TEST_F(TraderChatWindow, APrivatePageKeepsAThousandRowsOfWordsAndSaysWhereItsBoundCutsLines)
{
    TTraderChatForm& form = Open();
    const QString words = PlainSentences().front().Text;
    const auto text = [&words](int id, int length) {
        QString t = QString::number(id) + QLatin1Char(' ');
        while (t.size() < length)
            t += words + QLatin1Char(' ');
        return t.left(length);
    };
    constexpr int Rows = TTraderChatManager::PrivCapacity;
    for (int id = 1; id <= Rows; ++id)
        Chat.OnNewMessage(ChatLine(cmtPrivate, id, text(id, 1000)));
    form.RenderPrivateChat();
    QTextDocument* page = form.PrivateView()->document();
    EXPECT_EQ(page->blockCount(), Rows);
    EXPECT_TRUE(page->toPlainText().contains(text(1, 1000))) << "the oldest line is shown";
    EXPECT_FALSE(page->toPlainText().contains(QStringLiteral("not shown")));

    // Lines of 30,000 characters: the page holds the newest within its bound, and its last row says how many
    // older lines it leaves out, in the interface's language.
    constexpr int Long = 120;
    for (int id = Rows + 1; id <= Rows + Long; ++id)
        Chat.OnNewMessage(ChatLine(cmtPrivate, id, text(id, 30000)));
    for (const unsigned char language : {TLanManager::English, TLanManager::Russian}) {
        SCOPED_TRACE(language == TLanManager::English ? "English" : "Russian");
        TLanManager* const before = LanManager;
        Lan->SetLanguage(language);
        LanManager = Lan.get();
        Chat.OnNewMessage(ChatLine(cmtPrivate, Rows + Long + 1 + language, text(Rows + Long + 1 + language, 100)));
        form.RenderPrivateChat();
        LanManager = before;
        const int shown = page->blockCount() - 1;
        EXPECT_LT(shown, Long);
        const int hidden = Rows - shown;
        const QString note = language == TLanManager::English
                                 ? QStringLiteral("%1 earlier lines are not shown on this page.").arg(hidden)
                                 : QStringLiteral("Более ранние строки (%1) на этой странице не показаны.").arg(hidden);
        // Newest first: the cut is the page's last row.
        EXPECT_EQ(page->lastBlock().text().trimmed(), note);
        EXPECT_EQ(form.PrivateView()->horizontalScrollBar()->maximum(), 0) << "nothing reaches past the page's width";
        // The newest lines are the short ones of this loop; the long ones follow back to the cut.
        const int shortLines = language == TLanManager::English ? 1 : 2;
        const int oldestShown = Rows + Long - (shown - shortLines) + 1;
        EXPECT_TRUE(page->toPlainText().contains(text(oldestShown, 30000)));
        EXPECT_FALSE(page->toPlainText().contains(text(oldestShown - 1, 30000)));
    }
}

// The memo showed Qt's own edit menu (Undo, Redo, Cut, Copy, Paste, Delete, Select All in Qt's words).
TEST_F(TraderChatWindow, TheMemosEditMenuIsTheTerminalsOwnInItsLanguage)
{
    TTraderChatForm& form = Open();
    const struct
    {
        unsigned char Language;
        QStringList Texts;
    } languages[] = {
        {TLanManager::English, {"Cut", "Copy", "Paste", "", "Clear", "Select All"}},
        {TLanManager::Russian, {"Вырезать", "Копировать", "Вставить", "", "Очистить", "Выделить все"}},
    };
    TLanManager* const before = LanManager;
    LanManager = Lan.get();
    QApplication::clipboard()->setText(QStringLiteral("1.0850"));
    for (const auto& l : languages) {
        Lan->SetLanguage(l.Language);
        form.Memo()->setPlainText(QStringLiteral("1.08501234"));
        form.Memo()->selectAll();
        emit form.Memo()->customContextMenuRequested(QPoint(4, 4));
        ASSERT_TRUE(form.MemoMenu());
        QStringList texts;
        for (QAction* a : form.MemoMenu()->actions())
            texts << a->text();
        EXPECT_EQ(texts.join(QLatin1Char('|')), l.Texts.join(QLatin1Char('|')));
        for (QAction* a : form.MemoMenu()->actions()) {
            if (!a->isSeparator()) {
                EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
            }
        }
        form.MemoMenu()->hide();
        // Clear empties the memo; with nothing in it, only Paste is left.
        form.MemoMenu()->actions().at(4)->trigger();
        EXPECT_TRUE(form.Memo()->toPlainText().isEmpty());
        emit form.Memo()->customContextMenuRequested(QPoint(4, 4));
        for (QAction* a : form.MemoMenu()->actions()) {
            if (!a->isSeparator() && a->objectName() != QLatin1String("EditWinPaste")) {
                EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            }
        }
        form.MemoMenu()->hide();
    }
    LanManager = before;
}

} // namespace
