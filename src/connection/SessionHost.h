#pragma once
// What the session needs of the main window: the settings file, the system log and the status bar, the
// controls that follow the state and the services, the login's window-side details, and the window's own
// part of each step of the session (the stores it empties and fills, the dialogs it shows and closes).
// The main window implements it (mainwindow/StationSessionHost.*).
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QString>

class TSessionHost
{
public:
    virtual ~TSessionHost() = default;

    // The settings file "/KL_setup.ini": [User] server addresses and last connections, [OFFLINE] services.
    virtual QString SettingsPath() const = 0;
    virtual void AddSysLog(const AnsiString& text) = 0;
    // Panels 0..8 of the status bar; the bar drawn again at once (RepaintStatus).
    virtual void SetStatusPanel(int panel, const AnsiString& text) = 0;
    virtual void RepaintStatus() = 0;
    // The actions, menus and items switched by the connection state and the services.
    virtual void UpdateControls() = 0;

    // The login message's fields that the window keeps: the proxy type of the login dialog, the
    // configuration version and whether the chat is on.
    struct TLoginDetails
    {
        unsigned char ProxyType = 0;
        int ConfigVersion = 0;
        bool ChatOn = true;
    };
    virtual TLoginDetails LoginDetails() const = 0;

    // Message 1 accepted: the stores are emptied for the new session (SessionBegins), then the symbol
    // tables that follow the services and the server time are read (LoginSymbols).
    virtual void SessionBegins() = 0;
    virtual void LoginSymbols(TIPString& message) = 0;
    // Messages 2 to 5, after the connection was closed: the reason shown to the user.
    virtual void LoginRefused(unsigned char code) = 0;
    // Message 7: menus, the local feed, holidays, the login dialogs closed and the last server noted.
    virtual void SessionReady() = 0;
    // The connection ended: account figures and export items that belong to a session are dropped.
    virtual void SessionEnded() = 0;
    // An attempt is under way and may be called off (the Disconnect action), or it could not start.
    virtual void AttemptStarted() = 0;
    virtual void AttemptFailed(const QString& error) = 0;
    // The reconnection timer's attempt at the next server choice, with the remembered login.
    virtual void Reconnect() = 0;
};
