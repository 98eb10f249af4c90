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

#include <QListView>
#include <QScrollBar>
#include <QSplitter>

#include <algorithm>
#include <memory>
#include <optional>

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

// A file dialog's side bar opens as wide as its places' names ("Компьютер" is wider than the width Qt
// gives it, and a width saved narrower cuts more); the user may still drag it narrower while it is open.
void FitSideBar(QFileDialog* dialog)
{
    auto* sideBar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!sideBar || !splitter || splitter->count() < 2 || splitter->indexOf(sideBar) != 0)
        return;
    const int need = sideBar->sizeHintForColumn(0) + 2 * sideBar->frameWidth() +
                     (sideBar->verticalScrollBar()->isVisible() ? sideBar->verticalScrollBar()->width() : 0);
    QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    if (need <= sizes[0] || total <= 0)
        return;
    // Never so wide that the file list goes.
    const int given = std::min(need, total / 2);
    sizes[1] = total - given;
    sizes[0] = given;
    splitter->setSizes(sizes);
}

// Watches every widget's first polish for Qt's dialogs; the terminal's own dialogs (T...) and bare
// QDialogs built as its windows are left alone. Without a locale (English) only the side bar is fitted.
class TDialogLocale : public QObject
{
public:
    explicit TDialogLocale(std::optional<QLocale> locale) : FLocale(std::move(locale)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* files = qobject_cast<QFileDialog*>(watched))
                FitSideBar(files);
            return false;
        }
        if (event->type() != QEvent::Polish || !FLocale)
            return false;
        // A date box's calendar (the holiday editor's) names its months and days in the same language.
        if (auto* calendar = qobject_cast<QCalendarWidget*>(watched)) {
            calendar->setLocale(*FLocale);
            return false;
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || dialog->metaObject() == &QDialog::staticMetaObject ||
            dialog->metaObject()->className()[0] != 'Q')
            return false;
        dialog->setLocale(*FLocale);
        if (auto* files = qobject_cast<QFileDialog*>(dialog); files && !files->proxyModel())
            files->setProxyModel(new TFileListLocale(*FLocale, files));
        return false;
    }

private:
    std::optional<QLocale> FLocale;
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
    if (!app)
        return;
    installed = std::make_unique<TDialogLocale>(language == 1 ? std::optional(QLocale(QLocale::Russian, QLocale::Russia))
                                                              : std::nullopt);
    app->installEventFilter(installed.get());
}
