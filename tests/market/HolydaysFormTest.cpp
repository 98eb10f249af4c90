// The holiday calendar and its editor on real widgets with real files in a temporary home: merging by id,
// the latest-ending order, the 81 that are saved, the capacity, the download's progress and time-out,
// new, edit and delete through the editor and what reaches the instrument managers.
#include "connection/MsgCodes.h"
#include "forms/CheckTreeView.h"
#include "forms/SlimForm.h"
#include "market/HolydaysEditForm.h"
#include "market/HolydaysForm.h"
#include "market/QuoteManager.h"
#include "platform/BreakTime.h"
#include "platform/CandleTime.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "platform/FileUtil.h"
#include "testbroker/BrokerOptions.h"

#include <QApplication>
#include <QDateEdit>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

class HolydaysFormTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Market;
    TQuoteManager Qm{nullptr, Home.Path(), &Market};
    TManualClock Clock;
    TReceiver Receiver;
    std::unique_ptr<THolydaysForm> Form;
    QList<AnsiString> Log;
    QStringList Questions;
    bool Answer = true;

    void SetUp() override
    {
        SetAppClock(&Clock);
        Clock.NowValue = EncodeDateTime(2026, 12, 11, 15, 30, 0);
        TIPString tables = SymbolTablesMessage(AllBrokerSymbols());
        tables.ReadByte();
        Qm.ReadSymbols(tables);
        Form = MakeForm();
    }
    void TearDown() override
    {
        Form.reset();
        SetAppClock(nullptr);
    }
    std::unique_ptr<THolydaysForm> MakeForm()
    {
        auto form = std::make_unique<THolydaysForm>(&Qm, &Receiver);
        form->Log = [this](const AnsiString& line) { Log.append(line); };
        form->Confirm = [this](const QString& text, const QString&) {
            Questions << text;
            return Answer;
        };
        return form;
    }
    static TBrokerHoliday Holiday(int id, const char* name, TDateTime from, TDateTime to, const char* cmp = "")
    {
        TBrokerHoliday h;
        h.Id = id;
        h.Name = name;
        h.From = from;
        h.To = to;
        h.Lists[0] = cmp;
        return h;
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Form->LBHolydays->count(); ++i)
            names << Form->LBHolydays->item(i)->text();
        return names;
    }
    bool IsHoliday(unsigned char market, const char* symbol, TDateTime t)
    {
        TBreakTimeInf breaks;
        Qm.GetHolidays(market, symbol, &breaks);
        return breaks.IsBreak(TCandleTime(t));
    }
};

// Holidays B, A and C end on d+3, d+1 and d+1, so B comes first and A stays ahead of C, as in the
// input, because their ends are equal.
TEST_F(HolydaysFormTest, ListsMergeByIdLatestEndFirstAndKeepTheirOrderOnEqualEnds)
{
    const TDateTime d = EncodeDate(2026, 12, 1);
    Form->ApplyHolydays(HolidayListBody({Holiday(1, "A", d, d + 1, "EURUSDCMP;"), Holiday(2, "B", d, d + 3),
                                         Holiday(3, "C", d, d + 1)}));
    EXPECT_EQ(Names(), QStringList({"B", "A", "C"}));
    // A known id replaces name, period and symbols instead of adding a holiday.
    TBrokerHoliday again = Holiday(1, "A2", d, d + 5);
    // Lists[1] becomes FX_ names and Lists[0] becomes CMP_ names; Lists[0] is empty here, so A's
    // CMP symbol goes away, and "EURUSD;USDJPY" yields only FX_EURUSD.
    again.Lists[1] = "EURUSD;USDJPY";
    Form->ApplyHolydays(HolidayListBody({again}));
    EXPECT_EQ(Names(), QStringList({"A2", "B", "C"}));
    // Three holidays give LastIndex 2, the index of the last one, which shows the update added no
    // fourth entry.
    ASSERT_EQ(Form->LastIndex, 2);
    // A last name without its ";" is lost.
    EXPECT_EQ(Form->List[0].Symbols, std::vector<AnsiString> {"FX_EURUSD"});
    Form->LBHolydays->setCurrentRow(0);
    // Dates show as dd/MM/yy hh:mm:ss, and the new end d+5 is 6 December.
    EXPECT_EQ(Form->From->text(), "01/12/26 00:00:00");
    EXPECT_EQ(Form->To->text(), "06/12/26 00:00:00");
    EXPECT_EQ(Form->LBQuotes->count(), 1);
    EXPECT_EQ(Form->LBQuotes->item(0)->text(), "FX_EURUSD");
}

// Ids 1 to 82 each end one day after the one before, so id 82 ends latest and id 1 earliest; every
// odd index carries a CMP symbol.
TEST_F(HolydaysFormTest, The81ThatEndLatestAreSavedAndReadBack)
{
    QList<TBrokerHoliday> holidays;
    const TDateTime d = EncodeDate(2026, 1, 1);
    for (int i = 0; i < 82; ++i)
        holidays.append(Holiday(i + 1, "H", d + i, d + i + 1, i % 2 ? "GDUSDCMP;" : ""));
    Form->ApplyHolydays(HolidayListBody(holidays));
    EXPECT_EQ(Form->LastIndex, 81); // all are shown
    TIPString file;
    ASSERT_TRUE(file.LoadFromFile(Home.File("Holydays.dat")));
    // A second calendar built from the saved file alone shows what the save kept.
    auto fresh = MakeForm();
    fresh->ApplyHolydays(file);
    ASSERT_EQ(fresh->LastIndex, 80);
    EXPECT_EQ(fresh->List.front().Id, 82);
    EXPECT_EQ(fresh->List.back().Id, 2); // the earliest end is the one left out
    // The first 81 entries of both forms match field by field, so the saved ones keep the
    // latest-ending order.
    for (int i = 0; i <= 80; ++i) {
        SCOPED_TRACE(i);
        const THolydaysForm::THolydaysBuf& a = Form->List[i];
        const THolydaysForm::THolydaysBuf& b = fresh->List[i];
        EXPECT_EQ(a.Id, b.Id);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_DOUBLE_EQ(a.From, b.From);
        EXPECT_DOUBLE_EQ(a.To, b.To);
        EXPECT_EQ(a.Symbols, b.Symbols);
    }
}

// Capacity+2 holidays leave Capacity rows, and two lines reach Log.
TEST_F(HolydaysFormTest, AListPastTheCapacityKeepsTheFirstAndSaysSo)
{
    QList<TBrokerHoliday> holidays;
    for (int i = 0; i < THolydaysForm::Capacity + 2; ++i)
        holidays.append(Holiday(i + 1, "H", 46000 + i, 46001 + i));
    Form->ApplyHolydays(HolidayListBody(holidays));
    EXPECT_EQ(Form->LastIndex, THolydaysForm::Capacity - 1);
    EXPECT_EQ(Form->LBHolydays->count(), THolydaysForm::Capacity);
    EXPECT_EQ(Log.size(), 2);
    // Full: New does nothing.
    Form->ShowDialog = [](QDialog*) { ADD_FAILURE() << "the editor opened"; };
    Form->BtnNewClick();
}

// JoinSymbols keeps only the names that begin with the prefix, strips it and ends each with ";".
// For example, CFD_FX_INDEX counts under CFD_ but not FX_, and INF_CMP_X counts under INF_ but not
// CMP_.
TEST_F(HolydaysFormTest, SymbolsOfAMarketAreTheNamesThatStartWithItsPrefix)
{
    const std::vector<AnsiString> symbols = {"CFD_FX_INDEX", "FX_EURUSD", "INF_CMP_X", "CMP_EURUSDCMP"};
    EXPECT_EQ(THolydaysForm::JoinSymbols(symbols, "FX_"), "EURUSD;");
    EXPECT_EQ(THolydaysForm::JoinSymbols(symbols, "CFD_"), "FX_INDEX;");
    EXPECT_EQ(THolydaysForm::JoinSymbols(symbols, "CMP_"), "EURUSDCMP;");
    EXPECT_EQ(THolydaysForm::JoinSymbols(symbols, "INF_"), "CMP_X;");
}

TEST_F(HolydaysFormTest, TheDownloadShowsItsProgressAndATimeOutAsAFailure)
{
    // Load puts one request in the receiver's queue: its code is MsgRequest and its body starts
    // with MsgHolidays.
    Form->BtnLoadClick();
    ASSERT_EQ(Receiver.QueueLastIndex(), 0);
    EXPECT_EQ(Receiver.Slot(0).Code, MsgRequest);
    TIPString request = Receiver.Slot(0).Request;
    EXPECT_EQ(request.ReadByte(), MsgHolidays);
    // One part of three shows as 33%, with the fraction dropped.
    Form->OnLoadProgress(1, 3);
    EXPECT_EQ(Form->StatusText(), "Downloaded 33%");
    // No answer: the queue's one-second ticks give up on it.
    for (int tick = 0; tick <= TReceiver::TimeoutTicks && Receiver.QueueLastIndex() >= 0; ++tick)
        Receiver.OnTimer();
    EXPECT_EQ(Receiver.QueueLastIndex(), -1);
    EXPECT_EQ(Form->StatusText(), "Error");
}

TEST_F(HolydaysFormTest, NewEditAndDeleteGoThroughTheEditorToTheManagers)
{
    const TDateTime d = EncodeDate(2026, 12, 24);
    // The same list goes to both the form and the quote manager, so IsHoliday can see the change
    // that an edit or delete passes on.
    Form->ApplyHolydays(HolidayListBody({Holiday(7, "Eve", d, d + 1, "EURUSDCMP;GDUSDCMP;")}));
    Qm.UpdateHolidays(HolidayListBody({Holiday(7, "Eve", d, d + 1, "EURUSDCMP;GDUSDCMP;")}));
    ASSERT_TRUE(IsHoliday(0, "GDUSDCMP", d + 0.5));

    // New: the first local id of a list below 100000 is 100000; an untouched holiday is today 00:00 to 00:00.
    THolydaysEditForm* editor = Form->Editor();
    // The hook plays the user: it receives the editor that Editor() returns, fills it in and
    // presses OK.
    Form->ShowDialog = [&](QDialog* dialog) {
        ASSERT_EQ(dialog, editor);
        EXPECT_EQ(editor->windowTitle(), "New holyday");
        EXPECT_EQ(editor->CheckTreeView->topLevelItemCount(), 5);
        editor->Holyday->setText("Local");
        editor->CheckTreeView->setChecked("FX", "USDJPY", true);
        editor->BtnOKClick();
    };
    Form->BtnNewClick();
    ASSERT_EQ(Form->LastIndex, 1);
    const int local = Form->FindById(100000);
    ASSERT_GE(local, 0);
    const TDateTime today = EncodeDate(2026, 12, 11);
    // Both ends are the clock's date at midnight; the 15:30 on the clock is dropped.
    EXPECT_DOUBLE_EQ(Form->List[local].From, today);
    EXPECT_DOUBLE_EQ(Form->List[local].To, today);
    EXPECT_EQ(Form->List[local].Symbols, std::vector<AnsiString> {"FX_USDJPY"});

    // Edit keeps the id; a symbol no longer in the table has no box and leaves the holiday.
    Form->List[Form->FindById(7)].Symbols.push_back("CMP_GONE");
    Form->LBHolydays->setCurrentRow(Form->FindById(7));
    Form->ShowDialog = [&](QDialog*) {
        EXPECT_EQ(editor->windowTitle(), "Edit holyday");
        EXPECT_EQ(editor->HolidayId, 7);
        EXPECT_TRUE(editor->CheckTreeView->isChecked("CMP", "EURUSDCMP"));
        // DateTimePicker3 holds the end date, d+1, which is 25 December. Setting DateTimePicker4
        // to 12:00 below moves To to d+1.5.
        EXPECT_EQ(editor->DateTimePicker3->date(), QDate(2026, 12, 25));
        editor->CheckTreeView->setChecked("CMP", "EURUSDCMP", false);
        editor->DateTimePicker4->setTime(QTime(12, 0));
        editor->BtnOKClick();
    };
    Form->BtnEditClick();
    const int eve = Form->FindById(7);
    ASSERT_GE(eve, 0);
    // Unchecking EURUSDCMP, together with CMP_GONE having no box, leaves GDUSDCMP alone.
    EXPECT_EQ(Form->List[eve].Symbols, std::vector<AnsiString> {"CMP_GDUSDCMP"});
    EXPECT_DOUBLE_EQ(Form->List[eve].To, d + 1.5);
    // At 06:00 on the 25th, d+1.25, the instrument is still in the holiday, so the managers got
    // the new end.
    EXPECT_TRUE(IsHoliday(0, "GDUSDCMP", d + 1.25));

    // Cancel after changes leaves everything as it was.
    QByteArray before;
    ASSERT_TRUE(ReadFileWhole(Home.File("Holydays.dat"), before));
    Form->LBHolydays->setCurrentRow(eve);
    Form->ShowDialog = [&](QDialog*) {
        editor->Holyday->setText("Changed");
        editor->BtnCancelClick();
    };
    Form->BtnEditClick();
    EXPECT_EQ(Form->List[eve].Name, "Eve");

    // Delete asks, then the managers get the holiday from 0 to 0 and the file loses it.
    Form->LBHolydays->setCurrentRow(eve);
    // With Answer false, Confirm declines and both holidays remain.
    Answer = false;
    Form->BtnDeleteClick();
    EXPECT_EQ(Form->LastIndex, 1);
    Answer = true;
    Form->LBHolydays->setCurrentRow(eve);
    Form->BtnDeleteClick();
    // The question quotes the holiday's name.
    EXPECT_EQ(Questions.last(), "Do you really want to delete holyday \"Eve\"?");
    EXPECT_EQ(Form->LastIndex, 0);
    EXPECT_EQ(Form->FindById(7), -1);
    EXPECT_FALSE(IsHoliday(0, "GDUSDCMP", d + 0.5));
    TIPString file;
    ASSERT_TRUE(file.LoadFromFile(Home.File("Holydays.dat")));
    // After the delete, the saved file begins with 0 and then 100000, the id of the one holiday
    // left.
    EXPECT_EQ(file.ReadInt(), 0);
    EXPECT_EQ(file.ReadInt(), 100000);
}

// A time from the server a hair below midnight is that midnight: its day was shown as the day before at
// 23:59:59.999.
// The calendar opens with no holiday chosen, although its list takes the focus and so a current row: Edit
// and Delete do nothing until the user picks one, then act on the one picked.
TEST_F(HolydaysFormTest, OpenedWithNothingChosenEditAndDeleteWaitForAChoice)
{
    const TDateTime d = EncodeDate(2026, 12, 24);
    // Listed latest end first, New Year (ends d+8) is row 0 and Eve (ends d+1) is row 1.
    Form->ApplyHolydays(HolidayListBody({Holiday(7, "Eve", d, d + 1, "EURUSDCMP;"), Holiday(8, "New Year", d + 7, d + 8)}));
    int editorShown = 0;
    Form->ShowDialog = [&](QDialog*) { ++editorShown; };
    // The selection is cleared before the form is shown, so the focus that follows is the only
    // thing that sets a current row.
    Form->ClearSelection();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->LBHolydays->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(Form->LBHolydays->currentRow(), 0) << "the list made its first row current as it took the focus";
    EXPECT_TRUE(Form->From->text().isEmpty());
    EXPECT_EQ(Form->LBQuotes->count(), 0);
    Form->BtnEdit->click();
    Form->BtnDelete->click();
    EXPECT_EQ(editorShown, 0);
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(Form->LastIndex, 1);

    // A click on the second row chooses it: its dates show, and Edit and Delete take it.
    const QRect second = Form->LBHolydays->visualItemRect(Form->LBHolydays->item(1));
    // A real click on row 1's centre, which is Eve, arrives the way a user's choice would. So Edit
    // must see id 7, and after the delete New Year is index 0.
    QTest::mouseClick(Form->LBHolydays->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(Form->LBQuotes->count(), 1);
    EXPECT_FALSE(Form->From->text().isEmpty());
    Form->ShowDialog = [&](QDialog*) {
        ++editorShown;
        EXPECT_EQ(Form->Editor()->HolidayId, 7);
    };
    Form->BtnEdit->click();
    EXPECT_EQ(editorShown, 1);
    Form->BtnDelete->click();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_EQ(Questions[0], "Do you really want to delete holyday \"Eve\"?");
    EXPECT_EQ(Form->FindById(7), -1);
    EXPECT_EQ(Form->FindById(8), 0);
    Form->hide();
}

TEST_F(HolydaysFormTest, TheEditorShowsATimeJustShortOfMidnightAsThatMidnight)
{
    const TDateTime d = EncodeDate(2024, 3, 1);
    // 0.3 ms as a fraction of a day, which has 86,400,000 ms. Both ends sit just below midnight,
    // and 2024 is a leap year, so d-1 is 29 February.
    const double hair = 0.3 / 86400000.0;
    THolydaysEditForm* editor = Form->Editor();
    editor->LoadHoliday(7, "Leap", d - 1 - hair, d - hair, {});
    EXPECT_EQ(editor->DateTimePicker1->date(), QDate(2024, 2, 29));
    EXPECT_EQ(editor->DateTimePicker2->time(), QTime(0, 0));
    EXPECT_EQ(editor->DateTimePicker3->date(), QDate(2024, 3, 1));
    EXPECT_EQ(editor->DateTimePicker4->time(), QTime(0, 0));
}

TEST_F(HolydaysFormTest, CalendarAndEditorWearTheSkin)
{
    auto form = MakeForm();
    // Each dialog, the calendar and its editor, gets a skin whose caption matches its title and
    // that offers no maximize.
    for (QDialog* dialog : {static_cast<QDialog*>(form.get()), static_cast<QDialog*>(form->Editor())}) {
        TSlimForm* skin = TSlimForm::Of(dialog);
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->Caption(), dialog->windowTitle());
        EXPECT_FALSE(skin->Maximize());
    }
}

} // namespace
