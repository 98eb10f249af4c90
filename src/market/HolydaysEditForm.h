#pragma once
// THolydaysEditForm: the dialog of one holiday: its name, its period (a date and a time of day at each
// end) and its symbols ticked in a tree of the markets CMP, FX, CFD, FUT and INF. OK applies it locally,
// to the instrument managers and then to the holiday calendar; nothing goes to the server.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QDialog>

#include <vector>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TCheckTreeView;
class THolydaysForm;
class TQuoteManager;

class THolydaysEditForm : public QDialog
{
    Q_OBJECT

public:
    THolydaysEditForm(TQuoteManager* quotes, THolydaysForm* calendar, QWidget* parent = nullptr);

    TQuoteManager* QuoteManager;
    unsigned char Mode = 0; // 0 a new holiday, 1 an edit
    int HolidayId = 0;

    // The caption of the mode and a fresh dialog.
    void Prepare(unsigned char mode);
    // Empty name, today from 00:00 to 00:00, the tree of every market's symbols with nothing ticked.
    void Reset();
    void LoadHoliday(int id, const AnsiString& name, TDateTime from, TDateTime to,
                     const std::vector<AnsiString>& symbols);
    void SetTexts();
    // The holiday as the list says it: Int 0, Int id, String name, DateTime from, to, the five lists.
    TIPString BuildList() const;
    void BtnOKClick();
    void BtnCancelClick();

    QLineEdit* Holyday;
    QDateEdit* DateTimePicker1;
    QTimeEdit* DateTimePicker2;
    QDateEdit* DateTimePicker3;
    QTimeEdit* DateTimePicker4;
    TCheckTreeView* CheckTreeView;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

private:
    THolydaysForm* FCalendar;
    QGroupBox* GroupBox1;
    QLabel *FNameLabel, *Label1, *Label2, *Label3;
};

// The market nodes of the tree and the prefixes of the calendar's names, in list order.
extern const char* const HolidayMarketNames[5];
extern const char* const HolidayMarketPrefixes[5];
