#pragma once
// Small conversions that every window of the terminal calls: market codes, periods, sides, lot kinds,
// fixed time styles, price ticks, colour blending, numeric key filtering and text dumps.
// They hold no state; the main window supplies the hour offset and the interface texts.
#include "platform/Color.h"
#include "platform/Types.h"
#include "platform/TradeFormat.h"

#include <QString>
#include <cstdint>
#include <stdexcept>

// Raised by TextToFloat for a text that is not a number.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const AnsiString& text)
        : std::runtime_error("'" + text.toStdString() + "' is not a valid floating point value"), FText(text)
    {
    }
    // The text that is no number, for a message in the interface language.
    const AnsiString& Text() const { return FText; }

private:
    AnsiString FText;
};

// "CMP".."OPT" give 0..5; every other text (case matters) gives 0.
int MarketIndex(const AnsiString& code);

// The month abbreviations used by TimeToText, indexed by month - 1; fixed English texts.
extern const char* const MonthNames[12];

// Interface-text slots of the display names; -1 where the value has no text (the caller shows "").
int PeriodNameSlot(int period);
int BuySellSlot(unsigned char side);
int LotKindSlot(bool standard);

// One of the nine fixed time styles, after adding hourOffset hours; "" for styles 5, 6 and above 8.
// The short styles (2, 8) write the year as year - 2000 (2105 shows 105), or with twoDigitYear its last two
// digits whatever the century (2153 shows 53).
AnsiString TimeToText(unsigned char style, TDateTime value, int hourOffset, bool twoDigitYear = false);

// RGB value (0x00BBGGRR) of a colour; system colours resolve to their current values.
TColor ColorToRGB(TColor color);
// amount/255 of the way from the first colour to the second, per channel; amount is clamped to 255.
TColor BlendColor(TColor first, TColor second, int amount);

// The decimal separator numeric edits work with. The process locale is never changed, so this is ".".
constexpr char DecimalSeparator = '.';

// Keystroke filter of numeric edits: true to accept; the other separator is rewritten to the decimal one.
bool FilterNumericKey(char& key, char decimalSeparator = DecimalSeparator);
// Reads a number typed with either separator (the first other separator becomes the decimal one).
// Throws EConvertError for anything that is not a number.
long double TextToFloat(const AnsiString& text, char decimalSeparator = DecimalSeparator);

// Writes the bytes as the file's whole content. 0 when written; -1 when the file could not be written
// (an empty name included).
int SaveTextToFile(const QString& fileName, const AnsiString& text);
