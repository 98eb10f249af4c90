/*
 * Builds the names by which the export and the outside platform find each other, and writes and
 * reads one fixed-size POSIX shared memory object. ExportNames hashes the home folder's absolute
 * path and cleans the user name into a name part. Write creates or opens the object, checks its
 * owner, sizes it to Size, maps it and fills it; Read opens it read-only, checks owner and length
 * and copies the whole block out. Each call opens and closes its own descriptor and mapping, so no
 * state is kept between calls.
 */
#include "platform/SharedBlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString UserName()
{
    // Without a passwd entry for the user, the numeric id is used: uid 1000 gives "1000".
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

// The user name as a name part: letters, digits, '.', '_' and '-' only.
QString NamePart(const QString& text)
{
    QString out;
    // Only ASCII letters and digits, '_', '-' and '.' survive; anything else becomes '_', so "ann
    // smith" gives "ann_smith" and "é" gives "_".
    for (QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                       c == QLatin1Char('.')
                   ? c
                   : QLatin1Char('_');
    return out;
}

QString Errno(const char* what)
{
    // errno is read when this runs, so every caller calls it straight after the call that failed.
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// An object that is not this user's, or open to others, is not used: another user could have made it to
// read the history or to feed the reader.
bool CheckOwner(int fd, QString* error)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        if (error)
            *error = Errno("fstat");
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (error)
            *error = QStringLiteral("the shared block belongs to another user");
        return false;
    }
    // Access for group or others is taken away rather than refused: an object at 0640 is set to
    // 0600 and used. Only a failed fchmod refuses it.
    if ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) {
        if (error)
            *error = Errno("fchmod");
        return false;
    }
    return true;
}

} // namespace

TExportNames ExportNames(const QString& home)
{
    const QString absolute = QFileInfo(home).absoluteFilePath();
    // 16 hex digits are the first 8 bytes of the digest; the block name starts with '/', as
    // shm_open names do.
    const QByteArray hash =
        QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString user = NamePart(UserName());
    TExportNames names;
    names.Socket = QStringLiteral("quotestation-export-") + user + QLatin1Char('-') + QString::fromLatin1(hash);
    names.Block = "/SharedData-" + user.toUtf8() + '-' + hash;
    names.PlatformLock = QDir::temp().filePath(QStringLiteral("OmegaResearchPlatform-") + user + QStringLiteral(".lock"));
    return names;
}

bool TSharedBlock::Write(const QByteArray& name, const QByteArray& bytes, QString* error)
{
    // Checked before shm_open, so a refused write neither creates nor changes the object.
    if (bytes.size() > Size) {
        if (error)
            *error = QStringLiteral("the block data is longer than the block");
        return false;
    }
    const int fd = shm_open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = Errno("shm_open");
        return false;
    }
    bool ok = CheckOwner(fd, error);
    // A new object has length 0; sizing every time ensures the mapping of Size bytes lies inside
    // the object.
    if (ok && ftruncate(fd, Size) != 0) {
        if (error)
            *error = Errno("ftruncate");
        ok = false;
    }
    // Mapping is tried only while the earlier steps succeeded, so an earlier error message is not
    // overwritten.
    void* view = ok ? mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (ok && view == MAP_FAILED) {
        if (error)
            *error = Errno("mmap");
        ok = false;
    }
    if (ok) {
        auto* block = static_cast<char*>(view);
        std::memcpy(block, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // Zeroing the tail leaves nothing of an earlier, longer write: a 56-byte header alone
        // leaves 2,400,000 zero bytes after it.
        std::memset(block + bytes.size(), 0, static_cast<std::size_t>(Size - bytes.size()));
        munmap(view, Size);
    }
    close(fd);
    return ok;
}

bool TSharedBlock::Read(const QByteArray& name, QByteArray& bytes, QString* error)
{
    const int fd = shm_open(name.constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = Errno("shm_open");
        return false;
    }
    struct stat st {};
    // Unlike Write, no mode is corrected here. A longer object is accepted, but only its first
    // Size bytes are read.
    bool ok = fstat(fd, &st) == 0 && st.st_uid == geteuid() && st.st_size >= Size;
    if (!ok && error)
        *error = QStringLiteral("the shared block is missing, too short or another user's");
    void* view = ok ? mmap(nullptr, Size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (ok && view == MAP_FAILED) {
        if (error)
            *error = Errno("mmap");
        ok = false;
    }
    if (ok) {
        // The bytes are copied out before munmap, so the result does not depend on the mapping.
        bytes = QByteArray(static_cast<const char*>(view), Size);
        munmap(view, Size);
    }
    close(fd);
    return ok;
}

void TSharedBlock::Remove(const QByteArray& name)
{
    // The result is ignored: removing a block that does not exist does nothing.
    shm_unlink(name.constData());
}
