/*
 * Two dialogs edit the bindings held in the hotkey store. THotKeyForm lists every binding in a
 * three-column grid and drives the one THotKeyEditor it owns through public fields: it sets
 * CapturedKey, Mode and EditIndex, runs the editor, then reads CapturedKey back. Mode 0 adds a
 * binding for the chosen action through the store's Add. In Mode 1 the category and action are
 * locked; the editor hands the key to ApplyToMainActions, and EditHotKey then writes it into the
 * binding itself. FChanged collects changes, and done saves the store once, when the list window
 * closes.
 */
#include "mainwindow/HotKeyForm.h"

#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "texts/HotKeyInfer.h"
#include "texts/KeyNames.h"
#include "texts/LanManager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// ---- Key editor ------------------------------------------------------------------------------------

THotKeyEditor::THotKeyEditor(THotKeyInfer* store, QWidget* parent) : QDialog(parent), FStore(store)
{
    // One group box holds the controls: labels in column 0, fields in column 1, the description on
    // row 3 across both.
    setWindowTitle(SlotText(666, "Hot Key Editor"));
    auto* group = new QGroupBox(SlotText(667, "  Application's action  "), this);
    auto* grid = new QGridLayout(group);
    FCategory = new QComboBox(group);
    FAction = new QComboBox(group);
    FDisplay = new QLineEdit(group);
    FDisplay->setReadOnly(true);
    FDescription = new QLabel(group);
    FDescription->setWordWrap(true);
    FDescription->setMinimumHeight(40);
    grid->addWidget(new QLabel(SlotText(106, "Category"), group), 0, 0);
    grid->addWidget(FCategory, 0, 1);
    grid->addWidget(new QLabel(SlotText(107, "Action"), group), 1, 0);
    grid->addWidget(FAction, 1, 1);
    grid->addWidget(new QLabel(SlotText(108, "Hot Key"), group), 2, 0);
    grid->addWidget(FDisplay, 2, 1);
    grid->addWidget(FDescription, 3, 0, 1, 2);
    FOK = new QPushButton(QStringLiteral("OK"), this);
    FCancel = new QPushButton(SlotText(209, "Cancel"), this);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Tab goes from the category to the key field before the action list.
    setTabOrder(FCategory, FDisplay);
    setTabOrder(FDisplay, FAction);
    setTabOrder(FAction, FOK);
    setTabOrder(FOK, FCancel);
    FCategory->setMinimumWidth(220);
    // activated fires only on a user's choice, not on setCurrentText, which is why FormShow calls
    // CBCategoryChange itself.
    connect(FCategory, &QComboBox::activated, this, [this](int) { CBCategoryChange(); });
    connect(FAction, &QComboBox::activated, this, [this](int) { ShowDescription(); });
    connect(FOK, &QPushButton::clicked, this, &THotKeyEditor::BtnOKClick);
    connect(FCancel, &QPushButton::clicked, this, &THotKeyEditor::BtnCancelClick);
    // Every key pressed in the field is captured, Tab and Escape included, modifiers alone too.
    FDisplay->installEventFilter(this);
    TSlimForm::DressDialog(this);
}

void THotKeyEditor::showEvent(QShowEvent* event)
{
    // The lists are filled before the window appears; RunTheEditor calls FormShow itself when a
    // RunEditor hook replaces the showing.
    FormShow();
    QDialog::showEvent(event);
}

void THotKeyEditor::FormShow()
{
    FCategory->clear();
    // Categories come in GetActions order, each name once because findText skips duplicates.
    for (const TAppActionInfo& action : FStore->GetActions())
        if (FCategory->findText(AnsiToQt(action.Category)) < 0)
            FCategory->addItem(AnsiToQt(action.Category));
    FCategory->setEnabled(true);
    FAction->setEnabled(true);
    // With nothing selected, Add needs a category and an action picked by the user.
    FCategory->setCurrentIndex(-1);
    FAction->setCurrentIndex(-1);
    // With an index out of range both lists stay enabled and empty.
    if (Mode == 1 && EditIndex >= 0 && EditIndex < FStore->Count()) {
        // The binding being edited decides what is shown, also when another binding shares its key.
        if (const TAppActionInfo* action = FStore->FindAction(FStore->HotKeys[EditIndex].Action)) {
            FCategory->setCurrentText(AnsiToQt(action->Category));
            CBCategoryChange();
            FAction->setCurrentText(AnsiToQt(action->Name));
        }
        FCategory->setEnabled(false);
        FAction->setEnabled(false);
        ShowDescription();
    }
    // A CapturedKey of 0 means no key and shows an empty field.
    FDisplay->setText(CapturedKey != 0 ? AnsiToQt(HotKeyToText(CapturedKey)) : QString());
}

bool THotKeyEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FDisplay || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Each press, a lone modifier included, replaces the key: pressing Ctrl then K leaves the
    // Ctrl+K code.
    CapturedKey = KeyEventToHotKey(key->key(), key->modifiers());
    FDisplay->setText(AnsiToQt(HotKeyToText(CapturedKey)));
    // The key is not handled here: the bound actions of the main window still see it.
    return true;
}

void THotKeyEditor::CBCategoryChange()
{
    // Only actions of the chosen category, each name once; the selection is cleared so an action
    // of the previous category is not kept.
    FAction->clear();
    const QString category = FCategory->currentText();
    for (const TAppActionInfo& action : FStore->GetActions())
        if (AnsiToQt(action.Category) == category && FAction->findText(AnsiToQt(action.Name)) < 0)
            FAction->addItem(AnsiToQt(action.Name));
    FAction->setCurrentIndex(-1);
}

void THotKeyEditor::ShowDescription()
{
    // With no action matching both names, the previous description stays.
    for (const TAppActionInfo& action : FStore->GetActions())
        if (AnsiToQt(action.Category) == FCategory->currentText() && AnsiToQt(action.Name) == FAction->currentText())
            FDescription->setText(AnsiToQt(action.Description));
}

void THotKeyEditor::ApplyHotKey()
{
    // Every action matching both current texts gets the key; with nothing selected nothing matches
    // and nothing is added.
    for (const TAppActionInfo& action : FStore->GetActions()) {
        if (AnsiToQt(action.Category) != FCategory->currentText() || AnsiToQt(action.Name) != FAction->currentText())
            continue;
        if (Mode == 0)
            FStore->Add(action.Id, CapturedKey);
        else
            FStore->ApplyToMainActions(action.Id, CapturedKey);
    }
}

void THotKeyEditor::BtnOKClick()
{
    // In Mode 1 CapturedKey starts as the binding's own key, so OK without a new press applies
    // that same key again.
    if (CapturedKey != 0)
        ApplyHotKey();
    accept();
}

void THotKeyEditor::BtnCancelClick()
{
    // A zero key tells EditHotKey there is nothing to change.
    CapturedKey = 0;
    reject();
}

// ---- List window ---------------------------------------------------------------------------------

THotKeyForm::THotKeyForm(THotKeyInfer* store, QWidget* parent) : QDialog(parent), FStore(store)
{
    setWindowTitle(SlotText(665, "Hot Key Manager"));
    resize(520, 420);
    // Read-only rows, selected whole and one at a time.
    FGrid = new QTableWidget(this);
    FGrid->setColumnCount(3);
    FGrid->setHorizontalHeaderLabels({SlotText(106, "Category"), SlotText(107, "Action"), SlotText(108, "Hot Key")});
    FGrid->verticalHeader()->setVisible(false);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    FGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Each row is one font line plus 6 pixels.
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    FDescription = new QLabel(this);
    FDescription->setWordWrap(true);
    FDescription->setMinimumHeight(36);
    auto* add = new QPushButton(SlotText(216, "Add"), this);
    auto* edit = new QPushButton(SlotText(203, "Edit"), this);
    auto* remove = new QPushButton(SlotText(205, "Delete"), this);
    auto* close = new QPushButton(SlotText(211, "Close"), this);
    auto* buttons = new QHBoxLayout();
    for (QPushButton* b : {add, edit, remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FDescription);
    layout->addLayout(buttons);
    // One editor for the form's whole life, reused by every Add and Edit.
    FEditor = new THotKeyEditor(store, this);
    connect(add, &QPushButton::clicked, this, &THotKeyForm::BtnAddClick);
    connect(edit, &QPushButton::clicked, this, &THotKeyForm::BtnEditClick);
    connect(remove, &QPushButton::clicked, this, &THotKeyForm::BtnDeleteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The description follows the highlight however it moves: a click, the arrows, Ctrl+End.
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowDescription(SelectedIndex()); });
    // A double-click acts as Edit on the row it selected.
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { BtnEditClick(); });
    FillGrid();
    TSlimForm::DressDialog(this, true);
}

void THotKeyForm::FillGrid()
{
    // The highlighted row is read before the grid is cleared, so the highlight stays in place.
    const int selected = SelectedRow();
    FGrid->clearContents();
    // At least one row even with an empty store, so selectRow always has a row; SelectedIndex maps
    // that blank row to -1.
    FGrid->setRowCount(std::max(1, FStore->Count()));
    for (int i = 0; i < FStore->Count(); ++i) {
        const TAppHotKey& binding = FStore->HotKeys[i];
        const TAppActionInfo* action = FStore->FindAction(binding.Action);
        // A binding of an unknown action shows its id, so that the user can find and delete it.
        FGrid->setItem(i, 0, new QTableWidgetItem(action ? AnsiToQt(action->Category) : QString()));
        FGrid->setItem(i, 1, new QTableWidgetItem(action ? AnsiToQt(action->Name) : QString::number(binding.Action)));
        FGrid->setItem(i, 2, new QTableWidgetItem(AnsiToQt(HotKeyToText(binding.Key))));
    }
    // A row is always selected, the first one at the opening: Edit and Delete act on the row shown
    // selected, never on a current row the focus alone gave the grid.
    FGrid->selectRow(std::clamp(selected, 0, FGrid->rowCount() - 1));
    ShowDescription(SelectedIndex());
}

int THotKeyForm::SelectedRow() const
{
    const QModelIndexList rows = FGrid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int THotKeyForm::SelectedIndex() const
{
    const int row = SelectedRow();
    // Also -1 for the blank row of an empty store.
    return row >= 0 && row < FStore->Count() ? row : -1;
}

void THotKeyForm::ShowDescription(int index)
{
    // A row without a known action shows no description rather than the last row's.
    const TAppActionInfo* action =
        index >= 0 && index < FStore->Count() ? FStore->FindAction(FStore->HotKeys[index].Action) : nullptr;
    FDescription->setText(action ? AnsiToQt(action->Description) : QString());
}

void THotKeyForm::RunTheEditor()
{
    // The hook gets an editor already filled by FormShow; without it exec blocks until the editor
    // closes.
    if (RunEditor) {
        FEditor->FormShow();
        RunEditor(*FEditor);
    } else {
        FEditor->exec();
    }
}

void THotKeyForm::EditHotKey(int index)
{
    if (index < 0 || index >= FStore->Count())
        return;
    // The editor starts with the binding's current key.
    FEditor->CapturedKey = FStore->HotKeys[index].Key;
    FEditor->Mode = 1;
    FEditor->EditIndex = index;
    RunTheEditor();
    if (FEditor->CapturedKey == 0)
        return;
    // The store is updated here, and only that row's key cell is refreshed, without a full
    // FillGrid.
    FStore->HotKeys[index].Key = FEditor->CapturedKey;
    FChanged = true;
    if (auto* item = FGrid->item(index, 2))
        item->setText(AnsiToQt(HotKeyToText(FEditor->CapturedKey)));
}

void THotKeyForm::BtnAddClick()
{
    const int before = FStore->Count();
    FEditor->CapturedKey = 0;
    FEditor->Mode = 0;
    FEditor->EditIndex = -1;
    RunTheEditor();
    // The change shows only in the count: 3 bindings before and 4 after set FChanged; a cancelled
    // or empty Add leaves it as it was.
    FChanged = FChanged || FStore->Count() != before;
    FillGrid();
}

void THotKeyForm::BtnEditClick()
{
    EditHotKey(SelectedIndex());
}

void THotKeyForm::BtnDeleteClick()
{
    // SelectedRow, not SelectedIndex: on the blank row of an empty store the question still
    // appears, and the range check below then deletes nothing.
    const int index = SelectedRow();
    if (index < 0)
        return;
    const QString text = SlotText(143, "Are you sure you want to delete current hot key?");
    const bool yes = AskDelete ? AskDelete(text)
                               : QMessageBox::question(this, SlotText(84, "Verify"), text) == QMessageBox::Yes;
    if (!yes)
        return;
    if (index < FStore->Count()) {
        FStore->Delete(static_cast<unsigned int>(index));
        FChanged = true;
    }
    FillGrid();
}

void THotKeyForm::done(int result)
{
    // Changes are on disk as soon as the window closes, not only when the terminal ends.
    if (FChanged)
        FStore->Save();
    // Cleared so that a later close without changes does not save again.
    FChanged = false;
    QDialog::done(result);
}
