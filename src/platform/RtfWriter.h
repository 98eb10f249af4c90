#pragma once
// Plain text as a Rich Text Format document: Qt reads RTF nowhere and writes it nowhere, and the news
// windows save their bodies as ".rtf". Every character outside ASCII goes out as a Unicode escape with a
// windows-1251 fallback, so Cyrillic survives in every reader.
#include <QString>

#include <QByteArray>

// A whole RTF document holding the text in the given font, one paragraph per line.
QByteArray TextToRtf(const QString& text, const QString& fontName = QStringLiteral("Courier New"), int pointSize = 10);
