// Presses on the two boards: from a position in twips to a cell, what a press
// does in each state, and the hand-over at the end of each placement.

#include "ExpectedTexts.h"
#include "GameDriver.h"
#include "GlobalVariables.h"
#include "RecordingBoardView.h"
#include "ScriptedRandom.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Calls Game's two mouse handlers directly and checks the outcome against tables of expected
// results. A _data slot fills the rows, and the slot it belongs to builds a fresh Game on a
// recording view and a scripted random source, sets mode and turn, presses, then reads the logged
// view calls and the game's fields. Cells the computer will draw must be queued before the press
// that draws them. TwoPlayerMode is a global shared by the tests, so it has to be reset between
// them.
enum class Effect
{
    Ignored,
    Places,
    Fires,
};

// Hands position, button and modifiers straight to the handler without asking the view whether the
// cell is locked. PressCell does ask, and it knows only button 1 and cell middles, so edge
// positions and other buttons need this function.
void Press(Game& game, BoardId board, std::int16_t button, std::int16_t shift, float x, float y)
{
    if (board == BoardId::Board1) {
        game.Picture1_MouseDown(button, shift, x, y);
    } else {
        game.Picture2_MouseDown(button, shift, x, y);
    }
}

// Builds a line in the wording of the view's log, such as "Board1 lock 15". For a picture call the
// caller appends the picture's name, which gives "Board1 picture 15 ship".
QString CellCall(BoardId board, const char* what, int index)
{
    return QString::fromStdString(RecordingBoardView::Name(board)) + " " + what + " " +
           QString::number(index);
}

} // namespace

// Lets these types be used as test data columns by addColumn and QFETCH. The macro has to stand at
// global scope, so it follows the unnamed namespace.
Q_DECLARE_METATYPE(BoardId)
Q_DECLARE_METATYPE(Effect)
Q_DECLARE_METATYPE(CellPicture)

class TestPresses : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each data row, so a row that switched to two players cannot affect
    // the next one.
    void init() { TwoPlayerMode = 0; }

    // QtTest runs a _data slot first and then calls the slot of the same name once for each row
    // added.
    void pressPosition_data();
    void pressPosition();
    void anyButtonAndModifier_data();
    void anyButtonAndModifier();
    void dispatch_data();
    void dispatch();
    void firedUponCellIsIgnored_data();
    void firedUponCellIsIgnored();
    void placementEnd_data();
    void placementEnd();
};

void TestPresses::pressPosition_data()
{
    QTest::addColumn<BoardId>("board");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("index"); // -1: the press falls outside the cells

    // Comparisons with NaN are false, so a check that only rejected x <= 360 or x >= 3960 would
    // let NaN through to the conversion into a column. The NaN rows require such a press to be
    // dropped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cells end at 360 + 6 * 600 = 3960, exclusive, so the largest float below that must still
    // give column or row 5.
    const float justBelowEnd = std::nextafter(3960.0f, 0.0f);
    // Position 360 itself lies outside, which makes the next float above it the smallest
    // coordinate of cell 0.
    const float justAboveStart = std::nextafter(360.0f, 1000.0f);
    struct Row
    {
        const char* name;
        float x;
        float y;
        int index;
    };
    // The index is column * 6 + row. For 1000, 2000 the column is (1000 - 360) / 600 = 1 and the
    // row (2000 - 360) / 600 = 2, both rounded down, so the index is 1 * 6 + 2 = 8. Rows that
    // probe one axis keep the other inside the grid, so a failure points to the axis under test.
    const Row rows[] = {
        {"grid corner", 360.0f, 360.0f, -1},
        {"x on the grid's left edge", 360.0f, 361.0f, -1},
        {"y on the grid's top edge", 361.0f, 360.0f, -1},
        {"just inside the top-left corner", justAboveStart, justAboveStart, 0},
        {"361, 361", 361.0f, 361.0f, 0},
        {"x 959 still column 0", 959.0f, 361.0f, 0},
        {"x 960 column 1", 960.0f, 361.0f, 6},
        {"y 959 still row 0", 361.0f, 959.0f, 0},
        {"y 960 row 1", 361.0f, 960.0f, 1},
        {"1000, 2000", 1000.0f, 2000.0f, 8},
        {"x just below 3960 column 5", justBelowEnd, 361.0f, 30},
        {"y just below 3960 row 5", 361.0f, justBelowEnd, 5},
        {"bottom-right corner inside", justBelowEnd, justBelowEnd, 35},
        {"x 3960", 3960.0f, 361.0f, -1},
        {"y 3960", 361.0f, 3960.0f, -1},
        {"x far right", 1.0e9f, 1000.0f, -1},
        {"y far below", 1000.0f, 1.0e9f, -1},
        {"largest float", std::numeric_limits<float>::max(), 1000.0f, -1},
        {"left of the grid", 359.5f, 1000.0f, -1},
        {"above the grid", 1000.0f, 359.5f, -1},
        {"origin", 0.0f, 0.0f, -1},
        {"negative x", -100.0f, 1000.0f, -1},
        {"negative y", 1000.0f, -100.0f, -1},
        {"NaN x", nan, 1000.0f, -1},
        {"NaN y", 1000.0f, nan, -1},
        {"+inf x", inf, 1000.0f, -1},
        {"+inf y", 1000.0f, inf, -1},
        {"-inf x", -inf, 1000.0f, -1},
        {"-inf y", 1000.0f, -inf, -1},
    };
    // Each board has its own handler, so the same positions are run through both.
    for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
        for (const Row& row : rows) {
            QTest::addRow("%s/%s", RecordingBoardView::Name(board).c_str(), row.name)
                << board << row.x << row.y << row.index;
        }
    }
}

void TestPresses::pressPosition()
{
    QFETCH(BoardId, board);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, index);

    // A placement phase on the pressed board: the right one for player 1, the
    // left one for player 2.
    TwoPlayerMode = 1;
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    // With two players Turn decides which board accepts a press: 2 opens the left one, 1 the right
    // one. With the wrong value the presses inside the grid would be ignored as well.
    game.Turn = board == BoardId::Board1 ? 2 : 1;
    // Taken after Turn is set, so that assignment does not count as an effect of the press.
    const GameState before = StateOf(game);
    view.calls.clear();

    Press(game, board, 1, 0, x, y);

    if (index < 0) {
        QVERIFY(view.calls.empty());
        QVERIFY(StateOf(game) == before);
    } else {
        // The list comparison also fixes the order, lock before picture. This is the first of
        // three ships, so no hand-over calls follow.
        QCOMPARE(AsList(view.calls), QStringList({CellCall(board, "lock", index),
                                                  CellCall(board, "picture", index) + " ship"}));
        const Board& cells = board == BoardId::Board1 ? game.Board1 : game.Board2;
        // Boards are indexed column first: index 8 is cells[1][2].
        QCOMPARE(cells[ColumnOf(index)][RowOf(index)], CellShip);
    }
}

void TestPresses::anyButtonAndModifier_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("shift");

    QTest::newRow("left") << 1 << 0;
    QTest::newRow("right") << 2 << 0;
    QTest::newRow("middle") << 4 << 0;
    QTest::newRow("left with shift") << 1 << 1;
    QTest::newRow("right with ctrl and alt") << 2 << 6;
    QTest::newRow("no button reported") << 0 << 0;
}

// Mode 0 lets one game show both a placement on the right board and a shot at the left one. The
// battle is set up by hand in between, since reaching it through presses would also need a
// scripted fleet for the computer.
void TestPresses::anyButtonAndModifier()
{
    QFETCH(int, button);
    QFETCH(int, shift);

    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    const auto b = static_cast<std::int16_t>(button);
    const auto s = static_cast<std::int16_t>(shift);

    Press(game, BoardId::Board2, b, s, CellMiddle(2), CellMiddle(3));
    QCOMPARE(view.PictureAt(BoardId::Board2, CellIndex(2, 3)), CellPicture::Ship);
    // A new game owes three placements, and this press used one.
    QCOMPARE(game.ShipsToPlace, 2);

    // And a shot in the battle, answered by the computer.
    game.Board1[4][1] = CellShip;
    game.InBattle = 1;
    game.ShipsToPlace = 0;
    // The handler draws the computer's reply within the same call as the shot, so the cell is
    // queued first. The right board's only ship stands on (2, 3), which makes (0, 0) a miss.
    random.AppendCell(0, 0);
    Press(game, BoardId::Board1, b, s, CellMiddle(4), CellMiddle(1));
    QCOMPARE(view.PictureAt(BoardId::Board1, CellIndex(4, 1)), CellPicture::Hit);
    QCOMPARE(game.EnemyShips, 2);
    QCOMPARE(view.PictureAt(BoardId::Board2, 0), CellPicture::Miss);
}

void TestPresses::dispatch_data()
{
    QTest::addColumn<BoardId>("board");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("inBattle");
    QTest::addColumn<int>("turn");
    QTest::addColumn<Effect>("effect");

    struct Rule
    {
        BoardId board;
        int mode;
        std::vector<int> inBattle;
        std::vector<int> turns;
        Effect effect;
    };
    const BoardId left = BoardId::Board1;
    const BoardId right = BoardId::Board2;
    // The rules spread out to 2 boards * 2 modes * 2 InBattle values * 3 turns = 24 rows, one for
    // each combination. Against the computer Turn has no influence, so those rules list all three
    // values. With two players the left board reacts only on Turn 2 and the right only on Turn 1,
    // in placement and battle alike.
    const Rule rules[] = {
        {left, 0, {1}, {0, 1, 2}, Effect::Fires},    {left, 0, {0}, {0, 1, 2}, Effect::Ignored},
        {left, 1, {1}, {2}, Effect::Fires},          {left, 1, {0}, {2}, Effect::Places},
        {left, 1, {0, 1}, {0, 1}, Effect::Ignored},  {right, 0, {0}, {0, 1, 2}, Effect::Places},
        {right, 0, {1}, {0, 1, 2}, Effect::Ignored}, {right, 1, {1}, {1}, Effect::Fires},
        {right, 1, {0}, {1}, Effect::Places},        {right, 1, {0, 1}, {0, 2}, Effect::Ignored},
    };
    // Indexed by the value of Effect, so the order must follow that enum.
    const char* const names[] = {"ignored", "places", "fires"};
    for (const Rule& rule : rules) {
        for (const int inBattle : rule.inBattle) {
            for (const int turn : rule.turns) {
                QTest::addRow("%s/mode %d/InBattle %d/Turn %d: %s",
                              rule.board == left ? "left" : "right", rule.mode, inBattle, turn,
                              names[static_cast<int>(rule.effect)])
                    << rule.board << rule.mode << inBattle << turn << rule.effect;
            }
        }
    }
}

void TestPresses::dispatch()
{
    QFETCH(BoardId, board);
    QFETCH(int, mode);
    QFETCH(int, inBattle);
    QFETCH(int, turn);
    QFETCH(Effect, effect);

    TwoPlayerMode = static_cast<std::int16_t>(mode);
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    game.InBattle = static_cast<std::int16_t>(inBattle);
    game.Turn = static_cast<std::int16_t>(turn);
    // A placement owed, so a placement does not end its phase; water under the
    // press, so a shot is a miss and leaves the messages alone.
    game.ShipsToPlace = 2;
    // Only a shot against the computer draws a reply; with two players the random source stays
    // empty.
    const bool computerReplies = effect == Effect::Fires && mode == 0;
    if (computerReplies) {
        random.AppendCell(5, 0);
    }
    // Copied once all fields are set, so a difference can only come from the press.
    const GameState before = StateOf(game);
    view.calls.clear();
    const int index = CellIndex(2, 3);

    Press(game, board, 1, 0, CellMiddle(2), CellMiddle(3));

    // These are references and show the boards after the press, while the earlier contents are
    // kept in the copied state.
    const Board& cells = board == BoardId::Board1 ? game.Board1 : game.Board2;
    const Board& other = board == BoardId::Board1 ? game.Board2 : game.Board1;
    switch (effect) {
    case Effect::Ignored:
        QVERIFY(view.calls.empty());
        QVERIFY(StateOf(game) == before);
        break;
    case Effect::Places:
        QCOMPARE(AsList(view.calls), QStringList({CellCall(board, "lock", index),
                                                  CellCall(board, "picture", index) + " ship"}));
        QCOMPARE(cells[2][3], CellShip);
        // One of the two owed placements remains, so the phase goes on and neither Turn nor
        // InBattle may move.
        QCOMPARE(game.ShipsToPlace, 1);
        QCOMPARE(game.Turn, turn);
        QCOMPARE(game.InBattle, inBattle);
        break;
    case Effect::Fires: {
        QStringList expected{CellCall(board, "lock", index),
                             CellCall(board, "picture", index) + " miss"};
        if (computerReplies) {
            // The reply appears as a picture alone, without a lock call. Cell (5, 0) has index 5 *
            // 6 + 0 = 30, and the right board is empty, hence the miss.
            expected << "Board2 picture 30 miss";
            QCOMPARE(game.Board2[5][0], CellShot);
            QCOMPARE(random.Remaining(), std::size_t{0});
        }
        QCOMPARE(AsList(view.calls), expected);
        QCOMPARE(cells[2][3], CellShot);
        QCOMPARE(game.ShipsToPlace, 2);
        QCOMPARE(game.InBattle, inBattle);
        // With two players a shot, hit or miss, hands the turn to the other board.
        QCOMPARE(game.Turn, mode == 0 ? turn : (turn == 1 ? 2 : 1));
        // Both shots hit water, so the two ship counts keep their starting value of 3.
        QCOMPARE(game.EnemyShips, 3);
        QCOMPARE(game.PlayerShips, 3);
        break;
    }
    }
    // A reply marks a cell on the board that was not pressed, which is checked above. In the other
    // rows that board must equal its earlier copy.
    if (!computerReplies) {
        QVERIFY(other == (board == BoardId::Board1 ? before.board2 : before.board1));
    }
}

void TestPresses::firedUponCellIsIgnored_data()
{
    QTest::addColumn<BoardId>("board");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("turn");

    // These are the three pairings of board and mode in which dispatch_data expects a shot, so
    // here the press can only be refused because of the cell itself.
    QTest::newRow("computer, left board") << BoardId::Board1 << 0 << 1;
    QTest::newRow("two players, left board") << BoardId::Board1 << 1 << 2;
    QTest::newRow("two players, right board") << BoardId::Board2 << 1 << 1;
}

void TestPresses::firedUponCellIsIgnored()
{
    QFETCH(BoardId, board);
    QFETCH(int, mode);
    QFETCH(int, turn);

    // The window keeps a fired-upon cell locked, so this press comes only
    // through a direct call; the handler must still leave it alone, and the
    // computer must not answer (it has nothing scripted to draw).
    TwoPlayerMode = static_cast<std::int16_t>(mode);
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    game.InBattle = 1;
    game.ShipsToPlace = 0;
    game.Turn = static_cast<std::int16_t>(turn);
    Board& cells = board == BoardId::Board1 ? game.Board1 : game.Board2;
    cells[1][4] = CellShot;
    // The compared state includes Turn, so with two players a refused shot must not hand over the
    // turn either.
    const GameState before = StateOf(game);
    view.calls.clear();

    Press(game, board, 1, 0, CellMiddle(1), CellMiddle(4));

    QVERIFY(view.calls.empty());
    QVERIFY(StateOf(game) == before);
}

// Each row holds the complete call log of a third placement: lock and picture of that cell, then
// the hand-over. The order is part of the expectation, including that of the two labels, which is
// not the same in all rows.
void TestPresses::placementEnd_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<BoardId>("board");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("inBattle");
    QTest::addColumn<int>("turn");
    QTest::addColumn<int>("shipsToPlace");
    QTest::addColumn<CellPicture>("shipPicture"); // what the placed ships show afterwards

    // The third ship goes to (5, 5), index 35.
    const QStringList third{CellCall(BoardId::Board2, "lock", 35),
                            CellCall(BoardId::Board2, "picture", 35) + " ship"};

    // The person's own board takes no presses in the battle, so all 36 cells are locked and the
    // ships stay visible. Cell 35 is therefore locked a second time.
    QStringList computer = third;
    for (int i = 0; i < CellsPerBoard; ++i) {
        computer << CellCall(BoardId::Board2, "lock", i);
    }
    computer << AsQString("Label_R = " + Expected::Counts(false, 3, 3))
             << AsQString("Label_L = " + std::string(Expected::ChooseTarget));
    QTest::newRow("computer: the person's fleet")
        << 0 << BoardId::Board2 << computer << 1 << 2 << 0 << CellPicture::Ship;

    // Player 1's board is unlocked and blanked cell by cell, which hides the fleet from player 2
    // and leaves the cells open for later shots. Placement then starts over with three ships and
    // Turn 2.
    QStringList player1 = third;
    for (int i = 0; i < CellsPerBoard; ++i) {
        player1 << CellCall(BoardId::Board2, "unlock", i)
                << CellCall(BoardId::Board2, "picture", i) + " none";
    }
    player1 << AsQString("Label_L = " + std::string(Expected::Player2Places)) << "Label_R = ";
    QTest::newRow("two players: player 1's fleet")
        << 1 << BoardId::Board2 << player1 << 0 << 2 << 3 << CellPicture::None;

    // The left board is hidden in the same way, but now both fleets stand: InBattle becomes 1, and
    // Turn 1 opens the right board for the first shot.
    QStringList player2{CellCall(BoardId::Board1, "lock", 35),
                        CellCall(BoardId::Board1, "picture", 35) + " ship"};
    for (int i = 0; i < CellsPerBoard; ++i) {
        player2 << CellCall(BoardId::Board1, "unlock", i)
                << CellCall(BoardId::Board1, "picture", i) + " none";
    }
    player2 << "Label_R = " << AsQString("Label_L = " + std::string(Expected::ChooseTarget));
    QTest::newRow("two players: player 2's fleet")
        << 1 << BoardId::Board1 << player2 << 1 << 1 << 0 << CellPicture::None;
}

void TestPresses::placementEnd()
{
    QFETCH(int, mode);
    QFETCH(BoardId, board);
    QFETCH(QStringList, calls);
    QFETCH(int, inBattle);
    QFETCH(int, turn);
    QFETCH(int, shipsToPlace);
    QFETCH(CellPicture, shipPicture);

    TwoPlayerMode = static_cast<std::int16_t>(mode);
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    // Against the computer Turn keeps what an earlier two-player game left.
    game.Turn = mode == 0 ? 2 : 1;
    // Player 2 can place only after player 1's fleet is complete, so three ships go to the right
    // board first. The third of those presses moves Turn to 2.
    if (board == BoardId::Board1) {
        for (int row = 0; row < 3; ++row) {
            QVERIFY(PressCell(game, view, BoardId::Board2, 0, row));
        }
        QCOMPARE(game.Turn, 2);
    }
    QVERIFY(PressCell(game, view, board, 5, 3));
    QVERIFY(PressCell(game, view, board, 5, 4));
    // The computer's fleet is drawn inside the last placement, so its cells are queued before that
    // press. Three ships take four draws, because the repeated (2, 0) is passed over.
    if (mode == 0) {
        // The computer's fleet, the middle draw landing on a taken cell.
        random.AppendCell(2, 0);
        random.AppendCell(2, 0);
        random.AppendCell(2, 1);
        random.AppendCell(3, 3);
    }
    // This has to be a copy; a reference would compare the board with itself after the press.
    const Board otherBefore = board == BoardId::Board1 ? game.Board2 : game.Board1;
    view.calls.clear();

    QVERIFY(PressCell(game, view, board, 5, 5));

    QCOMPARE(AsList(view.calls), calls);
    QCOMPARE(game.InBattle, inBattle);
    QCOMPARE(game.Turn, turn);
    QCOMPARE(game.ShipsToPlace, shipsToPlace);
    const Board& cells = board == BoardId::Board1 ? game.Board1 : game.Board2;
    for (int i = 0; i < CellsPerBoard; ++i) {
        // CellIndex(5, 3) is 5 * 6 + 3 = 33, so the ships are the cells 33, 34 and 35.
        const bool ship = i >= CellIndex(5, 3);
        QCOMPARE(cells[ColumnOf(i)][RowOf(i)], ship ? CellShip : CellEmpty);
        // With two players the board still holds CellShip where the view shows nothing: the fleet
        // is hidden, not removed.
        QCOMPARE(view.PictureAt(board, i), ship ? shipPicture : CellPicture::None);
    }
    if (mode == 0) {
        Board fleet{};
        fleet[2][0] = CellShip;
        fleet[2][1] = CellShip;
        fleet[3][3] = CellShip;
        QVERIFY(game.Board1 == fleet);
        QCOMPARE(random.Remaining(), std::size_t{0});
        QCOMPARE(game.EnemyShips, 3);
        QCOMPARE(game.PlayerShips, 3);
    } else {
        QVERIFY((board == BoardId::Board1 ? game.Board2 : game.Board1) == otherBefore);
    }
}

QTEST_GUILESS_MAIN(TestPresses)
#include "tst_presses.moc"
