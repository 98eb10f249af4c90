/*
 * Frames outgoing payloads and cuts complete frames out of received bytes, carrying an incomplete
 * frame across reads in a pending buffer that the caller owns. Encode writes the start byte, two
 * length bytes, the payload and the end byte, and PayloadLength reads the length back. DecodeFrame
 * first completes any pending frame with the new data; otherwise it tests the data itself. Decode
 * cannot tell an empty payload from no frame.
 */
#include "connection/FrameCoder.h"

TFrameCoder* FrameCoder = nullptr;

TFrameCoder::TFrameCoder() = default;

TFrameCoder::~TFrameCoder() = default;

AnsiString TFrameCoder::Encode(const AnsiString& payload) const
{
    const int length = static_cast<int>(payload.size());
    if (length > MaxPayload)
        return AnsiString();
    AnsiString frame;
    frame.reserve(length + 4);
    frame.append(static_cast<char>(StartByte));
    frame.append(static_cast<char>(length & 0xFF));
    // The high byte is stored plus one, wrapping at 256: for a length of 300 the bytes are 44 and
    // 2, and PayloadLength gives 44 + 256 * 1.
    frame.append(static_cast<char>(((length >> 8) + 1) & 0xFF));
    frame.append(payload);
    frame.append(static_cast<char>(EndByte));
    return frame;
}

int TFrameCoder::PayloadLength(const AnsiString& frame)
{
    const auto low = static_cast<unsigned char>(frame[1]);
    const auto high = static_cast<unsigned char>(frame[2]);
    return low + 256 * ((high + 255) % 256);
}

TIPString TFrameCoder::Decode(AnsiString& data, AnsiString& pending) const
{
    TIPString message;
    if (!DecodeFrame(data, pending, message))
        return TIPString();
    return message;
}

bool TFrameCoder::DecodeFrame(AnsiString& data, AnsiString& pending, TIPString& message) const
{
    message.Clear();
    if (!pending.isEmpty()) {
        pending.append(data);
        data.clear();
        if (pending.size() < 3)
            return false;
        const int length = PayloadLength(pending);
        if (pending.size() < length + 4)
            return false;
        // All the pending bytes are dropped, the newly received data among them.
        if (static_cast<unsigned char>(pending[length + 3]) != EndByte) {
            pending.clear();
            return false;
        }
        // The swap leaves any bytes after the frame in data for the next call.
        data.swap(pending);
        pending.clear();
        message = TIPString(data.mid(3, length));
        data.remove(0, length + 4);
        return true;
    }
    if (data.isEmpty() || static_cast<unsigned char>(data[0]) != StartByte)
        return false;
    if (data.size() < 3) {
        pending = data;
        data.clear();
        return false;
    }
    const int length = PayloadLength(data);
    if (data.size() < length + 4) {
        pending = data;
        data.clear();
        return false;
    }
    if (static_cast<unsigned char>(data[length + 3]) != EndByte)
        return false;
    message = TIPString(data.mid(3, length));
    data.remove(0, length + 4);
    return true;
}
