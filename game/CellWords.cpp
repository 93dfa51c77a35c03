/*
 * Picks a Japanese text by board or picture and passes it through Language::Tr, so the words
 * follow the language in use at the moment of the call.
 */
#include "CellWords.h"

#include "Board.h"
#include "Language.h"
#include "Texts.h"

namespace CellWords {

using Language::Tr;

std::string_view Board(BoardId board)
{
    return Tr(board == BoardId::Board1 ? Texts::LeftBoard : Texts::RightBoard);
}

std::string Cell(BoardId board, int index)
{
    // Index 8 is column 1, row 2, so the square reads B3.
    const char square[] = {static_cast<char>('A' + ColumnOf(index)),
                           static_cast<char>('1' + RowOf(index)), '\0'};
    return Tr(board == BoardId::Board1 ? Texts::LeftCell : Texts::RightCell, square);
}

std::string_view Showing(CellPicture picture)
{
    switch (picture) {
    case CellPicture::Ship:
        return Tr(Texts::ShowsShip);
    case CellPicture::Hit:
        return Tr(Texts::ShowsHit);
    case CellPicture::Miss:
        return Tr(Texts::ShowsMiss);
    case CellPicture::None:
        break;
    }
    return Tr(Texts::ShowsNothing);
}

std::string_view Joined()
{
    return Tr(Texts::CellsJoined);
}

} // namespace CellWords
