#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteFileWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool AppendFileWhole(const QString& path, const QByteArray& bytes)
{
    QByteArray old;
    if (QFileInfo::exists(path) && !ReadFileWhole(path, old))
        return false;
    return WriteFileWhole(path, old + bytes);
}

bool ReadFileWhole(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        bytes.clear();
        return false;
    }
    bytes = file.readAll();
    return true;
}

bool EnsureFolder(const QString& path)
{
    return QDir().mkpath(path);
}

namespace {

bool PlainFileByte(unsigned char c)
{
    if (c < 0x20 || c == 0x7F)
        return false;
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '%':
        return false;
    default:
        return true;
    }
}

} // namespace

AnsiString SafeFileNamePart(const AnsiString& name)
{
    static const char Hex[] = "0123456789ABCDEF";
    AnsiString out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (PlainFileByte(c)) {
            out += ch;
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        }
    }
    return out;
}
