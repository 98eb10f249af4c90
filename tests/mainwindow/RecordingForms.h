#pragma once
// Recording doubles of the windows of subsystems whose window classes are not built yet: each is a real
// TChildForm in the real MDI area and implements the seam of its kind, recording the calls it gets.
#include "forms/ChildForm.h"
#include "mainwindow/FormRegistry.h"
#include "forms/FormSeams.h"

#include <QMdiArea>
#include <string>
#include <vector>

// Shared, ordered record of the calls of every double.
inline std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

class TRecordingForm : public TChildForm,
                       public TChartFormSeam,
                       public TQuoteFormSeam,
                       public TOptionFormSeam,
                       public TOpenPosFormSeam,
                       public TTradeReportFormSeam
{
public:
    explicit TRecordingForm(int kind) : TChildForm(static_cast<unsigned char>(kind))
    {
        Serial = ++Counter();
        setWindowTitle(QString("W%1").arg(Serial));
    }
    int Serial = 0;
    static int& Counter()
    {
        static int c = 0;
        return c;
    }
    std::string Name() const
    {
        // Appended, not "W" + ...: g++ 12 at -O3 warns of an overlap that cannot happen there.
        std::string name = "W";
        name += std::to_string(Serial);
        return name;
    }
    void Log(const std::string& what) const { CallLog().push_back(Name() + "." + what); }

    // A layout record of its own after the rectangle: one string, to prove records are streamed whole.
    AnsiString Note;
    void StreamLayout(unsigned char mode, TIPString& msg, int version) override
    {
        TChildForm::StreamLayout(mode, msg, version);
        if (mode == 0)
            msg.AddString(Note);
        else if (mode == 1)
            Note = msg.ReadString();
    }
    void RefreshContents() override { Log("RefreshContents"); }
    void RefreshOnShow() override { Log("RefreshOnShow"); }
    bool Rights = true;
    bool HasServiceRights() const override { return Rights; }

    // Chart
    void OnQuote(const TQuote& quote) override { Log("OnQuote " + quote.Symbol.toStdString()); }
    // A chart that names its symbols takes only their quotes, and each batch's time.
    bool ListsSymbols = false;
    std::vector<std::pair<unsigned char, AnsiString>> QuoteNames;
    unsigned Revision = 0;
    bool QuotedSymbols(std::vector<std::pair<unsigned char, AnsiString>>& symbols) const override
    {
        symbols = QuoteNames;
        return ListsSymbols;
    }
    unsigned SymbolsRevision() const override { return Revision; }
    void OnQuoteBatch(const TCandleTime& time, const TQuote* const* quotes, std::size_t count) override
    {
        if (ListsSymbols)
            Log("QuoteBatch " + std::to_string(time.Minute));
        TChartFormSeam::OnQuoteBatch(time, quotes, count);
    }
    void OnSymbolTables() override { Log("OnSymbolTables"); }
    int ReqId = 0;
    int RequestId() const override { return ReqId; }
    void OnHistoryReply(TIPString& msg, unsigned char code) override
    {
        Log("OnHistoryReply " + std::to_string(code) + " " + std::to_string(msg.Length()));
    }
    void OnCandleUpdate(unsigned char period, unsigned char market, const TCandle& candle,
                        const AnsiString& name) override
    {
        Log("OnCandleUpdate " + std::to_string(period) + " " + std::to_string(market) + " " + name.toStdString()
            + " " + std::to_string(candle.Close));
    }
    std::vector<std::pair<unsigned char, int>> Symbols; // chart symbols (market, id)
    void CollectSymbols(TIPString& list, int& n) override
    {
        for (const auto& [market, id] : Symbols) {
            if (n >= 254)
                return;
            list.AddByte(market);
            list.AddByte(static_cast<unsigned char>(id));
            ++n;
        }
    }
    std::vector<std::pair<unsigned char, int>> GetChartInfs() const override { return Symbols; }
    void DrawTradeItems() override { Log("DrawTradeItems"); }
    void ReloadStudyDefaults() override {}
    void Progress(int, int) {}
    TProgressClosure HistoryCallback() override
    {
        return TProgressClosure::Make(this, &TRecordingForm::Progress);
    }

    // Quote table
    void UpdateSymbols(const TQuoteBatch& batch) override
    {
        std::string all;
        for (const TQuote& quote : batch)
            all.append(" ").append(quote.Symbol.toStdString());
        Log("UpdateSymbols" + all);
    }
    void UpdateSymbol(unsigned char market, const AnsiString& name) override
    {
        Log("UpdateSymbol " + std::to_string(market) + " " + name.toStdString());
    }
    std::vector<std::pair<unsigned char, unsigned char>> Rows; // table rows (market, id)
    void WriteSubscription(TIPString& scratch) override
    {
        scratch.Clear();
        for (const auto& [market, id] : Rows) {
            scratch.AddByte(market);
            scratch.AddByte(id);
        }
    }

    // Option table
    AnsiString Underlying;
    AnsiString UnderlyingName() const override { return Underlying; }
    void FillGrid(int mode) override { Log("FillGrid " + std::to_string(mode)); }
    void LoadTable(TIPString msg) override { Log("LoadTable " + std::to_string(msg.Length())); }

    // Open positions
    int SelectedId = -1;
    int SelectedPositionId() const override { return SelectedId; }

    // Trade report
    void BuildReport(unsigned char code, TIPString) override { Log("BuildReport " + std::to_string(code)); }
};

// A registry over a real MDI area whose factory rows make recording doubles for every kind.
struct TRegistryFixture
{
    QMdiArea Area;
    TUserDesktop Desktop;
    TFormRegistry Registry{&Area, &Desktop};
    int Subscriptions = 0;
    int WindowMenuRebuilds = 0;

    TRegistryFixture()
    {
        Area.resize(1000, 700);
        for (int kind = 0; kind < WindowKindCount; ++kind)
            Registry.SetCreator(kind, [](int k) { return new TRecordingForm(k); });
        Registry.OnSubscriptionsChanged = [this] { ++Subscriptions; };
        Registry.OnWindowListChanged = [this] { ++WindowMenuRebuilds; };
        Registry.ResetDesktop();
        CallLog().clear();
    }
    TRecordingForm* Open(int kind)
    {
        Registry.OpenForm(kind, true);
        const auto forms = Registry.Forms(kind);
        return forms.empty() ? nullptr : static_cast<TRecordingForm*>(forms.back());
    }
};
