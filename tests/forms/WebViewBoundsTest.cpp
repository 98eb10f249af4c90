// The web view against hostile pages: a page never comes from a device, is read and shown only up to its
// bound, and a view of the server's pages reaches no local file but its own pictures.
#include "WebViewPages.h"
#include "forms/WebView.h"
#include "support/HostileLines.h"
#include "support/HttpFixture.h"
#include "support/LongWordRows.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Device files, the same device as a file URL, and a folder must each end in exactly one failed
// load that shows no text.
TEST(WebViewBounds, APageIsNeverReadFromADevice)
{
    TTempHome home;
    ASSERT_TRUE(QDir(home.Path()).mkpath("folder"));
    const QString cases[] = {QStringLiteral("/dev/zero"), QStringLiteral("file:///dev/zero"),
                             QStringLiteral("/dev/urandom"), home.File("folder")};
    for (const QString& address : cases) {
        SCOPED_TRACE(address.toStdString());
        TWebView view;
        int loads = 0;
        bool ok = true;
        // Loads are counted so that a second callback would show up as a failure.
        view.OnLoaded = [&](bool result) {
            ++loads;
            ok = result;
        };
        view.Navigate2(address);
        EXPECT_EQ(loads, 1);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(view.PageText().isEmpty());
    }
}

// The rich page is built to at least three times the bound and the plain file to twice, so both
// must be cut well before their last words.
TEST(WebViewBounds, ALongPageIsCutWithANote)
{
    TTempHome home;
    QByteArray html = "<html><body><p>first words</p>";
    while (html.size() < 3 * TWebView::MaxPageBytes)
        html += "<p>more and more text of a very long page</p>";
    html += "<p>last words</p></body></html>";
    WriteFile(home.File("long.html"), html);
    WriteFile(home.File("long.txt"), QByteArray(2 * TWebView::MaxPageBytes, 'x') + "tail");

    struct
    {
        const char* Name;
        QString Address;
    } rows[] = {{"RichFile", home.File("long.html")}, {"PlainFile", home.File("long.txt")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TWebView view;
        view.Navigate2(row.Address);
        // The shown text may exceed the bound by at most 200, which leaves room for the note.
        EXPECT_LE(view.PageText().size(), TWebView::MaxPageBytes + 200);
        EXPECT_FALSE(view.toPlainText().contains("last words"));
        EXPECT_FALSE(view.toPlainText().contains("tail"));
        EXPECT_TRUE(view.toPlainText().contains(TWebView::CutNote())) << "the user is told";
    }
    // The note states the bound in KiB, MaxPageBytes / 1024.
    EXPECT_TRUE(TWebView::CutNote().contains(QString::number(TWebView::MaxPageBytes / 1024)));

    // A web page: what is past the bound is not waited for, and what came is shown.
    THttpFixture http;
    http.Page = html;
    TWebView view;
    int loads = 0;
    bool ok = false;
    view.OnLoaded = [&](bool result) {
        ++loads;
        ok = result;
    };
    view.Navigate2(http.Url("/long"));
    // The test waits up to 5000 ms for the first load, then 50 ms more so that a late second
    // OnLoaded would still be counted.
    ASSERT_TRUE(WaitFor([&] { return loads > 0; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(view.toPlainText().contains("first words"));
    EXPECT_TRUE(view.toPlainText().contains(TWebView::CutNote()));
    EXPECT_LE(view.PageText().size(), TWebView::MaxPageBytes + 200);

    // A page within the bound carries no note.
    WriteFile(home.File("short.html"), "<p>short</p>");
    // The same view is reused. The note is gone for a short page, so it belongs to each navigation
    // and does not linger on the view.
    view.Navigate2(home.File("short.html"));
    EXPECT_FALSE(view.toPlainText().contains(TWebView::CutNote()));
}

TEST(WebViewBounds, TheServersPagesReachOnlyTheirOwnPictures)
{
    TTempHome home;
    ASSERT_TRUE(QDir(home.Path()).mkpath("smiley"));
    WriteFile(home.File("smiley/own.png"), PngBytes(3, 3));
    WriteFile(home.File("beside.png"), PngBytes(4, 4));
    WriteFile(home.File("style.css"), "p { color: #ff0000; }");
    const QString own = QUrl::fromLocalFile(home.File("smiley/own.png")).toString();
    const QString beside = QUrl::fromLocalFile(home.File("beside.png")).toString();
    // The path lies inside the smiley folder as written but resolves to the file beside it; the
    // server view must treat it like beside.png.
    const QString escape = QUrl::fromLocalFile(home.File("smiley")).toString() + QStringLiteral("/../beside.png");
    const QString inlinePng = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(PngBytes(2, 5).toBase64());
    WriteFile(home.File("page.html"),
              "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
              "<img src=\"" + own.toUtf8() + "\"><img src=\"" + beside.toUtf8() + "\"><img src=\"beside.png\">"
              "<img src=\"" + escape.toUtf8() + "\"><img src=\"file:///dev/zero\"><img src=\"" + inlinePng.toUtf8() +
              "\"><p>text</p></body></html>");

    struct
    {
        QString Name;
        QSize Terminal; // a view of the terminal's own pages
        QSize Server;   // a view of the server's pages
    } rows[] = {
        {own, QSize(3, 3), QSize(3, 3)},
        {beside, QSize(4, 4), QSize(0, 0)},
        {QStringLiteral("beside.png"), QSize(4, 4), QSize(0, 0)},
        {escape, QSize(4, 4), QSize(0, 0)},
        {QStringLiteral("file:///dev/zero"), QSize(0, 0), QSize(0, 0)},
        {inlinePng, QSize(2, 5), QSize(2, 5)},
    };
    TWebView terminal;
    terminal.Navigate2(home.File("page.html"));
    TWebView server;
    // The server view may read local pictures only under its own folder.
    server.SetServerPages(home.File("smiley"));
    server.Navigate2(home.File("page.html"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name.left(60).toStdString());
        EXPECT_EQ(PictureOf(terminal, row.Name).size(), row.Terminal);
        EXPECT_EQ(PictureOf(server, row.Name).size(), row.Server);
    }
    // No style sheet of a local file for the server's page.
    EXPECT_TRUE(server.document()->resource(QTextDocument::StyleSheetResource, QUrl("style.css")).toByteArray().isEmpty());
    // A view without a folder of its own reaches no local picture at all.
    TWebView bare;
    // With no folder given, even the picture inside smiley is refused.
    bare.SetServerPages();
    bare.Navigate2(home.File("page.html"));
    EXPECT_TRUE(PictureOf(bare, own).isNull());
}

TEST(WebViewBounds, APictureNeverOpensAFileThatIsNoPicture)
{
    TTempHome home;
    TFifoProbe absolute(home.File("absolute")), url(home.File("url")), beside(home.File("beside")), sheet(home.File("sheet"));
    WriteFile(home.File("page.html"),
              "<html><head><style>p { background-image: url(sheet) }</style></head><body background=\"beside\">"
              "<img src=\"" + absolute.Path().toUtf8() + "\"><img src=\"file://" + url.Path().toUtf8() +
              "\"><img src=\"beside\"><img src=\"/dev/zero\"><p>text</p></body></html>");
    TWebView terminal;
    TWebView server;
    server.SetServerPages(home.File("smiley"));
    for (TWebView* view : {&terminal, &server}) {
        view->resize(300, 200);
        view->show();
        view->Navigate2(home.File("page.html"));
        // grab() paints the view, so pictures asked for during layout and painting have been
        // requested before the probes are checked.
        view->grab();
        EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("text")));
    }
    for (TFifoProbe* fifo : {&absolute, &url, &beside, &sheet})
        EXPECT_FALSE(fifo->Opened()) << fifo->Path().toStdString();
}

// In a server view, a relative link or a file link is neither followed nor shown, and each is
// logged, which makes two log lines. A web link still goes to OpenExternal.
TEST(WebViewBounds, TheServersPagesLeadToNoLocalPage)
{
    TTempHome home;
    WriteFile(home.File("next.html"), "<p>next page</p>");
    WriteFile(home.File("page.html"), "<a href=\"next.html\">go</a>");
    TWebView view;
    view.SetServerPages();
    std::vector<QUrl> opened;
    std::vector<AnsiString> log;
    view.OpenExternal = [&](const QUrl& url) { opened.push_back(url); };
    view.Log = [&](const AnsiString& line) { log.push_back(line); };
    view.Navigate2(home.File("page.html"));
    // Emitting anchorClicked stands in for the user clicking the link.
    emit view.anchorClicked(QUrl("next.html"));
    emit view.anchorClicked(QUrl("file:///dev/zero"));
    EXPECT_FALSE(view.toPlainText().contains("next page"));
    EXPECT_EQ(log.size(), 2u);
    // The web still opens through the desktop.
    emit view.anchorClicked(QUrl("https://broker.example.com/a"));
    EXPECT_EQ(opened.size(), 1u);
}

// The page is filled so the bound falls offset bytes into the first copy of a tail. For "<b>x</b>"
// (8 bytes), offset 1 lands just after "<" and offset 4 lands inside "</b>".
TEST(WebViewBounds, TheCutNoteNeverLandsInATag)
{
    TTempHome home;
    // The bound falls inside a tag's attribute, just after a "<", and inside a comment.
    const QByteArray tails[] = {"<span style=\"font-size:10pt;color:#333\">x</span>", "<b>x</b>", "<!-- a note -->x"};
    for (const QByteArray& tail : tails) {
        SCOPED_TRACE(tail.constData());
        for (const qsizetype offset : {qsizetype(1), tail.size() / 2}) {
            QByteArray html = "<html><body>";
            // Eleven-byte words repeated MaxPageBytes / 10 times exceed the bound, and left()
            // trims them so exactly offset bytes remain before the tail.
            html += QByteArray("some words ").repeated(TWebView::MaxPageBytes / 10).left(TWebView::MaxPageBytes - html.size() - offset);
            html += tail.repeated(4);
            WriteFile(home.File("cut.html"), html);
            TWebView view;
            view.Navigate2(home.File("cut.html"));
            // The text must end with the note itself, so no piece of the cut tag or comment shows
            // after it.
            ASSERT_TRUE(view.toPlainText().endsWith(TWebView::CutNote())) << "offset " << offset;
        }
    }
}

// SetOwnPages, called after SetServerPages, lifts the page bound: the terminal's own long page
// shows to its last words with no note.
TEST(WebViewBounds, TheTerminalsOwnPagesAreShownWhole)
{
    TTempHome home;
    QByteArray html = "<html><body><p>first words</p>";
    while (html.size() < TWebView::MaxPageBytes + 4096)
        html += "<p>a row of the terminal's own page</p>";
    html += "<p>last words</p></body></html>";
    WriteFile(home.File("own.html"), html);
    TWebView own;
    own.SetServerPages(home.File("smiley"));
    own.SetOwnPages();
    own.Navigate2(home.File("own.html"));
    EXPECT_TRUE(own.toPlainText().endsWith(QStringLiteral("last words")));
    EXPECT_FALSE(own.toPlainText().contains(TWebView::CutNote()));
    // The same file in a view of the server's pages is cut.
    TWebView server;
    server.SetServerPages();
    server.Navigate2(home.File("own.html"));
    EXPECT_FALSE(server.toPlainText().contains(QStringLiteral("last words")));
}

// A view that tells what a copy of its selection would carry.
struct TCopyView : TWebView
{
    using TWebView::createMimeDataFromSelection;
};

// How deep the document's tables stand inside each other.
int TableDepth(QTextFrame* frame)
{
    // Each table frame on the deepest path counts one, and other frames count nothing, so this
    // returns the deepest table nesting.
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, TableDepth(child));
    return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

// Twenty nested tables must be laid out only MaxTableDepth deep, with the text of every level
// kept.
TEST(WebViewBounds, AServerPageCostsABoundedLayout)
{
    TTempHome home;
    // Tables nested 20 deep: those past the bound are laid flat and their text stays.
    QByteArray nested;
    for (int level = 0; level < 20; ++level)
        nested += "<table border=1><tr><td>cell " + QByteArray::number(level) + " ";
    nested += "core";
    for (int level = 0; level < 20; ++level)
        nested += "</td><td>after " + QByteArray::number(level) + "</td></tr></table>";
    WriteFile(home.File("nested.html"), "<html><body>" + nested + "</body></html>");
    // One word of 60,000 characters among ordinary ones, in a paragraph and in a room row's cell.
    const QByteArray word(60000, 'W');
    WriteFile(home.File("word.html"), "<html><body><p>before " + word + " after</p></body></html>");
    WriteFile(home.File("room.html"), "<html><body><table width=\"100%\" border=\"0\"><tr><td><span>bob</span>: <span>" +
                                          word + "</span><br></td></tr></table></body></html>");

    TCopyView view;
    view.SetServerPages();
    view.resize(600, 400);
    view.show();
    view.Navigate2(home.File("nested.html"));
    view.grab();
    EXPECT_EQ(TableDepth(view.document()->rootFrame()), TWebView::MaxTableDepth);
    const QString text = view.toPlainText();
    for (int level = 0; level < 20; ++level) {
        EXPECT_TRUE(text.contains(QStringLiteral("cell %1 ").arg(level))) << level;
        EXPECT_TRUE(text.contains(QStringLiteral("after %1").arg(level))) << level;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("core")));

    for (const char* page : {"word.html", "room.html"}) {
        SCOPED_TRACE(page);
        view.Navigate2(home.File(page));
        view.grab();
        // The word is all there, and whole in a copy.
        EXPECT_TRUE(view.toPlainText().contains(QString::fromLatin1(word)));
        view.selectAll();
        // The caller owns the returned mime data, so it is held in a unique_ptr.
        std::unique_ptr<QMimeData> copied(view.createMimeDataFromSelection());
        EXPECT_TRUE(copied->text().contains(QString::fromLatin1(word)));
        // The block holding the word is found through the position of its first W in the plain
        // text.
        const QTextBlock block = view.document()->findBlock(view.toPlainText().indexOf(QLatin1Char('W')));
        ASSERT_TRUE(block.isValid());
        QTextLayout* layout = block.layout();
        // A 60,000-character word in a 600-pixel view cannot fit in ten lines, so more than ten
        // shows that it was broken.
        ASSERT_GT(layout->lineCount(), 10) << "the word is broken into lines";
        const qreal width = view.viewport()->width();
        for (int i = 0; i < layout->lineCount(); ++i)
            ASSERT_LE(layout->lineAt(i).naturalTextWidth(), width) << "line " << i;
        // Allowing one pixel, no laid-out content may be wider than the viewport.
        EXPECT_LE(view.document()->size().width(), width + 1) << "nothing wider than the view";
        // A short row before each break the word got every 64 characters: its rows end at the page's width.
        EXPECT_TRUE(WrapsAtPageWidthOnly(view.document(), QString::fromLatin1(word)));
    }
}

TEST(WebViewBounds, ElementsNestedPastTheBoundAreLeftOut)
{
    // BoundLayout works on the markup text: elements opened deeper than MaxNesting are dropped
    // along with their closing tags, and their text is kept.
    const int bound = TWebView::MaxNesting;
    const auto times = [](const char* s, int n) { return QString::fromLatin1(s).repeated(n); };
    struct
    {
        const char* Name;
        QString In;
        QString Out; // empty: as it came
    } cases[] = {
        {"bold nested a thousand deep", times("<b>", 1000) + "x" + times("</b>", 1000),
         times("<b>", bound) + "x" + times("</b>", bound)},
        {"blocks keep their text", times("<div>a", 200), times("<div>a", bound) + times("a", 200 - bound)},
        {"the close of an element left out closes what it holds", times("<i>", bound) + "<b><u>y</b>z</i>",
         times("<i>", bound) + "yz</i>"},
        // Elements the parser closes itself never count deep: none of them is left out.
        {"paragraphs with their bold left open", times("<p><b>x", 300), {}},
        {"list items", "<ul>" + times("<li>x", 300) + "</ul>", {}},
        {"cells and rows left open", "<table>" + times("<tr><td><i>x<td><font>y", 300) + "</table>", {}},
        {"cells without a table", times("<td><b>x", 300), {}},
        {"empty and closed tags", times("<img src=\"a.png\"><br><hr>", 300) + times("<b/>", 300), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty Out means BoundLayout must return the input unchanged.
        EXPECT_EQ(TWebView::BoundLayout(c.In), c.Out.isEmpty() ? c.In : c.Out);
    }

    // A server page of 60 KB of "<b>" shows its text, still bold.
    TTempHome home;
    // 20,000 copies of "<b>" make 60,000 bytes. The text after them must still show in bold,
    // because bold comes from the tags that were kept.
    WriteFile(home.File("bold.html"), "<html><body><p>" + QByteArray("<b>").repeated(20000) + "the end</p></body></html>");
    TWebView view;
    view.SetServerPages();
    view.Navigate2(home.File("bold.html"));
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(view.toPlainText().endsWith(QStringLiteral("the end")));
    EXPECT_EQ(end.charFormat().fontWeight(), QFont::Bold);
}

} // namespace
