#include "charts/drawings/DrawingTools.h"

// Every tool, by its type code.
extern const TDrawingTool LineStudyTool;

namespace {
const TDrawingTool* const Tools[] = {&LineStudyTool};
} // namespace

const TDrawingTool* DrawingTool(int type)
{
    for (const TDrawingTool* tool : Tools)
        if (tool->Type == type)
            return tool;
    return nullptr;
}

Qt::PenStyle ObjectPenStyle(int style)
{
    switch (style & 0x0F) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}
