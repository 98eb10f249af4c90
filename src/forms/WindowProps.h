#pragma once
// The display properties of each window kind: grid row height and column widths, the default rectangle,
// the grid font, grid lines and a palette of 15 colours. One table of 40 records (kinds 34 to 39 are kept
// though no window uses them); configuration files carry it.
#include "connection/IPString.h"
#include "platform/Color.h"

#include <QFont>

#include <array>

struct TWindowProps
{
    int RowHeight = 0;
    std::array<int, 30> ColWidths {};
    int Height = 0;
    int Width = 0;
    int Top = 0;
    int Left = 0;
    bool ShowNet = true;
    QFont Font;
    unsigned char Charset = 1; // the font's character set as files carry it
    std::array<TColor, 15> Colors {};
};

constexpr int WindowPropsCount = 40;

// The part of a record the Properties dialog edits: the font, the colours and the grid lines.
bool SameLook(const TWindowProps& a, const TWindowProps& b);

// The table of the running terminal.
std::array<TWindowProps, WindowPropsCount>& WindowProps();
// Every record back to its defaults.
void ResetWindowProps();
TWindowProps DefaultWindowProps(int kind);

// One record of a configuration file: marker Byte 1, row height, 16 column widths, the rectangle, the
// font, grid lines (files from version 843 on) and the colours.
void WriteWindowProps(TIPString& msg, const TWindowProps& props);
// Reads a record written by WriteWindowProps into props; the rectangle is scaled by the ratios.
void ReadWindowProps(TIPString& msg, TWindowProps& props, int version, float widthRatio, float heightRatio);
