// The album's rows of the hotkey windows, the Properties dialog and the desktop manager.
#include "mainwindow/Album.h"

#include "mainwindow/HotKeyForm.h"
#include "mainwindow/QuoteStation.h"
#include "texts/HotKeyInfer.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Closes the window and then deletes it. Each row that uses this step creates its window with new.
void CloseDialog(TAlbumContext&, QWidget* window)
{
    window->close();
    delete window;
}

// If HotKeyInfer is null, the row gives nullptr.
TAlbumRegistration HotKeyListRow({"HotKeyManager",
                                  [](TAlbumContext& c) -> QWidget* {
                                      if (!HotKeyInfer)
                                          return nullptr;
                                      auto* form = new THotKeyForm(HotKeyInfer, c.Station);
                                      // The current cell and the description shown both use row 1,
                                      // so the shot shows one entry selected and described.
                                      form->Grid()->setCurrentCell(1, 0);
                                      form->ShowDescription(1);
                                      form->show();
                                      return form;
                                  },
                                  CloseDialog});

TAlbumRegistration HotKeyEditorRow({"HotKeyEditor",
                                    [](TAlbumContext& c) -> QWidget* {
                                        if (!HotKeyInfer)
                                            return nullptr;
                                        // Editor in mode 1 on entry 18, with that entry's own key
                                        // already captured. HotKeys must therefore have at least
                                        // 19 entries.
                                        auto* editor = new THotKeyEditor(HotKeyInfer, c.Station);
                                        editor->Mode = 1;
                                        editor->EditIndex = 18;
                                        editor->CapturedKey = HotKeyInfer->HotKeys[18].Key;
                                        editor->show();
                                        return editor;
                                    },
                                    CloseDialog});

} // namespace

#include "forms/PropForm.h"
#include "forms/WindowKind.h"

namespace {

TAlbumRegistration PropertiesRow({"Properties",
                                  [](TAlbumContext& c) -> QWidget* {
                                      auto* dialog = new TPropForm(c.Station);
                                      // Set up for the news manager's window kind, with an empty
                                      // second argument and the station's NewsBodyType.
                                      dialog->Setup(wkNewsManager, {}, c.Station->NewsBodyType);
                                      dialog->show();
                                      return dialog;
                                  },
                                  CloseDialog});

} // namespace

#include "mainwindow/DesktopManager.h"

namespace {

TAlbumRegistration DesktopManagerRow({"DesktopManager",
                                      [](TAlbumContext& c) -> QWidget* {
                                          auto* dialog = new TDesktopManager(c.Station);
                                          // Selects the first page. If the list is empty, no row
                                          // becomes current.
                                          dialog->List()->setCurrentRow(0);
                                          dialog->show();
                                          return dialog;
                                      },
                                      CloseDialog});

} // namespace

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

namespace {

// An English word in a Russian dialog's own words: Qt's texts or formats left in English. Abbreviations
// ("OK", "TGA") are the same in both.
void NoEnglishIn(const QString& where, const QString& text, TAlbumContext& c, QStringList& faults)
{
    // A match is a run of letters holding at least one lowercase letter, found anywhere in the
    // text, and only in language 1. "Save" matches, while the all-capital "OK" or "TGA" and
    // Cyrillic words do not.
    if (c.Language == 1 && text.contains(QRegularExpression(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"))))
        faults << QStringLiteral("%1 is English in a Russian interface: \"%2\"").arg(where, text);
}

// As the terminal asks before it writes a desktop: Qt's message box with its standard buttons.
TAlbumRegistration QtMessageBoxRow({"QtMessageBox",
                                    [](TAlbumContext& c) -> QWidget* {
                                        // Title and question come from text slots 84 and 118, with
                                        // English fallbacks. The station is the parent.
                                        auto* box = new QMessageBox(QMessageBox::Question, c.Station->Text(84, "Verify"),
                                                                    c.Station->Text(118, "Save desktop configuration?"),
                                                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                                    c.Station);
                                        box->show();
                                        return box;
                                    },
                                    CloseDialog,
                                    [](TAlbumContext& c, QWidget* box, QStringList& faults) {
                                        // Checks the text of every button in the box, visible or
                                        // not.
                                        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                                            NoEnglishIn(AlbumWidgetName(button), button->text(), c, faults);
                                    }});

// Qt's file dialog on the home folder, its list in detail: names, sizes, types and dates.
TAlbumRegistration QtFileDialogRow({"QtFileDialog",
                                    [](TAlbumContext& c) -> QWidget* {
                                        // The non-native dialog is used so that its Qt widgets,
                                        // including the view named "treeView", exist to be found.
                                        auto* dialog = new QFileDialog(c.Station, QString(), c.Station->HomePath());
                                        dialog->setOption(QFileDialog::DontUseNativeDialog);
                                        dialog->setViewMode(QFileDialog::Detail);
                                        dialog->resize(720, 420);
                                        dialog->show();
                                        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                                        // The model fills in asynchronously, so the row waits up
                                        // to 10000 ms for more than two entries and returns
                                        // nullptr without them.
                                        if (!view || !WaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 2; }, 10000))
                                            return nullptr;
                                        // A folder first, then files of several types.
                                        view->sortByColumn(0, Qt::AscendingOrder);
                                        // Each column is sized to its contents, so sizes, types
                                        // and dates show whole.
                                        view->header()->resizeSections(QHeaderView::ResizeToContents);
                                        return dialog;
                                    },
                                    CloseDialog,
                                    [](TAlbumContext& c, QWidget* dialog, QStringList& faults) {
                                        // Checks every column except the first in each row, every
                                        // header, and the visible labels and push buttons.
                                        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                                        QAbstractItemModel* model = view->model();
                                        // The names are the files' own; the other columns are the dialog's words.
                                        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                                            for (int col = 1; col < model->columnCount(view->rootIndex()); ++col)
                                                NoEnglishIn(QStringLiteral("row %1 column %2").arg(r).arg(col),
                                                            model->index(r, col, view->rootIndex()).data().toString(), c, faults);
                                        for (int col = 0; col < model->columnCount(view->rootIndex()); ++col)
                                            NoEnglishIn(QStringLiteral("header %1").arg(col), model->headerData(col, Qt::Horizontal).toString(), c, faults);
                                        for (QLabel* label : dialog->findChildren<QLabel*>())
                                            if (label->isVisible())
                                                NoEnglishIn(AlbumWidgetName(label), label->text(), c, faults);
                                        for (QPushButton* button : dialog->findChildren<QPushButton*>())
                                            if (button->isVisible())
                                                NoEnglishIn(AlbumWidgetName(button), button->text(), c, faults);
                                    }});

// The words of a Qt dialog the user reads: its visible labels, buttons, check boxes and group titles.
void NoEnglishInControls(TAlbumContext& c, QWidget* dialog, QStringList& faults)
{
    // Used as the check for the font, colour and input dialogs. Hidden widgets are skipped.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible())
            NoEnglishIn(AlbumWidgetName(label), label->text(), c, faults);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible())
            NoEnglishIn(AlbumWidgetName(button), button->text(), c, faults);
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
        if (group->isVisible())
            NoEnglishIn(AlbumWidgetName(group), group->title(), c, faults);
}

// A quote table's Properties > Font: Qt's font dialog in the terminal's skin.
TAlbumRegistration QtFontDialogRow({"QtFontDialog",
                                    [](TAlbumContext& c) -> QWidget* {
                                        // The dialog opens on DejaVu Sans at 10 points, with the
                                        // station as parent.
                                        auto* dialog = new QFontDialog(QFont(QStringLiteral("DejaVu Sans"), 10), c.Station);
                                        dialog->show();
                                        return dialog;
                                    },
                                    CloseDialog, NoEnglishInControls});

// A quote table's Properties > Color: Qt's colour dialog in the terminal's skin.
TAlbumRegistration QtColorDialogRow({"QtColorDialog",
                                     [](TAlbumContext& c) -> QWidget* {
                                         // The dialog opens on the colour with RGB values 0, 0,
                                         // 128.
                                         auto* dialog = new QColorDialog(QColor(0, 0, 128), c.Station);
                                         dialog->show();
                                         return dialog;
                                     },
                                     CloseDialog, NoEnglishInControls});

// The desktop manager's New and Edit: Qt's input box for the page's name, as the manager asks.
TAlbumRegistration QtInputDialogRow({"QtInputDialog",
                                     [](TAlbumContext& c) -> QWidget* {
                                         auto* dialog = new QInputDialog(c.Station);
                                         // Title and label come from text slots 133 and 134, with
                                         // English fallbacks.
                                         dialog->setWindowTitle(c.Station->Text(133, "Desktop"));
                                         dialog->setLabelText(c.Station->Text(134, "Input desktop page name"));
                                         dialog->show();
                                         return dialog;
                                     },
                                     CloseDialog, NoEnglishInControls});

} // namespace
