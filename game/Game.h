#pragma once

#include "Board.h"
#include "BoardView.h"
#include "RandomSource.h"

#include <cstdint>
#include <optional>

// One game of placement and firing, with the computer's side of it. The main
// window owns one of these for the whole run and forwards its load event,
// the presses on its two boards and its restart button here; the game answers
// only through the BoardView.
class Game
{
public:
    Game(BoardView& view, RandomSource& random);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The main window's load event: seed, play against the computer, new game.
    void Load();

    // Board presses. X and Y are in twips from the board's top-left corner;
    // the button and the modifier keys do not matter.
    void Picture1_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Picture2_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    // Whether a press on the cell would do anything now, in the phases the
    // two handlers above take presses in: a front end shows the other cells
    // as taking none. A cell the view has locked swallows its press first.
    bool TakesPress(BoardId board, int index) const;

    void LabelRefresh();
    void EnemyShipSet();
    void EnemyAttack();
    void Shukei();
    void NewGame();

    // The cell of a press, or nothing when it falls outside the 36 cells.
    static std::optional<int> PressedCell(float X, float Y);

    // The state of the game. The window and the tests read it; the
    // procedures above are the only writers in the program.
    std::int16_t ShipsToPlace = 0; // placements still owed in this phase
    std::int16_t InBattle = 0;     // 1 while shots may be fired
    std::int16_t PlayerShips = 0;  // surviving ships on Board2
    std::int16_t EnemyShips = 0;   // surviving ships on Board1
    std::int16_t Turn = 0;         // two players: 1 right board due, 2 left, 0 over
    Board Board1{};
    Board Board2{};

private:
    std::int16_t& CellOf(BoardId board, int index);
    void PlaceShip(BoardId board, int index);
    bool FireAt(BoardId board, int index);
    int CoordinateDraw();

    BoardView& view_;
    RandomSource& random_;
};
