#pragma once

#include <array>
#include <cstdint>

inline constexpr std::int16_t CellEmpty = 0; // water not yet fired upon
inline constexpr std::int16_t CellShip = 1;  // a ship not yet fired upon
inline constexpr std::int16_t CellShot = 2;  // fired upon, hit or miss alike

// Ships per side, and the number of placements each side owes.
inline constexpr std::int16_t FleetSize = 3;

inline constexpr int BoardColumns = 6;
inline constexpr int BoardRows = 6;
inline constexpr int CellsPerBoard = BoardColumns * BoardRows;

// The number of a cell's picture: 0 top-left, 5 bottom-left, 6 top of the
// second column, 35 bottom-right.
constexpr int CellIndex(int col, int row)
{
    return col * BoardRows + row;
}
constexpr int ColumnOf(int index)
{
    return index / BoardRows;
}
constexpr int RowOf(int index)
{
    return index % BoardRows;
}

// Cells addressed as board[col][row].
using Board = std::array<std::array<std::int16_t, BoardRows>, BoardColumns>;
