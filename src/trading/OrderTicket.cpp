/*
 * Turns the order ticket's field texts into protocol messages. MissingTicketField finds the first
 * required field left empty, in display order, and the Parse helpers read integer, price and
 * parent-list texts. BuildOrderBody parses every number before it appends anything, and the
 * message builders put a message code (and for modify and cancel, the login and order id) in front
 * of a body. The OCO helpers derive a limit and stop pair by scaling one price by fixed factors
 * over 10000.
 */
#include "trading/OrderTicket.h"

#include "connection/MsgCodes.h"

#include <limits>

TTicketField MissingTicketField(const TTicketFields& f)
{
    if (f.Symbol.isEmpty())
        return TTicketField::Symbol;
    if (f.SizeClassNeeded && f.SizeClass < 0)
        return TTicketField::SizeClass;
    if (f.LotsText.isEmpty())
        return TTicketField::Lots;
    if (f.Side < 0)
        return TTicketField::Side;
    if (f.Type < 0)
        return TTicketField::Type;
    // Market orders (Type 0) carry no price, so the price and the whole second leg are required
    // only for the other types.
    if (f.Type != 0 && f.PriceText.isEmpty())
        return TTicketField::Price;
    if (f.Type != 0 && f.Oco) {
        if (f.DLotsText.isEmpty())
            return TTicketField::DLots;
        if (f.DPriceText.isEmpty())
            return TTicketField::DPrice;
        if (f.DSide < 0)
            return TTicketField::DSide;
        if (f.DType < 0)
            return TTicketField::DType;
    }
    return TTicketField::None;
}

bool ValidateTicket(const TTicketFields& f)
{
    return MissingTicketField(f) == TTicketField::None;
}

bool ParseIntText(const AnsiString& text, qint64* value)
{
    bool ok = false;
    // Surrounding whitespace is dropped first; an empty or non-numeric text leaves *value
    // untouched.
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

bool ParsePriceText(const AnsiString& text, Currency* price)
{
    const AnsiString t = text.trimmed();
    int i = 0;
    bool negative = false;
    // At most one leading sign is accepted; a sign with no digits after it fails the digits check
    // below.
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    __int128 whole = 0;
    int digits = 0, decimals = 0;
    bool separator = false;
    Currency fraction = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.') {
            if (separator)
                return false; // two separators: the key filter lets them through, the number is not one
            separator = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (separator) {
                // More than four decimals is rejected, not rounded.
                if (++decimals > 4)
                    return false;
                fraction = fraction * 10 + (c - '0');
            } else {
                whole = whole * 10 + (c - '0');
                // Checked after every digit, so whole × CurrencyScale stays inside the Currency
                // range when scaled below.
                if (whole > std::numeric_limits<Currency>::max() / CurrencyScale)
                    return false;
            }
        } else {
            return false;
        }
    }
    // ".5" and "5." both pass because one digit anywhere is enough; "." alone and "" fail.
    if (digits == 0)
        return false;
    // The fraction is padded to four digits: "12.5" gives whole 12 and fraction 5, padded to 5000,
    // so the value is 12 × CurrencyScale + 5000.
    for (int d = decimals; d < 4; ++d)
        fraction *= 10;
    const Currency value = static_cast<Currency>(whole) * CurrencyScale + fraction;
    *price = negative ? -value : value;
    return true;
}

bool ParseParentEntry(const AnsiString& text, int* id, bool* rightLeg)
{
    *id = 0;
    *rightLeg = false;
    if (text.isEmpty() || text == "-")
        return true;
    AnsiString number = text;
    const int cut = text.indexOf(" (");
    // Only the " (Right)" suffix is stripped; cut > 0 needs a number before it, and any other text
    // stays and must parse as a plain integer.
    if (text.endsWith(" (Right)") && cut > 0) {
        number = text.left(cut);
        *rightLeg = true;
    }
    qint64 v = 0;
    if (!ParseIntText(number, &v))
        return false;
    *id = static_cast<int>(v);
    return true;
}

// The Add calls below fix the wire layout; all parsing comes first, so an error return leaves the
// body untouched.
TTicketError BuildOrderBody(const TTicketFields& f, const AnsiString& login, TIPString& body)
{
    int parent = 0;
    bool parentRight = false;
    ParseParentEntry(f.ParentText, &parent, &parentRight);
    qint64 position = 0;
    // An order hangs on a parent order or closes a position, never both: the server would do either.
    if (parent == 0 && f.PositionText != "-" && !f.PositionText.isEmpty())
        ParseIntText(f.PositionText, &position);
    qint64 lots = 0;
    if (!ParseIntText(f.LotsText, &lots) || lots < 1 || lots > std::numeric_limits<int>::max())
        return TTicketError::Lots;
    // A ticked OCO box is ignored for market orders.
    const bool oco = f.Oco && f.Type != 0;
    Currency price = 0, dprice = 0;
    qint64 dlots = 0;
    if (f.Type != 0 && !ParsePriceText(f.PriceText, &price))
        return TTicketError::Price;
    // The second leg's upper bound is the ticket's DLotsMax, not the int range used for the first
    // leg.
    if (oco && (!ParseIntText(f.DLotsText, &dlots) || dlots < 1 || dlots > f.DLotsMax))
        return TTicketError::DLots;
    if (oco && !ParsePriceText(f.DPriceText, &dprice))
        return TTicketError::DPrice;

    body.AddString(login);
    body.AddInt(parent);
    body.AddByte(parentRight ? 1 : 0);
    body.AddInt(position);
    body.AddByte(f.Market);
    body.AddString(f.Symbol);
    // Size class and side go out as 0 or 1: any value other than 1, including the unselected -1,
    // sends 0.
    body.AddByte(f.SizeClass == 1 ? 1 : 0);
    body.AddInt(lots);
    body.AddByte(f.Side == 1 ? 1 : 0);
    if (oco) {
        // Type byte 3 marks an OCO pair; the first leg's own type follows its price, then the
        // complete second leg.
        body.AddByte(3);
        body.AddCurr(price);
        body.AddByte(static_cast<unsigned char>(f.Type));
        body.AddInt(dlots);
        body.AddByte(f.DSide == 1 ? 1 : 0);
        body.AddCurr(dprice);
        body.AddByte(static_cast<unsigned char>(f.DType));
    } else {
        body.AddByte(static_cast<unsigned char>(f.Type));
        // A market order sends its type byte with no price after it.
        if (f.Type != 0)
            body.AddCurr(price);
    }
    return TTicketError::None;
}

TIPString NewOrderMessage(const TIPString& body)
{
    TIPString m;
    m.AddByte(MsgNewOrder);
    m += body;
    return m;
}

TIPString ModifyOrderMessage(const AnsiString& login, int orderId, const TIPString& body)
{
    TIPString m;
    m.AddByte(MsgModifyOrder);
    m.AddString(login);
    m.AddInt(orderId);
    m += body;
    return m;
}

TIPString CancelOrderMessage(const AnsiString& login, int orderId)
{
    TIPString m;
    m.AddByte(MsgCancelOrder);
    m.AddString(login);
    m.AddInt(orderId);
    return m;
}

TIPString ActiveOrdersRequest(const AnsiString& login)
{
    TIPString m;
    m.AddByte(MsgActiveOrders);
    m.AddString(login);
    return m;
}

Currency ScalePrice(Currency value, int factor)
{
    // The product is taken in 128 bits so a large price cannot overflow before the division. For
    // example, factor 10200 gives value × 1.02 and 9800 gives value × 0.98.
    return static_cast<Currency>(static_cast<__int128>(value) * factor / 10000);
}

TOcoPrices OcoPricesForPosition(unsigned char market, unsigned char side, Currency bid, Currency ask)
{
    // Options scale both prices from the bid: for side 1 the limit is 1.4 × bid and the stop is
    // 0.6 × bid; other sides swap them.
    if (market == 5)
        return side == 1 ? TOcoPrices{ScalePrice(bid, 14000), ScalePrice(bid, 6000)}
                         : TOcoPrices{ScalePrice(bid, 6000), ScalePrice(bid, 14000)};
    // Other markets use ±2 %: side 1 takes the bid (bid 1.2500 gives limit 1.2750, stop 1.2250);
    // any other side takes the ask, with the limit below and the stop above.
    return side == 1 ? TOcoPrices{ScalePrice(bid, 10200), ScalePrice(bid, 9800)}
                     : TOcoPrices{ScalePrice(ask, 9800), ScalePrice(ask, 10200)};
}

TOcoPrices IfDoneOcoPrices(unsigned char listedSide, Currency price)
{
    // A listed side 0 puts the limit 2 % above the price and the stop 2 % below; any other side
    // mirrors that.
    return listedSide == 0 ? TOcoPrices{ScalePrice(price, 10200), ScalePrice(price, 9800)}
                           : TOcoPrices{ScalePrice(price, 9800), ScalePrice(price, 10200)};
}
