#pragma once
// One running terminal per home folder: a lock file in the user's runtime folder, named after the home
// folder's path (without a runtime folder, in the home folder itself), held for the whole run. A lock left
// by a process that has died, or one that names no owner at all, is taken over.
#include <QString>

#include <memory>

class QLockFile;

class TSingleInstance
{
public:
    explicit TSingleInstance(const QString& homeFolder);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // False when another terminal on the same home folder holds the lock.
    bool TryAcquire();
    bool IsHeld() const { return FHeld; }
    void Release();
    const QString& LockPath() const { return FLockPath; }

    // The lock file used for a home folder.
    static QString LockPathFor(const QString& homeFolder);

private:
    QString FLockPath;
    std::unique_ptr<QLockFile> FLock;
    bool FHeld = false;
};
