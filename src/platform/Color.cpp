#include "platform/Color.h"

QColor ColorToQt(TColor color)
{
    if (color & 0x80000000u) {
        // The few system colours the windows use, in the classic look.
        switch (color & 0xFF) {
        case 0x01: return QColor(0x3A, 0x6E, 0xA5); // desktop background
        case 0x0A: return QColor(0xD4, 0xD0, 0xC8); // active border
        case 0x0F: return QColor(0xD4, 0xD0, 0xC8); // button face
        case 0x18: return QColor(0xFF, 0xFF, 0xE1); // tooltip background
        default: return QColor(0xC0, 0xC0, 0xC0);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
