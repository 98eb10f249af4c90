#pragma once
// The interface's own English, found in what a Russian terminal shows or writes: whole texts of the
// English table that no Russian text says (a window's label), and the words of such texts inside a line
// (a log line built from a text and the names it carries). Header only: the program that includes it
// links the texts table.
#include "texts/LanManager.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// The English texts that no Russian text says: one of them in a Russian window is a text that skipped the
// text table. Texts shorter than three letters are left out (codes such as "FX").
inline const QSet<QString>& EnglishOnlyTexts()
{
    static const QSet<QString> texts = [] {
        QSet<QString> russian;
        for (int i = 0; i < RussianTextCount; ++i)
            russian.insert(QString::fromUtf8(RussianTexts[i].Text).trimmed());
        QSet<QString> out;
        for (int i = 0; i < EnglishTextCount; ++i) {
            const QString text = QString::fromUtf8(EnglishTexts[i].Text).trimmed();
            if (text.size() >= 3 && !russian.contains(text))
                out.insert(text);
        }
        return out;
    }();
    return texts;
}

namespace OwnEnglishDetail {

// Words of three Latin letters or more, lower case.
inline QStringList LatinWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QStringList words;
    for (auto match = word.globalMatch(text); match.hasNext();)
        words << match.next().captured().toLower();
    return words;
}

} // namespace OwnEnglishDetail

// The English words of the table that no Russian text uses (names such as "UDP" or "Quotes.ini" appear in
// the Russian texts too and are left out).
inline const QSet<QString>& EnglishOnlyWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> russian;
        for (int i = 0; i < RussianTextCount; ++i)
            for (const QString& w : OwnEnglishDetail::LatinWords(QString::fromUtf8(RussianTexts[i].Text)))
                russian.insert(w);
        QSet<QString> out;
        for (int i = 0; i < EnglishTextCount; ++i)
            for (const QString& w : OwnEnglishDetail::LatinWords(QString::fromUtf8(EnglishTexts[i].Text)))
                if (!russian.contains(w))
                    out.insert(w);
        return out;
    }();
    return words;
}

// The English words of the terminal's own in a line of a Russian terminal. What a line names is skipped:
// paths, addresses and file names (a word with "/", "\", ".", ":" or "@" inside it).
inline QStringList EnglishWordsOfOurOwn(const QString& line)
{
    QStringList found;
    for (QString token : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        while (!token.isEmpty() && QStringLiteral(".,;:!?()\"'").contains(token.back()))
            token.chop(1);
        static const QRegularExpression named(QStringLiteral("[/\\\\.:@]"));
        if (token.contains(named))
            continue;
        for (const QString& w : OwnEnglishDetail::LatinWords(token))
            if (EnglishOnlyWords().contains(w))
                found << w;
    }
    return found;
}
