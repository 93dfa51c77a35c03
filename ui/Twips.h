#pragma once

// The window is laid out in twips: 15 to a pixel at 96 dpi. Positions and sizes
// below are given in twips and converted once, where the widget is placed.
inline constexpr int TwipsPerPixel = 15;

constexpr int Px(int twips)
{
    return twips / TwipsPerPixel;
}
