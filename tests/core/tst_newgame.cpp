// Start-up and new games: what NewGame clears and in which order it tells the
// window, and that a restart at any point leaves nothing of the old game.

#include "ExpectedTexts.h"
#include "GameDriver.h"
#include "GlobalVariables.h"
#include "RecordingBoardView.h"
#include "ScriptedRandom.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// The window calls NewGame makes, in order.
QStringList NewGameCalls(bool twoPlayers)
{
    // For each cell index the left board's unlock and picture come before the right board's, so
    // the log runs cell by cell and not board by board. With 36 cells that makes 144 calls,
    // followed by the two captions.
    QStringList calls;
    for (int i = 0; i < CellsPerBoard; ++i) {
        const QString n = QString::number(i);
        calls << "Board1 unlock " + n << "Board1 picture " + n + " none"
              << "Board2 unlock " + n << "Board2 picture " + n + " none";
    }
    // Label_L is emptied, hence nothing after the equals sign, and it is written before Label_R.
    calls << "Label_L = "
          << AsQString("Label_R = " +
                       std::string(twoPlayers ? Expected::Player1Places : Expected::PlaceShips));
    return calls;
}

// A random source that writes its seeding into the view's log, so that the
// log shows when start-up seeds.
class LoggedRandom final : public RandomSource
{
public:
    // Keeps a reference to the view, so the view must be declared before this object and outlive
    // it.
    explicit LoggedRandom(RecordingBoardView& view) : view_(view) {}
    void SeedFromClock() override { view_.calls.push_back("seed"); }
    double Next() override
    {
        // A draw is logged as well, so a random number taken during start-up would appear as an
        // extra entry and break the comparison.
        view_.calls.push_back("draw");
        return 0.0;
    }

private:
    RecordingBoardView& view_;
};

// One press on a cell, with column and row counted from 0. PressCell takes the three in this
// order.
struct Press
{
    BoardId board;
    int col;
    int row;
};

} // namespace

// Needed for these vectors to be used as test data columns. The macro has to stand at global
// scope, after Press is defined.
Q_DECLARE_METATYPE(std::vector<Press>)
Q_DECLARE_METATYPE(std::vector<double>)

class TestNewGame : public QObject
{
    Q_OBJECT

private slots:
    void init() { TwoPlayerMode = 0; }

    void newGame_data();
    void newGame();
    void restartLeavesNoTrace_data();
    void restartLeavesNoTrace();
    void load();
};

void TestNewGame::newGame_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("turnBefore");
    QTest::addColumn<int>("turnAfter");

    // Against the computer Turn is left as an earlier two-player game left it.
    QTest::newRow("computer, Turn 0") << 0 << 0 << 0;
    QTest::newRow("computer, Turn 1") << 0 << 1 << 1;
    QTest::newRow("computer, Turn 2") << 0 << 2 << 2;
    // With two players NewGame sets Turn to 1, whatever value it had before.
    QTest::newRow("two players, Turn 0") << 1 << 0 << 1;
    QTest::newRow("two players, Turn 1") << 1 << 1 << 1;
    QTest::newRow("two players, Turn 2") << 1 << 2 << 1;
}

void TestNewGame::newGame()
{
    QFETCH(int, mode);
    QFETCH(int, turnBefore);
    QFETCH(int, turnAfter);

    TwoPlayerMode = static_cast<std::int16_t>(mode);
    RecordingBoardView view;
    // One value that must still be there at the end: NewGame may not draw.
    ScriptedRandom random{0.25};
    Game game(view, random);
    // Leftovers of some earlier game, on the boards and in the window.
    game.ShipsToPlace = 1;
    game.InBattle = 1;
    game.PlayerShips = 1;
    game.EnemyShips = 0;
    game.Turn = static_cast<std::int16_t>(turnBefore);
    for (int i = 0; i < CellsPerBoard; ++i) {
        // The remainders give each board a mix of the values 0, 1 and 2. The shift by one on the
        // other board makes the two differ in each cell, so clearing just one of them cannot pass.
        game.Board1[ColumnOf(i)][RowOf(i)] = static_cast<std::int16_t>(i % 3);
        game.Board2[ColumnOf(i)][RowOf(i)] = static_cast<std::int16_t>((i + 1) % 3);
        view.SetCellPicture(BoardId::Board1, i, static_cast<CellPicture>(i % 4));
        view.SetCellPicture(BoardId::Board2, i, static_cast<CellPicture>((i + 2) % 4));
    }
    view.SetCaption(LabelId::Label_L, std::string(Expected::ChooseTarget));
    view.SetCaption(LabelId::Label_R, "counts");
    // Drops the calls made by the set-up, since the next comparison covers the complete log.
    view.calls.clear();

    game.NewGame();

    QCOMPARE(AsList(view.calls), NewGameCalls(mode == 1));
    // Three ships to place, no battle, both fleets at three, then the turn and two boards with
    // every cell 0.
    const GameState fresh{3, 0, 3, 3, static_cast<std::int16_t>(turnAfter), Board{}, Board{}};
    QVERIFY(StateOf(game) == fresh);
    QCOMPARE(TwoPlayerMode, mode);
    QCOMPARE(random.Remaining(), std::size_t{1});
    QCOMPARE(random.seedings, 0);
}

void TestNewGame::restartLeavesNoTrace_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<std::vector<Press>>("presses");
    QTest::addColumn<std::vector<double>>("draws");

    const BoardId L = BoardId::Board1;
    const BoardId R = BoardId::Board2;
    // The two draws that lead to a given cell. Half a step is added to land in the middle of a
    // sixth: column 3 gives 3.5 / 6, which times 6 is 3.5 and rounds down to 3.
    const auto cell = [](int col, int row) {
        return std::vector<double>{(col + 0.5) / 6, (row + 0.5) / 6};
    };
    const auto join = [](std::initializer_list<std::vector<double>> parts) {
        std::vector<double> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // The computer's fleet on (3, 3), (4, 4), (5, 5), then its replies.
    const auto fleet = join({cell(3, 3), cell(4, 4), cell(5, 5)});
    // Three ships on the right board's diagonal, the start of the longer games below. Against the
    // computer, finishing this placement also uses up the six fleet draws.
    const std::vector<Press> placed{{R, 0, 0}, {R, 1, 1}, {R, 2, 2}};
    auto with = [&placed](std::initializer_list<Press> more) {
        std::vector<Press> all = placed;
        all.insert(all.end(), more);
        return all;
    };

    // Two placements leave one ship to place, so the computer has not hidden its fleet and nothing
    // is drawn.
    QTest::newRow("computer, placing")
        << 0 << std::vector<Press>{{R, 0, 0}, {R, 1, 1}} << std::vector<double>{};
    // The shot at (3, 3) hits and is answered by a hit at (0, 0); the shot at (0, 5) misses and
    // the reply at (4, 0) misses too. The restart comes with two ships left on each side.
    QTest::newRow("computer, battle")
        << 0 << with({{L, 3, 3}, {L, 0, 5}}) << join({fleet, cell(0, 0), cell(4, 0)});
    // The replies at (0, 0), (1, 1) and (2, 2) sink the whole right fleet, while the player hits
    // just (3, 3). The old game therefore ends with the left fleet revealed.
    QTest::newRow("computer, lost") << 0 << with({{L, 0, 5}, {L, 3, 3}, {L, 1, 5}})
                                    << join({fleet, cell(0, 0), cell(1, 1), cell(2, 2)});
    QTest::newRow("two players, player 2 placing")
        << 1 << with({{L, 3, 3}}) << std::vector<double>{};
    // Six placements, three on each board, then the first shot goes to the right board and the
    // second to the left.
    QTest::newRow("two players, battle")
        << 1 << with({{L, 3, 3}, {L, 4, 4}, {L, 5, 5}, {R, 0, 0}, {L, 0, 0}})
        << std::vector<double>{};
    // The shots alternate between the boards, right first. The last one sinks the third right ship
    // while (5, 5) on the left is still unhit, so this game also ends with a reveal.
    QTest::newRow("two players, over") << 1
                                       << with({{L, 3, 3},
                                                {L, 4, 4},
                                                {L, 5, 5},
                                                {R, 0, 0},
                                                {L, 3, 3},
                                                {R, 1, 1},
                                                {L, 4, 4},
                                                {R, 2, 2}})
                                       << std::vector<double>{};
}

void TestNewGame::restartLeavesNoTrace()
{
    QFETCH(int, mode);
    QFETCH(std::vector<Press>, presses);
    QFETCH(std::vector<double>, draws);

    TwoPlayerMode = static_cast<std::int16_t>(mode);
    RecordingBoardView view;
    ScriptedRandom random;
    for (const double r : draws) {
        random.Append({r});
    }
    Game game(view, random);
    game.NewGame();
    for (const Press& press : presses) {
        // A press that is not accepted ends the row here, before a game other than the intended
        // one is restarted.
        QVERIFY(PressCell(game, view, press.board, press.col, press.row));
    }
    // All draws used means that the computer hid its fleet and answered as often as the row
    // supposes.
    QCOMPARE(random.Remaining(), std::size_t{0});
    // Read before the restart, because against the computer the old Turn carries over into the new
    // game.
    const std::int16_t turn = mode == 0 ? game.Turn : 1;

    game.NewGame();

    const GameState fresh{3, 0, 3, 3, turn, Board{}, Board{}};
    QVERIFY(StateOf(game) == fresh);
    for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
        for (int i = 0; i < CellsPerBoard; ++i) {
            QCOMPARE(view.PictureAt(board, i), CellPicture::None);
            QVERIFY(!view.LockedAt(board, i));
        }
    }
    QCOMPARE(view.Caption(LabelId::Label_L), std::string());
    QCOMPARE(AsQString(view.Caption(LabelId::Label_R)),
             AsQString(std::string(mode == 1 ? Expected::Player1Places : Expected::PlaceShips)));

    // A second restart changes nothing more.
    const RecordingBoardView once = view;
    game.NewGame();
    QVERIFY(StateOf(game) == fresh);
    // The call log is left out of this comparison, since the second restart adds its own calls to
    // it.
    QVERIFY(view.pictures == once.pictures && view.locked == once.locked &&
            view.captions == once.captions);

    // And the new game takes its first placement on the right board.
    QVERIFY(PressCell(game, view, BoardId::Board2, 3, 3));
    QCOMPARE(view.PictureAt(BoardId::Board2, CellIndex(3, 3)), CellPicture::Ship);
    QCOMPARE(game.ShipsToPlace, 2);
}

void TestNewGame::load()
{
    TwoPlayerMode = 1; // start-up must not depend on it
    RecordingBoardView view;
    LoggedRandom random(view);
    Game game(view, random);

    game.Load();

    QStringList expected{"seed"};
    // The prompt is the one for a game against the computer although the mode began as 1, so Load
    // must clear the mode before NewGame writes the caption.
    expected << NewGameCalls(false);
    QCOMPARE(AsList(view.calls), expected);
    QCOMPARE(TwoPlayerMode, 0);
    const GameState fresh{3, 0, 3, 3, 0, Board{}, Board{}};
    QVERIFY(StateOf(game) == fresh);

    // Later games go on with the same sequence: no further seeding.
    view.calls.clear();
    game.NewGame();
    QCOMPARE(AsList(view.calls), NewGameCalls(false));
}

QTEST_GUILESS_MAIN(TestNewGame)
#include "tst_newgame.moc"
