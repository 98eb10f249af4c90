#pragma once
// The trade report page: the reply of messages 50 and 52 (creation time, period, summary figures, results
// per symbol, account operations, settled trades and orders) rendered as one HTML page in windows-1251.
// The reply carries every figure ready-made; the page adds only the per-symbol percentages.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <array>
#include <functional>

class TOrdManager;
class TTradeManager;

struct TTradeReportContext
{
    // Interface text of a slot in the active language.
    std::function<AnsiString(int slot)> Text;
    AnsiString UserName;
    int HourOffset = 0;
    // Message 14: telephone, telephone and fax, ICQ, e-mail, web address without the scheme.
    std::array<AnsiString, 5> ReportTexts;
    // Sources of the order texts and of the side, size class and close reason texts.
    TOrdManager* Orders = nullptr;
    TTradeManager* Trades = nullptr;
};

// The page of one reply; the body is positioned after the message code.
AnsiString BuildTradeReportPage(TIPString body, const TTradeReportContext& context);
