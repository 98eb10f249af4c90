#pragma once
// The main window as the trading windows see it, and the factory rows of the order ticket (kind 24), the
// active orders window (kind 2) and the open positions window (kind 4). One lives as a child of the main
// window, so it outlives the windows it serves.
#include "trading/TradingHost.h"

#include <QObject>

class TFormRegistry;
class TQuoteStation;

class TStationTradingHost : public QObject, public TTradingHost
{
    Q_OBJECT

public:
    explicit TStationTradingHost(TQuoteStation* station);

    bool HasService(int flag) const override;
    AnsiString UserName() const override;
    unsigned char DefOrdType() const override;
    bool AltMarketCaptions() const override { return AltCaptions; }
    unsigned char Language() const override;
    QString SettingsPath() const override;
    void SendToServer(const TIPString& message) override;
    void QueueRequest(const TIPString& request) override;
    void CloseConnection() override;
    int MessageBox(const QString& text, const QString& caption, int icon, int buttons) override;
    void HelpBox(const QString& caption, const QStringList& lines) override;
    void ShowProperties(int kind, std::function<void()> onChange) override;
    TSetOrdForm* OpenOrderTicket() override;
    void OpenChart(unsigned char market, const AnsiString& symbol) override;
    int SelectedPositionId() override;
    void RefreshActiveOrders() override;
    int IfDonePaneShare() const override { return PaneShare; }
    void SetIfDonePaneShare(int share) override { PaneShare = share; }
    std::array<AnsiString, 5> ReportTexts() const override;
    AnsiString AlarmEmailAddress() const override;
    AnsiString AlarmSmsNumber() const override;
    void RefreshAlarms() override;

    // Message 113's market captions; 30 % of the active orders window for its if-done pane at start.
    bool AltCaptions = false;
    int PaneShare = 30;

private:
    TQuoteStation* FStation;
};

// Adds the trading windows' factory rows to the registry; answers the window's one host, made on the
// first call.
TStationTradingHost* RegisterTradingForms(TQuoteStation& station, TFormRegistry& forms);

// The order ticket set up for a symbol (a quote table's bid or ask cell, the main window's market
// actions); nothing when the market's trading service is not granted.
void OpenOrderTicket(TQuoteStation& station, unsigned char mode, unsigned char market, const AnsiString& symbol,
                     unsigned char side, Currency price);
