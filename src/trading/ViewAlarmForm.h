#pragma once
// TViewAlarmForm: the alarm list window (kind 0). Lists local and server alarms together, fired ones in
// the activation colour, and adds, edits and deletes them through its popup menu.
#include "forms/GridForm.h"

#include <functional>

class QAction;
class QLabel;
class QMenu;
class TAlarmManager;
class TLanManager;
class TTradingHost;

class TViewAlarmForm : public TGridForm
{
    Q_OBJECT

public:
    TViewAlarmForm(unsigned char kind, TAlarmManager* alarms, TLanManager* lang, TTradingHost* host,
                   QWidget* parent = nullptr);

    // 0 texts and rows, 1 rows only.
    void FillGrid(int mode) override;
    void RefreshContents() override { FillGrid(1); }
    void RefreshOnShow() override { FillGrid(0); }
    void ApplyProperties() override;

    // The editor, modal: mode 0 a new alarm, 1 the alarm of the index. The main window sets it.
    std::function<void(unsigned char mode, int index)> OpenEditor;

    void Add1Click();
    void Edit1Click();
    void Delete1Click();
    void Properties2Click();

    TColor BackColor = 0;
    TColor WaitColor = 0;
    TColor ActivationColor = 0;
    QMenu* PopupMenu1;
    QAction* Add1;
    QAction* Edit1;
    QAction* Delete1;
    QAction* Properties2;
    // Shown while local alarms of the file did not fit the list and are not watched.
    QLabel* Unwatched;

protected:
    void MeasureColumns(const QFont& font, int* widths) override;
    int MeasureRowHeight(const QFont& font) override;
    int DataCount() const override;

private:
    QString Txt(int slot) const;
    void ShowUnwatched();
    TCellColors CellColors(int col, int row) const;
    // The alarm of the grid's selected row, -1 when none.
    int SelectedIndex() const;
    // The selected alarm, followed through refills: message 88 lists the server's alarms anew, which moves
    // the local ones below them. A server alarm is known by its number, a local one by its place among the
    // local ones (only the user changes those).
    struct TMarked
    {
        bool Any = false;
        bool Local = false;
        int Key = 0;
    };
    TMarked MarkOf(int index) const;
    TMarked FMarked;

    TAlarmManager* FAlarms;
    TLanManager* FLang;
    TTradingHost* FHost;
};
