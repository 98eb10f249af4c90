// The settings dialog typed like a user: the restart notice, the proxy rules, the proxy password kept
// out of the file, and Cancel writing nothing.
#include "mainwindow/QuoteStation.h"
#include "mainwindow/SettingsDlg.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/SecretStore.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// A click on the button's indicator, where a check box or radio button takes it.
void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

class SettingsDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Start("[Translator]\r\nInterfaceLanguage=0\r\n[Settings]\r\nProxyType=0\r\n"));
    }
    // A main window on a home whose settings file holds `settings`, its help dialogs made.
    void Start(const QByteArray& settings)
    {
        Station.reset();
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), settings));
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [this](const QString& text, const QString&, int, int) {
            Boxes << text;
            return int(QMessageBox::Ok);
        };
        Station->FormShow();
        Station->CreateHelpDialogs();
        ASSERT_TRUE(SettingsForm);
    }
    void Open()
    {
        Station->Command("Settings1")->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(SettingsForm->isVisible());
    }
    void Page(int index)
    {
        SettingsForm->TreeView1->setCurrentItem(SettingsForm->TreeView1->topLevelItem(index));
        QApplication::processEvents(); // the page is laid out before it is clicked
    }
    QByteArray Ini() const
    {
        QByteArray bytes;
        ReadFileWhole(Home.File("KL_setup.ini"), bytes);
        return bytes;
    }

    TTempHome Home;
    std::unique_ptr<TQuoteStation> Station;
    QStringList Boxes;
};

TEST_F(SettingsDlgTest, SelectingANodeShowsOnlyItsPage)
{
    Open();
    for (int i = 0; i < 7; ++i) {
        Page(i);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(SettingsForm->Pages[j]->isVisible(), i == j) << i << " " << j;
    }
    EXPECT_EQ(SettingsForm->TreeView1->topLevelItem(4)->text(0), "Proxy");
    EXPECT_EQ(SettingsForm->CBHourOffset->count(), 25);
    EXPECT_EQ(SettingsForm->CBHourOffset->itemText(11), "-1 hour");
    EXPECT_EQ(SettingsForm->CBHourOffset->currentIndex(), 12);
}

TEST_F(SettingsDlgTest, BarIncrementAsksForARestartAndTheRunningProgramKeepsItsValue)
{
    Open();
    Page(3);
    const int before = Station->ChartWinCountInc;
    QTest::keyClick(SettingsForm->ChartWinCountInc, Qt::Key_Up);
    // Typing does not reach the edit: only the arrows change it.
    QTest::keyClicks(SettingsForm->ChartWinCountInc, "9");
    EXPECT_EQ(SettingsForm->ChartWinCountInc->value(), before + 1);
    Click(SettingsForm->BtnOK);
    EXPECT_FALSE(SettingsForm->isVisible());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], "Please restart the program to apply new settings.");
    EXPECT_EQ(Station->ChartWinCountInc, before);
    EXPECT_TRUE(Ini().contains("ChartWinCountInc=" + QByteArray::number(before + 1)));
}

TEST_F(SettingsDlgTest, UnchangedOkRewritesTheKeysWithoutANotice)
{
    Open();
    Click(SettingsForm->BtnOK);
    EXPECT_TRUE(Boxes.isEmpty());
    for (const char* key : {"LoadDefDesktop=", "DefOrdType=2", "ShowStatusBarBalance=1", "HourOffset=0", "Address1="})
        EXPECT_TRUE(Ini().contains(key)) << key;
}

// Values the dialog does not offer, typed into the settings file by hand, are read as their defaults, as a
// value that does not read is: an offset of 100 hours was kept and shown in every time. The dialog shows the
// defaults, in either language, and OK writes them without asking for a restart.
TEST_F(SettingsDlgTest, ValuesTheDialogDoesNotOfferShowAndSaveAsTheirDefaults)
{
    for (const QByteArray language : {"0", "1"}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_NO_FATAL_FAILURE(Start("[Translator]\r\nInterfaceLanguage=" + language +
                                      "\r\n[Settings]\r\nHourOffset=100\r\nDefOrdType=9\r\n"
                                      "NewsBodyType=7\r\nChartWinCountInc=500\r\nChatSortBy=3\r\n"));
        EXPECT_EQ(Station->HourOffset, 0);
        Open();
        EXPECT_EQ(SettingsForm->CBHourOffset->currentIndex(), 12);
        EXPECT_TRUE(SettingsForm->CBHourOffset->currentText().startsWith(QStringLiteral("0 ")));
        EXPECT_TRUE(SettingsForm->DefOrdTypeItems[2]->isChecked());
        EXPECT_TRUE(SettingsForm->NewsBodyTypeItems[0]->isChecked());
        EXPECT_TRUE(SettingsForm->ChatSortByItems[0]->isChecked());
        EXPECT_EQ(SettingsForm->ChartWinCountInc->value(), 20);
        Click(SettingsForm->BtnOK);
        EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('|').toStdString();
        for (const char* key : {"HourOffset=0", "DefOrdType=2", "NewsBodyType=0", "ChartWinCountInc=20", "ChatSortBy=0"})
            EXPECT_TRUE(Ini().contains(key)) << key;
        // The next session reads the file the dialog wrote as it was shown.
        ASSERT_NO_FATAL_FAILURE(Start(Ini()));
        EXPECT_EQ(Station->HourOffset, 0);
        EXPECT_EQ(Station->ChartWinCountInc, 20);
    }
}

// The ends of each bounded value are read as they stand, one step past them as the default; the time offset's
// ends show in the dialog as its first and last choice.
TEST_F(SettingsDlgTest, BoundedValuesKeepTheirEndsAndDropOneStepPast)
{
    const struct
    {
        const char* Key;
        int Value, Read;
    } cases[] = {
        {"HourOffset", -12, -12}, {"HourOffset", 12, 12},      {"HourOffset", -13, 0},      {"HourOffset", 13, 0},
        {"ChartWinCountInc", 1, 1}, {"ChartWinCountInc", 100, 100}, {"ChartWinCountInc", 0, 20},
        {"ChartWinCountInc", 101, 20}, {"DefOrdType", 0, 0},   {"DefOrdType", 3, 2},        {"DefOrdType", -1, 2},
        {"NewsBodyType", 1, 1},   {"NewsBodyType", 2, 0},      {"ChatSortBy", 1, 1},        {"ChatSortBy", 2, 0},
        {"ChatFontSize", 0, 0},   {"ChatFontSize", 4, 4},      {"ChatFontSize", 5, 3},      {"ChatFontSize", -1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Key << "=" << c.Value);
        ASSERT_NO_FATAL_FAILURE(Start("[Translator]\r\nInterfaceLanguage=0\r\n[Settings]\r\n" + QByteArray(c.Key) + "=" +
                                      QByteArray::number(c.Value) + "\r\n"));
        const std::map<std::string, int> read = {{"HourOffset", Station->HourOffset},
                                                 {"ChartWinCountInc", Station->ChartWinCountInc},
                                                 {"DefOrdType", Station->DefOrdType},
                                                 {"NewsBodyType", Station->NewsBodyType},
                                                 {"ChatSortBy", Station->ChatSortBy},
                                                 {"ChatFontSize", Station->ChatFontSize}};
        EXPECT_EQ(read.at(c.Key), c.Read);
        if (std::string(c.Key) == "HourOffset") {
            Open();
            EXPECT_EQ(SettingsForm->CBHourOffset->currentIndex(), c.Read + 12);
            SettingsForm->reject();
        }
    }
}

TEST_F(SettingsDlgTest, ProxyFieldsFollowTheTypeAndTheAuthenticationBox)
{
    Open();
    Page(4);
    TSettingsForm& f = *SettingsForm;
    EXPECT_TRUE(f.RBNone->isChecked());
    EXPECT_FALSE(f.ProxyHost->isEnabled());
    f.ChBProxyAuthentication->setChecked(true);
    Click(f.RBSOCKS4);
    EXPECT_TRUE(f.ProxyHost->isEnabled());
    EXPECT_TRUE(f.ProxyPort->isEnabled());
    // SOCKS4 has no authentication, whatever the box says.
    EXPECT_FALSE(f.ChBProxyAuthentication->isEnabled());
    EXPECT_FALSE(f.ProxyUser->isEnabled());
    EXPECT_FALSE(f.ProxyPassw->isEnabled());
    Click(f.RBHTTP);
    EXPECT_TRUE(f.ChBProxyAuthentication->isEnabled());
    EXPECT_TRUE(f.ProxyPassw->isEnabled());
    Click(f.ChBProxyAuthentication);
    EXPECT_FALSE(f.ProxyPassw->isEnabled());
    Click(f.ChBProxyAuthentication);
    EXPECT_EQ(f.ProxyPassw->echoMode(), QLineEdit::Password);

    QTest::keyClicks(f.ProxyHost, "proxy.local");
    QTest::keyClicks(f.ProxyPort, "3128");
    QTest::keyClicks(f.ProxyUser, "ivan");
    QTest::keyClicks(f.ProxyPassw, "s3cret-proxy");
    Click(f.BtnOK);
    const QByteArray ini = Ini();
    EXPECT_TRUE(ini.contains("ProxyType=1"));
    EXPECT_TRUE(ini.contains("ProxyHost=proxy.local"));
    EXPECT_TRUE(ini.contains("ProxyUser=ivan"));
    // The password goes where the login dialog keeps it, never into the settings file.
    EXPECT_FALSE(ini.contains("s3cret-proxy"));
    EXPECT_FALSE(ini.contains("ProxyPassw"));
    ASSERT_TRUE(SecretStore);
    EXPECT_EQ(SecretStore->Value(TSecretStore::ProxyPassword), "s3cret-proxy");
    // Shown again from the store at the next opening.
    Open();
    EXPECT_EQ(f.ProxyPassw->text(), "s3cret-proxy");
}

TEST_F(SettingsDlgTest, CancelWritesNothingAndTheNextOpeningShowsTheStoredValues)
{
    Open();
    const QByteArray before = Ini();
    Page(1);
    QTest::keyClicks(SettingsForm->DefDesktop, "other.bv");
    Click(SettingsForm->ChBFixedDesktopArea);
    Page(0);
    Click(SettingsForm->RBRussian);
    EXPECT_TRUE(SettingsForm->RBRussian->isChecked());
    Click(SettingsForm->BtnCancel);
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_EQ(Ini(), before);
    EXPECT_TRUE(Boxes.isEmpty());
    Open();
    EXPECT_EQ(SettingsForm->DefDesktop->text().toStdString(), AnsiToQt(Station->DefDesktop).toStdString());
    EXPECT_TRUE(SettingsForm->RBEnglish->isChecked());
}

TEST_F(SettingsDlgTest, LanguageAndDesktopOptionsAskForARestart)
{
    const struct
    {
        const char* Name;
        std::function<void(TSettingsForm&)> Change;
        const char* Written;
    } cases[] = {
        {"Language", [](TSettingsForm& f) { f.RBRussian->setChecked(true); }, "InterfaceLanguage=1"},
        // On by default; the file had no line of it, so only the new value can be there.
        {"FixedArea",
         [](TSettingsForm& f) {
             EXPECT_TRUE(f.ChBFixedDesktopArea->isChecked());
             f.ChBFixedDesktopArea->setChecked(false);
         },
         "FixedDesktopArea=0"},
        {"HourOffset", [](TSettingsForm& f) { f.CBHourOffset->setCurrentIndex(15); }, "HourOffset=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Open();
        c.Change(*SettingsForm);
        Click(SettingsForm->BtnOK);
        EXPECT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(Ini().contains(c.Written)) << Ini().constData();
    }
    // The running program keeps its hour offset; the next start reads the new one.
    EXPECT_EQ(Station->HourOffset, 0);
}

} // namespace
