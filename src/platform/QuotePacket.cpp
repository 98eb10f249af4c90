/*
 * Reads and writes the little-endian integers, IEEE floats and NUL-padded text fields of the local
 * quote server's packets, and builds its four outgoing packet kinds. Every packet starts with the
 * 16-byte header PutHeader writes. The handshake and status replies reuse the buffer the client's
 * message arrived in, so each takes what it needs before clearing the buffer. ReplyOnRoscommandOp
 * relies on running over a buffer that a status reply has just filled. CreatePacketForClient reads
 * a per-client record by TDBCQuoteRecord's offsets and then advances its sequence, so successive
 * calls number a client's packets one after another.
 */
#include "platform/QuotePacket.h"

namespace QuotePacket {

// The low byte goes first, taken by shifting the unsigned value, so the order is little-endian on
// any host; for example 0xABCD becomes CD AB 00 00.
void PutInt32(unsigned char* at, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
}

// The value is assembled in uint32 so that shifting byte 3 cannot overflow a signed int; the final
// cast gives negatives back, so FF FF FF FF reads as -1.
std::int32_t GetInt32(const unsigned char* at)
{
    const std::uint32_t v = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                            (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(v);
}

void PutFloat32(unsigned char* at, float value)
{
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    // memcpy moves the float's bit pattern into an integer without a pointer cast; the bits then
    // go out little-endian like any Int32.
    std::memcpy(&bits, &value, sizeof bits);
    PutInt32(at, static_cast<std::int32_t>(bits));
}

float GetFloat32(const unsigned char* at)
{
    const auto bits = static_cast<std::uint32_t>(GetInt32(at));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutText(unsigned char* at, int fieldSize, const char* text, int length)
{
    // A field of zero or fewer bytes is left untouched, and a negative length writes an empty
    // text.
    if (fieldSize <= 0)
        return;
    if (length < 0)
        length = 0;
    if (length > fieldSize - 1)
        length = fieldSize - 1;
    // The whole field is cleared first, so the text always ends in at least one NUL and nothing of
    // the old contents remains; a 60-character symbol in the 50-byte field keeps 49 characters,
    // and byte 49 stays 0.
    std::memset(at, 0, static_cast<size_t>(fieldSize));
    if (length > 0)
        std::memcpy(at, text, static_cast<size_t>(length));
}

} // namespace QuotePacket

using namespace QuotePacket;

namespace {

// Length of a NUL-terminated text inside a field, never past the field.
int FieldLength(const unsigned char* at, int fieldSize)
{
    int n = 0;
    while (n < fieldSize && at[n] != 0)
        ++n;
    return n;
}

void PutHeader(unsigned char* buffer, PacketKind kind, int length, std::int32_t sequence)
{
    PutInt32(buffer, CommandMagic);
    PutInt32(buffer + 4, kind);
    PutInt32(buffer + 8, length);
    PutInt32(buffer + 12, sequence);
}

// The name is measured, up to 979 bytes, and copied into a local 28-byte field before the buffer
// is cleared, because the reply overwrites the bytes it was read from; a name longer than 27
// characters is cut.
int ReplyOnHandshake(unsigned char* buffer, std::int32_t version)
{
    unsigned char name[28];
    const int nameLength = FieldLength(buffer + HandshakeNameAt, MaxRead - HandshakeNameAt);
    PutText(name, sizeof name, reinterpret_cast<const char*>(buffer + 20), nameLength);
    std::memset(buffer, 0, CommandHeaderSize);
    PutHeader(buffer, pkHandshake, CommandHeaderSize, 0);
    PutInt32(buffer + 16, version);
    std::memcpy(buffer + 20, name, sizeof name);
    return CommandHeaderSize;
}

int StatusPacket(unsigned char* buffer, PacketKind kind, std::int32_t status, const char* name)
{
    std::memset(buffer, 0, CommandHeaderSize);
    PutHeader(buffer, kind, CommandHeaderSize, 0);
    PutInt32(buffer + 16, status);
    PutText(buffer + 20, 28, name, static_cast<int>(std::strlen(name)));
    return CommandHeaderSize;
}

} // namespace

int ReplyOnDBCQSHdr0140(unsigned char* buffer)
{
    return ReplyOnHandshake(buffer, 140);
}

int ReplyOnDBCQSHdr0300(unsigned char* buffer)
{
    return ReplyOnHandshake(buffer, 300);
}

int ReplyOnMessageStatus(unsigned char* buffer)
{
    return StatusPacket(buffer, pkStatus, 1, "MESSAGE_STATUS");
}

int ReplyOnRoscommandOp(unsigned char* buffer)
{
    // Reads the status that the preceding status reply left at offset 16, before StatusPacket
    // clears the buffer.
    const std::int32_t status = GetInt32(buffer + 16);
    return StatusPacket(buffer, pkCommandOp, status, "Roscommand_op");
}

int CreatePacketForClient(TDBCQuoteRecord* record, unsigned char* out)
{
    const unsigned char* r = record->Bytes;
    // This packet uses the sequence already stored in the record; the record is advanced only
    // after the packet is built.
    const std::int32_t sequence = GetInt32(r + TDBCQuoteRecord::SequenceAt);
    std::memset(out, 0, QuotePacketSize);
    PutHeader(out, pkQuote, QuotePacketSize, sequence);
    const int symbolLength = FieldLength(r + TDBCQuoteRecord::SymbolAt, SymbolField);
    PutText(out + 16, SymbolField, reinterpret_cast<const char*>(r + TDBCQuoteRecord::SymbolAt), symbolLength);
    // The five floats sit at consecutive 4-byte offsets in the record (8 to 27) and in the packet
    // (66 to 85), so their little-endian bytes are copied across unchanged.
    std::memcpy(out + 66, r + TDBCQuoteRecord::PriceAt, 20); // price, bid, ask, high, low
    // The record stores second to year at rising offsets and the packet wants year to second, so
    // each field is moved one at a time.
    PutInt32(out + 86, GetInt32(r + TDBCQuoteRecord::YearAt));
    PutInt32(out + 90, GetInt32(r + TDBCQuoteRecord::MonthAt));
    PutInt32(out + 94, GetInt32(r + TDBCQuoteRecord::DayAt));
    PutInt32(out + 98, GetInt32(r + TDBCQuoteRecord::HourAt));
    PutInt32(out + 102, GetInt32(r + TDBCQuoteRecord::MinuteAt));
    PutInt32(out + 106, GetInt32(r + TDBCQuoteRecord::SecondAt));
    PutInt32(out + 110, GetInt32(r + TDBCQuoteRecord::ScaleAt));
    // A client connected long enough runs the count past the top of the field: it wraps, as the
    // field's 32 bits do.
    PutInt32(record->Bytes + TDBCQuoteRecord::SequenceAt,
             static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence) + 1u));
    // Bytes 114 to 117 keep the zeros the memset wrote.
    return QuotePacketSize;
}
