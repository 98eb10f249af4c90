#pragma once
// The packets of the local DBC Signal quote server: the replies to a client's handshake and status
// command, and one quote packet per client and quote. The layout is this terminal's own; a local client
// can be written against the description below.
//
// All integers are little-endian; Float32 is an IEEE single; texts are 8-bit and NUL-terminated inside
// their field.
//
// Client to terminal (one handshake or command at a time; a client may split one over several writes):
//   Handshake, at least 21 bytes:
//     0   20  "DBCQSHdr0140" or "DBCQSHdr0300", NUL-terminated, then anything up to offset 20
//     20  ..  client name, up to its NUL or the end of what the client sent (at most 979 characters)
//   Command, CommandHeaderSize (48) bytes:
//     0   Int32  0xABCD (CommandMagic)
//     4   Int32  command kind (1 = a command that needs no answer)
//     8   12     not read
//     20  28     command name, NUL-terminated: "MESSAGE_STATUS" asks for the server's status
//   Bytes that begin neither a handshake ("DBCQSHdr") nor a command (0xABCD), a command's trailing
//   bytes included, are skipped up to the next place where one begins. A second handshake on the same
//   connection is answered but registers nothing more; an eleventh client is disconnected without an
//   answer; a client that leaves more than a bound of quote packets unread is disconnected.
//
// Terminal to client (every packet begins with the same 16 bytes):
//     0   Int32  0xABCD
//     4   Int32  packet kind (PacketKind below)
//     8   Int32  whole packet length in bytes
//     12  Int32  sequence (quote packets) or 0
//   Handshake reply, pkHandshake, 48 bytes:
//     16  Int32  protocol version: 140 or 300, as in the handshake
//     20  28     the client's name as registered, NUL-terminated
//   Status reply, pkStatus, 48 bytes:
//     16  Int32  1 = quotes are being served
//     20  28     "MESSAGE_STATUS"
//   Command reply, pkCommandOp, 48 bytes, built from the status reply and sent right after it:
//     16  Int32  the status of the status reply
//     20  28     "Roscommand_op"
//   Quote packet, pkQuote, QuotePacketSize (118) bytes:
//     12  Int32    sequence: 2 for the first packet of a client, then one more for each packet
//     16  50       symbol, NUL-terminated (at most 49 characters; a longer symbol is cut)
//     66  Float32  price (the last price, or the bid when there is no last price)
//     70  Float32  bid
//     74  Float32  ask
//     78  Float32  high
//     82  Float32  low
//     86  Int32    year (four digits)
//     90  Int32    month
//     94  Int32    day
//     98  Int32    hour
//     102 Int32    minute
//     106 Int32    second
//     110 Int32    price scale: 10 to the power of the symbol's decimals
//     114 Int32    0
#include <cstdint>
#include <cstring>

namespace QuotePacket {

constexpr int BufferSize = 2000;
constexpr int MaxRead = 999;
constexpr int HandshakeNameAt = 20;
constexpr int CommandHeaderSize = 48;
constexpr std::int32_t CommandMagic = 0xABCD;
constexpr int QuotePacketSize = 118;
constexpr int SymbolField = 50;

enum PacketKind : std::int32_t
{
    pkHandshake = 1,
    pkStatus = 3,
    pkCommandOp = 4,
    pkQuote = 16,
};

void PutInt32(unsigned char* at, std::int32_t value);
std::int32_t GetInt32(const unsigned char* at);
void PutFloat32(unsigned char* at, float value);
float GetFloat32(const unsigned char* at);
// Copies text into a field of fieldSize bytes, cut to fieldSize - 1 characters, NUL-terminated.
void PutText(unsigned char* at, int fieldSize, const char* text, int length);

} // namespace QuotePacket

// The record filled for each client before its quote packet is built (offsets as the server has always
// filled them; the packet builder reads from it and advances its sequence).
struct TDBCQuoteRecord
{
    static constexpr int Size = 212;
    static constexpr int PriceAt = 8, BidAt = 12, AskAt = 16, HighAt = 20, LowAt = 24;
    static constexpr int SymbolAt = 68, SequenceAt = 118;
    static constexpr int SecondAt = 122, MinuteAt = 126, HourAt = 130, DayAt = 134, MonthAt = 138, YearAt = 142;
    static constexpr int ScaleAt = 154, SymbolCopyAt = 160;

    unsigned char Bytes[Size] = {};
    void Clear() { std::memset(Bytes, 0, Size); }
};

// The five builders, each writing into the buffer it is given (BufferSize bytes) and answering the number
// of bytes to send. The handshake and status replies read the client's message from the start of that
// same buffer and overwrite it.
int ReplyOnDBCQSHdr0140(unsigned char* buffer);
int ReplyOnDBCQSHdr0300(unsigned char* buffer);
int ReplyOnMessageStatus(unsigned char* buffer);
// Built from the buffer that holds the status reply.
int ReplyOnRoscommandOp(unsigned char* buffer);
// One quote packet into out; the record's sequence afterwards is the client's next one.
int CreatePacketForClient(TDBCQuoteRecord* record, unsigned char* out);
