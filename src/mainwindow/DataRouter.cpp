#include "mainwindow/DataRouter.h"

#include "platform/Candle.h"
#include "mainwindow/FormRegistry.h"
#include "forms/FormSeams.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "platform/Sound.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <bitset>
#include <cmath>

namespace {

constexpr unsigned char MsgChartSubscribe = 10;
constexpr unsigned char MsgSubscribe = 11;
constexpr unsigned char MsgOptionTable = 96;
// The chart subscription's count is one Byte and 254 is where the windows stop adding pairs.
constexpr int ChartPairLimit = 254;

} // namespace

AnsiString UnderlyingRoot(const AnsiString& symbol)
{
    for (int i = 0; i < symbol.size(); ++i)
        if (symbol[i] >= '0' && symbol[i] <= '9')
            return symbol.left(i);
    return symbol;
}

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
    // Table 0 first, then 1 and so on; within a table in the MDI area's order. One walk of the windows.
    std::vector<std::vector<TQuoteFormSeam*>> byTable(wkQuoteTableLast - wkQuoteTable + 1);
    const int last = LastQuoteTable();
    for (TChildForm* form : Forms->Forms())
        if (IsQuoteTableKind(form->Tag) && form->Tag - wkQuoteTable <= last)
            if (auto* table = dynamic_cast<TQuoteFormSeam*>(form))
                byTable[form->Tag - wkQuoteTable].push_back(table);
    std::vector<TQuoteFormSeam*> out;
    for (const auto& tables : byTable)
        out.insert(out.end(), tables.begin(), tables.end());
    return out;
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
    TIPString names;
    const auto charts = Forms->SeamsOf<TChartFormSeam>(wkChart);
    const auto options = Forms->SeamsOf<TOptionFormSeam>(wkActiveOptionTable);
    const auto positions = Forms->SeamsOf<TOpenPosFormSeam>(wkOpenPositions);
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        // The length of an item is known only for the six markets: past an unknown one the rest of the
        // batch cannot be read in step, and the tables are not refreshed for a batch read only in part.
        if (!TQuoteManager::KnowsItemLayout(market))
            return;
        TQuote* quote = Quotes->UpdateQuote(market, id, &msg, t);
        if (!quote)
            continue; // an id missing from the tables: the manager skipped its item
        names.AddString(quote->Symbol);
        if (Alarms && Alarms->CheckQuote(*quote)) {
            PlaySoundFile(AlarmSoundFile);
            Forms->OpenForm(wkAlarms, true);
            Forms->RefreshForms(wkAlarms);
        }
        if (market != mkOPT) {
            for (TChartFormSeam* chart : charts)
                chart->OnQuote(*quote);
        } else {
            for (TOptionFormSeam* option : options)
                option->FillGrid(0);
        }
        if (Positions)
            Positions->OnQuotes();
        for (TOpenPosFormSeam* pos : positions)
            pos->FillGrid(1);
    }
    for (TQuoteFormSeam* table : QuoteTables())
        table->UpdateSymbols(names);
}

void TDataRouter::OnPriceBatch(TIPString& msg)
{
    if (!Online() || !Quotes)
        return;
    const TDateTime t = msg.ReadDateTime();
    const auto tables = QuoteTables();
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        // Past a market whose item layout is unknown the next bytes would be read as other symbols.
        if (!TQuoteManager::KnowsItemLayout(market))
            break;
        const AnsiString name = Quotes->SetPrices(market, id, &msg, t);
        if (name.isEmpty())
            continue; // an id missing from the tables: the manager skipped its item
        for (TQuoteFormSeam* table : tables)
            table->UpdateSymbol(market, name);
    }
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

void TDataRouter::OnSyncOrders(TIPString& msg)
{
    if (Orders)
        Orders->SyncOrders(msg);
    Forms->RefreshForms(wkActiveOrders);
    Forms->RefreshForms(wkOrderStats);
}

void TDataRouter::OnSyncAlarms(TIPString& msg)
{
    if (Alarms)
        Alarms->SyncAlarms(msg);
    Forms->RefreshForms(wkAlarms);
}

void TDataRouter::OnSyncPositions(TIPString& msg)
{
    if (Positions)
        Positions->SyncPositions(msg);
    for (TOpenPosFormSeam* pos : Forms->SeamsOf<TOpenPosFormSeam>(wkOpenPositions))
        pos->FillGrid(0);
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
    const TUserDesktop* desktop = Forms->Desktop();
    for (const TUserForm& entry : desktop->PageForms(desktop->GetCurrent())) {
        if (!entry.Form)
            continue;
        if (IsQuoteTableKind(entry.Kind)) {
            if (auto* table = dynamic_cast<TQuoteFormSeam*>(entry.Form.data())) {
                table->WriteSubscription(scratch);
                while (!scratch.IsEmpty()) {
                    const unsigned char market = scratch.ReadByte();
                    const unsigned char id = scratch.ReadByte();
                    collected.emplace_back(market, id);
                }
            }
        } else if (entry.Kind == wkOpenPositions && Positions) {
            for (int i = 0; i <= Positions->LastIndex && i < TPosManager::Capacity; ++i) {
                const TPosManager::TPosBuf& pos = Positions->Items[i];
                const unsigned char id = Quotes ? Quotes->GetId(pos.Market, pos.Symbol) : 0;
                collected.emplace_back(pos.Market, id);
            }
        }
    }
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
        root = UnderlyingRoot(peek.ReadString());
    } catch (const EIPStringError&) {
        return;
    }
    for (TChildForm* form : Forms->Forms(wkOptionTable))
        if (auto* option = dynamic_cast<TOptionFormSeam*>(form))
            if (option->UnderlyingName() == root) {
                option->LoadTable(msg);
                return;
            }
    CreateOptionTable("", msg);
}

void TDataRouter::CreateOptionTable(const AnsiString& name, TIPString msg)
{
    if (!OptionTableCreator)
        return;
    TChildForm* form = OptionTableCreator(name, msg);
    if (!form)
        return;
    form->Tag = wkOptionTable;
    Forms->Desktop()->AddForm(wkOptionTable, form, 0);
}

void TDataRouter::OpenOptionTable(const AnsiString& symbol, bool refresh)
{
    const AnsiString root = UnderlyingRoot(symbol);
    bool found = false;
    for (TChildForm* form : Forms->Forms(wkOptionTable)) {
        auto* option = dynamic_cast<TOptionFormSeam*>(form);
        if (!option || option->UnderlyingName() != root)
            continue;
        found = true;
        form->update();
        QWidget* frame = form->Frame();
        if (frame->isMinimized() || frame->isMaximized())
            frame->showNormal();
        frame->raise();
        if (!refresh)
            return;
    }
    TIPString request;
    request.AddByte(MsgOptionTable);
    request.AddString(UserName ? UserName() : AnsiString());
    request.AddString(root);
    SendMessage(request);
    if (!refresh && !found)
        CreateOptionTable(root, TIPString());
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
