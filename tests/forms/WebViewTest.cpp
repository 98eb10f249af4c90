#include "forms/WebView.h"
#include "support/HttpFixture.h"
#include "support/TempHome.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(WebView, WebPagesAreFetchedAndDecodedFromWindows1251)
{
    THttpFixture http;
    // "Привет" in windows-1251.
    http.Page = "<html><body><p>\xcf\xf0\xe8\xe2\xe5\xf2</p></body></html>";
    TWebView view;
    int loads = 0;
    bool ok = false;
    view.OnLoaded = [&](bool result) {
        ++loads;
        ok = result;
    };
    view.Navigate2(http.Url("/news"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads == 1; }, 5000));
    EXPECT_TRUE(ok);
    ASSERT_EQ(http.Requests.size(), 1u);
    EXPECT_EQ(http.Requests[0].Method, "GET");
    EXPECT_EQ(http.Requests[0].Path, "/news");
    EXPECT_TRUE(view.toPlainText().contains(QString::fromUtf8("Привет")));

    http.Status = 404;
    http.Page = "<p>gone</p>";
    view.Navigate2(http.Url("/missing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads == 2; }, 5000));
    EXPECT_FALSE(ok);
}

TEST(WebView, PostSendsTheFormBytesAsUrlEncoded)
{
    THttpFixture http;
    http.Page = "<p>posted</p>";
    TWebView view;
    int loads = 0;
    view.OnLoaded = [&](bool) { ++loads; };
    view.Navigate(http.Url("/links"), "login=demo&page=2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads == 1; }, 5000));
    ASSERT_EQ(http.Requests.size(), 1u);
    EXPECT_EQ(http.Requests[0].Method, "POST");
    EXPECT_EQ(http.Requests[0].Body, "login=demo&page=2");
    EXPECT_TRUE(http.Requests[0].Headers.toLower().contains("content-type: application/x-www-form-urlencoded"));
    // Refresh repeats the post.
    view.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads == 2; }, 5000));
    ASSERT_EQ(http.Requests.size(), 2u);
    EXPECT_EQ(http.Requests[1].Body, "login=demo&page=2");
}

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
        TWebView view;
        std::vector<QUrl> opened;
        std::vector<AnsiString> log;
        view.OpenExternal = [&](const QUrl& url) { opened.push_back(url); };
        view.Log = [&](const AnsiString& line) { log.push_back(line); };
        view.Navigate2(home.File("page.html"));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads == 1; }, 5000));
    emit view.anchorClicked(QUrl("file:///etc/hostname"));
    EXPECT_EQ(view.Address().scheme(), "http");
    EXPECT_EQ(log.size(), 1u);

    QUrl taken;
    view.OnBeforeNavigate = [&](const QUrl& url) {
        taken = url;
        return url.scheme() == "privnick";
    };
    emit view.anchorClicked(QUrl("privnick:trader1"));
    EXPECT_EQ(taken.toString(), "privnick:trader1");
    EXPECT_EQ(log.size(), 1u);
}

} // namespace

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
    view.Navigate2(page);
    cursor = view.document()->find(QStringLiteral("cell"));
    ASSERT_FALSE(cursor.isNull());
    EXPECT_NE(cursor.charFormat().foreground().color(), QColor(Qt::white));
}
