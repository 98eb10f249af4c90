#pragma once
// TPasswordDlg: the login dialog of the Connect action. The user types the login and password, may tick
// "Remember Password" and "Demo Account"; ok stores the login, takes the server and proxy settings and
// starts the connection attempt. The account password never goes to the settings file: it is kept by the
// secret store (in the keyring when remembered, for the session otherwise).
#include "connection/Session.h"
#include "platform/Types.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQuoteStation;
class TSlimForm;

class TPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    // The broker's own servers, for settings files that name none.
    static constexpr const char* DefaultServerHost1 = TSession::DefaultServerHost1;
    static constexpr const char* DefaultServerHost2 = TSession::DefaultServerHost2;
    static constexpr const char* DefaultServerHost3 = TSession::DefaultServerHost3;

    explicit TPasswordDlg(TQuoteStation* station, QWidget* parent = nullptr);

    TSlimForm* SlimPass;
    QLabel* Label2;
    QLineEdit* Login;
    QLabel* Label1;
    QLineEdit* Passw;
    QCheckBox* RemPass;
    QCheckBox* DemoAccount;
    QCheckBox* Autoreconnect;
    QLabel* Label3;
    QLineEdit* IPAddr;
    QComboBox* CBIPAddr;
    QPushButton* BtnOK;
    QPushButton* CancelBtn;

    // Where the last attempt went; filled before every manual and automatic attempt.
    unsigned char ProxyType = 0;
    AnsiString ProxyHost;
    AnsiString ProxyPort;
    bool ProxyAuthentication = false;
    AnsiString ProxyUser;
    AnsiString ProxyPassw;
    AnsiString ServerHost;
    AnsiString ServerPort;

    void FormShow();
    void FormActivate();
    void BtnOKClick();
    void RemPassClick();
    void DemoAccountClick();
    void AutoreconnectClick();
    // The captions from the interface-text table.
    void ApplyInterfaceTexts();

    // Closes the socket and opens it towards the server or the proxy of the members above.
    void Connect();

    // The proxy members from [Settings]; the proxy password from the secret store. The defaults of the
    // host and port differ between the manual ("") and the automatic ("0") connect.
    void ReadProxyMembers(const AnsiString& hostPortDefault);
    // The server text of the demo or the real account: [User] LastConnectDemo or LastConnect.
    AnsiString LastServer(bool demo) const;
    // Old settings files kept the passwords in the file: they move to the secret store and leave the file.
    static void MoveStoredPasswords(TQuoteStation* station);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillPasswordFromStore();

    TQuoteStation* FStation;
};

extern TPasswordDlg* PasswordDlg;
