#pragma once
// THtmlPage: the one writer of the terminal's HTML pages (the list pages of the trading windows and the
// trade report). A page is windows-1251 bytes with CR LF line ends. Markup is the terminal's own; every
// text that comes from the server, the user or the interface-text table goes through Text and is escaped,
// so that a symbol such as "<script>" shows as text. Links lead only to mailto, http and https targets.
#include "platform/Types.h"

#include <vector>

class THtmlPage
{
public:
    // Markup of the terminal's own, as it stands.
    THtmlPage& Raw(const AnsiString& markup);
    // Outside text, escaped.
    THtmlPage& Text(const AnsiString& text);
    // CR LF.
    THtmlPage& EndLine();
    // Markup and CR LF.
    THtmlPage& Line(const AnsiString& markup) { return Raw(markup).EndLine(); }
    // open + text + close, the text escaped (a table cell, a title).
    THtmlPage& Wrap(const AnsiString& open, const AnsiString& text, const AnsiString& close);
    // A link: anchorStart is the anchor's markup up to its href's opening quote. A target that is not a
    // mailto, http or https address writes the text alone, without a link.
    THtmlPage& Link(const AnsiString& anchorStart, const AnsiString& target, const AnsiString& text);

    const AnsiString& Bytes() const { return FBytes; }

    static AnsiString Escape(const AnsiString& text);
    static bool IsSafeLinkTarget(const AnsiString& target);

private:
    AnsiString FBytes;
};

// The list pages of the settled trades, order statistic and account operations windows: a title, one
// header row and one row per record, each cell with its width.
struct TListPageColumn
{
    AnsiString Header;
    AnsiString HeaderWidth;
    AnsiString DataWidth;
};

struct TListPage
{
    AnsiString Title;
    std::vector<TListPageColumn> Columns;
    std::vector<std::vector<AnsiString>> Rows;
    // The account operations page writes "<body>" and an indented "  </tr>" after its header row.
    bool AccountStyle = false;
};

AnsiString ListReportPage(const TListPage& page);
