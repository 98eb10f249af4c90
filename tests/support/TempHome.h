#pragma once
// A temporary home folder for one test; removed with the object.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

class TTempHome
{
public:
    TTempHome() { Dir.setAutoRemove(true); }
    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return QDir(Dir.path()).filePath(name); }

private:
    QTemporaryDir Dir;
};
