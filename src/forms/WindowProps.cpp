/*
 * Builds each window kind's default colours and geometry and keeps one process-wide table of them.
 * The table is filled from those defaults on first use, and ResetWindowProps puts them back. It
 * also writes and reads one kind's record in a message. ReadWindowProps must consume the fields in
 * exactly the order WriteWindowProps emits them.
 */
#include "forms/WindowProps.h"

#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "platform/Codepage.h"
#include "platform/TradeFormat.h"

TWindowProps DefaultWindowProps(int kind)
{
    TWindowProps props;
    // The white-background kinds are 0, 2..7, the quote tables 9..23, 26, 29, 30 and 31. The chart
    // (1) and the browser (8), for example, keep the default first colour.
    const bool white = kind == 0 || (kind >= 2 && kind <= 7) || (kind >= 9 && kind <= 23) || kind == 26 ||
                       kind == 29 || kind == 30 || kind == 31;
    if (white)
        props.Colors[0] = clWhite;
    // Fired alarms stand out in red; the wait colour stays black.
    if (kind == wkAlarms)
        props.Colors[2] = 0x0000FF;
    if (kind == wkActiveOrders)
        props.Colors[5] = props.Colors[7] = clWhite;
    if (kind == wkNewsManager || kind == wkChat)
        props.Colors[2] = clWhite;
    if (kind == wkOptionTable || kind == wkActiveOptionTable) {
        props.Colors[1] = 0xFF0000;
        props.Colors[2] = 0;
    }
    // The chat log would start black on black: a white page with black text instead.
    if (kind == wkChatLog)
        props.Colors[0] = clWhite;
    if (kind == wkNewsBody)
        props.Top = -1;
    return props;
}

std::array<TWindowProps, WindowPropsCount>& WindowProps()
{
    // The lambda runs once, at the first call, filling every kind 0..WindowPropsCount-1 with its
    // defaults.
    static std::array<TWindowProps, WindowPropsCount> table = [] {
        std::array<TWindowProps, WindowPropsCount> t;
        for (int kind = 0; kind < WindowPropsCount; ++kind)
            t[kind] = DefaultWindowProps(kind);
        return t;
    }();
    return table;
}

bool SameLook(const TWindowProps& a, const TWindowProps& b)
{
    // Only font, colours and ShowNet are compared, so records that differ only in size, position
    // or column widths still count as the same look.
    return a.Font == b.Font && a.Colors == b.Colors && a.ShowNet == b.ShowNet;
}

void ResetWindowProps()
{
    for (int kind = 0; kind < WindowPropsCount; ++kind)
        WindowProps()[kind] = DefaultWindowProps(kind);
}

void WriteWindowProps(TIPString& msg, const TWindowProps& props)
{
    // The leading byte 1 is skipped unread by ReadWindowProps.
    msg.AddByte(1);
    msg.AddInt(props.RowHeight);
    for (int i = 0; i < 16; ++i)
        msg.AddInt(props.ColWidths[i]);
    msg.AddInt(props.Height);
    msg.AddInt(props.Width);
    msg.AddInt(props.Top);
    msg.AddInt(props.Left);
    msg.AddByte(props.Charset);
    msg.AddString(QtToAnsi(props.Font.family()));
    // A font sized in pixels has a pointSize of -1 and is written as 8.
    const int points = props.Font.pointSize() > 0 ? props.Font.pointSize() : 8;
    msg.AddByte(static_cast<unsigned char>(points));
    msg.AddInt(props.ShowNet ? 1 : 0);
    // Bold is bit 1 and italic bit 2, so bold italic is written as 3.
    msg.AddByte(static_cast<unsigned char>((props.Font.bold() ? 1 : 0) | (props.Font.italic() ? 2 : 0)));
    for (TColor color : props.Colors)
        msg.AddInt(static_cast<qint64>(static_cast<qint32>(color)));
}

void ReadWindowProps(TIPString& msg, TWindowProps& props, int version, float widthRatio, float heightRatio)
{
    msg.ReadByte();
    props.RowHeight = LowInt(msg.ReadInt());
    for (int i = 0; i < 16; ++i)
        props.ColWidths[i] = LowInt(msg.ReadInt());
    // Height and Top are scaled by the height ratio, and Width and Left by the width ratio. Row
    // height and column widths are kept unscaled.
    props.Height = ScaleCoord(LowInt(msg.ReadInt()), heightRatio);
    props.Width = ScaleCoord(LowInt(msg.ReadInt()), widthRatio);
    props.Top = ScaleCoord(LowInt(msg.ReadInt()), heightRatio);
    props.Left = ScaleCoord(LowInt(msg.ReadInt()), widthRatio);
    props.Charset = msg.ReadByte();
    props.Font.setFamily(AnsiToQt(msg.ReadString()));
    // The size is a signed byte in the file.
    const int points = static_cast<signed char>(msg.ReadByte());
    // A zero or negative size leaves the font's current point size as it was.
    if (points > 0)
        props.Font.setPointSize(points);
    // Files before version 843 have no ShowNet field: nothing is read for it and it defaults to
    // true.
    props.ShowNet = version >= 843 ? msg.ReadInt() != 0 : true;
    const unsigned char style = msg.ReadByte();
    // The style as saved: a style only ever added kept the bold of the configuration open before.
    props.Font.setBold((style & 1) != 0);
    props.Font.setItalic((style & 2) != 0);
    // The colours are read in array order, the same count that was written.
    for (TColor& color : props.Colors)
        color = static_cast<TColor>(static_cast<quint32>(LowInt(msg.ReadInt())));
}
