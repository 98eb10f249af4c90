#pragma once
// What a copy of a whole view puts on the clipboard, in every flavour it offers (plain text, HTML, markdown,
// the word processor's document), each read back the way the program it is pasted into reads it, and its bytes
// checked for the characters a reader does not show.
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <zlib.h>

// The bytes of the file `name` in a zip package; empty when it has none or it cannot be read.
inline QByteArray ZipEntry(const QByteArray& zip, const QByteArray& name)
{
    const auto at16 = [&zip](qsizetype i) { return quint16(uchar(zip[i]) | uchar(zip[i + 1]) << 8); };
    const auto at32 = [&zip, &at16](qsizetype i) { return quint32(at16(i)) | quint32(at16(i + 2)) << 16; };
    for (qsizetype i = zip.indexOf("PK\x03\x04"); i >= 0 && i + 30 <= zip.size(); i = zip.indexOf("PK\x03\x04", i + 4)) {
        const quint16 method = at16(i + 8);
        const quint32 packed = at32(i + 18), size = at32(i + 22);
        const qsizetype data = i + 30 + at16(i + 26) + at16(i + 28);
        if (zip.mid(i + 30, at16(i + 26)) != name || data + qsizetype(packed) > zip.size())
            continue;
        if (method == 0)
            return zip.mid(data, packed);
        if (method != 8)
            return {};
        QByteArray out(qsizetype(size), '\0');
        z_stream z {};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return {};
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
        z.avail_in = packed;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = size;
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        return result == Z_STREAM_END ? out : QByteArray();
    }
    return {};
}

// The text of an OpenDocument content file: its characters outside the markup, its entities read, its
// paragraphs on lines of their own.
inline QString OdfText(const QByteArray& content)
{
    const QString all = QString::fromUtf8(content);
    static const QRegularExpression paragraph(QStringLiteral("<text:p[^>]*>(.*?)</text:p>|<text:p[^>]*/>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QStringList paragraphs;
    for (auto m = paragraph.globalMatch(all); m.hasNext();)
        paragraphs.append(m.next().captured(1));
    QString xml = paragraphs.join(QLatin1Char('\n'));
    xml.replace(QLatin1String("<text:line-break/>"), QLatin1String("\n"));
    static const QRegularExpression space(QStringLiteral("<text:s text:c=\"(\\d+)\"/>|<text:s/>"));
    QString spaced;
    qsizetype last = 0;
    for (auto m = space.globalMatch(xml); m.hasNext();) {
        const auto match = m.next();
        spaced += xml.mid(last, match.capturedStart() - last);
        spaced += QString(match.captured(1).isEmpty() ? 1 : match.captured(1).toInt(), QLatin1Char(' '));
        last = match.capturedEnd();
    }
    spaced += xml.mid(last);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    spaced.remove(tag);
    spaced.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    spaced.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"));
    spaced.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return spaced;
}

// Select All and Copy in `view`; then every flavour on the clipboard reads as `text` (exactly, or holding it
// when `whole` is false, for a page with more around it), and holds each of `tokens` unbroken in its own
// bytes: no invisible character and no line feed inside one.
inline ::testing::AssertionResult EveryFlavourHolds(QTextEdit* view, const QString& text, const QStringList& tokens,
                                                    bool whole = true)
{
    view->selectAll();
    view->copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || data->formats().isEmpty())
        return ::testing::AssertionFailure() << "nothing was copied";
    QStringList read;
    for (const QString& format : data->formats()) {
        const QByteArray bytes = data->data(format);
        QByteArray checked = bytes;
        QString shown;
        if (format == QLatin1String("text/plain")) {
            shown = data->text();
        } else if (format == QLatin1String("text/html")) {
            QTextDocument d;
            d.setHtml(data->html());
            shown = d.toPlainText();
        } else if (format == QLatin1String("text/markdown")) {
            QTextDocument d;
            d.setMarkdown(QString::fromUtf8(bytes));
            shown = d.toPlainText();
        } else if (format == QLatin1String("application/vnd.oasis.opendocument.text")) {
            // A zip package: its text is the content's, read without its markup.
            const QByteArray content = ZipEntry(bytes, "content.xml");
            if (content.isEmpty())
                return ::testing::AssertionFailure() << format.toStdString() << " holds no content";
            shown = OdfText(content);
            checked = content;
        } else {
            return ::testing::AssertionFailure() << "a flavour this check does not read: " << format.toStdString();
        }
        if (whole ? shown != text : !shown.contains(text))
            return ::testing::AssertionFailure() << format.toStdString() << " reads as\n" << shown.left(400).toStdString();
        if (checked.contains("\xE2\x80\x8B"))
            return ::testing::AssertionFailure() << format.toStdString() << " holds a zero-width space";
        for (const QString& token : tokens)
            if (!checked.contains(token.toUtf8()))
                return ::testing::AssertionFailure() << format.toStdString() << " does not hold "
                                                     << token.left(40).toStdString() << "... unbroken";
        read.append(format);
    }
    for (const char* needed : {"text/plain", "text/html", "text/markdown"})
        if (!read.contains(QLatin1String(needed)))
            return ::testing::AssertionFailure() << "no " << needed << " flavour";
    return ::testing::AssertionSuccess() << read.join(QLatin1String(", ")).toStdString();
}
