// The one writer of the terminal's HTML pages: outside text is escaped, links lead only to mailto, http
// and https, and lines end in CR LF.
#include "platform/HtmlPage.h"

#include <gtest/gtest.h>

TEST(HtmlPage, OutsideTextIsEscapedAndMarkupIsNot)
{
    THtmlPage page;
    // Wrap escapes only its middle argument, and EndLine and Line each end with CR LF.
    page.Wrap("<td>", "<script>alert('x') & \"y\"</script>", "</td>").EndLine().Line("<br>");
    EXPECT_EQ(page.Bytes(), "<td>&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;</td>\r\n<br>\r\n");
    // Windows-1251 letters pass as they are.
    EXPECT_EQ(THtmlPage::Escape("\xcf\xf0\xe8\xea\xe0\xe7"), "\xcf\xf0\xe8\xea\xe0\xe7");
}

TEST(HtmlPage, LinksLeadOnlyToMailHttpAndHttps)
{
    const struct
    {
        const char* Target;
        bool Safe;
    } cases[] = {
        {"mailto:support@example.com", true},
        {"http://www.example.com", true},
        {"HTTPS://www.example.com/a?b=1", true},
        {"javascript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"http://", false},                        // no host
        {"http://x\" onclick=\"alert(1)", false},  // a quote would leave the attribute
        {"data:text/html,<script>", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THtmlPage::IsSafeLinkTarget(c.Target), c.Safe) << c.Target;

    THtmlPage good;
    good.Link("<a href=\"", "http://www.example.com/?a=1&b=2", "www.example.com");
    // An accepted target is written with its & escaped.
    EXPECT_EQ(good.Bytes(), "<a href=\"http://www.example.com/?a=1&amp;b=2\">www.example.com</a>");
    THtmlPage bad;
    bad.Link("<a href=\"", "javascript:alert(1)", "<b>click</b>");
    // For a refused target, only the escaped label is written, with no anchor.
    EXPECT_EQ(bad.Bytes(), "&lt;b&gt;click&lt;/b&gt;");
}

TEST(HtmlPage, ListPageWithoutRowsHoldsTheHeaderRowOnly)
{
    TListPage list;
    list.Title = "T<1>";
    // The header cells take their width from the second of each column's three fields, as the "B&"
    // column with "50%" and "5%" shows. The title and column names are escaped.
    list.Columns = {{"A", "50%", "50%"}, {"B&", "50%", "5%"}};
    const AnsiString expected = "<html>\r\n<head>\r\n"
                                "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
                                "<title>T&lt;1&gt;</title>\r\n</head>\r\n<body> \r\n<font size=\"2\"> \r\n"
                                "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                                "collapse\" bordercolor=\"#111111\" width=\"100%\" id=\"AutoNumber1\">\r\n"
                                "  <tr>\r\n    <td width=\"50%\" bgcolor=\"#C0C0C0\">A</td>\r\n"
                                "    <td width=\"50%\" bgcolor=\"#C0C0C0\">B&amp;</td>\r\n</tr>\r\n"
                                "</table>\r\n</body>\r\n</html>";
    EXPECT_EQ(ListReportPage(list), expected);
}
