#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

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
    if (FHeld)
        return true;
    FLock = std::make_unique<QLockFile>(FLockPath);
    // Age never makes a lock stale: a terminal runs for days. Only a dead owner does.
    FLock->setStaleLockTime(0);
    FHeld = FLock->tryLock(0);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!FHeld && FLock->error() == QLockFile::LockFailedError && !FLock->getLockInfo(&pid, &host, &application)) {
        // An empty or unreadable lock names no owner: left by a crash or a full disk, it would keep every
        // later start away. The removal fails while a terminal that is writing its lock still holds it.
        if (FLock->removeStaleLockFile())
            FHeld = FLock->tryLock(0);
    }
    if (!FHeld)
        FLock.reset();
    return FHeld;
}

void TSingleInstance::Release()
{
    if (FLock)
        FLock->unlock();
    FLock.reset();
    FHeld = false;
}
