#pragma once

#include "BoardGeometry.h"

// The window is laid out in twips: 15 to a pixel at 96 dpi. Positions and sizes
// below are given in twips and converted once, where the widget is placed.
inline constexpr int TwipsPerPixel = BoardGeometry::TwipsPerPixel;

constexpr int Px(int twips)
{
    return twips / TwipsPerPixel;
}
