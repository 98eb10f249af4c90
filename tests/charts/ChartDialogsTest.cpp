// The chart window's dialogs on a real chart window: the symbol adder in its three modes, the price-style
// parameter dialog and the chart settings dialog, each bound by the window's own command and driven
// through its widgets.
#include "ChartWindowFixture.h"

#include "charts/ChartDialogs.h"
#include "charts/ExtraParamForm.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphSymbolAdderForm.h"
#include "platform/FileUtil.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Adds the dialog set to the chart window fixture. The host is pointed at Dialogs so the window's
// commands open these instances, and the adder's Message hook collects texts instead of showing
// boxes.
struct TDialogFixture : TChartFixture
{
    TChartDialogs Dialogs{nullptr};
    std::vector<QString> Messages;

    TDialogFixture()
    {
        Host.ChartDlgs = &Dialogs;
        Dialogs.SymbolAdder->Message = [this](const QString& text, const QString&, int) { Messages.push_back(text); };
    }
    // The fixture deletes the three dialogs itself when it ends.
    ~TDialogFixture()
    {
        for (QDialog* d : std::initializer_list<QDialog*>{Dialogs.Settings, Dialogs.SymbolAdder, Dialogs.ExtraParam})
            delete d;
    }
    // A chart window whose history is in.
    std::unique_ptr<TGraphForm> Complete(const AnsiString& symbol, TIntervType period, TRecordingChart** chart)
    {
        // Opens a window, answers its last history request, and expects the data to be complete
        // before any dialog is driven.
        auto form = Open(symbol, period, chart);
        Answer(*form, Host.Requests.back());
        EXPECT_TRUE(form->ChartData.IsComplete());
        return form;
    }
    TGraphSymbolAdderForm& Adder() { return *Dialogs.SymbolAdder; }
    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // Inside a void helper, a failing ASSERT_GE ends only the helper when the text is missing, not
    // the whole test.
    static void Choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Symbol adder

TEST(SymbolAdder, MarketsFollowTheChartServicesAndTheMonthIsNotOffered)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    // Only markets 1 and 3 are allowed, so the combo lists just their names, FX and FUT, and opens
    // with nothing chosen.
    for (int m = 0; m < 6; ++m)
        fx.Host.MarketAllowed[m] = m == 1 || m == 3;
    form->AddChart();
    ASSERT_TRUE(fx.Adder().isVisible());
    EXPECT_EQ(TDialogFixture::Items(fx.Adder().CBQuoteType), QStringList({"FX", "FUT"}));
    EXPECT_EQ(fx.Adder().CBQuoteType->currentIndex(), -1);
    // Eight periods from Minute to Week are offered; the month is left out.
    const QStringList periods = TDialogFixture::Items(fx.Adder().CBInterv);
    EXPECT_EQ(periods.size(), 8);
    EXPECT_EQ(periods.first(), "Minute");
    EXPECT_EQ(periods.last(), "Week");
    // Add mode: the caption and the button say so; no period is asked.
    EXPECT_EQ(fx.Adder().windowTitle(), "Add Chart");
    EXPECT_EQ(fx.Adder().BtnOk->text(), "Add");
    EXPECT_FALSE(fx.Adder().CBInterv->isEnabled());
    fx.Adder().BtnCancel->click();
}

TEST(SymbolAdder, ChoosingAMarketFillsItsSymbolsInTableOrder)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    form->AddChart();
    // Symbols come in the host's table order, which is not alphabetical: GDUSD follows USDJPY.
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "FX");
    EXPECT_EQ(TDialogFixture::Items(fx.Adder().CBSymb), QStringList({"EURUSD", "USDJPY", "GDUSD"}));
    EXPECT_EQ(fx.Adder().CBSymb->currentIndex(), -1);
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "CFD");
    EXPECT_EQ(TDialogFixture::Items(fx.Adder().CBSymb), QStringList({"IBM", "MSFT"}));
    fx.Adder().BtnCancel->click();
}

TEST(SymbolAdder, AddModeAddsANewSymbolAndRefusesOneTheChartShows)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    // Adding USDJPY under market 1 directly gives the chart a second symbol for the dialog to
    // clash with.
    form->AddSymbol(1, "USDJPY");
    ASSERT_EQ(form->ChartData.GetSymbolCount(), 2);

    // The chart's second symbol: slot 125, the dialog closes, the chart keeps its two symbols.
    form->AddChart();
    EXPECT_EQ(fx.Adder().LastIndex, 1);
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "FX");
    TDialogFixture::Choose(fx.Adder().CBSymb, "USDJPY");
    fx.Adder().BtnOk->click();
    // The clash produces one message and closes the dialog without adding anything.
    ASSERT_EQ(fx.Messages.size(), 1u);
    EXPECT_EQ(fx.Messages[0], "Impossible to add in one window to the same charts!");
    EXPECT_FALSE(fx.Adder().isVisible());
    EXPECT_EQ(form->ChartData.GetSymbolCount(), 2);

    // The same name under another market is another symbol.
    fx.Adder().AddSymbol(0, "USDJPY");
    EXPECT_EQ(form->ChartData.GetSymbolCount(), 3);

    // A new one is added.
    form->AddChart();
    // IBM from CFD becomes the fourth symbol with market 2, and no new message appears.
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "CFD");
    TDialogFixture::Choose(fx.Adder().CBSymb, "IBM");
    fx.Adder().BtnOk->click();
    EXPECT_EQ(fx.Messages.size(), 1u);
    ASSERT_EQ(form->ChartData.GetSymbolCount(), 4);
    EXPECT_EQ(form->ChartData.GetSymbols()[3].Symbol, "IBM");
    EXPECT_EQ(form->ChartData.GetSymbols()[3].Market, 2);

    // At four symbols the command is off and opens nothing.
    EXPECT_FALSE(form->CanAddChart());
    form->AddChart();
    EXPECT_FALSE(fx.Adder().isVisible());
}

TEST(SymbolAdder, AnEmptyFieldKeepsTheDialogOpenWithSlot182)
{
    struct TCase
    {
        const char* Name;
        unsigned char Mode;
        const char* Market;
        const char* Symbol;
    };
    const TCase cases[] = {
        {"NoSymbol", TGraphSymbolAdderForm::mdAdd, "FX", nullptr},
        {"NothingChosen", TGraphSymbolAdderForm::mdReplace, nullptr, nullptr},
        {"CopyWithoutAPeriod", TGraphSymbolAdderForm::mdCopy, "FX", "EURUSD"},
    };
    // Each case gets a fresh fixture, so the messages and the chart start empty every time.
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TDialogFixture fx;
        TRecordingChart* c = nullptr;
        auto form = fx.Complete("EURUSD", itH1, &c);
        if (t.Mode == TGraphSymbolAdderForm::mdAdd)
            form->AddChart();
        else if (t.Mode == TGraphSymbolAdderForm::mdReplace)
            form->ChangeSymbol();
        else
            form->CopyChart();
        if (t.Market)
            TDialogFixture::Choose(fx.Adder().CBQuoteType, t.Market);
        if (t.Symbol)
            TDialogFixture::Choose(fx.Adder().CBSymb, t.Symbol);
        // A copy opens on the chart's own period; the check must still hold when none is chosen.
        if (t.Mode == TGraphSymbolAdderForm::mdCopy)
            fx.Adder().CBInterv->setCurrentIndex(-1);
        fx.Adder().BtnOk->click();
        // Every empty field gives the same text, and the dialog stays open; no symbol is added and
        // no copy is requested.
        ASSERT_EQ(fx.Messages.size(), 1u);
        EXPECT_EQ(fx.Messages[0], "All fields must be filled!");
        EXPECT_TRUE(fx.Adder().isVisible());
        EXPECT_EQ(form->ChartData.GetSymbolCount(), 1);
        EXPECT_TRUE(fx.Host.Copies.empty());
        fx.Adder().BtnCancel->click();
        EXPECT_FALSE(fx.Adder().isVisible());
    }
}

// The list of the market chosen last time must not survive: a symbol picked from it without choosing a
// market again would be taken as a symbol of the first market.
TEST(SymbolAdder, ASecondShowingStartsWithAnEmptySymbolList)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    form->ChangeSymbol();
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "CFD");
    TDialogFixture::Choose(fx.Adder().CBSymb, "MSFT");
    fx.Adder().BtnCancel->click();
    EXPECT_EQ(form->ChartData.GetSymbols()[0].Symbol, "EURUSD"); // cancel changes nothing

    // On reopening there are no symbol items and no market chosen, so OK gives the empty-field
    // message and the chart keeps EURUSD.
    form->ChangeSymbol();
    EXPECT_EQ(fx.Adder().CBSymb->count(), 0);
    EXPECT_EQ(fx.Adder().CBQuoteType->currentIndex(), -1);
    fx.Adder().BtnOk->click();
    EXPECT_EQ(fx.Messages.size(), 1u);
    EXPECT_EQ(form->ChartData.GetSymbols()[0].Symbol, "EURUSD");
    fx.Adder().BtnCancel->click();
}

TEST(SymbolAdder, ReplaceModeAcceptsTheChartsOwnSymbolAndCopyOpensANewChart)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    // Replace mode accepts the chart's own symbol: choosing EURUSD again gives no message and
    // still leaves one symbol.
    form->ChangeSymbol();
    EXPECT_EQ(fx.Adder().windowTitle(), "Change Symbol");
    EXPECT_EQ(fx.Adder().BtnOk->text(), "OK");
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "FX");
    TDialogFixture::Choose(fx.Adder().CBSymb, "EURUSD");
    fx.Adder().BtnOk->click();
    EXPECT_TRUE(fx.Messages.empty());
    ASSERT_EQ(form->ChartData.GetSymbolCount(), 1);
    form->ChangeSymbol();
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "FX");
    TDialogFixture::Choose(fx.Adder().CBSymb, "USDJPY");
    fx.Adder().BtnOk->click();
    EXPECT_EQ(form->ChartData.GetSymbols()[0].Symbol, "USDJPY");

    // Copy: market CFD, a symbol and "Hour" open a new chart with the dialog's template image.
    form->CopyChart();
    EXPECT_EQ(fx.Adder().windowTitle(), "Copy Chart");
    EXPECT_TRUE(fx.Adder().CBInterv->isEnabled());
    // The test builds the image itself and sets it on Template; the copy request must carry the
    // same bytes.
    TIPString image;
    image.AddInt(8430127);
    image.AddString("copied");
    fx.Adder().Template = image;
    TDialogFixture::Choose(fx.Adder().CBQuoteType, "CFD");
    TDialogFixture::Choose(fx.Adder().CBSymb, "IBM");
    TDialogFixture::Choose(fx.Adder().CBInterv, "Hour");
    fx.Adder().BtnOk->click();
    ASSERT_EQ(fx.Host.Copies.size(), 1u);
    EXPECT_EQ(fx.Host.Copies[0].Market, 2);
    EXPECT_EQ(fx.Host.Copies[0].Symbol, "IBM");
    // Choosing "Hour" maps to itH1.
    EXPECT_EQ(fx.Host.Copies[0].Period, itH1);
    EXPECT_EQ(fx.Host.Copies[0].Image, image.Body());
    EXPECT_FALSE(fx.Adder().isVisible());
}

// ---------------------------------------------------------------------------------------------------
// Price-style parameters

TEST(ExtraParam, RenkoInH1ShowsItsRowAndOkSavesAndAppliesWhatTheFileThenGives)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    // Setting Renko fills row 3 with a default box size for each period.
    form->SetPriceStyle(psRenko);
    const double h1 = form->StyleParams[3][itH1].Param1;
    const double d1 = form->StyleParams[3][itD1].Param1;
    EXPECT_NEAR(h1, 0.0038, 1e-12); // 10 * 0.0001 * 3.8 for 4 decimals
    form->ShowStyleSettings(false);
    TExtraParamForm& d = *fx.Dialogs.ExtraParam;
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.GroupBox1->title(), "Renko");
    EXPECT_EQ(d.Param1Label->text(), "Box Size");
    // Renko has one parameter, so the second field is hidden.
    EXPECT_FALSE(d.Param2->isVisibleTo(&d));
    EXPECT_EQ(d.CBInterv->currentText(), "H1");
    EXPECT_EQ(d.Symbol->text(), "EURUSD");
    EXPECT_EQ(d.Param1->text(), "0.0038");

    // D1 edited, back to H1 and edited: the working copy keeps both, the chart's row neither.
    TDialogFixture::Choose(d.CBInterv, "D1");
    EXPECT_EQ(d.Param1->text().toDouble(), d1);
    d.Param1->setText("0.05");
    TDialogFixture::Choose(d.CBInterv, "H1");
    d.Param1->setText("0.0125");
    EXPECT_EQ(d.Values[itD1].Param1, 0.05);
    // Edits stay in the dialog's Values until OK; the chart's row still holds the H1 default.
    EXPECT_EQ(form->StyleParams[3][itH1].Param1, h1);
    d.BtnOK->click();
    EXPECT_FALSE(d.isVisible());
    // OK writes both edited periods back, hands the H1 value to the chart as parameter 1, and
    // saves a file for the symbol under the home's ExtraParam folder.
    EXPECT_EQ(form->StyleParams[3][itH1].Param1, 0.0125);
    EXPECT_EQ(form->StyleParams[3][itD1].Param1, 0.05);
    EXPECT_EQ(c->PriceStyleParam(1), 0.0125);
    ASSERT_TRUE(QFile::exists(fx.Home.Path() + "/ExtraParam/EURUSD.dat"));

    // A new Renko chart of the symbol in H1 takes the box size from the file.
    TRecordingChart* c2 = nullptr;
    // A second window reads that file when its style is set, so its Renko H1 box size is 0.0125
    // instead of the default.
    auto second = fx.Complete("EURUSD", itH1, &c2);
    second->SetPriceStyle(psRenko);
    EXPECT_EQ(c2->PriceStyleParam(1), 0.0125);
}

TEST(ExtraParam, EachStyleShowsItsCaptionsAndExitDropsTheEdits)
{
    struct TCase
    {
        unsigned char Style;
        bool Darvas;
        const char* Group;
        const char* Label;
        bool Second;
    };
    const TCase cases[] = {
        {psCandle, true, "Darvas Boxes", "Box Size", false},
        {psPointFigure, false, "Point and Figure", "Box Size", true},
        {psThreeLineBreak, false, "Three Line Break", "Three Line Break", false},
        {psKagi, false, "Kagi", "Reversal Size", false},
        {psCandle, false, "Darvas Boxes", "Box Size", false},
    };
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itM15, &c);
    TExtraParamForm& d = *fx.Dialogs.ExtraParam;
    // One window and one dialog go through all five cases, and the dialog is opened again for each
    // case.
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Group);
        form->SetPriceStyle(t.Style);
        form->ShowStyleSettings(t.Darvas);
        EXPECT_EQ(d.GroupBox1->title(), t.Group);
        EXPECT_EQ(d.Param1Label->text(), t.Label);
        EXPECT_EQ(d.Param2->isVisibleTo(&d), t.Second);
        EXPECT_EQ(d.CBInterv->currentText(), "M15");
        // Snapshots the eight pairs the dialog writes to, so the test can check that Exit wrote
        // none of the typed 7.
        TGraphForm::TStyleParam before[8];
        std::copy(d.Target, d.Target + 8, before);
        d.Param1->setText("7");
        d.BtnExit->click();
        EXPECT_FALSE(d.isVisible());
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(d.Target[p].Param1, before[p].Param1) << p;
    }
}

TEST(ExtraParam, KeysAreFilteredWithABeep)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    TExtraParamForm& d = *fx.Dialogs.ExtraParam;
    int beeps = 0;
    // The Beep hook counts rejected keys instead of sounding.
    d.Beep = [&beeps] { ++beeps; };
    form->ShowStyleSettings(true);
    d.Param1->clear();
    d.Param1->setFocus();
    // A typed comma is turned into a dot.
    QTest::keyClicks(d.Param1, "1,5");
    EXPECT_EQ(d.Param1->text(), "1.5");
    QTest::keyClicks(d.Param1, "a");
    EXPECT_EQ(d.Param1->text(), "1.5");
    EXPECT_EQ(beeps, 1);
    // Each valid edit is stored at once in the working copy for H1.
    EXPECT_EQ(d.Values[itH1].Param1, 1.5);
    // A text that is no number (an emptied edit included) keeps the period's last value, and a box says so:
    // one came when the edit was cleared above.
    EXPECT_EQ(d.findChildren<QMessageBox*>().size(), 1);
    qDeleteAll(d.findChildren<QMessageBox*>());
    // An empty text, a lone minus and a second point each raise exactly one visible box quoting
    // the text, and the stored 1.5 stays.
    for (const char* text : {"", "-", "1.5.2"}) {
        SCOPED_TRACE(text);
        d.Param1->setText(text);
        EXPECT_EQ(d.Values[itH1].Param1, 1.5);
        const QList<QMessageBox*> boxes = d.findChildren<QMessageBox*>();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0]->isVisible());
        EXPECT_EQ(boxes[0]->text(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
        // Each box is deleted so the next case counts boxes from zero.
        delete boxes[0];
    }
    d.BtnExit->click();
}

// A month chart has no row of its own: the dialog edits the week's and never a pair past the eight.
TEST(ExtraParam, AMonthChartStaysWithinTheEightPairs)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    const double kagiM1 = form->StyleParams[4][0].Param1;
    // What the window hands over for a month chart: its period 8 and its Renko row.
    TExtraParamForm& d = *fx.Dialogs.ExtraParam;
    // Mode 3 paired with row 3 is the Renko setup, and period itW4 shows as W1 in the combo.
    d.Mode = 3;
    d.PeriodIndex = itW4;
    d.Target = form->StyleParams[3];
    d.open();
    EXPECT_EQ(d.CBInterv->currentText(), "W1");
    d.Param1->setText("0.5");
    d.BtnOK->click();
    // The rows are contiguous (the damaged-file test copies 40 pairs from [0][0]), so a write to
    // pair 8 of row 3 would land on row 4's pair 0. The Kagi value checks that no such write
    // happened.
    EXPECT_EQ(form->StyleParams[3][itW1].Param1, 0.5);
    EXPECT_EQ(form->StyleParams[4][0].Param1, kagiM1);
}

TEST(ExtraParam, ADamagedFileKeepsItsWholeValuesAndDefaultsTheRest)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    // The defaults come from a window opened before this test writes any file.
    TGraphForm::TStyleParam defaults[5][8];
    {
        auto form = fx.Complete("EURUSD", itH1, &c);
        std::copy(&form->StyleParams[0][0], &form->StyleParams[0][0] + 40, &defaults[0][0]);
    }
    // The values 100, 101, ... written as the window writes them; the second is text, which keeps its default.
    TIPString whole;
    // Records the byte length after the third value, so the file can be cut exactly at that
    // boundary and just past it.
    qsizetype thirdEnds = 0;
    for (int i = 0; i < 80; ++i) {
        // Writes the values 100 to 179 as strings, except the second, in the order rows, then
        // periods, then Param1 and Param2.
        whole.AddString(i == 1 ? AnsiString("box") : AnsiString::number(i + 100));
        if (i == 2)
            thirdEnds = whole.Body().size();
    }
    const QByteArray bytes = whole.Body();
    std::vector<std::pair<QString, int>> damaged;
    SetDamagedFileLog([&damaged](const QString& path, int kept, const QString&) { damaged.emplace_back(path, kept); });
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        int Read; // values read whole, -1 for a whole file
    } cases[] = {
        {"whole", bytes, -1},
        {"cut inside the fourth value", bytes.left(thirdEnds + 2), 3},
        {"cut after the third value", bytes.left(thirdEnds), 3},
        {"cut inside the first value", bytes.left(1), 0},
    };
    const QString file = fx.Home.Path() + "/ExtraParam/EURUSD.dat";
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(QDir().mkpath(fx.Home.Path() + "/ExtraParam"));
        ASSERT_TRUE(WriteFileWhole(file, k.Bytes));
        damaged.clear();
        auto form = fx.Complete("EURUSD", itH1, &c);
        const int read = k.Read < 0 ? 80 : k.Read;
        for (int i = 0; i < 80; ++i) {
            SCOPED_TRACE(i);
            // Value i belongs to row i / 16 and period i / 2 % 8, as Param1 when i is even; for
            // example, i = 37 is row 2, period 2, Param2.
            const TGraphForm::TStyleParam& p = form->StyleParams[i / 16][i / 2 % 8];
            const TGraphForm::TStyleParam& d = defaults[i / 16][i / 2 % 8];
            const double got = i % 2 == 0 ? p.Param1 : p.Param2;
            // Values read whole take i + 100, except the text value at index 1; every other value
            // keeps its default.
            const double expected = i < read && i != 1 ? i + 100 : (i % 2 == 0 ? d.Param1 : d.Param2);
            ASSERT_EQ(got, expected);
        }
        // A whole file logs nothing. A cut file logs once, with the path and the count of whole
        // values read, 3 or 0.
        if (k.Read < 0) {
            EXPECT_TRUE(damaged.empty());
        } else {
            ASSERT_EQ(damaged.size(), 1u);
            EXPECT_EQ(damaged[0].first, file);
            EXPECT_EQ(damaged[0].second, k.Read);
        }
    }
    // Clears the hook so later tests do not write into this test's vector.
    SetDamagedFileLog(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Chart settings

namespace {

// Opens the settings dialog on construction. The colour and font pickers are replaced by hooks
// that answer at once: colours with ConfirmColor and NextColor, fonts with Serif at 14 points.
struct TSettingsFixture : TDialogFixture
{
    TRecordingChart* Control = nullptr;
    std::unique_ptr<TGraphForm> Form;
    TColor NextColor = 0x123456;
    bool ConfirmColor = true;
    // Records the starting colour of each colour request.
    std::vector<TColor> ColorStarts;
    int FontStart = 0;

    TSettingsFixture()
    {
        Form = Complete("EURUSD", itH1, &Control);
        Dialog().ChooseColor = [this](TColor start, ChartDialogKit::TColorAnswer done) {
            ColorStarts.push_back(start);
            done(ConfirmColor, NextColor);
        };
        Dialog().ChooseFont = [this](const QFont& start, ChartDialogKit::TFontAnswer done) {
            FontStart = start.pointSize();
            QFont chosen(QStringLiteral("Serif"));
            chosen.setPointSize(14);
            done(true, chosen);
        };
        Form->ShowSettings();
    }
    TGraphSettingForm& Dialog() { return *Dialogs.Settings; }
    // Finds each style radio item by its object name with the index appended.
    QRadioButton* Item(int i) { return Dialog().findChild<QRadioButton*>(QStringLiteral("RGPriceStyleItem%1").arg(i)); }
};

} // namespace

TEST(ChartSettings, OpensOverABusyChartAndOkRedrawsIt)
{
    TSettingsFixture fx;
    ASSERT_TRUE(fx.Dialog().isVisible());
    // The window stays Busy while the dialog is open and is clear again after OK.
    EXPECT_TRUE(fx.Form->Busy);
    // The current style's item is selected and its page shown.
    EXPECT_TRUE(fx.Item(1)->isChecked());
    EXPECT_EQ(fx.Dialog().CurrentStylePage(), TGraphSettingForm::spCandle);
    // The window-count spin box opens on the chart's count, and a new value goes straight to the
    // chart.
    EXPECT_EQ(fx.Dialog().UDWinCount->value(), fx.Form->ChartData.GetCount());
    // Choosing a tree node shows its page.
    fx.Dialog().TreeView1->setCurrentItem(fx.Dialog().TreeView1->topLevelItem(2));
    EXPECT_EQ(fx.Dialog().CurrentPage(), TGraphSettingForm::pgOther);
    fx.Dialog().UDWinCount->setValue(20);
    EXPECT_EQ(fx.Form->ChartData.GetCount(), 20);
    fx.Dialog().BtnOK->click();
    EXPECT_FALSE(fx.Dialog().isVisible());
    EXPECT_FALSE(fx.Form->Busy);
}

TEST(ChartSettings, TheGradientRemembersItsColoursWhileOff)
{
    TSettingsFixture fx;
    TGraphSettingForm& d = fx.Dialog();
    // While the gradient is off, picked colours are kept in the dialog and the chart's gradient
    // stays 0.
    EXPECT_FALSE(d.ChBGradientEnable->isChecked());
    // Off: a chosen colour is only remembered.
    fx.NextColor = 0x00AA00;
    d.BtnGradientTop->click();
    fx.NextColor = 0xAA0000;
    d.BtnGradientBottom->click();
    EXPECT_EQ(fx.Control->BackGradientTop, 0u);
    EXPECT_EQ(fx.Control->BackGradientBottom, 0u);
    // On: both colours chosen before; off again: both 0; on: back.
    d.ChBGradientEnable->click();
    EXPECT_EQ(fx.Control->BackGradientTop, 0x00AA00u);
    EXPECT_EQ(fx.Control->BackGradientBottom, 0xAA0000u);
    d.ChBGradientEnable->click();
    EXPECT_EQ(fx.Control->BackGradientTop, 0u);
    EXPECT_EQ(fx.Control->BackGradientBottom, 0u);
    d.ChBGradientEnable->click();
    EXPECT_EQ(fx.Control->BackGradientTop, 0x00AA00u);
    // While on, a new colour goes to the chart at once.
    fx.NextColor = 0x0000CC;
    d.BtnGradientTop->click();
    EXPECT_EQ(fx.Control->BackGradientTop, 0x0000CCu);
    d.BtnOK->click();
}

TEST(ChartSettings, RadioItemsWriteTheirCodesAndShowTheirStylePage)
{
    struct TCase
    {
        int Item;
        unsigned char Code;
        int Page;
    };
    // Items 0 to 2 write codes 100 to 102 and show their own pages, and the chart control gets 0
    // for them. Every other item writes a code below 100, passes it to the control as is, and uses
    // the bar page.
    const TCase cases[] = {{0, 100, TGraphSettingForm::spBar},  {1, 101, TGraphSettingForm::spCandle},
                           {2, 102, TGraphSettingForm::spLine}, {3, 1, TGraphSettingForm::spBar},
                           {5, 3, TGraphSettingForm::spBar},    {6, 4, TGraphSettingForm::spBar},
                           {8, 6, TGraphSettingForm::spBar},    {9, 7, TGraphSettingForm::spBar}};
    TSettingsFixture fx;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Item);
        fx.Item(t.Item)->click();
        EXPECT_EQ(fx.Form->PriceStyle, t.Code);
        EXPECT_EQ(fx.Dialog().CurrentStylePage(), t.Page);
        EXPECT_EQ(fx.Control->PriceStyle, t.Code >= 100 ? 0 : t.Code);
    }
    fx.Dialog().BtnOK->click();
    // OK keeps the last item's code, 7.
    EXPECT_EQ(fx.Form->PriceStyle, 7);
}

TEST(ChartSettings, CancelRestoresTheSnapshotButKeepsTradeColours)
{
    TSettingsFixture fx;
    TGraphSettingForm& d = fx.Dialog();
    const TColor back = fx.Control->ChartBackColor;
    fx.NextColor = 0x202020;
    d.BtnBackColor->click();
    EXPECT_EQ(fx.Control->ChartBackColor, 0x202020u);
    fx.Item(5)->click(); // Kagi
    d.BtnTextFont->click();
    EXPECT_EQ(fx.FontStart, 10); // size 100 in tenths opens at 10 points
    // Serif at 14 points is stored as 140, in tenths.
    EXPECT_EQ(fx.Control->TextAreaFontSize, 140);
    EXPECT_EQ(fx.Control->TextAreaFontName, "Serif");
    fx.NextColor = 0x00FF00;
    // The limit colour is set before Cancel and survives it, unlike the background, the style, the
    // font and the hidden bottom panel.
    d.BtnLimitColor->click();
    d.ChBBottomControlInvisible->click();
    EXPECT_TRUE(fx.Form->Panel2->isHidden());
    d.BtnCancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(fx.Control->ChartBackColor, back);
    EXPECT_EQ(fx.Form->PriceStyle, psCandle);
    EXPECT_EQ(fx.Control->PriceStyle, 0);
    EXPECT_EQ(fx.Control->TextAreaFontSize, 100);
    EXPECT_EQ(fx.Control->TextAreaFontName, "Arial");
    EXPECT_FALSE(fx.Form->Panel2->isHidden());
    EXPECT_EQ(fx.Form->LimitColor, 0x00FF00u);
    EXPECT_FALSE(fx.Form->Busy);

    // Esc is Cancel too.
    fx.Form->ShowSettings();
    fx.Item(2)->click(); // Line
    EXPECT_EQ(fx.Form->PriceStyle, psLine);
    // Esc rolls the Line choice back to candles, as Cancel does.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(fx.Form->PriceStyle, psCandle);
}

TEST(ChartSettings, WidthsStayWithinOneToTenAndCancelledColoursChangeNothing)
{
    TSettingsFixture fx;
    TGraphSettingForm& d = fx.Dialog();
    fx.Item(0)->click(); // Bar
    // A width of 15 is clamped to 10, both on the window and in the close series' weight; 0
    // becomes 1, and a line width of 11 becomes 10.
    d.UDBarWidth->setValue(15);
    EXPECT_EQ(fx.Form->BarWidth, 10);
    EXPECT_EQ(fx.Control->SeriesWeight("EURUSD.close"), 10);
    d.UDBarWidth->setValue(0);
    EXPECT_EQ(fx.Form->BarWidth, 1);
    d.UDLineWidth->setValue(11);
    EXPECT_EQ(fx.Form->LineWidth, 10);
    // The colour hook now answers as cancelled: the picker opens with the current up colour, and
    // nothing changes.
    fx.ConfirmColor = false;
    const TColor up = fx.Form->BarUpColor;
    d.BtnBarUpColor->click();
    ASSERT_FALSE(fx.ColorStarts.empty());
    EXPECT_EQ(fx.ColorStarts.back(), up); // the dialog opens with the current colour
    EXPECT_EQ(fx.Form->BarUpColor, up);
    d.BtnOK->click();
}

TEST(ChartSettings, TemplatesListTheirFilesAndShowCommentsOfNewerVersions)
{
    TDialogFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Complete("EURUSD", itH1, &c);
    QDir().mkpath(fx.Home.Path() + "/Templates");
    // Writes a template file as an int followed by a string, the same fields the copy test put in
    // Template.
    auto write = [&fx](const char* name, int version, const char* comment) {
        TIPString t;
        t.AddInt(version);
        t.AddString(comment);
        ASSERT_TRUE(WriteFileWhole(fx.Home.Path() + "/Templates/" + name, t.Body()));
    };
    write("Old.bvt", 8430126, "old comment");
    write("New.bvt", 8430127, "Trend and bands");
    // Only .bvt files are listed, by base name, with New before Old; notes.txt is ignored.
    ASSERT_TRUE(WriteFileWhole(fx.Home.Path() + "/Templates/notes.txt", "x"));
    form->ShowSettings();
    TGraphSettingForm& d = *fx.Dialogs.Settings;
    ASSERT_EQ(d.CBTemplate->count(), 2);
    EXPECT_EQ(d.CBTemplate->item(0)->text(), "New");
    EXPECT_EQ(d.CBTemplate->item(1)->text(), "Old");
    d.CBTemplate->setCurrentRow(0);
    // Only the file written with 8430127 shows its comment; the other file shows an empty label.
    EXPECT_EQ(d.Label5->text(), "Trend and bands");
    d.CBTemplate->setCurrentRow(1);
    EXPECT_TRUE(d.Label5->text().isEmpty());
    // The saver is not reachable from the dialog: its button is off.
    EXPECT_FALSE(d.BtnSaveTemplate->isEnabled());
    d.BtnCancel->click();

    // Load applies the selected template to the chart.
    form->SetPriceStyle(psLine);
    // Saves a template from a Line chart, then switches the chart to Bar so a later load can be
    // seen.
    ASSERT_TRUE(form->SaveTemplateFile("Line", "a line chart", false, false));
    form->SetPriceStyle(psBar);
    form->ShowSettings();
    ASSERT_TRUE(d.BtnLoadTemplate->isEnabled());
    const QList<QListWidgetItem*> found = d.CBTemplate->findItems("Line", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Current without being highlighted (the list does that on taking the focus): nothing is chosen.
    d.CBTemplate->setCurrentItem(found[0], QItemSelectionModel::NoUpdate);
    d.BtnLoadTemplate->click();
    EXPECT_EQ(form->PriceStyle, psBar);
    // Selecting the item shows its comment, and Load then turns the chart to Line.
    d.CBTemplate->setCurrentItem(found[0]);
    EXPECT_EQ(d.Label5->text(), "a line chart");
    d.BtnLoadTemplate->click();
    EXPECT_EQ(form->PriceStyle, psLine);
    d.BtnOK->click();
}

// In Russian "Размер разворота" (Point and Figure) ran under its edit box: every label of every style shows
// whole, left of its field, in both languages, and the fields stay inside the group.
TEST(ExtraParam, LabelsShowWholeBesideTheirFieldsInEitherLanguage)
{
    TTempHome home; // no settings file: Russian
    TLanManager russian(home.Path());
    // The global LanManager is swapped for each language and restored after the loop. Only EXPECT
    // checks run inside the loop, so the restore is always reached.
    TLanManager* saved = LanManager;
    for (TLanManager* lan : {saved, &russian}) {
        LanManager = lan;
        // A new dialog is built for each language, and the label text checked next shows that it
        // takes its texts from the current LanManager.
        TExtraParamForm d;
        EXPECT_EQ(d.Param2Label->text(), lan == &russian ? QString::fromUtf8("Размер разворота") : QString("Reversal Size"));
        // Modes 0 to 4 cover the five styles. show and processEvents let the layout settle before
        // any geometry is read.
        for (unsigned char mode = 0; mode < 5; ++mode) {
            SCOPED_TRACE(QString("language %1 mode %2").arg(lan == &russian).arg(mode).toStdString());
            d.Mode = mode;
            d.show();
            QApplication::processEvents();
            const std::pair<QLabel*, QWidget*> rows[] = {
                {d.Label1, d.Symbol}, {d.Label2, d.CBInterv}, {d.Param1Label, d.Param1}, {d.Param2Label, d.Param2}};
            for (const auto& [label, field] : rows) {
                SCOPED_TRACE(label->text().toStdString());
                // Each label must be wide enough for its text in its own font and must end left of
                // its field. The field must be at least 80 wide and lie inside the group, and the
                // group must lie inside its parent.
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
                EXPECT_LT(label->geometry().right(), field->x());
                EXPECT_GE(field->width(), 80);
                EXPECT_TRUE(d.GroupBox1->contentsRect().contains(field->geometry())) << field->x() << "+" << field->width();
                EXPECT_TRUE(d.GroupBox1->parentWidget()->rect().contains(d.GroupBox1->geometry()))
                    << d.GroupBox1->width() << " in " << d.GroupBox1->parentWidget()->width();
            }
            d.hide();
        }
    }
    LanManager = saved;
}
