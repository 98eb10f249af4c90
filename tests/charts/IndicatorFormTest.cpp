/*
 * Tests the indicator editor dialog, the indicator list window and the colour settings form
 * against a reference chart built the way the chart window builds it. The fixture wires the editor
 * to the fixture's manager and replaces URL opening with a no-op, and the list window is built
 * over that same editor. Tests fill the editor's rows, click OK or Cancel, and then check the
 * manager's items, the model's series, objects and colours, and the computed lines against the
 * reference computation. Message boxes are answered by a zero-delay timer, so tests that expect a
 * refusal do not block on the box.
 */
#include "IndicatorReferenceChart.h"
#include "charts/indicators/IndicatorForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace indref;

// A chart model built as the chart window builds it, with the reference bars, and the dialogs on it.
struct IndicatorDialogs : ::testing::Test, TReferenceChart
{
    TEditIndicatorForm Editor;
    // Members are initialised in declaration order, so Editor already exists when List receives
    // its address.
    TIndicatorForm List{&Editor};
    QString LastMessage;

    IndicatorDialogs()
    {
        Editor.Manager = &Manager;
        // Help clicks open nothing unless a test installs its own handler.
        Editor.OpenUrl = [](const QString&) {};
    }

    // Runs f and answers the message box it opens, keeping its text.
    template <class F>
    auto AnsweringMessages(F f)
    {
        // A zero-delay timer runs only when an event loop turns, such as the one a message box
        // starts, so it finds a box that f has opened. It accepts every visible box and keeps the
        // text of the last one. If no box appears, LastMessage is left unchanged.
        QTimer::singleShot(0, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    LastMessage = box->text();
                    box->accept();
                }
        });
        return f();
    }

    // at() throws on a bad row index, so the test fails instead of reading past the end. Edit or
    // List may be null on rows of other kinds.
    QLineEdit* EditOf(int row) { return Editor.Rows.at(static_cast<std::size_t>(row)).Edit; }
    QComboBox* ListOf(int row) { return Editor.Rows.at(static_cast<std::size_t>(row)).List; }

    // A new indicator through the editor: its edit boxes take the texts in order, then OK.
    bool AddThroughEditor(int id, std::initializer_list<const char*> edits, const char* maType = nullptr)
    {
        Editor.OpenNew(id, FindIndicatorInfo(id)->Name);
        // Texts go to the rows that have edit boxes, in order. Extra texts are ignored, and rows
        // beyond the texts keep their defaults, so MACD with {"8", "4", "3"} fills its first three
        // edit rows.
        auto it = edits.begin();
        for (auto& row : Editor.Rows) {
            if (row.Edit && it != edits.end())
                row.Edit->setText(*it++);
            // When maType is given, it is applied to every row whose list holds moving-average
            // types.
            if (row.List && row.Param->ListKind == plMaTypes && maType)
                row.List->setCurrentText(maType);
        }
        // Returns false when validation refuses the parameters, and then nothing is added.
        return Editor.BtnOKClick();
    }

    void ExpectReference(int id, const char* props, const AnsiString& key)
    {
        // Compares the model's lines under key with the reference lines computed from the props
        // description.
        ExpectReferenceLines(Model, id, props, key);
    }
};

TEST_F(IndicatorDialogs, ANewMovingAverageShowsItsThreeRows)
{
    Editor.OpenNew(0, "Simple Moving Average");
    ASSERT_EQ(Editor.Rows.size(), 3u);
    EXPECT_EQ(Editor.windowTitle(), "Simple Moving Average");
    // The hidden line series is left out of the series choices.
    EXPECT_EQ(ListOf(0)->currentText(), "EURUSD.close"); // the fourth series
    EXPECT_EQ(ListOf(0)->findText("EURUSD.line"), -1);
    EXPECT_EQ(EditOf(1)->text(), "14");
    EXPECT_EQ(Editor.Rows[2].Color, 0x0000FF);
    EXPECT_EQ(Editor.Rows[2].Label->text(), "Color");
    EXPECT_EQ(Editor.height(), 26 * 2 + 129);
    // A cancelled new indicator gives its colour back to the palette.
    Editor.BtnCancelClick();
    EXPECT_TRUE(Editor.Rows.empty());
    // The RSI opened after the cancel receives the same first palette colour, which shows the
    // cancelled indicator returned its colour.
    Editor.OpenNew(54, "RSI");
    EXPECT_EQ(Editor.Rows[2].Color, 0x0000FF);
    ASSERT_NE(Editor.Rows[3].Check, nullptr);
    EXPECT_TRUE(Editor.Rows[3].Check->isChecked());
    EXPECT_EQ(Editor.Rows[3].Check->text(), "Secondary lines");
    EXPECT_EQ(Editor.Rows[4].Label->text(), "Secondary lines");
    EXPECT_EQ(Editor.Rows[4].Color, LevelLineColor);
}

TEST_F(IndicatorDialogs, ParameterLabelsSpeakTheInterfaceLanguageWhereTheTextTableHasTheWord)
{
    // Williams %R: Symbol, Periods, Color, then the secondary lines.
    Editor.Text = [](int slot, const QString& english) {
        switch (slot) {
        case 69: return QStringLiteral("Символ");
        case 199: return QStringLiteral("Цвет");
        default: return english;
        }
    };
    Editor.OpenNew(8, "Williams %R");
    ASSERT_GE(Editor.Rows.size(), 3u);
    EXPECT_EQ(Editor.Rows[0].Label->text(), QStringLiteral("Символ"));
    EXPECT_EQ(Editor.Rows[1].Label->text(), QStringLiteral("Periods")); // no word in the table
    EXPECT_EQ(Editor.Rows[2].Label->text(), QStringLiteral("Цвет"));
    Editor.BtnCancelClick();
    Editor.Text = nullptr;
}

TEST_F(IndicatorDialogs, RsiMacdAndBollingerBandsPlacedThroughTheEditor)
{
    ASSERT_TRUE(AddThroughEditor(54, {"5"}));
    ASSERT_TRUE(AddThroughEditor(19, {"8", "4", "3"}));
    ASSERT_TRUE(AddThroughEditor(42, {"5", "2"}, "Simple"));
    // Last is the index of the newest item, so 2 means three indicators were added.
    ASSERT_EQ(Manager.Last, 2);
    EXPECT_EQ(Manager.Items[0].Key, "RSI  ");
    EXPECT_EQ(Manager.Items[1].Key, "MACD  ");
    EXPECT_EQ(Manager.Items[2].Key, "Bollinger  ");
    // Extra line names are the key, a space and a suffix, and level-line objects follow the same
    // pattern with line0.
    for (const char* line : {"RSI  ", "MACD  ", "MACD   Signal", "Bollinger   Top", "Bollinger  ", "Bollinger   Bottom"})
        EXPECT_NE(Model.FindSeries(line), nullptr) << line;
    EXPECT_NE(Model.FindObject(otLineStudy, "RSI   line0"), nullptr);
    EXPECT_NE(Model.FindObject(otLineStudy, "MACD   line0"), nullptr);
    // Bollinger lines stay on the price panel, while MACD gets a separate panel created after
    // RSI's.
    EXPECT_EQ(Model.GetPanelBySeriesName("Bollinger   Top"), 0);
    EXPECT_GT(Model.GetPanelBySeriesName("MACD  "), Model.GetPanelBySeriesName("RSI  "));
    ExpectReference(54, "s:EURUSD.close;i:5", "RSI  ");
    ExpectReference(19, "s:EURUSD;i:8;i:4;i:3", "MACD  ");
    ExpectReference(42, "s:EURUSD.close;i:5;i:2;i:0", "Bollinger  ");
    // Each new indicator took the palette's next colours.
    EXPECT_EQ(Model.SeriesColor("RSI  "), 0x0000FFu);
    EXPECT_EQ(Model.SeriesColor("MACD  "), 0xFFC000u);
    EXPECT_EQ(Model.SeriesColor("MACD   Signal"), 0xC0FF00u);

    // Editing: a changed parameter recomputes the lines; Cancel after a live colour brings the old one back.
    Editor.OpenEdit(54, "RSI", "RSI  ");
    EXPECT_EQ(EditOf(1)->text(), "5");
    // OK stores 9 in property 2, as the next check shows.
    EditOf(1)->setText("9.7"); // an integer typed with decimals is cut
    ASSERT_TRUE(Editor.BtnOKClick());
    EXPECT_EQ(Control.IndPropInt("RSI  ", 2), 9);
    // A non-zero value at record 29 shows that the lines were recomputed after the edit.
    EXPECT_NE(Model.Value("RSI  ", 29), 0);
    Editor.OpenEdit(54, "RSI", "RSI  ");
    Editor.ChooseColor = [](int, int& chosen) {
        chosen = 0x00AA00;
        return true;
    };
    // A colour choice and the secondary-lines check box both reach the chart at once, before OK.
    Editor.Rows[2].Button->click();
    EXPECT_EQ(Model.SeriesColor("RSI  "), 0x00AA00u); // live
    Editor.Rows[3].Check->click();
    EXPECT_EQ(Model.FindObject(otLineStudy, "RSI   line0")->Style, 5);
    // Cancel restores the colour and the level-line style from before this edit, but keeps the
    // period saved by the earlier OK.
    Editor.BtnCancelClick();
    EXPECT_EQ(Model.SeriesColor("RSI  "), 0x0000FFu);
    EXPECT_EQ(Model.FindObject(otLineStudy, "RSI   line0")->Style, 1);
    EXPECT_EQ(Control.IndPropInt("RSI  ", 2), 9);
}

TEST_F(IndicatorDialogs, OkRefusesEmptyNegativeAndMacdSignalEqualToShortCycle)
{
    Editor.OpenNew(0, "Simple Moving Average");
    EditOf(1)->clear();
    // This refusal runs without the answering helper, so an empty field must be refused without
    // opening a message box.
    EXPECT_FALSE(Editor.BtnOKClick());
    EXPECT_EQ(Manager.Last, -1);
    EditOf(1)->setText("-3");
    EXPECT_FALSE(AnsweringMessages([&] { return Editor.BtnOKClick(); }));
    EXPECT_EQ(LastMessage, "Indicator's parameters must be greater or equal to zero");
    EditOf(1)->setText("abc");
    EXPECT_FALSE(AnsweringMessages([&] { return Editor.BtnOKClick(); }));
    Editor.BtnCancelClick();

    Editor.OpenNew(19, "MACD");
    EditOf(2)->setText("9");
    EditOf(3)->setText("9");
    // With the signal and short cycle both set to 9, the editor refuses and adds nothing.
    EXPECT_FALSE(AnsweringMessages([&] { return Editor.BtnOKClick(); }));
    EXPECT_EQ(LastMessage, "Signal Periods cannot be the same as Short Cycle");
    EXPECT_EQ(Manager.Last, -1);
    Editor.BtnCancelClick();
}

TEST_F(IndicatorDialogs, MovingAverageTypesTravelAsTheirValues)
{
    ASSERT_TRUE(AddThroughEditor(42, {"5", "2"}, "Weighted"));
    // The Weighted choice is stored in property 4 as 7, and reopening the editor maps 7 back to
    // its text, so OK with no change keeps 7.
    EXPECT_EQ(Control.IndPropInt("Bollinger  ", 4), 7);
    ExpectReference(42, "s:EURUSD.close;i:5;i:2;i:7", "Bollinger  ");
    Editor.OpenEdit(42, "Bollinger Bands", "Bollinger  ");
    EXPECT_EQ(ListOf(3)->currentText(), "Weighted");
    ASSERT_TRUE(Editor.BtnOKClick());
    EXPECT_EQ(Control.IndPropInt("Bollinger  ", 4), 7);
}

TEST_F(IndicatorDialogs, HelpPagesOpenOnlyAsWebAddresses)
{
    struct TCase
    {
        int Index;
        const char* Page;
    } cases[] = {{0, "0"}, {1, "1"}, {2, "1"}, {15, "14"}, {16, "18"}, {18, "18"}, {19, "14"}, {60, "55"}};
    for (const TCase& c : cases) {
        Editor.HelpIndex = c.Index;
        EXPECT_TRUE(Editor.HelpUrl().endsWith(QString("/bv_doc/indicators.html?indid=") + c.Page)) << c.Index;
    }
    QStringList opened;
    Editor.OpenUrl = [&](const QString& url) { opened << url; };
    // Of the three help servers used, only the default one produces an address that is opened, so
    // exactly one https URL is recorded.
    Editor.BtnHelpClick();
    Editor.HelpServer = "file:///etc";
    Editor.BtnHelpClick();
    Editor.HelpServer = "javascript:alert(1)//";
    Editor.BtnHelpClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith("https://"));
}

TEST_F(IndicatorDialogs, TheListAddsEditsAndDeletesTheChartsIndicators)
{
    List.Bind(&Manager, nullptr);
    List.show();
    EXPECT_TRUE(List.windowFlags() & Qt::WindowStaysOnTopHint);
    // The list offers 61 names, sorted without regard to case, and none is selected at first.
    ASSERT_EQ(List.LBAvailableIndicators->count(), 61);
    // Sorted as a list box sorts: without regard to case.
    for (int i = 1; i < 61; ++i)
        EXPECT_LE(List.LBAvailableIndicators->item(i - 1)->text().compare(List.LBAvailableIndicators->item(i)->text(), Qt::CaseInsensitive), 0);
    EXPECT_EQ(List.LBAvailableIndicators->currentRow(), -1);
    int shown = 0;
    // The editor is never shown. The replacement counts each request and answers with OK straight
    // away.
    List.ShowEditor = [&](TEditIndicatorForm& e) {
        ++shown;
        e.BtnOKClick();
    };
    List.BtnNew->click(); // no name chosen
    EXPECT_EQ(shown, 0);

    for (const char* name : {"RSI", "MACD"}) {
        const auto items = List.LBAvailableIndicators->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        List.LBAvailableIndicators->setCurrentItem(items[0]);
        List.BtnAdd->click();
    }
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(List.LBSelectedIndicators->count(), 2);
    EXPECT_EQ(List.LBSelectedIndicators->item(0)->text(), "RSI  ");
    EXPECT_EQ(List.LBSelectedIndicators->item(1)->text(), "MACD  ");

    // Editing the first MACD: the help page is the name's place among the sorted names.
    List.LBSelectedIndicators->setCurrentRow(1);
    List.ShowEditor = [&](TEditIndicatorForm& e) { e.BtnCancelClick(); };
    List.BtnEdit->click();
    // The help index is the indicator name's row in the sorted list of available names.
    EXPECT_EQ(Editor.HelpIndex, List.LBAvailableIndicators->row(List.LBAvailableIndicators->findItems("MACD", Qt::MatchExactly)[0]));

    List.LBSelectedIndicators->setCurrentRow(0);
    List.BtnDelete->click();
    EXPECT_EQ(Model.FindSeries("RSI  "), nullptr);
    ASSERT_EQ(List.LBSelectedIndicators->count(), 1);
    EXPECT_EQ(List.LBSelectedIndicators->item(0)->text(), "MACD  ");

    // Closed, the window reaches no chart: nothing it is asked afterwards touches the indicators.
    List.BtnClose->click();
    EXPECT_FALSE(List.isVisible());
    List.LBSelectedIndicators->addItem("MACD  ");
    List.LBSelectedIndicators->setCurrentRow(0);
    List.BtnDelete->click();
    EXPECT_EQ(Manager.Last, 0);
}

TEST_F(IndicatorDialogs, TheColourDialogGoesBackOnCanel)
{
    ASSERT_TRUE(AddThroughEditor(54, {"5"}));
    TIndColorSettingForm colour;
    colour.Open(&Control, "RSI  ");
    int next = 0x111111;
    // Each click takes the next colour in the sequence 0x111111, 0x222222, 0x333333. The counter
    // keeps going across the two openings.
    colour.ChooseColor = [&](int, int& chosen) {
        chosen = next;
        next += 0x111111;
        return true;
    };
    colour.Button1->click();
    EXPECT_EQ(Model.SeriesColor("RSI  "), 0x111111u);
    colour.Button1->click();
    EXPECT_EQ(Model.SeriesColor("RSI  "), 0x222222u);
    // Cancel restores the colour the series had when the form was opened, however many live
    // changes came before it.
    colour.BtnCanel->click();
    EXPECT_EQ(Model.SeriesColor("RSI  "), 0x0000FFu);

    colour.Open(&Control, "RSI  ");
    colour.Button1->click();
    // OK keeps the colour chosen during this opening, which is the third value in the sequence.
    colour.BtnOK->click();
    EXPECT_EQ(Model.SeriesColor("RSI  "), 0x333333u);
}

} // namespace
