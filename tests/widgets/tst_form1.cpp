/*
 * Drives the game's main window and its settings dialog with mouse and keyboard events, then reads
 * back captions, cell pictures, rectangles and pixels. A test calls Open to build the window on
 * the ScriptedRandom that init made, and cleanup takes the window down again. The cells the
 * computer is to choose are queued in that script before the press that makes it choose, so whole
 * games run the same way at each run. The mode lives in the global TwoPlayerMode, which outlasts a
 * window, so init sets it to a known value.
 */
#include "BoardPicture.h"
#include "Dialog.h"
#include "Form1.h"
#include "GlobalVariables.h"
#include "PictureLabel.h"
#include "Pictures.h"
#include "ScriptedRandom.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Column and row count from 0; a board has six of each, so (5, 5) is the bottom right cell.
struct Cell
{
    int col;
    int row;
};

} // namespace

// QtTest runs the private slots as tests, apart from init, cleanup and the _data tables. The
// helpers are ordinary private members so that they are not taken for tests.
class TstForm1 : public QObject
{
    Q_OBJECT

private:
    // A picture file as built into the program, decoded afresh.
    static QImage Asset(const QString& file)
    {
        // Both sides of a picture comparison are brought to this one format, since pixels kept in
        // different formats can round differently. A file that cannot be loaded gives a null
        // image, which FirstDifference reports as 0 x 0 pixels.
        return QImage(u":/assets/"_s + file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // Gives an empty string when the images agree, otherwise a text for the failure message. The
    // scan goes row by row from the top, so the pixel named is the topmost one that differs, and
    // the leftmost in its row.
    static QString FirstDifference(const QImage& actual, const QImage& expected)
    {
        // The sizes must agree before the loops start, because they use the bounds of the first
        // image to read from both.
        if (actual.size() != expected.size()) {
            return QStringLiteral("%1 x %2 pixels, not %3 x %4")
                .arg(actual.width())
                .arg(actual.height())
                .arg(expected.width())
                .arg(expected.height());
        }
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                if (actual.pixel(x, y) != expected.pixel(x, y)) {
                    return QStringLiteral("pixel (%1, %2) is %3, not %4")
                        .arg(x)
                        .arg(y)
                        .arg(QColor(actual.pixel(x, y)).name(),
                             QColor(expected.pixel(x, y)).name());
                }
            }
        }
        return {};
    }

    // The order of these three matters: members are destroyed from the last to the first, so the
    // driver goes before the form it drives, and the form before the random source it keeps
    // drawing from.
    std::unique_ptr<ScriptedRandom> random_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<WindowDriver> driver_;

    // Must come before anything that uses form_ or driver_. What the game draws can be queued in
    // random_ before or after this call, as long as it is there when the draw happens.
    void Open()
    {
        form_ = std::make_unique<Form1>(*random_);
        form_->show();
        // Presses and painting need a window that is really on the screen, so the driver is made
        // after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        driver_ = std::make_unique<WindowDriver>(*form_);
    }

    // A control's rectangle in its parent; the boards draw their cell images
    // themselves, which are found by their names all the same.
    QRect Geometry(const QString& name) const
    {
        // Real widgets are looked up first, at any depth. Cells are not widgets, so their names
        // fall through to the loop, and their rectangle is relative to the board.
        if (const auto* widget = form_->findChild<QWidget*>(name)) {
            return widget->geometry();
        }
        for (const BoardId id : {BoardId::Board1, BoardId::Board2}) {
            for (int i = 0; i < CellsPerBoard; ++i) {
                if (form_->board(id)->cellName(i) == name) {
                    return BoardPicture::cellRect(i);
                }
            }
        }
        // An unknown name yields an empty rectangle, which matches none of the expected ones, so a
        // misspelt or missing control fails the test.
        return {};
    }

    const Game& game() const { return form_->game(); }

    // Places ships by pressing cells of the right board in the order given, so Open must have run.
    // Fewer than three cells leave the placement unfinished; against the computer the third press
    // also makes it hide its fleet, which uses up six scripted numbers.
    void PlaceOwnFleet(std::initializer_list<Cell> cells)
    {
        for (const Cell c : cells) {
            driver_->PressCell(BoardId::Board2, c.col, c.row);
        }
    }

    // Runs `act` on the settings dialog once it is open, then clicks SetBtn
    // and waits for the modal loop to end. A dialog that `act` left open (a
    // failed check inside it returns early) is closed here so that the test
    // fails instead of hanging; the result says whether `act` closed it.
    bool WithDialog(const std::function<void(Dialog&)>& act)
    {
        bool ran = false;
        bool closedByAct = false;
        // The timer has to be set before the click below, because that click does not return while
        // the dialog is open. The zero timeout fires inside the dialog's own event loop, which is
        // where `act` can reach it.
        QTimer::singleShot(0, this, [&] {
            // If no dialog came up, `ran` stays false and the result tells the caller so.
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            ran = true;
            act(*dialog);
            // This must be read before done(), which hides the dialog and would make it look as if
            // `act` had closed it.
            closedByAct = !dialog->isVisible();
            if (!closedByAct) {
                dialog->done(QDialog::Rejected);
            }
        });
        driver_->Click("SetBtn");
        return ran && closedByAct && QApplication::activeModalWidget() == nullptr;
    }

private slots:
    // QtTest calls this before each test and before each row of a table, so rows do not share a
    // window or a script.
    void init()
    {
        TwoPlayerMode = 1; // start-up must put it back
        random_ = std::make_unique<ScriptedRandom>();
    }

    // Runs after a failed test too. The random source stays until the next init replaces it, by
    // which time the form that used it is gone.
    void cleanup()
    {
        driver_.reset();
        form_.reset();
    }

    void windowHasItsLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Picture1") << u"Picture1"_s << QRect(24, 16, 289, 289);
        QTest::newRow("Picture2") << u"Picture2"_s << QRect(344, 144, 281, 281);
        QTest::newRow("Label_R") << u"Label_R"_s << QRect(424, 72, 209, 49);
        QTest::newRow("Label_L") << u"Label_L"_s << QRect(104, 360, 209, 49);
        QTest::newRow("Picture3") << u"Picture3"_s << QRect(344, 48, 73, 73);
        QTest::newRow("Picture4") << u"Picture4"_s << QRect(24, 336, 73, 73);
        QTest::newRow("StartBtn") << u"StartBtn"_s << QRect(560, 48, 81, 33);
        QTest::newRow("SetBtn") << u"SetBtn"_s << QRect(560, 88, 81, 33);
        QTest::newRow("Image1") << u"Image1"_s << QRect(488, 8, 152, 23);
        // Cells are 41 pixels wide but start 40 apart (24, 64, 104 and so on), so neighbours share
        // a seam one pixel wide.
        QTest::newRow("img_b1 0") << u"img_b1_0"_s << QRect(24, 24, 41, 41);
        QTest::newRow("img_b1 7") << u"img_b1_7"_s << QRect(64, 64, 41, 41);
        // Cells are numbered down the columns: index = 6 * column + row. Number 5 is therefore
        // column 0, row 5, at y = 24 + 5 * 40 = 224, and number 7 above is column 1, row 1.
        QTest::newRow("img_b2 5") << u"img_b2_5"_s << QRect(24, 224, 41, 41);
        QTest::newRow("img_b2 35") << u"img_b2_35"_s << QRect(224, 224, 41, 41);
    }

    void windowHasItsLayout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        Open();
        QCOMPARE(Geometry(name), geometry);
    }

    void windowIsFixedWithCloseBoxOnly()
    {
        Open();
        QCOMPARE(form_->windowTitle(), u"ザンポル"_s);
        QCOMPARE(form_->size(), QSize(657, 443));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        const Qt::WindowFlags flags = form_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!form_->windowIcon().isNull());
        QCOMPARE(form_->windowIcon().availableSizes().value(0), QSize(32, 32));

        // The buttons lie over Label_R, so they must be stacked above it.
        const QPoint onRestart = form_->findChild<QPushButton*>(u"StartBtn"_s)->geometry().center();
        QCOMPARE(form_->childAt(onRestart)->objectName(), u"StartBtn"_s);
    }

    void startsReadyToPlace()
    {
        Open();
        // Start-up must seed the random source exactly once.
        QCOMPARE(random_->seedings, 1);
        // init left a 1 here, so the 0 proves that opening the window resets the mode.
        QCOMPARE(TwoPlayerMode, std::int16_t{0});
        QCOMPARE(driver_->Caption("Label_L"), QString());
        QCOMPARE(driver_->Caption("Label_R"), u"戦艦を配置してください"_s);
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            for (int i = 0; i < CellsPerBoard; ++i) {
                const CellImage& cell = form_->board(board)->cell(i);
                QVERIFY(!cell.locked);
                // A null picture stands for an empty cell.
                QCOMPARE(cell.picture, nullptr);
            }
        }
    }

    void labelsShowPlainTextOverTwoLines()
    {
        Open();
        // The tags are there as a trap: a label that detects rich text would show bold type and
        // swallow them, while plain text keeps them as characters.
        form_->match().SetCaption(LabelId::Label_L,
                                  "<b>敵は後１隻です！</b>\n後１隻やられると負けです！");
        auto* label = form_->findChild<QLabel*>(u"Label_L"_s);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(form_->match().GetCaption(LabelId::Label_L),
                 std::string("<b>敵は後１隻です！</b>\n後１隻やられると負けです！"));
        // Two lines fit: the label is at least two line heights tall.
        QVERIFY(label->fontMetrics().lineSpacing() * 2 <= label->height());
    }

    // Presses that the game must not see: on locked cells, in the margins with
    // the letters and digits, and right of or below the grid.
    void pressesThatChangeNothing_data()
    {
        QTest::addColumn<int>("boardNumber");
        QTest::addColumn<QPoint>("onBoard");
        // Cell (0, 0) starts at 24, and 20 more is its middle. The test has already put a ship
        // there, so the cell is locked.
        QTest::newRow("locked ship cell, right board") << 2 << QPoint(24 + 20, 24 + 20);
        QTest::newRow("letters above the right board") << 2 << QPoint(100, 10);
        QTest::newRow("digits left of the right board") << 2 << QPoint(10, 100);
        // The x of 24 is the outermost pixel column of the grid, while y = 100 lies well inside
        // row 1 (64 to 104). The edge itself must not count as the cell.
        QTest::newRow("first pixel of a cell (360 twips)") << 2 << QPoint(24, 100);
        // The last column ends at 24 + 5 * 40 + 40 = 264. The board is wider than that, so 280
        // still hits the board but no cell.
        QTest::newRow("strip right of the left board") << 1 << QPoint(280, 100);
        QTest::newRow("strip below the left board") << 1 << QPoint(100, 280);
        QTest::newRow("left board during placement") << 1 << QPoint(64 + 20, 64 + 20);
    }

    void pressesThatChangeNothing()
    {
        QFETCH(int, boardNumber);
        QFETCH(QPoint, onBoard);
        Open();
        // One ship is placed so that a locked cell exists while two more ships are still wanted; a
        // press that got through would change the count.
        PlaceOwnFleet({{0, 0}});
        QCOMPARE(game().ShipsToPlace, std::int16_t{2});

        const BoardId board = boardNumber == 1 ? BoardId::Board1 : BoardId::Board2;
        driver_->Press(form_->board(board)->pos() + onBoard);
        QCOMPARE(game().ShipsToPlace, std::int16_t{2});
        QCOMPARE(game().Board1, Board{});
        int ships = 0;
        for (int i = 0; i < CellsPerBoard; ++i) {
            // Counts the occupied cells, each comparison adding 0 or 1. The ship placed above must
            // remain the one picture on the board.
            ships += form_->board(BoardId::Board2)->cell(i).picture != nullptr;
        }
        QCOMPARE(ships, 1);
    }

    // On the one-pixel seam between a locked cell and an open one the locked
    // cell takes the press; a pixel further on, the open cell has it.
    void seamsNextToALockedCell_data()
    {
        QTest::addColumn<QPoint>("onBoard");
        QTest::addColumn<int>("placed"); // the cell that gets a ship, or -1
        // Cell (0, 0) covers 24 to 64 and cell (1, 0) begins at 64, so x = 64 belongs to both; y =
        // 44 is the middle of the row.
        QTest::newRow("seam on the right") << QPoint(64, 44) << -1;
        QTest::newRow("seam below") << QPoint(44, 64) << -1;
        QTest::newRow("past the seam on the right") << QPoint(65, 44) << CellIndex(1, 0);
        QTest::newRow("past the seam below") << QPoint(44, 65) << CellIndex(0, 1);
    }

    void seamsNextToALockedCell()
    {
        QFETCH(QPoint, onBoard);
        QFETCH(int, placed);
        Open();
        PlaceOwnFleet({{0, 0}});
        driver_->Press(form_->board(BoardId::Board2)->pos() + onBoard);
        // A swallowed press leaves two ships to place, an accepted one leaves one.
        QCOMPARE(game().ShipsToPlace, std::int16_t(placed < 0 ? 2 : 1));
        if (placed >= 0) {
            QCOMPARE(form_->board(BoardId::Board2)->cell(placed).picture,
                     form_->sharedPicture(CellPicture::Ship));
        }
    }

    void everyMouseButtonPlaces_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers{};
        QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers{};
        QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers{};
        QTest::newRow("left with shift and control")
            << Qt::LeftButton << (Qt::ShiftModifier | Qt::ControlModifier);
    }

    void everyMouseButtonPlaces()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Open();
        driver_->Press(driver_->CellCentre(BoardId::Board2, 1, 1), button, modifiers);
        QCOMPARE(game().ShipsToPlace, std::int16_t{2});
        // Cells point at pictures shared by the whole form, so comparing pointers is enough to
        // tell what a cell shows.
        QCOMPARE(driver_->Shown(BoardId::Board2, 1, 1), form_->sharedPicture(CellPicture::Ship));
        QVERIFY(form_->board(BoardId::Board2)->cell(CellIndex(1, 1)).locked);
    }

    void lossAgainstTheComputerRevealsItsShips()
    {
        // The computer hides its fleet once the third ship is placed.
        random_->AppendCell(0, 0);
        random_->AppendCell(0, 1);
        random_->AppendCell(5, 5);
        Open();
        PlaceOwnFleet({{0, 0}, {1, 1}});
        // Each cell takes two numbers from the script, so three cells make six. All six being left
        // shows that the computer waits for the third ship.
        QCOMPARE(random_->Remaining(), std::size_t{6});
        PlaceOwnFleet({{2, 2}});
        QCOMPARE(random_->Remaining(), std::size_t{0});
        QCOMPARE(driver_->Caption("Label_R"), u"自戦艦数：3\n敵戦艦数：3"_s);
        QCOMPARE(driver_->Caption("Label_L"), u"攻撃場所を指定してください"_s);
        // The player's own board is closed during the battle, and nothing on the left board may
        // give away where the enemy ships lie.
        for (int i = 0; i < CellsPerBoard; ++i) {
            QVERIFY(form_->board(BoardId::Board2)->cell(i).locked);
            QCOMPARE(form_->board(BoardId::Board1)->cell(i).picture, nullptr);
        }

        // The reply is made within the same press as the player's shot, so its cell must be queued
        // first. Both sides have a ship at (0, 0), hence two messages in one caption.
        random_->AppendCell(0, 0); // the computer's reply: a hit
        driver_->PressCell(BoardId::Board1, 0, 0);
        QCOMPARE(driver_->Caption("Label_L"),
                 u"１隻撃破しました！！\n船長！　１隻やられました！！"_s);

        random_->AppendCell(4, 4); // a miss
        driver_->PressCell(BoardId::Board1, 3, 3);
        QCOMPARE(driver_->Shown(BoardId::Board1, 3, 3), form_->sharedPicture(CellPicture::Miss));
        QCOMPARE(driver_->Shown(BoardId::Board2, 4, 4), form_->sharedPicture(CellPicture::Miss));

        // A second press on a fired-upon cell is swallowed: no reply either.
        driver_->PressCell(BoardId::Board1, 3, 3);
        // Nothing was queued for this second press, so a reply would have had no scripted cell to
        // use.
        QCOMPARE(random_->Remaining(), std::size_t{0});

        // The computer now finds the ships at (1, 1) and (2, 2), while the player's shots at (4,
        // 4) and (4, 5) miss.
        random_->AppendCell(1, 1);
        driver_->PressCell(BoardId::Board1, 4, 4);
        random_->AppendCell(2, 2);
        driver_->PressCell(BoardId::Board1, 4, 5);

        QCOMPARE(driver_->Caption("Label_L"), u"コンピュータの勝利 T_T"_s);
        // The player lost all three ships and sank one of three, which leaves 0 against 2.
        QCOMPARE(driver_->Caption("Label_R"), u"自戦艦数：0\n敵戦艦数：2"_s);
        QCOMPARE(game().InBattle, std::int16_t{0});
        const ScaledPicture* ship = form_->sharedPicture(CellPicture::Ship);
        QCOMPARE(driver_->Shown(BoardId::Board1, 0, 0), form_->sharedPicture(CellPicture::Hit));
        // The two ships that were not hit are uncovered at the end, while the one at (0, 0) keeps
        // its hit mark.
        QCOMPARE(driver_->Shown(BoardId::Board1, 0, 1), ship);
        QCOMPARE(driver_->Shown(BoardId::Board1, 5, 5), ship);
        QCOMPARE(driver_->Shown(BoardId::Board2, 2, 2), form_->sharedPicture(CellPicture::Hit));

        // The game is over: a press on an unshot enemy cell does nothing.
        driver_->PressCell(BoardId::Board1, 2, 0);
        QCOMPARE(driver_->Shown(BoardId::Board1, 2, 0), nullptr);
    }

    // Both sides hit with each shot, so the counts fall together from 3 to 0. The player's third
    // hit must not end the game at once: the computer still gets its reply, and that turns a win
    // into a draw.
    void computersLastReplyCanDrawTheGame()
    {
        random_->AppendCell(0, 0);
        random_->AppendCell(0, 1);
        random_->AppendCell(0, 2);
        Open();
        PlaceOwnFleet({{0, 0}, {1, 1}, {2, 2}});
        random_->AppendCell(0, 0);
        driver_->PressCell(BoardId::Board1, 0, 0);
        random_->AppendCell(1, 1);
        driver_->PressCell(BoardId::Board1, 0, 1);
        QCOMPARE(driver_->Caption("Label_L"), u"敵は後１隻です！\n後１隻やられると負けです！"_s);
        random_->AppendCell(2, 2);
        driver_->PressCell(BoardId::Board1, 0, 2);

        QCOMPARE(driver_->Caption("Label_L"), u"相打ちです！　＾＾；"_s);
        QCOMPARE(driver_->Caption("Label_R"), u"自戦艦数：0\n敵戦艦数：0"_s);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(driver_->Shown(BoardId::Board1, 0, row),
                     form_->sharedPicture(CellPicture::Hit));
        }

        // Restart clears every trace of the game.
        driver_->Click("StartBtn");
        QCOMPARE(driver_->Caption("Label_L"), QString());
        QCOMPARE(driver_->Caption("Label_R"), u"戦艦を配置してください"_s);
        // Locks are checked as well as pictures, since a cell left locked would refuse a ship in
        // the new game.
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            for (int i = 0; i < CellsPerBoard; ++i) {
                QVERIFY(!form_->board(board)->cell(i).locked);
                QCOMPARE(form_->board(board)->cell(i).picture, nullptr);
            }
        }
    }

    void twoPlayersPlayToTheEnd()
    {
        Open();
        // The check around WithDialog fails if the dialog did not open or if these clicks did not
        // close it.
        QVERIFY(WithDialog([](Dialog& dialog) {
            QTest::mouseClick(dialog.findChild<QRadioButton*>(u"TwoPlayerOpt_1"_s), Qt::LeftButton);
            QTest::mouseClick(dialog.findChild<QPushButton*>(u"OKBtn"_s), Qt::LeftButton);
        }));
        QCOMPARE(TwoPlayerMode, std::int16_t{1});
        QCOMPARE(driver_->Caption("Label_R"), u"プレイヤー１は\n戦艦を配置してください"_s);

        PlaceOwnFleet({{0, 0}, {1, 0}, {2, 0}}); // player 1, right board
        QCOMPARE(driver_->Caption("Label_L"), u"プレイヤー２は\n戦艦を配置してください"_s);
        QCOMPARE(driver_->Caption("Label_R"), QString());
        QCOMPARE(driver_->Shown(BoardId::Board2, 0, 0), nullptr); // hidden from player 2

        // The left board takes these presses because the first player's three ships are already
        // down.
        for (const Cell c : {Cell{5, 5}, Cell{5, 4}, Cell{5, 3}}) { // player 2, left board
            driver_->PressCell(BoardId::Board1, c.col, c.row);
        }
        QCOMPARE(driver_->Caption("Label_L"), u"攻撃場所を指定してください"_s);
        QCOMPARE(driver_->Shown(BoardId::Board1, 5, 5), nullptr);

        // The first shot is player 2's, on the right board; the left waits.
        driver_->PressCell(BoardId::Board1, 5, 5);
        QCOMPARE(driver_->Shown(BoardId::Board1, 5, 5), nullptr);
        driver_->PressCell(BoardId::Board2, 0, 0); // hit
        driver_->PressCell(BoardId::Board1, 0, 0); // miss
        driver_->PressCell(BoardId::Board2, 1, 0); // hit
        driver_->PressCell(BoardId::Board1, 5, 5); // hit
        // Player 2 has hit (0, 0) and (1, 0), player 1 only (5, 5), so the counts are 3 - 2 = 1
        // and 3 - 1 = 2.
        QCOMPARE(driver_->Caption("Label_R"), u"プレイヤー１戦艦数：1\nプレイヤー２戦艦数：2"_s);
        driver_->PressCell(BoardId::Board2, 2, 0); // player 1's last ship

        QCOMPARE(driver_->Caption("Label_L"), u"プレイヤー２の勝利 ！！"_s);
        QCOMPARE(game().Turn, std::int16_t{0});
        // The winner's two unhit ships are uncovered as well, and presses on either board are
        // ignored from here on.
        QCOMPARE(driver_->Shown(BoardId::Board1, 5, 4), form_->sharedPicture(CellPicture::Ship));
        QCOMPARE(driver_->Shown(BoardId::Board1, 5, 3), form_->sharedPicture(CellPicture::Ship));
        QCOMPARE(driver_->Shown(BoardId::Board1, 5, 5), form_->sharedPicture(CellPicture::Hit));

        driver_->PressCell(BoardId::Board1, 1, 1);
        driver_->PressCell(BoardId::Board2, 3, 3);
        QCOMPARE(driver_->Shown(BoardId::Board1, 1, 1), nullptr);
        QCOMPARE(driver_->Shown(BoardId::Board2, 3, 3), nullptr);
    }

    // However the dialog closes, a new game follows in the mode last chosen;
    // every opening starts again from the computer.
    void settingsDialogPaths_data()
    {
        // The steps are played in order on the open dialog, and the last one must close it. The
        // mode is what TwoPlayerMode must hold afterwards.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("mode");
        // The game before was for two players, so a mode of 0 shows that opening the dialog alone
        // goes back to the computer.
        QTest::newRow("close at once") << QStringList{u"button"_s} << 0;
        QTest::newRow("player, close box") << QStringList{u"player"_s, u"closebox"_s} << 1;
        QTest::newRow("player, computer, button")
            << QStringList{u"player"_s, u"computer"_s, u"button"_s} << 0;
        // A second click must leave the radio button chosen, not toggle it off.
        QTest::newRow("player twice") << QStringList{u"player"_s, u"player"_s, u"button"_s} << 1;
        QTest::newRow("arrow key to player") << QStringList{u"down"_s, u"button"_s} << 1;
        QTest::newRow("escape keeps it open, then close box")
            << QStringList{u"player"_s, u"escape"_s, u"closebox"_s} << 1;
    }

    void settingsDialogPaths()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, mode);
        Open();
        // A two-player game under way, with a ship placed.
        TwoPlayerMode = 1;
        // The mode was written straight into the global, so a restart is needed for the game to
        // take it up. The ship placed next makes the later reset visible.
        driver_->Click("StartBtn");
        PlaceOwnFleet({{3, 3}});

        // The findings are kept in flags and checked after the dialog has closed, since a failing
        // QVERIFY in the lambda would leave just the lambda. The Escape flag starts as true for
        // the rows that do not press that key.
        bool openedAsComputer = false;
        bool boardsIgnored = false;
        bool stayedOpenOnEscape = true;
        const bool closed = WithDialog([&](Dialog& dialog) {
            auto* computer = dialog.findChild<QRadioButton*>(u"TwoPlayerOpt_0"_s);
            auto* player = dialog.findChild<QRadioButton*>(u"TwoPlayerOpt_1"_s);
            openedAsComputer = computer->isChecked() && TwoPlayerMode == 0;
            // The dialog is modal, so a press on the board behind it must not place a ship.
            driver_->PressCell(BoardId::Board2, 4, 4);
            boardsIgnored = driver_->Shown(BoardId::Board2, 4, 4) == nullptr;
            for (const QString& step : steps) {
                if (step == u"player") {
                    QTest::mouseClick(player, Qt::LeftButton);
                } else if (step == u"computer") {
                    QTest::mouseClick(computer, Qt::LeftButton);
                } else if (step == u"down") {
                    // Arrow keys move the choice within a group of radio buttons, starting from
                    // the one that has the focus.
                    computer->setFocus();
                    QTest::keyClick(computer, Qt::Key_Down);
                } else if (step == u"escape") {
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                    stayedOpenOnEscape = dialog.isVisible();
                } else if (step == u"closebox") {
                    QCloseEvent close;
                    // The close event goes to the native window behind the dialog, the way the
                    // close box of the window manager delivers it, and not through a call to
                    // close().
                    QApplication::sendEvent(dialog.windowHandle(), &close);
                } else if (step == u"button") {
                    QTest::mouseClick(dialog.findChild<QPushButton*>(u"OKBtn"_s), Qt::LeftButton);
                }
            }
        });
        QVERIFY2(closed, "the dialog did not close");
        QVERIFY(openedAsComputer);
        QVERIFY(boardsIgnored);
        QVERIFY(stayedOpenOnEscape);
        QCOMPARE(TwoPlayerMode, std::int16_t(mode));
        // Three ships to place and an empty cell (3, 3) prove that a new game has begun, whichever
        // way the dialog was closed.
        QCOMPARE(game().ShipsToPlace, std::int16_t{3});
        QCOMPARE(driver_->Shown(BoardId::Board2, 3, 3), nullptr);
        QCOMPARE(driver_->Caption("Label_R"), mode == 0
                                                  ? u"戦艦を配置してください"_s
                                                  : u"プレイヤー１は\n戦艦を配置してください"_s);
    }

    void settingsDialogHasItsLayout()
    {
        Open();
        // A failing QCOMPARE in the lambda returns from it early, before this flag is set and
        // before the dialog is closed. WithDialog then closes the dialog and reports false.
        bool checked = false;
        QVERIFY(WithDialog([&checked](Dialog& dialog) {
            QCOMPARE(dialog.windowTitle(), u"設定"_s);
            QCOMPARE(dialog.geometry(), QRect(184, 250, 295, 110));
            QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
            const Qt::WindowFlags flags = dialog.windowFlags();
            QCOMPARE(dialog.windowType(), Qt::Dialog);
            QVERIFY(flags.testFlag(Qt::WindowTitleHint));
            QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
            QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
            QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
            QCOMPARE(dialog.findChild<QWidget*>(u"Frame2"_s)->geometry(), QRect(8, 8, 193, 97));
            QCOMPARE(dialog.findChild<QWidget*>(u"TwoPlayerOpt_0"_s)->geometry(),
                     QRect(8, 24, 161, 33));
            QCOMPARE(dialog.findChild<QWidget*>(u"TwoPlayerOpt_1"_s)->geometry(),
                     QRect(8, 56, 161, 33));
            auto* close = dialog.findChild<QPushButton*>(u"OKBtn"_s);
            QCOMPARE(close->geometry(), QRect(208, 16, 81, 25));
            QCOMPARE(close->text(), u"閉じる"_s);
            // Neither default nor auto-default: Enter pressed elsewhere in the dialog must not
            // trigger the close button.
            QVERIFY(!close->isDefault() && !close->autoDefault());
            auto* computer = dialog.findChild<QRadioButton*>(u"TwoPlayerOpt_0"_s);
            auto* player = dialog.findChild<QRadioButton*>(u"TwoPlayerOpt_1"_s);
            QCOMPARE(computer->text(), u"コンピュータ"_s);
            QCOMPARE(player->text(), u"プレイヤー"_s);
            // The focus chain is a ring, and here the second radio button is followed by the
            // first.
            QCOMPARE(player->nextInFocusChain(), computer);
            checked = true;
            dialog.close();
        }));
        QVERIFY(checked);
    }

    // Every caption of the main window and of the dialog, read back from the
    // widgets that show it.
    void captionsOfBothWindows_data()
    {
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<QString>("name"); // empty: the window's own caption
        QTest::addColumn<QString>("caption");
        QTest::newRow("main window") << false << QString() << u"ザンポル"_s;
        QTest::newRow("StartBtn") << false << u"StartBtn"_s << u"リスタート"_s;
        QTest::newRow("SetBtn") << false << u"SetBtn"_s << u"設定"_s;
        QTest::newRow("dialog") << true << QString() << u"設定"_s;
        QTest::newRow("Frame2") << true << u"Frame2"_s << u"相手"_s;
        QTest::newRow("TwoPlayerOpt_0") << true << u"TwoPlayerOpt_0"_s << u"コンピュータ"_s;
        QTest::newRow("TwoPlayerOpt_1") << true << u"TwoPlayerOpt_1"_s << u"プレイヤー"_s;
        QTest::newRow("OKBtn") << true << u"OKBtn"_s << u"閉じる"_s;
    }

    void captionsOfBothWindows()
    {
        QFETCH(bool, inDialog);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Open();
        // The dialog is built but not shown, so no modal loop runs and WithDialog is not needed.
        // As a local object it is destroyed before cleanup deletes its parent, which would
        // otherwise delete it too.
        Dialog dialog(form_->match(), form_.get());
        QWidget* window = inDialog ? static_cast<QWidget*>(&dialog) : form_.get();
        QWidget* widget = name.isEmpty() ? window : window->findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        // The caption sits in a different property for each kind of widget: a window title unless
        // the widget turns out to be a button or a group box.
        QString shown = widget->windowTitle();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            shown = button->text();
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            shown = frame->title();
        }
        QCOMPARE(shown, caption);
    }

    // The figures and the banner show their picture files; the figures stand
    // in a sunken panel two pixels wide.
    void decorationsShowTheirPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("framed");
        QTest::newRow("Picture3") << u"Picture3"_s << u"figure.gif"_s << true;
        QTest::newRow("Picture4") << u"Picture4"_s << u"figure.gif"_s << true;
        QTest::newRow("Image1") << u"Image1"_s << u"banner.gif"_s << false;
    }

    void decorationsShowTheirPictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(bool, framed);
        Open();
        auto* label = form_->findChild<PictureLabel*>(name);
        QVERIFY2(label != nullptr, qPrintable(name));
        // Compares the picture the label holds with the file, so the frame around it plays no part
        // here and is checked separately below.
        const QString difference = FirstDifference(
            label->picture().plain().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            Asset(file));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(label->frameShape(), framed ? QFrame::Panel : QFrame::NoFrame);
        if (framed) {
            QCOMPARE(label->frameShadow(), QFrame::Sunken);
            QCOMPARE(label->lineWidth(), 2);
        }
    }

    // What each board shows, pixel for pixel: the grid picture at its natural
    // size in the top-left corner over the window colour, and on each cell
    // square the picture file of what the cell holds.
    void boardsShowTheirPictures()
    {
        Open();
        struct Shown
        {
            BoardId board;
            int col;
            int row;
            CellPicture picture;
            const char* file;
        };
        // No two of these cells on the same board touch, so the order in which pictures are drawn
        // over a shared seam cannot affect the result.
        const Shown shown[] = {
            {BoardId::Board1, 1, 2, CellPicture::Ship, "ship.gif"},
            {BoardId::Board1, 5, 5, CellPicture::Hit, "hit.gif"},
            {BoardId::Board2, 0, 0, CellPicture::Miss, "miss.gif"},
            {BoardId::Board2, 4, 1, CellPicture::Hit, "hit.gif"},
            {BoardId::Board2, 2, 3, CellPicture::Ship, "ship.gif"},
        };
        for (const Shown& cell : shown) {
            // The pictures are set through the match directly, which allows mixtures of hits,
            // misses and ships that need not come from a game.
            form_->match().SetCellPicture(cell.board, CellIndex(cell.col, cell.row), cell.picture);
        }
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus(); // no focus mark over the pictures
        }
        for (const BoardId id : {BoardId::Board1, BoardId::Board2}) {
            BoardPicture* board = form_->board(id);
            // A format without alpha, filled with the window colour first, so transparent parts of
            // the pictures end up as the same opaque pixels that the widget paints.
            QImage expected(board->size(), QImage::Format_RGB32);
            expected.fill(board->palette().color(board->backgroundRole()));
            QPainter painter(&expected);
            painter.drawImage(0, 0, Asset(u"board.gif"_s));
            for (const Shown& cell : shown) {
                if (cell.board == id) {
                    // The rectangle of a cell is worked out here independently of
                    // BoardPicture::cellRect. Cell (4, 1), for example, is drawn at (24 + 160, 24
                    // + 40) = (184, 64).
                    painter.drawImage(24 + 40 * cell.col, 24 + 40 * cell.row,
                                      Asset(QString::fromLatin1(cell.file)));
                }
            }
            // The painter must be finished before the image it paints on is read.
            painter.end();
            // grab() renders the widget in device pixels, so the size matches the expected image
            // when the screen's scale factor is 1.
            const QImage actual = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString difference = FirstDifference(actual, expected);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(board->objectName(), difference)));
        }
    }
};

// Widgets need a full QApplication, which this main creates before it runs the tests.
QTEST_MAIN(TstForm1)
#include "tst_form1.moc"
