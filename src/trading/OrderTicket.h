#pragma once
// What the order ticket sends, apart from its widgets: the ticket's fields as the user left them, the
// check of missing fields, the order body of messages 40 and 47, the cancel (45) and the order-list
// request (41), and the price rules of the ticket's set-ups.
#include "connection/IPString.h"
#include "platform/Types.h"

// The ticket as its controls stand; -1 marks a radio group with nothing selected.
struct TTicketFields
{
    AnsiString ParentText = "-";   // parent order list: "-", "1234" or "1234 (Right)"
    AnsiString PositionText = "-"; // open position list: "-" or a position id
    unsigned char Market = 1;
    AnsiString Symbol;
    bool SizeClassNeeded = true; // FX and CFD tickets need a size class
    int SizeClass = -1;          // 1 Standard, 0 Mini
    AnsiString LotsText = "1";
    int Side = -1;               // 0 Buy, 1 Sell
    int Type = -1;               // 0 Market, 1 Limit, 2 Stop, 4 Trailing Stop
    AnsiString PriceText;
    bool Oco = false;            // the OCO box is ticked and enabled
    AnsiString DLotsText = "1";
    int DLotsMax = 20;           // the top of the second leg's lots box
    int DSide = -1;
    int DType = -1;              // 1 Limit, 2 Stop
    AnsiString DPriceText;
};

// The first field an order needs that the ticket lacks, in the order the ticket shows them.
enum class TTicketField
{
    None,
    Symbol,
    SizeClass,
    Lots,
    Side,
    Type,
    Price,
    DLots,
    DPrice,
    DSide,
    DType,
};
TTicketField MissingTicketField(const TTicketFields& f);

// False when a field the order needs is missing (the ticket then shows "All fields must be filled!" and
// marks the field).
bool ValidateTicket(const TTicketFields& f);

// Why a complete ticket cannot become a message: the field whose text is not a number, or lots out of
// their box's range (the wire's Int would wrap a larger count).
enum class TTicketError
{
    None,
    Lots,
    Price,
    DLots,
    DPrice,
};

// The order body (login first). TTicketError::None and the body appended, or the first unreadable field
// and nothing appended: a ticket is checked whole before anything goes out.
TTicketError BuildOrderBody(const TTicketFields& f, const AnsiString& login, TIPString& body);
// Message 40 with the body.
TIPString NewOrderMessage(const TIPString& body);
// Message 47: the login, the order to replace, then the body.
TIPString ModifyOrderMessage(const AnsiString& login, int orderId, const TIPString& body);
// Message 45.
TIPString CancelOrderMessage(const AnsiString& login, int orderId);
// The body of request 41 (queued in the request envelope): the complete order lists.
TIPString ActiveOrdersRequest(const AnsiString& login);

// The parent list's entry: id and right-leg flag; "-" and "" give 0. False for a text that is not one.
bool ParseParentEntry(const AnsiString& text, int* id, bool* rightLeg);
// A decimal number with "." as separator into a currency value; false for anything else or for more
// decimals than a currency value holds.
bool ParsePriceText(const AnsiString& text, Currency* price);
// A decimal integer; false for anything else.
bool ParseIntText(const AnsiString& text, qint64* value);

// value × factor / 10000 on the raw currency values, truncated toward zero (the ±2 % and ±40 % legs).
Currency ScalePrice(Currency value, int factor);

struct TOcoPrices
{
    Currency Limit = 0;
    Currency Stop = 0;
};
// The OCO pair that closes a position: market 1..3 around the bid (closing a long, side 1) or the ask;
// options around the bid with ±40 %.
TOcoPrices OcoPricesForPosition(unsigned char market, unsigned char side, Currency bid, Currency ask);
// The take-profit and stop-loss pair of an if-done OCO around the listed order's price.
TOcoPrices IfDoneOcoPrices(unsigned char listedSide, Currency price);
