/*
 * Builds the terminal's HTML pages by appending to one byte string, where Raw adds the terminal's
 * own markup unchanged and Text adds outside text escaped. Wrap, Line and Link are made of these
 * two plus EndLine, so markup and text stay apart. Link writes an anchor only for a target that
 * passes IsSafeLinkTarget. ListReportPage puts a TListPage together from these calls and returns
 * the bytes.
 */
#include "platform/HtmlPage.h"

#include <QUrl>

#include <algorithm>

THtmlPage& THtmlPage::Raw(const AnsiString& markup)
{
    FBytes += markup;
    return *this;
}

THtmlPage& THtmlPage::Text(const AnsiString& text)
{
    FBytes += Escape(text);
    return *this;
}

THtmlPage& THtmlPage::EndLine()
{
    FBytes += "\r\n";
    return *this;
}

THtmlPage& THtmlPage::Wrap(const AnsiString& open, const AnsiString& text, const AnsiString& close)
{
    return Raw(open).Text(text).Raw(close);
}

THtmlPage& THtmlPage::Link(const AnsiString& anchorStart, const AnsiString& target, const AnsiString& text)
{
    // A rejected target leaves only the link text, still escaped.
    if (!IsSafeLinkTarget(target))
        return Text(text);
    // The target goes through Text too, so a quote in it cannot close the href early.
    return Raw(anchorStart).Text(target).Raw("\">").Text(text).Raw("</a>");
}

AnsiString THtmlPage::Escape(const AnsiString& text)
{
    // Most texts (numbers, times, symbols) hold nothing to escape.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '&' || c == '<' || c == '>' || c == '"' || c == '\''; }))
        return text;
    // The output is at least as long as the input, so reserving the input's size avoids only the
    // first reallocations: "a<b" becomes "a&lt;b".
    AnsiString out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

bool THtmlPage::IsSafeLinkTarget(const AnsiString& target)
{
    // The scheme is read the way a browser reads it: control characters and blanks inside the address
    // could hide another scheme ("java\tscript:").
    for (char c : target)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    // Each byte maps to one Latin-1 character, so the checked address has the same characters as
    // the written one.
    const QUrl url(QString::fromLatin1(target), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return true;
    // A mailto target needs no host; an http or https one without a host, such as "http:x", is
    // refused.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

AnsiString ListReportPage(const TListPage& list)
{
    THtmlPage page;
    page.Line("<html>").Line("<head>");
    page.Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
    page.Wrap("<title>", list.Title, "</title>").EndLine();
    page.Line("</head>");
    page.Line(list.AccountStyle ? "<body>" : "<body> ");
    page.Line("<font size=\"2\"> ");
    page.Line("<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
              "bordercolor=\"#111111\" width=\"100%\" id=\"AutoNumber1\">");
    page.Line("  <tr>");
    for (const TListPageColumn& c : list.Columns)
        page.Wrap("    <td width=\"" + c.HeaderWidth + "\" bgcolor=\"#C0C0C0\">", c.Header, "</td>").EndLine();
    page.Line(list.AccountStyle ? "  </tr>" : "</tr>");
    for (const std::vector<AnsiString>& row : list.Rows) {
        page.Line("<tr>");
        // A row shorter than the columns gets empty cells; cells past the last column are dropped.
        for (size_t i = 0; i < list.Columns.size(); ++i)
            page.Wrap("  <td width=\"" + list.Columns[i].DataWidth + "\">", i < row.size() ? row[i] : AnsiString(),
                      "</td>")
                .EndLine();
        // No line end here, so "</tr>" and the next "<tr>" share a line.
        page.Raw("</tr>");
    }
    page.Line("</table>").Line("</body>").Raw("</html>");
    return page.Bytes();
}
