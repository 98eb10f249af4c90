#pragma once
// TFrameCoder: wraps one message into a frame for the stream and cuts complete frames out of received
// data. Frame: 0xAD, payload length low byte, high byte + 1, the payload, 0xAC. The coder keeps no
// state; each transport keeps its own pending buffer with the incomplete frame received so far.
// Created once by the main window at start-up, reachable through the global `FrameCoder`.
#include "connection/IPString.h"
#include "platform/Types.h"

class TFrameCoder
{
public:
    static constexpr unsigned char StartByte = 0xAD;
    static constexpr unsigned char EndByte = 0xAC;
    // The high length byte carries value + 1, so 0xFF is its largest value.
    static constexpr int MaxPayload = 65279;

    TFrameCoder();
    ~TFrameCoder();
    TFrameCoder(const TFrameCoder&) = delete;
    TFrameCoder& operator=(const TFrameCoder&) = delete;

    // The frame of a payload; empty when the payload is too long to be framed (nothing is sent then).
    AnsiString Encode(const AnsiString& payload) const;

    // The payload of the first complete frame, or an empty message when none could be cut. A cut frame
    // leaves the received data; whatever followed it stays for the next call.
    TIPString Decode(AnsiString& data, AnsiString& pending) const;

    // As Decode, but tells a cut frame from no frame: true when a frame was cut (its payload, possibly
    // empty, is in `message`). A frame with an empty payload must not end the read it came in.
    bool DecodeFrame(AnsiString& data, AnsiString& pending, TIPString& message) const;

    // The read loop over one read: every complete frame's payload, in order, to `onFrame`. Stops at
    // garbage, a wrong end byte or an incomplete frame (which then stays pending).
    template <class F>
    void DecodeAll(AnsiString& data, AnsiString& pending, F&& onFrame) const
    {
        TIPString message;
        while (!data.isEmpty()) {
            if (!DecodeFrame(data, pending, message))
                break;
            onFrame(message);
        }
        data.clear();
    }

private:
    static int PayloadLength(const AnsiString& frame);
};

extern TFrameCoder* FrameCoder;
