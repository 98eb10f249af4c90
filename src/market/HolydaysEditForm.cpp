/*
 * Builds and runs the dialog for one holiday: a name, a start and an end each made of a date
 * picker and a time picker, and a tree with one node per market whose children are that market's
 * checkable symbols. Prepare sets the caption and resets the dialog, and LoadHoliday then fills it
 * from a stored holiday whose symbols carry a market prefix. BtnOKClick turns the fields into a
 * one-holiday list that goes first to the quote manager and then to the calendar window.
 */
#include "market/HolydaysEditForm.h"

#include "forms/SlimForm.h"
#include "forms/CheckTreeView.h"
#include "market/HolydaysForm.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "texts/LanManager.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

// Both arrays are indexed by the market number 0 to 4, the same number MarketNames passes to
// GetNameList.
const char* const HolidayMarketNames[5] = {"CMP", "FX", "CFD", "FUT", "INF"};
const char* const HolidayMarketPrefixes[5] = {"CMP_", "FX_", "CFD_", "FUT_", "INF_"};

namespace {

// TDateTime counts days from 30 December 1899.
const QDate DayZero(1899, 12, 30);

// Day and time split as the date decoding does, rounded to the millisecond first: a value a hair below
// midnight is that midnight, not the day before at 23:59:59.999.
QDate DateOf(TDateTime t)
{
    const TDateParts p = DecodeDateTime(t);
    return QDate(p.Year, p.Month, p.Day);
}

QTime TimeOf(TDateTime t)
{
    const TDateParts p = DecodeDateTime(t);
    return QTime(p.Hour, p.Minute, p.Second, p.MSec);
}

// Whole days from DayZero plus the time as a fraction of a day; 31 December 1899 at 12:00 gives 1
// + 43200000 / 86400000 = 1.5.
TDateTime Join(const QDate& date, const QTime& time)
{
    return static_cast<double>(DayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

// Reads a market's names: an Int holding the last index, then up to that many plus one strings.
// The loop stops early when the list runs dry, and a read error keeps the names read so far;
// without a quote manager the market is empty.
std::vector<AnsiString> MarketNames(TQuoteManager* quotes, unsigned char market)
{
    std::vector<AnsiString> names;
    if (!quotes)
        return names;
    TIPString list = quotes->GetNameList(market);
    try {
        const int last = static_cast<int>(list.ReadInt());
        for (int i = 0; i <= last && !list.IsEmpty(); ++i)
            names.push_back(list.ReadString());
    } catch (const EIPStringError&) {
    }
    return names;
}

} // namespace

// Pickers 1 and 2 hold the date and time of the start, and pickers 3 and 4 those of the end; each
// date sits on one grid row with its time.
THolydaysEditForm::THolydaysEditForm(TQuoteManager* quotes, THolydaysForm* calendar, QWidget* parent)
    : QDialog(parent), QuoteManager(quotes), FCalendar(calendar)
{
    setObjectName(QStringLiteral("HolydaysEditForm"));
    GroupBox1 = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox1);
    FNameLabel = new QLabel(GroupBox1);
    Holyday = new QLineEdit(GroupBox1);
    Holyday->setObjectName(QStringLiteral("Holyday"));
    Label1 = new QLabel(GroupBox1);
    Label3 = new QLabel(GroupBox1);
    DateTimePicker1 = new QDateEdit(GroupBox1);
    DateTimePicker2 = new QTimeEdit(GroupBox1);
    DateTimePicker3 = new QDateEdit(GroupBox1);
    DateTimePicker4 = new QTimeEdit(GroupBox1);
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker3}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    for (QTimeEdit* t : {DateTimePicker2, DateTimePicker4})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(FNameLabel, 0, 0);
    grid->addWidget(Holyday, 0, 1, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1);
    grid->addWidget(DateTimePicker2, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(DateTimePicker3, 2, 1);
    grid->addWidget(DateTimePicker4, 2, 2);
    Label2 = new QLabel(this);
    CheckTreeView = new TCheckTreeView(this);
    CheckTreeView->setObjectName(QStringLiteral("CheckTreeView"));
    BtnOK = new QPushButton(QStringLiteral("ok"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(Label2);
    layout->addWidget(CheckTreeView, 1);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    SetTexts();
    resize(380, 460);
    TSlimForm::DressDialog(this, true);
}

void THolydaysEditForm::SetTexts()
{
    // The group title is trimmed of the spaces around its text; the OK caption keeps the fixed
    // text set in the constructor.
    GroupBox1->setTitle(SlotText(491, "  Holyday's parameters  ").trimmed());
    FNameLabel->setText(SlotText(489, "Holyday"));
    Label1->setText(SlotText(492, "From"));
    Label3->setText(SlotText(493, "To"));
    Label2->setText(SlotText(490, "Quotes"));
    BtnCancel->setText(SlotText(209, "Cancel"));
}

void THolydaysEditForm::Prepare(unsigned char mode)
{
    Mode = mode;
    // Any mode but 0 gets the edit caption. Reset leaves HolidayId alone, so the caller sets it
    // afterwards or through LoadHoliday.
    setWindowTitle(mode == 0 ? SlotText(495, "New holyday") : SlotText(494, "Edit holyday"));
    SetTexts();
    Reset();
}

void THolydaysEditForm::Reset()
{
    Holyday->clear();
    const QDate today = DateOf(AppClock().Now());
    DateTimePicker1->setDate(today);
    DateTimePicker3->setDate(today);
    DateTimePicker2->setTime(QTime(0, 0));
    DateTimePicker4->setTime(QTime(0, 0));
    CheckTreeView->clear();
    // The tree is rebuilt from each market's current names every time, so symbols added or removed
    // since the last opening show as they are now.
    for (unsigned char market = 0; market < 5; ++market) {
        QTreeWidgetItem* node = CheckTreeView->AddNode(nullptr, QString::fromLatin1(HolidayMarketNames[market]));
        for (const AnsiString& name : MarketNames(QuoteManager, market))
            CheckTreeView->AddNode(node, AnsiToQt(name));
    }
}

void THolydaysEditForm::LoadHoliday(int id, const AnsiString& name, TDateTime from, TDateTime to,
                                    const std::vector<AnsiString>& symbols)
{
    HolidayId = id;
    Holyday->setText(AnsiToQt(name));
    DateTimePicker1->setDate(DateOf(from));
    DateTimePicker2->setTime(TimeOf(from));
    DateTimePicker3->setDate(DateOf(to));
    DateTimePicker4->setTime(TimeOf(to));
    // The matching prefix is cut off and the rest is ticked under that market's node. None of the
    // five prefixes begins another, so at most one matches and the break only ends the search.
    for (const AnsiString& symbol : symbols)
        for (int m = 0; m < 5; ++m) {
            const AnsiString prefix(HolidayMarketPrefixes[m]);
            if (!symbol.startsWith(prefix))
                continue;
            // A symbol no longer in its market's table has no node: it is left out.
            CheckTreeView->setChecked(QString::fromLatin1(HolidayMarketNames[m]), AnsiToQt(symbol.mid(prefix.size())),
                                      true);
            break;
        }
}

TIPString THolydaysEditForm::BuildList() const
{
    TIPString list;
    // Last index 0 means the list carries exactly one holiday, in the layout that ApplyHolydays
    // reads.
    list.AddInt(0);
    list.AddInt(HolidayId);
    list.AddString(QtToAnsi(Holyday->text()));
    list.AddDateTime(Join(DateTimePicker1->date(), DateTimePicker2->time()));
    list.AddDateTime(Join(DateTimePicker3->date(), DateTimePicker4->time()));
    // For each market in prefix order, writes the ticked names without prefix, each followed by
    // ';'; ticking A and B under FX gives "A;B;". Names are fetched afresh from the market, so
    // only symbols still in its table are written.
    for (unsigned char market = 0; market < 5; ++market) {
        AnsiString names;
        const QString node = QString::fromLatin1(HolidayMarketNames[market]);
        for (const AnsiString& name : MarketNames(QuoteManager, market))
            if (CheckTreeView->isChecked(node, AnsiToQt(name)))
                names += name + ';';
        list.AddString(names);
    }
    return list;
}

void THolydaysEditForm::BtnOKClick()
{
    // The quote manager gets the holiday before the calendar, which then sorts, shows and saves
    // it. accept closes the dialog even when either pointer is null.
    const TIPString list = BuildList();
    if (QuoteManager)
        QuoteManager->UpdateHolidays(list);
    if (FCalendar)
        FCalendar->ApplyHolydays(list);
    accept();
}

void THolydaysEditForm::BtnCancelClick()
{
    reject();
}
