#pragma once

#include "Board.h"
#include "Game.h"
#include "RecordingBoardView.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// Twips from a board's top-left corner to the middle of the cells in column
// (or row) n.
constexpr float CellMiddle(int n)
{
    return 360.0f + 600.0f * static_cast<float>(n) + 307.0f;
}

// Presses the middle of cell (col, row) the way the window delivers it: a
// locked cell swallows the press itself, so the board's handler only hears of
// unlocked cells. Returns whether the press reached the handler.
inline bool PressCell(Game& game, const RecordingBoardView& view, BoardId board, int col, int row)
{
    if (view.LockedAt(board, CellIndex(col, row))) {
        return false;
    }
    if (board == BoardId::Board1) {
        game.Picture1_MouseDown(1, 0, CellMiddle(col), CellMiddle(row));
    } else {
        game.Picture2_MouseDown(1, 0, CellMiddle(col), CellMiddle(row));
    }
    return true;
}

// Presses all 72 cells, the left board first. Returns how many presses reached
// a handler.
inline int PressEveryCell(Game& game, const RecordingBoardView& view)
{
    int delivered = 0;
    for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
        for (int i = 0; i < CellsPerBoard; ++i) {
            delivered += PressCell(game, view, board, ColumnOf(i), RowOf(i)) ? 1 : 0;
        }
    }
    return delivered;
}

// Everything the game keeps, for before-and-after comparisons.
struct GameState
{
    std::int16_t shipsToPlace = 0;
    std::int16_t inBattle = 0;
    std::int16_t playerShips = 0;
    std::int16_t enemyShips = 0;
    std::int16_t turn = 0;
    Board board1{};
    Board board2{};

    bool operator==(const GameState&) const = default;
};

inline GameState StateOf(const Game& game)
{
    return {game.ShipsToPlace, game.InBattle, game.PlayerShips, game.EnemyShips,
            game.Turn,         game.Board1,   game.Board2};
}

// For QCOMPARE, which names the first differing entry of two lists.
inline QStringList AsList(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines) {
        list << QString::fromStdString(line);
    }
    return list;
}

inline QString AsQString(const std::string& text)
{
    return QString::fromStdString(text);
}
