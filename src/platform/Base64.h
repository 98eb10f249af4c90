#pragma once
// Base64 with the standard alphabet ("+", "/", "=" padding) over the bytes of a text. The one coder of
// the terminal: stored secrets moved out of old settings files and the proxy's Basic authorisation.
#include "platform/Types.h"

AnsiString Base64Encode(const AnsiString& text);
// Lenient, as old settings files need it: characters outside the alphabet are skipped, a padding mark
// in the third or fourth place ends the decoding there, and a last group of fewer than four is ignored.
AnsiString Base64Decode(const AnsiString& text);
// The alphabet character of a 6-bit value (value AND 63).
char Base64Index(int value);
