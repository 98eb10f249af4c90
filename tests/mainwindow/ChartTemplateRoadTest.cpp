// Chart templates and chart desktop records in the running terminal, against the local test broker: a
// configuration saved with a chart opens it again as it was after a restart; a template saved from one
// chart through the saver and applied from the recent-templates menu gives another symbol the same look;
// the template manager opened by hotkey 13 applies, deletes, edits and sets the default template.
#include "charts/ChartControl.h"
#include "charts/ChartDialogs.h"
#include "charts/GraphForm.h"
#include "charts/GraphSettingForm.h"
#include "charts/StudyDB.h"
#include "charts/TemplateFiles.h"
#include "charts/TemplateForms.h"
#include "charts/TemplateMenuMan.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/HotKeyDispatch.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "mainwindow/support/IndicatorBlocks.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int WaitMs = 15000;

class ChartTemplateRoad : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
        Start();
    }
    void Start()
    {
        OpenStation([this](const QString& text, const QString&, int, int buttons) {
            Messages.push_back(text);
            if (buttons & QMessageBox::Yes)
                return int(Answer);
            return int(QMessageBox::Ok);
        });
    }
    TGraphForm* OpenChart(const AnsiString& symbol, TIntervType period)
    {
        TGraphForm* chart = Station->Charts().OpenChart(1, symbol, period);
        if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs))
            return nullptr;
        return chart;
    }
    TGraphForm* LastChart()
    {
        const auto charts = Station->Forms().Forms(wkChart);
        return charts.empty() ? nullptr : dynamic_cast<TGraphForm*>(charts.back());
    }
    // A look that differs from a new chart's in style, colours, indicators and panel heights.
    static void Dress(TGraphForm& chart)
    {
        chart.SetPriceStyle(psBar);
        chart.BarColor = 0x336699;
        chart.BarWidth = 2;
        chart.ApplyColors();
        chart.Chart().ChartBackColor = 0xEEF0F0;
        chart.Chart().GridColor = 0x808040;
        chart.LimitColor = 0x0000AA;
        chart.Chart().CorrectPanelHeight(1, 0.3);
        chart.SetIndicatorBlock(VidyaBlock());
        // A trend line and a horizontal line on the chart's symbol.
        const AnsiString series = chart.ChartData.GetSymbols()[0].Symbol + ".close";
        TStockStudy* trend = chart.StudyDB->AddStudy(stTrendLine, "Study 7", series);
        trend->StartDate = chart.Chart().GetJDate(20);
        trend->EndDate = chart.Chart().GetJDate(60);
        trend->StartValue = 1.08;
        trend->EndValue = 1.09;
        trend->Color = 0x0000C0;
        trend->Draw();
        chart.StudyDB->AddHorLine(series, 4, 1.0855)->Draw();
    }
    // The chart's objects as the store keeps them, each drawn on the control on the chart's own symbol.
    static void ExpectLines(TGraphForm& chart)
    {
        ASSERT_EQ(chart.StudyDB->Count(), 2);
        const AnsiString series = chart.ChartData.GetSymbols()[0].Symbol + ".close";
        for (const auto& study : chart.StudyDB->Items()) {
            EXPECT_EQ(study->GetSeries(), series);
            EXPECT_NE(chart.Chart().FindObject(otLineStudy, study->GetKey()), nullptr) << study->GetKey().toStdString();
        }
    }
    // A chart of another symbol shows none of the lines drawn on the template's symbol.
    static void ExpectNoLines(TGraphForm& chart)
    {
        for (const TChartObject& o : chart.Chart().Objects())
            EXPECT_FALSE(o.Key.startsWith("Study") || o.Key.startsWith("Horline")) << o.Key.toStdString();
    }
    // The look without the objects' block, which keeps the lines of the symbol they were drawn on.
    static std::vector<std::string> LookWithoutObjects(TGraphForm& chart)
    {
        std::vector<std::string> look = Look(chart);
        look.erase(look.begin() + 4);
        return look;
    }
    // The chart's template image as its header and five blocks, each shown as text on failure.
    static std::vector<std::string> Look(TGraphForm& chart)
    {
        TIPString image;
        chart.StoreTemplate(image, "", true);
        std::vector<std::string> parts{std::to_string(image.ReadInt()), image.ReadString().toStdString()};
        for (int i = 0; i < 5; ++i)
            parts.push_back(image.ReadBlock().Body().toHex(' ').toStdString());
        return parts;
    }

    std::vector<QString> Messages;
    QMessageBox::StandardButton Answer = QMessageBox::Yes;
};

} // namespace

TEST_F(ChartTemplateRoad, AConfigurationSavedWithAChartOpensItAgainAsItWas)
{
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    TGraphForm* chart = OpenChart("EURUSD", itM15);
    ASSERT_NE(chart, nullptr);
    Dress(*chart);
    ASSERT_EQ(chart->IndicatorManager->Last, 0);
    chart->SetNormalRect(QRect(20, 30, 420, 260));
    const std::vector<std::string> look = Look(*chart);
    const QString caption = chart->Caption;
    const QString file = Home.File("charts.bv");
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(file)));

    // The terminal ends and starts again, logs in and opens the file.
    Station.reset();
    Start();
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(file)));
    TGraphForm* again = LastChart();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->ChartData.GetSymbolCount(), 1);
    EXPECT_EQ(again->ChartData.GetSymbols()[0].Symbol, "EURUSD");
    EXPECT_EQ(again->Period, itM15);
    EXPECT_EQ(again->Caption, caption);
    EXPECT_EQ(again->NormalRect(), QRect(20, 30, 420, 260));
    EXPECT_EQ(again->PriceStyle, psBar);
    ASSERT_TRUE(WaitFor([again] { return again->ChartData.IsComplete(); }, WaitMs));
    EXPECT_EQ(BrokerHistory(*Broker)->Requests.back().Symbol, "EURUSD");
    ASSERT_EQ(again->IndicatorManager->Last, 0);
    EXPECT_EQ(again->Chart().IndPropStr(again->IndicatorManager->Items[0].Key, 1), "EURUSD.close");
    ExpectLines(*again);
    EXPECT_EQ(Look(*again), look);
}

TEST_F(ChartTemplateRoad, ATemplateSavedFromOneChartGivesAnotherSymbolTheSameLook)
{
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    TGraphForm* a = OpenChart("EURUSD", itM5);
    ASSERT_NE(a, nullptr);
    Dress(*a);
    Station->Charts().SetActiveChart(a, a->Period, a->PriceStyle);

    // Save Template of the toolbar's drop-down, as the user picks it: the saver in save mode.
    QAction* save = Station->findChild<QAction*>("SaveTemplate3");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    TTemplateSaverForm* saver = Station->Charts().TemplateSaver();
    ASSERT_TRUE(saver->isVisible());
    EXPECT_FALSE(saver->EditMode);
    EXPECT_TRUE(saver->ChBSaveStudy->isChecked());
    saver->CBTemplateName->setEditText("../escape");
    saver->BtnSave->click();
    EXPECT_TRUE(saver->isVisible()); // refused with a message
    ASSERT_FALSE(Messages.empty());
    EXPECT_TRUE(Messages.back().contains(".."));
    EXPECT_FALSE(QFileInfo::exists(Home.File("escape.bvt")));
    saver->CBTemplateName->setEditText("Blue bars");
    saver->Comment->setText("for FX");
    saver->BtnSave->click();
    EXPECT_FALSE(saver->isVisible());
    ASSERT_TRUE(QFileInfo::exists(Home.File("Templates/Blue bars.bvt")));
    EXPECT_EQ(TemplateMenuMan->Names[0], "Blue bars");
    EXPECT_EQ(Station->Settings().ReadString("Template", "0", ""), "Blue bars");

    // Saving under the same name asks; No writes nothing.
    const QDateTime written = QFileInfo(Home.File("Templates/Blue bars.bvt")).lastModified();
    Answer = QMessageBox::No;
    EXPECT_FALSE(a->SaveTemplateFile("Blue bars", "other", true, false));
    EXPECT_EQ(QFileInfo(Home.File("Templates/Blue bars.bvt")).lastModified(), written);
    Answer = QMessageBox::Yes;

    // Another symbol, picked from the recent list of the toolbar's templates drop-down.
    TGraphForm* b = OpenChart("USDJPY", itM5);
    ASSERT_NE(b, nullptr);
    Station->Charts().SetActiveChart(b, b->Period, b->PriceStyle);
    QMenu* dropDown = Station->findChild<QMenu*>("ToolButton40Menu");
    ASSERT_NE(dropDown, nullptr);
    QAction* recent = nullptr;
    for (QAction* item : dropDown->actions())
        if (item->data().toInt() == TTemplateMenuMan::ItemTag && item->text() == "Blue bars")
            recent = item;
    ASSERT_NE(recent, nullptr);
    EXPECT_NE(LookWithoutObjects(*b), LookWithoutObjects(*a));
    recent->trigger();
    EXPECT_EQ(LookWithoutObjects(*b), LookWithoutObjects(*a));
    EXPECT_EQ(b->Chart().IndPropStr(b->IndicatorManager->Items[0].Key, 1), "USDJPY.close");
    EXPECT_EQ(b->Chart().SeriesColor("USDJPY.close"), 0x336699u);
    ExpectNoLines(*b);

    // The chart popup's templates submenu lists it too.
    Station->Charts().PopupMenuChartPopup();
    QMenu* popupTemplates = Station->Charts().PopupMenuChart()->findChild<QMenu*>("Templates1");
    ASSERT_NE(popupTemplates, nullptr);
    int tagged = 0;
    for (QAction* item : popupTemplates->actions())
        tagged += item->data().toInt() == TTemplateMenuMan::ItemTag ? 1 : 0;
    EXPECT_EQ(tagged, 1);

    // A copy of the chart on another symbol wears its image from the start.
    TIPString image;
    a->StoreTemplate(image, "", true);
    Station->OpenChart(1, "GDUSD", itM5, image);
    TGraphForm* copy = LastChart();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(WaitFor([copy] { return copy->ChartData.IsComplete(); }, WaitMs));
    EXPECT_EQ(LookWithoutObjects(*copy), LookWithoutObjects(*a));
    ExpectNoLines(*copy);
}

// The chart settings dialog's own Save Template: the saver answers after the dialog's button returned, and
// the dialog, still open, lists the new template.
TEST_F(ChartTemplateRoad, ATemplateSavedFromTheSettingsDialogIsListedAtOnce)
{
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    TGraphForm* chart = OpenChart("EURUSD", itM5);
    ASSERT_NE(chart, nullptr);
    chart->ShowSettings();
    TChartDialogs* dialogs = Station->Charts().ChartDialogs();
    ASSERT_TRUE(dialogs && dialogs->Settings);
    TGraphSettingForm& settings = *dialogs->Settings;
    ASSERT_TRUE(settings.isVisible());
    EXPECT_TRUE(settings.CBTemplate->findItems("Evening", Qt::MatchExactly).isEmpty());
    ASSERT_TRUE(settings.BtnSaveTemplate->isEnabled());
    settings.BtnSaveTemplate->click();
    TTemplateSaverForm* saver = Station->Charts().TemplateSaver();
    ASSERT_TRUE(saver->isVisible());
    saver->CBTemplateName->setEditText("Evening");
    saver->BtnSave->click();
    ASSERT_TRUE(QFileInfo::exists(Home.File("Templates/Evening.bvt")));
    ASSERT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.CBTemplate->findItems("Evening", Qt::MatchExactly).size(), 1);
    // A save the user cancels lists nothing new and keeps the dialog's list.
    const int listed = settings.CBTemplate->count();
    settings.BtnSaveTemplate->click();
    ASSERT_TRUE(saver->isVisible());
    saver->CBTemplateName->setEditText("Never");
    saver->BtnCancel->click();
    EXPECT_EQ(settings.CBTemplate->count(), listed);
    settings.BtnCancel->click();
}

TEST_F(ChartTemplateRoad, TheTemplateManager)
{
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    TGraphForm* a = OpenChart("EURUSD", itM5);
    ASSERT_NE(a, nullptr);
    Dress(*a);
    ASSERT_TRUE(a->SaveTemplateFile("b", "bee", true, false));
    ASSERT_TRUE(a->SaveTemplateFile("A", "", true, false));
    TGraphForm* b = OpenChart("USDJPY", itM5);
    ASSERT_NE(b, nullptr);
    Station->Charts().SetActiveChart(b, b->Period, b->PriceStyle);

    // Hotkey 13 opens the manager for the active chart.
    Station->HotKeys()->DoHotKeyAction(13);
    TTemplateManagerForm* manager = Station->Charts().TemplateManager();
    ASSERT_TRUE(manager->isVisible());
    manager->ReadList();
    ASSERT_EQ(manager->SGMain->rowCount(), 2);
    EXPECT_FALSE(manager->BtnApply->isEnabled()); // no row chosen yet
    EXPECT_EQ(manager->SGMain->item(0, 0)->text(), "A");
    EXPECT_EQ(manager->SGMain->item(1, 1)->text(), "bee");
    manager->HeaderClick(0);
    EXPECT_EQ(manager->SGMain->item(0, 0)->text(), "b");
    EXPECT_EQ(Station->Settings().ReadInteger("Settings", "TemplateSortType", -1), 1);
    manager->HeaderClick(1); // the comment column does not sort
    EXPECT_EQ(manager->SGMain->item(0, 0)->text(), "b");

    // Apply (and close) puts "b" on the active chart.
    manager->SGMain->selectRow(0);
    ASSERT_TRUE(manager->BtnApply->isEnabled());
    manager->ChBParam1->click();
    EXPECT_TRUE(Station->Settings().ReadBool("Settings", "TemplateFormCheckAndClose", false));
    manager->BtnApply->click();
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(LookWithoutObjects(*b), LookWithoutObjects(*a));
    ExpectNoLines(*b);
    EXPECT_EQ(TemplateMenuMan->Names[0], "b");

    // As Default, then Delete.
    manager->show();
    manager->ReadList();
    manager->SGMain->selectRow(0);
    manager->BtnAsDefault->click();
    TIPString def, file;
    ASSERT_TRUE(def.LoadFromFile(Home.File("default.bvt")));
    ASSERT_TRUE(file.LoadFromFile(Home.File("Templates/b.bvt")));
    EXPECT_EQ(def.Body(), file.Body());
    manager->BtnDelete->click();
    EXPECT_FALSE(QFileInfo::exists(Home.File("Templates/b.bvt")));
    EXPECT_TRUE(Messages.back().contains("\"b\"?"));
    ASSERT_EQ(manager->SGMain->rowCount(), 1);
    EXPECT_NE(TemplateMenuMan->Names[0], "b");

    // A new chart without a template of its own wears the default one.
    TGraphForm* c = OpenChart("GDUSD", itM5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LookWithoutObjects(*c), LookWithoutObjects(*a));
    ExpectNoLines(*c);

    // Edit renames "A" through the saver in edit mode.
    manager->SGMain->selectRow(0);
    manager->BtnEdit->click();
    TTemplateSaverForm* saver = Station->Charts().TemplateSaver();
    ASSERT_TRUE(saver->isVisible());
    EXPECT_TRUE(saver->EditMode);
    EXPECT_EQ(saver->CBTemplateName->currentText(), "A");
    saver->CBTemplateName->setEditText("Renamed");
    saver->Comment->setText("now with a comment");
    saver->BtnSave->click();
    EXPECT_FALSE(saver->isVisible());
    EXPECT_FALSE(QFileInfo::exists(Home.File("Templates/A.bvt")));
    EXPECT_TRUE(QFileInfo::exists(Home.File("Templates/Renamed.bvt")));
    EXPECT_EQ(manager->SGMain->item(0, 0)->text(), "Renamed");
    EXPECT_EQ(manager->SGMain->item(0, 1)->text(), "now with a comment");
    manager->close();

    // An old template cannot be edited.
    TIPString old;
    old.AddInt(8440128);
    old.AddString("old");
    ASSERT_TRUE(old.SaveToFile(Home.File("Templates/old.bvt")));
    manager->show();
    manager->ReadList();
    for (int r = 0; r < manager->SGMain->rowCount(); ++r)
        if (manager->SGMain->item(r, 0)->text() == "old")
            manager->SGMain->selectRow(r);
    manager->BtnEdit->click();
    EXPECT_FALSE(saver->isVisible());
    EXPECT_EQ(Messages.back(), "Impossible to edit template version below 8.44");
    manager->close();
}

// A chart's template image in a configuration that does not read whole is refused as a template file is:
// the chart comes back with the rest of its record and the default look, the other windows come back, the
// user is told once with the file, and the file's bytes are kept aside before it is saved again.
TEST_F(ChartTemplateRoad, ADamagedTemplateInAConfigurationIsRefusedAndTheRestOpens)
{
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    TGraphForm* chart = OpenChart("EURUSD", itM15);
    ASSERT_NE(chart, nullptr);
    Dress(*chart);
    chart->SetNormalRect(QRect(20, 30, 420, 260));
    ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
    TIPString stored;
    chart->StoreTemplate(stored, "", true);
    const QByteArray image = stored.Body();
    const QString file = Home.File("charts.bv");
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(file)));
    QByteArray whole;
    ASSERT_TRUE(ReadFileWhole(file, whole));
    const QByteArray block = TIP::EncodeBlock(image);
    ASSERT_EQ(whole.count(block), 1);

    // The image without its last block, and cut inside that block.
    TIPString parts(image);
    parts.ReadInt();
    parts.ReadString();
    for (int i = 0; i < 4; ++i)
        parts.ReadBlock();
    const qsizetype lastBlock = parts.AsString().size();
    ASSERT_GT(lastBlock, 1);
    QByteArray other = image;
    std::mt19937 random(17);
    for (char& b : other)
        b = static_cast<char>(1 + random() % 255);
    const struct
    {
        const char* Name;
        QByteArray Image;
    } damaged[] = {
        {"cut where a block ends", image.left(image.size() - lastBlock)},
        {"cut inside its last block", image.chopped(1)},
        {"other bytes", other},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.Name);
        // The case is one a template file would be refused for.
        ASSERT_TRUE(WriteFileWhole(Home.File("probe.bvt"), d.Image));
        TIPString probe;
        ASSERT_FALSE(ReadTemplateImage(Home.File("probe.bvt"), probe));
        const QByteArray bytes = QByteArray(whole).replace(block, TIP::EncodeBlock(d.Image));
        ASSERT_TRUE(WriteFileWhole(file, bytes));
        Messages.clear();
        ASSERT_TRUE(Station->LoadConfig(QtToAnsi(file)));
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_TRUE(Messages[0].contains("damaged or cut short")) << Messages[0].toStdString();
        EXPECT_TRUE(Messages[0].endsWith(QDir::toNativeSeparators(file))) << Messages[0].toStdString();
        // The rest of the desktop.
        ASSERT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
        TGraphForm* again = LastChart();
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->ChartData.GetSymbolCount(), 1);
        EXPECT_EQ(again->ChartData.GetSymbols()[0].Symbol, "EURUSD");
        EXPECT_EQ(again->Period, itM15);
        EXPECT_EQ(again->NormalRect(), QRect(20, 30, 420, 260));
        // Nothing of the damaged image: the look of a new chart.
        EXPECT_EQ(again->PriceStyle, psCandle);
        EXPECT_EQ(again->IndicatorManager->Last, -1);
        ASSERT_TRUE(WaitFor([again] { return again->ChartData.IsComplete(); }, WaitMs));
        // Kept aside, named in the log, and still there after the file is saved again.
        QByteArray held;
        ASSERT_TRUE(ReadFileWhole(file + ".damaged", held));
        EXPECT_EQ(held, bytes);
        bool named = false;
        for (const AnsiString& line : Station->WinSysLog.Lines())
            named = named || AnsiToQt(line).contains(QDir::toNativeSeparators(file + ".damaged"));
        EXPECT_TRUE(named);
        ASSERT_TRUE(Station->SaveConfig(QtToAnsi(file)));
        ASSERT_TRUE(ReadFileWhole(file + ".damaged", held));
        EXPECT_EQ(held, bytes);
        ASSERT_TRUE(QFile::remove(file + ".damaged"));
    }
    // The whole file opens without a word.
    ASSERT_TRUE(WriteFileWhole(file, whole));
    Messages.clear();
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(file)));
    EXPECT_TRUE(Messages.empty());
    ASSERT_NE(LastChart(), nullptr);
    EXPECT_EQ(LastChart()->PriceStyle, psBar);
    EXPECT_FALSE(QFileInfo::exists(file + ".damaged"));
}
