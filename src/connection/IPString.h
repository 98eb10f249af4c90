#pragma once
// TIPString: the one message and serialisation buffer. A body of typed fields without tags; the writer
// appends in an order the reader knows. No field encoding produces a zero byte, because bodies cross
// the frame layer and the data files as zero-terminated text.
#include "platform/Types.h"

#include <QString>
#include <stdexcept>

struct TCandleTime; // chart time; ReadCandleTime is defined with it in the chart model

// Raised by a read that cannot be completed (a string whose declared length is negative or runs past the
// end of the body) and by Copy/Delete out of range. The dispatcher catches it for that one message.
class EIPStringError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TIP
{
public:
    virtual ~TIP() = default;
    static AnsiString EncodeInt(qint64 value);
    static AnsiString EncodeString(const AnsiString& text);
    static AnsiString EncodeBlock(const AnsiString& body);
};

// The read position over a body. Erases the consumed prefix once it passes 2000 bytes, so a long reply
// read field by field keeps memory bounded without compacting after every field.
class TIPCursor
{
public:
    // A multi-byte read that leaves the position above this erases the consumed prefix.
    static constexpr int CompactThreshold = 2000;

    explicit TIPCursor(AnsiString* body) : FBody(body) {}
    int Position() const { return FPos; }
    int PostIncrement() { return FPos++; }
    // Never moves past the end of the body, whatever n says.
    void Advance(int n);
    void Compact();
    void SetBody(AnsiString* body) { FBody = body; }
    void SetPosition(int pos) { FPos = pos; }

private:
    AnsiString* FBody;
    int FPos = 0;
};

class TIPString : public TIP
{
public:
    TIPString();
    TIPString(const TIPString& other);
    TIPString& operator=(const TIPString& other);
    TIPString(TIPString&& other) noexcept;
    TIPString& operator=(TIPString&& other) noexcept;
    // Body = the text's bytes up to its first zero byte.
    explicit TIPString(const AnsiString& text);
    ~TIPString() override = default;

    void Assign(const TIPString& other);
    TIPString& operator+=(const TIPString& other);
    TIPString operator+(const TIPString& other) const;

    void Clear();
    // The unread part only; neither erases the consumed prefix.
    bool IsEmpty() const;
    int Length() const;

    // Writers: append at the end.
    void AddByte(unsigned char value);
    void AddInt(qint64 value);
    void AddCurr(Currency value);
    void AddString(const AnsiString& text);
    // Years outside 1899..2153 are written as the nearest of the two, so that no zero byte can appear.
    void AddDateTime(TDateTime value);
    TIPString MakeBlock();

    // Readers: read at the read position and advance it. None reads outside the body:
    // - ReadByte with nothing left returns 255 (the value of a zero byte);
    // - a truncated Int, Curr or DateTime consumes what is left and reads as 0; so does a malformed number
    //   (a digit nibble out of range, a decimal point in an Int, a value beyond 64 bits);
    // - a truncated Block takes the bytes that are left;
    // - ReadString whose declared length is negative or runs past the end throws EIPStringError.
    unsigned char ReadByte();
    qint64 ReadInt();
    Currency ReadCurr();
    AnsiString ReadString();
    // The year byte is unsigned: 1898 + byte, at least 1899, so the years 1899 to 2153 come back.
    // An invalid date or time reads as 0.
    TDateTime ReadDateTime();
    // The same six bytes; false (and out = 0) when they are not a valid date and time or are cut short.
    // ReadCandleTime builds on this to give a cleared TCandleTime for invalid bytes.
    bool ReadDateTimeChecked(TDateTime& out);
    TCandleTime ReadCandleTime();
    TIPString ReadBlock();

    // Whole-body operations on the unread part.
    AnsiString AsString();
    AnsiString Copy(int index, int count);
    void Delete(int index, int count);

    // Both write through a temporary file and a rename, and report false unless every byte was written.
    bool SaveToFile(const QString& fileName);
    bool AppendToFile(const QString& fileName);
    bool LoadFromFile(const QString& fileName);

    // The raw body and cursor, for the frame layer and tests.
    const AnsiString& Body() const { return FBody; }
    int Position() const { return FCursor.Position(); }

private:
    AnsiString FBody;
    TIPCursor FCursor;
};
