#pragma once
// The program folder: the folder given with --home, else the per-user data folder. Its path has no
// trailing slash; file names are appended with a leading one ("/KL_setup.ini").
#include <QString>

#include <stdexcept>

// The per-user data folder of the terminal.
QString DefaultHomeFolder();
// Takes an absolute, cleaned form of the path for the rest of the run.
void SetHomeFolder(const QString& path);
QString HomeFolder();
// HomeFolder() followed by name, which begins with "/".
QString HomeFile(const QString& name);
// The settings file, HomeFile("/KL_setup.ini").
QString SettingsFile();

// A folder of the program that is missing and cannot be made; start-up ends with its text.
class EFolderError : public std::runtime_error
{
public:
    explicit EFolderError(const QString& path);
    const QString& Path() const { return FPath; }
    // "Cannot create " followed by the path.
    QString Text() const;

private:
    QString FPath;
};

// Creates the folder (one level) when it does not exist; raises EFolderError when it cannot.
void ForceFolder(const QString& path);
