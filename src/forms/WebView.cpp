#include "forms/WebView.h"

#include "forms/LongWordRows.h"

#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextFormat>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace {

// The charset named in a Content-Type value or a meta tag's text; empty when none is named.
QByteArray CharsetIn(const QString& text)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(text);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The charset of the page's own meta tag (<meta charset=...> or the http-equiv form), read from its head.
QByteArray MetaCharset(const QByteArray& bytes)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(4096));
    auto tags = meta.globalMatch(head);
    while (tags.hasNext()) {
        const QByteArray charset = CharsetIn(tags.next().captured(0));
        if (!charset.isEmpty())
            return charset;
    }
    return QByteArray();
}

// The elements open at each point of a page, as the rich-text parser nests them, so that those past
// TWebView::MaxNesting are left out: the parser pays for every element by the depth it stands at, and a
// line of thousands of "<b>" held the window for seconds. The parser closes some elements on its own (a
// paragraph ends the inline ones of the paragraph before it, a cell the cell before it, a list item the
// item before it); that is mirrored here, or a page of such elements would count as deep as it is long.
// Where the two might part, this side counts deeper: it may leave out formatting, never let a page be dear.
class TNesting
{
public:
    // Whether the opening tag is written.
    bool Open(const QString& name, bool selfClosed)
    {
        if (name.isEmpty() || name.startsWith(QLatin1Char('!')))
            return true;
        static const QSet<QString> empty = {QStringLiteral("img"), QStringLiteral("hr"), QStringLiteral("br"),
                                            QStringLiteral("meta")};
        if (empty.contains(name))
            return true;
        int implied = 0; // a cell or a row outside a table brings the parser's own table and row
        if (name == QLatin1String("p")) {
            int at = FWritten - 1;
            while (at >= 0 && Inline(FOpen[at].Name))
                --at;
            if (at >= 0 && FOpen[at].Name == QLatin1String("p"))
                PopTo(at);
        } else if (name == QLatin1String("li")) {
            if (FWritten > 0 && FOpen[FWritten - 1].Name == QLatin1String("li"))
                PopTo(FWritten - 1);
        } else if (const QStringList* context = Context(name)) {
            int at = FWritten - 1;
            while (at >= 0 && !context->contains(FOpen[at].Name))
                --at;
            if (at >= 0)
                PopTo(at + 1);
            else if (name == QLatin1String("td") || name == QLatin1String("th"))
                implied = 2;
            else if (name == QLatin1String("tr"))
                implied = 1;
        }
        const bool written = FOpen.size() == size_t(FWritten) && FWritten + implied < TWebView::MaxNesting;
        if (written && implied >= 2)
            Push(QStringLiteral("table"), true);
        if (written && implied >= 1)
            Push(implied == 2 ? QStringLiteral("tr") : QStringLiteral("table"), true);
        if (!selfClosed)
            Push(name, written);
        return written;
    }

    // Whether the closing tag is written: the close of an element left out is left out too, and it closes
    // what was opened inside it, as the parser does.
    bool Close(const QString& name)
    {
        if (FCount.value(name) == 0)
            return true;
        size_t at = FOpen.size() - 1;
        while (FOpen[at].Name != name)
            --at;
        const bool written = FOpen[at].Written;
        PopTo(static_cast<int>(at));
        return written;
    }

private:
    struct TOpen
    {
        QString Name;
        bool Written;
    };

    static bool Inline(const QString& name)
    {
        static const QSet<QString> inlines = {
            QStringLiteral("a"),   QStringLiteral("abbr"), QStringLiteral("acronym"), QStringLiteral("b"),
            QStringLiteral("big"), QStringLiteral("cite"), QStringLiteral("code"),    QStringLiteral("dfn"),
            QStringLiteral("em"),  QStringLiteral("font"), QStringLiteral("i"),       QStringLiteral("kbd"),
            QStringLiteral("nobr"), QStringLiteral("q"),   QStringLiteral("s"),       QStringLiteral("samp"),
            QStringLiteral("small"), QStringLiteral("span"), QStringLiteral("strike"), QStringLiteral("strong"),
            QStringLiteral("sub"), QStringLiteral("sup"),  QStringLiteral("tt"),      QStringLiteral("u"),
            QStringLiteral("var")};
        return inlines.contains(name);
    }

    // The elements a table part or a definition part must stand in: the parser closes what lies between.
    static const QStringList* Context(const QString& name)
    {
        static const QHash<QString, QStringList> contexts = {
            {QStringLiteral("td"), {QStringLiteral("tr")}},
            {QStringLiteral("th"), {QStringLiteral("tr")}},
            {QStringLiteral("tr"), {QStringLiteral("table"), QStringLiteral("thead"), QStringLiteral("tbody"),
                                    QStringLiteral("tfoot")}},
            {QStringLiteral("thead"), {QStringLiteral("table")}},
            {QStringLiteral("tbody"), {QStringLiteral("table")}},
            {QStringLiteral("tfoot"), {QStringLiteral("table")}},
            {QStringLiteral("caption"), {QStringLiteral("table")}},
            {QStringLiteral("dd"), {QStringLiteral("dt"), QStringLiteral("dl")}},
            {QStringLiteral("dt"), {QStringLiteral("dl")}},
        };
        const auto found = contexts.constFind(name);
        return found == contexts.constEnd() ? nullptr : &*found;
    }

    void Push(const QString& name, bool written)
    {
        FOpen.push_back({name, written});
        ++FCount[name];
        FWritten += written;
    }

    // Closes the element at `at` and everything inside it. The elements left out lie above the written
    // ones: the parser never saw them, and a depth past the bound ends only when they are closed.
    void PopTo(int at)
    {
        while (FOpen.size() > size_t(at)) {
            --FCount[FOpen.back().Name];
            FWritten -= FOpen.back().Written;
            FOpen.pop_back();
        }
    }

    std::vector<TOpen> FOpen;
    QHash<QString, int> FCount;
    int FWritten = 0;
};

// A tag's name as the rich-text parser reads it: lower case, up to a blank, "=", "<", ">" or "/>".
QString ParserTagName(QStringView tag, bool closing)
{
    qsizetype i = closing ? 2 : 1;
    if (!closing)
        while (i < tag.size() && tag.at(i).isSpace())
            ++i;
    const qsizetype start = i;
    for (; i < tag.size(); ++i) {
        const QChar c = tag.at(i);
        if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace() ||
            (c == QLatin1Char('/') && i + 1 < tag.size() && tag.at(i + 1) == QLatin1Char('>')))
            break;
    }
    return tag.mid(start, i - start).toString().toLower();
}

} // namespace

// The pictures of a page come only through the view's loadResource. For a name that it leaves empty, the
// rich-text engine's own handler opens the name as a file itself: a FIFO would hold the GUI for good.
class TPagePictures : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
        if (hasWidth && hasHeight)
            return QSizeF(image.width(), image.height());
        const QImage picture = Picture(doc, image);
        if (picture.isNull())
            return QSizeF(hasWidth ? image.width() : 0, hasHeight ? image.height() : 0);
        const QSizeF size = picture.deviceIndependentSize();
        if (hasWidth)
            return QSizeF(image.width(), size.width() > 0 ? image.width() * size.height() / size.width() : 0);
        if (hasHeight)
            return QSizeF(size.height() > 0 ? image.height() * size.width() / size.height() : 0, image.height());
        return size;
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) override
    {
        const QImage picture = Picture(doc, format.toImageFormat());
        if (!picture.isNull())
            painter->drawImage(rect, picture);
    }

private:
    static QImage Picture(QTextDocument* doc, const QTextImageFormat& format)
    {
        const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
        if (data.userType() == QMetaType::QImage)
            return data.value<QImage>();
        if (data.userType() == QMetaType::QPixmap)
            return data.value<QPixmap>().toImage();
        if (data.userType() == QMetaType::QByteArray)
            return QImage::fromData(data.toByteArray());
        return QImage();
    }
};

TWebView::TWebView(QWidget* parent) : QTextBrowser(parent)
{
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new TPagePictures(this));
    // A word longer than the line is broken where it reaches the edge; a paragraph of a very long word takes
    // its own rows (ShowText).
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    TLongWordRows::Attach(this);
    // Every click comes through LinkClicked: the view decides where an address may go.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &TWebView::LinkClicked);
}

TWebView::~TWebView()
{
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
    DropPictures();
}

bool TWebView::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString TWebView::DecodePage(const QByteArray& bytes, const QByteArray& contentType)
{
    QByteArray charset = CharsetIn(QString::fromLatin1(contentType));
    if (charset.isEmpty())
        charset = MetaCharset(bytes);
    charset = charset.toLower();
    if (charset.isEmpty() || charset == "windows-1251" || charset == "cp1251" || charset == "x-cp1251")
        return AnsiToQt(bytes);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return AnsiToQt(bytes);
    return decoder.decode(bytes);
}

QUrl TWebView::ToUrl(const QString& address)
{
    const QUrl url(address);
    // "C:/..." style and plain paths have no scheme of their own (a one-letter scheme is a drive).
    if (url.scheme().size() <= 1)
        return QUrl::fromLocalFile(address);
    return url;
}

void TWebView::SetServerPages(const QString& ownPictures)
{
    FServerPages = true;
    FOwnPictures = ownPictures;
}

QByteArray TWebView::BoundPage(const QByteArray& bytes, bool* cut, qint64 limit)
{
    const bool longer = bytes.size() > limit;
    if (cut)
        *cut = longer;
    return longer ? bytes.left(limit) : bytes;
}

QString TWebView::EndOutsideTags(const QString& text)
{
    qsizetype end = text.size();
    const qsizetype comment = text.lastIndexOf(QLatin1String("<!--"));
    if (comment >= 0 && text.indexOf(QLatin1String("-->"), comment + 4) < 0)
        end = comment;
    const qsizetype open = end > 0 ? text.lastIndexOf(QLatin1Char('<'), end - 1) : -1;
    if (open >= 0 && text.indexOf(QLatin1Char('>'), open) < 0)
        end = std::min(end, open);
    return text.left(end);
}

QString TWebView::BoundLayout(const QString& html, int* longestWord)
{
    static const QSet<QString> tableParts = {QStringLiteral("tr"),    QStringLiteral("td"),    QStringLiteral("th"),
                                             QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("tfoot"),
                                             QStringLiteral("caption"), QStringLiteral("col"), QStringLiteral("colgroup")};
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    int longest = 0;
    int depth = 0;      // tables open here
    TNesting nesting;
    int word = 0;       // characters of the word being copied
    bool inCode = false; // inside a script or a style sheet, whose words are not text
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            // The text up to the next tag goes in as one run.
            const qsizetype run = i;
            while (i < n && html.at(i) != QLatin1Char('<')) {
                const QChar t = html.at(i);
                // An entity is one character of the word; a blank ends it.
                qsizetype next = i + 1;
                if (t == QLatin1Char('&')) {
                    const qsizetype semicolon = QStringView(html).mid(i, 11).indexOf(QLatin1Char(';'));
                    if (semicolon > 0)
                        next = i + semicolon + 1;
                }
                if (t.isSpace() || inCode)
                    word = 0;
                else if (!t.isLowSurrogate())
                    longest = std::max(longest, ++word);
                i = next;
            }
            out += QStringView(html).mid(run, i - run);
            continue;
        }
        if (QStringView(html).mid(i).startsWith(QLatin1String("<!--"))) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
            const qsizetype end = close < 0 ? n : close + 3;
            out += QStringView(html).mid(i, end - i);
            i = end;
            continue;
        }
        // The tag's end, past quoted attribute values that may hold ">".
        qsizetype end = i + 1;
        QChar quote;
        for (; end < n; ++end) {
            const QChar q = html.at(end);
            if (!quote.isNull()) {
                if (q == quote)
                    quote = QChar();
            } else if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
                quote = q;
            } else if (q == QLatin1Char('>')) {
                break;
            }
        }
        end = std::min(end + 1, n);
        qsizetype name = i + 1;
        const bool closing = name < n && html.at(name) == QLatin1Char('/');
        if (closing)
            ++name;
        qsizetype nameEnd = name;
        while (nameEnd < end && html.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        const QString tag = html.mid(name, nameEnd - name).toLower();
        const QStringView whole = QStringView(html).mid(i, end - i);
        // A tag that leaves a line ends the word; an inline one (b, span, a) does not.
        if (tag != QLatin1String("b") && tag != QLatin1String("i") && tag != QLatin1String("u") &&
            tag != QLatin1String("span") && tag != QLatin1String("a") && tag != QLatin1String("font"))
            word = 0;
        if (tag == QLatin1String("script") || tag == QLatin1String("style"))
            inCode = !closing;
        // Written when the nesting bound lets it through.
        const auto write = [&out, &nesting, whole, closing] {
            const QString name = ParserTagName(whole, closing);
            const bool selfClosed = whole.endsWith(QLatin1String("/>"));
            if (closing ? nesting.Close(name) : nesting.Open(name, selfClosed))
                out += whole;
        };
        if (tag == QLatin1String("table")) {
            if (!closing) {
                ++depth;
                if (depth <= MaxTableDepth)
                    write();
            } else if (depth > 0) {
                if (depth > MaxTableDepth)
                    out += QStringLiteral("<br>");
                else
                    write();
                --depth;
            }
        } else if (depth > MaxTableDepth && tableParts.contains(tag)) {
            // A row of a flat table ends its line; a cell is set off by a blank.
            if (closing && tag == QLatin1String("tr"))
                out += QStringLiteral("<br>");
            else if (!closing && (tag == QLatin1String("td") || tag == QLatin1String("th")))
                out += QLatin1Char(' ');
        } else {
            write();
        }
        i = end;
    }
    if (longestWord)
        *longestWord = longest;
    return out;
}

int TWebView::LongestWord(QStringView text)
{
    int longest = 0, word = 0;
    for (const QChar c : text) {
        if (c.isSpace())
            word = 0;
        else if (!c.isLowSurrogate())
            longest = std::max(longest, ++word);
    }
    return longest;
}

QMimeData* TWebView::createMimeDataFromSelection() const
{
    return TLongWordRows::Copy(textCursor());
}

void TWebView::FitWrap(QTextEdit* view, int longestWord)
{
    const QTextOption::WrapMode mode =
        longestWord > MaxWordChars ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    // A change lays the whole view out again.
    if (view->wordWrapMode() != mode)
        view->setWordWrapMode(mode);
}

QString TWebView::CutNote(qint64 limit)
{
    return SlotText(970, "The page is longer than %1 KB: the rest is not shown.").arg(limit / 1024);
}

bool TWebView::ReadPageFile(const QString& path, QByteArray& bytes, qint64 limit)
{
    bytes.clear();
    // A device, a pipe or a folder is no page: reading /dev/zero would never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.read(limit + 1);
    return true;
}

void TWebView::SetWholeTopLine()
{
    if (FWholeTopLine)
        return;
    FWholeTopLine = true;
    // The band above the page wears the page's ground.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, &TWebView::FitTopLine);
    FitTopLine();
}

void TWebView::FitTopLine()
{
    if (!FWholeTopLine)
        return;
    // Where the view's top falls at the page's end without a band; the band is the part of that line
    // which the view would cut, so that the view begins at the next line.
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const qreal top = layout->documentSize().height() - (viewport()->height() + viewportMargins().top());
    int band = 0;
    const QTextBlock block = document()->findBlock(layout->hitTest(QPointF(document()->documentMargin(), top), Qt::FuzzyHit));
    if (top > 0 && block.isValid() && block.layout()) {
        const qreal blockTop = layout->blockBoundingRect(block).top();
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal lineTop = blockTop + line.y(), lineBottom = lineTop + line.height();
            if (lineTop < top - 0.5 && top < lineBottom) {
                band = int(std::ceil(lineBottom - top));
                break;
            }
        }
    }
    if (viewportMargins().top() == band)
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    setViewportMargins(0, band, 0, 0);
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TWebView::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    FitTopLine();
}

void TWebView::LogLine(const QString& text)
{
    if (Log)
        Log(QtToAnsi(text));
}

void TWebView::Navigate2(const QString& address)
{
    FLastWasPost = false;
    FPostData.clear();
    const QUrl url = ToUrl(address);
    FAddress = url;
    if (url.isLocalFile()) {
        QByteArray bytes;
        const bool ok = ReadPageFile(url.toLocalFile(), bytes, FOwnPages ? MaxOwnPageBytes : MaxPageBytes);
        if (!ok && QFileInfo::exists(url.toLocalFile()))
            LogLine(SlotText(1032, "Web view: not a page file: %1").arg(url.toLocalFile()));
        ShowBytes(url, bytes);
        if (OnLoaded)
            OnLoaded(ok);
        return;
    }
    if (!IsWebAddress(url)) {
        LogLine(SlotText(1033, "Web view: address not opened (scheme): %1").arg(url.toString()));
        return;
    }
    Fetch(url, nullptr);
}

void TWebView::Navigate(const QString& address, const AnsiString& postData)
{
    const QUrl url = ToUrl(address);
    if (!IsWebAddress(url)) {
        // A form cannot be posted to a file: it is shown like any other address.
        Navigate2(address);
        return;
    }
    FAddress = url;
    FLastWasPost = true;
    FPostData = postData;
    Fetch(url, &FPostData);
}

void TWebView::Refresh()
{
    if (FAddress.isEmpty())
        return;
    if (FLastWasPost)
        Navigate(FAddress.toString(), FPostData);
    else
        Navigate2(FAddress.isLocalFile() ? FAddress.toLocalFile() : FAddress.toString());
}

void TWebView::Fetch(const QUrl& url, const AnsiString* postData)
{
    if (!FNetwork)
        FNetwork = new QNetworkAccessManager(this);
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
        FReply->deleteLater();
        FReply = nullptr;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (postData) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        FReply = FNetwork->post(request, *postData);
    } else {
        FReply = FNetwork->get(request);
    }
    QNetworkReply* reply = FReply;
    FReplyBytes.clear();
    // Taken as it comes and only up to the bound: a page of any length never fills the memory.
    auto take = [this, reply] {
        if (FReplyBytes.size() <= MaxPageBytes)
            FReplyBytes += reply->read(MaxPageBytes + 1 - FReplyBytes.size());
    };
    auto show = [this, reply](bool ok) {
        FReply = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
        QByteArray bytes;
        bytes.swap(FReplyBytes);
        ShowBytes(reply->url(), bytes, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        if (OnLoaded)
            OnLoaded(ok);
    };
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, take, show] {
        if (reply != FReply)
            return;
        take();
        if (FReplyBytes.size() <= MaxPageBytes)
            return;
        // The rest is not waited for: what is shown is cut here anyway.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->disconnect(this); // the abort's finished is not this page's end
        reply->abort();
        show(status < 400);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, take, show] {
        if (reply != FReply)
            return;
        take();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status < 400;
        if (!ok)
            LogLine(SlotText(1034, "Web view: %1: %2").arg(reply->url().toString(), reply->errorString()));
        show(ok);
    });
}

void TWebView::ShowBytes(const QUrl& base, const QByteArray& bytes, const QByteArray& contentType)
{
    // A new page: the pictures of the last one are neither waited for nor kept.
    DropPictures();
    bool cut = false;
    const qint64 limit = FOwnPages && base.isLocalFile() ? MaxOwnPageBytes : MaxPageBytes;
    QString page = DecodePage(BoundPage(bytes, &cut, limit), contentType);
    if (cut) {
        LogLine(SlotText(1035, "Web view: page longer than %1 bytes cut: %2").arg(limit).arg(base.toString()));
        const bool rich = Qt::mightBeRichText(page);
        if (rich)
            page = EndOutsideTags(page);
        page += rich ? QStringLiteral("<hr><p><i>") + CutNote(limit).toHtmlEscaped() + QStringLiteral("</i></p>")
                     : QStringLiteral("\n\n") + CutNote(limit);
    }
    ShowText(base, page);
}

void TWebView::ShowText(const QUrl& base, const QString& text)
{
    FPageText = text;
    document()->setBaseUrl(base);
    // The rich-text engine ignores the text colour of <body text=...>: the page's own colour becomes the
    // document's, so that light text on a dark page (the trade report) stays readable.
    static const QRegularExpression bodyText(QStringLiteral("<body[^>]*\\stext\\s*=\\s*\"?(#[0-9A-Fa-f]{6})"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch color = bodyText.match(FPageText);
    document()->setDefaultStyleSheet(color.hasMatch() ? QStringLiteral("body { color: %1; }").arg(color.captured(1))
                                                      : QString());
    // A page of a very long word is taken wrapping anywhere, so that no layout reads the word again for each
    // of its rows; its paragraphs of such words then take their own rows and the page wraps at its words.
    if (Qt::mightBeRichText(FPageText)) {
        int longest = 0;
        const QString laid = BoundLayout(FPageText, &longest);
        if (longest > MaxWordChars)
            FitWrap(this, longest);
        setHtml(laid);
        if (longest > MaxWordChars)
            TLongWordRows::MarkBlocks(this);
        else {
            TLongWordRows::HoldScrollBar(this, false);
            FitWrap(this, 0);
        }
    } else {
        TLongWordRows::SetPlainText(this, FPageText);
    }
    FitTopLine();
}

void TWebView::Blank()
{
    // A late answer of the page under way would bring it back.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
        FReply->deleteLater();
        FReply = nullptr;
    }
    FLastWasPost = false;
    FPostData.clear();
    FAddress = QUrl();
    DropPictures();
    FPageText.clear();
    clear();
}

void TWebView::ShowBuilt(const QString& file, const QString& html)
{
    FLastWasPost = false;
    FPostData.clear();
    FAddress = ToUrl(file);
    DropPictures();
    ShowText(FAddress, html);
    if (OnLoaded)
        OnLoaded(true);
}

QVariant TWebView::loadResource(int type, const QUrl& name)
{
    // What this returns empty is not looked for again: a null answer would let the document read the
    // name as a local file itself.
    const QVariant none = type == QTextDocument::ImageResource ? QVariant(QImage()) : QVariant(QByteArray());
    const QUrl url = document()->baseUrl().resolved(name);
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        const QVariant picture = InlineResource(type, url);
        return picture.isValid() ? picture : none;
    }
    if (IsWebAddress(url)) {
        if (type != QTextDocument::ImageResource)
            return none; // no style sheets from the web
        const auto cached = FPictures.constFind(url);
        if (cached != FPictures.constEnd())
            return *cached;
        // Shown when it arrives, under the name the page gives it.
        FetchPicture(url, name);
        return none;
    }
    if (MayReadLocal(url))
        return QTextBrowser::loadResource(type, url);
    return none;
}

bool TWebView::MayReadLocal(const QUrl& url) const
{
    // Local files only for a local page, and only plain files of a picture's size: a page never reads a
    // device or a large file through a picture or a style sheet.
    if (!url.isLocalFile() || !FAddress.isLocalFile())
        return false;
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || info.size() > MaxPictureBytes)
        return false;
    if (!FServerPages)
        return true;
    // A server's page reaches only the terminal's own pictures.
    if (FOwnPictures.isEmpty())
        return false;
    // Compared by the real paths: a name with ".." or a link cannot lead out of the folder.
    const QString folder = QFileInfo(FOwnPictures).canonicalFilePath();
    return !folder.isEmpty() && info.canonicalFilePath().startsWith(folder + QLatin1Char('/'));
}

QVariant TWebView::InlineResource(int type, const QUrl& url) const
{
    if (type != QTextDocument::ImageResource)
        return QVariant();
    // data:[<type>][;base64],<bytes>
    const QByteArray text = url.toEncoded();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0 || text.size() - comma > MaxPictureBytes * 2)
        return QVariant();
    const QByteArray head = text.left(comma).toLower();
    const QByteArray data = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    const QByteArray bytes = head.endsWith(";base64") ? QByteArray::fromBase64(data) : data;
    if (bytes.size() > MaxPictureBytes)
        return QVariant();
    const QImage picture = QImage::fromData(bytes);
    return picture.isNull() ? QVariant() : QVariant(picture);
}

void TWebView::FetchPicture(const QUrl& url, const QUrl& name)
{
    if (!FPictureNames[url].contains(name))
        FPictureNames[url].append(name);
    if (FPicturesAsked.contains(url))
        return;
    if (FPicturesAsked.size() >= MaxPictures) {
        if (!FPictureLimitTold)
            LogLine(SlotText(1036, "Web view: more than %1 pictures on the page; the rest are not loaded").arg(MaxPictures));
        FPictureLimitTold = true;
        return;
    }
    FPicturesAsked.insert(url);
    if (!FNetwork)
        FNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = FNetwork->get(request);
    FPictureReplies.insert(reply);
    auto tooLarge = [this, reply, url](qint64 size) {
        if (size <= MaxPictureBytes)
            return false;
        LogLine(SlotText(1037, "Web view: picture larger than %1 bytes not loaded: %2").arg(MaxPictureBytes).arg(url.toString()));
        FPictureReplies.remove(reply);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        return true;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
        tooLarge(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [tooLarge](qint64 received, qint64) { tooLarge(received); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        FPictureReplies.remove(reply);
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status >= 400)
            return;
        const QImage picture = QImage::fromData(reply->readAll());
        if (picture.isNull())
            return;
        FPictures.insert(url, picture);
        for (const QUrl& name : FPictureNames.value(url))
            document()->addResource(QTextDocument::ImageResource, name, picture);
        // The picture takes its place: lay the page out again.
        document()->markContentsDirty(0, document()->characterCount());
    });
}

void TWebView::DropPictures()
{
    for (QNetworkReply* reply : std::as_const(FPictureReplies)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    FPictureReplies.clear();
    FPictures.clear();
    FPictureNames.clear();
    FPicturesAsked.clear();
    FPictureLimitTold = false;
}

void TWebView::LinkClicked(const QUrl& link)
{
    const QUrl url = document()->baseUrl().resolved(link);
    if (OnBeforeNavigate && OnBeforeNavigate(url))
        return;
    if (IsWebAddress(url)) {
        if (OpenExternal)
            OpenExternal(url);
        else
            QDesktopServices::openUrl(url);
        return;
    }
    // A local page may lead to another local page; a web page or the server's may not reach into the
    // user's files.
    if (url.isLocalFile() && FAddress.isLocalFile() && !FServerPages) {
        Navigate2(url.toLocalFile());
        return;
    }
    LogLine(SlotText(1038, "Web view: link not followed: %1").arg(url.toString()));
}

#include "WebView.moc"
