#pragma once
// Every file the terminal writes goes through here: a temporary file beside the target, then a rename,
// so that a crash or a full disk never leaves a half-written file behind.
#include <QByteArray>
#include <QString>

#include <functional>

#include "platform/Types.h"

bool WriteFileWhole(const QString& path, const QByteArray& bytes);
// The same for a page the terminal rebuilds from what it holds, again at the next change: written whole and
// renamed into place, without waiting for the disk to have it. Under a flood of chat messages that wait
// stalled the window, up to a tenth of a second a page on a busy disk.
bool WritePageFile(const QString& path, const QByteArray& bytes);
// Appends by rewriting the whole file with the extra bytes at its end (small files).
bool AppendFileWhole(const QString& path, const QByteArray& bytes);
// For logs that only grow: rewriting the whole file for every record made each record cost the log's
// size. The bytes are appended in place; a missing file is written whole. A write that fails is taken
// back, so the file keeps its old bytes.
bool AppendToFile(const QString& path, const QByteArray& bytes);
// The same for a document with an end of its own: when the file starts with `head` and ends with `end`,
// that end is replaced in place by `tail` (which ends as the file must end again). False, with the file as
// it was, when it has another shape or the write fails: the caller then writes it whole.
bool AppendBeforeEnd(const QString& path, const QByteArray& head, const QByteArray& end, const QByteArray& tail);
// Reads a whole file; false when it cannot be opened.
bool ReadFileWhole(const QString& path, QByteArray& bytes);
// Creates a folder with its parents; false when it cannot.
bool EnsureFolder(const QString& path);
// A login or other outside name as part of a file name: plain names unchanged, so that existing files are
// found; every byte that could leave the folder or is not allowed in a file name ("/", "\\", ":", "%", ...)
// as %XX.
AnsiString SafeFileNamePart(const AnsiString& name);

// A home file its reader could not read whole. kept: how many whole records the reader kept, or -1 when
// nothing of the file was used. Its bytes are first copied aside (KeepDamagedCopy): a reader that cannot
// find the records behind the damage saves only what it kept, and the rest must not go with it. Goes to
// the log that SetDamagedFileLog set (the system log) with the copy's path (empty when none was written);
// unset, nowhere. damageEnd: where the last damaged byte ends, for a file that grows behind its damage
// (-1: the file as a whole is the damage).
void ReportDamagedFile(const QString& path, int kept, qsizetype damageEnd = -1);
void SetDamagedFileLog(std::function<void(const QString& path, int kept, const QString& copy)> log);
// The file's bytes as they are, beside it as "<name>.damaged" ("<name>.damaged2" and on for another
// damage). A copy that holds the same damage is used again: the same bytes, or, with damageEnd, the same
// bytes up to there (the file has only grown behind the damage since). Only files of the home folder are
// copied: the terminal rewrites its own files, never one the user opened from elsewhere. The copy's path,
// or empty when the file is missing, lies outside the home folder or no copy could be written.
inline constexpr int MaxDamagedCopies = 9;
QString KeepDamagedCopy(const QString& path, qsizetype damageEnd = -1);
