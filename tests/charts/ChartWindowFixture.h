#pragma once
// The chart window on a recording chart control or the real one, with a host double in place of the main
// window and the broker's history replies handed over as the main window does.
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "connection/MsgCodes.h"
#include "market/QuoteManager.h"
#include "platform/DateTime.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerMarket.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The chart control as a model that also writes down the calls the window's road depends on.
class TRecordingChart : public TChartModel
{
public:
    std::vector<std::string> Calls;
    void FillChart(const AnsiString& symbol, const std::vector<double>& values, short withVolume) override
    {
        Calls.push_back("FillChart " + symbol.toStdString() + " " + std::to_string(withVolume));
        TChartModel::FillChart(symbol, values, withVolume);
    }
    void EditCandleByRecord(const AnsiString& symbol, int record, double o, double h, double l, double c, double v) override
    {
        Calls.push_back("Edit " + symbol.toStdString() + " " + std::to_string(record));
        TChartModel::EditCandleByRecord(symbol, record, o, h, l, c, v);
    }
    void AppendValue(const AnsiString& series, double jdate, double value) override
    {
        Calls.push_back("Append " + series.toStdString());
        TChartModel::AppendValue(series, jdate, value);
    }
};

class THostDouble : public TChartHost
{
public:
    bool IsOnline = true;
    bool QueueFull = false;
    bool Indicators = true;
    bool MarketAllowed[6] = {true, true, true, true, true, true};
    std::vector<TIPString> Requests;
    std::vector<std::string> Calls;
    TGraphForm* Active = nullptr;
    QString Home;
    int Beeps = 0;

    AnsiString UserName() const override { return "joe"; }
    bool Online() const override { return IsOnline; }
    bool GraphGranted() const override { return true; }
    bool IndicatorsGranted() const override { return Indicators; }
    bool IsChartMarketAllowed(unsigned char m) const override { return m > 5 || MarketAllowed[m]; }
    bool MarketExtGranted(unsigned char) const override { return true; }
    void SubscribeCharts() override { Calls.push_back("SubscribeCharts"); }
    void UpdateSubscriptions() override { Calls.push_back("UpdateSubscriptions"); }
    void SetActiveChart(TGraphForm* chart, unsigned char, unsigned char) override { Active = chart; }
    bool AddRequest(unsigned char code, TProgressClosure, TIPString request) override
    {
        if (QueueFull)
            return false;
        EXPECT_EQ(code, MsgRequest);
        Requests.push_back(request);
        Calls.push_back("Request");
        return true;
    }
    void RemoveCallback(const TProgressClosure&) override {}
    bool HideBottomChartPanel() const override { return false; }
    int ChartWinCountInc() const override { return 20; }
    QString HomePath() const override { return Home; }
    QString Text(int slot) const override { return QString::number(slot); }
    void Beep() override { ++Beeps; }
    // The errors shown, as the main window's message box would show them.
    QStringList Errors;
    void ShowError(const QString& text, const QString&) override { Errors << text; }
    // The indicator dialogs a test gives the windows; none by default.
    TIndicatorDialogs* Dialogs = nullptr;
    TIndicatorDialogs* IndicatorDialogs() override { return Dialogs; }
    int SeriesPopups = 0, ChartPopups = 0, VolumePopups = 0, ObjectPopups = 0;
    bool CopyPaste = false;
    void ShowSeriesPopup(TGraphForm*, const QPoint&) override { ++SeriesPopups; }
    void ShowChartPopup(TGraphForm*, const QPoint&) override { ++ChartPopups; }
    void ShowVolumePopup(TGraphForm*, const QPoint&) override { ++VolumePopups; }
    void ShowObjectPopup(TGraphForm*, const QPoint&, bool copyPaste) override
    {
        ++ObjectPopups;
        CopyPaste = copyPaste;
    }
    // The chart dialogs a test gives the windows; none by default. Pages opened and charts copied.
    TChartDialogs* ChartDlgs = nullptr;
    TChartDialogs* ChartDialogs() override { return ChartDlgs; }
    int Hours = 0;
    int HourOffset() const override { return Hours; }
    QStringList Documents;
    void OpenDocument(const QString& file) override { Documents << file; }
    struct TCopy
    {
        unsigned char Market;
        AnsiString Symbol;
        TIntervType Period;
        AnsiString Image;
    };
    std::vector<TCopy> Copies;
    void OpenChartWithTemplate(unsigned char market, const AnsiString& symbol, TIntervType period,
                               const TIPString& image) override
    {
        Copies.push_back({market, symbol, period, image.Body()});
    }
};

struct TChartFixture
{
    TTempHome Home;
    TQuoteManager Quotes{nullptr, Home.Path()};
    THostDouble Host;
    TChartEnv Env;
    int Counter = 1;

    TChartFixture()
    {
        TIPString login = LoginAcceptedMessage("Graph;", EncodeDateTime(2026, 12, 10, 10, 0, 0));
        login.ReadByte();
        login.ReadString();
        login.ReadDateTime();
        Quotes.ReadSymbols(login);
        Host.Home = Home.Path();
        Env.Home = Home.Path();
        Env.Online = [this] { return Host.IsOnline; };
    }
    std::unique_ptr<TGraphForm> Open(const AnsiString& symbol, TIntervType period, TRecordingChart** chart)
    {
        *chart = new TRecordingChart;
        auto form = std::make_unique<TGraphForm>(&Host, &Quotes, nullptr, nullptr, Env, &Counter, 1, symbol, period, *chart);
        form->Rebuild();
        return form;
    }
    // A shown M5 window of a symbol of market 1 (EURUSD) on the real control, drawn with 40 bars of history.
    std::unique_ptr<TGraphForm> OpenShown(const AnsiString& symbol = "EURUSD")
    {
        auto form = std::make_unique<TGraphForm>(&Host, &Quotes, nullptr, nullptr, Env, &Counter, 1, symbol, itM5);
        form->resize(900, 560);
        form->show();
        form->Rebuild();
        Answer(*form, Host.Requests.back(), 40);
        QApplication::processEvents();
        form->Redraw(true);
        return form;
    }
    // The broker's reply to the window's last request, handed over as the main window does.
    static void Answer(TGraphForm& form, const TIPString& request, int bars = 40, const AnsiString& body = {})
    {
        TIPString r(request.Body());
        TBrokerHistory::TRequest q;
        q.Code = r.ReadByte();
        q.Login = r.ReadString();
        q.Market = r.ReadByte();
        q.Symbol = r.ReadString();
        q.FileName = r.ReadString();
        q.Period = r.ReadString();
        q.Id = static_cast<int>(r.ReadInt());
        TTestBroker* none = nullptr;
        TBrokerHistory history(none);
        history.Bars = bars;
        history.BodyOverride = body;
        history.End = EncodeDateTime(2026, 12, 10, 9, 55, 0);
        TIPString reply = history.Reply(q);
        reply.ReadByte();
        reply.ReadInt();
        form.OnHistoryReply(reply, q.Code);
    }
};

} // namespace
