/*
 * Encodes and decodes Base64 over the raw bytes of an AnsiString. Encoding walks the input three
 * bytes at a time and maps each 6-bit slice through Alphabet with Base64Index. Decoding maps each
 * character back with ValueOf and rebuilds up to three bytes from every four values it keeps.
 */
#include "platform/Base64.h"

namespace {
const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int Padding = 64;

// Answers 0..63 for an alphabet character, Padding (64) for '=', and -1 for anything else, which
// the decoder skips.
int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return Padding;
    return -1;
}
} // namespace

char Base64Index(int value)
{
    // The mask keeps any int inside the 64-entry alphabet, so no value can index past it.
    return Alphabet[value & 63];
}

AnsiString Base64Encode(const AnsiString& text)
{
    AnsiString out;
    // Four characters per started group of three bytes; for example, 4 bytes give (4+2)/3*4 = 8
    // characters.
    out.reserve((text.size() + 2) / 3 * 4);
    const auto* b = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; i += 3) {
        const unsigned b0 = b[i];
        // Bytes past the end count as zero, so a short last group still yields its first two
        // characters.
        const unsigned b1 = i + 1 < n ? b[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? b[i + 2] : 0;
        out += Base64Index(b0 >> 2);
        out += Base64Index(((b0 & 3) << 4) | (b1 >> 4));
        // One leftover byte gives two characters and "=="; two leftover bytes give three
        // characters and "=".
        out += i + 1 < n ? Base64Index(((b1 & 15) << 2) | (b2 >> 6)) : '=';
        out += i + 2 < n ? Base64Index(b2 & 63) : '=';
    }
    return out;
}

AnsiString Base64Decode(const AnsiString& text)
{
    AnsiString out;
    int group[4];
    int count = 0;
    for (char ch : text) {
        const int v = ValueOf(static_cast<unsigned char>(ch));
        if (v < 0)
            continue;
        group[count++] = v;
        // A group of fewer than four values left at the end never reaches the byte output.
        if (count < 4)
            continue;
        count = 0;
        const int p = group[0], q = group[1], r = group[2], s = group[3];
        // A padding mark in the first two places gives nothing sensible; treat it as the end too.
        if (p == Padding || q == Padding)
            break;
        // Values 19 and 22 give (76 | 1) & 255 = 77; the mask drops the bits shifted past the
        // byte.
        out += char(((p << 2) | (q >> 4)) & 255);
        if (r == Padding)
            break;
        out += char(((q << 4) | (r >> 2)) & 255);
        if (s == Padding)
            break;
        out += char(((r << 6) | s) & 255);
    }
    return out;
}
