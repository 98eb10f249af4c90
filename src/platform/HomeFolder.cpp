/*
 * Holds the terminal's home folder in a function-local static. SetHomeFolder sets it, and
 * HomeFolder fills it on first use with the platform's application-data folder. Paths are made
 * absolute and cleaned of any trailing "/", so HomeFile appends names that start with "/".
 */
#include "platform/HomeFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& HomePathRef()
{
    static QString path;
    return path;
}

QString CleanFolder(const QString& path)
{
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}
} // namespace

QString DefaultHomeFolder()
{
    return CleanFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void SetHomeFolder(const QString& path)
{
    HomePathRef() = CleanFolder(path);
}

QString HomeFolder()
{
    if (HomePathRef().isEmpty())
        HomePathRef() = DefaultHomeFolder();
    return HomePathRef();
}

QString HomeFile(const QString& name)
{
    // The name must start with "/": "/KL_setup.ini" gives "<home>/KL_setup.ini".
    return HomeFolder() + name;
}

QString SettingsFile()
{
    return HomeFile(QStringLiteral("/KL_setup.ini"));
}

EFolderError::EFolderError(const QString& path)
    : std::runtime_error(("Cannot create " + path).toStdString()), FPath(path)
{
}

QString EFolderError::Text() const
{
    return QStringLiteral("Cannot create ") + FPath;
}

void ForceFolder(const QString& path)
{
    const QFileInfo info(path);
    // An existing folder passes; mkdir creates only the last level, so a missing parent also
    // throws EFolderError.
    if (info.isDir())
        return;
    if (!QDir().mkdir(path))
        throw EFolderError(path);
}
