#pragma once

#include "Board.h"
#include "BoardView.h"

#include <string>
#include <string_view>

// What a screen reader says for a board and its cells, in the language in
// use: the board ("左"), the cell by its board and square ("左 A1", the
// column letter and row digit printed on the grid) and what the cell shows.
// The window and the page both name their cells so.
namespace CellWords {

std::string_view Board(BoardId board);
std::string Cell(BoardId board, int index);
std::string_view Showing(CellPicture picture);
// What stands between two cells heard one after the other.
std::string_view Joined();

// Screen readers walk a board row by row, as it is read: A1, B1 .. F1, A2.
// The cell at a place in that walk, and the place of a cell.
constexpr int InReadingOrder(int position)
{
    return CellIndex(position % BoardColumns, position / BoardColumns);
}
constexpr int ReadingPosition(int index)
{
    return RowOf(index) * BoardColumns + ColumnOf(index);
}

} // namespace CellWords
