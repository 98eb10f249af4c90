#include "newschat/ChatPages.h"

#include "forms/WebView.h"

#include "newschat/TraderChatHost.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "platform/HtmlPage.h"
#include "texts/LanManager.h"
#include "texts/SmileyNames.h"

#include <QBuffer>
#include <QHashFunctions>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

const char* const CrLf = "\r\n";

AnsiString Esc(const AnsiString& text)
{
    return THtmlPage::Escape(text);
}

AnsiString N(int points)
{
    return AnsiString::number(points);
}

bool StartsWithAt(const AnsiString& text, int pos, const char* prefix, bool caseSensitive = true)
{
    const int n = static_cast<int>(std::strlen(prefix));
    if (pos + n > text.size())
        return false;
    for (int i = 0; i < n; ++i) {
        char a = text[pos + i], b = prefix[i];
        if (!caseSensitive) {
            a = static_cast<char>(a >= 'A' && a <= 'Z' ? a + 32 : a);
            b = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
        }
        if (a != b)
            return false;
    }
    return true;
}

// A character reference passes as it is: it cannot open markup, and the sender's "&lt;" must show as "<".
// The length of the one at `pos`: "&", a letter and 1 to 9 letters or digits, "&#" and 1 to 7 digits, or
// "&#x" and 1 to 6 hex digits, then ";"; 0 when there is none.
int EntityLength(const AnsiString& text, int pos)
{
    const int n = static_cast<int>(text.size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto hex = [&digit](char c) { return digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
    const auto run = [&text, n, pos](int from, int most, auto part) {
        int i = from;
        while (i < n && i - from < most && part(text[i]))
            ++i;
        return i > from && i < n && text[i] == ';' ? i + 1 - pos : 0;
    };
    const int i = pos + 1;
    if (i < n && letter(text[i]))
        return run(i + 1, 9, [&](char c) { return letter(c) || digit(c); });
    if (i + 1 < n && text[i] == '#' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return run(i + 2, 6, hex);
    if (i < n && text[i] == '#')
        return run(i + 1, 7, digit);
    return 0;
}

// An address as a browser sends it: blanks around it dropped, each blank or control character inside it as
// its percent code ("a b" as "a%20b"). A page's parser ends an address at a blank.
AnsiString EncodeAddressBlanks(const AnsiString& address)
{
    static const char* const digits = "0123456789ABCDEF";
    AnsiString out;
    for (const char c : address.trimmed()) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            out.append('%').append(digits[u >> 4]).append(digits[u & 15]);
        else
            out.append(c);
    }
    return out;
}

} // namespace

int ChatFontSize(int setting)
{
    switch (setting) {
    case 0:
        return 16;
    case 1:
        return 14;
    case 2:
        return 12;
    case 4:
        return 8;
    default:
        return 10;
    }
}

QString SmileyFileName(const char* name)
{
    return QStringLiteral("/smiley/smiley - ") + QString::fromLatin1(name) + QStringLiteral(".bmp");
}

AnsiString ChatTextToHtml(const AnsiString& text, const QString& homePath)
{
    static const QRegularExpression link(
        QStringLiteral("^<a\\s+(?:target\\s*=\\s*\"_blank\"\\s+)?href\\s*=\\s*\"\\s*(https?://[^\"<>]+)\"\\s*>$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchor(QStringLiteral("^<a(?:\\s[^<>]*)?>$"), QRegularExpression::CaseInsensitiveOption);
    AnsiString out;
    out.reserve(text.size() + 16);
    // The tags open, innermost last. A tag opened again inside itself looks no different, so it is kept
    // only to be matched by its close, never written: a line of thousands of "<b>" nested that deep held
    // the page's parser for seconds.
    struct TOpen
    {
        char Tag; // 'b', 'i', 'u', 'a'
        bool Written;
        qsizetype At; // where its tag begins in `out`
    };
    std::vector<TOpen> open;
    std::array<int, 4> openCount {}; // of each tag in `open`
    auto slot = [](char tag) { return tag == 'b' ? 0 : tag == 'i' ? 1 : tag == 'u' ? 2 : 3; };
    const int n = static_cast<int>(text.size());
    int i = 0;
    auto isOpen = [&](char tag) { return openCount[slot(tag)] > 0; };
    int formats = 0; // opening tags written
    auto push = [&](char tag, bool allowed = true) {
        const bool written = allowed && !isOpen(tag) && formats < MaxChatFormats;
        formats += written;
        open.push_back({tag, written, out.size()});
        ++openCount[slot(tag)];
        return written;
    };
    // A tag closed with nothing in it is taken out again: thousands of "<b></b>" cost the page's parser
    // as many elements, and show nothing.
    auto closeTo = [&](char tag) {
        while (!open.empty()) {
            const TOpen t = open.back();
            open.pop_back();
            --openCount[slot(t.Tag)];
            if (t.Written && out.indexOf('>', t.At) == out.size() - 1)
                out.truncate(t.At);
            else if (t.Written)
                out.append("</").append(t.Tag).append('>');
            if (t.Tag == tag)
                break;
        }
    };
    // Each smiley's token, and its picture once this text shows it.
    static const std::array<AnsiString, SmileyCount> smileyTokens = [] {
        std::array<AnsiString, SmileyCount> tokens;
        for (int s = 0; s < SmileyCount; ++s)
            tokens[s] = AnsiString("<smiley ") + SmileyNames[s] + ">";
        return tokens;
    }();
    std::array<AnsiString, SmileyCount> pictures;
    int breaks = 0, smileys = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '<') {
            bool taken = false;
            static const char* const openTags[] = {"<b>", "<i>", "<u>"};
            static const char* const closeTags[] = {"</b>", "</i>", "</u>"};
            for (int t = 0; t < 3 && !taken; ++t) {
                const char tag = openTags[t][1];
                if (StartsWithAt(text, i, openTags[t], false)) {
                    if (push(tag))
                        out += openTags[t];
                    i += 3;
                    taken = true;
                } else if (StartsWithAt(text, i, closeTags[t], false) && isOpen(tag)) {
                    closeTo(tag);
                    i += 4;
                    taken = true;
                }
            }
            if (!taken) {
                for (const char* br : {"<br>", "<br/>", "<br />"})
                    if (StartsWithAt(text, i, br, false)) {
                        out += breaks++ < MaxChatLineBreaks ? "<br>" : " ";
                        i += static_cast<int>(std::strlen(br));
                        taken = true;
                        break;
                    }
            }
            if (!taken && StartsWithAt(text, i, "</a>", false) && isOpen('a')) {
                closeTo('a');
                i += 4;
                taken = true;
            }
            if (!taken && smileys < MaxChatSmileys && StartsWithAt(text, i, "<smiley ")) {
                for (int s = 0; s < SmileyCount && !taken; ++s) {
                    if (StartsWithAt(text, i, smileyTokens[s].constData())) {
                        if (pictures[s].isEmpty()) {
                            const AnsiString name = Esc(SmileyNames[s]);
                            pictures[s] = "<img title=\"" + name + "\" alt=\"" + name + "\" src=\"" +
                                          Esc(QtToAnsi(homePath + SmileyFileName(SmileyNames[s]))) + "\">";
                        }
                        out += pictures[s];
                        ++smileys;
                        i += static_cast<int>(smileyTokens[s].size());
                        taken = true;
                    }
                }
            }
            if (!taken && StartsWithAt(text, i, "<a", false)) {
                // A link tag holds no other "<": the search ends there, or a line of "<a" would search
                // the rest of the line for each.
                int end = i + 1;
                while (end < n && text[end] != '>' && text[end] != '<')
                    ++end;
                if (end < n && text[end] == '>') {
                    const QString tag = QString::fromLatin1(text.mid(i, end - i + 1));
                    const QRegularExpressionMatch m = link.match(tag);
                    if (m.hasMatch() && !isOpen('a')) {
                        // Senders that wrote the blank of an address as it was typed.
                        if (push('a'))
                            out += "<a target=\"_blank\" href=\"" + Esc(EncodeAddressBlanks(m.captured(1).toLatin1())) + "\">";
                        taken = true;
                    } else if (anchor.match(tag).hasMatch()) {
                        // Link markup that makes no link (another scheme, a link inside a link) goes with its
                        // close: the line shows the link's text, never its markup.
                        push('a', false);
                        taken = true;
                    }
                    if (taken)
                        i = end + 1;
                }
            }
            if (!taken) {
                out += "&lt;";
                ++i;
            }
            continue;
        }
        if (c == '&') {
            const int len = EntityLength(text, i);
            if (len > 0) {
                out += text.mid(i, len);
                i += len;
            } else {
                out += "&amp;";
                ++i;
            }
            continue;
        }
        if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&#39;";
        else
            out += c;
        ++i;
    }
    while (!open.empty())
        closeTo(open.back().Tag);
    return out;
}

AnsiString EscapeText(const AnsiString& text)
{
    AnsiString s = text;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != '<')
            continue;
        const bool link = StartsWithAt(s, i, "<a target=\"_blank\"") && s.size() - i >= 20;
        if (link || StartsWithAt(s, i, "</a>") || StartsWithAt(s, i, "<smiley "))
            continue;
        s.replace(i, 1, "&lt;");
        i += 3;
    }
    // CR LF from a memo and a lone LF (or CR) from the edit are each one line break: nothing typed after
    // one is lost.
    AnsiString out;
    out.reserve(s.size() + 16);
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') {
            out += s[i];
            continue;
        }
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        out += "<br>";
    }
    return out;
}

AnsiString LinkToken(const AnsiString& linkText, const AnsiString& url)
{
    // Blanks go as a browser sends them: an address with a blank inside is no link on any page.
    AnsiString address = url.trimmed();
    if (!address.contains("http://"))
        address = "http://" + address;
    address = EncodeAddressBlanks(address);
    // The address stays inside its attribute and the text stays text on every page that shows it.
    address.replace("\"", "%22");
    address.replace("<", "%3C");
    address.replace(">", "%3E");
    AnsiString label = linkText;
    label.replace("<", "&lt;");
    return " <a target=\"_blank\" href=\"" + address + "\">" + label + "</a>";
}

AnsiString PrivNickQuery(const AnsiString& nick)
{
    return nick.toPercentEncoding();
}

bool PrivNickFromAddress(const QByteArray& encodedAddress, AnsiString& nick)
{
    const int at = static_cast<int>(encodedAddress.indexOf("privnick"));
    if (at < 0)
        return false;
    // "privnick" and the one character after it ("=") are cut off.
    AnsiString rest = encodedAddress.mid(at + 9);
    const int hash = static_cast<int>(rest.indexOf('#'));
    if (hash >= 0)
        rest.truncate(hash);
    nick = QByteArray::fromPercentEncoding(rest);
    return true;
}

namespace {

const char* const PageHeadLines[] = {"<html>", "<head>", "<TITLE>Halvernost Corporation - Trader's Chat</TITLE>",
                                     "<META http-equiv=\"Content-Language\" content=\"ru\">",
                                     "<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">",
                                     "</head>", "<body topmargin=\"1\" leftmargin=\"3\" bottommargin=\"0\">",
                                     "<table width=\"100%\" border=\"0\">"};
// Room for the head and the end around the rows.
constexpr qsizetype PageFrameSize = 512;

void AppendPageHead(AnsiString& page)
{
    for (const char* line : PageHeadLines) {
        page += line;
        page += CrLf;
    }
}

void AppendPageEnd(AnsiString& page, bool room)
{
    page += "</table>";
    page += CrLf;
    page += room ? "</head>" : "</body>";
    page += CrLf;
    page += "</html>";
    page += CrLf;
}

} // namespace

AnsiString ChatPageHead()
{
    AnsiString s;
    AppendPageHead(s);
    return s;
}

AnsiString ChatPage(const AnsiString& rows, bool room)
{
    // The view scrolls itself to the newest row: no script runs in it.
    AnsiString page;
    page.reserve(rows.size() + PageFrameSize);
    AppendPageHead(page);
    page += rows;
    AppendPageEnd(page, room);
    return page;
}

AnsiString ChatLoadingPage()
{
    return "<html><head><TITLE>Halvernost Corporation - Trader's Chat</TITLE><META http-equiv=\"Content-Language\" "
           "content=\"ru\"><META http-equiv=Content-Type content=\"text/html; charset=windows-1251\"></head><body "
           "topmargin=\"1\" leftmargin=\"3\" bottommargin=\"0\"><div style=\"font-size:10pt;\">" +
           QtToAnsi(QStringLiteral("Идет загрузка...")) + "</div><html><head>";
}

// ---------------------------------------------------------------------------------------------------
// Rows of the store
// ---------------------------------------------------------------------------------------------------

AnsiString TTraderChatManager::SmileysToImages(const AnsiString& text) const
{
    return ChatTextToHtml(text, FHost ? FHost->HomePath() : QString());
}

TTraderChatManager::TPageRow TTraderChatManager::PageRow(const TMsg& entry, bool highlight) const
{
    const AnsiString n = N(ChatFontSize(FHost ? FHost->ChatFontSizeIndex() : 3));
    const int chatMode = FHost ? FHost->ChatMode() : 0;
    const AnsiString userName = FHost ? FHost->UserName() : AnsiString();
    auto span = [&n](const char* color, const AnsiString& nick) {
        return " <span style=\"font-size:" + n + "pt;color:" + color + "\">" + Esc(nick) + "</span>";
    };
    auto link = [&n](const char* color, const AnsiString& nick) {
        return " <a style=\"font-size:" + n + "pt;color:" + color + "\" href=\"?privnick=" + Esc(PrivNickQuery(nick)) +
               "\">" + Esc(nick) + "</a>";
    };
    const bool fromOwn = entry.From == Nick;
    const bool toOwn = entry.To == Nick;
    AnsiString sender, recipient;
    switch (entry.Type) {
    case cmtRoom:
        sender = fromOwn ? span("red", entry.From) : link("navy", entry.From);
        if (entry.To.isEmpty())
            recipient = ": ";
        else if (toOwn)
            recipient = " -->" + span("red", entry.To) + ": ";
        else
            recipient = " -->" + link("green", entry.To) + ":";
        break;
    case cmtPrivate:
        sender = fromOwn ? span("red", entry.From) : link("navy", entry.From);
        recipient = toOwn ? " -->" + span("red", entry.To) + ": " : " -->" + link("navy", entry.To) + ":";
        break;
    case cmtFromAdmin:
    case cmtAdminOther:
        sender = chatMode != 0 ? span("blue", "Admin") + ": " : link("blue", "Admin") + ": ";
        break;
    case cmtToAdmin:
        sender = span("red", userName) + ": ";
        if (chatMode == 0)
            recipient = " -->" + link("blue", "Admin") + ":";
        break;
    case cmtAutoGenerated:
        sender = span("blue", QtToAnsi(QStringLiteral("Автогенерация"))) + ": ";
        break;
    default:
        break;
    }
    TPageRow row;
    row.Style = Esc(entry.Style);
    if (highlight)
        row.Style += "background-color:#bed3e9;font-weight:bold;";
    row.Cell = "<span style=\"font-size:" + n + "pt;color:#333\">" +
               TimeToText(1, entry.Time, FHost ? FHost->HourOffset() : 0);
    row.Cell += sender + recipient;
    row.Cell += " <span style=\"font-size:" + n + "pt;color:" + Esc(entry.Color) + "\">" +
                SmileysToImages(entry.Text) + "</span><br>" + CrLf;
    return row;
}

namespace {

void AppendRow(AnsiString& page, const TTraderChatManager::TPageRow& row)
{
    page += "<tr><td style=\"";
    page += row.Style;
    page += "\">";
    page += row.Cell;
    page += "</td></tr>";
}

} // namespace

AnsiString TTraderChatManager::MessageRow(const TMsg& entry, bool highlight) const
{
    AnsiString row;
    AppendRow(row, PageRow(entry, highlight));
    return row;
}

void TTraderChatManager::AppendPageRows(AnsiString& page, const std::vector<TPageRow>& rows) const
{
    const int order = FHost ? FHost->ChatSortBy() : 0;
    if (order != 0 && order != 1)
        return;
    // Joined in one pass: putting each row before the page collected so far made a full private page
    // cost the square of its size.
    if (order == 0)
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            AppendRow(page, *row);
    else
        for (const TPageRow& row : rows)
            AppendRow(page, row);
}

namespace {

qsizetype RowsSize(const std::vector<TTraderChatManager::TPageRow>& rows)
{
    qsizetype size = 0;
    for (const TTraderChatManager::TPageRow& row : rows)
        size += row.Style.size() + row.Cell.size() + 32;
    return size;
}

} // namespace

AnsiString TTraderChatManager::PageRows(const std::vector<TPageRow>& rows) const
{
    AnsiString page;
    page.reserve(RowsSize(rows));
    AppendPageRows(page, rows);
    return page;
}

AnsiString TTraderChatManager::PageFile(const std::vector<TPageRow>& rows, bool room) const
{
    // The file of a full private page is a fifth of a megabyte, written at the screen's pace during a flood:
    // it is put together in one buffer, with no copy of the rows on the way.
    AnsiString page;
    page.reserve(RowsSize(rows) + PageFrameSize);
    AppendPageHead(page);
    AppendPageRows(page, rows);
    AppendPageEnd(page, room);
    return page;
}

namespace {

bool SameEntry(const TTraderChatManager::TMsg& a, const TTraderChatManager::TMsg& b)
{
    return a.Id == b.Id && a.Type == b.Type && a.Time == b.Time && a.From == b.From && a.To == b.To &&
           a.Color == b.Color && a.Style == b.Style && a.Text == b.Text;
}

} // namespace

size_t TTraderChatManager::EntryKey(const TMsg& entry)
{
    return qHashMulti(0, entry.Id, entry.Type, entry.Time, entry.From, entry.To, entry.Color, entry.Style,
                      entry.Text);
}

void TTraderChatManager::KeepLook() const
{
    TRowLook look;
    if (FHost) {
        look.FontSize = FHost->ChatFontSizeIndex();
        look.ChatMode = FHost->ChatMode();
        look.HourOffset = FHost->HourOffset();
        look.UserName = FHost->UserName();
        look.HomePath = FHost->HomePath();
    }
    look.Nick = Nick;
    if (look == FLook)
        return;
    // A new font size, mode, nick or folder changes every row.
    FLook = look;
    FRoomBuilt.clear();
    FPrivBuilt.clear();
}

const TTraderChatManager::TPageRow& TTraderChatManager::BuiltRow(std::vector<TBuiltRow>& built, int slot,
                                                                 const TMsg& entry, bool highlight) const
{
    TBuiltRow& b = built[static_cast<size_t>(slot)];
    if (b.Row.Slot != slot || b.Highlight != highlight || !SameEntry(b.Entry, entry)) {
        b.Entry = entry;
        b.Highlight = highlight;
        b.Row = PageRow(entry, highlight);
        b.Row.Slot = slot;
        b.Row.Entry = EntryKey(entry);
        // A word too long for a view to wrap at its words, measured as the view measures it: in the characters
        // it shows (an entity is one, markup none), not in the markup's.
        int longest = 0;
        if (b.Row.Cell.size() > TWebView::MaxWordChars)
            TWebView::BoundLayout(AnsiToQt(b.Row.Cell), &longest);
        b.LongWord = longest > TWebView::MaxWordChars;
    }
    return b.Row;
}

namespace {

qsizetype RowChars(const TTraderChatManager::TPageRow& row)
{
    return row.Style.size() + row.Cell.size();
}

} // namespace

std::vector<TTraderChatManager::TPageRow> TTraderChatManager::PageRowsOf(const TMsg* ring, int capacity, int last,
                                                                         std::vector<TBuiltRow>& built,
                                                                         const std::function<int(int)>& shown) const
{
    KeepLook();
    built.resize(static_cast<size_t>(capacity));
    // Newest first, until the rows fill the page's characters; the rows of the older entries are not kept.
    const std::vector<int> order = RingOrder(ring, capacity, last);
    std::vector<TPageRow> rows;
    qsizetype chars = 0, unbroken = 0;
    auto slot = order.rbegin();
    for (; slot != order.rend(); ++slot) {
        const int look = shown(*slot);
        if (look < 0)
            continue;
        const TPageRow& row = BuiltRow(built, *slot, ring[*slot], look > 0);
        const qsizetype size = RowChars(row);
        const qsizetype longWord = built[static_cast<size_t>(*slot)].LongWord ? size : 0;
        if (!rows.empty() && (chars + size > PageChars || unbroken + longWord > PageLongWordChars))
            break;
        chars += size;
        unbroken += longWord;
        rows.push_back(row);
    }
    int hidden = 0;
    for (; slot != order.rend(); ++slot) {
        hidden += shown(*slot) >= 0;
        built[static_cast<size_t>(*slot)] = TBuiltRow();
    }
    // The lines the bound leaves out are still in the ring and the chat log: the page says so at its cut.
    if (hidden > 0) {
        TPageRow cut;
        cut.Slot = CutSlot;
        cut.Entry = qHash(QByteArrayView("page cut"));
        cut.Style = "color:#777;font-style:italic;";
        cut.Cell = Esc(QtToAnsi(SlotText(1079, "%1 earlier lines are not shown on this page.").arg(hidden))) +
                   "<br>" + CrLf;
        rows.push_back(std::move(cut));
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<TTraderChatManager::TPageRow> TTraderChatManager::RoomPageRows() const
{
    return PageRowsOf(Room.data(), RoomCapacity, RoomLast, FRoomBuilt, [](int) { return 0; });
}

std::vector<TTraderChatManager::TPageRow> TTraderChatManager::PrivatePageRows(bool support) const
{
    // -1: not shown; 0: shown; 1: shown highlighted.
    return PageRowsOf(Priv.data(), PrivCapacity, PrivLast, FPrivBuilt, [this, support](int slot) {
        const TMsg& m = Priv[static_cast<size_t>(slot)];
        if (support)
            return m.Type > cmtAdminOther ? -1 : 0;
        if (m.Id <= LastPrivID)
            return -1;
        return slot == PrivLast && (m.Type == cmtFromAdmin || m.Type == cmtPrivate) && m.From != Nick ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------------------------------
// Trader profile (message 112)
// ---------------------------------------------------------------------------------------------------

namespace {

// A label in the interface language: the page's charset is windows-1251, which holds both.
AnsiString Label(int slot, const char* english)
{
    return Esc(QtToAnsi(SlotText(slot, english)));
}

AnsiString Field(const AnsiString& label, const AnsiString& valueMarkup)
{
    return "<span style=\"color:#777\">" + label + "</span> <span style=\"color:black\"><b>" + valueMarkup +
           "</b></span><br>";
}

AnsiString TwoDigits(int v)
{
    return AnsiString::number(v).rightJustified(2, '0');
}

bool IsWebLink(const AnsiString& address)
{
    const QUrl url(QString::fromLatin1(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return THtmlPage::IsSafeLinkTarget(address) && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

AnsiString NoTraderInfoFragment()
{
    return "<span style=\"font-size:12pt;\">" + Label(1070, "No information about this trader") + "</span><br>";
}

AnsiString TraderProfileFragment(TIPString message, int hourOffset)
{
    if (message.ReadByte() == 0)
        return NoTraderInfoFragment();
    const AnsiString nick = message.ReadString();
    const TDateTime registered = message.ReadDateTime();
    const AnsiString country = message.ReadString();
    const AnsiString city = message.ReadString();
    const unsigned char sex = message.ReadByte();
    const int year = static_cast<int>(message.ReadInt());
    const int month = message.ReadByte();
    const int day = message.ReadByte();
    const AnsiString email = message.ReadString();
    const AnsiString icq = message.ReadString();
    const AnsiString web = message.ReadString();
    const AnsiString interests = message.ReadString();
    const AnsiString about = message.ReadString();

    AnsiString s = "<span style=\"color:#9e0b0e\"><b>" + Label(640, "Trader's info") +
                   "</b></span><br><br><span style=\"color:#777\">Nick:</span> <span style=\"color:blue\"><b>" +
                   Esc(nick) + "</b></span><br>";
    s += Field(Label(1071, "Registered:"), Esc(TimeToText(8, registered, hourOffset)));
    s += Field(Label(1072, "Country:"), Esc(country));
    s += Field(Label(1073, "City:"), Esc(city));
    if (sex == 2)
        s += Field(Label(1074, "Sex:"), Label(1075, "male"));
    else if (sex == 1)
        s += Field(Label(1074, "Sex:"), Label(1076, "female"));
    if (day != 0 && month != 0 && year != 0)
        s += Field(Label(1077, "Birthday:"), TwoDigits(day) + "/" + TwoDigits(month) + "/" + AnsiString::number(year));
    if (email.size() > 2)
        s += Field("E-mail:", Esc(email));
    if (icq.size() > 2)
        s += Field("ICQ:", Esc(icq));
    if (web.size() > 2)
        s += Field("WEB:", IsWebLink(web) ? "<a href=\"" + Esc(web) + "\">" + Esc(web) + "</a>" : Esc(web));
    if (interests.size() > 2)
        s += Field(Label(1078, "Interests:"), Esc(interests));
    if (about.size() > 2)
        s += "<br><span style=\"width:300;color:black\"><b>" + Esc(about) + "</b></span><br>";
    return s;
}

AnsiString UserInfoPage(const AnsiString& fragment)
{
    AnsiString s;
    for (const char* line : {"<html>", "<head>", "<TITLE>Halvernost Corporation - Trader's Chat</TITLE>",
                             "<META http-equiv=\"Content-Language\" content=\"ru\">",
                             "<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">", "</head>",
                             "<body topmargin=\"1\" leftmargin=\"3\" bottommargin=\"0\">"})
        s += AnsiString(line) + CrLf;
    s += "<center>" + fragment + "</center>" + CrLf + "<html>" + CrLf + "<head>" + CrLf;
    return s;
}

int InstallSmileyFiles(const QString& homeFolder)
{
    const QString folder = homeFolder + QStringLiteral("/smiley");
    if (!EnsureFolder(folder))
        return 0;
    int written = 0;
    for (int i = 0; i < SmileyCount; ++i) {
        const QString target = homeFolder + SmileyFileName(SmileyNames[i]);
        if (QFileInfo::exists(target))
            continue;
        QImage picture(QStringLiteral(":/smiley/") + QString::number(i) + QStringLiteral(".png"));
        if (picture.isNull())
            continue;
        // A bitmap has no transparency: the faces sit on the pages' white.
        QImage flat(picture.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (flat.save(&buffer, "BMP") && WriteFileWhole(target, bytes))
            ++written;
    }
    return written;
}
