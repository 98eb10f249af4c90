#pragma once
// TDataRouter: the road from the server's data messages to the stores and the windows. It registers the
// rows of the messages it routes (quotes 16, prices 17, history 24 and 28, live candles 10, report texts
// 14, trade reports 50 and 52, trades 58, alarms 88, option tables 96), hooks the windows of a kind to the
// stores' changes (HookStores), and builds the subscriptions (chart subscription 10, quote subscription 11,
// option request 96). A batch feeds each store once and tells each window once. The main window fills in
// its collaborators; tests fill them with real stores and recording doubles.
#include "connection/IPString.h"
#include "platform/QuoteBatch.h"
#include "platform/CandleTime.h"
#include "platform/Quote.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <bitset>
#include <functional>
#include <vector>

class TAccountOpManager;
class TFormRegistry;
class TMsgDispatcher;
class TQuoteManager;
class TPosManager;
class TOrdManager;
class TAlarmSeam;
class THistorySeam;
class TDBCSignal;
class TTradeSeam;
class TChildForm;
class TQuoteFormSeam;
class TChartFormSeam;

class TDataRouter
{
public:
    explicit TDataRouter(TFormRegistry* forms);

    // Collaborators; any of them may be missing, and then its part of the road is left out.
    TFormRegistry* Forms;
    TQuoteManager* Quotes = nullptr;
    TPosManager* Positions = nullptr;
    TOrdManager* Orders = nullptr;
    TAccountOpManager* AccountOps = nullptr;
    TAlarmSeam* Alarms = nullptr;
    THistorySeam* History = nullptr;
    TDBCSignal* LocalFeed = nullptr; // while it has clients every symbol is subscribed
    TTradeSeam* Trades = nullptr;
    std::function<void(TIPString)> Send;  // SendToServer
    std::function<bool()> IsOnline;       // connection state csOnline
    std::function<int()> QuoteTableLast;  // last index of the quote tables, -1 when none
    std::function<AnsiString()> UserName;
    // The 1-second clock: restarted by every quote batch so that the next tick comes a second later.
    std::function<void()> RestartClock;
    // The server clock the batches correct; the router's own unless the main window hands in its own.
    TDateTime OwnServerTime = 0;
    TDateTime* ServerTime = &OwnServerTime;
    QString AlarmSoundFile; // "<home>/Alarm.wav"
    // A table the server sends unasked opens a window of its own only while fewer option windows than this
    // are open: a server that sends the tables of ever new underlyings would open windows without end.
    static constexpr int MostUnaskedOptionWindows = 10;
    // Creates an option table window of one underlying (kind wkOptionTable) from its reply; the router
    // then puts it into the MDI area with its skin (TFormRegistry::AddChildForm) and onto the current page.
    std::function<TChildForm*(const AnsiString& name, TIPString msg)> OptionTableCreator;
    // Texts of message 14: telephone, telephone and fax, ICQ, e-mail, web address.
    std::array<AnsiString, 5> ReportTexts;

    // The rows of the messages the router handles.
    void RegisterRows(TMsgDispatcher& dispatcher);
    // The windows follow the stores' change hooks: orders, positions, account operations and the symbol
    // tables. Once, after the stores are filled in.
    void HookStores();

    // Incoming data; each message is positioned after its code.
    void OnQuoteBatch(TIPString& msg);
    void OnPriceBatch(TIPString& msg);
    void OnHistoryData(unsigned char code, TIPString& msg);
    void OnChartCandles(TIPString& msg);
    void OnSyncAlarms(TIPString& msg);
    void OnOptionData(TIPString& msg);

    // Outgoing subscriptions and requests.
    void SubscribeCharts();
    void UpdateSubscriptions();
    void OpenOptionTable(const AnsiString& symbol, bool refresh);
    // A table the server sent unasked comes forward behind the window the user works in, without the keyboard.
    void CreateOptionTable(const AnsiString& name, TIPString msg, bool asked = true);
    // At the start of a session: every open option table is asked for again.
    void AskOptionTables();

    // Fan-out of new data to the windows of a kind.
    void ReceiveReportTexts(TIPString& msg);
    void ReceiveTradeReport(unsigned char code, TIPString& msg);
    void ReceiveTraderStats(TIPString& msg);
    void RefreshOptionForms();
    void RefillOptionForms();
    int SelectedPositionId() const;
    void RefreshActiveOrders();
    void RefreshChartTradeItems();

private:
    bool Online() const { return IsOnline && IsOnline(); }
    int LastQuoteTable() const { return QuoteTableLast ? QuoteTableLast() : 14; }
    void SendMessage(const TIPString& msg);
    // Message 96 for one underlying root; owed until its table comes.
    void SendOptionRequest(const AnsiString& root);
    // The quote table windows of tables 0 .. QuoteTableLast, in table order.
    std::vector<TQuoteFormSeam*> QuoteTables() const;
    std::vector<TQuoteFormSeam*> QuoteTables(const std::vector<TChildForm*>& forms) const;

    // The charts and quote tables a batch goes to, found again only when the open windows, their kinds
    // or the number of tables changed: a window's kind decides its class, so the same window with the
    // same kind is the same seam.
    struct TBatchWindows
    {
        std::vector<std::pair<TChildForm*, int>> Key;
        int LastTable = -1;
        std::vector<TChartFormSeam*> Charts;
        std::vector<TQuoteFormSeam*> Tables;
        // Which charts show a symbol: per market, the indexes in Charts of the charts of each name; the
        // charts that list no symbols take every quote. Filed again when a chart's symbols change.
        std::vector<unsigned> Revisions;
        std::array<QHash<AnsiString, std::vector<int>>, MarketCount> BySymbol;
        std::vector<bool> TakesAll;
        // The same by record key (TQuoteBatch::RecordKey): the charts of key k are
        // ByRecord[RecordFirst[k]] up to the next key's first, those of the name KeyNames[k], the name of
        // the key's record when they were filed. A quote of another name than its key's was filed under
        // goes by its name, and files them again when the tables changed since.
        std::vector<int> RecordFirst;
        std::vector<int> ByRecord;
        std::vector<AnsiString> KeyNames;
        // The texts of KeyNames: a quote that shares its name's text with its record's needs no compare.
        std::vector<const char*> KeyTexts;
        std::bitset<MarketCount * 256> KeyFiled;
    };
    TBatchWindows& BatchWindows();
    void FileChartSymbols(TBatchWindows& windows);
    void FileChartRecords(TBatchWindows& windows);
    // Hands the quotes of the batch to the charts of their symbols, each chart once with the batch time.
    void QuotesToCharts(TBatchWindows& windows, TDateTime time);

    // The quotes of the batch under way; kept to spare an allocation per batch.
    TQuoteBatch FBatch;
    // Per chart of the batch windows, the quotes of the batch under way that are of its symbols.
    std::vector<std::vector<const TQuote*>> FChartQuotes;
    std::vector<const TQuote*> FAllQuotes;
    // The chart time of the last batch time.
    bool FChartTimeKnown = false;
    TDateTime FChartTimeOf = 0;
    TCandleTime FChartTime;
    TBatchWindows FBatchWindows;
    // Roots a window opened loading for or asked to refresh, until their reply comes: a reply that finds no
    // window of its root then answers a window the user closed meanwhile, and opens none.
    QSet<AnsiString> FOptionTablesLoading;
};
