#pragma once
// A recording double of the main window as the trading windows see it: granted services and settings are
// set by the test; every message sent, request queued, box shown and ticket opened is kept.
#include "connection/ServiceFlags.h"
#include "trading/SetOrdForm.h"
#include "trading/TradingHost.h"

#include <QMessageBox>
#include <functional>
#include <vector>

class TTradingHostDouble : public TTradingHost
{
public:
    TServiceBits Services {};
    unsigned char DefOrd = 2;
    unsigned char Lang = 0;
    QString Settings;
    int BoxAnswer = QMessageBox::Yes;
    int PaneShare = 30;
    int SelectedPosition = -1;
    std::vector<TIPString> Sent;
    std::vector<TIPString> Queued;
    std::vector<QString> Boxes;
    QStringList HelpLines;
    std::vector<int> Properties;
    std::function<void(int kind)> OnProperties;
    int Closes = 0;
    int ActiveRepaints = 0;
    std::vector<std::pair<int, AnsiString>> Charts;
    // The ticket OpenOrderTicket answers (the test owns it).
    TSetOrdForm* Ticket = nullptr;
    int TicketsOpened = 0;

    void Grant(std::initializer_list<int> flags)
    {
        for (int f : flags)
            SetService(Services, f);
    }

    bool HasService(int flag) const override { return ::HasService(Services, flag); }
    AnsiString UserName() const override { return "joe"; }
    unsigned char DefOrdType() const override { return DefOrd; }
    bool AltMarketCaptions() const override { return false; }
    unsigned char Language() const override { return Lang; }
    QString SettingsPath() const override { return Settings; }
    void SendToServer(const TIPString& message) override { Sent.push_back(message); }
    void QueueRequest(const TIPString& request) override { Queued.push_back(request); }
    void CloseConnection() override { ++Closes; }
    int MessageBox(const QString& text, const QString&, int, int) override
    {
        Boxes.push_back(text);
        return BoxAnswer;
    }
    void HelpBox(const QString& caption, const QStringList& lines) override
    {
        Boxes.push_back(caption);
        HelpLines = lines;
    }
    // The dialog's work, done by the test (it changes the kind's properties); the window's callback follows.
    void ShowProperties(int kind, std::function<void()> onChange) override
    {
        Properties.push_back(kind);
        if (OnProperties)
            OnProperties(kind);
        if (onChange)
            onChange();
    }
    TSetOrdForm* OpenOrderTicket() override
    {
        ++TicketsOpened;
        return Ticket;
    }
    void OpenChart(unsigned char market, const AnsiString& symbol) override { Charts.emplace_back(market, symbol); }
    int SelectedPositionId() override { return SelectedPosition; }
    void RefreshActiveOrders() override { ++ActiveRepaints; }
    int IfDonePaneShare() const override { return PaneShare; }
    void SetIfDonePaneShare(int share) override { PaneShare = share; }
    AnsiString Email = "joe@example.com";
    AnsiString Sms = "+15550100";
    int AlarmRepaints = 0;
    AnsiString AlarmEmailAddress() const override { return Email; }
    AnsiString AlarmSmsNumber() const override { return Sms; }
    void RefreshAlarms() override { ++AlarmRepaints; }
};
