// The news windows and the browser window on real widgets, with the main window's side recorded.
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "newschat/BrowserLinks.h"
#include "newschat/NewsBodyForm.h"
#include "newschat/NewsHost.h"
#include "newschat/NewsManager.h"
#include "newschat/NewsManagerForm.h"
#include "newschat/SlimBrowserForm.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/Codepage.h"
#include "platform/RtfWriter.h"
#include "support/CopiedFlavours.h"
#include "support/HttpFixture.h"
#include "support/LongWordRows.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QImage>
#include <QPrinter>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TNewsHostDouble : public TNewsHost
{
public:
    AnsiString UserName() const override { return "demo"; }
    bool NewsBodyGranted() const override { return Granted; }
    int NewsBodyType() const override { return BodyType; }
    int HourOffset() const override { return 0; }
    void SetNewsImage(bool fresh) override { Images.push_back(fresh); }
    TNewsBodyForm* OpenBodyWindow() override
    {
        ++BodyWindowsOpened;
        if (!Body)
            Body = std::make_unique<TNewsBodyForm>(this, News, 29);
        return Body.get();
    }
    QString AskSaveFileName(const QString&) override { return SaveAs; }
    void ShowProperties(int kind, std::function<void()> onChange) override
    {
        PropertiesOf = kind;
        if (onChange)
            onChange();
    }
    int PropertiesOf = -1;

    TNewsManager* News = nullptr;
    bool Granted = true;
    int BodyType = 0;
    std::vector<bool> Images;
    int BodyWindowsOpened = 0;
    QString SaveAs;
    std::unique_ptr<TNewsBodyForm> Body;
};

class NewsWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        News = std::make_unique<TNewsManager>(Home.Path());
        Host.News = News.get();
        News->NewsBodyType = [this] { return Host.BodyType; };
        TIPString sections;
        sections.AddString("Markets;World;");
        News->ProcessSections(sections);
        TIPString headlines;
        const TDateTime old = EncodeDateTime(2020, 5, 4, 9, 15, 0);
        AddHeadline(headlines, 0, 2, "second", old);
        AddHeadline(headlines, 0, 1, "first", old);
        AddHeadline(headlines, 1, 9, "world", old);
        News->ProcessHeadlines(headlines);
    }
    void TearDown() override
    {
        Host.Body.reset();
        News.reset();
    }
    static void AddHeadline(TIPString& m, int section, int id, const char* title, TDateTime time)
    {
        m.AddByte(static_cast<unsigned char>(section));
        m.AddInt(id);
        m.AddString(title);
        m.AddDateTime(time);
    }
    void GiveBody(int section, int id, bool html, const AnsiString& body)
    {
        TIPString m;
        m.AddByte(static_cast<unsigned char>(section));
        m.AddInt(id);
        m.AddByte(html ? 1 : 0);
        m.AddString(body);
        News->ProcessBody(m);
    }

    TTempHome Home;
    std::unique_ptr<TNewsManager> News;
    TNewsHostDouble Host;
};

TEST_F(NewsWindows, TabsGridAndPaneFollowTheStore)
{
    TNewsManagerForm form(&Host, nullptr, News.get(), 6);
    ASSERT_EQ(form.Tabs()->count(), 2);
    EXPECT_EQ(form.Tabs()->tabText(0), "Markets");
    // Showing a section marks it read; the other keeps its red tab and the new-news picture.
    EXPECT_EQ(News->SectionRead[0], 1);
    EXPECT_EQ(News->SectionRead[1], 0);
    EXPECT_EQ(form.Tabs()->tabTextColor(1), QColor(255, 0, 0));
    EXPECT_NE(form.Tabs()->tabTextColor(0), QColor(255, 0, 0));
    ASSERT_FALSE(Host.Images.empty());
    EXPECT_TRUE(Host.Images.back());

    ASSERT_EQ(form.Grid()->rowCount(), 2);
    EXPECT_EQ(form.Grid()->item(0, 1)->text(), "first");
    EXPECT_EQ(form.Grid()->item(1, 1)->text(), "second");
    EXPECT_EQ(form.Grid()->item(0, 0)->text(), "04/05 09:15"); // older than today: day and time
    EXPECT_EQ(form.Grid()->currentRow(), 1);                    // newest at the bottom, selected

    // A plain body arrives for the selected headline: the pane shows it under its time line.
    GiveBody(0, 2, false, "Body text");
    EXPECT_TRUE(form.BodyWin()->toPlainText().startsWith("---04/05/20 09:15:00---"));
    EXPECT_TRUE(form.BodyWin()->toPlainText().contains("Body text"));

    // An HTML body that is only a link opens its address instead of a file.
    GiveBody(0, 1, true, "<a href=\"https://broker.example.com/n1\">n1</a>");
    form.Grid()->setCurrentCell(0, 1);
    form.SGHeadlinesClick();
    EXPECT_EQ(form.WebView()->Address().toString(), "https://broker.example.com/n1");
    EXPECT_TRUE(form.BodyWin()->isHidden());

    // An empty section shows one empty row; clicking it leaves the pane alone.
    form.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(News->SectionRead[1], 1);
    EXPECT_EQ(form.Grid()->rowCount(), 1);
}

TEST_F(NewsWindows, HtmlBodiesAreWrittenBesideTheNewsAndShown)
{
    TNewsManagerForm form(&Host, nullptr, News.get(), 6);
    GiveBody(0, 2, true, "<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>");
    EXPECT_TRUE(QFile::exists(Home.File("News/2.html")));
    EXPECT_TRUE(form.WebView()->toPlainText().contains(QString::fromUtf8("Привет")));
}

TEST_F(NewsWindows, TheServersBodiesNeverReachALocalFile)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Home.File("secret.png")));
    const QByteArray full = QUrl::fromLocalFile(Home.File("secret.png")).toEncoded();
    // The pane (body type 0) and the body window (1) show a body the same way.
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        Host.BodyType = type;
        TNewsManagerForm pane(&Host, nullptr, News.get(), 6);
        TWebView* view = type == 0 ? pane.WebView() : Host.OpenBodyWindow()->WebView();
        // A body that names a local address shows the empty page.
        const char* links[] = {"<a href=\"/dev/zero\">x</a>", "<a href=\"file:///dev/zero\">x</a>",
                               "<a href=\"/etc/hostname\">x</a>", "<a href=\"secret.png\">x</a>"};
        for (const char* body : links) {
            SCOPED_TRACE(body);
            GiveBody(0, 2, true, body);
            EXPECT_TRUE(view->Address().toLocalFile().endsWith("News/blank.html")) << view->Address().toString().toStdString();
            EXPECT_TRUE(view->PageText().isEmpty());
        }
        // A page of the server's reads no picture of the user's files, beside it or by a full name.
        GiveBody(0, 2, true, "<p>news</p><img src=\"../secret.png\"><img src=\"" + full + "\"><img src=\"file:///dev/zero\">");
        EXPECT_TRUE(view->toPlainText().contains("news"));
        for (const QByteArray& name : {QByteArray("../secret.png"), full, QByteArray("file:///dev/zero")})
            EXPECT_TRUE(view->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().isNull())
                << name.constData();
        Host.Body.reset();
    }
}

TEST_F(NewsWindows, PlainBodiesAreShownAsTextAndBounded)
{
    const AnsiString markup = "<img src=\"file:///dev/zero\"><b>bold</b>";
    const AnsiString longBody = AnsiString(TWebView::MaxPageBytes + 1000, 'x') + "tail";
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        Host.BodyType = type;
        TNewsManagerForm pane(&Host, nullptr, News.get(), 6);
        QTextEdit* body = type == 0 ? pane.BodyWin() : Host.OpenBodyWindow()->BodyWin();
        GiveBody(0, 2, false, markup);
        EXPECT_TRUE(body->toPlainText().endsWith(AnsiToQt(markup))) << body->toPlainText().toStdString();
        GiveBody(0, 2, false, longBody);
        EXPECT_FALSE(body->toPlainText().contains("tail"));
        EXPECT_TRUE(body->toPlainText().endsWith(TWebView::CutNote()));
        Host.Body.reset();
    }
}

// A news body's views broke ordinary words while the body held a word of over 1,000 characters (HTML bodies),
// and the markdown of a plain body's copy held a line feed after the 80th character of a token and lost the
// 81st: every word of a sentence stays in one row, a long word is cut at the row's width only, and every
// flavour of a copy holds the body as it came, in the news window's pane and the body window, plain and HTML.
TEST_F(NewsWindows, BodiesWrapAtWordsAndCopyAsTheyCameWhateverLongWordTheyHold)
{
    QString token;
    for (int i = 0; i < 150; ++i)
        token += QLatin1Char("0123456789abcdef"[(i * 3 + i / 16) % 16]);
    for (const bool html : {false, true}) {
        for (const int type : {0, 1}) {
            for (const TLongWordCase& place : LongWordCases()) {
                for (const TPlainSentence& sentence : PlainSentences()) {
                    SCOPED_TRACE(std::string(html ? "HTML" : "plain") + (type == 0 ? " body in the pane, " : " body window, ") +
                                 place.Name + " of " + std::to_string(place.Length) + ", " + sentence.Name);
                    const QString word = place.Word();
                    Host.BodyType = type;
                    TNewsManagerForm pane(&Host, nullptr, News.get(), 6);
                    pane.show();
                    QStringList lines {QStringLiteral("Ref: ") + token};
                    lines << LongWordLines(place, word, sentence.Text);
                    lines << sentence.Text;
                    QString body;
                    for (const QString& line : lines)
                        body += html ? QStringLiteral("<p>") + line + QStringLiteral("</p>") : line + QLatin1Char('\n');
                    TNewsBodyForm* window = type == 1 ? Host.OpenBodyWindow() : nullptr;
                    if (window)
                        window->show();
                    GiveBody(0, 2, html, QtToAnsi(body));
                    QTextEdit* view = nullptr;
                    if (window)
                        view = html ? static_cast<QTextEdit*>(window->WebView()) : window->BodyWin();
                    else
                        view = html ? static_cast<QTextEdit*>(pane.WebView()) : pane.BodyWin();
                    ASSERT_TRUE(view->isVisible());
                    view->window()->grab();
                    EXPECT_TRUE(WordsStayWhole(view->document(), sentence.Text));
                    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "nothing reaches past the view's width";
                    if (place.Place != TLongWordPlace::None) {
                        EXPECT_TRUE(WrapsAtPageWidthOnly(view->document(), word));
                    }
                    const QStringList tokens = place.Place == TLongWordPlace::None ? QStringList {token}
                                                                                   : QStringList {token, word};
                    for (const QString& line : lines) {
                        EXPECT_TRUE(EveryFlavourHolds(view, line, tokens, false));
                    }
                    Host.Body.reset();
                }
            }
        }
    }
}

TEST_F(NewsWindows, DoubleClickRulesAndTheBodyWindow)
{
    Host.BodyType = 1;
    TNewsManagerForm form(&Host, nullptr, News.get(), 6);
    EXPECT_FALSE(form.HasPane());

    // Without the NewsBody service a double click does nothing.
    Host.Granted = false;
    form.SGHeadlinesDblClick(0);
    EXPECT_EQ(Host.BodyWindowsOpened, 0);
    Host.Granted = true;
    // Below the last headline: nothing.
    form.SGHeadlinesDblClick(5);
    EXPECT_EQ(Host.BodyWindowsOpened, 0);

    form.SGHeadlinesDblClick(1);
    ASSERT_TRUE(Host.Body);
    EXPECT_EQ(Host.Body->Caption(), "Loading..."); // until a loaded body is shown
    GiveBody(0, 2, false, "second body");
    EXPECT_EQ(Host.Body->BodyWin()->toPlainText(), "second body");
    EXPECT_EQ(Host.Body->Caption(), "News 04/05/20 09:15:00");
    // The same body window is reused.
    form.SGHeadlinesDblClick(0);
    EXPECT_EQ(Host.BodyWindowsOpened, 2);
}

// At 14 points the headline rows stayed 18 pixels high and the times lost their ends ("15/12 ..."): the
// grid was measured once, in its own font. The time column and the rows follow the kind's font.
TEST_F(NewsWindows, TheHeadlinesAreMeasuredInTheKindsFont)
{
    const QFont kept = WindowProps()[wkNewsManager].Font;
    TNewsManagerForm form(&Host, nullptr, News.get(), 6);
    for (int points : {8, 14, 20}) {
        SCOPED_TRACE(points);
        WindowProps()[wkNewsManager].Font.setPointSize(points);
        form.Prop1Click();
        ASSERT_EQ(Host.PropertiesOf, wkNewsManager);
        const QFontMetrics metrics(form.Grid()->font());
        ASSERT_EQ(form.Grid()->font().pointSize(), points);
        QFont bold = form.Grid()->font();
        bold.setBold(true);
        // An unread headline's time is drawn bold.
        EXPECT_GE(form.Grid()->columnWidth(0), QFontMetrics(bold).horizontalAdvance(QStringLiteral("15/12 16:08")) + 8);
        EXPECT_GE(form.Grid()->rowHeight(0), metrics.height() + 3);
        EXPECT_EQ(WindowProps()[wkNewsManager].RowHeight, form.Grid()->rowHeight(0));
        EXPECT_EQ(WindowProps()[wkNewsManager].ColWidths[0], form.Grid()->columnWidth(0));
    }
    WindowProps()[wkNewsManager].Font = kept;
}

// The body window had no Properties: its font stayed at 10 points and its colours could not be changed.
// Its popup menu holds Copy, Select All, Save, Print and Properties, which sets the body's font and colours.
TEST_F(NewsWindows, TheBodyWindowHasItsProperties)
{
    const TWindowProps kept = WindowProps()[wkNewsBody];
    TNewsBodyForm body(&Host, News.get(), wkNewsBody);
    QStringList items;
    QAction* properties = nullptr;
    for (QAction* action : body.PopupMenu()->actions()) {
        if (!action->isSeparator())
            items << action->text();
        if (action->text() == QLatin1String("Properties"))
            properties = action;
    }
    EXPECT_EQ(items, QStringList({"Copy", "Select All", "Save", "Print", "Properties"}));
    ASSERT_TRUE(properties);
    WindowProps()[wkNewsBody].Font.setPointSize(20);
    WindowProps()[wkNewsBody].Colors[0] = 0x00FFFF; // yellow
    WindowProps()[wkNewsBody].Colors[1] = 0x800000; // navy
    properties->trigger();
    EXPECT_EQ(Host.PropertiesOf, wkNewsBody);
    EXPECT_EQ(body.BodyWin()->font().pointSize(), 20);
    EXPECT_EQ(body.BodyWin()->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(body.BodyWin()->palette().color(QPalette::Text), QColor(0, 0, 128));
    WindowProps()[wkNewsBody] = kept;
}

TEST_F(NewsWindows, ProgressAndTimeOut)
{
    TNewsManagerForm form(&Host, nullptr, News.get(), 6);
    form.OnRequestProgress(1, 2);
    EXPECT_EQ(form.StatusText(), "Downloaded 50%");
    form.OnRequestProgress(-1, -1);
    EXPECT_EQ(form.StatusText(), "Error");
}

TEST_F(NewsWindows, SavedBodiesAreRtfWithOneExtension)
{
    TNewsManagerForm form(&Host, nullptr, News.get(), 6);
    GiveBody(0, 2, false, "Line {1}\r\n\xcf\xf0\xe8\xe2\xe5\xf2 \\ end");
    struct TCase
    {
        const char* Chosen;
        const char* Written;
    } cases[] = {{"body", "body.rtf"}, {"body2.rtf", "body2.rtf"}, {"body3.RTF", "body3.RTF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        Host.SaveAs = Home.File(c.Chosen);
        form.Save1Click();
        EXPECT_TRUE(QFile::exists(Home.File(c.Written)));
        EXPECT_FALSE(QFile::exists(Home.File(QString(c.Written) + ".rtf")));
    }
}

TEST_F(NewsWindows, PrintingNamesTheJobAfterTheHeadline)
{
    TNewsManagerForm form(&Host, nullptr, News.get(), 6);
    GiveBody(0, 2, false, "Printed body");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Home.File("news.pdf"));
    form.Print1Click(&printer);
    EXPECT_EQ(printer.docName(), "second");
    QFile pdf(Home.File("news.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST(RtfWriter, CyrillicAndSpecialCharactersReadBack)
{
    const QString text = QString::fromUtf8("Привет {мир} \\ tab\there\nвторая строка ё");
    const QByteArray rtf = TextToRtf(text);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.endsWith("}"));
    // Every byte is ASCII: the reader needs no code page to get the text right.
    for (char c : rtf)
        EXPECT_GE(static_cast<unsigned char>(c), 0x09) << "control byte in the RTF";
    EXPECT_FALSE(rtf.contains("\xd0"));
    // No reader of RTF in Qt: decode the escapes we write and compare.
    QString back;
    for (int i = rtf.indexOf(" ", rtf.indexOf("\\fs")) + 1; i < rtf.size() - 1; ++i) {
        const char c = rtf[i];
        if (c != '\\') {
            if (c != '\n')
                back += QLatin1Char(c);
            continue;
        }
        const char n = rtf[i + 1];
        if (n == '\\' || n == '{' || n == '}') {
            back += QLatin1Char(n);
            ++i;
        } else if (rtf.mid(i, 4) == "\\par") {
            back += '\n';
            i += 3;
        } else if (rtf.mid(i, 5) == "\\tab ") {
            back += '\t';
            i += 4;
        } else if (n == 'u') {
            int j = i + 2;
            while (j < rtf.size() && (rtf[j] == '-' || (rtf[j] >= '0' && rtf[j] <= '9')))
                ++j;
            back += QChar(static_cast<ushort>(static_cast<short>(rtf.mid(i + 2, j - i - 2).toInt())));
            i = j + 3; // skip the \'xx fallback
        }
    }
    EXPECT_EQ(back, text);
}

TEST(BrowserLinks, TreeCasesAndTheLinkTable)
{
    TBrowserLinks links;
    TIPString m;
    auto add = [&m](int level, const char* title, const char* address) {
        m.AddInt(7);
        m.AddInt(level);
        m.AddString(title);
        m.AddString(address);
    };
    add(1, "Before any heading", "https://a.example/");
    add(0, "Heading", "");
    add(1, "Link", "https://b.example/");
    add(5, "https://c.example/", "");
    links.OnLinkTree(m);
    ASSERT_EQ(links.BrowserLinkLast, 3);

    TSlimBrowserForm form(&links, 8);
    QTreeWidget* tree = form.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Before any heading");
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);

    // A link with an empty address opens its title; a heading never navigates.
    form.NavigateToTitle("https://c.example/");
    EXPECT_EQ(form.WebView()->Address().toString(), "https://c.example/");
    EXPECT_EQ(form.CurrentLink(), AnsiString("https://c.example/"));
    form.NavigateToTitle("Heading");
    EXPECT_EQ(form.CurrentLink(), AnsiString("https://c.example/"));

    // More than 500 records never write past the table; an empty message empties it.
    TIPString many;
    for (int i = 0; i < 520; ++i) {
        many.AddInt(0);
        many.AddInt(1);
        many.AddString("x");
        many.AddString("");
    }
    links.OnLinkTree(many);
    EXPECT_EQ(links.BrowserLinkLast, 499);
    links.OnLinkTree(TIPString());
    EXPECT_EQ(links.BrowserLinkLast, -1);
}

TEST(BrowserLinks, PostsGoToTheWebOnlyAndTheLayoutKeepsTheLink)
{
    THttpFixture http;
    http.Page = "<p>account page</p>";
    TBrowserLinks links;
    TIPString m;
    m.AddInt(0);
    m.AddInt(1);
    m.AddString("Account");
    m.AddString(QtToAnsi(http.Url("/account")));
    for (const char* local : {"/dev/zero", "file:///etc/hostname"}) {
        m.AddInt(0);
        m.AddInt(1);
        m.AddString(local);
        m.AddString("");
    }
    links.OnLinkTree(m);

    TSlimBrowserForm form(&links, 8);
    form.NavigatePost(QtToAnsi(http.Url("/post")), "");
    ASSERT_TRUE(WaitFor([&] { return http.Requests.size() == 1; }, 5000));
    EXPECT_EQ(http.Requests[0].Method, "POST");
    EXPECT_TRUE(http.Requests[0].Body.isEmpty());
    EXPECT_TRUE(http.Requests[0].Headers.toLower().contains("application/x-www-form-urlencoded"));
    // A server address that is not a web address opens nothing.
    form.NavigatePost("file:///etc/hostname", "");
    EXPECT_NE(form.WebView()->Address().scheme(), "file");

    // Nor does a link of the server's tree.
    for (const char* local : {"/dev/zero", "file:///etc/hostname"}) {
        form.NavigateToTitle(local);
        EXPECT_NE(form.WebView()->Address().scheme(), "file") << local;
        EXPECT_TRUE(form.WebView()->PageText().isEmpty()) << local;
    }
    form.NavigateToTitle("Account");
    TIPString layout;
    form.StreamLayout(0, layout, 8430116);
    TSlimBrowserForm restored(&links, 8);
    TIPString old = layout;
    restored.StreamLayout(1, old, 502); // before 503: placement only
    EXPECT_TRUE(restored.CurrentLink().isEmpty());
    restored.StreamLayout(1, layout, 503);
    EXPECT_EQ(restored.CurrentLink(), AnsiString("Account"));
}

} // namespace
