/*
 * Converts between the service bits and the services text, and trims the bits down to what is
 * stored offline. Each flag's row in ServiceTable gives its name and whether it is kept offline.
 * Parsing looks each name up in the table, while writing walks TextOrder and indexes the table by
 * flag.
 */
#include "connection/ServiceFlags.h"

#include <QList>

// ServicesText reads this table as ServiceTable[f], so row i must hold flag i.
const TServiceInfo ServiceTable[ServiceFlagCount] = {
    {sfTrading, "Trading", false},      {sfChat, "Chat", false},
    {sfDDE, "DDE", false},              {sfDBCSignal, "DBCSignal", false},
    {sfEDS, "EDS", true},               {sfIndicators, "Indicators", true},
    {sfNews, "News", true},             {sfNewsBody, "NewsBody", true},
    {sfGraph, "Graph", true},           {sfCMP, "CMP", true},
    {sfFX, "FX", true},                 {sfCFD, "CFD", true},
    {sfFUT, "FUT", true},               {sfINF, "INF", true},
    {sfOPT, "OPT", true},               {sfCFDExt, "CFDExt", true},
    {sfFUTExt, "FUTExt", false},        {sfINFExt, "INFExt", false},
    {sfOPTExt, "OPTExt", false},        {sfFXTrading, "FXTrading", false},
    {sfCFDTrading, "CFDTrading", false}, {sfFUTTrading, "FUTTrading", false},
    {sfOPTTrading, "OPTTrading", false}, {sfAlarmEmail, "AlarmEmail", false},
    {sfAlarmSMS, "AlarmSMS", false},    {sfWebSpam, "WebSpam", false},
    {sfTrailingStop, "TrailingStop", false}, {sfTraderChat, "TraderChat", false},
    {sfHistoryMini, "HistoryMini", true}, {sfHistory, "History", true},
};

namespace {
// The order the services text is written in.
const TServiceFlag TextOrder[] = {
    sfTrading, sfChat, sfTraderChat, sfGraph, sfDDE, sfDBCSignal, sfHistory, sfHistoryMini, sfEDS,
    sfIndicators, sfNews, sfNewsBody, sfCMP, sfFX, sfCFD, sfFUT, sfOPT, sfCFDExt, sfFUTExt, sfINF,
    sfINFExt, sfOPTExt, sfWebSpam, sfAlarmEmail, sfAlarmSMS, sfTrailingStop,
};
} // namespace

TServiceBits ParseServicesText(const AnsiString& text)
{
    TServiceBits bits {};
    // For example, "Chat;;FX" splits into "Chat", "" and "FX": the empty piece matches no row, and
    // "FX" is dropped as the unterminated last piece.
    const QList<QByteArray> items = text.split(';');
    // The piece after the last ";" has no terminator and names nothing.
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        // "Chat; Graph;" as a person or a server's template writes it grants both.
        const QByteArray name = items[i].trimmed();
        // A duplicate name sets the same bit again, so it changes nothing.
        for (const TServiceInfo& s : ServiceTable) {
            if (name == s.Name) {
                SetService(bits, s.Flag);
                break;
            }
        }
    }
    return bits;
}

AnsiString ServicesText(const TServiceBits& bits)
{
    AnsiString text;
    // Set flags missing from TextOrder are never written, so parsing the written text back leaves
    // them cleared.
    for (TServiceFlag f : TextOrder) {
        if (HasService(bits, f)) {
            text += ServiceTable[f].Name;
            text += ';';
        }
    }
    return text;
}

TServiceBits OfflineServices(const TServiceBits& bits)
{
    // Starting from a copy keeps bits 30 and 31, which no table row names.
    TServiceBits kept = bits;
    for (const TServiceInfo& s : ServiceTable)
        if (!s.KeptOffline)
            SetService(kept, s.Flag, false);
    return kept;
}
