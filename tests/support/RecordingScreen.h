#pragma once

#include "Board.h"
#include "Match.h"

#include <QString>
#include <QStringList>

#include <tuple>
#include <vector>

// Keeps every list of changes a match hands its screen, in order.
class RecordingScreen final : public MatchScreen
{
public:
    void Show(const MatchChanges& changes) override { shown.push_back(changes); }

    std::vector<MatchChanges> shown;
};

// "右 F6" -> the right board, column 5, row 5.
inline std::tuple<BoardId, int, int> Square(const QString& cell)
{
    const BoardId board = cell.startsWith(u'左') ? BoardId::Board1 : BoardId::Board2;
    return {board, cell.at(2).unicode() - u'A', cell.at(3).unicode() - u'1'};
}

// The name of a cell as a screen reader hears it: "左 A1" .. "右 F6".
inline QString SquareName(BoardId board, int index)
{
    return QString(board == BoardId::Board1 ? u'左' : u'右') + u' ' +
           QChar(u'A' + ColumnOf(index)) + QChar(u'1' + RowOf(index));
}

// Presses the middle of a cell, as a front end delivers it: a locked cell
// swallows the press, so the match never hears of it.
inline void PressCell(Match& match, const QString& cell)
{
    const auto [board, col, row] = Square(cell);
    if (match.Locked(board, CellIndex(col, row))) {
        return;
    }
    const float x = 360.0f + 600.0f * static_cast<float>(col) + 307.0f;
    const float y = 360.0f + 600.0f * static_cast<float>(row) + 307.0f;
    if (board == BoardId::Board1) {
        match.Picture1_MouseDown(1, 0, x, y);
    } else {
        match.Picture2_MouseDown(1, 0, x, y);
    }
}
