#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

QString TSingleInstance::LockPathFor(const QString& homeFolder)
{
    // The same folder reached by another spelling (a symbolic link, "..") is the same terminal.
    const QFileInfo info(homeFolder);
    QString key = info.canonicalFilePath();
    if (key.isEmpty())
        key = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);

    // Without a runtime folder the lock goes into the home folder itself: in the shared temporary folder
    // another user could create it first and keep the terminal from ever starting.
    QString folder;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return key + QStringLiteral("/.quotestation.lock");
    return folder + QStringLiteral("/quotestation-") + QString::number(getuid()) + QLatin1Char('-') +
           QString::fromLatin1(hash) + QStringLiteral(".lock");
}

TSingleInstance::TSingleInstance(const QString& homeFolder) : FLockPath(LockPathFor(homeFolder)) {}

TSingleInstance::~TSingleInstance()
{
    Release();
}

bool TSingleInstance::TryAcquire()
{
    if (FHandle >= 0)
        return true;
    // The file's contents say nothing about the owner, so they are never synced to the disk: an empty file
    // or one cut short by a crash is taken over like any other whose lock is free.
    const QByteArray path = QFile::encodeName(FLockPath);
    int handle = -1;
    do
        handle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return false;
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return false;
    }
    // The process id, for a person who looks at the file; the lock holds without it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(handle, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(handle, pid.constData(), size_t(pid.size()));
    }
    FHandle = handle;
    return true;
}

void TSingleInstance::Release()
{
    if (FHandle < 0)
        return;
    // The file stays: removing it could let a start that opened it a moment earlier lock a file no longer
    // named by the path while a third start makes a new one.
    ::close(FHandle);
    FHandle = -1;
}
