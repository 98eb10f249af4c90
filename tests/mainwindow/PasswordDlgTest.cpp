// The login dialog driven like a user: typed keys, ticked boxes, ok. Passwords never reach the settings
// file; old files that held them give them up.
#include "connection/Session.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "forms/SlimForm.h"
#include "platform/Base64.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/SecretStore.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class PasswordDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { TSessionTimer::RealTime = false; }
    void TearDown() override { TSessionTimer::RealTime = true; }

    std::unique_ptr<TQuoteStation> Start(const QByteArray& settings)
    {
        EXPECT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), "[Translator]\r\nInterfaceLanguage=0\r\n" + settings));
        auto w = std::make_unique<TQuoteStation>(Home.Path());
        w->FormShow();
        // The login dialog is built when first needed; these tests reach it directly.
        w->CreateSessionDialogs();
        return w;
    }
    // The next start of the terminal on the same home folder.
    std::unique_ptr<TQuoteStation> Restart()
    {
        auto w = std::make_unique<TQuoteStation>(Home.Path());
        w->FormShow();
        w->CreateSessionDialogs();
        return w;
    }
    QByteArray SettingsText() const
    {
        QByteArray bytes;
        ReadFileWhole(Home.File("KL_setup.ini"), bytes);
        return bytes;
    }
    void Open()
    {
        PasswordDlg->open();
        QApplication::processEvents();
    }
    TTempHome Home;
};

TEST_F(PasswordDlgTest, TypedLoginConnectsAndKeepsThePasswordOutOfTheFile)
{
    auto w = Start("[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:5555\r\n");
    Open();
    ASSERT_TRUE(PasswordDlg->isVisible());
    EXPECT_EQ(PasswordDlg->Login->text(), "demo");
    EXPECT_TRUE(PasswordDlg->DemoAccount->isChecked()); // the default
    EXPECT_EQ(PasswordDlg->IPAddr->text(), "127.0.0.1:5555");
    EXPECT_TRUE(PasswordDlg->Passw->text().isEmpty());
    EXPECT_EQ(PasswordDlg->SlimPass->Caption(), "Password Dialog");
    EXPECT_EQ(PasswordDlg->Label1->text(), "Enter Password:");
    EXPECT_EQ(PasswordDlg->Passw->echoMode(), QLineEdit::Password);

    // ok without a password does nothing.
    QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    EXPECT_TRUE(PasswordDlg->isVisible());

    QTest::keyClicks(PasswordDlg->Passw, "demo123");
    QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    EXPECT_FALSE(PasswordDlg->isVisible());
    EXPECT_EQ(PasswordDlg->result(), QDialog::Accepted);
    EXPECT_EQ(w->Session().UserName, "demo");
    EXPECT_EQ(w->Session().Password, "demo123");
    EXPECT_EQ(PasswordDlg->ServerHost, "127.0.0.1");
    EXPECT_EQ(PasswordDlg->ServerPort, "5555");
    // Kept for automatic reconnection, in memory only.
    EXPECT_EQ(SecretStore->Value(TSecretStore::AccountPassword), "demo123");
    const QByteArray text = SettingsText();
    EXPECT_TRUE(text.contains("Login=demo"));
    EXPECT_TRUE(text.contains("DemoAccount=1"));
    EXPECT_FALSE(text.contains("KeyID"));
    EXPECT_FALSE(text.contains("demo123"));
    EXPECT_FALSE(text.contains(Base64Encode("demo123")));

    // Not remembered: the next showing asks again.
    Open();
    EXPECT_TRUE(PasswordDlg->Passw->text().isEmpty());
    PasswordDlg->reject();
}

TEST_F(PasswordDlgTest, IncompleteInputAndServerTextsWithSeveralColons)
{
    auto w = Start("[User]\r\nLastConnectDemo=host:1:2\r\n");
    Open();
    QTest::keyClicks(PasswordDlg->Passw, "pw");
    QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    EXPECT_TRUE(PasswordDlg->isVisible()) << "no login";
    QTest::keyClicks(PasswordDlg->Login, "joe");
    PasswordDlg->IPAddr->setText("nocolon");
    PasswordDlg->BtnOK->click();
    EXPECT_TRUE(PasswordDlg->isVisible()) << "server without a colon";
    PasswordDlg->IPAddr->setText("host:1:2");
    PasswordDlg->BtnOK->click();
    EXPECT_FALSE(PasswordDlg->isVisible());
    EXPECT_EQ(PasswordDlg->ServerHost, "host");
    EXPECT_EQ(PasswordDlg->ServerPort, "1:2");
}

TEST_F(PasswordDlgTest, DemoAccountBoxSwitchesTheServer)
{
    auto w = Start("[User]\r\nLastConnect=real.example:11080\r\n");
    Open();
    ASSERT_TRUE(PasswordDlg->DemoAccount->isChecked());
    EXPECT_EQ(PasswordDlg->IPAddr->text(), QString(TPasswordDlg::DefaultServerHost1) + ":443");
    QTest::keyClick(PasswordDlg->DemoAccount, Qt::Key_Space);
    EXPECT_FALSE(PasswordDlg->DemoAccount->isChecked());
    EXPECT_EQ(PasswordDlg->IPAddr->text(), "real.example:11080");
    QTest::keyClick(PasswordDlg->DemoAccount, Qt::Key_Space);
    EXPECT_EQ(PasswordDlg->IPAddr->text(), QString(TPasswordDlg::DefaultServerHost1) + ":443");
    PasswordDlg->reject();
}

TEST_F(PasswordDlgTest, RememberedPasswordComesBackAndUntickingForgetsIt)
{
    auto w = Start("[User]\r\nLogin=joe\r\n");
    Open();
    QTest::keyClick(PasswordDlg->RemPass, Qt::Key_Space);
    EXPECT_TRUE(SettingsText().contains("AutoLogin=1"));
    QSignalSpy stored(SecretStore, &TSecretStore::Stored);
    QTest::keyClicks(PasswordDlg->Passw, "s3cret");
    QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    ASSERT_FALSE(PasswordDlg->isVisible());
    ASSERT_TRUE(stored.wait(20000));
    const bool keyring = stored.last().at(1).toBool();
    RecordProperty("keyring", keyring ? "yes" : "no");
    if (RunningUnderCI()) {
        ASSERT_TRUE(keyring) << "CI runs the tests with an unlocked keyring: the keyring path must be taken";
    }

    // Shown again: filled from the session's copy.
    Open();
    EXPECT_TRUE(PasswordDlg->RemPass->isChecked());
    EXPECT_EQ(PasswordDlg->Passw->text(), "s3cret");
    PasswordDlg->reject();

    // The next start reads it from the keyring, when there is one.
    w.reset();
    w = std::make_unique<TQuoteStation>(Home.Path());
    w->FormShow();
    w->CreateSessionDialogs();
    QSignalSpy loaded(SecretStore, &TSecretStore::Loaded);
    Open();
    if (SecretStore->Loading(TSecretStore::AccountPassword)) {
        ASSERT_TRUE(loaded.wait(20000));
    }
    EXPECT_EQ(PasswordDlg->Passw->text(), keyring ? "s3cret" : "");

    // Unticking forgets it at once.
    QSignalSpy removed(SecretStore, &TSecretStore::Stored);
    QTest::keyClick(PasswordDlg->RemPass, Qt::Key_Space);
    EXPECT_TRUE(PasswordDlg->Passw->text().isEmpty());
    EXPECT_FALSE(SecretStore->Has(TSecretStore::AccountPassword));
    EXPECT_TRUE(SettingsText().contains("AutoLogin=0"));
    ASSERT_TRUE(removed.wait(20000));
    PasswordDlg->reject();
    EXPECT_FALSE(SettingsText().contains("s3cret"));
}

// Old settings files: a remembered password leaves the file once the keyring holds it, not before.
TEST_F(PasswordDlgTest, PasswordsOfOldSettingsFilesMoveToTheKeyring)
{
    const AnsiString cyrillic("\xD1\xE5\xEA\xF0\xE5\xF2"); // a windows-1251 password
    // A hand-edited file may carry a key twice; the later copies are the same secret in the clear.
    auto w = Start("[User]\r\nKeyID=" + Base64Encode(cyrillic) + "\r\nLogin=joe\r\nAutoLogin=1\r\nKeyID=" +
                   Base64Encode("second-pw") + "\r\n[Settings]\r\nProxyPassw=proxy-pw\r\nProxyUser=pu\r\n" +
                   "ProxyPassw=proxy-2\r\n");
    // The session knows both at once; the first of each is the one the file always gave.
    EXPECT_EQ(SecretStore->Value(TSecretStore::AccountPassword), cyrillic);
    EXPECT_EQ(SecretStore->Value(TSecretStore::ProxyPassword), "proxy-pw");
    QSignalSpy stored(SecretStore, &TSecretStore::Stored);
    ASSERT_TRUE(stored.size() >= 2 || WaitFor([&] { return stored.size() >= 2; }, 20000));
    const bool keyring = stored.at(0).at(1).toBool() && stored.at(1).at(1).toBool();
    if (!keyring) {
        ASSERT_FALSE(RunningUnderCI()) << "CI runs the tests with an unlocked keyring";
        GTEST_SKIP() << "no keyring answered; the path without one has its own test";
    }
    const QByteArray text = SettingsText();
    EXPECT_FALSE(text.contains("KeyID")) << text.constData();
    EXPECT_FALSE(text.contains("ProxyPassw")) << text.constData();
    EXPECT_TRUE(text.contains("ProxyUser=pu"));
    EXPECT_TRUE(text.contains("AutoLogin=1"));
    for (const AnsiString& line : w->WinSysLog.Lines())
        EXPECT_FALSE(line.contains("keyring")) << line.constData();

    // The next start reads both back from the keyring and logs in with them.
    w.reset();
    w = std::make_unique<TQuoteStation>(Home.Path());
    w->FormShow();
    w->CreateSessionDialogs();
    ASSERT_TRUE(WaitFor([] { return !SecretStore->Loading(TSecretStore::AccountPassword) &&
                                    !SecretStore->Loading(TSecretStore::ProxyPassword); }, 20000));
    w->FastConnect1Click();
    EXPECT_EQ(w->Session().Password, cyrillic);
    EXPECT_EQ(PasswordDlg->ProxyPassw, "proxy-pw");
    w->Session().CloseConnection();
    SecretStore->Remove(TSecretStore::AccountPassword);
    SecretStore->Remove(TSecretStore::ProxyPassword);
}

TEST_F(PasswordDlgTest, WithoutAKeyringTheFileKeepsItsPasswordsAndTheLogSaysSoOnce)
{
    // No session bus: every keyring job fails. Set before the first job, which opens the bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const QByteArray settings = "[User]\r\nLogin=joe\r\nAutoLogin=1\r\nKeyID=" + Base64Encode("remembered") +
                                "\r\nLastConnect=127.0.0.1:9\r\n[Settings]\r\nDemoAccount=0\r\nProxyPassw=proxy-pw\r\n";
    auto w = Start(settings);
    QSignalSpy stored(SecretStore, &TSecretStore::Stored);
    ASSERT_TRUE(WaitFor([&] { return stored.size() >= 2; }, 20000));
    if (stored.at(0).at(1).toBool()) {
        // ctest runs every test in a process of its own; a run of the whole program has the bus open
        // from an earlier test.
        GTEST_SKIP() << "an earlier test of this process opened the session bus";
    }
    QApplication::processEvents();
    const QByteArray text = SettingsText();
    EXPECT_TRUE(text.contains("KeyID=" + Base64Encode("remembered"))) << text.constData();
    EXPECT_TRUE(text.contains("ProxyPassw=proxy-pw")) << text.constData();
    EXPECT_TRUE(text.contains("AutoLogin=1"));
    // The automatic login still has its password.
    w->FastConnect1Click();
    EXPECT_EQ(w->Session().Password, "remembered");
    EXPECT_EQ(PasswordDlg->ProxyPassw, "proxy-pw");
    w->Session().CloseConnection();

    // The same password confirmed with the box ticked cannot go to a keyring either: still one line in the
    // log, and the file keeps its copy.
    Open();
    EXPECT_EQ(PasswordDlg->Passw->text(), "remembered");
    PasswordDlg->BtnOK->click();
    ASSERT_TRUE(WaitFor([&] { return stored.size() >= 3; }, 20000));
    w->Session().CloseConnection();
    int told = 0;
    for (const AnsiString& line : w->WinSysLog.Lines())
        told += line.contains("No system keyring answered") ? 1 : 0;
    EXPECT_EQ(told, 1) << w->WinSysLog.Text().constData();
    EXPECT_TRUE(SettingsText().contains("KeyID=" + Base64Encode("remembered")));

    // Unticking "Remember Password" forgets the file's copy too.
    Open();
    QTest::keyClick(PasswordDlg->RemPass, Qt::Key_Space);
    PasswordDlg->reject();
    EXPECT_FALSE(SettingsText().contains("KeyID"));
    EXPECT_TRUE(SettingsText().contains("AutoLogin=0"));
}

// Without a keyring, an older file's password serves until the user types another one; from then on it
// never comes back, and nothing new is written in its place.
TEST_F(PasswordDlgTest, WithoutAKeyringAnotherPasswordTypedDropsTheFilesCopyForGood)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const QByteArray settings = "[User]\r\nLogin=joe\r\nAutoLogin=1\r\nKeyID=" + Base64Encode("refused") +
                                "\r\nLastConnect=127.0.0.1:9\r\n[Settings]\r\nDemoAccount=0\r\n";
    auto w = Start(settings);
    QSignalSpy stored(SecretStore, &TSecretStore::Stored);
    ASSERT_TRUE(WaitFor([&] { return stored.size() >= 1; }, 20000));
    if (stored.at(0).at(1).toBool())
        GTEST_SKIP() << "an earlier test of this process opened the session bus";
    Open();
    ASSERT_TRUE(PasswordDlg->RemPass->isChecked());
    EXPECT_EQ(PasswordDlg->Passw->text(), "refused");
    PasswordDlg->Passw->setText("new-pw");
    PasswordDlg->BtnOK->click();
    ASSERT_FALSE(PasswordDlg->isVisible());
    EXPECT_EQ(w->Session().Password, "new-pw");
    w->Session().CloseConnection();
    ASSERT_TRUE(WaitFor([&] { return stored.size() >= 2; }, 20000));
    const QByteArray text = SettingsText();
    EXPECT_FALSE(text.contains("KeyID")) << text.constData();
    EXPECT_FALSE(text.contains(Base64Encode("new-pw"))) << text.constData();
    EXPECT_TRUE(text.contains("AutoLogin=1"));

    // The next start: neither the refused password nor the new one, in the dialog or for the login.
    w.reset();
    w = Restart();
    Open();
    EXPECT_TRUE(PasswordDlg->Passw->text().isEmpty());
    PasswordDlg->reject();
    ASSERT_TRUE(WaitFor([] { return !SecretStore->Loading(TSecretStore::AccountPassword); }, 20000));
    w->FastConnect1Click();
    EXPECT_TRUE(w->Session().Password.isEmpty());
    EXPECT_FALSE(w->Session().IsSocketActive());
}

// An older file that logs in at start (FDesktop) without "Remember Password" ticked: its password serves
// every start, not only the first, until another one is typed.
TEST_F(PasswordDlgTest, WithoutAKeyringTheLoginAtStartKeepsTheFilesPassword)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const QByteArray settings = "[User]\r\nLogin=joe\r\nAutoLogin=0\r\nKeyID=" + Base64Encode("at-start") +
                                "\r\nLastConnect=127.0.0.1:9\r\n[Settings]\r\nDemoAccount=0\r\nFDesktop=1\r\n";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        // The second start reads the file as the first left it.
        auto w = start == 1 ? Start(settings) : Restart();
        QSignalSpy stored(SecretStore, &TSecretStore::Stored);
        ASSERT_TRUE(WaitFor([&] { return stored.size() >= 1; }, 20000));
        if (stored.at(0).at(1).toBool())
            GTEST_SKIP() << "an earlier test of this process opened the session bus";
        EXPECT_EQ(w->Session().UserName, "joe");
        EXPECT_EQ(w->Session().Password, "at-start");
        w->Session().CloseConnection();
        EXPECT_TRUE(SettingsText().contains("KeyID=" + Base64Encode("at-start")));
        // Not remembered: the dialog asks.
        Open();
        EXPECT_TRUE(PasswordDlg->Passw->text().isEmpty());
        if (start == 1) {
            PasswordDlg->reject();
            continue;
        }
        PasswordDlg->Passw->setText("other");
        PasswordDlg->BtnOK->click();
        w->Session().CloseConnection();
        EXPECT_FALSE(SettingsText().contains("KeyID"));
    }
}

// With a keyring the same file's password moves there, and every later start logs in with it.
TEST_F(PasswordDlgTest, TheLoginAtStartTakesTheFilesPasswordFromTheKeyringAtLaterStarts)
{
    auto w = Start("[User]\r\nLogin=joe\r\nAutoLogin=0\r\nKeyID=" + Base64Encode("at-start") +
                   "\r\nLastConnect=127.0.0.1:9\r\n[Settings]\r\nDemoAccount=0\r\nFDesktop=1\r\n");
    EXPECT_EQ(w->Session().Password, "at-start");
    w->Session().CloseConnection();
    QSignalSpy stored(SecretStore, &TSecretStore::Stored);
    ASSERT_TRUE(stored.size() >= 1 || WaitFor([&] { return stored.size() >= 1; }, 20000));
    if (!stored.at(0).at(1).toBool()) {
        ASSERT_FALSE(RunningUnderCI()) << "CI runs the tests with an unlocked keyring";
        GTEST_SKIP() << "no keyring answered; the path without one has its own test";
    }
    EXPECT_FALSE(SettingsText().contains("KeyID"));
    w.reset();
    w = Restart();
    ASSERT_TRUE(WaitFor([] { return !SecretStore->Loading(TSecretStore::AccountPassword); }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(w->Session().Password, "at-start");
    w->Session().CloseConnection();
    SecretStore->Remove(TSecretStore::AccountPassword);
}

TEST_F(PasswordDlgTest, AutomaticConnectWaitsForTheProxyPasswordFromTheKeyring)
{
    // A proxy that asks for a password: connecting before the keyring has answered would send it empty
    // and the refusal is not retried.
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
    auto w = Start("[User]\r\nLogin=joe\r\nAutoLogin=1\r\nLastConnect=127.0.0.1:9\r\n"
                   "[Settings]\r\nDemoAccount=0\r\nProxyType=1\r\nProxyHost=127.0.0.1\r\nProxyPort=" +
                   QByteArray::number(proxy.serverPort()) + "\r\nProxyAuthentication=1\r\nProxyUser=pu\r\n");
    SecretStore->Store(TSecretStore::AccountPassword, "pw", false);
    if (!SecretStore->Loading(TSecretStore::ProxyPassword))
        SecretStore->Load(TSecretStore::ProxyPassword);
    ASSERT_TRUE(SecretStore->Loading(TSecretStore::ProxyPassword));
    w->FastConnect1Click();
    EXPECT_FALSE(w->Session().IsSocketActive()) << "no attempt while the proxy password is on its way";
    ASSERT_TRUE(WaitFor([] { return !SecretStore->Loading(TSecretStore::ProxyPassword); }, 30000));
    QApplication::processEvents();
    EXPECT_TRUE(w->Session().IsSocketActive()) << "the attempt follows the keyring's answer";
    w->Session().CloseConnection();
}

TEST_F(PasswordDlgTest, TheKeyringWaitsForTheWindowsFirstFrame)
{
    auto w = Start("[User]\r\nLogin=joe\r\nAutoLogin=1\r\n");
    // The remembered password is asked for at start and counted as on its way, but no keyring job runs
    // before the window has painted: it loads a library and wakes the session bus.
    ASSERT_TRUE(SecretStore->Loading(TSecretStore::AccountPassword));
    EXPECT_TRUE(SecretStore->Held());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Sooner than the one-second fallback for a window that starts hidden.
    EXPECT_TRUE(WaitFor([] { return !SecretStore->Held(); }, 700));
    EXPECT_TRUE(WaitFor([] { return !SecretStore->Loading(TSecretStore::AccountPassword); }, 30000));
}

} // namespace
