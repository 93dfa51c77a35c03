#pragma once

#include "Board.h"
#include "BoardGeometry.h"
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
    const int index = CellIndex(col, row);
    const float x = static_cast<float>(BoardGeometry::CellLeft(index)) + 307.0f;
    const float y = static_cast<float>(BoardGeometry::CellTop(index)) + 307.0f;
    if (board == BoardId::Board1) {
        match.Picture1_MouseDown(1, 0, x, y);
    } else {
        match.Picture2_MouseDown(1, 0, x, y);
    }
}

// The cells of a board that take a press now: "all", "none", "all but 右 B2"
// or "only 左 A1 左 C3", in the order of their numbers.
inline QString Pressable(const Match& match, BoardId board)
{
    QStringList taking;
    QStringList refusing;
    for (int index = 0; index < CellsPerBoard; ++index) {
        (match.TakesPress(board, index) ? taking : refusing) << SquareName(board, index);
    }
    if (refusing.isEmpty()) {
        return QStringLiteral("all");
    }
    if (taking.isEmpty()) {
        return QStringLiteral("none");
    }
    return taking.size() > refusing.size() ? QStringLiteral("all but ") + refusing.join(u' ')
                                           : QStringLiteral("only ") + taking.join(u' ');
}
