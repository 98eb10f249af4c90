#pragma once
// The recently used private recipients of the traders' chat window: at most 50, each with the local time
// of its last use, kept in "PrivLogins.dat" (String login, DateTime used per record) for three days.
// "Admin" is never kept.
#include "platform/Types.h"

#include <QString>

#include <array>

class TPrivLoginList
{
public:
    static constexpr int Capacity = 50;

    struct TPrivLogins
    {
        AnsiString Login;
        TDateTime Used = 0;
    };

    // Reads the file; entries used before the day before yesterday (calendar days of now) are dropped,
    // records beyond the table are ignored. A missing or cut file gives what was read.
    void Load(const QString& fileName, TDateTime now);
    bool Save(const QString& fileName) const;
    // Records the use of a recipient: an existing entry gets the time (nothing is written); a new one is
    // appended while there is room. True when an entry was appended (the file and the list change).
    bool Use(const AnsiString& nick, TDateTime now);
    int IndexOf(const AnsiString& nick) const;

    int PrivLoginLast = -1;
    std::array<TPrivLogins, Capacity> PrivLogins;
};
