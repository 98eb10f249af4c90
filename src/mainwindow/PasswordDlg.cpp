/*
 * Login dialog that collects a login, a password and a host:port target, saves the login and
 * account kind to the settings file, and hands the password to SecretStore before asking the
 * station to connect. Each showing runs ApplyInterfaceTexts, FormShow and FormActivate in that
 * order, and FormActivate refills the fields from settings every time. SecretStore answers
 * asynchronously: Load is later answered by its Loaded signal, and Store by its Stored signal.
 * MoveStoredPasswords moves passwords left in the settings file into the keyring, and deletes the
 * file copy only once the store reports success.
 */
#include "mainwindow/PasswordDlg.h"

#include "forms/DialogPlacement.h"
#include "mainwindow/QuoteStation.h"
#include "forms/SlimForm.h"
#include "platform/Base64.h"
#include "platform/Codepage.h"
#include "platform/SecretStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// The loop stops as soon as the key is gone or a delete fails, so a failing DeleteKey cannot make
// it spin forever.
void DeleteEveryCopy(TIniFile& ini, const char* section, const char* key)
{
    // A key repeated by hand is the same secret in the clear.
    while (ini.ValueExists(section, key) && ini.DeleteKey(section, key)) {
    }
}

// The file gives the secret up only once the keyring holds it: without a keyring the remembered password
// and the automatic login would be lost at the first start.
void MoveToKeyring(TQuoteStation* station, const QString& name, const AnsiString& value, const char* section,
                   const char* key)
{
    // The connection handle lives in a shared_ptr that the lambda captures, so the handler can
    // disconnect itself after its single answer.
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = QObject::connect(SecretStore, &TSecretStore::Stored, station,
                             [station, name, section, key, link](const QString& stored, bool ok) {
                                 // Stored fires for every secret name; answers for other names
                                 // leave this connection in place.
                                 if (stored != name)
                                     return;
                                 // If storing failed, the file copy stays, so the password is not
                                 // lost.
                                 QObject::disconnect(*link);
                                 if (ok) {
                                     TIniFile ini = station->Settings();
                                     DeleteEveryCopy(ini, section, key);
                                 }
                             });
    // The third argument true asks for a remembered copy, the kind that outlives this run.
    SecretStore->Store(name, value, true);
}

} // namespace

// Starts null.
TPasswordDlg* PasswordDlg = nullptr;

// Auto-reconnect, the network label and both server fields are built but hidden; IPAddr still
// carries the server text that BtnOKClick reads.
TPasswordDlg::TPasswordDlg(TQuoteStation* station, QWidget* parent) : QDialog(parent), FStation(station)
{
    setObjectName("PasswordDlg");
    setModal(true);
    SlimPass = new TSlimForm(this);
    SlimPass->setObjectName("SlimPass");
    SlimPass->SetMinimize(false);
    SlimPass->SetMaximize(false);
    SlimPass->SetSizable(false);
    QWidget* c = SlimPass->Client();
    Label2 = new QLabel("Enter Login", c);
    Login = new QLineEdit(c);
    Login->setObjectName("Login");
    Label1 = new QLabel("Enter Password:", c);
    Passw = new QLineEdit(c);
    Passw->setObjectName("Passw");
    Passw->setEchoMode(QLineEdit::Password);
    Passw->setStyleSheet("lineedit-password-character: 42"); // "*"
    RemPass = new QCheckBox("Remember Password", c);
    DemoAccount = new QCheckBox("Demo Account", c);
    Autoreconnect = new QCheckBox("Auto Reconnect", c);
    Autoreconnect->hide();
    Label3 = new QLabel("Change network setting (if need)", c);
    Label3->hide();
    IPAddr = new QLineEdit(c);
    IPAddr->hide();
    CBIPAddr = new QComboBox(c);
    CBIPAddr->setEditable(true);
    CBIPAddr->hide();
    BtnOK = new QPushButton("ok", c);
    // OK is the default button, so Enter submits the form.
    BtnOK->setDefault(true);
    BtnOK->setAutoDefault(true);
    CancelBtn = new QPushButton("Cancel", c);
    CancelBtn->setAutoDefault(false);

    auto* grid = new QGridLayout(c);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->addWidget(Label2, 0, 0, 1, 2);
    grid->addWidget(Login, 1, 0, 1, 2);
    grid->addWidget(Label1, 2, 0, 1, 2);
    grid->addWidget(Passw, 3, 0, 1, 2);
    grid->addWidget(RemPass, 4, 0, 1, 2);
    grid->addWidget(DemoAccount, 5, 0, 1, 2);
    grid->addWidget(Autoreconnect, 6, 0, 1, 2);
    grid->addWidget(Label3, 7, 0, 1, 2);
    grid->addWidget(IPAddr, 8, 0, 1, 2);
    grid->addWidget(CBIPAddr, 9, 0, 1, 2);
    grid->addWidget(BtnOK, 10, 0);
    grid->addWidget(CancelBtn, 10, 1);
    resize(260, 210);

    connect(BtnOK, &QPushButton::clicked, this, &TPasswordDlg::BtnOKClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(RemPass, &QCheckBox::clicked, this, &TPasswordDlg::RemPassClick);
    connect(DemoAccount, &QCheckBox::clicked, this, &TPasswordDlg::DemoAccountClick);
    connect(Autoreconnect, &QCheckBox::clicked, this, &TPasswordDlg::AutoreconnectClick);
    if (SecretStore) {
        // A remembered password read from the keyring after the dialog opened.
        connect(SecretStore, &TSecretStore::Loaded, this, [this](const QString& name, bool found) {
            // The password is filled in only while the dialog is shown with the box ticked and the
            // field still empty, so text the user has already typed is never overwritten.
            if (found && name == TSecretStore::AccountPassword && isVisible() && RemPass->isChecked() && Passw->text().isEmpty())
                Passw->setText(AnsiToQt(SecretStore->Value(name)));
        });
    }
    ApplyInterfaceTexts();
    // An automatic connect before the first showing goes to the account kind last used.
    DemoAccount->setChecked(FStation->Settings().ReadBool("Settings", "DemoAccount", true));
}

void TPasswordDlg::ApplyInterfaceTexts()
{
    // Each Text call takes a slot number and the caption to use when that slot has no text.
    const QString caption = FStation->Text(144, "Password Dialog");
    setWindowTitle(caption);
    SlimPass->SetCaption(caption);
    Label2->setText(FStation->Text(145, "Enter Login:"));
    Label1->setText(FStation->Text(146, "Enter Password:"));
    Label3->setText(FStation->Text(147, "Change network setting (if need):"));
    RemPass->setText(FStation->Text(148, "Remember Password"));
    DemoAccount->setText(FStation->Text(932, "Demo Account"));
    CancelBtn->setText(FStation->Text(209, "Cancel"));
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog is centred only when its parent is itself visible.
    if (parentWidget() && parentWidget()->isVisible())
        move(TDialogPlacement::CentredOn(this, parentWidget()));
    // The text table is filled after the dialog is made; its language shows from the first showing.
    ApplyInterfaceTexts();
    FormShow();
    FormActivate();
}

void TPasswordDlg::FormShow()
{
    // The checkbox mirrors the session flag on every showing.
    Autoreconnect->setChecked(FStation->Session().AutoReconnect);
}

AnsiString TPasswordDlg::LastServer(bool demo) const
{
    const TIniFile ini = FStation->Settings();
    // Each account kind keeps its own last target; with none saved, demo defaults to port 443 and
    // live to port 11080, both on DefaultServerHost1.
    return demo ? ini.ReadString("User", "LastConnectDemo", AnsiString(DefaultServerHost1) + ":443")
                : ini.ReadString("User", "LastConnect", AnsiString(DefaultServerHost1) + ":11080");
}

void TPasswordDlg::FormActivate()
{
    SlimPass->SetCaptionColor(clNavy);
    const TIniFile ini = FStation->Settings();
    Login->setText(AnsiToQt(ini.ReadString("User", "Login", "")));
    // The password field is cleared on every activation and refilled only when AutoLogin is "1".
    Passw->clear();
    DemoAccount->setChecked(ini.ReadBool("Settings", "DemoAccount", true));
    const AnsiString server = LastServer(DemoAccount->isChecked());
    if (ini.ReadString("User", "AutoLogin", "0") == "1") {
        RemPass->setChecked(true);
        FillPasswordFromStore();
    }
    CBIPAddr->hide();
    // The server goes into the hidden IPAddr field, which BtnOKClick reads because CBIPAddr was
    // just hidden.
    IPAddr->setText(AnsiToQt(server));
    // With the login already known, focus goes straight to the password.
    if (!Login->text().isEmpty())
        Passw->setFocus();
}

void TPasswordDlg::FillPasswordFromStore()
{
    if (!SecretStore)
        return;
    // A password already held is used at once; otherwise a load starts unless one is pending, and
    // the constructor's Loaded handler fills the field when it arrives.
    if (SecretStore->Has(TSecretStore::AccountPassword))
        Passw->setText(AnsiToQt(SecretStore->Value(TSecretStore::AccountPassword)));
    else if (!SecretStore->Loading(TSecretStore::AccountPassword))
        SecretStore->Load(TSecretStore::AccountPassword);
}

void TPasswordDlg::BtnOKClick()
{
    // The combo is the source only when it is visible.
    const QString server = CBIPAddr->isVisible() ? CBIPAddr->currentText() : IPAddr->text();
    // Nothing happens, and the dialog stays open, when login or password is empty or the target
    // lacks a colon: "h:11080" passes, "h" does not.
    if (Login->text().isEmpty() || Passw->text().isEmpty() || !server.contains(':'))
        return;
    // The dialog is accepted before settings are saved and the connection starts.
    accept();
    const AnsiString login = QtToAnsi(Login->text());
    const AnsiString password = QtToAnsi(Passw->text());
    TIniFile ini = FStation->Settings();
    ini.WriteString("User", "Login", login);
    ini.WriteBool("Settings", "DemoAccount", DemoAccount->isChecked());
    // Kept for automatic reconnection; on disk only in the keyring, and only when remembered.
    if (SecretStore)
        SecretStore->Store(TSecretStore::AccountPassword, password, RemPass->isChecked());
    // A password an older file holds is the one the server refused or the user replaced: left there it
    // would come back at every start where no keyring takes the new one.
    if (ini.ValueExists("User", "KeyID") && Base64Decode(ini.ReadString("User", "KeyID", "")) != password)
        DeleteEveryCopy(ini, "User", "KeyID");
    // An empty default means missing proxy host and port settings read as empty.
    ReadProxyMembers("");
    const AnsiString target = QtToAnsi(server);
    // The target is split at its first colon: "h:11080" gives host "h" and port "11080"; "a:b:c"
    // gives host "a" and port "b:c".
    const qsizetype colon = target.indexOf(':');
    ServerHost = target.left(colon);
    ServerPort = target.mid(colon + 1);
    // The session must hold the credentials before Connect runs.
    FStation->Session().Password = password;
    FStation->Session().UserName = login;
    Connect();
}

void TPasswordDlg::ReadProxyMembers(const AnsiString& hostPortDefault)
{
    const TIniFile ini = FStation->Settings();
    ProxyType = static_cast<unsigned char>(ini.ReadInteger("Settings", "ProxyType", 0));
    ProxyHost = ini.ReadString("Settings", "ProxyHost", hostPortDefault);
    ProxyPort = ini.ReadString("Settings", "ProxyPort", hostPortDefault);
    ProxyAuthentication = ini.ReadBool("Settings", "ProxyAuthentication", false);
    ProxyUser = ini.ReadString("Settings", "ProxyUser", "");
    // The proxy password comes only from the store; it is empty when there is no store or the
    // value is not loaded yet.
    ProxyPassw = SecretStore ? SecretStore->Value(TSecretStore::ProxyPassword) : AnsiString();
}

void TPasswordDlg::RemPassClick()
{
    TIniFile ini = FStation->Settings();
    // Ticking the box records AutoLogin and re-stores the current password as remembered;
    // unticking clears the field, drops the password from the store and writes AutoLogin "0".
    if (RemPass->isChecked()) {
        ini.WriteString("User", "AutoLogin", "1");
        // The password of this session becomes the remembered one.
        if (SecretStore && SecretStore->Has(TSecretStore::AccountPassword))
            SecretStore->Store(TSecretStore::AccountPassword, SecretStore->Value(TSecretStore::AccountPassword), true);
    } else {
        Passw->clear();
        if (SecretStore)
            SecretStore->Remove(TSecretStore::AccountPassword);
        // A file that kept it because no keyring took it forgets it too.
        DeleteEveryCopy(ini, "User", "KeyID");
        ini.WriteString("User", "AutoLogin", "0");
    }
}

void TPasswordDlg::DemoAccountClick()
{
    // Switching the account kind swaps in the last target used for that kind, in both server
    // fields.
    const QString server = AnsiToQt(LastServer(DemoAccount->isChecked()));
    IPAddr->setText(server);
    CBIPAddr->setEditText(server);
}

void TPasswordDlg::AutoreconnectClick()
{
    // The change reaches the session at once, without waiting for OK.
    FStation->Session().AutoReconnect = Autoreconnect->isChecked();
}

void TPasswordDlg::MoveStoredPasswords(TQuoteStation* station)
{
    TIniFile ini = station->Settings();
    // Without a store, the file copies are left untouched, so no password is lost.
    if (!SecretStore)
        return;
    // The login at start (FDesktop) needs the password as much as a remembered one does.
    const bool needed = ini.ReadString("User", "AutoLogin", "0") == "1" || ini.ReadBool("Settings", "FDesktop", false);
    if (ini.ValueExists("User", "KeyID")) {
        const AnsiString password = Base64Decode(ini.ReadString("User", "KeyID", ""));
        // A KeyID that decodes to empty is deleted rather than moved.
        if (password.isEmpty()) {
            DeleteEveryCopy(ini, "User", "KeyID");
        } else if (needed) {
            MoveToKeyring(station, TSecretStore::AccountPassword, password, "User", "KeyID");
        } else {
            // No later start reads it: it serves this run only, as one typed without the box ticked.
            SecretStore->Store(TSecretStore::AccountPassword, password, false);
            DeleteEveryCopy(ini, "User", "KeyID");
        }
    } else if (needed) {
        // With no file copy but a password needed, loading starts early so it is ready by the time
        // the dialog shows.
        SecretStore->Load(TSecretStore::AccountPassword);
    }
    if (ini.ValueExists("Settings", "ProxyPassw")) {
        // Unlike KeyID, the proxy password is read from the file as it stands, with no Base64
        // decoding.
        const AnsiString password = ini.ReadString("Settings", "ProxyPassw", "");
        if (password.isEmpty())
            DeleteEveryCopy(ini, "Settings", "ProxyPassw");
        else
            MoveToKeyring(station, TSecretStore::ProxyPassword, password, "Settings", "ProxyPassw");
    } else {
        // The proxy password is loaded whenever the file has no copy, so ReadProxyMembers can find
        // it later.
        SecretStore->Load(TSecretStore::ProxyPassword);
    }
}

void TPasswordDlg::Connect()
{
    // The dialog passes itself along with ServerHost, ServerPort and the proxy members that
    // BtnOKClick has just set.
    FStation->ConnectServer(*this);
}
