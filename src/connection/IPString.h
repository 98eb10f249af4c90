#pragma once
// TIPString: the one message and serialisation buffer. A body of typed fields without tags; the writer
// appends in an order the reader knows. No field encoding produces a zero byte, because bodies cross
// the frame layer and the data files as zero-terminated text.
#include "platform/Types.h"

#include <QString>
#include <stdexcept>

struct TCandleTime; // chart time; ReadCandleTime is defined with it in the chart model

// Raised by a read that cannot be completed (a string longer than the rest of the body) and by
// Copy/Delete out of range. The dispatcher catches it for that one message.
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
    explicit TIPCursor(AnsiString* body) : FBody(body) {}
    int Position() const { return FPos; }
    int PostIncrement() { return FPos++; }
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
    // Body = the text's bytes up to its first zero byte.
    explicit TIPString(const AnsiString& text);
    ~TIPString() override = default;

    void Assign(const TIPString& other);
    TIPString& operator+=(const TIPString& other);
    TIPString operator+(const TIPString& other) const;

    void Clear();
    bool IsEmpty();
    int Length();

    // Writers: append at the end.
    void AddByte(unsigned char value);
    void AddInt(qint64 value);
    void AddCurr(Currency value);
    void AddString(const AnsiString& text);
    void AddDateTime(TDateTime value);
    TIPString MakeBlock();

    // Readers: read at the read position and advance it.
    unsigned char ReadByte();
    qint64 ReadInt();
    Currency ReadCurr();
    AnsiString ReadString();
    TDateTime ReadDateTime();
    TCandleTime ReadCandleTime();
    TIPString ReadBlock();

    // Whole-body operations on the unread part.
    AnsiString AsString();
    AnsiString Copy(int index, int count);
    void Delete(int index, int count);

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
