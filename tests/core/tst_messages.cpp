// The ship counts, the battle messages and the end of the game (LabelRefresh),
// the reveal of the left fleet after a loss (Shukei), and the exact characters
// of every text the labels show.

#include "ExpectedTexts.h"
#include "GameDriver.h"
#include "GlobalVariables.h"
#include "RecordingBoardView.h"
#include "ScriptedRandom.h"
#include "Texts.h"

#include <QTest>

#include <array>
#include <string>
#include <string_view>

namespace {

// Checks the label texts and state changes of Game against a hand-written table of outcomes, with
// a recording view and a scripted random source in place of real ones. DecisionTable gives one
// outcome for each pair of ship counts, refresh_data multiplies the sixteen pairs by game mode and
// InBattle into 64 rows, and refresh plays each row on a new Game. The Shukei test then covers the
// reveal by itself, and the last pair of methods holds the program's texts against the Expected
// ones character by character. The play mode is a global shared by the tests, so it is reset
// before each run.
enum class Ending
{
    None,     // play goes on
    Over,     // game over, nothing revealed
    Revealed, // game over, the left fleet's unhit ships shown
};

// Stand-ins in the table below for the texts that depend on the mode, and for
// a Label_L that keeps what it showed before the call.
constexpr std::string_view WinText = "<win>";
constexpr std::string_view LossText = "<loss>";
constexpr std::string_view Unchanged = "<unchanged>";

struct Decision
{
    std::string labelInBattle; // final Label_L when called with InBattle 1
    std::string labelIdle;     // final Label_L when called with InBattle 0
    // Decides more than the reveal: with an ending other than None, InBattle must drop to 0, and
    // in two-player mode Turn must drop to 0 as well.
    Ending ending;
};

// The final Label_L for every pair of counts, indexed [EnemyShips][PlayerShips].
std::array<std::array<Decision, 4>, 4> DecisionTable()
{
    using namespace Expected;
    const std::string win(WinText), loss(LossText), same(Unchanged);
    // The 1 and 2 in these names are ship counts: one ship left of three gives the first text of a
    // side, two left give the second. Three left give no text.
    const std::string e1(EnemyOneLeft), e2(EnemyOneSunk), o1(OwnOneLeft), o2(OwnOneLost);
    // Zero own ships is a loss whatever InBattle says, so both labels agree. It is used for one to
    // three enemy ships; with zero on both sides the draw takes precedence and nothing is
    // revealed.
    const Decision lost{loss, loss, Ending::Revealed};
    const Decision won{win, win, Ending::Over};
    return {{
        {{{std::string(Draw), std::string(Draw), Ending::Over}, won, won, won}},
        {{lost,
          {TwoLines(e1, o1), e1, Ending::None},
          {TwoLines(e1, o2), e1, Ending::None},
          {e1, e1, Ending::None}}},
        {{lost,
          {TwoLines(e2, o1), e2, Ending::None},
          {TwoLines(e2, o2), e2, Ending::None},
          {e2, e2, Ending::None}}},
        {{lost, {o1, same, Ending::None}, {o2, same, Ending::None}, {same, same, Ending::None}}},
    }};
}

// The left board used by the table: two unhit ships, one hit and one missed cell.
constexpr int UnhitShipA = CellIndex(1, 1);
constexpr int UnhitShipB = CellIndex(3, 4);
// On the board array a hit and a miss both read CellShot, and just the picture tells them apart.
// Having one of each shows that the reveal leaves either kind of shot cell as it was.
constexpr int HitCell = CellIndex(0, 0);
constexpr int MissedCell = CellIndex(5, 5);
// Not zero, so that a Turn reset to 0 can be told from one left alone.
constexpr int TurnBefore = 2;

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
// row, so the two names must be changed together.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. Without it the mode set by
    // the last refresh row would carry over into the Shukei test.
    void init() { TwoPlayerMode = 0; }

    void refresh_data();
    void refresh();
    void shukeiShowsExactlyTheUnhitShips();
    void textCodePoints_data();
    void textCodePoints();
};

void TestMessages::refresh_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("inBattle");
    QTest::addColumn<int>("enemyShips");
    QTest::addColumn<int>("playerShips");
    QTest::addColumn<QString>("labelL");
    QTest::addColumn<QString>("labelR");
    QTest::addColumn<int>("inBattleAfter");
    QTest::addColumn<int>("turnAfter");
    QTest::addColumn<bool>("revealed");

    const auto table = DecisionTable();
    for (int mode = 0; mode <= 1; ++mode) {
        const bool two = mode == 1;
        for (int inBattle = 1; inBattle >= 0; --inBattle) {
            for (int enemy = 0; enemy <= 3; ++enemy) {
                for (int own = 0; own <= 3; ++own) {
                    // The enemy count comes first here, while Expected::Counts below takes the own
                    // count first. Swapping either pair would still compile.
                    const Decision& d = table[enemy][own];
                    std::string label = inBattle == 1 ? d.labelInBattle : d.labelIdle;
                    if (label == WinText) {
                        label = two ? Expected::Player1Wins : Expected::PlayerWins;
                    } else if (label == LossText) {
                        label = two ? Expected::Player2Wins : Expected::ComputerWins;
                    } else if (label == Unchanged) {
                        // Must be the same text that refresh puts into Label_L before the call,
                        // since an unchanged label is recognised by still showing it.
                        label = Expected::ChooseTarget;
                    }
                    // A draw, a win and a loss all count as over. With two players and InBattle 1,
                    // a loss therefore expects InBattle 0 and Turn 0; against the computer Turn
                    // stays at 2.
                    const bool over = d.ending != Ending::None;
                    QTest::addRow("%s/InBattle %d/enemy %d/own %d",
                                  two ? "two players" : "computer", inBattle, enemy, own)
                        << mode << inBattle << enemy << own << AsQString(label)
                        << AsQString(Expected::Counts(two, own, enemy)) << (over ? 0 : inBattle)
                        << (over && two ? 0 : TurnBefore) << (d.ending == Ending::Revealed);
                }
            }
        }
    }
}

// Sets up counts and board by hand instead of playing to them, so that pairs such as zero against
// zero can be tested directly.
void TestMessages::refresh()
{
    QFETCH(int, mode);
    QFETCH(int, inBattle);
    QFETCH(int, enemyShips);
    QFETCH(int, playerShips);
    QFETCH(QString, labelL);
    QFETCH(QString, labelR);
    QFETCH(int, inBattleAfter);
    QFETCH(int, turnAfter);
    QFETCH(bool, revealed);

    TwoPlayerMode = static_cast<std::int16_t>(mode);
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.InBattle = static_cast<std::int16_t>(inBattle);
    game.EnemyShips = static_cast<std::int16_t>(enemyShips);
    game.PlayerShips = static_cast<std::int16_t>(playerShips);
    game.Turn = TurnBefore;
    game.ShipsToPlace = 0;
    // The ships are placed in every row, including those where the game goes on or is won, so a
    // reveal at the wrong time shows up as an extra picture.
    game.Board1[ColumnOf(UnhitShipA)][RowOf(UnhitShipA)] = CellShip;
    game.Board1[ColumnOf(UnhitShipB)][RowOf(UnhitShipB)] = CellShip;
    game.Board1[ColumnOf(HitCell)][RowOf(HitCell)] = CellShot;
    game.Board1[ColumnOf(MissedCell)][RowOf(MissedCell)] = CellShot;
    view.SetCellPicture(BoardId::Board1, HitCell, CellPicture::Hit);
    view.SetCellPicture(BoardId::Board1, MissedCell, CellPicture::Miss);
    view.SetCaption(LabelId::Label_L, std::string(Expected::ChooseTarget));
    // A text no count line has, so the test fails if Label_R is not rewritten.
    view.SetCaption(LabelId::Label_R, "before");
    const auto lockedBefore = view.locked;
    // Drops what the setup itself recorded. It has to stay after the last setup call and before
    // LabelRefresh, or the check of the calls below would judge the wrong ones.
    view.calls.clear();

    game.LabelRefresh();

    QCOMPARE(AsQString(view.Caption(LabelId::Label_L)), labelL);
    QCOMPARE(AsQString(view.Caption(LabelId::Label_R)), labelR);
    QCOMPARE(game.InBattle, inBattleAfter);
    QCOMPARE(game.Turn, turnAfter);

    std::array<CellPicture, CellsPerBoard> board1{};
    // Value initialisation gives the enumerator whose value is zero, which need not be None, so
    // the array is filled explicitly.
    board1.fill(CellPicture::None);
    board1[HitCell] = CellPicture::Hit;
    board1[MissedCell] = CellPicture::Miss;
    if (revealed) {
        board1[UnhitShipA] = CellPicture::Ship;
        board1[UnhitShipB] = CellPicture::Ship;
    }
    QVERIFY(view.pictures[0] == board1);
    QVERIFY(view.locked == lockedBefore);
    // Each recorded call must begin with one of the two prefixes; rfind with position 0 looks at
    // the start of the string alone. This also catches drawing on the right board, whose pictures
    // are not compared here.
    for (const std::string& call : view.calls) {
        QVERIFY2(call.rfind("Label_", 0) == 0 || call.rfind("Board1 picture", 0) == 0,
                 call.c_str());
    }
    // Counts and the placement tally are the callers' business.
    QCOMPARE(game.EnemyShips, enemyShips);
    QCOMPARE(game.PlayerShips, playerShips);
    QCOMPARE(game.ShipsToPlace, 0);
}

// Calls Shukei directly, with the game still in battle, to show that it draws pictures and does
// nothing else. Cell indices are column times 6 plus row, so [2][3] is 15.
void TestMessages::shukeiShowsExactlyTheUnhitShips()
{
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    // The exact list of calls below relies on the left board holding no ships after this, apart
    // from the two set here.
    game.NewGame();
    // The right board's fleet and shots must play no part in it.
    game.Board2[0][0] = CellShip;
    game.Board2[4][4] = CellShot;
    // Set before the ship at index 4 on purpose of order: the expected list has 4 first, so it
    // follows the scan of the board and not the order of placing.
    game.Board1[5][0] = CellShip; // index 30
    game.Board1[0][4] = CellShip; // index 4
    game.Board1[2][2] = CellShot; // index 14, was a hit
    game.Board1[2][3] = CellShot; // index 15, was a miss
    view.SetCellPicture(BoardId::Board1, 14, CellPicture::Hit);
    view.SetCellPicture(BoardId::Board1, 15, CellPicture::Miss);
    view.SetCaption(LabelId::Label_L, "left");
    view.SetCaption(LabelId::Label_R, "right");
    game.InBattle = 1;
    const GameState before = StateOf(game);
    const auto lockedBefore = view.locked;

    // The second pass finds the ships already shown and must draw the same two pictures again,
    // with no other effect.
    for (int pass = 0; pass < 2; ++pass) {
        view.calls.clear();
        game.Shukei();
        // Column by column, top to bottom: CellIndex order.
        QCOMPARE(AsList(view.calls),
                 QStringList({"Board1 picture 4 ship", "Board1 picture 30 ship"}));
        QCOMPARE(view.PictureAt(BoardId::Board1, 14), CellPicture::Hit);
        QCOMPARE(view.PictureAt(BoardId::Board1, 15), CellPicture::Miss);
        QVERIFY(StateOf(game) == before);
        QVERIFY(view.locked == lockedBefore);
        QCOMPARE(view.Caption(LabelId::Label_L), std::string("left"));
        QCOMPARE(view.Caption(LabelId::Label_R), std::string("right"));
    }
}

void TestMessages::textCodePoints_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");

    // The length is passed along because a string_view need not end in a zero byte. Both sides are
    // decoded from UTF-8 in the same way.
    const auto row = [](const char* name, std::string_view shown, std::string_view expected) {
        QTest::newRow(name) << QString::fromUtf8(shown.data(), qsizetype(shown.size()))
                            << QString::fromUtf8(expected.data(), qsizetype(expected.size()));
    };
    row("placement prompt", Texts::PlaceShips, Expected::PlaceShips);
    row("player 1 placement prompt", Texts::Player1Places, Expected::Player1Places);
    row("player 2 placement prompt", Texts::Player2Places, Expected::Player2Places);
    row("firing prompt", Texts::ChooseTarget, Expected::ChooseTarget);
    // A count line is one message, the number standing in it as %1.
    const auto withNumber = [](std::string_view prefix) { return std::string(prefix) + "%1"; };
    row("own count", Texts::OwnCount, withNumber(Expected::OwnCount));
    row("enemy count", Texts::EnemyCount, withNumber(Expected::EnemyCount));
    row("player 1 count", Texts::Player1Count, withNumber(Expected::Player1Count));
    row("player 2 count", Texts::Player2Count, withNumber(Expected::Player2Count));
    row("player wins", Texts::PlayerWins, Expected::PlayerWins);
    row("computer wins", Texts::ComputerWins, Expected::ComputerWins);
    row("player 1 wins", Texts::Player1Wins, Expected::Player1Wins);
    row("player 2 wins", Texts::Player2Wins, Expected::Player2Wins);
    row("draw", Texts::Draw, Expected::Draw);
    row("enemy one left", Texts::EnemyOneLeft, Expected::EnemyOneLeft);
    row("enemy one sunk", Texts::EnemyOneSunk, Expected::EnemyOneSunk);
    row("own one left", Texts::OwnOneLeft, Expected::OwnOneLeft);
    row("own one lost", Texts::OwnOneLost, Expected::OwnOneLost);
    row("own answer refused", Texts::OwnAnswerRefused, Expected::OwnAnswerRefused);
    row("devices disagreed", Texts::DevicesDisagreed, Expected::DevicesDisagreed);
    row("turned away", Texts::TurnedAway, Expected::TurnedAway);
}

void TestMessages::textCodePoints()
{
    QFETCH(QString, shown);
    QFETCH(QString, expected);

    // Compared as code points, so that a failure names the odd character.
    QCOMPARE(shown.toUcs4(), expected.toUcs4());
    // The comparison alone would pass if both texts held the same carriage return, so that is
    // ruled out separately.
    QVERIFY(!shown.contains(QChar(u'\r')));
}

// Runs with a QCoreApplication and no GUI, which suffices because the view is a recorder.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
