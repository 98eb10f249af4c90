#pragma once
// TIniFile: the settings file the way the Windows profile functions see it. Every access sees the file as
// it stands on disk and every write rewrites it whole, so an object is opened for one access and dropped;
// a file is parsed again only when it changed on disk. Sections and keys are compared without regard to case; values are the
// file's bytes as they stand (windows-1251), trimmed of the blanks around them, never unescaped.
#include "platform/Types.h"

#include <QList>
#include <QString>

#include <utility>

class TIniFile
{
public:
    explicit TIniFile(const QString& fileName) : FFileName(fileName) {}
    const QString& FileName() const { return FFileName; }

    // A missing file, section or key gives the default.
    AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
    // Decimal text, or hexadecimal with "0x" or "$"; anything else (also an empty value) gives the default.
    int ReadInteger(const AnsiString& section, const AnsiString& key, int def) const;
    // Read as an integer: any value but 0 is true.
    bool ReadBool(const AnsiString& section, const AnsiString& key, bool def) const;

    // Writes return false when the file cannot be written or a name would break the file's lines.
    bool WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
    bool WriteInteger(const AnsiString& section, const AnsiString& key, int value);
    // "1" or "0".
    bool WriteBool(const AnsiString& section, const AnsiString& key, bool value);
    // Several keys of one section, key and value in turn, in one rewrite of the file (none when it already
    // says all of them); nothing is written when a name cannot be stored.
    bool WriteStrings(const AnsiString& section, const QList<std::pair<AnsiString, AnsiString>>& values);

    // Key names of a section, in file order.
    QList<AnsiString> ReadSection(const AnsiString& section) const;
    // Section names, in file order.
    QList<AnsiString> ReadSections() const;
    bool SectionExists(const AnsiString& section) const;
    bool ValueExists(const AnsiString& section, const AnsiString& key) const;
    // Both succeed when there is nothing to remove.
    bool EraseSection(const AnsiString& section);
    bool DeleteKey(const AnsiString& section, const AnsiString& key);

    // The integer rule of ReadInteger, on its own.
    static bool ParseInteger(const AnsiString& text, int& value);
    // Equality without regard to case, for Latin and Cyrillic letters of windows-1251.
    static bool SameName(const AnsiString& a, const AnsiString& b);
    // How many times a file has been parsed since the program started.
    static int FilesParsed();

private:
    QString FFileName;
};
