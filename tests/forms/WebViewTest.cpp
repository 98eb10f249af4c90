/*
 * Tests TWebView against a local HTTP fixture and temporary files: fetching by GET and POST,
 * decoding by charset, loading pictures within limits, following links, and colouring table cells.
 * Each test builds a view, records what it does through the OnLoaded, Log, OpenExternal and
 * OnBeforeNavigate callbacks, and then navigates. Web loads answer later, so those tests wait with
 * WaitFor on the count of OnLoaded calls. Local files are checked right after Navigate2, with no
 * wait. The callbacks capture locals by reference, and each view lives in the same scope as those
 * locals.
 */
#include "WebViewPages.h"
#include "forms/WebView.h"
#include "support/HttpFixture.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The page declares no charset in its markup, so this text check relies on the windows-1251
// fallback that PagesAreDecodedByTheirCharset pins down.
TEST(WebView, WebPagesAreFetchedAndDecodedFromWindows1251)
{
    THttpFixture http;
    // "Привет" in windows-1251.
    http.Page = "<html><body><p>\xcf\xf0\xe8\xe2\xe5\xf2</p></body></html>";
    TWebView view;
    int loads = 0;
    bool ok = false;
    // Counting calls and keeping the last result lets the second navigation's result be read by
    // waiting for loads == 2.
    view.OnLoaded = [&](bool result) {
        ++loads;
        ok = result;
    };
    view.Navigate2(http.Url("/news"));
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }, 5000));
    EXPECT_TRUE(ok);
    ASSERT_EQ(http.Requests.size(), 1u);
    EXPECT_EQ(http.Requests[0].Method, "GET");
    EXPECT_EQ(http.Requests[0].Path, "/news");
    EXPECT_TRUE(view.toPlainText().contains(QString::fromUtf8("Привет")));

    // An error status still ends in exactly one OnLoaded call, with false.
    http.Status = 404;
    http.Page = "<p>gone</p>";
    view.Navigate2(http.Url("/missing"));
    ASSERT_TRUE(WaitFor([&] { return loads == 2; }, 5000));
    EXPECT_FALSE(ok);
}

// A view blanked while its page loads stays blank: the page's late answer does not bring it back.
TEST(WebView, ABlankedViewStaysBlankWhenTheLoadUnderWayAnswers)
{
    THttpFixture http;
    http.Page = "<html><body><p>Card of the account</p></body></html>";
    TWebView view;
    // Content shown first means the emptiness checks below prove that Blank cleared it, rather
    // than that nothing was ever shown.
    view.ShowBuilt(QStringLiteral("/tmp/shown.html"), QStringLiteral("<p>Shown before</p>"));
    int loads = 0;
    view.OnLoaded = [&](bool) { ++loads; };
    view.Navigate2(http.Url("/card"));
    // Blank runs before the event loop has turned, so the reply can only arrive after it.
    view.Blank();
    // The half-second wait gives the reply time to land; loads == 0 shows that the late reply
    // neither fires OnLoaded nor refills the view.
    QTest::qWait(500);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(view.toPlainText(), QString());
    EXPECT_EQ(view.PageText(), QString());
    EXPECT_TRUE(view.Address().isEmpty());
}

// DecodePage is static and is called directly with each row's body and header. The header's
// charset is matched regardless of case and quotes. The meta tag counts only when the header names
// no charset. The header beats the meta, and a missing or unknown charset falls back to
// windows-1251.
TEST(WebView, PagesAreDecodedByTheirCharset)
{
    const QByteArray utf8 = QString::fromUtf8("Привет").toUtf8();
    const QByteArray cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";
    struct
    {
        const char* Name;
        QByteArray ContentType;
        QByteArray Page;
    } rows[] = {
        {"HeaderUtf8", "text/html; charset=utf-8", "<p>" + utf8 + "</p>"},
        {"HeaderQuotedUpperCase", "text/html; Charset=\"UTF-8\"", "<p>" + utf8 + "</p>"},
        {"MetaHttpEquiv", "text/html",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>" + utf8 +
             "</body></html>"},
        {"MetaCharset", "", "<html><head><meta charset=\"UTF-8\"></head><body>" + utf8 + "</body></html>"},
        {"NeitherIsWindows1251", "text/html", "<p>" + cp1251 + "</p>"},
        {"TheHeaderWinsOverTheMeta", "text/html; charset=windows-1251",
         "<meta charset=\"utf-8\"><p>" + cp1251 + "</p>"},
        {"UnknownCharsetIsWindows1251", "text/html; charset=x-no-such", "<p>" + cp1251 + "</p>"},
    };
    for (const auto& row : rows) {
        // The row's name goes into any failure message, so a failing charset case is named.
        SCOPED_TRACE(row.Name);
        EXPECT_TRUE(TWebView::DecodePage(row.Page, row.ContentType).contains(QString::fromUtf8("Привет")));
    }

    // The header of a real reply reaches the decoding.
    THttpFixture http;
    // Only the header carries UTF-8 here; the page has no meta.
    http.ContentType = "text/html; charset=utf-8";
    http.Page = "<html><body><p>" + utf8 + "</p></body></html>";
    TWebView view;
    int loads = 0;
    view.OnLoaded = [&](bool) { ++loads; };
    view.Navigate2(http.Url("/utf8"));
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }, 5000));
    EXPECT_TRUE(view.toPlainText().contains(QString::fromUtf8("Привет"))) << view.toPlainText().toStdString();
}

TEST(WebView, WebPagesShowTheirPicturesButNeverLocalFiles)
{
    TTempHome home;
    QImage local(5, 5, QImage::Format_RGB32);
    local.fill(Qt::red);
    ASSERT_TRUE(local.save(home.File("local.png")));
    // The local picture's file: URL, encoded, is put into a web page's markup below.
    const QByteArray localUrl = QUrl::fromLocalFile(home.File("local.png")).toEncoded();

    THttpFixture http;
    http.Files["/pic.png"] = {"image/png", PngBytes(4, 3)};
    // Larger than a picture may be: not loaded, whatever it holds.
    http.Files["/huge.png"] = {"image/png", QByteArray(TWebView::MaxPictureBytes + 1024, 'x')};
    // Four pictures: one served, one over the size limit, and the local file twice, the second
    // time with a width.
    http.Page = "<html><body><img src=\"/pic.png\"><img src=\"/huge.png\"><img src=\"" + localUrl + "\">"
                "<img src=\"" + localUrl + "\" width=9><p>text</p></body></html>";
    TWebView view;
    std::vector<AnsiString> log;
    // The refusal of the oversized picture shows only as a log line, so the log is kept.
    view.Log = [&](const AnsiString& line) { log.push_back(line); };
    int loads = 0;
    view.OnLoaded = [&](bool) { ++loads; };
    // Shown, as the windows show it: its layout asks for the pictures.
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Navigate2(http.Url("/page"));
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }, 5000));
    // Pictures come after OnLoaded, so they get their own wait.
    ASSERT_TRUE(WaitFor([&] { return !PictureOf(view, "/pic.png").isNull(); }, 5000));
    EXPECT_EQ(PictureOf(view, "/pic.png").size(), QSize(4, 3));
    PictureOf(view, "/huge.png"); // asked for, whether or not the layout has come to it yet
    // The wait is for a log line containing "larger than", which marks the refused picture.
    ASSERT_TRUE(WaitFor([&] {
        for (const AnsiString& line : log)
            if (line.contains("larger than"))
                return true;
        return false;
    }, 5000));
    EXPECT_TRUE(PictureOf(view, "/huge.png").isNull());
    // A web page gets no picture from a local file, whether or not the tag gives a width.
    EXPECT_TRUE(PictureOf(view, localUrl.constData()).isNull()) << "a web page read a local file";
    // Each picture is asked for once.
    int asked = 0;
    // Layout and the PictureOf calls ask for /pic.png several times, yet the server must see
    // exactly one request.
    for (const auto& request : http.Requests)
        asked += request.Path == "/pic.png" ? 1 : 0;
    EXPECT_EQ(asked, 1);
}

// Paths not in Files get http.Page, so every /pN.png is served the same 2x2 PNG while /page is the
// HTML. With MaxPictures = N, the page lists N + 10 pictures and exactly N + 1 requests are
// expected: the page and N pictures.
TEST(WebView, APageAsksForABoundedNumberOfPictures)
{
    THttpFixture http;
    http.ContentType = "image/png";
    QByteArray page = "<html><body>";
    for (int i = 0; i < TWebView::MaxPictures + 10; ++i)
        page += "<img src=\"/p" + QByteArray::number(i) + ".png\">";
    http.Files["/page"] = {"text/html", page + "</body></html>"};
    http.Page = PngBytes(2, 2);
    TWebView view;
    std::vector<AnsiString> log;
    view.Log = [&](const AnsiString& line) { log.push_back(line); };
    int loads = 0;
    view.OnLoaded = [&](bool) { ++loads; };
    view.Navigate2(http.Url("/page"));
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }, 5000));
    // Every picture of the page asked for, as a layout does, and some twice.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < TWebView::MaxPictures + 10; ++i)
            PictureOf(view, ("/p" + QByteArray::number(i) + ".png").constData());
    ASSERT_TRUE(WaitFor([&] { return !PictureOf(view, "/p0.png").isNull(); }, 10000));
    // Once at least N + 1 requests are in, processEvents lets any further queued request go out
    // before the exact count is checked.
    ASSERT_TRUE(WaitFor([&] { return http.Requests.size() >= size_t(TWebView::MaxPictures) + 1; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(http.Requests.size(), size_t(TWebView::MaxPictures) + 1);
    // Two rounds over every picture still yield exactly one "pictures on the page" log line.
    int told = 0;
    for (const AnsiString& line : log)
        told += line.contains("pictures on the page") ? 1 : 0;
    EXPECT_EQ(told, 1);
}

TEST(WebView, PostSendsTheFormBytesAsUrlEncoded)
{
    THttpFixture http;
    http.Page = "<p>posted</p>";
    TWebView view;
    int loads = 0;
    view.OnLoaded = [&](bool) { ++loads; };
    // Navigate with form bytes sends a POST, unlike Navigate2.
    view.Navigate(http.Url("/links"), "login=demo&page=2");
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }, 5000));
    ASSERT_EQ(http.Requests.size(), 1u);
    EXPECT_EQ(http.Requests[0].Method, "POST");
    EXPECT_EQ(http.Requests[0].Body, "login=demo&page=2");
    EXPECT_TRUE(http.Requests[0].Headers.toLower().contains("content-type: application/x-www-form-urlencoded"));
    // Refresh repeats the post.
    view.Refresh();
    ASSERT_TRUE(WaitFor([&] { return loads == 2; }, 5000));
    ASSERT_EQ(http.Requests.size(), 2u);
    EXPECT_EQ(http.Requests[1].Body, "login=demo&page=2");
}

// A relative picture source resolves against the page's own folder; the resource is looked up
// under the name as written.
TEST(WebView, LocalPagesResolveTheirPicturesBesideThem)
{
    TTempHome home;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(home.File("dot.png")));
    WriteFile(home.File("page.html"), "<html><body><img src=\"dot.png\"><p>\xc4\xe0</p></body></html>");
    TWebView view;
    view.Navigate2(home.File("page.html"));
    EXPECT_TRUE(view.toPlainText().contains(QString::fromUtf8("Да")));
    const QVariant resource = view.document()->resource(QTextDocument::ImageResource, QUrl("dot.png"));
    EXPECT_TRUE(resource.isValid());
}

// External means OpenExternal got the URL once, and Local means next.html replaced the page. The
// log stays empty exactly when one of these holds, and every other scheme leaves a log line.
TEST(WebView, LinksLeaveOnlyForTheWebAndOnlyThroughTheDesktop)
{
    TTempHome home;
    WriteFile(home.File("next.html"), "<p>next page</p>");
    struct TCase
    {
        const char* Link;
        bool External;
        bool Local;
    } cases[] = {
        {"https://broker.example.com/a", true, false},
        {"http://broker.example.com/b", true, false},
        {"next.html", false, true},            // a local page leads to a local page
        {"javascript:alert(1)", false, false}, // other schemes are logged and dropped
        {"ftp://host/file", false, false},
        {"mailto:x@example.com", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        WriteFile(home.File("page.html"), QByteArray("<a href=\"") + c.Link + "\">go</a>");
        // A fresh view for each case keeps the counts apart.
        TWebView view;
        std::vector<QUrl> opened;
        std::vector<AnsiString> log;
        view.OpenExternal = [&](const QUrl& url) { opened.push_back(url); };
        view.Log = [&](const AnsiString& line) { log.push_back(line); };
        view.Navigate2(home.File("page.html"));
        // The signal is emitted directly, as a click on the link would.
        emit view.anchorClicked(QUrl(QString::fromLatin1(c.Link)));
        EXPECT_EQ(opened.size(), c.External ? 1u : 0u);
        EXPECT_EQ(view.toPlainText().contains("next page"), c.Local);
        EXPECT_EQ(log.empty(), c.External || c.Local);
    }
}

TEST(WebView, WebPagesCannotLeadIntoLocalFilesAndTheTerminalMayTakeALink)
{
    THttpFixture http;
    http.Page = "<a href=\"file:///etc/hostname\">x</a>";
    TWebView view;
    int loads = 0;
    view.OnLoaded = [&](bool) { ++loads; };
    std::vector<AnsiString> log;
    view.Log = [&](const AnsiString& line) { log.push_back(line); };
    view.Navigate2(http.Url("/"));
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }, 5000));
    // From a web page a file: link is refused: the address stays on http and one log line is
    // written.
    emit view.anchorClicked(QUrl("file:///etc/hostname"));
    EXPECT_EQ(view.Address().scheme(), "http");
    EXPECT_EQ(log.size(), 1u);

    QUrl taken;
    // Returning true for the privnick scheme takes the link; the log staying at one line shows
    // that a taken link is not logged as dropped.
    view.OnBeforeNavigate = [&](const QUrl& url) {
        taken = url;
        return url.scheme() == "privnick";
    };
    emit view.anchorClicked(QUrl("privnick:trader1"));
    EXPECT_EQ(taken.toString(), "privnick:trader1");
    EXPECT_EQ(log.size(), 1u);
}

} // namespace

// The body's text attribute must reach text inside table cells.
TEST(WebView, TheBodysTextColourReachesTheTableCells)
{
    TTempHome home;
    const QString page = home.File(QStringLiteral("dark.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body bgcolor=\"#104070\" text=\"#FFFFFF\"><table><tr><td>cell</td></tr></table></body></html>");
    file.close();
    TWebView view;
    view.Navigate2(page);
    QTextCursor cursor = view.document()->find(QStringLiteral("cell"));
    ASSERT_FALSE(cursor.isNull());
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::white));

    // A page without its own colour keeps the default.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><table><tr><td>cell</td></tr></table></body></html>");
    file.close();
    // Navigating to the same path after rewriting it reloads the file, and the colour is not
    // carried over from the previous load.
    view.Navigate2(page);
    cursor = view.document()->find(QStringLiteral("cell"));
    ASSERT_FALSE(cursor.isNull());
    EXPECT_NE(cursor.charFormat().foreground().color(), QColor(Qt::white));
}
