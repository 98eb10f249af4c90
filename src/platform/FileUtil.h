#pragma once
// Every file the terminal writes goes through here: a temporary file beside the target, then a rename,
// so that a crash or a full disk never leaves a half-written file behind.
#include <QByteArray>
#include <QString>

#include "platform/Types.h"

bool WriteFileWhole(const QString& path, const QByteArray& bytes);
// Appends by rewriting the whole file with the extra bytes at its end (used for small log-like files).
bool AppendFileWhole(const QString& path, const QByteArray& bytes);
// Reads a whole file; false when it cannot be opened.
bool ReadFileWhole(const QString& path, QByteArray& bytes);
// Creates a folder with its parents; false when it cannot.
bool EnsureFolder(const QString& path);
// A login or other outside name as part of a file name: plain names unchanged, so that existing files are
// found; every byte that could leave the folder or is not allowed in a file name ("/", "\\", ":", "%", ...)
// as %XX.
AnsiString SafeFileNamePart(const AnsiString& name);
