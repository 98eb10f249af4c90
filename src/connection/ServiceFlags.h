#pragma once
// TServiceFlag: the 30 services the server grants at login, held as bits in four bytes (flag = byte × 8 +
// bit). The services text names the granted ones, each followed by ";".
#include "platform/Types.h"

#include <array>

enum TServiceFlag : unsigned char
{
    sfTrading = 0, sfChat, sfDDE, sfDBCSignal, sfEDS, sfIndicators, sfNews, sfNewsBody,
    sfGraph, sfCMP, sfFX, sfCFD, sfFUT, sfINF, sfOPT, sfCFDExt,
    sfFUTExt, sfINFExt, sfOPTExt, sfFXTrading, sfCFDTrading, sfFUTTrading, sfOPTTrading, sfAlarmEmail,
    sfAlarmSMS, sfWebSpam, sfTrailingStop, sfTraderChat, sfHistoryMini, sfHistory,
};
constexpr int ServiceFlagCount = 30;

using TServiceBits = std::array<unsigned char, 4>;

struct TServiceInfo
{
    TServiceFlag Flag;
    const char* Name;
    bool KeptOffline; // survives the session in [OFFLINE] Services
};
// One row per service, in flag order.
extern const TServiceInfo ServiceTable[ServiceFlagCount];

inline bool HasService(const TServiceBits& bits, int flag)
{
    return (bits[flag >> 3] >> (flag & 7)) & 1;
}
inline void SetService(TServiceBits& bits, int flag, bool on = true)
{
    if (on)
        bits[flag >> 3] |= static_cast<unsigned char>(1u << (flag & 7));
    else
        bits[flag >> 3] &= static_cast<unsigned char>(~(1u << (flag & 7)));
}

// Whole names only: "FXTrading;" grants FXTrading and not Trading. Unknown names and a last piece without
// its ";" grant nothing.
TServiceBits ParseServicesText(const AnsiString& text);
// The names of the set bits in the stored order; the four per-market trading services are not written.
AnsiString ServicesText(const TServiceBits& bits);
// The bits with the online-only services cleared.
TServiceBits OfflineServices(const TServiceBits& bits);
