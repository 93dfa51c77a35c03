// The match between the game and a front end: which cells take a press in
// each phase, where the keyboard cursor goes, the settings dialog's rule, and
// the one list of changes each event hands the screen.

#include "ExpectedTexts.h"
#include "GlobalVariables.h"
#include "Match.h"
#include "RecordingBoardView.h"
#include "RecordingScreen.h"
#include "ScriptedRandom.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

// addColumn and QFETCH carry the value in Qt's meta-type system, which has to know the type. The
// macro must stand at global scope, before its first use.
Q_DECLARE_METATYPE(MatchChanges::Cause)

namespace {

// Writes each changed cell as its board, square and picture, such as "右 B2 ship". The order of the
// list is kept, so comparing the result with a row checks the order of the changes too.
QStringList Pictures(const MatchChanges& changes)
{
    QStringList pictures;
    for (const auto& cell : changes.pictures) {
        pictures << SquareName(cell.board, cell.index) + u' ' +
                        QString::fromStdString(RecordingBoardView::Name(cell.picture));
    }
    return pictures;
}

// Writes each new text behind "L: " or "R: ", with its line breaks as they are. An emptied label
// gives the bare prefix, which is how it differs from a label that did not change.
QStringList Captions(const MatchChanges& changes)
{
    QStringList captions;
    for (const auto& caption : changes.captions) {
        captions << (caption.label == LabelId::Label_L ? u"L: "_s : u"R: "_s) +
                        QString::fromStdString(caption.text);
    }
    return captions;
}

// Expected texts and captions are compared as QString so that a failure prints the Japanese
// readably. A string_view need not end in a null character, hence the explicit length.
QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// A test plays its way to a position with Start, makes one more event with Do or a direct call,
// and looks at the lists RecordingScreen has stored in shown. CheckScreenAgrees then replays those
// lists from the beginning and compares the sum with the match, so a change that was never
// reported fails a test even where no row lists it.
class TestMatch : public QObject
{
    Q_OBJECT

private:
    // Match works on the other two by reference, so they are made before it and destroyed after
    // it.
    std::unique_ptr<ScriptedRandom> random_;
    std::unique_ptr<RecordingScreen> screen_;
    std::unique_ptr<Match> match_;

    // A loaded match in the mode given, the computer's cells scripted, the
    // presses before made ("右 B2", or "リスタート").
    void Start(bool twoPlayers, const QStringList& draws, const QStringList& before)
    {
        // Turns "C3" into column 2 and row 2. The draws are scripted before anything is pressed
        // because the presses in before may use them up: the last placement takes three for the
        // computer's fleet, and each shot takes one for the reply.
        for (const QString& cell : draws) {
            random_->AppendCell(cell.at(0).unicode() - u'A', cell.at(1).unicode() - u'1');
        }
        match_->Form1_Load();
        if (twoPlayers) {
            // The mode is changed the way a player does it. The click has to come after
            // Dialog_Load, which sets the mode back to the computer, and closing the dialog starts
            // the two-player game.
            match_->Dialog_Load();
            match_->TwoPlayerOpt_Click(1);
            match_->Dialog_Unload();
        }
        for (const QString& press : before) {
            Do(press);
        }
    }

    void Do(const QString& what)
    {
        if (what == u"リスタート") {
            match_->StartBtn_Click();
        } else if (what == u"設定") {
            // No option is clicked between opening and closing, so the new game is against the
            // computer, whatever the mode was before.
            match_->Dialog_Load();
            match_->Dialog_Unload();
        } else {
            PressCell(*match_, what);
        }
    }

    // Everything the screen was told adds up to what the match keeps.
    void CheckScreenAgrees()
    {
        // The replay starts from what a screen shows before its first list: no pictures, no locks,
        // and presses taken everywhere. The row "before the load" expects the same of a fresh
        // match.
        PerBoard<CellPicture> pictures{};
        PerBoard<bool> locked{};
        PerBoard<bool> taking{};
        for (auto& board : taking) {
            board.fill(true);
        }
        std::array<std::string, 2> captions;
        for (const MatchChanges& changes : screen_->shown) {
            for (const auto& cell : changes.pictures) {
                pictures[Slot(cell.board)][cell.index] = cell.picture;
            }
            for (const auto& cell : changes.locks) {
                locked[Slot(cell.board)][cell.index] = cell.locked;
            }
            for (const auto& cell : changes.availability) {
                // An availability entry must be a real change, since a front end may act on each
                // one. The first entry for a cell therefore has to say false, the next true, and
                // so on in turn.
                QVERIFY2(taking[Slot(cell.board)][cell.index] != cell.takesPress,
                         "a cell is told it takes presses as it did already");
                taking[Slot(cell.board)][cell.index] = cell.takesPress;
            }
            for (const auto& caption : changes.captions) {
                captions[caption.label == LabelId::Label_L ? 0 : 1] = caption.text;
            }
        }
        // Compares all 72 cells, whether or not a list named them, and names the square on
        // failure. A failed check returns from this helper only, so the calling test goes on with
        // its next line.
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            for (int index = 0; index < CellsPerBoard; ++index) {
                const QString cell = SquareName(board, index);
                QVERIFY2(pictures[Slot(board)][index] == match_->Picture(board, index),
                         qPrintable(cell));
                QVERIFY2(locked[Slot(board)][index] == match_->Locked(board, index),
                         qPrintable(cell));
                QVERIFY2(taking[Slot(board)][index] == match_->TakesPress(board, index),
                         qPrintable(cell));
            }
        }
        QCOMPARE(Q(captions[0]), Q(match_->GetCaption(LabelId::Label_L)));
        QCOMPARE(Q(captions[1]), Q(match_->GetCaption(LabelId::Label_R)));
    }

    // Indexed by Slot and then by cell number. It may stand below the functions that use it,
    // because member bodies are compiled once the class is complete.
    template <typename T> using PerBoard = std::array<std::array<T, CellsPerBoard>, 2>;
    static int Slot(BoardId board) { return board == BoardId::Board1 ? 0 : 1; }

private slots:
    // Runs before each row. TwoPlayerMode is a global that the dialog changes, so it is set back
    // before the new match is made.
    void init()
    {
        TwoPlayerMode = 0;
        random_ = std::make_unique<ScriptedRandom>();
        screen_ = std::make_unique<RecordingScreen>();
        match_ = std::make_unique<Match>(*screen_, *random_);
    }

    // The match goes first, because it refers to the screen and the random source.
    void cleanup()
    {
        match_.reset();
        screen_.reset();
        random_.reset();
    }

    // In every phase of both modes, a cell takes a press exactly where the
    // press would change something: not where the game ignores the board,
    // not on a locked or fired-upon cell.
    void takesPress_data()
    {
        QTest::addColumn<bool>("twoPlayers");
        QTest::addColumn<QStringList>("draws");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");

        // The computer's ships, always on the left board, and the player's, on the right. The two
        // fleets share no square, so an answer taken from the wrong board gives a wrong result.
        // The cells drawn after the fleet are the computer's replies, one for each shot.
        const QStringList fleet{u"A1"_s, u"C3"_s, u"E5"_s};
        const QStringList placed{u"右 B2"_s, u"右 D4"_s, u"右 F6"_s};
        // The single "-" is no press: it tells takesPress to leave out Start altogether.
        QTest::newRow("before the load")
            << false << QStringList{} << QStringList{u"-"_s} << u"all"_s << u"all"_s;
        QTest::newRow("computer, placing")
            << false << QStringList{} << QStringList{} << u"none"_s << u"all"_s;
        QTest::newRow("computer, placing, a ship placed")
            << false << QStringList{} << QStringList{u"右 B2"_s} << u"none"_s << u"all but 右 B2"_s;
        QTest::newRow("computer, battle") << false << fleet << placed << u"all"_s << u"none"_s;
        QTest::newRow("computer, battle, after a miss and its reply")
            << false << fleet + QStringList{u"A6"_s} << placed + QStringList{u"左 B2"_s}
            << u"all but 左 B2"_s << u"none"_s;
        QTest::newRow("computer, battle, after a hit")
            << false << fleet + QStringList{u"A6"_s} << placed + QStringList{u"左 C3"_s}
            << u"all but 左 C3"_s << u"none"_s;
        // Six draws for three placements and three shots: the computer still takes its reply after
        // its last ship is sunk. That is what makes a draw possible, and a script without C6 would
        // run out on the winning shot.
        QTest::newRow("computer, over")
            << false << fleet + QStringList{u"A6"_s, u"B6"_s, u"C6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s} << u"none"_s << u"none"_s;
        QTest::newRow("computer, restarted after the end")
            << false << fleet + QStringList{u"A6"_s, u"B6"_s, u"C6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s, u"リスタート"_s}
            << u"none"_s << u"all"_s;

        QTest::newRow("two players, player 1 placing")
            << true << QStringList{} << QStringList{} << u"none"_s << u"all"_s;
        QTest::newRow("two players, player 1 placing, a ship placed")
            << true << QStringList{} << QStringList{u"右 B2"_s} << u"none"_s << u"all but 右 B2"_s;
        // Player 1's three ships do not narrow what player 2 may press, as each fleet has a board
        // of its own.
        QTest::newRow("two players, player 2 placing")
            << true << QStringList{} << placed << u"all"_s << u"none"_s;
        QTest::newRow("two players, player 2 placing, a ship placed")
            << true << QStringList{} << placed + QStringList{u"左 A1"_s} << u"all but 左 A1"_s
            << u"none"_s;
        const QStringList both = placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s};
        // The first shot falls on the right board, player 1's, and the turns then go from board to
        // board.
        QTest::newRow("two players, first shot due on the right")
            << true << QStringList{} << both << u"none"_s << u"all"_s;
        QTest::newRow("two players, shot due on the left")
            << true << QStringList{} << both + QStringList{u"右 A1"_s} << u"all"_s << u"none"_s;
        QTest::newRow("two players, shot due on the right again")
            << true << QStringList{} << both + QStringList{u"右 A1"_s, u"左 B1"_s} << u"none"_s
            << u"all but 右 A1"_s;
        // A hit passes the turn as a miss does: after 左 A1 sinks a ship the right board is due,
        // and after 右 B2 sinks one the left board is.
        QTest::newRow("two players, shot due on the left after a hit")
            << true << QStringList{} << both + QStringList{u"右 A1"_s, u"左 A1"_s, u"右 B2"_s}
            << u"all but 左 A1"_s << u"none"_s;
        // 右 F6 is the third hit on the right fleet against two on the left, and the game ends
        // there. Unlike the computer, the other player gets no reply to the last shot.
        QTest::newRow("two players, over")
            << true << QStringList{}
            << both + QStringList{u"右 B2"_s, u"左 A1"_s, u"右 D4"_s, u"左 C3"_s, u"右 F6"_s}
            << u"none"_s << u"none"_s;
        QTest::newRow("two players, the dialog closed after the end")
            << true << QStringList{} << both + QStringList{u"右 B2"_s, u"左 A1"_s, u"右 D4"_s,
                                                           u"左 C3"_s, u"右 F6"_s, u"設定"_s}
            << u"none"_s << u"all"_s;
    }

    void takesPress()
    {
        QFETCH(bool, twoPlayers);
        QFETCH(QStringList, draws);
        QFETCH(QStringList, before);
        QFETCH(QString, left);
        QFETCH(QString, right);
        if (before != QStringList{u"-"_s}) {
            Start(twoPlayers, draws, before);
        }
        // The script must be used up exactly. A draw too many shows here, while one too few makes
        // the script throw during Start.
        QCOMPARE(random_->Remaining(), std::size_t{0});
        QCOMPARE(Pressable(*match_, BoardId::Board1), left);
        QCOMPARE(Pressable(*match_, BoardId::Board2), right);
        CheckScreenAgrees();
    }

    // The cursor moves by whole cells and stops at the board's edges: it
    // never wraps into the next column or row.
    void cursor_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("to");
        // The usual steps are tried at the corners, the edges and inside, then no step, a diagonal
        // one, and steps far past the board. The last row starts at column 2, where adding
        // 2147483647 would overflow an int, so the result must be held to the edge without that
        // sum. The smallest int is written as a subtraction because 2147483648 does not fit an
        // int.
        const struct
        {
            const char* from;
            int columns;
            int rows;
            const char* to;
        } rows[] = {
            {"A1", 0, -1, "A1"}, {"A1", -1, 0, "A1"},
            {"A1", 0, 1, "A2"},  {"A1", 1, 0, "B1"},
            {"F1", 0, -1, "F1"}, {"F1", 1, 0, "F1"},
            {"F1", 0, 1, "F2"},  {"F1", -1, 0, "E1"},
            {"A6", 0, 1, "A6"},  {"A6", -1, 0, "A6"},
            {"A6", 0, -1, "A5"}, {"A6", 1, 0, "B6"},
            {"F6", 0, 1, "F6"},  {"F6", 1, 0, "F6"},
            {"F6", 0, -1, "F5"}, {"F6", -1, 0, "E6"},
            {"C1", 0, -1, "C1"}, {"C1", -1, 0, "B1"},
            {"C1", 1, 0, "D1"},  {"C1", 0, 1, "C2"},
            {"C6", 0, 1, "C6"},  {"C6", -1, 0, "B6"},
            {"C6", 1, 0, "D6"},  {"C6", 0, -1, "C5"},
            {"A3", -1, 0, "A3"}, {"A3", 0, -1, "A2"},
            {"A3", 0, 1, "A4"},  {"A3", 1, 0, "B3"},
            {"F3", 1, 0, "F3"},  {"F3", 0, -1, "F2"},
            {"F3", 0, 1, "F4"},  {"F3", -1, 0, "E3"},
            {"C4", 0, 0, "C4"},  {"D3", 1, 1, "E4"},
            {"A1", 7, 7, "F6"},  {"F6", -9, -9, "A1"},
            {"B5", 9, -9, "F1"}, {"C3", 2147483647, -2147483647 - 1, "F1"},
        };
        for (const auto& row : rows) {
            QTest::addRow("%s by %d, %d", row.from, row.columns, row.rows)
                << QString::fromLatin1(row.from) << row.columns << row.rows
                << QString::fromLatin1(row.to);
        }
    }

    void cursor()
    {
        QFETCH(QString, from);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, to);
        // Square reads a name with its board, so 左 is put in front. Cursor moves are the same on
        // both boards, and mid(2) takes the board and the blank off again before comparing.
        const auto [board, col, row] = Square(u"左 "_s + from);
        const int moved = Match::CursorMoved(CellIndex(col, row), columns, rows);
        QCOMPARE(SquareName(board, moved).mid(2), to);
    }

    // The dialog opens with the computer chosen, whatever was chosen before;
    // each choice is the mode at once; an index that is no option is
    // refused; its closing starts a new game in the mode last chosen, and
    // only its closing does.
    void dialog_data()
    {
        QTest::addColumn<bool>("twoPlayers"); // the game under way when it opens
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("prompt");

        // The two prompts differ by mode, so the label shows which kind of game the closing dialog
        // really started, apart from what TwoPlayerMode says.
        const QString computer = Q(Expected::PlaceShips);
        const QString players = Q(Expected::Player1Places);
        QTest::newRow("closed at once") << false << QList<int>{} << 0 << computer;
        // Opening the dialog already gives up the two-player mode, so closing it without a click
        // leads to a game against the computer.
        QTest::newRow("closed at once during a two-player game")
            << true << QList<int>{} << 0 << computer;
        QTest::newRow("the player") << false << QList<int>{1} << 1 << players;
        QTest::newRow("the player, then the computer")
            << false << QList<int>{1, 0} << 0 << computer;
        QTest::newRow("the player twice") << false << QList<int>{1, 1} << 1 << players;
        QTest::newRow("the computer, already chosen") << true << QList<int>{0} << 0 << computer;
        QTest::newRow("no such option") << false << QList<int>{2} << 0 << computer;
        // A refused index keeps the last good choice: after the 1, none of -1, 2 and 65537 brings
        // the mode back to 0.
        QTest::newRow("the player, then no such options")
            << false << QList<int>{1, -1, 2, 65536 + 1} << 1 << players;
    }

    void dialog()
    {
        QFETCH(bool, twoPlayers);
        QFETCH(QList<int>, choices);
        QFETCH(int, mode);
        QFETCH(QString, prompt);
        // One ship is placed first so that the game under way has something to lose. It must still
        // be there while the dialog is open, and be gone once it closes.
        Start(twoPlayers, {}, {u"右 B2"_s});
        const std::size_t shownBefore = screen_->shown.size();

        match_->Dialog_Load();
        QCOMPARE(TwoPlayerMode, 0);
        QCOMPARE(match_->ChosenOpponent(), 0);
        for (const int choice : choices) {
            match_->TwoPlayerOpt_Click(choice);
        }
        QCOMPARE(TwoPlayerMode, mode);
        QCOMPARE(match_->ChosenOpponent(), mode);
        // Nothing changes on the screen while the dialog is open: the game
        // under way is still there.
        QCOMPARE(screen_->shown.size(), shownBefore);
        QCOMPARE(match_->Picture(BoardId::Board2, CellIndex(1, 1)), CellPicture::Ship);

        match_->Dialog_Unload();
        // Opening, clicking and closing together give one list, and it comes from the closing.
        QCOMPARE(screen_->shown.size(), shownBefore + 1);
        QCOMPARE(screen_->shown.back().cause, MatchChanges::Cause::NewGame);
        QCOMPARE(match_->Picture(BoardId::Board2, CellIndex(1, 1)), CellPicture::None);
        QCOMPARE(Q(match_->GetCaption(LabelId::Label_R)), prompt);
        // The ship placed in the old game must not count in the new one, so the whole fleet is to
        // be placed again.
        QCOMPARE(match_->game().ShipsToPlace, FleetSize);
        QCOMPARE(TwoPlayerMode, mode);
        CheckScreenAgrees();
    }

    // Each event hands the screen one list: the cells whose pictures it
    // changed, in the order it first changed them, with what they show at
    // its end; then the labels whose texts are new; and for a press that
    // changed cells, the words a screen reader says for it.
    void changes_data()
    {
        QTest::addColumn<bool>("twoPlayers");
        QTest::addColumn<QStringList>("draws"); // the cells the computer picks, in order
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("event");
        QTest::addColumn<MatchChanges::Cause>("cause");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("heard");

        const auto press = MatchChanges::Cause::Press;
        const auto newGame = MatchChanges::Cause::NewGame;
        const QStringList none;
        const QStringList fleet{u"A1"_s, u"C3"_s, u"E5"_s};
        const QStringList placed{u"右 B2"_s, u"右 D4"_s, u"右 F6"_s};
        // The right board's count comes first, then the left's. While neither side has lost a ship
        // the two are equal, so it is the later rows with unequal counts that would show a swap.
        const QString counts33 = u"R: "_s + Q(Expected::Counts(false, 3, 3));
        QTest::newRow("a placement") << false << none << none << u"右 B2"_s << press
                                     << QStringList{u"右 B2 ship"_s} << none << u"右 B2 戦艦"_s;
        // The third placement starts the battle and makes the computer draw its fleet. The drawn
        // ships must not appear among the pictures, which hold the player's own cell only.
        QTest::newRow("the last placement")
            << false << fleet << QStringList{u"右 B2"_s, u"右 D4"_s} << u"右 F6"_s << press
            << QStringList{u"右 F6 ship"_s}
            << QStringList{counts33, u"L: "_s + Q(Expected::ChooseTarget)} << u"右 F6 戦艦"_s;
        // The left board is not in play while placing. The event still hands over a list, but an
        // empty one with nothing to be heard.
        QTest::newRow("a press the phase ignores")
            << false << none << QStringList{u"右 B2"_s} << u"左 C3"_s << press << none << none
            << QString();
        // The shot and the computer's reply are one event and come in one list, the shot first. No
        // ship was lost, so neither label has a new text.
        QTest::newRow("a miss and its reply")
            << false << fleet + QStringList{u"A6"_s} << placed << u"左 B2"_s << press
            << QStringList{u"左 B2 miss"_s, u"右 A6 miss"_s} << none << u"左 B2 外れ、右 A6 外れ"_s;
        // The same square of the other board: two cells, both heard.
        QTest::newRow("the reply on the same square")
            << false << fleet + QStringList{u"C3"_s} << placed << u"左 C3"_s << press
            << QStringList{u"左 C3 hit"_s, u"右 C3 miss"_s}
            << QStringList{u"R: "_s + Q(Expected::Counts(false, 3, 2)),
                           u"L: "_s + Q(Expected::EnemyOneSunk)}
            << u"左 C3 撃沈、右 C3 外れ"_s;
        // Each side loses one ship, so the counts go from 3 and 3 to 2 and 2, and the left label
        // takes two lines: the enemy's loss, then the own.
        QTest::newRow("a hit and its reply")
            << false << fleet + QStringList{u"B2"_s} << placed << u"左 A1"_s << press
            << QStringList{u"左 A1 hit"_s, u"右 B2 hit"_s}
            << QStringList{u"R: "_s + Q(Expected::Counts(false, 2, 2)),
                           u"L: "_s +
                               Q(Expected::TwoLines(Expected::EnemyOneSunk, Expected::OwnOneLost))}
            << u"左 A1 撃沈、右 B2 撃沈"_s;
        // The two earlier shots were answered by hits on B2 and D4, so each side has one ship
        // left. E5 and the reply on F6 sink both within one event, which must read as a draw and
        // not as a win for whoever fired first.
        QTest::newRow("the draw") << false << fleet + QStringList{u"B2"_s, u"D4"_s, u"F6"_s}
                                  << placed + QStringList{u"左 A1"_s, u"左 C3"_s} << u"左 E5"_s
                                  << press << QStringList{u"左 E5 hit"_s, u"右 F6 hit"_s}
                                  << QStringList{u"R: "_s + Q(Expected::Counts(false, 0, 0)),
                                                 u"L: "_s + Q(Expected::Draw)}
                                  << u"左 E5 撃沈、右 F6 撃沈"_s;
        // The replies hit B2, D4 and now F6, while of the player's three shots only A1 hit. C3 and
        // E5 were never found, so they are shown as ships after the shots; A1 already shows its
        // hit and is not listed again. The count reads 0 and 2.
        QTest::newRow("the computer's winning reply shows its ships")
            << false << fleet + QStringList{u"B2"_s, u"D4"_s, u"F6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 B1"_s} << u"左 B2"_s << press
            << QStringList{u"左 B2 miss"_s, u"右 F6 hit"_s, u"左 C3 ship"_s, u"左 E5 ship"_s}
            << QStringList{u"R: "_s + Q(Expected::Counts(false, 0, 2)),
                           u"L: "_s + Q(Expected::ComputerWins)}
            << u"左 B2 外れ、右 F6 撃沈、左 C3 戦艦、左 E5 戦艦"_s;
        QTest::newRow("a press after the end")
            << false << fleet + QStringList{u"A6"_s, u"B6"_s, u"C6"_s}
            << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s} << u"左 F1"_s << press
            << none << none << QString();
        // The expected order mixes the boards, 右 A6, 左 B2, 右 B2: they are cleared square by square
        // and not one board after the other. The computer's unfound ships had no picture, so they
        // are not in the list. Nothing is heard, since words go with presses only.
        QTest::newRow("a restart")
            << false << fleet + QStringList{u"A6"_s} << placed + QStringList{u"左 B2"_s}
            << u"リスタート"_s << newGame
            << QStringList{u"右 A6 none"_s, u"左 B2 none"_s, u"右 B2 none"_s, u"右 D4 none"_s,
                           u"右 F6 none"_s}
            << QStringList{u"L: "_s, u"R: "_s + Q(Expected::PlaceShips)} << QString();
        // Placing has only just begun, so the cells and the prompt are already what a new game
        // shows. The list is empty but is still handed over, with NewGame as its cause.
        QTest::newRow("a restart with nothing to clear")
            << false << none << none << u"リスタート"_s << newGame << none << none << QString();
        QTest::newRow("the dialog closed during a game")
            << false << none << QStringList{u"右 B2"_s} << u"設定"_s << newGame
            << QStringList{u"右 B2 none"_s} << none << QString();

        // A fleet is hidden as it is completed: its cells are heard as what
        // they show, the one just placed first.
        QTest::newRow("two players, player 1's last ship")
            << true << none << QStringList{u"右 B2"_s, u"右 D4"_s} << u"右 F6"_s << press
            << QStringList{u"右 F6 none"_s, u"右 B2 none"_s, u"右 D4 none"_s}
            << QStringList{u"L: "_s + Q(Expected::Player2Places), u"R: "_s}
            << u"右 F6 なし、右 B2 なし、右 D4 なし"_s;
        // The right label was emptied when player 1 finished, and it is not listed here, so it
        // stays blank. The counts first appear with the first shot, in the row below.
        QTest::newRow("two players, player 2's last ship")
            << true << none << placed + QStringList{u"左 A1"_s, u"左 C3"_s} << u"左 E5"_s << press
            << QStringList{u"左 E5 none"_s, u"左 A1 none"_s, u"左 C3 none"_s}
            << QStringList{u"L: "_s + Q(Expected::ChooseTarget)}
            << u"左 E5 なし、左 A1 なし、左 C3 なし"_s;
        // The shot hits the right fleet, leaving 2 against 3. The left label speaks for player 1,
        // the owner of that fleet, so it reports a loss and not a success.
        QTest::newRow("two players, a hit")
            << true << none << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s}
            << u"右 D4"_s << press << QStringList{u"右 D4 hit"_s}
            << QStringList{u"R: "_s + Q(Expected::Counts(true, 2, 3)),
                           u"L: "_s + Q(Expected::OwnOneLost)}
            << u"右 D4 撃沈"_s;
        QTest::newRow("two players, a press out of turn")
            << true << none << placed + QStringList{u"左 A1"_s, u"左 C3"_s, u"左 E5"_s}
            << u"左 B2"_s << press << none << none << QString();
    }

    void changes()
    {
        QFETCH(bool, twoPlayers);
        QFETCH(QStringList, draws);
        QFETCH(QStringList, before);
        QFETCH(QString, event);
        QFETCH(MatchChanges::Cause, cause);
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, captions);
        QFETCH(QString, heard);
        Start(twoPlayers, draws, before);
        // Taken after Start, whose load and presses have handed over lists of their own. The one
        // counted below is the event's alone.
        const std::size_t shownBefore = screen_->shown.size();

        Do(event);
        QCOMPARE(random_->Remaining(), std::size_t{0});
        // Once per event, however many cells it changed.
        QCOMPARE(screen_->shown.size(), shownBefore + 1);
        // No further event is made in this test, so the reference stays good to the end.
        const MatchChanges& shown = screen_->shown.back();
        QCOMPARE(shown.cause, cause);
        QCOMPARE(Pictures(shown), pictures);
        QCOMPARE(Captions(shown), captions);
        QCOMPARE(Q(shown.heard), heard);
        CheckScreenAgrees();
    }

    // A locked cell swallows its press before the match hears of it: a
    // front end asks, and nothing reaches the screen.
    void lockedCellsTakeNoPress()
    {
        // Placing a ship locks its cell. Cell (1, 1) is B2, and (1, 2) is B3 just below it, still
        // free, which shows that the lock is on the one cell and not on the board.
        Start(false, {}, {u"右 B2"_s});
        QVERIFY(match_->Locked(BoardId::Board2, CellIndex(1, 1)));
        QVERIFY(!match_->TakesPress(BoardId::Board2, CellIndex(1, 1)));
        QVERIFY(!match_->Locked(BoardId::Board2, CellIndex(1, 2)));
        QVERIFY(match_->TakesPress(BoardId::Board2, CellIndex(1, 2)));
    }

    // A BoardView call outside every event reaches the screen at once, on
    // its own, and a call that changes nothing does not reach it at all.
    void callsOutsideEventsAreShownAtOnce()
    {
        Start(false, {}, {});
        const std::size_t shownBefore = screen_->shown.size();
        // Cell 7 is B2 on the left board, one column and one row in from A1. The cause is Call,
        // and nothing is heard, because no one pressed anything.
        match_->SetCellPicture(BoardId::Board1, 7, CellPicture::Hit);
        QCOMPARE(screen_->shown.size(), shownBefore + 1);
        QCOMPARE(screen_->shown.back().cause, MatchChanges::Cause::Call);
        QCOMPARE(Pictures(screen_->shown.back()), QStringList{u"左 B2 hit"_s});
        QCOMPARE(Q(screen_->shown.back().heard), QString());
        // The cell shows Hit since the call above and is locked already while the player places on
        // the right. If either call did change something unreported, CheckScreenAgrees below would
        // find the screen out of step.
        match_->SetCellPicture(BoardId::Board1, 7, CellPicture::Hit);
        match_->SetCellEnabled(BoardId::Board1, 7, false);
        QCOMPARE(screen_->shown.size(), shownBefore + 1);
        // The line break must reach both the screen and GetCaption unchanged, since the game's own
        // labels use it for their second line.
        match_->SetCaption(LabelId::Label_L, "a\nb");
        QCOMPARE(screen_->shown.size(), shownBefore + 2);
        QCOMPARE(Captions(screen_->shown.back()), QStringList{u"L: a\nb"_s});
        QCOMPARE(match_->GetCaption(LabelId::Label_L), std::string("a\nb"));
        CheckScreenAgrees();
    }

    // A press whose handler fails halfway (here the computer's reply, which
    // finds no draw left) still hands over what it changed, and the match
    // goes on showing the events after it.
    void aFailedPressIsStillShown()
    {
        // Three draws are just enough for the computer's fleet, taken at the last placement, so
        // the first shot finds none for its reply.
        Start(false, {u"A1"_s, u"B1"_s, u"C1"_s}, {u"右 A1"_s, u"右 B1"_s, u"右 C1"_s});
        const std::size_t shownBefore = screen_->shown.size();
        // The exception has to come through to the caller. The list is handed over on the way out,
        // and it holds only the miss on F6, since the reply failed before changing a cell.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, PressCell(*match_, u"左 F6"_s));
        QCOMPARE(screen_->shown.size(), shownBefore + 1);
        QCOMPARE(Pictures(screen_->shown.back()), QStringList{u"左 F6 miss"_s});
        CheckScreenAgrees();
        // A restart must give exactly one more list. If the failed press had left its event open,
        // the new one would be taken for a part of it and would not be shown.
        match_->StartBtn_Click();
        QCOMPARE(screen_->shown.size(), shownBefore + 2);
        CheckScreenAgrees();
    }

    // A cell number outside the board is refused before anything changes.
    void cellsOutsideTheBoardAreRefused()
    {
        Start(false, {}, {});
        const std::size_t shownBefore = screen_->shown.size();
        // The numbers run from 0 to 35, so 36 and -1 are the nearest ones outside. Both setters
        // are tried, each at one end.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 match_->SetCellPicture(BoardId::Board1, 36, CellPicture::Ship));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 match_->SetCellEnabled(BoardId::Board2, -1, true));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)match_->Picture(BoardId::Board1, 36));
        // The step would lead back towards the board in both calls. The starting cell is refused
        // all the same, and not pulled to the edge as a step too long is.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)Match::CursorMoved(36, -1, 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)Match::CursorMoved(-1, 1, 0));
        // The refused setters must not have handed over even an empty list.
        QCOMPARE(screen_->shown.size(), shownBefore);
        CheckScreenAgrees();
    }
};

// Needs no application object, since the match is driven by direct calls and no event loop runs.
QTEST_APPLESS_MAIN(TestMatch)
#include "tst_match.moc"
