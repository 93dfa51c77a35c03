// Whole games, played only by pressing cells the way the window passes the
// presses on: against the computer to a win, a draw and a loss, and between
// two players to a win for either side.

#include "ExpectedTexts.h"
#include "GameDriver.h"
#include "GlobalVariables.h"
#include "RecordingBoardView.h"
#include "ScriptedRandom.h"

#include <QTest>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Plays complete games through PressCell, from the first placement to the final label, and
// compares captions, ship counts and the picture of every cell. Against the computer, the script
// must hold the computer's three fleet cells before the person's third placement and one reply
// before each shot. Two-player games draw nothing and depend on the boards being pressed in turn.
// Every test ends by pressing all cells again, to show that a finished game no longer reacts.
struct Cell
{
    int col;
    int row;
};

// One shot of a two-player game. The board is the one fired at, so a shot at Board2, where player
// 1's fleet stands, is player 2's.
struct Press
{
    BoardId board;
    int col;
    int row;
};

using Pictures = std::map<int, CellPicture>; // every other cell shows nothing

// Goes through all 36 cells, so a picture that should not be there fails as surely as a missing
// one. The first mismatch ends this helper and marks the test as failed.
void ComparePictures(const RecordingBoardView& view, BoardId board, const Pictures& expected)
{
    for (int i = 0; i < CellsPerBoard; ++i) {
        const auto it = expected.find(i);
        const CellPicture want = it == expected.end() ? CellPicture::None : it->second;
        QVERIFY2(view.PictureAt(board, i) == want,
                 qPrintable(QString("%1 cell %2 shows %3, expected %4")
                                .arg(AsQString(RecordingBoardView::Name(board)))
                                .arg(i)
                                .arg(AsQString(RecordingBoardView::Name(view.PictureAt(board, i))))
                                .arg(AsQString(RecordingBoardView::Name(want)))));
    }
}

// Presses every cell of both boards and checks that none of it changes
// anything, although some presses do reach the handlers.
void CheckEveryLaterPressIgnored(Game& game, RecordingBoardView& view, const ScriptedRandom& random)
{
    const GameState before = StateOf(game);
    // The log is kept and only its length compared, as no call may be added.
    const std::size_t callsBefore = view.calls.size();
    const std::size_t drawsLeft = random.Remaining();
    // Locked cells swallow their presses. Requiring at least one delivered press keeps the checks
    // below from passing merely because no handler was called.
    QVERIFY(PressEveryCell(game, view) > 0);
    QCOMPARE(view.calls.size(), callsBefore);
    QVERIFY(StateOf(game) == before);
    QCOMPARE(random.Remaining(), drawsLeft);
}

// Places the person's fleet; the computer's fleet comes from the script.
void StartAgainstComputer(Game& game, RecordingBoardView& view, ScriptedRandom& random,
                          const std::vector<Cell>& own, const std::vector<Cell>& enemy)
{
    game.NewGame();
    // Queued ahead of the placements, because the person's third ship makes the game draw the
    // computer's fleet within the same press. The order of the cells is the order of the draws.
    for (const Cell& c : enemy) {
        random.AppendCell(c.col, c.row);
    }
    for (const Cell& c : own) {
        QVERIFY(PressCell(game, view, BoardId::Board2, c.col, c.row));
    }
    // InBattle turns 1 only if the third placement ended the phase, so this confirms that both
    // fleets are in place.
    QCOMPARE(game.InBattle, 1);
    QCOMPARE(AsQString(view.Caption(LabelId::Label_L)),
             AsQString(std::string(Expected::ChooseTarget)));
}

} // namespace

// Lets the containers serve as data columns. Cell and Press stay local to this file, but the macro
// must be used outside their namespace.
Q_DECLARE_METATYPE(std::vector<Cell>)
Q_DECLARE_METATYPE(std::vector<Press>)
Q_DECLARE_METATYPE(Pictures)

class TestWholeGame : public QObject
{
    Q_OBJECT

private slots:
    void init() { TwoPlayerMode = 0; }

    void computerAnswersTheWinningShot_data();
    void computerAnswersTheWinningShot();
    void computerWinsAndShowsTheUnhitShips();
    void twoPlayerWin_data();
    void twoPlayerWin();
};

void TestWholeGame::computerAnswersTheWinningShot_data()
{
    QTest::addColumn<std::vector<Cell>>("replies"); // to the person's three hits
    QTest::addColumn<QString>("secondLabel");       // Label_L after the second exchange
    QTest::addColumn<QString>("finalLabel");
    QTest::addColumn<int>("ownLeft");
    QTest::addColumn<Pictures>("rightBoard");

    using namespace Expected;
    const CellPicture ship = CellPicture::Ship;
    const CellPicture hit = CellPicture::Hit;
    const CellPicture miss = CellPicture::Miss;
    // The person's fleet stands on (5, 3), (5, 4), (5, 5): indexes 33, 34, 35.
    QTest::newRow("every reply misses")
        << std::vector<Cell>{{1, 0}, {1, 1}, {1, 2}} << AsQString(std::string(EnemyOneLeft))
        << AsQString(std::string(PlayerWins)) << 3
        << Pictures{{6, miss}, {7, miss}, {8, miss}, {33, ship}, {34, ship}, {35, ship}};
    // The person's third hit decides the game, yet the reply to it still counts: (5, 3) is hit,
    // and the win is reported with two own ships left instead of three.
    QTest::newRow("last reply hits, two ships left")
        << std::vector<Cell>{{1, 0}, {1, 1}, {5, 3}} << AsQString(std::string(EnemyOneLeft))
        << AsQString(std::string(PlayerWins)) << 2
        << Pictures{{6, miss}, {7, miss}, {33, hit}, {34, ship}, {35, ship}};
    // After two exchanges each side has one ship, so the label has two lines. The third shot
    // brings the computer to 0 and the reply brings the person to 0, which makes it a draw and not
    // a win for whoever shot first.
    QTest::newRow("last reply sinks the last ship: draw")
        << std::vector<Cell>{{5, 3}, {5, 4}, {5, 5}}
        << AsQString(TwoLines(EnemyOneLeft, OwnOneLeft)) << AsQString(std::string(Draw)) << 0
        << Pictures{{33, hit}, {34, hit}, {35, hit}};
}

void TestWholeGame::computerAnswersTheWinningShot()
{
    QFETCH(std::vector<Cell>, replies);
    QFETCH(QString, secondLabel);
    QFETCH(QString, finalLabel);
    QFETCH(int, ownLeft);
    QFETCH(Pictures, rightBoard);

    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    StartAgainstComputer(game, view, random, {{5, 3}, {5, 4}, {5, 5}}, {{0, 0}, {0, 1}, {0, 2}});

    // The computer's ships stand on (0, 0), (0, 1) and (0, 2), so shot number n at row n hits each
    // time and the game ends with the third.
    for (int shot = 0; shot < 3; ++shot) {
        // Queued one at a time, so an empty script after the press shows that exactly this reply
        // was drawn.
        random.AppendCell(replies[shot].col, replies[shot].row);
        QVERIFY(PressCell(game, view, BoardId::Board1, 0, shot));
        // The computer answers every shot, the winning one too.
        QCOMPARE(random.Remaining(), std::size_t{0});
        if (shot == 1) {
            QCOMPARE(AsQString(view.Caption(LabelId::Label_L)), secondLabel);
        }
    }

    QCOMPARE(AsQString(view.Caption(LabelId::Label_L)), finalLabel);
    // The person's ships come first in the counts and the computer's second, here 0 after three
    // hits.
    QCOMPARE(AsQString(view.Caption(LabelId::Label_R)),
             AsQString(Expected::Counts(false, ownLeft, 0)));
    QCOMPARE(game.InBattle, 0);
    QCOMPARE(game.EnemyShips, 0);
    QCOMPARE(game.PlayerShips, ownLeft);
    // A win reveals nothing, and neither does a draw.
    ComparePictures(view, BoardId::Board1,
                    {{0, CellPicture::Hit}, {1, CellPicture::Hit}, {2, CellPicture::Hit}});
    ComparePictures(view, BoardId::Board2, rightBoard);
    CheckEveryLaterPressIgnored(game, view, random);
}

void TestWholeGame::computerWinsAndShowsTheUnhitShips()
{
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    StartAgainstComputer(game, view, random, {{0, 0}, {0, 1}, {0, 2}}, {{1, 1}, {3, 3}, {5, 0}});

    using namespace Expected;
    struct Exchange
    {
        Cell shot;
        Cell reply;
        std::string label;
    };
    // The replies at (0, 0), (0, 1) and (0, 2) sink the person's fleet, while only the first shot
    // finds a ship. In the second exchange both sides miss, (2, 2) and (4, 5), so the label must
    // stay as it was. After the fourth reply the result replaces both lines.
    const Exchange exchanges[] = {
        {{1, 1}, {0, 0}, TwoLines(EnemyOneSunk, OwnOneLost)},
        {{2, 2}, {4, 5}, TwoLines(EnemyOneSunk, OwnOneLost)}, // two misses change nothing
        {{4, 4}, {0, 1}, TwoLines(EnemyOneSunk, OwnOneLeft)},
        {{0, 5}, {0, 2}, std::string(ComputerWins)},
    };
    for (const Exchange& e : exchanges) {
        random.AppendCell(e.reply.col, e.reply.row);
        QVERIFY(PressCell(game, view, BoardId::Board1, e.shot.col, e.shot.row));
        QCOMPARE(random.Remaining(), std::size_t{0});
        QCOMPARE(AsQString(view.Caption(LabelId::Label_L)), AsQString(e.label));
    }

    QCOMPARE(AsQString(view.Caption(LabelId::Label_R)), AsQString(Counts(false, 0, 2)));
    QCOMPARE(game.InBattle, 0);
    // The two unhit ships appear; the hit one and the misses keep their pictures.
    ComparePictures(view, BoardId::Board1,
                    {{7, CellPicture::Hit},
                     {21, CellPicture::Ship},
                     {30, CellPicture::Ship},
                     {14, CellPicture::Miss},
                     {28, CellPicture::Miss},
                     {5, CellPicture::Miss}});
    ComparePictures(view, BoardId::Board2,
                    {{0, CellPicture::Hit},
                     {1, CellPicture::Hit},
                     {2, CellPicture::Hit},
                     {29, CellPicture::Miss}});
    // Revealing changes the picture only. The board still says CellShip, as these cells were never
    // fired upon.
    QCOMPARE(game.Board1[3][3], CellShip);
    QCOMPARE(game.Board1[5][0], CellShip);
    // The revealed ships are not locked, yet pressing them does nothing.
    QVERIFY(!view.LockedAt(BoardId::Board1, 21));
    CheckEveryLaterPressIgnored(game, view, random);
}

void TestWholeGame::twoPlayerWin_data()
{
    QTest::addColumn<std::vector<Press>>("shots");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<Pictures>("leftBoard");
    QTest::addColumn<Pictures>("rightBoard");

    // Player 1's fleet on (0, 0), (1, 1), (2, 2) of the right board, player
    // 2's on (3, 3), (4, 4), (5, 5) of the left. The right board is shot first.
    const BoardId L = BoardId::Board1;
    const BoardId R = BoardId::Board2;
    const CellPicture ship = CellPicture::Ship;
    const CellPicture hit = CellPicture::Hit;
    const CellPicture miss = CellPicture::Miss;
    // The right board is hit at (0, 0), (1, 1) and (2, 2), so player 1 has 0 ships left. The left
    // board took one miss at (0, 5) and one hit at (5, 5), which leaves 2 ships, on 21 and 28, to
    // be shown. Counts takes player 1's ships first.
    QTest::newRow("player 2 wins: player 2's unhit ships shown")
        << std::vector<Press>{{R, 0, 0}, {L, 0, 5}, {R, 1, 1}, {L, 5, 5}, {R, 2, 2}}
        << AsQString(std::string(Expected::Player2Wins)) << AsQString(Expected::Counts(true, 0, 2))
        << Pictures{{5, miss}, {35, hit}, {21, ship}, {28, ship}}
        << Pictures{{0, hit}, {7, hit}, {14, hit}};
    // Two misses on the right board, 30 and 31, give player 1 the time to hit all three ships on
    // the left. Player 1's unhit ships on 7 and 14 are missing from the expected pictures, since
    // this ending does not reveal them.
    QTest::newRow("player 1 wins: player 1's ships stay hidden")
        << std::vector<Press>{{R, 5, 0}, {L, 5, 5}, {R, 0, 0}, {L, 4, 4}, {R, 5, 1}, {L, 3, 3}}
        << AsQString(std::string(Expected::Player1Wins)) << AsQString(Expected::Counts(true, 2, 0))
        << Pictures{{35, hit}, {28, hit}, {21, hit}} << Pictures{{30, miss}, {0, hit}, {31, miss}};
}

void TestWholeGame::twoPlayerWin()
{
    QFETCH(std::vector<Press>, shots);
    QFETCH(QString, label);
    QFETCH(QString, counts);
    QFETCH(Pictures, leftBoard);
    QFETCH(Pictures, rightBoard);

    TwoPlayerMode = 1;
    RecordingBoardView view;
    ScriptedRandom random; // the computer has no part in it
    Game game(view, random);
    game.NewGame();
    // The first three presses must go to the right board, because Turn 1 opens that one for
    // placement. The third switches to the left board for player 2.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(PressCell(game, view, BoardId::Board2, i, i));
    }
    for (int i = 3; i < 6; ++i) {
        QVERIFY(PressCell(game, view, BoardId::Board1, i, i));
    }
    QCOMPARE(game.InBattle, 1);
    QCOMPARE(game.Turn, 1);

    for (const Press& shot : shots) {
        // Kept by value, since the press changes game.Turn. The comparison holds for the last shot
        // too, where Turn goes to 0 instead of to the other board.
        const std::int16_t turn = game.Turn;
        QVERIFY(PressCell(game, view, shot.board, shot.col, shot.row));
        QVERIFY2(game.Turn != turn, "every shot hands over the turn or ends the game");
    }

    QCOMPARE(AsQString(view.Caption(LabelId::Label_L)), label);
    QCOMPARE(AsQString(view.Caption(LabelId::Label_R)), counts);
    QCOMPARE(game.InBattle, 0);
    // With two players neither board accepts a press on Turn 0, so the unlocked cells that are
    // left do nothing when pressed below.
    QCOMPARE(game.Turn, 0);
    ComparePictures(view, BoardId::Board1, leftBoard);
    ComparePictures(view, BoardId::Board2, rightBoard);
    CheckEveryLaterPressIgnored(game, view, random);
}

QTEST_GUILESS_MAIN(TestWholeGame)
#include "tst_wholegame.moc"
