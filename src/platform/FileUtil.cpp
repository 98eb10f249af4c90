/*
 * File helpers for the terminal's home folder. Whole files are written through QSaveFile, and
 * pages are written to a ".part" file that is renamed into place. Appends are done in place and
 * fall back to a whole rewrite. A damaged file is kept as a numbered ".damaged" copy before it is
 * reported. ReportDamagedFile calls KeepDamagedCopy first, so the log callback receives the copy's
 * path. SafeFileNamePart escapes as %XX any byte that cannot appear in a file name.
 */
#include "platform/FileUtil.h"

#include "platform/HomeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Empty until SetDamagedFileLog sets it; while it is unset, ReportDamagedFile makes the copy but
// logs nothing.
std::function<void(const QString&, int, const QString&)> DamagedFileLog;

} // namespace

namespace {

// Inside the home folder, links resolved on both sides.
bool InHomeFolder(const QString& path)
{
    const QString home = QFileInfo(HomeFolder()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a missing path, so such a file counts as outside; the
    // trailing "/" stops a sibling like "<home>2" from matching.
    return !home.isEmpty() && !file.isEmpty() && file.startsWith(home + QLatin1Char('/'));
}

} // namespace

QString KeepDamagedCopy(const QString& path, qsizetype damageEnd)
{
    QByteArray bytes;
    if (!QFileInfo(path).isFile() || !InHomeFolder(path) || !ReadFileWhole(path, bytes))
        return QString();
    // A file read damaged at every start, or kept damaged while it grows, is kept once, not once a reading.
    const bool grows = damageEnd >= 0 && damageEnd <= bytes.size();
    // The first free name among .damaged, .damaged2 .. .damaged9 takes the copy; when all nine
    // exist and none matches, nothing is written.
    for (int n = 1; n <= MaxDamagedCopies; ++n) {
        const QString copy = path + QStringLiteral(".damaged") + (n > 1 ? QString::number(n) : QString());
        if (!QFileInfo::exists(copy))
            return WriteFileWhole(copy, bytes) ? copy : QString();
        QByteArray held;
        // An unreadable copy is neither reused nor overwritten.
        if (!ReadFileWhole(copy, held))
            continue;
        if (grows ? held.size() >= damageEnd && held.left(damageEnd) == bytes.left(damageEnd) : held == bytes)
            return copy;
    }
    return QString();
}

void ReportDamagedFile(const QString& path, int kept, qsizetype damageEnd)
{
    const QString copy = KeepDamagedCopy(path, damageEnd);
    if (DamagedFileLog)
        DamagedFileLog(path, kept, copy);
}

void SetDamagedFileLog(std::function<void(const QString& path, int kept, const QString& copy)> log)
{
    DamagedFileLog = std::move(log);
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write discards the temporary file, so the target keeps its old content.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool WritePageFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    // Closing first flushes the bytes, and error() then also reports a failed flush.
    file.close();
    // rename(2) replaces the old page in one step: a reader sees the old page or the new one, never half.
    if (!written || file.error() != QFileDevice::NoError
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        // On any failure the ".part" file is removed and the old page stays as it was.
        QFile::remove(part);
        return false;
    }
    return true;
}

bool AppendFileWhole(const QString& path, const QByteArray& bytes)
{
    QByteArray old;
    // A missing file starts empty; an existing file that cannot be read aborts, so its bytes are
    // not replaced by the new bytes alone.
    if (QFileInfo::exists(path) && !ReadFileWhole(path, old))
        return false;
    return WriteFileWhole(path, old + bytes);
}

bool AppendToFile(const QString& path, const QByteArray& bytes)
{
    // With an empty head and end, AppendBeforeEnd writes at the file's end; it fails for a missing
    // file, which AppendFileWhole then writes whole.
    return AppendBeforeEnd(path, QByteArray(), QByteArray(), bytes) || AppendFileWhole(path, bytes);
}

bool AppendBeforeEnd(const QString& path, const QByteArray& head, const QByteArray& end, const QByteArray& tail)
{
    QFile file(path);
    const qint64 size = file.size();
    // The file must be long enough to hold both head and end, or the seeks below would overlap or
    // go negative.
    if (size < head.size() + end.size() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadWrite))
        return false;
    if (file.read(head.size()) != head || !file.seek(size - end.size()) || file.read(end.size()) != end)
        return false;
    // The tail overwrites the old end from its first byte; a tail longer than the end makes the
    // file grow.
    if (file.seek(size - end.size()) && file.write(tail) == tail.size() && file.flush())
        return true;
    // Taken back: the old length and the old end.
    file.resize(size - end.size());
    if (file.seek(size - end.size()))
        file.write(end);
    file.flush();
    return false;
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
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(path);
}

namespace {

bool PlainFileByte(unsigned char c)
{
    // Control bytes and DEL are always escaped.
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
    // "%" is escaped too, so a literal "%" in a name cannot be mistaken for an escape.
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
            // For example, "a/b" becomes "a%2Fb".
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        }
    }
    return out;
}
