#pragma once
// THolydaysForm: the holiday calendar ("List of holydays"). It keeps the broker's holidays and the user's
// own, merged by id and listed latest end first, saves the 81 that end latest in "Holydays.dat", downloads
// the broker's list (request 69) with its progress, and creates, edits and deletes holidays through the
// holiday editor. Every change reaches the instrument managers as a holiday list (the one layout of the
// message-69 reply, the file and local changes). One window for the program's life, shown modally.
#include "connection/MsgReceiver.h"
#include "platform/Types.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class TQuoteManager;
class THolydaysEditForm;

class THolydaysForm : public QDialog
{
    Q_OBJECT

public:
    // The window holds this many holidays; the file keeps the SavedCount that end latest.
    static constexpr int Capacity = 99;
    static constexpr int SavedCount = 81;

    struct THolydaysBuf
    {
        int Id = 0;
        AnsiString Name;
        TDateTime From = 0;
        TDateTime To = 0;
        // Market-prefixed names: "CMP_", "FX_", "CFD_", "FUT_" or "INF_" and the symbol.
        std::vector<AnsiString> Symbols;
    };

    THolydaysForm(TQuoteManager* quotes, TReceiver* receiver, QWidget* parent = nullptr);
    ~THolydaysForm() override;

    TQuoteManager* QuoteManager;
    TReceiver* MsgReceiver;
    int LastIndex = -1;
    std::vector<THolydaysBuf> List;

    // Merges a holiday list by id, sorts, lists and saves. Holidays beyond the capacity are dropped with a
    // log line; a list cut short applies the holidays that came whole.
    void ApplyHolydays(TIPString list);
    void ClearSelection();
    void SetTexts();
    // Index of the holiday with the id, -1 when none.
    int FindById(int id) const;
    // The names of a list text ("A;B;"), each with the prefix; a last name without ";" is dropped.
    static void AddSymbols(std::vector<AnsiString>& symbols, const AnsiString& prefix, AnsiString names);
    // The names with the prefix, without it, each followed by ";".
    static AnsiString JoinSymbols(const std::vector<AnsiString>& symbols, const AnsiString& prefix);
    void SortList();
    void FillList();
    void ShowSelected();
    // The selected holiday's index, -1 when none is selected. The list's current row is no choice of the
    // user's: the list makes its first row current when it takes the focus.
    int SelectedIndex() const;
    // "Holydays.dat" in the program folder, written whole.
    bool SaveToFile();
    void OnLoadProgress(int done, int total);

    void BtnLoadClick();
    void BtnNewClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnExitClick();

    // The Yes/No question of Delete; the main window asks the user, tests answer.
    std::function<bool(const QString& text, const QString& caption)> Confirm;
    // Shows the editor modally (the album and tests answer it instead).
    std::function<void(QDialog*)> ShowDialog;
    std::function<void(const AnsiString&)> Log;

    THolydaysEditForm* Editor() const { return FEditor; }
    QListWidget* LBHolydays;
    QListWidget* LBQuotes;
    QLineEdit* From;
    QLineEdit* To;
    QPushButton *BtnNew, *BtnEdit, *BtnDelete, *BtnLoad, *BtnExit;
    QStatusBar* StatusBar1;
    QString StatusText() const;

private:
    void LogLine(const AnsiString& text) const;
    void ShowModal(QDialog* dialog);
    static AnsiString HolidayList(const std::vector<const THolydaysBuf*>& entries);

    THolydaysEditForm* FEditor;
    QLabel* FStatus;
    QLabel *Label3, *Label4, *FFromLabel, *FToLabel;
    class QGroupBox* GroupBox1;
};
