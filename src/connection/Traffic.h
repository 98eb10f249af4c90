#pragma once
// The traffic counter: bytes received over the connection and the side channel since the program
// started, and the text the status bar shows next to the heartbeat.
#include "platform/Types.h"

struct TTrafficCounter
{
    int Bytes = 0;    // stops at the largest int
    AnsiString Text;  // empty until the first bytes arrive

    // Adds the bytes and formats the text: bytes up to 1024, then whole Kb up to 1 Mb, then whole Mb up
    // to 1 Gb; past that the text stays as it was.
    void Add(qint64 bytes);
};
