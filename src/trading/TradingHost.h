#pragma once
// What the trading windows need of the main window: the granted services and settings, the sender and
// the request queue, the connection's end, the message and help boxes, the Properties dialog, the order
// ticket, charts and the selected position. The main window implements it (StationTradingHost); tests use a recording double.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QString>
#include <array>
#include <QStringList>

#include <functional>

class TSetOrdForm;

class TTradingHost
{
public:
    virtual ~TTradingHost() = default;

    virtual bool HasService(int flag) const = 0;
    virtual AnsiString UserName() const = 0;
    // The DefOrdType setting: 0 Standard lots, 1 Mini lots, 2 the user chooses.
    virtual unsigned char DefOrdType() const = 0;
    // Set by message 113: the market tabs take "CFD_" in front of their texts.
    virtual bool AltMarketCaptions() const = 0;
    // 0 English, 1 Russian.
    virtual unsigned char Language() const = 0;
    virtual QString SettingsPath() const = 0;

    // Sent directly (orders, changes, cancels).
    virtual void SendToServer(const TIPString& message) = 0;
    // Queued in the request envelope (the order lists, request 41).
    virtual void QueueRequest(const TIPString& request) = 0;
    // Gives up on the server: the connection is closed.
    virtual void CloseConnection() = 0;

    // A modal message box; icon and buttons are QMessageBox values, the answer the button pressed.
    virtual int MessageBox(const QString& text, const QString& caption, int icon, int buttons) = 0;
    // The modal help box: a caption and its lines.
    virtual void HelpBox(const QString& caption, const QStringList& lines) = 0;
    // The Properties dialog of a window kind, modal; onChange repaints the caller at every change.
    virtual void ShowProperties(int kind, std::function<void()> onChange) = 0;

    // Opens (or brings forward) the order ticket and answers it; null when it cannot be made.
    virtual TSetOrdForm* OpenOrderTicket() = 0;
    // A chart of the symbol, period M1, no template.
    virtual void OpenChart(unsigned char market, const AnsiString& symbol) = 0;
    // The position selected in the open positions window, -1 when none; repaints the active orders.
    virtual int SelectedPositionId() = 0;
    virtual void RefreshActiveOrders() = 0;
    // Percent of the active orders window's height given to the if-done pane.
    virtual int IfDonePaneShare() const = 0;
    virtual void SetIfDonePaneShare(int share) = 0;
    // The footer of the trade report (message 14): telephone, telephone and fax, ICQ, e-mail, web address.
    virtual std::array<AnsiString, 5> ReportTexts() const { return {}; }

    // The e-mail address and SMS number of message 12, where server alarms reach the user.
    virtual AnsiString AlarmEmailAddress() const = 0;
    virtual AnsiString AlarmSmsNumber() const = 0;
    // Repaints the alarm list windows after an alarm was stored.
    virtual void RefreshAlarms() = 0;
};

// The trading service a market's orders need (FX 1, CFD 2, FUT 3, OPT 5); -1 for a market that needs none.
int TradingServiceOf(unsigned char market);
// May the orders of the market be placed, changed or cancelled with these services?
bool TradingGranted(const TTradingHost& host, unsigned char market);
