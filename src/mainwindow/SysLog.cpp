/*
 * Keeps the newest MaxLines log lines in a deque, dropping the oldest on overflow. It also
 * supplies the timestamp and length-cutting rules each line goes through.
 */
#include "mainwindow/SysLog.h"

#include "platform/Helpers.h"

AnsiString TSysLog::Stamp(const AnsiString& text, TDateTime now, int hourOffset)
{
    return TimeToText(1, now, hourOffset) + ": " + text;
}

AnsiString TSysLog::Fit(const AnsiString& text)
{
    // Example: a 1500-character text becomes its first 1000 characters plus "...", 1003 in all.
    return text.size() <= MaxLineChars ? text : text.left(MaxLineChars) + "...";
}

void TSysLog::Add(const AnsiString& line)
{
    FLines.push_back(line);
    while (FLines.size() > MaxLines)
        FLines.pop_front();
}

AnsiString TSysLog::Text() const
{
    AnsiString all;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (i)
            all += "\n";
        all += FLines[i];
    }
    return all;
}
