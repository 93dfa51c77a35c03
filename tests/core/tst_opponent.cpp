// The computer's side: hiding its fleet, its shots, and the random source
// behind both.

#include "GameDriver.h"
#include "GlobalVariables.h"
#include "RandomSource.h"
#include "RecordingBoardView.h"
#include "ScriptedRandom.h"

#include <QTest>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<int>)

class TestOpponent : public QObject
{
    Q_OBJECT

private slots:
    void init() { TwoPlayerMode = 0; }

    void shipSet_data();
    void shipSet();
    void attackHitOrMiss_data();
    void attackHitOrMiss();
    void attackDrawsColumnThenRow();
    void attackFindsTheLastUnshotCell();
    void attackOnAFullyShotBoardDrawsNothing();
    void clockSeededRandomStaysBelowOne_data();
    void clockSeededRandomStaysBelowOne();
};

void TestOpponent::shipSet_data()
{
    QTest::addColumn<std::vector<double>>("draws");
    QTest::addColumn<std::vector<int>>("ships"); // cell indexes, ascending

    // The largest double below 1. Times 6 it still stays under 6, so it gives coordinate 5 and not
    // an index past the board.
    const double top = std::nextafter(1.0, 0.0);
    // Each pair is column, then row. 0.5 gives column 3 and 0.99 gives row 5, which is index 3 * 6
    // + 5 = 23; the zeros give 0 and the two largest values give 35.
    QTest::newRow("three fresh cells")
        << std::vector<double>{0.5, 0.99, 0.0, 0.0, top, top} << std::vector<int>{0, 23, 35};
    // (1, 1) comes twice: the second pair is thrown away whole and does not
    // count, so a fourth pair is drawn.
    QTest::newRow("taken cell drawn again")
        << std::vector<double>{1.5 / 6, 1.5 / 6, 1.5 / 6, 1.5 / 6,
                               1.5 / 6, 2.5 / 6, 4.5 / 6, 0.5 / 6}
        << std::vector<int>{7, 8, 24};
    // The six pairs are (0, 0), (0, 0), (5, 5), (0, 0), (5, 5) and (0, 5). The repeats are
    // dropped, also when the cell was taken by an earlier ship than the last one.
    QTest::newRow("taken cells drawn again and again")
        << std::vector<double>{0.1, 0.1, 0.1, 0.1, 0.9, 0.9, 0.1, 0.1, 0.9, 0.9, 0.1, 0.9}
        << std::vector<int>{0, 5, 35};
    // The column decides the first index and the row the second, so (0, 5)
    // and (5, 0) are different cells.
    QTest::newRow("mirror cells") << std::vector<double>{0.0, 0.9, 0.9, 0.0, 0.0, 0.5}
                                  << std::vector<int>{3, 5, 30};
}

void TestOpponent::shipSet()
{
    QFETCH(std::vector<double>, draws);
    QFETCH(std::vector<int>, ships);

    RecordingBoardView view;
    ScriptedRandom random;
    for (const double r : draws) {
        random.Append({r});
    }
    Game game(view, random);
    game.NewGame();
    // NewGame leaves Turn alone against the computer, so it is set to a nonzero value here to show
    // that placing the fleet does not touch it.
    game.Turn = 1;
    // The expectation is the present state plus the ships. Any other change, such as to
    // ShipsToPlace or the right board, fails the comparison.
    GameState expected = StateOf(game);
    for (const int i : ships) {
        expected.board1[ColumnOf(i)][RowOf(i)] = CellShip;
    }
    // NewGame has filled the log, and the check for an empty log below needs it cleared first.
    view.calls.clear();

    game.EnemyShipSet();

    QVERIFY(StateOf(game) == expected);
    // Every scripted value used: a taken cell must not advance the fleet.
    QCOMPARE(random.Remaining(), std::size_t{0});
    // The fleet stays hidden: no picture, no lock, no label.
    QVERIFY(view.calls.empty());
}

void TestOpponent::attackHitOrMiss_data()
{
    QTest::addColumn<bool>("ship");
    QTest::addColumn<int>("playerShips");

    QTest::newRow("miss") << false << 3;
    QTest::newRow("first hit") << true << 3;
    QTest::newRow("second hit") << true << 2;
    QTest::newRow("last ship") << true << 1;
}

void TestOpponent::attackHitOrMiss()
{
    QFETCH(bool, ship);
    QFETCH(int, playerShips);

    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    // The right cells start enabled, and the attack must neither lock nor unlock any of them.
    for (int i = 0; i < CellsPerBoard; ++i) {
        view.SetCellEnabled(BoardId::Board2, i, true);
    }
    game.InBattle = 1;
    game.ShipsToPlace = 0;
    game.Turn = 2;
    // Kept above 0, so that the last-ship row ends as a loss and not as a draw.
    game.EnemyShips = 2;
    // The count does not match the ships on the board on purpose of the rows: a hit takes one off
    // this number, and the board is not counted again.
    game.PlayerShips = static_cast<std::int16_t>(playerShips);
    game.Board2[2][4] = ship ? CellShip : CellEmpty;
    // Another ship and an old shot away from the target, which the attack must leave as they are.
    game.Board2[0][0] = CellShip;
    game.Board2[0][1] = CellShot;
    random.AppendCell(2, 4);
    GameState expected = StateOf(game);
    expected.board2[2][4] = CellShot;
    view.calls.clear();

    game.EnemyAttack();

    QCOMPARE(view.PictureAt(BoardId::Board2, 16), ship ? CellPicture::Hit : CellPicture::Miss);
    // The picture of the shot comes first, before any caption that LabelRefresh writes after a
    // hit.
    QCOMPARE(view.calls.front(),
             std::string(ship ? "Board2 picture 16 hit" : "Board2 picture 16 miss"));
    int countLines = 0;
    for (const std::string& call : view.calls) {
        QVERIFY2(call.find(" lock ") == std::string::npos &&
                     call.find(" unlock ") == std::string::npos,
                 call.c_str());
        countLines += call.rfind("Label_R = ", 0) == 0 ? 1 : 0;
    }
    // LabelRefresh rewrites the counts on every call and nothing else does.
    QCOMPARE(countLines, ship ? 1 : 0);
    if (ship) {
        expected.playerShips = static_cast<std::int16_t>(playerShips - 1);
        // Losing the last ship ends the battle. Turn stays 2, because an ending resets it in
        // two-player games alone.
        if (playerShips == 1) {
            expected.inBattle = 0;
        }
    } else {
        // A miss changes one picture and no caption.
        QCOMPARE(view.calls.size(), std::size_t{1});
    }
    QVERIFY(StateOf(game) == expected);
}

void TestOpponent::attackDrawsColumnThenRow()
{
    RecordingBoardView view;
    // 0.5 gives column 3 and 0.99 gives row 5, index 23. Drawn in the other order, the shot would
    // land on (5, 3), index 33.
    ScriptedRandom random{0.5, 0.99};
    Game game(view, random);
    game.NewGame();
    view.calls.clear();

    // NewGame has left InBattle at 0, and the shot is fired all the same: EnemyAttack does not
    // check for a battle.
    game.EnemyAttack();

    QCOMPARE(AsList(view.calls), QStringList{"Board2 picture 23 miss"});
    QCOMPARE(game.Board2[3][5], CellShot);
}

void TestOpponent::attackFindsTheLastUnshotCell()
{
    RecordingBoardView view;
    ScriptedRandom random;
    Game game(view, random);
    game.NewGame();
    for (auto& column : game.Board2) {
        column.fill(CellShot);
    }
    // The one cell that is not yet shot, so the attack has to go on drawing until it comes up.
    game.Board2[4][1] = CellShip;
    game.InBattle = 1;
    game.PlayerShips = 1;
    // Shot cells first, among them the corners; every one must be drawn anew.
    random.AppendCell(0, 0);
    random.AppendCell(5, 5);
    // A neighbour of the target, followed by its mirror cell, so that mixing up column and row
    // would be noticed.
    random.AppendCell(4, 2);
    random.AppendCell(1, 4);
    random.AppendCell(4, 1);
    view.calls.clear();

    game.EnemyAttack();

    QCOMPARE(random.Remaining(), std::size_t{0});
    // Column 4, row 1 is index 4 * 6 + 1 = 25.
    QCOMPARE(view.calls.front(), std::string("Board2 picture 25 hit"));
    QCOMPARE(game.Board2[4][1], CellShot);
    QCOMPARE(game.PlayerShips, 0);
}

void TestOpponent::attackOnAFullyShotBoardDrawsNothing()
{
    RecordingBoardView view;
    // With no cell left to hit, drawing until a fresh one came up would never end. The attack has
    // to notice the full board before its first draw.
    ScriptedRandom random; // a draw would throw
    Game game(view, random);
    game.NewGame();
    for (auto& column : game.Board2) {
        column.fill(CellShot);
    }
    const GameState before = StateOf(game);
    view.calls.clear();

    game.EnemyAttack();

    QVERIFY(view.calls.empty());
    QVERIFY(StateOf(game) == before);
}

void TestOpponent::clockSeededRandomStaysBelowOne_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<bool>("fromClock");

    QTest::newRow("clock") << quint64{0} << true;
    QTest::newRow("0") << quint64{0} << false;
    QTest::newRow("1") << quint64{1} << false;
    // The low 32 bits of this seed are all zero, so its value lies in the upper half alone.
    QTest::newRow("2^32") << (quint64{1} << 32) << false;
    QTest::newRow("largest") << std::numeric_limits<quint64>::max() << false;
}

void TestOpponent::clockSeededRandomStaysBelowOne()
{
    QFETCH(quint64, seed);
    QFETCH(bool, fromClock);

    ClockSeededRandom random;
    if (fromClock) {
        random.SeedFromClock();
    } else {
        random.Seed(seed);
    }
    constexpr int Draws = 1'000'000;
    std::array<int, 6> perCoordinate{};
    for (int n = 0; n < Draws; ++n) {
        const double r = random.Next();
        // Written as a negated range so that NaN fails too: each comparison with NaN is false.
        if (!(r >= 0.0 && r < 1.0)) {
            // Seventeen significant digits are enough to identify a double exactly.
            QFAIL(qPrintable(QString("draw %1 gave %2").arg(n).arg(r, 0, 'g', 17)));
        }
        // The same step that turns a draw into a column or row. It is checked by itself because a
        // draw just below 1 could be rounded up to 6 by the multiplication.
        const double coordinate = std::floor(r * 6);
        if (!(coordinate >= 0.0 && coordinate <= 5.0)) {
            QFAIL(qPrintable(QString("draw %1 gave coordinate %2").arg(n).arg(coordinate)));
        }
        // The range check above must come first, since the coordinate is used as an index into six
        // counters.
        ++perCoordinate[static_cast<std::size_t>(coordinate)];
    }
    // Each coordinate equally likely: 1/6 of the draws each, give or take a
    // few thousand (some nine standard deviations).
    for (const int count : perCoordinate) {
        // The expected count is 166666 and the limit 3333: a count of 169998 passes and 170000
        // fails. The wide margin matters for the clock row, whose sequence differs from run to
        // run.
        QVERIFY2(std::abs(count - Draws / 6) < Draws / 300, qPrintable(QString::number(count)));
    }
}

QTEST_GUILESS_MAIN(TestOpponent)
#include "tst_opponent.moc"
