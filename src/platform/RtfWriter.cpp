/*
 * Builds an RTF document from plain text in one pass: a header with code page 1251 and a single
 * font, then each character escaped as RTF requires.
 */
#include "platform/RtfWriter.h"

#include "platform/Codepage.h"

QByteArray TextToRtf(const QString& text, const QString& fontName, int pointSize)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset204 ";
    out += QtToAnsi(fontName);
    // \fs counts half-points, so 10 points is written as \fs20.
    out += ";}}\\uc1\\f0\\fs" + QByteArray::number(pointSize * 2) + ' ';
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == '\r')
            continue;
        if (u == '\n') {
            out += "\\par\n";
        } else if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            // \uN takes a signed 16-bit number; the fallback byte is for readers without Unicode.
            const QByteArray fallback = QtToAnsi(QString(c));
            out += "\\u" + QByteArray::number(static_cast<short>(u));
            if (fallback.size() == 1 && static_cast<unsigned char>(fallback[0]) >= 0x80)
                out += "\\'" + QByteArray::number(static_cast<unsigned char>(fallback[0]), 16).rightJustified(2, '0');
            else
                out += '?';
        }
    }
    out += "}";
    return out;
}
