#pragma once
// The shared block "SharedData" that the export to the outside charting program fills, and the names the
// two programs meet by. The block is a POSIX shared memory object readable and writable by this user
// alone; the request socket and the block are named for the user and the home folder, so that two
// terminals (or two users) never share one.
#include <QByteArray>
#include <QString>

struct TExportNames
{
    QString Socket;       // the QLocalServer name of the request socket
    QByteArray Block;     // the shared memory object, "/SharedData-<user>-<home hash>"
    QString PlatformLock; // the lock file the outside platform holds while it runs
};

// Home folder "/home/ann/qs" of user "ann": socket "quotestation-export-ann-<hash>", block
// "/SharedData-ann-<hash>", where <hash> is the first 16 hex digits of the SHA-1 of the home folder's
// absolute path; the lock file "<temp folder>/OmegaResearchPlatform-ann.lock".
TExportNames ExportNames(const QString& home);

class TSharedBlock
{
public:
    static constexpr int HeaderSize = 56;
    static constexpr int RecordSize = 48;
    static constexpr int RecordCount = 50000;
    static constexpr int Size = HeaderSize + RecordSize * RecordCount; // 2,400,056 bytes

    // Creates or opens the object with mode 0600 and writes bytes at its start, zeros after them up to
    // Size. Refused (false, error set) when the object belongs to another user or bytes is longer than
    // the block.
    static bool Write(const QByteArray& name, const QByteArray& bytes, QString* error = nullptr);
    // The whole block; false when it does not exist, is not this user's or is shorter than Size.
    static bool Read(const QByteArray& name, QByteArray& bytes, QString* error = nullptr);
    static void Remove(const QByteArray& name);
};
