#pragma once
// TSysLog: every system log line since start. A system log window opened late copies it, so it shows the
// lines written before it existed.
#include "platform/Types.h"

#include <vector>

class TSysLog
{
public:
    // The line as it is stored and shown: the time in style 1 with the hour offset, ": ", the text.
    static AnsiString Stamp(const AnsiString& text, TDateTime now, int hourOffset);

    void Add(const AnsiString& line) { FLines.push_back(line); }
    const std::vector<AnsiString>& Lines() const { return FLines; }
    // The whole log, one line per row.
    AnsiString Text() const;
    void Clear() { FLines.clear(); }

private:
    std::vector<AnsiString> FLines;
};
