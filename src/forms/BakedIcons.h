#pragma once
// The icon set's pictures at the toolbar size, drawn when the program is built (tools/iconbake writes the
// table): a toolbar's first paint copies them instead of reading and drawing every drawing.
#include <QtGlobal>

struct TBakedIcon
{
    const char* Name; // the drawing's file name without ".svg"
    // BakedIconSize rows of premultiplied ARGB pixels: the normal picture, then the disabled one.
    const quint32* Pixels;
};

constexpr int BakedIconSize = 16;

// Sorted by name.
extern const TBakedIcon BakedIconTable[];
extern const int BakedIconCount;
