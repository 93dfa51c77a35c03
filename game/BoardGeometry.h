#pragma once

#include "Board.h"

// Where a board's cells lie, in twips from the board's top-left corner (15
// twips to a pixel at 96 dpi): the window places its cell images by it, the
// page turns the position of a press into twips by it, and the game finds the
// cell a press fell on by it.
namespace BoardGeometry {

inline constexpr int TwipsPerPixel = 15;
// The top-left corner of the first cell, both ways.
inline constexpr int GridOrigin = 360;
// From one cell to the next. A cell image is one pixel wider than the pitch,
// so neighbouring squares share a one-pixel seam.
inline constexpr int CellPitch = 600;
inline constexpr int CellSize = 615;

constexpr int CellLeft(int index)
{
    return GridOrigin + CellPitch * ColumnOf(index);
}
constexpr int CellTop(int index)
{
    return GridOrigin + CellPitch * RowOf(index);
}

} // namespace BoardGeometry
