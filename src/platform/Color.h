#pragma once
// Colours as the settings and configuration files keep them: 0x00BBGGRR, or a system colour
// 0x800000nn that is resolved against the running style.
#include <QColor>
#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clNavy = 0x800000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBackground = 0x80000001;
constexpr TColor clActiveBorder = 0x8000000A;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clInfoBk = 0x80000018;

QColor ColorToQt(TColor color);
