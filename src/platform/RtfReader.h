#pragma once
// The plain text of a Rich Text Format document, as the chat log and the saved news bodies are written:
// paragraphs become line breaks, \'xx bytes are read in the document's code page (windows-1251 unless it
// says \ansicpg1252), \uN characters replace their fallback, and the font and colour tables, pictures and
// other destinations are skipped. Bytes that are not RTF are read as plain windows-1251 text.
#include <QByteArray>
#include <QString>

QString RtfToText(const QByteArray& rtf);
