/*
 * Opens boxes that only inform, without a nested event loop, and opens the terminal's files with
 * the desktop's program, falling back to such a box that tells the file's path.
 */
#include "forms/NoticeBox.h"

#include "texts/LanManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

QMessageBox* OpenNoticeBox(QWidget* parent, int icon, const QString& caption, const QString& text)
{
    auto* box = new QMessageBox(static_cast<QMessageBox::Icon>(icon), caption, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->open();
    return box;
}

QMessageBox* OpenFileOrTell(QWidget* parent, const QString& path, const TOpenUrl& open, const TTellBox& tell)
{
    const QUrl url = QUrl::fromLocalFile(path);
    // When given, `open` replaces the desktop's services; true means a program took the file, so
    // no box opens and nullptr comes back.
    if (open ? open(url) : QDesktopServices::openUrl(url))
        return nullptr;
    const QString text =
        SlotText(1069, "No program could be started to open the file. It is at:\n%1").arg(QDir::toNativeSeparators(path));
    const QString caption = SlotText(91, "Message");
    // `tell` may return nullptr, and then no object name is set.
    QMessageBox* box = tell ? tell(text, caption) : OpenNoticeBox(parent, QMessageBox::Warning, caption, text);
    if (box)
        box->setObjectName(QStringLiteral("NoProgramBox"));
    return box;
}
