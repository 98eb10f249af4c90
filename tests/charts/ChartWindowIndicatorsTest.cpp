// The indicators of a real chart window: added, edited, coloured and removed through the program's list
// window, parameter editor and colour dialog, with the reference bars as the chart's history; the
// indicators block carried to another symbol.
#include "ChartWindowFixture.h"
#include "IndicatorReferenceChart.h"
#include "charts/ChartControlWidget.h"
#include "charts/ChartControlRender.h"
#include "charts/indicators/IndicatorForm.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstring>

namespace {

using namespace indref;

AnsiString ReferenceBody()
{
    QList<TBrokerBar> bars;
    for (const TCandleRow& r : Bars)
        bars.append({r.Open, r.High, r.Low, r.Close, r.Volume});
    return TBrokerHistory::PlainBody(EncodeDateTime(2026, 12, 9, 10, 0, 0), 5.0 / 1440, bars);
}

struct ChartWindowIndicators : ::testing::Test
{
    TChartFixture Fx;
    QWidget MainWindow;
    TIndicatorDialogs Dialogs{&MainWindow};
    std::unique_ptr<TGraphForm> Form;
    // What the test does in each dialog while it is shown modally.
    std::function<void(TIndicatorForm&)> InList;
    std::function<void(TEditIndicatorForm&)> InEditor;
    std::function<void(TIndColorSettingForm&)> InColor;

    ChartWindowIndicators()
    {
        Fx.Host.Dialogs = &Dialogs;
        Dialogs.Run = [this](QDialog& d) {
            d.show();
            QApplication::processEvents();
            if (auto* list = dynamic_cast<TIndicatorForm*>(&d); list && InList)
                InList(*list);
            else if (auto* editor = dynamic_cast<TEditIndicatorForm*>(&d); editor && InEditor)
                InEditor(*editor);
            else if (auto* color = dynamic_cast<TIndColorSettingForm*>(&d); color && InColor)
                InColor(*color);
            // Modal windows are gone when their call returns; the list too, unless it stays bound.
            if (d.isVisible())
                d.hide();
        };
        Form = Open("EURUSD");
    }

    // A chart window on the real control whose history is the reference bars.
    std::unique_ptr<TGraphForm> Open(const AnsiString& symbol)
    {
        auto form = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 1, symbol, itM5);
        form->Rebuild();
        TChartFixture::Answer(*form, Fx.Host.Requests.back(), 30, ReferenceBody());
        return form;
    }

    TChartModel& Chart() { return Form->Chart(); }

    // The list window opened by the chart's command: the name chosen, "New", the editor given its texts.
    void AddFromList(const char* name, std::initializer_list<const char*> edits, const char* maType = nullptr)
    {
        InList = [&](TIndicatorForm& list) {
            const auto found = list.LBAvailableIndicators->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            list.LBAvailableIndicators->setCurrentItem(found.front());
            list.BtnNew->click();
        };
        InEditor = [&](TEditIndicatorForm& editor) {
            auto it = edits.begin();
            for (auto& row : editor.Rows) {
                if (row.Edit && it != edits.end())
                    row.Edit->setText(*it++);
                if (row.List && row.Param->ListKind == plMaTypes && maType)
                    row.List->setCurrentText(maType);
            }
            editor.BtnOK->click();
        };
        Form->ShowIndicators();
        InList = nullptr;
        InEditor = nullptr;
    }

    void ExpectReference(int id, const char* props, const AnsiString& key)
    {
        ExpectReferenceLines(Chart(), id, props, key);
    }

    QStringList SelectedKeys()
    {
        QStringList keys;
        for (int i = 0; i < Dialogs.List->LBSelectedIndicators->count(); ++i)
            keys << Dialogs.List->LBSelectedIndicators->item(i)->text();
        return keys;
    }
};

TEST_F(ChartWindowIndicators, RsiMacdAndBollingerAddedThroughTheListAndTheEditor)
{
    ASSERT_TRUE(Form->ChartData.IsComplete());
    ASSERT_EQ(Chart().RecordCount(), 30);
    AddFromList("RSI", {"5"});
    // The new panel takes its share of the height, and its scale reaches its level lines.
    EXPECT_NEAR(Chart().Panels()[2].Fraction, 0.18, 1e-9);
    double max = 0, min = 0;
    TChartRenderer::PanelRange(Chart(), 2, Form->ChartWidget()->CurrentLayout(), max, min);
    EXPECT_GE(max, 70);
    EXPECT_LE(min, 30);
    AddFromList("MACD", {"8", "4", "3"});
    AddFromList("Bollinger Bands", {"5", "2"}, "Simple");

    TIndicatorManager& m = *Form->IndicatorManager;
    ASSERT_EQ(m.Last, 2);
    EXPECT_EQ(m.Items[0].Key, "RSI  ");
    EXPECT_EQ(m.Items[1].Key, "MACD  ");
    EXPECT_EQ(m.Items[2].Key, "Bollinger  ");
    EXPECT_EQ(SelectedKeys(), (QStringList{"RSI  ", "MACD  ", "Bollinger  "}));
    for (const char* line : {"RSI  ", "MACD  ", "MACD   Signal", "Bollinger   Top", "Bollinger  ", "Bollinger   Bottom"})
        EXPECT_NE(Chart().FindSeries(line), nullptr) << line;
    for (const char* level : {"RSI   line0", "RSI   line1", "MACD   line0"})
        EXPECT_NE(Chart().FindObject(otLineStudy, level), nullptr) << level;
    // RSI and MACD below the volume, each in a panel of its own; the bands over the prices.
    const int rsi = Chart().GetPanelBySeriesName("RSI  ");
    const int macd = Chart().GetPanelBySeriesName("MACD  ");
    EXPECT_EQ(rsi, 2);
    EXPECT_EQ(macd, 3);
    EXPECT_EQ(Chart().GetPanelBySeriesName("MACD   Signal"), macd);
    EXPECT_EQ(Chart().GetPanelBySeriesName("Bollinger   Top"), 0);
    EXPECT_EQ(Form->PlaceKey, "Bollinger  ");
    ExpectReference(54, "s:EURUSD.close;i:5", "RSI  ");
    ExpectReference(19, "s:EURUSD;i:8;i:4;i:3", "MACD  ");
    ExpectReference(42, "s:EURUSD.close;i:5;i:2;i:0", "Bollinger  ");

    // The series menu's Properties on a band: a changed average type recomputes the lines.
    Form->StockChartX1ItemRightClick("Bollinger   Top", okIndicatorSeries, QPoint());
    EXPECT_EQ(Fx.Host.SeriesPopups, 1);
    EXPECT_EQ(Form->ClickedKey, "Bollinger  ");
    InEditor = [](TEditIndicatorForm& editor) {
        EXPECT_EQ(editor.Rows[3].List->currentText(), "Simple");
        editor.Rows[3].List->setCurrentText("Weighted");
        editor.BtnOK->click();
    };
    Form->ShowIndicatorProperties();
    ExpectReference(42, "s:EURUSD.close;i:5;i:2;i:7", "Bollinger  ");

    // Cancel: the live colour and the typed numbers are undone.
    const TColor before = Chart().SeriesColor("Bollinger   Top");
    Dialogs.Editor->ChooseColor = [](int, int& chosen) {
        chosen = 0x00AA00;
        return true;
    };
    InEditor = [this](TEditIndicatorForm& editor) {
        editor.Rows[1].Edit->setText("9");
        for (auto& row : editor.Rows)
            if (row.Button && row.Param->Suffix == " Top")
                row.Button->click();
        EXPECT_EQ(Chart().SeriesColor("Bollinger   Top"), 0x00AA00u); // live
        editor.BtnCancel->click();
    };
    Form->ShowIndicatorProperties();
    EXPECT_EQ(Chart().SeriesColor("Bollinger   Top"), before);
    ExpectReference(42, "s:EURUSD.close;i:5;i:2;i:7", "Bollinger  ");
}

TEST_F(ChartWindowIndicators, TheIndicatorsGoOverToAnotherSymbol)
{
    AddFromList("RSI", {"5"});
    AddFromList("MACD", {"8", "4", "3"});
    AddFromList("Bollinger Bands", {"5", "2"}, "Simple");
    Chart().SetSeriesColor("MACD   Signal", 0x123456);

    // Block 1 written from this chart names its symbol by placeholder.
    TIPString block;
    Form->SaveIndicators(block);
    TIPString read(block);
    EXPECT_EQ(read.ReadInt(), 2);
    EXPECT_EQ(read.ReadInt(), 54);
    EXPECT_EQ(read.ReadString(), "RSI");
    EXPECT_EQ(read.ReadString(), "Symbol.close");

    // Replaced by another symbol: the indicators wait for its bars, then come back on it.
    Form->ReplaceSymbol(1, "USDJPY");
    EXPECT_EQ(Form->IndicatorManager->Last, -1);
    TChartFixture::Answer(*Form, Fx.Host.Requests.back(), 30, ReferenceBody());
    ASSERT_TRUE(Form->ChartData.IsComplete());
    TIndicatorManager& m = *Form->IndicatorManager;
    ASSERT_EQ(m.Last, 2);
    EXPECT_EQ(m.Items[2].Key, "Bollinger  ");
    EXPECT_EQ(Chart().IndPropStr("Bollinger  ", 1), "USDJPY.close");
    EXPECT_EQ(Chart().IndPropStr("MACD  ", 1), "USDJPY");
    EXPECT_EQ(Chart().SeriesColor("MACD   Signal"), 0x123456u);
    EXPECT_NE(Chart().FindObject(otLineStudy, "RSI   line1"), nullptr);
    EXPECT_GT(Chart().GetPanelBySeriesName("RSI  "), 1);
    EXPECT_EQ(Chart().GetPanelBySeriesName("Bollinger  "), 0);
    ExpectReference(42, "s:EURUSD.close;i:5;i:2;i:0", "Bollinger  ");
    ExpectReference(19, "s:EURUSD;i:8;i:4;i:3", "MACD  ");

    // Placed once: a reload neither brings back a removed indicator nor drops one added since.
    Form->RemoveIndicator("MACD  ");
    AddFromList("Momentum", {"3"});
    Form->Reload();
    TChartFixture::Answer(*Form, Fx.Host.Requests.back(), 30, ReferenceBody());
    EXPECT_EQ(m.IndexOf("MACD  "), -1);
    EXPECT_GE(m.IndexOf("Momentum  "), 0);
}

TEST_F(ChartWindowIndicators, ASymbolRemovedTakesTheIndicatorsDrawnOverIt)
{
    Form->AddSymbol(1, "USDJPY");
    TChartFixture::Answer(*Form, Fx.Host.Requests.back(), 30, ReferenceBody());
    ASSERT_TRUE(Form->ChartData.IsComplete());
    InList = [](TIndicatorForm& list) {
        list.LBAvailableIndicators->setCurrentItem(list.LBAvailableIndicators->findItems("Bollinger Bands", Qt::MatchExactly).front());
        list.BtnNew->click();
    };
    InEditor = [](TEditIndicatorForm& editor) {
        editor.Rows[0].List->setCurrentText("USDJPY.close");
        editor.BtnOK->click();
    };
    Form->ShowIndicators();
    AddFromList("RSI", {"5"});
    ASSERT_EQ(Form->IndicatorManager->Last, 1);
    EXPECT_EQ(Chart().GetPanelBySeriesName("Bollinger  "), Chart().GetPanelBySeriesName("USDJPY.close"));
    Form->ClickedKey = "USDJPY.close";
    Form->RemoveSymbol();
    ASSERT_EQ(Form->IndicatorManager->Last, 0);
    EXPECT_EQ(Form->IndicatorManager->Items[0].Key, "RSI  ");
    EXPECT_EQ(Chart().FindSeries("Bollinger   Top"), nullptr);
}

TEST_F(ChartWindowIndicators, AStochasticFromATemplateCountsAtLeastTwo)
{
    const TIndicatorInfo* info = nullptr;
    for (int id = 0; id < TIndicatorInf::Count; ++id)
        if (FindIndicatorInfo(id)->Name == "Stochastic")
            info = FindIndicatorInfo(id);
    ASSERT_NE(info, nullptr);
    TIPString block;
    block.AddInt(0);
    block.AddInt(info->Id);
    block.AddString(info->Name);
    std::vector<int> integers;
    for (int i = 0; i <= info->LastParam; ++i) {
        const TParam& p = info->Params[static_cast<std::size_t>(i)];
        switch (p.ValueKind) {
        case pvText: block.AddString("Symbol"); break;
        case pvFraction: block.AddCurr(0); break;
        case pvInteger:
            block.AddInt(static_cast<int>(integers.size()) % 2); // 0, 1, 0, ...
            integers.push_back(i + 1);
            break;
        case pvLevelFlag: block.AddByte(1); break;
        default: block.AddInt(0x0000FF); break;
        }
    }
    ASSERT_FALSE(integers.empty());
    Form->SetIndicatorBlock(block);
    ASSERT_EQ(Form->IndicatorManager->Last, 0);
    const AnsiString key = Form->IndicatorManager->Items[0].Key;
    for (int prop : integers)
        EXPECT_EQ(Chart().IndPropInt(key, prop), 2) << prop;
}

TEST_F(ChartWindowIndicators, TheListEditsAndDeletesTheChartsIndicators)
{
    AddFromList("RSI", {"5"});
    AddFromList("RSI", {"7"});
    TIndicatorForm& list = *Dialogs.List;
    EXPECT_TRUE(list.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(SelectedKeys(), (QStringList{"RSI  ", "RSI 2"}));
    const int second = Chart().GetPanelBySeriesName("RSI 2");
    const int panels = Chart().PanelCount();

    InList = [this](TIndicatorForm& l) {
        EXPECT_TRUE(l.LBAvailableIndicators->selectedItems().isEmpty()); // nothing chosen on showing
        // Edit the second one.
        InEditor = [](TEditIndicatorForm& editor) {
            EXPECT_EQ(editor.Rows[1].Edit->text(), "7");
            editor.Rows[1].Edit->setText("5");
            editor.BtnOK->click();
        };
        l.LBSelectedIndicators->setCurrentRow(1);
        l.BtnEdit->click();
        // Delete the first: gone from the chart, from the list, and its panel with it.
        l.LBSelectedIndicators->setCurrentRow(0);
        l.BtnDelete->click();
    };
    Form->ShowIndicators();
    EXPECT_EQ(SelectedKeys(), QStringList{"RSI 2"});
    EXPECT_EQ(Chart().FindSeries("RSI  "), nullptr);
    EXPECT_EQ(Chart().FindObject(otLineStudy, "RSI   line0"), nullptr);
    EXPECT_EQ(Chart().PanelCount(), panels - 1);
    EXPECT_EQ(Chart().GetPanelBySeriesName("RSI 2"), second - 1);
    ExpectReference(54, "s:EURUSD.close;i:5", "RSI 2");

    // Deleting the clicked series takes the indicator with exactly that key; the list shown follows.
    list.show();
    Form->ClickedKey = "RSI 2";
    Form->DeleteSelectedSeries();
    EXPECT_EQ(Form->IndicatorManager->Last, -1);
    EXPECT_TRUE(SelectedKeys().isEmpty());

    // A chart window that goes leaves the list bound to nothing.
    list.Bind(Form->IndicatorManager.get(), nullptr);
    list.show();
    Form.reset();
    EXPECT_EQ(list.BoundManager(), nullptr);
    EXPECT_FALSE(list.isVisible());
}

TEST_F(ChartWindowIndicators, TheListActsOnTheHighlightedIndicatorOnly)
{
    AddFromList("RSI", {"5"});
    AddFromList("RSI", {"7"});
    InList = [this](TIndicatorForm& l) {
        // The list made its first entry current on taking the focus, without highlighting it: Edit and
        // Delete have nothing to act on.
        l.LBSelectedIndicators->setFocus();
        l.LBSelectedIndicators->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        InEditor = [](TEditIndicatorForm&) { ADD_FAILURE() << "the editor opened without a chosen indicator"; };
        l.BtnEdit->click();
        l.BtnDelete->click();
        EXPECT_EQ(Form->IndicatorManager->Last, 1);

        // The second edited: the list is read again with none highlighted, so Delete does nothing until
        // the user chooses again; then it takes the one chosen.
        InEditor = [](TEditIndicatorForm& editor) {
            editor.Rows[1].Edit->setText("9");
            editor.BtnOK->click();
        };
        l.LBSelectedIndicators->setCurrentRow(1);
        l.BtnEdit->click();
        EXPECT_TRUE(l.LBSelectedIndicators->selectedItems().isEmpty());
        l.BtnDelete->click();
        EXPECT_EQ(Form->IndicatorManager->Last, 1);
        l.LBSelectedIndicators->setCurrentRow(1);
        l.BtnDelete->click();
    };
    Form->ShowIndicators();
    ASSERT_EQ(Form->IndicatorManager->Last, 0);
    EXPECT_EQ(Form->IndicatorManager->Items[0].Key, "RSI  ");
}

TEST_F(ChartWindowIndicators, TheVolumePanelKeepsItsHeightWhenPanelsGoOrItIsShownAgain)
{
    Form->resize(800, 560);
    Form->show();
    QApplication::processEvents();
    AddFromList("RSI", {"5"});
    AddFromList("MACD", {"8", "4", "3"});
    TChartModel& c = Chart();
    ASSERT_EQ(c.GetPanelBySeriesName("EURUSD.volume"), 1);
    ASSERT_EQ(c.PanelCount(), 4);
    const auto height = [&c](int panel) { return c.PanelY2(panel) - c.PanelY1(panel); };
    const int price = height(0), volume = height(1), rsi = height(2);
    ASSERT_GT(volume, 10);

    // Off and on twice: every panel comes back with the rows it had.
    for (int i = 0; i < 2; ++i) {
        Form->ToggleVolume();
        EXPECT_EQ(height(1), 0);
        Form->ToggleVolume();
        EXPECT_EQ(height(0), price);
        EXPECT_EQ(height(1), volume);
        EXPECT_EQ(height(2), rsi);
    }

    // RSI, then MACD deleted through the list: the rows they leave go to every panel left alike, so the
    // volume panel keeps its height against the price panel's.
    for (int left : {3, 2}) {
        InList = [](TIndicatorForm& l) {
            l.LBSelectedIndicators->setCurrentRow(0);
            l.BtnDelete->click();
        };
        Form->ShowIndicators();
        ASSERT_EQ(c.PanelCount(), left);
        EXPECT_NEAR(static_cast<double>(height(1)) / height(0), static_cast<double>(volume) / price, 0.01) << left;
    }
}

TEST_F(ChartWindowIndicators, TheColourDialogColoursLiveAndCancelGoesBack)
{
    AddFromList("MACD", {"8", "4", "3"});
    const TColor before = Chart().SeriesColor("MACD   Signal");
    int offered = 0;
    Dialogs.Color->ChooseColor = [&offered](int start, int& chosen) {
        offered = start;
        chosen = offered == 0x00AA00 ? 0x0000AA : 0x00AA00;
        return true;
    };
    Form->ClickedKey = "MACD   Signal";
    InColor = [&](TIndColorSettingForm& dialog) {
        dialog.Button1->click();
        EXPECT_EQ(offered, static_cast<int>(before));
        EXPECT_EQ(Chart().SeriesColor("MACD   Signal"), 0x00AA00u);
        dialog.Button1->click();
        EXPECT_EQ(Chart().SeriesColor("MACD   Signal"), 0x0000AAu);
        dialog.BtnCanel->click();
    };
    Form->SetColor1Click();
    EXPECT_EQ(Chart().SeriesColor("MACD   Signal"), before);
    InColor = [&](TIndColorSettingForm& dialog) {
        dialog.Button1->click();
        dialog.BtnOK->click();
    };
    Form->SetColor1Click();
    EXPECT_EQ(Chart().SeriesColor("MACD   Signal"), 0x00AA00u);
}

TEST(IndicatorDialogTexts, TheDialogsSpeakTheUsersLanguage)
{
    TTempHome home; // no settings file: Russian
    TLanManager lan(home.Path());
    TLanManager* saved = LanManager;
    LanManager = &lan;
    {
        QWidget main;
        TIndicatorDialogs d(&main);
        const auto text = [](int slot) { return SlotText(slot, ""); };
        EXPECT_EQ(d.List->windowTitle(), text(613));
        EXPECT_EQ(d.List->Label1->text(), text(614));
        EXPECT_EQ(d.List->Label2->text(), text(615));
        EXPECT_EQ(d.List->BtnNew->text(), text(201));
        EXPECT_EQ(d.List->BtnClose->text(), text(102));
        EXPECT_EQ(d.Editor->BtnCancel->text(), text(209));
        EXPECT_EQ(d.Editor->BtnHelp->text(), text(59));
        EXPECT_EQ(d.Color->BtnCanel->text(), text(209));
        EXPECT_NE(d.List->BtnClose->text(), "Close");
    }
    LanManager = saved;
}

TEST(ChartWindowKeys, SeriesNamesReduceToTheirIndicatorsKey)
{
    const struct
    {
        const char* Name;
        bool SecondDigit;
        const char* Key;
    } cases[] = {
        {"MACD   Signal", false, "MACD  "}, {"SMA 12", false, "SMA 1"}, {"SMA 12", true, "SMA 12"},
        {"Bollinger 3 Top", false, "Bollinger 3"}, {"EURUSD.close", false, "EURUSD.close"}, {"RSI  ", false, "RSI  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGraphForm::ReduceKey(c.Name, c.SecondDigit), c.Key) << c.Name;
}

} // namespace
