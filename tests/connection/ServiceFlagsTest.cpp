/*
 * Checks how service names map to a bit set and back. ParseServicesText turns a list of
 * ';'-terminated names into bits, SetService sets one flag, ServicesText writes set bits back as
 * names, and OfflineServices keeps only the subset stored for an offline start. Each test compares
 * whole bit sets or whole texts.
 */
#include "connection/ServiceFlags.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Starts from an all-zero set, so an empty list means no services at all.
TServiceBits Bits(std::initializer_list<int> flags)
{
    TServiceBits b {};
    for (int f : flags)
        SetService(b, f);
    return b;
}

TEST(ServiceFlags, WholeNamesOnly)
{
    // Only whole names ending in ';' count, matched as written: "trading;" or a trailing "Graph"
    // with no ';' grant nothing, while blanks around a name are trimmed.
    const struct { const char* Name; AnsiString Text; TServiceBits Want; } cases[] = {
        {"PerMarketTradingDoesNotGrantTrading", "FXTrading;", Bits({sfFXTrading})},
        {"TraderChatDoesNotGrantChat", "TraderChat;", Bits({sfTraderChat})},
        {"BothTogether", "FXTrading;TraderChat;", Bits({sfFXTrading, sfTraderChat})},
        {"NewsBodyAloneIsNotNews", "NewsBody;", Bits({sfNewsBody})},
        {"NewsAndNewsBody", "News;NewsBody;", Bits({sfNews, sfNewsBody})},
        {"CFDExtIsNotCFD", "CFDExt;", Bits({sfCFDExt})},
        {"AnyOrder", "Graph;Trading;Chat;", Bits({sfTrading, sfChat, sfGraph})},
        {"UnknownNamesGrantNothing", "Teleport;trading;", Bits({})},
        {"NameWithoutTerminatorGrantsNothing", "Chat;Graph", Bits({sfChat})},
        {"EmptyClearsAll", "", Bits({})},
        {"BlanksAroundNamesAreTrimmed", "Chat; Graph ;\tNews;", Bits({sfChat, sfGraph, sfNews})},
        {"BlanksInsideANameStillGrantNothing", "Trad ing;", Bits({})},
        {"LastTwoBits", "History;HistoryMini;", Bits({sfHistory, sfHistoryMini})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseServicesText(c.Text), c.Want);
    }
}

TEST(ServiceFlags, BitPositionsFollowTheTable)
{
    // Byte.bit of a few services as other code tests them directly.
    TServiceBits b = ParseServicesText("DBCSignal;Graph;FUTExt;TraderChat;History;");
    // DBCSignal is byte 0 bit 3 (0x08), Graph and FUTExt are bit 0 of bytes 1 and 2, and
    // TraderChat and History share byte 3 as 0x08 and 0x20.
    EXPECT_EQ(b[0], 0x08);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[2], 0x01);
    EXPECT_EQ(b[3], 0x08 | 0x20);
    // Each table row sits at the index of its own flag number.
    for (int i = 0; i < ServiceFlagCount; ++i)
        EXPECT_EQ(ServiceTable[i].Flag, i);
}

TEST(ServiceFlags, AllServicesKeepFourteenOfflineInStoredOrder)
{
    TServiceBits all {};
    for (int i = 0; i < ServiceFlagCount; ++i)
        SetService(all, i);
    // Per-market trading is never written.
    EXPECT_EQ(ServicesText(all), "Trading;Chat;TraderChat;Graph;DDE;DBCSignal;History;HistoryMini;EDS;Indicators;News;"
                                 "NewsBody;CMP;FX;CFD;FUT;OPT;CFDExt;FUTExt;INF;INFExt;OPTExt;WebSpam;AlarmEmail;"
                                 "AlarmSMS;TrailingStop;");
    const AnsiString kept = ServicesText(OfflineServices(all));
    EXPECT_EQ(kept, "Graph;History;HistoryMini;EDS;Indicators;News;NewsBody;CMP;FX;CFD;FUT;OPT;CFDExt;INF;");
    // Counting the ';' terminators confirms fourteen names were kept, apart from their order.
    EXPECT_EQ(kept.count(';'), 14);
    // What was stored reads back as the same bits.
    EXPECT_EQ(ParseServicesText(kept), OfflineServices(all));
}

} // namespace
