#pragma once
// Field reads of history replies and candle files that refuse to run past the body: the codec's readers
// give 0 at the end, which would turn a cut reply or file into bars of zero prices.
#include "platform/CandleTime.h"
#include "connection/IPString.h"

// A body that cannot be read to its end.
struct TBadReply
{
    const char* Why;
};

class TFieldReader
{
public:
    explicit TFieldReader(TIPString& s) : S(s) {}

    bool AtEnd() const { return S.Position() >= S.Body().size(); }
    unsigned char Byte()
    {
        if (AtEnd())
            throw TBadReply{"record cut short"};
        return S.ReadByte();
    }
    qint64 Int()
    {
        CheckPacked();
        return S.ReadInt();
    }
    Currency Curr()
    {
        CheckPacked();
        return S.ReadCurr();
    }
    TCandleTime Time()
    {
        if (S.Body().size() - S.Position() < 6)
            throw TBadReply{"record cut short"};
        return S.ReadCandleTime();
    }

private:
    void CheckPacked() const
    {
        const auto& b = S.Body();
        qsizetype pos = S.Position();
        if (pos < b.size() && static_cast<unsigned char>(b[pos]) == 0xFF)
            ++pos;
        if (pos >= b.size() || pos + 1 + static_cast<unsigned char>(b[pos]) > b.size())
            throw TBadReply{"record cut short"};
    }
    TIPString& S;
};

