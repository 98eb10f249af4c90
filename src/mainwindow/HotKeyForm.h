#pragma once
// The hotkey list window and the key editor: the user sees every binding of the hotkey store, adds one,
// gives one a new key or deletes one. The store is written when the list window closes with changes, so
// that a crash later in the run keeps them.
#include "platform/Types.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class THotKeyInfer;

class THotKeyEditor : public QDialog
{
    Q_OBJECT

public:
    explicit THotKeyEditor(THotKeyInfer* store, QWidget* parent = nullptr);

    // Set before showing: the key being edited (0 in add mode) and the mode (0 add, 1 edit); edit mode
    // shows the action of binding EditIndex.
    int CapturedKey = 0;
    unsigned char Mode = 0;
    int EditIndex = -1;

    // Fills the lists for the mode; what showEvent runs.
    void FormShow();
    void CBCategoryChange();
    void ShowDescription();
    void BtnOKClick();
    void BtnCancelClick();

    QComboBox* Category() const { return FCategory; }
    QComboBox* Action() const { return FAction; }
    QLineEdit* DisplayHotKey() const { return FDisplay; }
    QLabel* Description() const { return FDescription; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyHotKey();

    THotKeyInfer* FStore;
    QComboBox* FCategory;
    QComboBox* FAction;
    QLineEdit* FDisplay;
    QLabel* FDescription;
    QPushButton* FOK;
    QPushButton* FCancel;
};

class THotKeyForm : public QDialog
{
    Q_OBJECT

public:
    THotKeyForm(THotKeyInfer* store, QWidget* parent = nullptr);

    void FillGrid();
    void ShowDescription(int index);
    void EditHotKey(int index);
    void BtnAddClick();
    void BtnEditClick();
    void BtnDeleteClick();

    // Answers the delete question (Yes true) instead of the user when set.
    std::function<bool(const QString& text)> AskDelete;
    // Runs the editor instead of showing it modally (tests); the editor is set up as for exec().
    std::function<void(THotKeyEditor&)> RunEditor;
    // Applied to the menu items of actions 17-20 when an edited binding changes its key.
    bool Changed() const { return FChanged; }

    QTableWidget* Grid() const { return FGrid; }
    QLabel* Description() const { return FDescription; }
    THotKeyEditor* Editor() const { return FEditor; }

protected:
    void done(int result) override;

private:
    // The selected grid row, -1 for none; the binding index of the selected row, -1 for none.
    int SelectedRow() const;
    int SelectedIndex() const;
    void RunTheEditor();

    THotKeyInfer* FStore;
    QTableWidget* FGrid;
    QLabel* FDescription;
    THotKeyEditor* FEditor;
    bool FChanged = false;
};
