#pragma once
// What the market-data stores need of the main window: the granted services, the hour offset of its time
// texts, the DDE conversation with its item tables, the quote subscription, the error box and the system
// log. The main window implements it; tests use a recording double.
#include "platform/Types.h"

class TDdeServerConv;
struct TDdeItemPair;

class TMarketHost
{
public:
    virtual ~TMarketHost() = default;

    // Services granted at login: DDE (byte 0 bit 2) and DBCSignal (byte 0 bit 3).
    virtual bool DdeGranted() const = 0;
    virtual bool DBCSignalGranted() const = 0;

    // The HourOffset setting, added to every time shown.
    virtual int HourOffset() const = 0;
    // The server's clock (days); 0 until a login has told it.
    virtual TDateTime ServerTime() const = 0;

    // The DDE conversation "Quote" and the per-market tables of 256 slots indexed by symbol id.
    virtual TDdeServerConv* DdeConversation() = 0;
    virtual TDdeItemPair* DdeItems(unsigned char market) = 0; // 256 slots, or null

    // Sends the quote subscription again (local quote clients came or went).
    virtual void UpdateSubscriptions() = 0;
    // Error box with an OK button, caption and text taken from the interface-text table by slot.
    virtual void ShowErrorBox(int captionSlot, int textSlot) = 0;
    // One line in the system log window.
    virtual void LogLine(const AnsiString& text) = 0;
};
