// The horizontal-line dialog and manager and the object properties dialog, bound to a chart window on the
// real control: live edits, Cancel, As Default, the grid, and a line deleted while its dialog is open.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "charts/GraphObjectProp.h"
#include "charts/HorLineForms.h"
#include "platform/IniFile.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Holds one EURUSD chart window on the real control for the dialog tests; the fixture's host,
// quotes and settings home are shared by every window that Open makes later.
struct TDialogFixture
{
    TChartFixture Fx;
    std::unique_ptr<TGraphForm> Form;

    TDialogFixture()
    {
        Form = Open("EURUSD");
    }
    // Each window is resized and shown before Rebuild, so its panels have real pixel heights for
    // the dialogs and for grab(). The last request the host recorded, the one Rebuild sent, is
    // answered with 40 bars.
    std::unique_ptr<TGraphForm> Open(const AnsiString& symbol)
    {
        auto form = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 1, symbol, itM5);
        form->resize(800, 500);
        form->show();
        form->Rebuild();
        TChartFixture::Answer(*form, Fx.Host.Requests.back(), 40);
        return form;
    }
    TChartModel& Chart() { return Form->Chart(); }
    // Adds a horizontal line on the close series with 4 digits at the given price, which is why
    // its dialog shows 1.2000. It then draws the line so that Drawn finds it on the chart. The
    // pointer belongs to the store and stops being valid once the line is removed.
    THorline* Line(double price)
    {
        THorline* line = Form->StudyDB->AddHorLine("EURUSD.close", 4, price);
        line->Draw();
        return line;
    }
    // Looks up the chart's own object for a key, which is null once it is gone; tests compare its
    // Style, Weight and Color with the store's line to see that edits reach the control.
    const TChartObject* Drawn(const AnsiString& key) { return Chart().FindObject(otLineStudy, key); }
};

} // namespace

// The line's look is set and drawn first, so the dialog starts from a known look that Cancel must
// bring back both in the line's fields and on the chart.
TEST(HorLineDialog, EditsShowAtOnceAndCancelPutsTheLineBack)
{
    TDialogFixture t;
    THorline* line = t.Line(1.2);
    line->Weight = 2;
    line->Style = 0;
    line->Color = 0x00FF00;
    line->Draw();
    THorLineParamForm& d = *t.Form->HorLineDialog();
    // Stands in for the colour picker, so BtnColor picks 0x0000FF without a modal window.
    d.ChooseColor = [](TColor, TColor& chosen) {
        chosen = 0x0000FF;
        return true;
    };
    // Setup with an existing line disables the symbol box and fills the price with the line's
    // digits.
    d.Setup(t.Form->StudyDB.get(), line);
    d.show();
    EXPECT_FALSE(d.CBSymb->isEnabled());
    EXPECT_EQ(d.CBSymb->currentText(), "EURUSD");
    EXPECT_EQ(d.Price->text(), "1.2000");
    // The chart's style keeps the dash index in its low bits, with 0x30 above it for this line:
    // index 2 reads 0x32, and the line's style 0 reads 0x30 after Cancel.
    d.CBObjectStyle->setCurrentIndex(2);
    d.UDObjectWeight->setValue(5);
    d.ChBShowPrice->setChecked(true);
    d.BtnColor->click();
    EXPECT_EQ(t.Drawn(line->Key)->Style, 0x32);
    EXPECT_EQ(t.Drawn(line->Key)->Weight, 5);
    EXPECT_EQ(t.Drawn(line->Key)->Color, 0x0000FFu);
    EXPECT_TRUE(line->ShowPrice);
    // Cancel hides the dialog and puts back every value taken at Setup, including ShowPrice.
    d.BtnCancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(line->Style, 0);
    EXPECT_EQ(line->Weight, 2);
    EXPECT_EQ(line->Color, 0x00FF00u);
    EXPECT_FALSE(line->ShowPrice);
    EXPECT_EQ(t.Drawn(line->Key)->Style, 0x30);
    EXPECT_EQ(t.Drawn(line->Key)->Weight, 2);
    EXPECT_EQ(t.Drawn(line->Key)->Color, 0x00FF00u);

    // OK with a new price and As Default: the line moves, this chart's defaults and the settings file
    // change, a chart window made later takes them, one open already keeps its own.
    auto other = t.Open("EURUSD");
    // The same dialog is bound again, so the values it holds for Cancel are taken afresh.
    d.Setup(t.Form->StudyDB.get(), line);
    d.show();
    d.UDObjectWeight->setValue(3);
    // A comma is accepted as the decimal separator, so 1,1950 becomes the price 1.195.
    d.Price->setText("1,1950");
    d.ChBDefault->setChecked(true);
    // BtnOKClick reports whether the edit was applied; true here, because the symbol and price are
    // valid.
    EXPECT_TRUE(d.BtnOKClick());
    EXPECT_DOUBLE_EQ(line->Price, 1.195);
    EXPECT_DOUBLE_EQ(t.Drawn(line->Key)->Value1, 1.195);
    EXPECT_EQ(t.Form->StudyDB->HorLineDefaults.Weight, 3);
    EXPECT_EQ(TIniFile(t.Fx.Home.File("KL_setup.ini")).ReadInteger("HorLineDef", "Weight", 0), 3);
    // The colour written is 0x00FF00, the line's own colour after the earlier Cancel undid the
    // chosen 0x0000FF.
    EXPECT_EQ(TIniFile(t.Fx.Home.File("KL_setup.ini")).ReadInteger("HorLineDef", "Color", 0), 0x00FF00);
    // A window opened before OK keeps the weight it read then; only windows made afterwards read
    // the new setting.
    EXPECT_EQ(other->StudyDB->HorLineDefaults.Weight, 1);
    EXPECT_EQ(t.Open("EURUSD")->StudyDB->HorLineDefaults.Weight, 3);
}

// Weights from a damaged settings file or drawing block are held to the weight box's 0 to 20: a pen of
// any width would overflow the strip the chart redraws around a line.
TEST(HorLineDialog, WeightsFromFilesAreHeldToTheWeightBox)
{
    TDialogFixture t;
    const struct
    {
        // The value is 64-bit so the smallest int can be written as -2147483647 - 1 without
        // overflowing a literal before the cast.
        qint64 Value;
        int Weight;
    } cases[] = {{2147483647, 20}, {-2147483647 - 1, 0}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        {
            // The block ends the TIniFile before the new window reads the file, so the window sees
            // the written weights.
            TIniFile ini(t.Fx.Home.File("KL_setup.ini"));
            ini.WriteInteger("HorLineDef", "Weight", static_cast<int>(c.Value));
            ini.WriteInteger("StockStudyDef", "Weight", static_cast<int>(c.Value));
        }
        // A fresh window reads both defaults from the file; each weight outside 0 to 20 comes back
        // clamped to that range.
        auto form = t.Open("EURUSD");
        EXPECT_EQ(form->StudyDB->HorLineDefaults.Weight, c.Weight);
        EXPECT_EQ(form->StudyDB->StudyDefaults.Weight, c.Weight);
        THorline* line = form->StudyDB->AddHorLine("EURUSD.close", 4, 1.2);
        line->Draw();
        // Redrawing and grabbing with the clamped weight must still give an image.
        form->Redraw(true);
        EXPECT_FALSE(form->grab().isNull());

        // The same weight in a chart's drawing block.
        line->Weight = static_cast<int>(c.Value);
        TIPString block;
        // A save and reload of the drawing block puts the weight through the same clamp as the
        // settings file does.
        form->StudyDB->SaveTo(block);
        form->StudyDB->LoadFrom(block);
        ASSERT_EQ(form->StudyDB->Count(), 1);
        EXPECT_EQ(form->StudyDB->Items().front()->Weight, c.Weight);
        form->Redraw(true);
        EXPECT_FALSE(form->grab().isNull());
    }
}

// A new line takes the weight and ShowPrice from the store's defaults, not from the dialog's
// weight box.
TEST(HorLineDialog, ANewLineTakesTheChosenColourAndTheDefaultsLook)
{
    TDialogFixture t;
    t.Form->StudyDB->HorLineDefaults.Weight = 4;
    t.Form->StudyDB->HorLineDefaults.ShowPrice = true;
    THorLineParamForm& d = *t.Form->HorLineDialog();
    // A new line offers 0xFFFF as the starting colour.
    d.ChooseColor = [](TColor start, TColor& chosen) {
        EXPECT_EQ(start, 0xFFFFu);
        chosen = 0xFF0000;
        return true;
    };
    // A null line means a new line: the symbol box is enabled, holds the chart's one symbol and
    // starts with nothing chosen.
    d.Setup(t.Form->StudyDB.get(), nullptr);
    d.show();
    EXPECT_TRUE(d.CBSymb->isEnabled());
    EXPECT_EQ(d.CBSymb->count(), 1);
    EXPECT_EQ(d.CBSymb->currentIndex(), -1);
    EXPECT_EQ(d.UDObjectWeight->value(), 4);
    // No symbol, or no price: nothing happens.
    d.Price->setText("1.15");
    // With no symbol chosen, OK does nothing and returns false even though the price is valid.
    EXPECT_FALSE(d.BtnOKClick());
    d.CBSymb->setCurrentIndex(0);
    // A price that is not a number: the conversion error is shown and nothing changes.
    d.Price->setText("abc");
    EXPECT_FALSE(d.BtnOKClick());
    EXPECT_EQ(t.Form->StudyDB->Count(), 0);
    // The conversion error is read from the dialog's visible message boxes, which are closed so
    // they do not stay open after the test.
    QStringList shown;
    for (QMessageBox* box : d.findChildren<QMessageBox*>())
        if (box->isVisible()) {
            shown << box->text();
            box->close();
        }
    EXPECT_EQ(shown, QStringList{"'abc' is not a valid floating point value"});
    EXPECT_TRUE(d.isVisible());
    d.UDObjectWeight->setValue(9); // not the new line's: it takes the defaults
    d.BtnColor->click();
    d.Price->setText("1.15");
    EXPECT_TRUE(d.BtnOKClick());
    ASSERT_EQ(t.Form->StudyDB->Count(), 1);
    // Items holds base objects; the cast checks that the new item really is a horizontal line.
    auto* line = dynamic_cast<THorline*>(t.Form->StudyDB->Items()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Color, 0xFF0000u);
    EXPECT_EQ(line->Weight, 4);
    EXPECT_TRUE(line->ShowPrice);
    EXPECT_EQ(line->Series, "EURUSD.close");
    // After OK the dialog is bound to the line it created, so a later OK edits that line instead
    // of adding another.
    EXPECT_EQ(d.Line, line);
    EXPECT_NE(t.Drawn(line->Key), nullptr);

    // Cancel on a new line creates nothing.
    d.Setup(t.Form->StudyDB.get(), nullptr);
    // The dialog is set up again for a new line without being hidden, and Cancel leaves the store
    // with its one line.
    d.CBSymb->setCurrentIndex(0);
    d.Price->setText("1.16");
    d.BtnCancel->click();
    EXPECT_EQ(t.Form->StudyDB->Count(), 1);
}

// The dialog is modeless, so removing its line from the store must hide it and clear its Line
// pointer.
TEST(HorLineDialog, ADeletedLineOrAClosedChartClosesTheModelessDialog)
{
    TDialogFixture t;
    THorline* line = t.Line(1.2);
    t.Form->ClickedKey = line->Key;
    t.Form->ShowHorLineProperties();
    THorLineParamForm* d = t.Form->HorLineDialog();
    ASSERT_TRUE(d->isVisible());
    ASSERT_EQ(d->Line, line);
    t.Form->StudyDB->Remove(line->Key);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->Line, nullptr);
    // With no line bound, Cancel must not touch the removed line.
    d->BtnCancelClick(); // nothing left to touch

    // A line dialog whose store goes (the store is dropped with its chart) lets go of it.
    THorline* second = t.Line(1.21);
    // A dialog with no chart window of its own, bound to a store that lives only for the inner
    // block.
    THorLineParamForm alone(&t.Fx.Host, nullptr);
    {
        // When the block ends the store is destroyed, and the dialog lets go of both Store and
        // Line and hides.
        auto store = std::make_unique<TStudyDB>(&t.Chart(), t.Fx.Home.File("KL_setup.ini"));
        THorline* mine = store->AddHorLine("EURUSD.close", 4, 1.3);
        alone.Setup(store.get(), mine);
        alone.show();
    }
    EXPECT_FALSE(alone.isVisible());
    EXPECT_EQ(alone.Store, nullptr);
    EXPECT_EQ(alone.Line, nullptr);
    // With no store left, OK applies nothing and returns false.
    EXPECT_FALSE(alone.BtnOKClick());
    (void)second;
}

// The manager lists the store's horizontal lines in a grid and opens its line dialog for New and
// Edit; deletion is confirmed through ConfirmDelete.
TEST(HorLineManager, GridListsTheLinesAndNewEditDeleteGoThroughTheDialog)
{
    TDialogFixture t;
    THorlineManagerForm& m = *t.Form->HorLineManager();
    bool answer = false;
    // The stub answers with whatever answer holds at each click, so the same test checks both No
    // and Yes.
    m.ConfirmDelete = [&] { return answer; };
    t.Form->ShowHorLineManager();
    ASSERT_TRUE(m.isVisible());
    // An empty store still shows one row, and Edit and Delete on it open nothing.
    EXPECT_EQ(m.SGHorlines->rowCount(), 1);
    m.BtnEdit->click();
    m.BtnDelete->click();
    EXPECT_FALSE(m.LineDialog->isVisible());

    // New: the line dialog, a symbol and a price, OK: the grid shows the line.
    m.BtnNew->click();
    ASSERT_TRUE(m.LineDialog->isVisible());
    m.LineDialog->CBSymb->setCurrentIndex(0);
    m.LineDialog->Price->setText("1.23456");
    m.LineDialog->BtnOK->click();
    EXPECT_FALSE(m.LineDialog->isVisible());
    ASSERT_EQ(m.SGHorlines->rowCount(), 1);
    EXPECT_EQ(m.SGHorlines->item(0, 0)->text(), "EURUSD");
    // The price column uses the same text as HorLinePriceText with the line's own digits.
    EXPECT_EQ(m.SGHorlines->item(0, 1)->text(), HorLinePriceText(1.23456, m.Lines[0]->Digits));
    // Study lines of the store are not listed.
    t.Form->StudyDB->AddStudy(stTrendLine, "Study 5", "EURUSD.close");
    // Only the horizontal lines are listed, so after one more line and a trend study the grid has
    // two rows.
    t.Line(1.3);
    // The grid is not refreshed by store changes, so the lines are collected and the grid filled
    // again by hand.
    m.CollectLines();
    m.FillGrid();
    EXPECT_EQ(m.SGHorlines->rowCount(), 2);

    // Edit the first row: a new price.
    m.SGHorlines->setCurrentCell(0, 0);
    m.BtnEdit->click();
    ASSERT_TRUE(m.LineDialog->isVisible());
    m.LineDialog->Price->setText("1.25");
    m.LineDialog->BtnOK->click();
    EXPECT_DOUBLE_EQ(m.Lines[0]->Price, 1.25);

    // Delete answered No keeps it; Yes takes it from chart and store.
    m.SGHorlines->setCurrentCell(0, 0);
    m.BtnDelete->click();
    // Answered No, the line stays in the manager's list.
    EXPECT_EQ(m.Lines.size(), 2u);
    answer = true;
    const AnsiString key = m.Lines[0]->Key;
    m.BtnDelete->click();
    EXPECT_EQ(m.Lines.size(), 1u);
    EXPECT_EQ(t.Form->StudyDB->Find(key), nullptr);
    EXPECT_EQ(t.Drawn(key), nullptr);
    m.BtnClose->click();
}

// Edit and Delete act only on a selected row, not on the current cell alone.
TEST(HorLineManager, EditAndDeleteActOnTheHighlightedLineOnly)
{
    TDialogFixture t;
    const AnsiString first = t.Line(1.1)->Key;
    const AnsiString second = t.Line(1.2)->Key;
    THorlineManagerForm& m = *t.Form->HorLineManager();
    m.ConfirmDelete = [] { return true; };
    t.Form->ShowHorLineManager();
    ASSERT_EQ(m.SGHorlines->rowCount(), 2);

    // The grid made its first row current on taking the focus, without highlighting it: nothing to act on.
    m.SGHorlines->setFocus();
    // NoUpdate makes the cell current without selecting it, as the grid does when it takes focus.
    m.SGHorlines->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    m.BtnDelete->click();
    m.BtnEdit->click();
    EXPECT_FALSE(m.LineDialog->isVisible());
    EXPECT_EQ(t.Form->StudyDB->Count(), 2);

    // The second line edited stays the highlighted row; Delete then takes that one.
    m.SGHorlines->selectRow(1);
    m.BtnEdit->click();
    ASSERT_TRUE(m.LineDialog->isVisible());
    m.LineDialog->Price->setText("1.25");
    m.LineDialog->BtnOK->click();
    // After the edit, exactly one range stays selected and its row shows the new price, so Delete
    // takes the edited line.
    const QList<QTableWidgetSelectionRange> ranges = m.SGHorlines->selectedRanges();
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(m.SGHorlines->item(ranges.front().topRow(), 1)->text(), "1.2500");
    m.BtnDelete->click();
    EXPECT_EQ(t.Form->StudyDB->Find(second), nullptr);
    EXPECT_NE(t.Form->StudyDB->Find(first), nullptr);
    // Once its row is deleted, nothing stays selected for a second Delete to act on.
    EXPECT_TRUE(m.SGHorlines->selectedRanges().isEmpty());
    m.BtnClose->click();
}

// The headers speak the interface language, as the line dialog's labels do: a Russian manager once
// read "Symbol" and "Price".
TEST(HorLineManager, TheHeadersSpeakTheInterfaceLanguage)
{
    // A line is drawn so that the grid has rows while the headers are checked in both languages.
    TDialogFixture t;
    t.Line(1.1);
    TTempHome home; // no settings file: Russian
    TLanManager russian(home.Path());
    TLanManager* saved = LanManager;
    // The same manager is built under the language in force and under Russian; the button text
    // shows which one is in force.
    for (TLanManager* lan : {saved, &russian}) {
        LanManager = lan;
        THorLineParamForm dialog(&t.Fx.Host, nullptr);
        THorlineManagerForm m(&t.Fx.Host, &dialog, nullptr);
        // The store is set directly, as there is no chart window command here to bind it.
        m.Store = t.Form->StudyDB.get();
        m.show();
        EXPECT_EQ(m.BtnDelete->text() == "Delete", lan != &russian); // the language in force
        const bool english = lan != &russian;
        EXPECT_EQ(m.SGHorlines->horizontalHeaderItem(0)->text(), english ? "Symbol" : "Символ");
        EXPECT_EQ(m.SGHorlines->horizontalHeaderItem(1)->text(), english ? "Price" : "Цена");
        m.close();
    }
    // LanManager is global, so it is put back for the tests that follow.
    LanManager = saved;
}

TEST(HorLineDialog, APriceThatIsNoNumberIsToldInTheInterfaceLanguage)
{
    TDialogFixture t;
    TTempHome home; // no settings file: Russian
    TLanManager russian(home.Path());
    TLanManager* saved = LanManager;
    LanManager = &russian;
    // The dialog is built after the switch, so its error message comes in Russian.
    THorLineParamForm& d = *t.Form->HorLineDialog();
    d.Setup(t.Form->StudyDB.get(), nullptr);
    d.show();
    d.CBSymb->setCurrentIndex(0);
    d.Price->setText("1.1x");
    EXPECT_FALSE(d.BtnOKClick());
    QStringList shown;
    for (QMessageBox* box : d.findChildren<QMessageBox*>())
        if (box->isVisible()) {
            shown << box->text();
            box->close();
        }
    EXPECT_EQ(shown, QStringList{QString::fromUtf8("'1.1x' не является допустимым числом с плавающей точкой")});
    d.close();
    // LanManager is put back after the dialog is closed.
    LanManager = saved;
}

TEST(HorLineDialog, PriceTextFollowsTheLinesDigits)
{
    EXPECT_EQ(HorLinePriceText(1.23456, 4), "1.2346");
    EXPECT_EQ(HorLinePriceText(1.23456, 2), "1.23");
    // Halves round up at zero digits: 98.5 gives 99.
    EXPECT_EQ(HorLinePriceText(98.5, 0), "99");
}

TEST(ObjectProperties, LayoutByKindAndExtensionBits)
{
    TDialogFixture t;
    TGraphForm& f = *t.Form;
    // Each study is drawn on the chart first, and ReadFromChart then copies its look into the
    // store's entry.
    f.Chart().DrawStudy(stTrendLine, 0, 1.1, 5, 1.2, 20, "Study 1");
    f.StudyDB->AddStudy(stTrendLine, "Study 1", "EURUSD.close")->ReadFromChart();
    f.Chart().DrawStudy(stFibonacciFan, 0, 1.1, 5, 1.2, 20, "Study 2");
    f.StudyDB->AddStudy(stFibonacciFan, "Study 2", "EURUSD.close")->ReadFromChart();

    TGraphObjectProp& d = *f.ObjectPropDialog();
    f.ClickedKey = "Study 2";
    f.ClickedType = otLineStudy;
    // With ClickedType set to a line study, this command opens the object properties dialog rather
    // than the horizontal-line dialog.
    f.ShowHorLineProperties();
    ASSERT_TRUE(d.isVisible());
    // As tall as its controls: the buttons close the dialog, with no empty band below them.
    const auto below = [&d] { return d.height() - d.BtnCancel->mapTo(&d, QPoint(0, d.BtnCancel->height())).y(); };
    EXPECT_LE(below(), 12);
    const int lineHeight = d.height();
    // The fan shows neither Duplicate nor the extension group; the trend line shows both.
    EXPECT_FALSE(d.BtnDuble->isVisible());
    EXPECT_FALSE(d.GroupBox2->isVisible());
    EXPECT_TRUE(d.GroupBox1->isVisible());
    d.BtnCancel->click();

    f.ClickedKey = "Study 1";
    f.ShowHorLineProperties();
    EXPECT_EQ(d.height(), lineHeight + 47) << "the trend line's group is 47 pixels taller";
    EXPECT_LE(below(), 12);
    EXPECT_TRUE(d.BtnDuble->isVisible());
    EXPECT_TRUE(d.GroupBox2->isVisible());
    // Forward sets 0x10 and backward adds 0x20, giving 0x30; dash index 2 then sits in the low
    // bits, giving 0x32.
    d.ChBForward->setChecked(true);
    EXPECT_EQ(f.Chart().ObjectStyle(otLineStudy, "Study 1"), 0x10);
    d.ChBBackward->setChecked(true);
    EXPECT_EQ(f.Chart().ObjectStyle(otLineStudy, "Study 1"), 0x30);
    d.CBObjectStyle->setCurrentIndex(2);
    EXPECT_EQ(f.Chart().ObjectStyle(otLineStudy, "Study 1"), 0x32);
    // OK: the store reads the look back; the text goes to the object.
    d.WinObjectText->setPlainText("support");
    // On OK the store takes the style back from the chart, and the typed text goes to the chart
    // object.
    d.BtnOK->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(f.StudyDB->Find("Study 1")->Style, 0x32);
    EXPECT_EQ(f.Chart().ObjectText(otLineStudy, "Study 1"), "support");
}

TEST(ObjectProperties, CancelRestoresAndDuplicatesStay)
{
    TDialogFixture t;
    TGraphForm& f = *t.Form;
    f.Chart().DrawStudy(stTrendLine, 0, 1.1, 5, 1.2, 20, "Study 1");
    TStockStudy* s = f.StudyDB->AddStudy(stTrendLine, "Study 1", "EURUSD.close");
    f.Chart().SetObjectColor(otLineStudy, "Study 1", 0x00FF00);
    f.Chart().SetObjectWeight(otLineStudy, "Study 1", 2);
    f.Chart().SetObjectStyle(otLineStudy, "Study 1", 1);
    // The store's entry reads the look set on the chart, and Cancel must return both the chart and
    // the store to it.
    s->ReadFromChart();
    TGraphObjectProp& d = *f.ObjectPropDialog();
    d.ChooseColor = [](TColor, TColor& chosen) {
        chosen = 0x123456;
        return true;
    };
    f.ClickedKey = "Study 1";
    f.ClickedType = otLineStudy;
    f.ShowHorLineProperties();
    d.BtnColor->click();
    d.UDObjectWeight->setValue(7);
    d.CBObjectStyle->setCurrentIndex(3);
    EXPECT_EQ(f.Chart().ObjectColor(otLineStudy, "Study 1"), 0x123456u);
    EXPECT_EQ(f.Chart().ObjectWeight(otLineStudy, "Study 1"), 7);
    // Each Duplicate click adds a study that Cancel does not take back: three in the store, all
    // three drawn.
    d.BtnDuble->click();
    d.BtnDuble->click();
    d.BtnCancel->click();
    EXPECT_EQ(f.Chart().ObjectColor(otLineStudy, "Study 1"), 0x00FF00u);
    EXPECT_EQ(f.Chart().ObjectWeight(otLineStudy, "Study 1"), 2);
    EXPECT_EQ(f.Chart().ObjectStyle(otLineStudy, "Study 1"), 1);
    EXPECT_EQ(s->Color, 0x00FF00u);
    EXPECT_EQ(f.StudyDB->Count(), 3);
    int onChart = 0;
    for (const auto& study : f.StudyDB->Items())
        onChart += f.Chart().FindObject(otLineStudy, study->Key) != nullptr;
    EXPECT_EQ(onChart, 3);
}

TEST(ObjectProperties, AsDefaultReachesEveryChartWindow)
{
    TDialogFixture t;
    auto other = t.Open("EURUSD");
    // The host makes every chart read the defaults again, as the main window does.
    struct THost : THostDouble
    {
        std::vector<TGraphForm*> Charts;
        void ApplyStudyDefaultsToCharts() override
        {
            for (TGraphForm* c : Charts)
                c->ReloadStudyDefaults();
        }
    };
    THost host;
    // The host shares the fixture's home, so every window reads the same settings file.
    host.Home = t.Fx.Host.Home;
    host.Charts = {t.Form.get(), other.get()};
    TGraphForm& f = *t.Form;
    f.Chart().DrawStudy(stGannFan, 0, 1.1, 5, 1.2, 20, "Study 1");
    f.Chart().SetObjectColor(otLineStudy, "Study 1", 0x0000FF);
    f.Chart().SetObjectStyle(otLineStudy, "Study 1", 2);
    f.Chart().SetObjectWeight(otLineStudy, "Study 1", 3);
    // Fields are set by hand in place of a chart window's command, so that this host receives the
    // call.
    TGraphObjectProp d(&host, nullptr);
    d.Chart = &f.Chart();
    d.Store = f.StudyDB.get();
    d.Key = "Study 1";
    d.Kind = otLineStudy;
    d.show();
    d.ChBDefault->setChecked(true);
    d.BtnOK->click();
    for (TGraphForm* c : host.Charts) {
        EXPECT_EQ(c->StudyDB->StudyDefaults.Color, 0x0000FFu);
        EXPECT_EQ(c->StudyDB->StudyDefaults.Style, 2);
        EXPECT_EQ(c->StudyDB->StudyDefaults.Weight, 3);
        // Each window's chart also takes the default colour as its LineColor.
        EXPECT_EQ(c->Chart().LineColor, 0x0000FFu);
    }
}

TEST(ObjectProperties, TextObjectsChangeTheControlsFontAndCancelPutsItBack)
{
    TDialogFixture t;
    TGraphForm& f = *t.Form;
    f.Chart().DrawTrendLine(0, 1.1, 5, 1.1, 20, "Text 1");
    TGraphObjectProp& d = *f.ObjectPropDialog();
    // Stands in for the font picker: it checks that the current font is offered and returns
    // another one.
    d.ChooseFont = [](const QString& name, int tenths, QString& chosenName, int& chosenTenths) {
        EXPECT_EQ(name, "Arial");
        EXPECT_EQ(tenths, 100);
        chosenName = "Courier";
        chosenTenths = 140;
        return true;
    };
    d.Chart = &f.Chart();
    d.Store = f.StudyDB.get();
    d.Key = "Text 1";
    d.Kind = 504;
    d.show();
    // A text object shows the font button and hides As Default.
    EXPECT_TRUE(d.BtnFont->isVisible());
    EXPECT_FALSE(d.ChBDefault->isVisible());
    d.BtnFont->click();
    EXPECT_EQ(f.Chart().TextAreaFontName, "Courier");
    EXPECT_EQ(f.Chart().TextAreaFontSize, 140);
    d.BtnCancel->click();
    // Cancel puts back the font name and size the chart held before.
    EXPECT_EQ(f.Chart().TextAreaFontName, "Arial");
    EXPECT_EQ(f.Chart().TextAreaFontSize, 100);
}
