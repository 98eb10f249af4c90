#pragma once
// TQuoteManager: the one entry to the symbol tables and live quotes of the six markets. Every call names
// a market and a symbol (by name, or by the server's id in quote items and subscriptions) and is routed by
// the market byte to that market's instrument manager; a market that is not routed gets a fixed answer
// (0, false, the empty text, the text "0", the message "0" or null). Created once by the main window,
// reachable through the global `QuoteManager`.
#include "connection/IPString.h"
#include "market/SymbColumn.h"
#include "platform/ChangeHooks.h"
#include "platform/Quote.h"
#include "platform/Types.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

class TBreakTimeInf;
class TDBCSignal;
class TMarketHost;
class TCMPManager;
class TFXManager;
class TCFDManager;
class TFUTManager;
class TINFManager;
class TOPTManager;
class TMarketTable;
class TQuoteBatch;
struct TQuoteFigures;


class TQuoteManager
{
public:
    // programFolder: the terminal's home folder, where the instrument files live.
    TQuoteManager(TDBCSignal* dbcSignal, const QString& programFolder, TMarketHost* host = nullptr);
    ~TQuoteManager();
    TQuoteManager(const TQuoteManager&) = delete;
    TQuoteManager& operator=(const TQuoteManager&) = delete;

    // The main window hands itself in once it exists; every manager reads services, the hour offset and
    // the DDE tables through it. Without a host no DDE item is made or set and no local client is fed.
    void SetHost(TMarketHost* host);
    TMarketHost* Host() const { return FHost; }
    // Whether the DDE and DBC signal services are granted; a quote batch asks the host once for all its items.
    bool DdeGranted() const;
    bool DBCSignalGranted() const;
    const QString& ProgramFolder() const { return FProgramFolder; }

    // The windows' refresh hooks: told with the code after the symbol tables (18) and the option symbols
    // (19) were read, and after every holiday list (69, also the file's and the user's own). A quote batch is routed to its windows by the data router instead.
    TChangeHooks<int> ChangeHooks;

    // Symbol tables: message 18, and message 1 after its services text and server time.
    void ReadSymbols(TIPString msg);
    // Option symbols, message 19.
    void ReadOptionSymbols(TIPString msg);

    // One item of message 16 / 17, the message positioned after [Byte market][Byte id].
    // UpdateQuote answers null for an id not in the table (the item's fields are then skipped, so the
    // batch can go on) and for a market outside 0..5 (nothing read: the batch must end).
    TQuote* UpdateQuote(unsigned char market, unsigned char id, TIPString* msg, TDateTime time);
    // Answers the symbol name; the empty text for an id not in the table (item skipped), the text "0"
    // for a market outside the routing (nothing read).
    AnsiString SetPrices(unsigned char market, unsigned char id, TIPString* msg, TDateTime time);
    // Whether an item of this market can be read past (its layout is known).
    static bool KnowsItemLayout(unsigned char market) { return market < MarketCount; }

    // The items of a message 16 body, read after its batch time: onQuote is called for every symbol
    // updated, in batch order. An unknown id skips its item; an unknown market ends the batch, and the
    // answer is false then.
    bool ReadQuoteItems(TIPString& msg, TDateTime time, const std::function<void(TQuote&)>& onQuote);
    // The same, the updated symbols added to `batch` (cleared first): the router's road, with no call
    // and no copy per quote.
    bool ReadQuoteItems(TIPString& msg, TDateTime time, TQuoteBatch& batch);
    // The items of a message 17 body; onPrice gets (market, name) of every symbol updated.
    void ReadPriceItems(TIPString& msg, TDateTime time,
                        const std::function<void(unsigned char, const AnsiString&)>& onPrice);
    // A whole message 16 or 17 body: DateTime batch time, then the items. Answers the batch time.
    TDateTime ReadQuoteBatch(TIPString msg, const std::function<void(TQuote&)>& onQuote);
    TDateTime ReadQuoteBatch(TIPString msg, TQuoteBatch& batch);
    TDateTime ReadPriceBatch(TIPString msg, const std::function<void(unsigned char, const AnsiString&)>& onPrice);

    TIPString GetSymbolList(unsigned char market);
    TIPString GetQuoteRows(unsigned char market);
    void GetNames(unsigned char market, std::vector<AnsiString>& names);
    TIPString GetNameList(unsigned char market);
    void LoadFromFile();

    bool IsSymbol(unsigned char market, const AnsiString& name);
    Currency GetBid(unsigned char market, const AnsiString& name);
    Currency GetAsk(unsigned char market, const AnsiString& name);
    // The place of a symbol in its market's table (-1: not there) and the prices found there again; false
    // when the place no longer holds that symbol.
    int FindSlot(unsigned char market, const AnsiString& name);
    bool PricesAt(unsigned char market, int slot, const AnsiString& name, Currency& bid, Currency& ask);
    // The quote figures of a symbol, through a slot kept by the caller (-1 at first, and again whenever the
    // caller's symbol changes): found again when the table changed. False for a market without slots or a
    // name not there.
    bool QuoteFigures(unsigned char market, const AnsiString& name, int& slot, TQuoteFigures& figures);
    // Moves with everything but the quote items that changes a symbol's record: tables read, price
    // items, the hour offset of the times shown.
    qint64 FiguresStamp() const;
    // Moves whenever a table is read, cleared or loaded: the records' keys hold while it stands.
    qint64 TablesStamp() const;
    // The key of the symbol's record as a quote batch names it (TQuoteBatch::RecordKey); -1 when the
    // market has no such symbol.
    int RecordKey(unsigned char market, const AnsiString& name) const;
    // Quote items applied so far, and every other change of a bid or ask (price items, tables read).
    void PriceCounters(qint64& quoteItems, qint64& otherChanges) const;
    AnsiString GetFileName(unsigned char market, const AnsiString& name);
    AnsiString GetDBCSymbol(unsigned char market, const AnsiString& name);
    int GetExportParam1(unsigned char market, const AnsiString& name);
    int GetExportParam2(unsigned char market, const AnsiString& name);
    AnsiString GetDescription(unsigned char market, const AnsiString& name);
    int GetDigits(unsigned char market, const AnsiString& name);
    TMarket GetMarket(const AnsiString& name);
    AnsiString GetNameById(unsigned char market, unsigned char id);
    unsigned char GetId(unsigned char market, const AnsiString& name);
    AnsiString GetNameByCode(unsigned char market, const AnsiString& code);
    bool HasChart(unsigned char market, const AnsiString& name);
    void GetBreakTimes(unsigned char market, const AnsiString& name, TBreakTimeInf* breaks);
    void GetHolidays(unsigned char market, const AnsiString& name, TBreakTimeInf* breaks);
    TIPString GetSpecification(unsigned char market, const AnsiString& name);
    AnsiString GetMarketName(unsigned char market);

    // Every symbol of every market as (market, id) pairs: CMP, FX, FUT, CFD, INF, OPT.
    void WriteSubscription(TIPString* msg);
    void FreeDdeItems();
    // Holiday list of message 69 and of the holiday file. False when the list was cut short: it applies the
    // holidays that came whole, and their number goes to kept.
    bool UpdateHolidays(TIPString list, int* kept = nullptr);
    void Clear();

    // Futures attributes (messages 43, 97, 98, 99) and option underlyings.
    void ReadOptionCounts(TIPString msg);
    void ReadPointValues(TIPString msg);
    void ReadOptionFlags(TIPString msg);
    void ReadSessionFlags(TIPString msg);
    TIPString GetUnderlyings();
    Currency GetPointValue(const AnsiString& root, const AnsiString& option);
    bool CanTrade(const AnsiString& contract);
    bool HasOptions(const AnsiString& contract);

    // Appends the market's names (OPT: the underlying roots) and sorts the whole list byte-wise, stably.
    void GetSortedNames(unsigned char market, std::vector<AnsiString>& list);
    void GetFuturesGroups(unsigned char key, std::map<AnsiString, std::vector<AnsiString>>& groups);
    AnsiString GetSectorName(unsigned char sector);

    TCMPManager* CMPManager = nullptr;
    TFXManager* FXManager = nullptr;
    TCFDManager* CFDManager = nullptr;
    TFUTManager* FUTManager = nullptr;
    TINFManager* INFManager = nullptr;
    TOPTManager* OPTManager = nullptr;
    // The table of a market, or null outside 0..5.
    TMarketTable* Manager(unsigned char market) const;

private:
    void ApplyHolidayList(TIPString& list, int& kept);

    TDBCSignal* FDBCSignal;
    QString FProgramFolder;
    TMarketHost* FHost;
    bool FInBatch = false;
    bool FBatchDde = false;
    bool FBatchDBC = false;
    // The grants of the batch under way.
    class TBatchGrants;
    qint64 FQuoteItems = 0;
    qint64 FPriceItems = 0;
    qint64 FTableChanges = 0;
};

extern TQuoteManager* QuoteManager;
