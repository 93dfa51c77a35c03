/*
 * Runs one game from fleet placement to the final caption, against the computer or between two
 * people. A press arrives in twips, PressedCell turns it into a cell, and InBattle, Turn and
 * TwoPlayerMode decide whether that cell goes to PlaceShip or FireAt. A hit lowers a ship counter
 * and then calls LabelRefresh, which writes the captions and also ends the battle, so the phase
 * may have changed when it returns. NewGame must reset the boards, counters and locks before the
 * first placement.
 */
#include "Game.h"

#include "BoardGeometry.h"
#include "GlobalVariables.h"
#include "Language.h"
#include "Texts.h"

#include <cmath>
#include <string>

namespace {

using Language::Tr;

constexpr auto GridOrigin = static_cast<float>(BoardGeometry::GridOrigin);
constexpr auto CellPitch = static_cast<float>(BoardGeometry::CellPitch);

std::string Joined(std::string_view first, std::string_view second)
{
    std::string text(first);
    text += '\n';
    text += second;
    return text;
}

} // namespace

Game::Game(BoardView& view, RandomSource& random) : view_(view), random_(random) {}

void Game::Load()
{
    random_.SeedFromClock();
    // Set before NewGame, which picks the first captions and the first Turn by it.
    TwoPlayerMode = 0;
    NewGame();
}

std::optional<int> Game::PressedCell(float X, float Y)
{
    // Written so that NaN fails the first test and huge values fail the
    // second before anything is converted to int.
    if (!(X > GridOrigin && Y > GridOrigin)) {
        return std::nullopt;
    }
    // A press exactly on the line between two cells belongs to the later one. X 1000 and Y 2200
    // give column floor(640 / 600) = 1 and row floor(1840 / 600) = 3, so index 9. X 3960 gives
    // column 6 and is refused below.
    const float col = std::floor((X - GridOrigin) / CellPitch);
    const float row = std::floor((Y - GridOrigin) / CellPitch);
    if (!(col <= BoardColumns - 1) || !(row <= BoardRows - 1)) {
        return std::nullopt;
    }
    return CellIndex(static_cast<int>(col), static_cast<int>(row));
}

void Game::Picture1_MouseDown(std::int16_t, std::int16_t, float X, float Y)
{
    const auto index = PressedCell(X, Y);
    if (!index) {
        return;
    }
    if (InBattle != 0 || (TwoPlayerMode != 0 && Turn == 0)) {
        if (TwoPlayerMode != 0 && Turn != 2) {
            return;
        }
        // A cell already fired upon costs nothing: the computer does not answer and the turn
        // stays.
        if (!FireAt(BoardId::Board1, *index)) {
            return;
        }
        if (TwoPlayerMode == 0) {
            // The computer answers every shot, the winning one too.
            EnemyAttack();
        } else if (Turn == 2) {
            // A winning shot has already set Turn to 0 inside FireAt, so the turn passes on only
            // while it is still 2.
            Turn = 1;
        }
    } else if (TwoPlayerMode == 1 && Turn == 2) {
        PlaceShip(BoardId::Board1, *index);
    }
}

void Game::Picture2_MouseDown(std::int16_t, std::int16_t, float X, float Y)
{
    const auto index = PressedCell(X, Y);
    if (!index) {
        return;
    }
    if (InBattle != 0 || (TwoPlayerMode != 0 && Turn == 0)) {
        // Against the computer, the person's own board takes no presses during battle; EnemyAttack
        // alone fires on it.
        if (TwoPlayerMode != 1 || Turn != 1) {
            return;
        }
        if (FireAt(BoardId::Board2, *index) && Turn == 1) {
            Turn = 2;
        }
    } else if (TwoPlayerMode == 0 || Turn == 1) {
        PlaceShip(BoardId::Board2, *index);
    }
}

bool Game::TakesPress(BoardId board, int index) const
{
    const bool twoPlayers = TwoPlayerMode != 0;
    const bool firing = InBattle != 0 || (twoPlayers && Turn == 0);
    const Board& cells = board == BoardId::Board1 ? Board1 : Board2;
    // Counts only while firing. During placement an occupied cell still yields true here, and the
    // view's lock is what stops the press.
    const bool fresh = cells[ColumnOf(index)][RowOf(index)] != CellShot;
    if (board == BoardId::Board1) {
        return firing ? (!twoPlayers || Turn == 2) && fresh : twoPlayers && Turn == 2;
    }
    return firing ? twoPlayers && Turn == 1 && fresh : !twoPlayers || Turn == 1;
}

std::int16_t& Game::CellOf(BoardId board, int index)
{
    Board& cells = board == BoardId::Board1 ? Board1 : Board2;
    return cells[ColumnOf(index)][RowOf(index)];
}

void Game::PlaceShip(BoardId board, int index)
{
    // The lock keeps a second press on this cell from counting as another ship, since the cell's
    // content is not tested here.
    view_.SetCellEnabled(board, index, true);
    view_.SetCellPicture(board, index, CellPicture::Ship);
    CellOf(board, index) = CellShip;
    --ShipsToPlace;
    if (ShipsToPlace != 0) {
        return;
    }

    if (board == BoardId::Board1) {
        // Player 2's fleet is complete: hide it and open the left board to shots.
        for (int i = 0; i < CellsPerBoard; ++i) {
            view_.SetCellEnabled(BoardId::Board1, i, false);
            view_.SetCellPicture(BoardId::Board1, i, CellPicture::None);
        }
        view_.SetCaption(LabelId::Label_R, "");
        view_.SetCaption(LabelId::Label_L, std::string(Tr(Texts::ChooseTarget)));
        InBattle = 1;
        // Turn names the board due, not the shooter: 1 means Board2 is fired upon first, so player
        // 2 opens the battle.
        Turn = 1;
    } else if (TwoPlayerMode == 0) {
        // The person's fleet stays in view, but the computer fires on it alone.
        for (int i = 0; i < CellsPerBoard; ++i) {
            // These locks must outlast the battle: once InBattle is 0 again in this mode, a press
            // reaching this board would go to PlaceShip.
            view_.SetCellEnabled(BoardId::Board2, i, true);
        }
        LabelRefresh();
        EnemyShipSet();
        view_.SetCaption(LabelId::Label_L, std::string(Tr(Texts::ChooseTarget)));
        InBattle = 1;
    } else {
        // Player 1's fleet is complete: hide it before player 2 looks.
        for (int i = 0; i < CellsPerBoard; ++i) {
            view_.SetCellEnabled(BoardId::Board2, i, false);
            view_.SetCellPicture(BoardId::Board2, i, CellPicture::None);
        }
        view_.SetCaption(LabelId::Label_L, std::string(Tr(Texts::Player2Places)));
        view_.SetCaption(LabelId::Label_R, "");
        // The second placement phase reuses the counter, while InBattle stays 0 until player 2 has
        // finished.
        ShipsToPlace = FleetSize;
        Turn = 2;
    }
}

// Returns false when the cell had been fired upon already and nothing happened.
bool Game::FireAt(BoardId board, int index)
{
    std::int16_t& cell = CellOf(board, index);
    if (cell == CellShot) {
        return false;
    }
    view_.SetCellEnabled(board, index, true);
    if (cell == CellEmpty) {
        view_.SetCellPicture(board, index, CellPicture::Miss);
    } else {
        view_.SetCellPicture(board, index, CellPicture::Hit);
        if (board == BoardId::Board1) {
            --EnemyShips;
        } else {
            --PlayerShips;
        }
        // The counter must be lowered first, because LabelRefresh judges the end of the game by
        // it. It may clear InBattle and Turn.
        LabelRefresh();
    }
    cell = CellShot;
    return true;
}

// Derives both captions from the two ship counters and closes the battle when either is 0. It runs
// after hits and at the start of a game against the computer, so a miss leaves the captions as
// they were.
void Game::LabelRefresh()
{
    bool enemyMessageShown = false;
    const bool twoPlayers = TwoPlayerMode != 0;

    view_.SetCaption(
        LabelId::Label_R,
        Joined(
            Tr(twoPlayers ? Texts::Player1Count : Texts::OwnCount, std::to_string(PlayerShips)),
            Tr(twoPlayers ? Texts::Player2Count : Texts::EnemyCount, std::to_string(EnemyShips))));

    switch (EnemyShips) {
    case 0:
        view_.SetCaption(LabelId::Label_L,
                         std::string(Tr(twoPlayers ? Texts::Player1Wins : Texts::PlayerWins)));
        InBattle = 0;
        if (twoPlayers) {
            Turn = 0;
        }
        break;
    case 1:
        view_.SetCaption(LabelId::Label_L, std::string(Tr(Texts::EnemyOneLeft)));
        enemyMessageShown = true;
        break;
    case 2:
        view_.SetCaption(LabelId::Label_L, std::string(Tr(Texts::EnemyOneSunk)));
        enemyMessageShown = true;
        break;
    default:
        break;
    }

    if (PlayerShips == 0) {
        view_.SetCaption(LabelId::Label_L,
                         std::string(Tr(twoPlayers ? Texts::Player2Wins : Texts::ComputerWins)));
        InBattle = 0;
        if (twoPlayers) {
            Turn = 0;
        }
        // Both counters reach 0 only against the computer, whose reply follows even the winning
        // shot. The draw text then replaces the two win texts just written.
        if (EnemyShips == 0) {
            view_.SetCaption(LabelId::Label_L, std::string(Tr(Texts::Draw)));
        } else {
            Shukei();
        }
        return;
    }
    // Tested only now, so that a win just above suppresses the warning.
    if (InBattle != 1) {
        return;
    }

    std::string_view warning;
    switch (PlayerShips) {
    case 1:
        warning = Tr(Texts::OwnOneLeft);
        break;
    case 2:
        warning = Tr(Texts::OwnOneLost);
        break;
    default:
        return;
    }
    // With one enemy ship and two own ships left, the caption holds both messages on two lines.
    // With three enemy ships left there is no enemy message, so the warning replaces the old text.
    if (enemyMessageShown) {
        view_.SetCaption(LabelId::Label_L, Joined(view_.GetCaption(LabelId::Label_L), warning));
    } else {
        view_.SetCaption(LabelId::Label_L, std::string(warning));
    }
}

int Game::CoordinateDraw()
{
    // Needs Next() to be at least 0 and below 1: 0.5 gives 3 and 0.99 gives 5, but 1 would give 6,
    // outside the board. It serves rows too, which holds because the board is square.
    return static_cast<int>(std::floor(random_.Next() * BoardColumns));
}

void Game::EnemyShipSet()
{
    // Advances only when a ship is really placed, so the board ends with FleetSize distinct ships,
    // matching EnemyShips. This relies on NewGame having emptied Board1.
    int k = 1;
    while (k <= FleetSize) {
        // Column first, then row; a taken cell throws both away.
        const int col = CoordinateDraw();
        const int row = CoordinateDraw();
        if (Board1[col][row] == CellShip) {
            continue;
        }
        Board1[col][row] = CellShip;
        ++k;
    }
}

void Game::EnemyAttack()
{
    // No path of the game fires on a board with no cell left, but the draw
    // loop below would never end if one did.
    bool anyCellLeft = false;
    for (const auto& column : Board2) {
        for (const std::int16_t cell : column) {
            anyCellLeft = anyCellLeft || cell != CellShot;
        }
    }
    if (!anyCellLeft) {
        return;
    }

    // Redrawing both coordinates until the cell is fresh gives each remaining cell the same
    // chance.
    int col = CoordinateDraw();
    int row = CoordinateDraw();
    while (Board2[col][row] == CellShot) {
        col = CoordinateDraw();
        row = CoordinateDraw();
    }
    const int i = CellIndex(col, row);
    // The loop has ruled out CellShot, so anything not empty is a ship.
    if (Board2[col][row] != CellEmpty) {
        view_.SetCellPicture(BoardId::Board2, i, CellPicture::Hit);
        --PlayerShips;
        LabelRefresh();
    } else {
        view_.SetCellPicture(BoardId::Board2, i, CellPicture::Miss);
    }
    Board2[col][row] = CellShot;
}

void Game::Shukei()
{
    for (int col = 0; col < BoardColumns; ++col) {
        for (int row = 0; row < BoardRows; ++row) {
            // Ships already hit are marked CellShot, so this uncovers only the survivors and
            // leaves the hit pictures alone.
            if (Board1[col][row] == CellShip) {
                view_.SetCellPicture(BoardId::Board1, CellIndex(col, row), CellPicture::Ship);
            }
        }
    }
}

void Game::NewGame()
{
    PlayerShips = FleetSize;
    EnemyShips = FleetSize;
    InBattle = 0;
    for (int i = 0; i < CellsPerBoard; ++i) {
        // Unlocks what the last game locked; a cell left locked would swallow the presses of the
        // new placement.
        view_.SetCellEnabled(BoardId::Board1, i, false);
        view_.SetCellPicture(BoardId::Board1, i, CellPicture::None);
        view_.SetCellEnabled(BoardId::Board2, i, false);
        view_.SetCellPicture(BoardId::Board2, i, CellPicture::None);
    }
    for (int col = 0; col < BoardColumns; ++col) {
        for (int row = 0; row < BoardRows; ++row) {
            Board1[col][row] = CellEmpty;
            Board2[col][row] = CellEmpty;
        }
    }
    if (TwoPlayerMode == 0) {
        view_.SetCaption(LabelId::Label_L, "");
        view_.SetCaption(LabelId::Label_R, std::string(Tr(Texts::PlaceShips)));
    } else {
        // Set only for two players. Against the computer Turn may keep an old value, which does no
        // harm because the mode is tested before it.
        Turn = 1;
        view_.SetCaption(LabelId::Label_L, "");
        view_.SetCaption(LabelId::Label_R, std::string(Tr(Texts::Player1Places)));
    }
    ShipsToPlace = FleetSize;
}
