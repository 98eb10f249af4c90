/*
 * Tests fill the public fields, and the stores read them through the overridden virtuals. What the
 * stores do back (log lines, sent messages, price lookups) is kept in Logs, Sent and PriceLookups
 * for the test to check. Unset prices answer 0 and unlisted text slots answer an empty string, so
 * neither case fails. C turns a decimal into the four-place fixed Currency units that the stores'
 * amounts use.
 */
#pragma once
// A recording double of the trading stores' neighbours: English texts of the slots the stores use,
// prices set per symbol, a settable server clock and settings, and every log line kept.
#include "trading/TradingEnv.h"

#include <map>
#include <utility>
#include <vector>

class TTradingTestEnv : public TTradingEnv
{
public:
    // Both getters count each call in PriceLookups, whether or not the pair is found.
    std::map<std::pair<int, AnsiString>, std::pair<Currency, Currency>> Prices; // (market, symbol) -> (bid, ask)
    TDateTime Now = 0;
    // Hours added to shown times. With 2, a trade opened at 09:05 shows 11:05 in its grid row.
    int Offset = 0;
    bool Yell = true;
    // A path that need not exist; tests that write files point it at a temp home.
    QString Home = QStringLiteral("/home/terminal");
    std::vector<AnsiString> Logs;
    int PriceLookups = 0;

    void SetPrice(int market, const AnsiString& symbol, Currency bid, Currency ask) { Prices[{market, symbol}] = {bid, ask}; }

    AnsiString Text(int slot) override
    {
        // Slots outside this map give an empty string. TradingEnvTest checks each listed slot
        // against the terminal's English text.
        static const std::map<int, const char*> English = {
            {73, "Buy"},          {75, "Sell"},        {79, "Standard"},       {80, "Mini"},
            {176, "Processing..."}, {177, "Activated. "}, {178, "Activated like If-done order. "},
            {179, "Executed by price "}, {180, "Refused. "}, {181, "Splitted. "},
            {184, "Market"},      {185, "Limit"},      {186, "Stop"},          {188, "Trailing"},
            {189, "OCO"},         {190, "Send"},       {191, "Process"},       {192, "Active"},
            {193, "Deleting"},    {194, "Refused"},    {195, "Deleted"},       {196, "Executed"},
            {197, "Waiting"},     {198, "Splitted"},     {166, "Voice"},          {167, "E-mail"},
            {168, "SMS"}};
        auto it = English.find(slot);
        return it == English.end() ? AnsiString() : AnsiString(it->second);
    }
    bool YellOrdExe() override { return Yell; }
    QString HomeFolder() override { return Home; }
    TDateTime ServerTime() override { return Now; }
    int HourOffset() override { return Offset; }
    Currency GetBid(unsigned char market, const AnsiString& symbol) override
    {
        ++PriceLookups;
        auto it = Prices.find({market, symbol});
        return it == Prices.end() ? 0 : it->second.first;
    }
    Currency GetAsk(unsigned char market, const AnsiString& symbol) override
    {
        ++PriceLookups;
        auto it = Prices.find({market, symbol});
        return it == Prices.end() ? 0 : it->second.second;
    }
    void Log(const AnsiString& line) override { Logs.push_back(line); }
    AnsiString Login = "demo";
    std::vector<TIPString> Sent;
    AnsiString UserName() override { return Login; }
    void SendToServer(const TIPString& message) override { Sent.push_back(message); }
};

// Currency literal helper: C(1.2345) == 12345.
constexpr Currency C(long double v)
{
    // Adds half a unit away from zero before the cast truncates toward zero. So C(-12.345) gives
    // -123450 even if the product lands just above it, and C(1.25) gives 12500.
    return static_cast<Currency>(v * 10000.0L + (v < 0 ? -0.5L : 0.5L));
}
