#pragma once
// TWebView: the HTML view of the news, chat, report and browser windows. Pages are files the terminal has
// just written or web addresses: both are read as bytes, decoded by their charset (the HTTP header, else
// the page's meta tag, else windows-1251) and shown as rich text with their own address as the base, so
// that relative pictures resolve. Pictures come over http and https, a few and small ones per page; a web
// page never reaches a local file. No script runs. A page is read with a cap and never from a device; a
// longer one is cut with a note, unless it is one of the terminal's own pages, which its stores bound. What a
// page may cost to lay out is bounded too: tables nested past a few levels are laid flat, elements nested
// past a bound are left out and a paragraph of a very long word cuts that word at the row's width (the breaks
// are the layout's, never characters of the page). A view that shows the server's pages
// (news, chat, report, profile) reaches no local file through a page but the pictures of the folder it names.
// A link clicked in a page is offered to OnBeforeNavigate first (chat links are the terminal's own); an
// http or https link is then opened in the desktop's browser, a link to a local page in the view itself,
// and any other scheme is ignored with a log line.
#include "platform/Types.h"

#include <QTextBrowser>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

class TWebView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TWebView(QWidget* parent = nullptr);
    ~TWebView() override;

    // A full file path or an http/https address; the page is loaded and shown, nothing waits for it.
    void Navigate2(const QString& address);
    // The POST form of the browser window: the form text is sent as application/x-www-form-urlencoded.
    void Navigate(const QString& address, const AnsiString& postData);
    // Reloads the current page (a page file that was just rewritten).
    void Refresh();
    // Shows a page the terminal has just built and written to `file` itself from `html`, as if it had been
    // read from there (the file is its address, its links and pictures resolve against it), without reading
    // the file back. The markup may differ from the file's where the file's is dear to lay out.
    void ShowBuilt(const QString& file, const QString& html);
    // Shows nothing: the page, its address and a load still under way are dropped.
    void Blank();

    // The address shown or being loaded.
    QUrl Address() const { return FAddress; }
    // The decoded text of the last page loaded whole, as shown.
    QString PageText() const { return FPageText; }

    // Before each navigation started from a click in a page; true when the terminal handled the link.
    std::function<bool(const QUrl&)> OnBeforeNavigate;
    // A page finished loading (ok false for a network error or an HTTP status of 400 or more).
    std::function<void(bool ok)> OnLoaded;
    // Opens an address in the desktop's browser; set by tests to record instead.
    std::function<void(const QUrl&)> OpenExternal;
    std::function<void(const AnsiString&)> Log;

    // The pages of this view carry the server's words: their pictures and style sheets come only inline
    // (data:) or over http and https, or, for the terminal's own pictures, from `ownPictures` (plain files
    // there, none when empty); a link in them never opens a local page.
    void SetServerPages(const QString& ownPictures = QString());
    bool ServerPages() const { return FServerPages; }
    // The local pages of this view are the terminal's own, built from its stores (the chat rings, the chat
    // log): the stores' row limits bound them, and they are shown whole up to MaxOwnPageBytes.
    void SetOwnPages() { FOwnPages = true; }
    // A log-like view (the chat log): at its newest line it shows its top line whole, the height that a
    // line does not fill left as a band above the page.
    void SetWholeTopLine();

    // Only http and https leave the terminal.
    static bool IsWebAddress(const QUrl& url);
    // The page's text: by the charset of the Content-Type header, else of the page's meta tag, else
    // windows-1251 (the broker's and the terminal's own pages). An unknown charset reads as windows-1251.
    static QString DecodePage(const QByteArray& bytes, const QByteArray& contentType = QByteArray());

    // Bounds of the pictures of one page.
    static constexpr qint64 MaxPictureBytes = 2 * 1024 * 1024;
    static constexpr int MaxPictures = 40;
    // The most of a page that is shown; a longer page is cut there and ends with a note.
    static constexpr qint64 MaxPageBytes = 256 * 1024;
    // The terminal's own pages never come near it; it only keeps a damaged store from filling the memory.
    static constexpr qint64 MaxOwnPageBytes = 64 * 1024 * 1024;
    // At most `limit` of the bytes; `cut` tells whether there were more.
    static QByteArray BoundPage(const QByteArray& bytes, bool* cut = nullptr, qint64 limit = MaxPageBytes);
    // The note at the end of a page that was cut.
    static QString CutNote(qint64 limit = MaxPageBytes);
    // The text of a cut page without the tag or comment that the cut split, so that what follows is text.
    static QString EndOutsideTags(const QString& text);
    // A local page's bytes: only a plain file, and no more than `limit` + 1 of it; false when it is not a
    // plain file or cannot be read.
    static bool ReadPageFile(const QString& path, QByteArray& bytes, qint64 limit = MaxPageBytes);

    // Tables nested deeper than this are laid flat: each level more doubles what a page costs to lay out.
    static constexpr int MaxTableDepth = 4;
    // A paragraph holding a word longer than this takes its own rows (TLongWordRows); below it words wrap
    // at their boundaries and a word too long for a row at the row's width. Found by the boundary wrap,
    // each row of a long word costs the rest of the word: a word of tens of thousands of characters made
    // every layout of its page cost seconds, and its rows found anywhere cost the word once.
    static constexpr int MaxWordChars = 1000;
    // Elements nested deeper than this are left out (their text stays): the rich-text parser pays for each
    // element by its depth, and a line of thousands of "<b>" held the window for seconds.
    static constexpr int MaxNesting = 64;
    // The page as it is laid out: tables nested past MaxTableDepth laid flat (their rows become lines and
    // their cells run on in the line, their text kept) and elements nested past MaxNesting left out with
    // their closes; the text's characters stay as they are. `longestWord`, when given, gets the length of
    // the page's longest word (of the text, not of tags, scripts or style sheets; an entity is one
    // character).
    static QString BoundLayout(const QString& html, int* longestWord = nullptr);
    // The length of the longest word of plain text.
    static int LongestWord(QStringView text);
    // Wraps the whole of `view` anywhere when `longestWord` is over MaxWordChars, at the words otherwise: a page
    // wraps anywhere while it takes a long word in, and for good where a table cell holds one.
    static void FitWrap(QTextEdit* view, int longestWord);
    // A path or an address as a URL: a path without a scheme is a local file.
    static QUrl ToUrl(const QString& address);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void LinkClicked(const QUrl& url);
    void Fetch(const QUrl& url, const AnsiString* postData);
    void ShowBytes(const QUrl& base, const QByteArray& bytes, const QByteArray& contentType = QByteArray());
    // The page's text as the document, with `base` as its address.
    void ShowText(const QUrl& base, const QString& text);
    void FetchPicture(const QUrl& url, const QUrl& name);
    void DropPictures();
    void FitTopLine();
    void LogLine(const QString& text);
    bool MayReadLocal(const QUrl& url) const;
    QVariant InlineResource(int type, const QUrl& url) const;

    QUrl FAddress;
    AnsiString FPostData;
    bool FLastWasPost = false;
    QString FPageText;
    QNetworkAccessManager* FNetwork = nullptr;
    QNetworkReply* FReply = nullptr;
    QByteArray FReplyBytes; // of the page on its way, at most MaxPageBytes + 1
    bool FServerPages = false;
    bool FOwnPages = false;
    bool FWholeTopLine = false;
    QString FOwnPictures; // empty: none
    // The pictures of the page shown: fetched ones, those on their way, and how many were asked for.
    QHash<QUrl, QImage> FPictures;
    QSet<QNetworkReply*> FPictureReplies;
    QSet<QUrl> FPicturesAsked;
    QHash<QUrl, QList<QUrl>> FPictureNames; // the names the page gives each picture
    bool FPictureLimitTold = false;
};
