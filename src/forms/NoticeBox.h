#pragma once
// Boxes that tell the user something without waiting for an answer, and the opening of the terminal's own
// files (report pages, the help file) by the desktop's program for them.
#include <QString>

#include <functional>

class QMessageBox;
class QUrl;
class QWidget;

// A box that only informs, opened without an event loop of its own: whatever runs meanwhile (the link's
// reading, timers) goes on while it is up. It goes when closed. The text can be selected and copied.
QMessageBox* OpenNoticeBox(QWidget* parent, int icon, const QString& caption, const QString& text);

// Opens a file of the terminal with the desktop's program for it. The desktop's services fail where no
// program can be started (none for the kind, no desktop) and say so only on stderr: a box then says that
// nothing could open the file and where it is, and is answered (else nullptr). `open` stands for the
// desktop's services where given (true when a program took the file); `tell` opens the box where given.
using TOpenUrl = std::function<bool(const QUrl&)>;
using TTellBox = std::function<QMessageBox*(const QString& text, const QString& caption)>;
QMessageBox* OpenFileOrTell(QWidget* parent, const QString& path, const TOpenUrl& open = {}, const TTellBox& tell = {});
