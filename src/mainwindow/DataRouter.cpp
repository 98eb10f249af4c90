#include "mainwindow/DataRouter.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "platform/Candle.h"
#include "trading/AccountOpManager.h"
#include "mainwindow/FormRegistry.h"
#include "forms/FormSeams.h"
#include "market/DBCSignal.h"
#include "market/MarketTable.h"
#include "market/OptionManager.h"
#include "market/QuoteManager.h"
#include "platform/Sound.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

// The chart subscription's count is one Byte and 254 is where the windows stop adding pairs.
constexpr int ChartPairLimit = 254;

// Equal texts; the same shared text answers without comparing.
bool SameText(const AnsiString& a, const AnsiString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

TDataRouter::TDataRouter(TFormRegistry* forms) : Forms(forms)
{
}

void TDataRouter::SendMessage(const TIPString& msg)
{
    if (Send)
        Send(msg);
}

std::vector<TQuoteFormSeam*> TDataRouter::QuoteTables() const
{
    return QuoteTables(Forms->Forms());
}

std::vector<TQuoteFormSeam*> TDataRouter::QuoteTables(const std::vector<TChildForm*>& forms) const
{
    // Table 0 first, then 1 and so on; within a table in the MDI area's order.
    std::vector<std::pair<int, TQuoteFormSeam*>> found;
    const int last = LastQuoteTable();
    for (TChildForm* form : forms)
        if (IsQuoteTableKind(form->Tag) && form->Tag - wkQuoteTable <= last)
            if (auto* table = dynamic_cast<TQuoteFormSeam*>(form))
                found.emplace_back(form->Tag - wkQuoteTable, table);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TQuoteFormSeam*> out;
    out.reserve(found.size());
    for (const auto& f : found)
        out.push_back(f.second);
    return out;
}

void TDataRouter::RegisterRows(TMsgDispatcher& dispatcher)
{
    using THandler = void (TDataRouter::*)(TIPString&);
    auto row = [&dispatcher, router = this](unsigned char code, THandler handler, const char* logText = nullptr,
                                            bool onlineOnly = false) {
        dispatcher.Register(code, [router, handler](unsigned char, TIPString& m) { (router->*handler)(m); }, logText,
                            onlineOnly);
    };
    row(MsgChartCandles, &TDataRouter::OnChartCandles);
    row(MsgReportTexts, &TDataRouter::ReceiveReportTexts);
    row(MsgQuoteBatch, &TDataRouter::OnQuoteBatch);
    row(MsgPriceBatch, &TDataRouter::OnPriceBatch);
    row(MsgTrades, &TDataRouter::ReceiveTraderStats, "72: get Traders Stat");
    row(MsgSyncAlarms, &TDataRouter::OnSyncAlarms, "130: Sync Alarms");
    row(MsgOptionTable, &TDataRouter::OnOptionData);
    auto history = [router = this](unsigned char code, TIPString& m) { router->OnHistoryData(code, m); };
    dispatcher.Register({MsgHistory, MsgDailyHistory}, history);
    auto report = [router = this](unsigned char code, TIPString& m) { router->ReceiveTradeReport(code, m); };
    dispatcher.Register({MsgShowTradeReport, MsgTradeReport}, report, "62: Show Trade Report", true);
}

void TDataRouter::HookStores()
{
    // Each store tells once per message or batch; its windows are refreshed here, once.
    if (Orders)
        Orders->ChangeHooks.Add([this](int code) {
            if (code == MsgSyncOrders || code == MsgActiveOrders)
                Forms->RefreshForms(wkActiveOrders);
            // The full lists (41) replace the statistic as well, in the store's own order: a window that
            // kept its rows would show each with another order's state and comment.
            if (code == MsgSyncOrders || code == MsgActiveOrders || code == MsgOrderStatistic)
                Forms->RefreshForms(wkOrderStats);
            if (code == MsgSyncOrders || code == MsgActiveOrders) {
                RefreshChartTradeItems();
                for (TSetOrderFormSeam* ticket : Forms->SeamsOf<TSetOrderFormSeam>(wkSetOrder))
                    ticket->OrdersChanged();
            }
        });
    if (Positions)
        Positions->ChangeHooks.Add([this](int mode) {
            for (TOpenPosFormSeam* pos : Forms->SeamsOf<TOpenPosFormSeam>(wkOpenPositions))
                pos->FillGrid(mode);
            if (mode == 0) {
                RefreshChartTradeItems();
                for (TSetOrderFormSeam* ticket : Forms->SeamsOf<TSetOrderFormSeam>(wkSetOrder))
                    ticket->PositionsChanged();
            }
        });
    if (AccountOps)
        AccountOps->ChangeHooks.Add([this] { Forms->RefreshForms(wkAccountOps); });
    if (Quotes)
        Quotes->ChangeHooks.Add([this](int code) {
            if (code == MsgSymbolTables) {
                RefreshOptionForms();
                // Open charts take the session times of the new tables.
                for (TChartFormSeam* chart : Forms->SeamsOf<TChartFormSeam>(wkChart))
                    chart->OnSymbolTables();
            }
            else if (code == MsgOptionSymbols)
                RefillOptionForms();
            else if (code == MsgHolidays)
                for (TChartFormSeam* chart : Forms->SeamsOf<TChartFormSeam>(wkChart))
                    chart->OnSymbolTables();
        });
}

void TDataRouter::OnQuoteBatch(TIPString& msg)
{
    if (!Online() || !Quotes)
        return;
    const TDateTime t = msg.ReadDateTime();
    // Only minutes and seconds of the difference count: a clock a whole hour off is left alone.
    const long long ms = std::llround(std::fabs(*ServerTime - t) * 86400000.0);
    const long long withinHour = (ms % 86400000) % 3600000;
    if (withinHour / 1000 > 15)
        *ServerTime = t;
    if (RestartClock)
        RestartClock();
    // The store takes the whole batch and lists the quotes it updated, each as its own item left it.
    const bool whole = Quotes->ReadQuoteItems(msg, t, FBatch);
    bool options = false;
    // One walk of the windows for the whole batch.
    TBatchWindows& windows = BatchWindows();
    for (const TQuote& quote : FBatch) {
        if (Alarms && Alarms->CheckQuote(quote)) {
            PlaySoundFile(AlarmSoundFile);
            // Again at every quote that meets it, never taking the keyboard (a price being typed); an alarm
            // the open list already shows firing never takes the user's page or window away from them.
            Forms->PresentForm(wkAlarms, !Alarms->FiredAnew() && Forms->HasFormOfKind(wkAlarms));
            Forms->RefreshForms(wkAlarms);
        }
        if (quote.Market == mkOPT)
            options = true;
    }
    QuotesToCharts(windows, t);
    if (options)
        for (TOptionFormSeam* option : Forms->SeamsOf<TOptionFormSeam>(wkActiveOptionTable))
            option->FillGrid(0);
    // The positions are revalued once; their store tells its windows.
    if (Positions && !FBatch.IsEmpty())
        Positions->OnQuotes(FBatch);
    // The tables are not refreshed for a batch read only in part.
    if (!whole)
        return;
    for (TQuoteFormSeam* table : windows.Tables)
        table->UpdateSymbols(FBatch);
}

void TDataRouter::QuotesToCharts(TBatchWindows& windows, TDateTime time)
{
    const std::vector<TChartFormSeam*>& charts = windows.Charts;
    if (charts.empty())
        return;
    for (size_t i = 0; i < charts.size(); ++i)
        if (charts[i]->SymbolsRevision() != windows.Revisions[i]) {
            FileChartSymbols(windows);
            break;
        }
    FChartQuotes.resize(charts.size());
    FAllQuotes.clear();
    bool filedAgain = false;
    for (size_t entry = 0; entry < FBatch.Count(); ++entry) {
        const TQuote& quote = FBatch[entry];
        // Options have no charts.
        if (quote.Market == mkOPT)
            continue;
        FAllQuotes.push_back(&quote);
        if (quote.Market >= MarketCount)
            continue;
        const auto key = static_cast<size_t>(FBatch.KeyAt(entry));
        if (quote.Symbol.constData() != windows.KeyTexts[key]
            && (!windows.KeyFiled[key] || !SameText(windows.KeyNames[key], quote.Symbol))) {
            // The key's record has another name than when the charts were filed: the tables were read
            // again. The charts are filed anew, once per batch.
            if (!filedAgain && Quotes
                && Quotes->GetNameById(quote.Market, static_cast<unsigned char>(key % 256)) != windows.KeyNames[key]) {
                FileChartRecords(windows);
                filedAgain = true;
            }
            if (!windows.KeyFiled[key] || !SameText(windows.KeyNames[key], quote.Symbol)) {
                // A quote that does not bear its record's name goes by its own.
                const auto& names = windows.BySymbol[quote.Market];
                const auto found = names.constFind(quote.Symbol);
                if (found != names.constEnd())
                    for (int i : *found)
                        FChartQuotes[static_cast<size_t>(i)].push_back(&quote);
                continue;
            }
        }
        for (int at = windows.RecordFirst[key]; at < windows.RecordFirst[key + 1]; ++at)
            FChartQuotes[static_cast<size_t>(windows.ByRecord[static_cast<size_t>(at)])].push_back(&quote);
    }
    // A batch without a quote for the charts leaves them alone; otherwise its time opens the bars of every
    // chart, and each takes the quotes of its own symbols.
    if (FAllQuotes.empty())
        return;
    if (!FChartTimeKnown || time != FChartTimeOf) {
        FChartTime = TCandleTime(time);
        FChartTimeOf = time;
        FChartTimeKnown = true;
    }
    for (size_t i = 0; i < charts.size(); ++i) {
        // A chart that names no symbols takes them all.
        const std::vector<const TQuote*>& quotes = windows.TakesAll[i] ? FAllQuotes : FChartQuotes[i];
        charts[i]->OnQuoteBatch(FChartTime, quotes.data(), quotes.size());
        FChartQuotes[i].clear();
    }
}

void TDataRouter::FileChartSymbols(TBatchWindows& windows)
{
    windows.Revisions.clear();
    windows.TakesAll.assign(windows.Charts.size(), false);
    for (auto& names : windows.BySymbol)
        names.clear();
    std::vector<std::pair<unsigned char, AnsiString>> symbols;
    for (size_t i = 0; i < windows.Charts.size(); ++i) {
        TChartFormSeam* chart = windows.Charts[i];
        windows.Revisions.push_back(chart->SymbolsRevision());
        const int index = static_cast<int>(i);
        if (!chart->QuotedSymbols(symbols)) {
            windows.TakesAll[i] = true;
            continue;
        }
        for (const auto& [market, name] : symbols) {
            if (market >= MarketCount)
                continue;
            std::vector<int>& filed = windows.BySymbol[market][name];
            // A symbol shown twice still gives the chart each quote once.
            if (filed.empty() || filed.back() != index)
                filed.push_back(index);
        }
    }
    FileChartRecords(windows);
}

void TDataRouter::FileChartRecords(TBatchWindows& windows)
{
    constexpr int Keys = MarketCount * 256;
    windows.RecordFirst.assign(Keys + 1, 0);
    windows.ByRecord.clear();
    windows.KeyNames.assign(Keys, AnsiString());
    windows.KeyTexts.assign(Keys, nullptr);
    windows.KeyFiled.reset();
    // Quote items find their record by id: the first record of the id is the one a key's quotes are of.
    std::vector<const std::vector<int>*> chartsOf(Keys, nullptr);
    for (unsigned char market = 0; Quotes && market < MarketCount; ++market) {
        const TMarketTable* table = Quotes->Manager(market);
        if (!table)
            continue;
        const auto& names = windows.BySymbol[market];
        for (int i = 0; i <= table->LastRecord(); ++i) {
            const auto key = static_cast<size_t>(TQuoteBatch::RecordKey(market, table->IdAt(i)));
            if (windows.KeyFiled[key])
                continue;
            windows.KeyFiled.set(key);
            windows.KeyNames[key] = table->NameAt(i);
            // A text the filing holds on to keeps its address to itself.
            windows.KeyTexts[key] = windows.KeyNames[key].constData();
            const auto found = names.constFind(windows.KeyNames[key]);
            if (found != names.constEnd()) {
                chartsOf[key] = &*found;
                windows.RecordFirst[key + 1] = static_cast<int>(found->size());
            }
        }
    }
    for (size_t key = 0; key < Keys; ++key) {
        windows.RecordFirst[key + 1] += windows.RecordFirst[key];
        if (chartsOf[key])
            windows.ByRecord.insert(windows.ByRecord.end(), chartsOf[key]->begin(), chartsOf[key]->end());
    }
}

TDataRouter::TBatchWindows& TDataRouter::BatchWindows()
{
    const int last = LastQuoteTable();
    TBatchWindows& cache = FBatchWindows;
    // The windows are compared with the last batch's where they stand: no list is made per batch.
    bool same = cache.LastTable == last;
    size_t n = 0;
    Forms->ForEachForm([&](TChildForm* form) {
        same = same && n < cache.Key.size() && cache.Key[n].first == form && cache.Key[n].second == form->Tag;
        ++n;
    });
    if (same && n == cache.Key.size())
        return cache;
    const std::vector<TChildForm*> forms = Forms->Forms();
    cache.Key.clear();
    cache.Charts.clear();
    for (TChildForm* form : forms) {
        cache.Key.emplace_back(form, form->Tag);
        if (form->Tag == wkChart)
            if (auto* chart = dynamic_cast<TChartFormSeam*>(form))
                cache.Charts.push_back(chart);
    }
    cache.LastTable = last;
    cache.Tables = QuoteTables(forms);
    FileChartSymbols(cache);
    return cache;
}

void TDataRouter::OnPriceBatch(TIPString& msg)
{
    if (!Online() || !Quotes)
        return;
    const TDateTime t = msg.ReadDateTime();
    const auto tables = QuoteTables();
    Quotes->ReadPriceItems(msg, t, [&tables](unsigned char market, const AnsiString& name) {
        for (TQuoteFormSeam* table : tables)
            table->UpdateSymbol(market, name);
    });
}

void TDataRouter::OnHistoryData(unsigned char code, TIPString& msg)
{
    const int id = static_cast<int>(static_cast<quint32>(msg.ReadInt()));
    if (id != 0) {
        for (TChartFormSeam* chart : Forms->SeamsOf<TChartFormSeam>(wkChart))
            if (chart->RequestId() == id)
                chart->OnHistoryReply(msg, code);
        return;
    }
    if (code == 28 && History)
        History->OnHistoryData(msg);
}

void TDataRouter::OnChartCandles(TIPString& msg)
{
    const auto charts = Forms->SeamsOf<TChartFormSeam>(wkChart);
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        const AnsiString name = Quotes ? Quotes->GetNameById(market, id) : AnsiString();
        const unsigned char period = msg.ReadByte();
        TCandle candle;
        candle.Time = TCandleTime(msg.ReadDateTime());
        candle.Open = msg.ReadCurr();
        candle.High = msg.ReadCurr();
        candle.Low = msg.ReadCurr();
        candle.Close = msg.ReadCurr();
        candle.Volume = static_cast<std::int32_t>(msg.ReadInt());
        for (TChartFormSeam* chart : charts)
            chart->OnCandleUpdate(period, market, candle, name);
    }
}

void TDataRouter::OnSyncAlarms(TIPString& msg)
{
    if (Alarms)
        Alarms->SyncAlarms(msg);
    Forms->RefreshForms(wkAlarms);
}

void TDataRouter::SubscribeCharts()
{
    TIPString list;
    int n = 0;
    for (TChartFormSeam* chart : Forms->SeamsOf<TChartFormSeam>(wkChart))
        chart->CollectSymbols(list, n);
    if (list.IsEmpty() || n <= 0)
        return;
    TIPString out;
    if (n >= ChartPairLimit) {
        // More pairs than one Byte count can carry: the first 253 are subscribed rather than none.
        n = ChartPairLimit - 1;
        list = TIPString(list.Body().left(2 * n));
    }
    out.AddByte(MsgChartSubscribe);
    out.AddByte(static_cast<unsigned char>(n));
    out += list;
    SendMessage(out);
}

void TDataRouter::UpdateSubscriptions()
{
    TIPString scratch;
    if (LocalFeed && LocalFeed->ClientLast != -1 && Quotes) {
        // Local feed clients expect quotes of every symbol.
        scratch.AddByte(MsgSubscribe);
        Quotes->WriteSubscription(&scratch);
        SendMessage(scratch);
        return;
    }
    std::vector<std::pair<unsigned char, unsigned char>> collected;
    for (TChartFormSeam* chart : Forms->SeamsOf<TChartFormSeam>(wkChart))
        for (const auto& [market, id] : chart->GetChartInfs())
            collected.emplace_back(market, static_cast<unsigned char>(id & 0xFF));
    const auto collect = [&](int kind, TChildForm* form) {
        if (IsQuoteTableKind(kind)) {
            if (auto* table = dynamic_cast<TQuoteFormSeam*>(form)) {
                table->WriteSubscription(scratch);
                while (!scratch.IsEmpty()) {
                    const unsigned char market = scratch.ReadByte();
                    const unsigned char id = scratch.ReadByte();
                    collected.emplace_back(market, id);
                }
            }
        } else if (kind == wkOpenPositions && Positions) {
            for (int i = 0; i <= Positions->LastIndex && i < TPosManager::Capacity; ++i) {
                const TPosManager::TPosBuf& pos = Positions->Items[i];
                const unsigned char id = Quotes ? Quotes->GetId(pos.Market, pos.Symbol) : 0;
                collected.emplace_back(pos.Market, id);
            }
        }
    };
    const TUserDesktop* desktop = Forms->Desktop();
    for (const TUserForm& entry : desktop->PageForms(desktop->GetCurrent()))
        if (entry.Form)
            collect(entry.Kind, entry.Form);
    // A window on no page is hidden by no page switch: its quotes come like those of the current page's.
    for (TChildForm* form : Forms->FormsOnNoPage())
        collect(form->Tag, form);
    // First appearance fixes a pair's place.
    std::bitset<256 * 256> seen;
    std::vector<std::pair<unsigned char, unsigned char>> distinct;
    for (const auto& p : collected) {
        const size_t key = static_cast<size_t>(p.first) * 256 + p.second;
        if (seen.test(key))
            continue;
        seen.set(key);
        distinct.push_back(p);
    }
    scratch.Clear();
    scratch.AddByte(MsgSubscribe);
    scratch.AddInt(static_cast<qint64>(distinct.size()) - 1);
    for (const auto& p : distinct) {
        scratch.AddByte(p.first);
        scratch.AddByte(p.second);
    }
    SendMessage(scratch);
}

void TDataRouter::OnOptionData(TIPString& msg)
{
    TIPString peek(msg);
    AnsiString root;
    try {
        root = SymbolRoot(peek.ReadString());
    } catch (const EIPStringError&) {
        return;
    }
    const bool awaited = FOptionTablesLoading.remove(root);
    for (TChildForm* form : Forms->Forms(wkOptionTable))
        if (auto* option = dynamic_cast<TOptionFormSeam*>(form))
            if (option->UnderlyingName() == root) {
                option->LoadTable(msg);
                return;
            }
    // Its window was closed while it loaded: the user no longer asks for it. A table the server sends
    // unasked still opens, while the option windows are few.
    if (awaited || static_cast<int>(Forms->Forms(wkOptionTable).size()) >= MostUnaskedOptionWindows)
        return;
    CreateOptionTable("", msg, false);
}

void TDataRouter::AskOptionTables()
{
    // A table of the last session would stand as this one's: one cut short, one of another account (which
    // may not be served its underlying), one asked for while the link was down or under way when it dropped.
    // Each open table is asked for again, as its Refresh asks.
    QSet<AnsiString> open;
    for (TOptionFormSeam* option : Forms->SeamsOf<TOptionFormSeam>(wkOptionTable))
        if (!option->UnderlyingName().isEmpty())
            open.insert(option->UnderlyingName());
    FOptionTablesLoading.intersect(open);
    for (const AnsiString& root : open) {
        SendOptionRequest(root);
        FOptionTablesLoading.insert(root);
    }
}

void TDataRouter::SendOptionRequest(const AnsiString& root)
{
    TIPString request;
    request.AddByte(MsgOptionTable);
    request.AddString(UserName ? UserName() : AnsiString());
    request.AddString(root);
    SendMessage(request);
}

void TDataRouter::CreateOptionTable(const AnsiString& name, TIPString msg, bool asked)
{
    if (!OptionTableCreator)
        return;
    TChildForm* form = OptionTableCreator(name, msg);
    if (!form)
        return;
    form->Tag = wkOptionTable;
    if (asked)
        Forms->AddChildForm(form, true);
    else
        Forms->PresentNewForm(form);
    Forms->Desktop()->AddForm(wkOptionTable, form, 0);
    // The Window menu lists it like a window opened from a menu.
    if (Forms->OnWindowListChanged)
        Forms->OnWindowListChanged();
}

void TDataRouter::OpenOptionTable(const AnsiString& symbol, bool refresh)
{
    const AnsiString root = SymbolRoot(symbol);
    std::vector<TChildForm*> tables;
    for (TChildForm* form : Forms->Forms(wkOptionTable))
        if (auto* option = dynamic_cast<TOptionFormSeam*>(form); option && option->UnderlyingName() == root)
            tables.push_back(form);
    const bool found = !tables.empty();
    // The user asks for the table: one on the page they are on comes forward there; else the first one's
    // page becomes the current one, its tab selected, rather than the table standing over this page.
    const auto here = [this](const TChildForm* f) { return Forms->IsOnCurrentPage(f); };
    if (found && std::none_of(tables.begin(), tables.end(), here))
        Forms->SelectPageOf(tables.front());
    for (TChildForm* form : tables) {
        form->update();
        if (!here(form))
            continue;
        QWidget* frame = form->Frame();
        if (frame->isMinimized() || frame->isMaximized())
            frame->showNormal();
        BringToFront(form);
        if (!refresh)
            return;
    }
    SendOptionRequest(root);
    // A refresh is awaited by its window: closed before the rows come, the reply opens none.
    if (found) {
        FOptionTablesLoading.insert(root);
        return;
    }
    // Asked for again without a window to load into: the reply opens its own.
    FOptionTablesLoading.remove(root);
    if (!refresh) {
        CreateOptionTable(root, TIPString());
        FOptionTablesLoading.insert(root);
    }
}

void TDataRouter::ReceiveReportTexts(TIPString& msg)
{
    for (AnsiString& text : ReportTexts)
        text = msg.ReadString();
}

void TDataRouter::ReceiveTradeReport(unsigned char code, TIPString& msg)
{
    for (TTradeReportFormSeam* report : Forms->SeamsOf<TTradeReportFormSeam>(wkTradeReport))
        report->BuildReport(code, msg);
}

void TDataRouter::ReceiveTraderStats(TIPString& msg)
{
    if (Trades)
        Trades->SyncTrades(msg);
    Forms->RefreshForms(wkTrades);
}

void TDataRouter::RefreshOptionForms()
{
    if (!Quotes)
        return;
    const TIPString rows = Quotes->GetQuoteRows(mkOPT);
    for (TOptionFormSeam* option : Forms->SeamsOf<TOptionFormSeam>(wkActiveOptionTable))
        option->LoadTable(rows);
}

void TDataRouter::RefillOptionForms()
{
    for (TOptionFormSeam* option : Forms->SeamsOf<TOptionFormSeam>(wkActiveOptionTable))
        option->FillGrid(0);
}

int TDataRouter::SelectedPositionId() const
{
    const auto positions = Forms->SeamsOf<TOpenPosFormSeam>(wkOpenPositions);
    return positions.empty() ? -1 : positions.front()->SelectedPositionId();
}

void TDataRouter::RefreshActiveOrders()
{
    Forms->RefreshForms(wkActiveOrders);
}

void TDataRouter::RefreshChartTradeItems()
{
    for (TChartFormSeam* chart : Forms->SeamsOf<TChartFormSeam>(wkChart))
        chart->DrawTradeItems();
}
