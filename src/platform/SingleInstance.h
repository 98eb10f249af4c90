#pragma once
// One running terminal per home folder: a lock file in the user's runtime folder, named after the home
// folder's path (without a runtime folder, in the home folder itself), held for the whole run. The lock is
// the system's lock on the open file, not the file's existence: it goes with the process that holds it, so
// a terminal that died leaves nothing that keeps the next start away, whatever the file holds.
#include <QString>

class TSingleInstance
{
public:
    explicit TSingleInstance(const QString& homeFolder);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // False when another terminal on the same home folder holds the lock.
    bool TryAcquire();
    bool IsHeld() const { return FHandle >= 0; }
    void Release();
    const QString& LockPath() const { return FLockPath; }

    // The lock file used for a home folder.
    static QString LockPathFor(const QString& homeFolder);

private:
    QString FLockPath;
    int FHandle = -1;
};
