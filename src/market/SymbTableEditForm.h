#pragma once
// TSymbTableEditForm: the dialog that builds a new quote table or changes one: the symbols of the five
// markets and their order, the columns and their order, the name, the change gradient with its saturation
// and dynamic sort. It hands the table three bodies (symbols, columns, settings); "cancel" restores what
// the table held when the dialog opened. TSymbTableManagerForm lists the tables and creates, edits and
// deletes them.
#include "connection/IPString.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPoint;
class QPushButton;
class QTabWidget;
class TQuoteManager;
class TSymbTable;
class TSymbTableList;

class TSymbTableEditForm : public QDialog
{
    Q_OBJECT

public:
    TSymbTableEditForm(TQuoteManager* manager, TSymbTableList* tables, QWidget* parent = nullptr);

    unsigned char Kind = 9;
    unsigned char Mode = 0; // 0 new table, 1 edit
    TSymbTable* Table = nullptr;
    // Message boxes of the checks (the message's slot, its text in the interface language); a message box
    // by default. Their caption is slot 90.
    std::function<void(int slot, const QString& text)> ShowError;
    // The window of a kind rebuilds itself after an apply.
    std::function<void(int kind)> RefreshForms;

    void Reset();
    void LoadTable(TSymbTable* table);
    void SetDefaultColumns();
    bool ApplyChanges();
    void Cancel();
    // The session's symbol tables were replaced while the editor is open: the market lists are the new
    // tables', and the table's symbols keep, in their order, those they still have.
    void SymbolTablesReplaced();

    // The lists, by market (0 CMP .. 4 INF), and the selected symbols and fields.
    QListWidget* MarketList(int market) const { return FMarketLists[market]; }
    QListWidget *LBSymb, *LBAvailFields, *LBSelFields;
    QTabWidget *PageControl1, *PageControl3, *PageControl2;
    QLineEdit *SymbTableCaption, *SaturationAt;
    QCheckBox *ChBChangeGradient, *ChBDynamicSort;
    QPushButton *BtnOK, *BtnCancel, *BtnApply;

    // Moves the selected items of the current market page into the table (">"), and back ("<").
    void AddSymbols(bool all = false);
    void RemoveSymbols(bool all = false);
    void AddFields(bool all = false);
    void RemoveFields(bool all = false);
    // Moves the selected item of a list one place up or down.
    static void MoveSelected(QListWidget* list, int delta);

    // Dragging between the lists: the drag's data names its list (DragFormat). Symbols move between the
    // market lists and the table's symbols, fields between the two field lists; each of the table's lists
    // also reorders by a drag within it. A drop elsewhere is refused.
    static constexpr const char* DragFormat = "application/x-quotestation-list";
    QListWidget* DragSource(const QMimeData* data) const;
    bool AcceptsDrop(const QListWidget* target, const QListWidget* source) const;
    // Moves the source's selected items into the target at the drop point (target viewport coordinates).
    bool DropItems(QListWidget* target, QListWidget* source, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildBodies(TIPString& symbols, TIPString& columns, TIPString& settings, bool* ok);
    int CurrentMarket() const;
    // The market of a market list; -1 for the other lists.
    int MarketOfList(const QListWidget* list) const;

    TQuoteManager* FManager;
    TSymbTableList* FTables;
    QListWidget* FMarketLists[5];
    TIPString BackupSymbols, BackupColumns, BackupSettings;
};

class TSymbTableManagerForm : public QDialog
{
    Q_OBJECT

public:
    TSymbTableManagerForm(TSymbTableList* tables, TSymbTableEditForm* editor, QWidget* parent = nullptr);

    QListWidget* LBSymbTable;
    QPushButton *BtnNew, *BtnEdit, *BtnDelete, *BtnClose;
    // Shows the editor modally; tests answer it instead.
    std::function<void(TSymbTableEditForm*)> ShowEditor;
    // The question before deleting the named table, and the limit message; message boxes by default.
    std::function<bool(const AnsiString& tableName)> Confirm;
    std::function<void(const QString& text)> Inform;
    // The main window opens the window of a new table, deletes a table with its window and renews the
    // quote subscription.
    std::function<void(int kind)> OpenForm;
    std::function<void(int index)> DeleteTable;
    std::function<void()> UpdateSubscriptions;

    void FillTableList();
    void BtnNewClick();
    void BtnEditClick();
    void BtnDeleteClick();

private:
    // The selected line's table index, -1 for none.
    int SelectedTable() const;

    TSymbTableList* FTables;
    TSymbTableEditForm* FEditor;
};
