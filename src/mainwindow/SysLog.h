#pragma once
// TSysLog: the system log lines since start, the newest MaxLines of them. A system log window opened late
// copies it, so it shows the lines written before it existed.
#include "platform/Types.h"

#include <deque>

class TSysLog
{
public:
    // The line as it is stored and shown: the time in style 1 with the hour offset, ": ", the text.
    static AnsiString Stamp(const AnsiString& text, TDateTime now, int hourOffset);

    // About a hundred bytes per logged message: a terminal that runs for weeks keeps the newest ones.
    static constexpr size_t MaxLines = 10000;
    // A message that carries a server's text (a name, an address) keeps this many characters of it, so that
    // the newest lines stay within a few megabytes whatever the server sends.
    static constexpr int MaxLineChars = 1000;
    // The text cut to MaxLineChars, marked with "..." where it was cut.
    static AnsiString Fit(const AnsiString& text);

    void Add(const AnsiString& line);
    const std::deque<AnsiString>& Lines() const { return FLines; }
    // The whole log, one line per row.
    AnsiString Text() const;
    void Clear() { FLines.clear(); }

private:
    std::deque<AnsiString> FLines;
};
