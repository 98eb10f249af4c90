#include "forms/DialogLocale.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>

#include <memory>

namespace {

// The file list's size and date columns follow the program's system locale, its file types the default
// locale: all three again in the dialog's own locale.
class TFileListLocale : public QIdentityProxyModel
{
public:
    TFileListLocale(const QLocale& locale, QObject* parent) : QIdentityProxyModel(parent), FLocale(locale) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        // In units of 1,024 bytes, which the locale names in its own language ("кБ", not "KiB").
        case 1: return info.isDir() ? QString() : FLocale.formattedDataSize(info.size(), 2, QLocale::DataSizeTraditionalFormat);
        case 2: return TypeName(info);
        default: return FLocale.toString(info.lastModified(), QLocale::ShortFormat);
        }
    }

private:
    QString TypeName(const QFileInfo& info) const
    {
        if (info.isRoot())
            return QCoreApplication::translate("QFileDialog", "Drive");
        if (info.isDir())
            return QCoreApplication::translate("QFileDialog", "Folder");
        // A type's name comes in the default locale's language only: the dialog's is lent for the call.
        const QLocale program;
        QLocale::setDefault(FLocale);
        const QString name = QMimeDatabase().mimeTypeForFile(info).comment();
        QLocale::setDefault(program);
        return name;
    }

    QLocale FLocale;
};

// Watches every widget's first polish for Qt's dialogs; the terminal's own dialogs (T...) and bare
// QDialogs built as its windows are left alone.
class TDialogLocale : public QObject
{
public:
    explicit TDialogLocale(const QLocale& locale) : FLocale(locale) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        // A date box's calendar (the holiday editor's) names its months and days in the same language.
        if (auto* calendar = qobject_cast<QCalendarWidget*>(watched)) {
            calendar->setLocale(FLocale);
            return false;
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || dialog->metaObject() == &QDialog::staticMetaObject ||
            dialog->metaObject()->className()[0] != 'Q')
            return false;
        dialog->setLocale(FLocale);
        if (auto* files = qobject_cast<QFileDialog*>(dialog); files && !files->proxyModel())
            files->setProxyModel(new TFileListLocale(FLocale, files));
        return false;
    }

private:
    QLocale FLocale;
};

} // namespace

void UseDialogLocale(unsigned char language)
{
    // One filter for the program: a second main window (tests) swaps it instead of stacking another.
    static std::unique_ptr<TDialogLocale> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed && app)
        app->removeEventFilter(installed.get());
    installed.reset();
    if (language != 1 || !app)
        return;
    installed = std::make_unique<TDialogLocale>(QLocale(QLocale::Russian, QLocale::Russia));
    app->installEventFilter(installed.get());
}
