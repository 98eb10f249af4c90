#pragma once
// The main window as the session sees it: the settings file, the system log and the status bar, the
// controls, the login dialog's details and the window's part of each step of the session (the stores
// emptied and filled, the dialogs shown and closed, the automatic attempt with the remembered login).
#include "connection/SessionHost.h"
#include "platform/Types.h"

class TQuoteStation;

class TStationSessionHost : public TSessionHost
{
public:
    explicit TStationSessionHost(TQuoteStation* station) : FStation(station) {}

    QString SettingsPath() const override;
    void AddSysLog(const AnsiString& text) override;
    void SetStatusPanel(int panel, const AnsiString& text) override;
    void RepaintStatus() override;
    void UpdateControls() override;
    TLoginDetails LoginDetails() const override;
    void SessionBegins() override;
    void LoginSymbols(TIPString& message) override;
    void LoginRefused(unsigned char code) override;
    void SessionReady() override;
    void SessionEnded() override;
    void AttemptStarted() override;
    void AttemptFailed(const QString& error) override;
    void Reconnect() override;

private:
    // At a new session every window drops what it showed of the last one; with another account also
    // what belongs to that account alone (its conversation, its report, its server alarms).
    void ShowNewSession();
    // Closes the reconnect box when no automatic attempt is armed.
    void CloseIdleReconnectBox();

    TQuoteStation* FStation;
    // The account (login and server) of the last session begun, and whether the session now begun is
    // another account's.
    AnsiString FSessionAccount;
    bool FOtherAccount = false;
};
