/*
 * The dialog that edits the pages of the user desktop, with a context menu on the page tabs that
 * opens it. Each button first changes the station's TUserDesktop, then the matching line of the
 * list, and ends in RefreshTabs, so list rows, desktop pages and tabs keep the same index. The
 * hooks Ask, AskName, AskColor and AskFile, when set, are called instead of the Qt message, input,
 * colour and file dialogs. Pages are saved to and loaded from .bvp files as the config version
 * followed by one page.
 */
#include "mainwindow/DesktopManager.h"

#include "platform/FileUtil.h"

#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/UserDesktop.h"
#include "platform/Codepage.h"
#include "platform/TradeFormat.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// Without a parent the station owns the dialog.
TDesktopManager::TDesktopManager(TQuoteStation* station, QWidget* parent)
    : QDialog(parent ? parent : station), FStation(station)
{
    setWindowTitle(station->Text(485, "Desktop Manager"));
    auto* group = new QGroupBox(station->Text(486, "User desktop"), this);
    FList = new QListWidget(group);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto button = [group](const QString& text) { return new QPushButton(text, group); };
    QPushButton* edit = button(station->Text(203, "Edit"));
    QPushButton* save = button(station->Text(97, "Save"));
    QPushButton* load = button(station->Text(213, "Load"));
    QPushButton* add = button(station->Text(202, "New"));
    QPushButton* remove = button(station->Text(205, "Delete"));
    QPushButton* color = button(station->Text(199, "Color"));
    auto* up = new QToolButton(group);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(group);
    down->setArrowType(Qt::DownArrow);
    auto* side = new QVBoxLayout();
    // The buttons go into the side column in this order, not the order they were made in.
    for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(edit), static_cast<QWidget*>(remove),
                       static_cast<QWidget*>(color), static_cast<QWidget*>(save), static_cast<QWidget*>(load)})
        side->addWidget(w);
    auto* arrows = new QHBoxLayout();
    arrows->addWidget(up);
    arrows->addWidget(down);
    side->addLayout(arrows);
    side->addStretch(1);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(FList, 1);
    groupLayout->addLayout(side);
    auto* close = new QPushButton(station->Text(211, "Close"), this);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);
    connect(add, &QPushButton::clicked, this, &TDesktopManager::BtnNewClick);
    connect(edit, &QPushButton::clicked, this, &TDesktopManager::BtnEditClick);
    // A double click on a line renames it, the same as Edit.
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { BtnEditClick(); });
    connect(remove, &QPushButton::clicked, this, &TDesktopManager::BtnDelClick);
    connect(up, &QToolButton::clicked, this, &TDesktopManager::BtnUpFieldClick);
    connect(down, &QToolButton::clicked, this, &TDesktopManager::BtnDnFieldClick);
    connect(color, &QPushButton::clicked, this, &TDesktopManager::BtnColorClick);
    connect(save, &QPushButton::clicked, this, &TDesktopManager::BtnSaveClick);
    connect(load, &QPushButton::clicked, this, &TDesktopManager::BtnLoadClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    FillList();
    TSlimForm::DressDialog(this);
}

// Row i of the list is page i of the desktop; the other buttons rely on this when they pass a row
// to the desktop.
void TDesktopManager::FillList()
{
    FList->clear();
    for (const AnsiString& name : FStation->Desktop().PageNames())
        FList->addItem(AnsiToQt(name));
}

int TDesktopManager::Selected() const
{
    // The selected line, not the current one: the list takes the focus at the opening and Qt then makes
    // its first line current, though none is selected.
    const QList<QListWidgetItem*> selected = FList->selectedItems();
    return selected.isEmpty() ? -1 : FList->row(selected.first());
}

// The blocker keeps setCurrentIndex from emitting the tab bar's change signals, so no page switch
// runs while the tabs are rebuilt.
void TDesktopManager::RefreshTabs()
{
    // The tabs follow the pages' names, order and colours; the current page stays selected.
    TFormRegistry& forms = FStation->Forms();
    forms.RebuildPageTabs();
    if (QTabBar* tabs = forms.PageTabs()) {
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(FStation->Desktop().GetCurrent());
        tabs->update();
    }
}

// Shared by New and Load, each of which adds one page; at MaxDesktopPages the user is told and
// nothing is added.
bool TDesktopManager::RoomForAPage()
{
    if (FStation->Desktop().PageCount() < MaxDesktopPages)
        return true;
    const QString text = FStation->Text(132, "Brinvaldex desktop can not have more than 10 pages");
    if (Ask)
        Ask(text, QMessageBox::Ok);
    else
        QMessageBox::information(this, FStation->Text(91, "Message"), text);
    return false;
}

// AddPage appends, so the new line goes at the end of the list to keep rows and pages matched. A
// name is taken whenever the dialog is confirmed, even an empty one.
void TDesktopManager::BtnNewClick()
{
    if (!RoomForAPage())
        return;
    QString name;
    bool ok = false;
    if (AskName)
        ok = AskName(QString(), name);
    else
        name = QInputDialog::getText(this, FStation->Text(133, "Desktop"), FStation->Text(134, "Input desktop page name"),
                                     QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    FStation->Desktop().AddPage(QtToAnsi(name), DefaultPageColor);
    FList->addItem(name);
    RefreshTabs();
}

// With no line selected nothing is asked, but the tabs are still rebuilt.
void TDesktopManager::BtnEditClick()
{
    const int row = Selected();
    if (row >= 0) {
        QString name;
        bool ok = false;
        if (AskName)
            ok = AskName(FList->item(row)->text(), name);
        else
            name = QInputDialog::getText(this, FStation->Text(133, "Desktop"), FStation->Text(134, "Input desktop page name"),
                                         QLineEdit::Normal, FList->item(row)->text(), &ok);
        if (ok) {
            FList->item(row)->setText(name);
            FStation->Desktop().RenamePage(row, QtToAnsi(name));
        }
    }
    RefreshTabs();
}

// The question comes before the selection is checked, so a No or a missing selection both leave
// everything as it was.
void TDesktopManager::BtnDelClick()
{
    const QString text = FStation->Text(137, "Are you sure you want to delete tab of Desktop?");
    const int answer = Ask ? Ask(text, QMessageBox::Yes | QMessageBox::No)
                           : QMessageBox::question(this, FStation->Text(84, "Verify"), text);
    if (answer != QMessageBox::Yes)
        return;
    TUserDesktop& desktop = FStation->Desktop();
    const int row = Selected();
    // The last page stays.
    if (desktop.PageCount() <= 1 || row < 0 || row >= desktop.PageCount())
        return;
    // The page's windows are closed before the page goes, while PageForms can still list them.
    for (const TUserForm& entry : desktop.PageForms(row))
        if (entry.Form)
            FStation->Forms().CloseChildForm(entry.Form);
    // Example: three pages, the current one is 2 and row 2 is deleted; if the desktop still
    // reports 2, that is past the two pages left and page 1 becomes current.
    const int current = desktop.GetCurrent();
    desktop.DeletePage(row);
    // The current page deleted as the last one: the new last page is current, not a page past the end.
    if (current == row && desktop.GetCurrent() >= desktop.PageCount())
        desktop.SetCurrent(desktop.PageCount() - 1);
    delete FList->takeItem(row);
    // Qt would select the line that moved up: a second Delete would take a page nobody chose.
    FList->setCurrentRow(-1);
    FList->clearSelection();
    RefreshTabs();
    // The MDI area shows the page that is current after the delete.
    FStation->Forms().SelectPage(desktop.GetCurrent());
}

// Row 0 cannot move up. FillList drops the selection, and setCurrentRow in single-selection mode
// selects the moved page again, so repeated clicks keep moving the same page.
void TDesktopManager::BtnUpFieldClick()
{
    const int row = Selected();
    if (row < 1)
        return;
    FStation->Desktop().MovePageUp(row);
    FillList();
    FList->setCurrentRow(row - 1);
    RefreshTabs();
}

// The last row cannot move down.
void TDesktopManager::BtnDnFieldClick()
{
    const int row = Selected();
    if (row < 0 || row >= FList->count() - 1)
        return;
    FStation->Desktop().MovePageDown(row);
    FillList();
    FList->setCurrentRow(row + 1);
    RefreshTabs();
}

// TColor holds red in the low byte, then green, then blue: 0x0000FF is pure red and becomes
// QColor(255, 0, 0) for the dialog, and the chosen colour is packed back the same way.
void TDesktopManager::BtnColorClick()
{
    const int row = Selected();
    if (row < 0)
        return;
    TColor color = FStation->Desktop().PageColor(row);
    bool ok = false;
    if (AskColor) {
        ok = AskColor(color);
    } else {
        const QColor chosen = QColorDialog::getColor(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), this);
        ok = chosen.isValid();
        if (ok)
            color = static_cast<TColor>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    }
    // A cancelled colour dialog reports an invalid colour and leaves the page unchanged.
    if (!ok)
        return;
    FStation->Desktop().SetPageColor(row, color);
    RefreshTabs();
}

// The file name proposed is the page's name in the home folder.
void TDesktopManager::BtnSaveClick()
{
    const int row = Selected();
    if (row < 0)
        return;
    const QString proposed = FList->item(row)->text();
    QString name = AskFile ? AskFile(true, proposed)
                           : QFileDialog::getSaveFileName(this, QString(), FStation->HomePath() + '/' + proposed,
                                                          QStringLiteral("Desktop Files (*.BVP *.bvp)"));
    if (name.isEmpty())
        return;
    // The check is case-sensitive and looks anywhere in the name, so only a name holding a
    // lowercase ".bvp" is kept as it is.
    if (!name.contains(QStringLiteral(".bvp")))
        name += QStringLiteral(".bvp");
    // The file body is the config version first, so that Load can read the page with the format it
    // was written in.
    TIPString body;
    body.AddInt(FStation->ConfigVersion);
    FStation->Desktop().SavePage(body, row, &FStation->Forms());
    body.SaveToFile(name);
}

// The loaded page is appended, so it must fit under the page limit before any file is asked for.
void TDesktopManager::BtnLoadClick()
{
    if (!RoomForAPage())
        return;
    const QString name = AskFile ? AskFile(false, QString())
                                 : QFileDialog::getOpenFileName(this, QString(), FStation->HomePath(),
                                                                QStringLiteral("Desktop Files (*.BVP *.bvp)"));
    if (name.isEmpty())
        return;
    TIPString body;
    if (!body.LoadFromFile(name) || body.IsEmpty())
        return;
    // Only the low part of the stored version is passed to LoadPage.
    const int version = LowInt(body.ReadInt());
    TUserDesktop& desktop = FStation->Desktop();
    // The page count before loading is where the new page will sit, and tells afterwards whether a
    // page was begun.
    const int pages = desktop.PageCount();
    // Every path after this point closes the read with EndDesktopRead: with false and no windows
    // on failure, or with true and the window count on success.
    FStation->BeginDesktopRead(name);
    try {
        // A file too short to hold even the version is treated like a damaged page.
        if (body.ReadFailed())
            throw EIPStringError("page cut short");
        // A page that ends before the windows it counts.
        if (!desktop.LoadPage(body, version, &FStation->Forms()))
            throw EIPStringError("page cut short");
    } catch (const EIPStringError&) {
        FStation->EndDesktopRead(false, 0);
        // Cut short or damaged: the page it began goes with its windows, the desktop stays as it was.
        if (desktop.PageCount() > pages) {
            for (const TUserForm& entry : desktop.PageForms(pages))
                if (entry.Form)
                    FStation->Forms().CloseChildForm(entry.Form);
            desktop.DeletePage(pages);
        }
        ReportDamagedFile(name, -1);
        const QString text = FStation->Text(971, "The file is damaged or cut short and was not opened:") +
                             QLatin1Char(' ') + name;
        if (Ask)
            Ask(text, QMessageBox::Ok);
        else
            QMessageBox::critical(this, FStation->Text(90, "Error"), text);
        return;
    }
    // The new page is the last one, so its name becomes the last line of the list.
    FList->addItem(AnsiToQt(desktop.PageName(desktop.PageCount() - 1)));
    RefreshTabs();
    FStation->EndDesktopRead(true, static_cast<int>(desktop.PageForms(desktop.PageCount() - 1).size()));
}

// Without a page tab bar no menu is installed.
void InstallDesktopMenu(TQuoteStation& station)
{
    QTabBar* tabs = station.Forms().PageTabs();
    if (!tabs)
        return;
    // The menu is owned by the tab bar and goes with it.
    auto* menu = new QMenu(tabs);
    menu->setObjectName(QStringLiteral("PopupMenu3"));
    QAction* edit = menu->addAction(station.Text(484, "Edit Desktop"));
    edit->setObjectName(QStringLiteral("EditDesktop1"));
    // Each click builds a fresh dialog on the stack and runs it modally; it is destroyed once it
    // closes.
    QObject::connect(edit, &QAction::triggered, &station, [&station] {
        TDesktopManager dialog(&station);
        dialog.exec();
    });
    // The menu pops up where the tab bar was right-clicked, mapped to screen coordinates.
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tabs, &QWidget::customContextMenuRequested, menu,
                     [tabs, menu](const QPoint& at) { menu->popup(tabs->mapToGlobal(at)); });
}
