#include "forms/WebView.h"

#include "platform/Codepage.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

TWebView::TWebView(QWidget* parent) : QTextBrowser(parent)
{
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
}

bool TWebView::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl TWebView::ToUrl(const QString& address)
{
    const QUrl url(address);
    // "C:/..." style and plain paths have no scheme of their own (a one-letter scheme is a drive).
    if (url.scheme().size() <= 1)
        return QUrl::fromLocalFile(address);
    return url;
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
        QFile file(url.toLocalFile());
        const bool ok = file.open(QIODevice::ReadOnly);
        ShowBytes(url, ok ? file.readAll() : QByteArray());
        if (OnLoaded)
            OnLoaded(ok);
        return;
    }
    if (!IsWebAddress(url)) {
        LogLine(QStringLiteral("Web view: address not opened (scheme): ") + url.toString());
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
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != FReply)
            return;
        FReply = nullptr;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status < 400;
        if (!ok)
            LogLine(QStringLiteral("Web view: ") + reply->url().toString() + QStringLiteral(": ") + reply->errorString());
        ShowBytes(reply->url(), reply->readAll());
        if (OnLoaded)
            OnLoaded(ok);
    });
}

void TWebView::ShowBytes(const QUrl& base, const QByteArray& bytes)
{
    // The terminal's pages and the broker's are windows-1251 text.
    FPageText = AnsiToQt(bytes);
    document()->setBaseUrl(base);
    // The rich-text engine ignores the text colour of <body text=...>: the page's own colour becomes the
    // document's, so that light text on a dark page (the trade report) stays readable.
    static const QRegularExpression bodyText(QStringLiteral("<body[^>]*\\stext\\s*=\\s*\"?(#[0-9A-Fa-f]{6})"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch text = bodyText.match(FPageText);
    document()->setDefaultStyleSheet(text.hasMatch() ? QStringLiteral("body { color: %1; }").arg(text.captured(1))
                                                     : QString());
    if (Qt::mightBeRichText(FPageText))
        setHtml(FPageText);
    else
        setPlainText(FPageText);
}

QVariant TWebView::loadResource(int type, const QUrl& name)
{
    // Pictures resolve against the page; only local ones are read, nothing is fetched behind the user's back.
    const QUrl url = document()->baseUrl().resolved(name);
    if (url.isLocalFile())
        return QTextBrowser::loadResource(type, url);
    return QVariant();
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
    // A local page may lead to another local page; a web page may not reach into the user's files.
    if (url.isLocalFile() && FAddress.isLocalFile()) {
        Navigate2(url.toLocalFile());
        return;
    }
    LogLine(QStringLiteral("Web view: link not followed: ") + url.toString());
}
