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
