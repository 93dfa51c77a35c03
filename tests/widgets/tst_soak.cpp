// Thousands of random presses on the real window, in both modes, with
// restarts and the settings dialog thrown in; after every event the game's
// state and what the window shows must still agree with each other.
//
//   ZANPORU_SOAK_EVENTS=N   events for each seed (5000 unless given)
//   ZANPORU_SOAK_SEED=S     play seed S alone (seeds 1 to 4 unless given)
//
// A broken invariant names its seed and event, and how to replay up to it.

#include "BoardPicture.h"
#include "Dialog.h"
#include "Form1.h"
#include "GlobalVariables.h"
#include "RandomSource.h"
#include "SoakSettings.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <random>

namespace {

// The game's own generator with a fixed seed, so that a failure can be replayed.
class FixedSeedRandom final : public RandomSource
{
public:
    explicit FixedSeedRandom(std::uint64_t seed) : seed_(seed) {}
    void SeedFromClock() override { source_.Seed(seed_); }
    double Next() override { return source_.Next(); }

private:
    std::uint64_t seed_;
    ClockSeededRandom source_;
};

int CountCells(const Board& board, std::int16_t value)
{
    int count = 0;
    for (const auto& column : board) {
        for (const std::int16_t cell : column) {
            count += cell == value;
        }
    }
    return count;
}

} // namespace

class TstSoak : public QObject
{
    Q_OBJECT

private:
    // Returns an empty string while everything holds, or what went wrong.
    static QString BrokenInvariant(const Form1& form)
    {
        const Game& game = form.game();
        if (game.ShipsToPlace < 0 || game.ShipsToPlace > 3 || game.PlayerShips < 0 ||
            game.PlayerShips > 3 || game.EnemyShips < 0 || game.EnemyShips > 3 ||
            (game.InBattle != 0 && game.InBattle != 1) || game.Turn < 0 || game.Turn > 2) {
            return QStringLiteral("a counter left its range");
        }
        const ScaledPicture* ship = form.sharedPicture(CellPicture::Ship);
        const ScaledPicture* hit = form.sharedPicture(CellPicture::Hit);
        const ScaledPicture* miss = form.sharedPicture(CellPicture::Miss);
        const bool twoPlayers = TwoPlayerMode != 0;
        const bool over = game.PlayerShips == 0 || game.EnemyShips == 0;

        for (const BoardId id : {BoardId::Board1, BoardId::Board2}) {
            const Board& board = id == BoardId::Board1 ? game.Board1 : game.Board2;
            const QString name =
                id == BoardId::Board1 ? QStringLiteral("left") : QStringLiteral("right");
            for (int i = 0; i < CellsPerBoard; ++i) {
                const std::int16_t value = board[ColumnOf(i)][RowOf(i)];
                const CellImage& cell = form.board(id)->cell(i);
                const ScaledPicture* shown = cell.picture;
                if (value < CellEmpty || value > CellShot) {
                    return QStringLiteral("%1 cell %2 holds %3").arg(name).arg(i).arg(value);
                }
                if (shown != nullptr && shown != ship && shown != hit && shown != miss) {
                    return QStringLiteral("%1 cell %2 shows a copied picture").arg(name).arg(i);
                }
                if (value == CellShot && (!cell.locked || (shown != hit && shown != miss))) {
                    return QStringLiteral("fired-upon %1 cell %2 is open or shows no shot")
                        .arg(name)
                        .arg(i);
                }
                if (value != CellShot && (shown == hit || shown == miss)) {
                    return QStringLiteral("%1 cell %2 shows a shot it never took").arg(name).arg(i);
                }
                // Hidden fleets: the computer's while the game runs, and with
                // two players each fleet once its placement is over.
                const bool hidden =
                    id == BoardId::Board1
                        ? (!over && (game.InBattle == 1 || !twoPlayers || game.Turn != 2))
                        : (twoPlayers && !over && (game.InBattle == 1 || game.Turn == 2));
                if (hidden && shown == ship) {
                    return QStringLiteral("a hidden ship shows on %1 cell %2").arg(name).arg(i);
                }
            }
        }
        if (game.InBattle == 1 && (game.PlayerShips != CountCells(game.Board2, CellShip) ||
                                   game.EnemyShips != CountCells(game.Board1, CellShip))) {
            return QStringLiteral("a count disagrees with the ships left on its board");
        }
        return {};
    }

private slots:
    void randomClicking_data() { SoakSettings::AddSeedRows(); }

    void randomClicking()
    {
        QFETCH(quint64, seed);
        const int eventCount = SoakSettings::EventCount();
        FixedSeedRandom gameRandom(seed);
        Form1 form(gameRandom);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        WindowDriver driver(form);

        std::mt19937_64 events(seed);
        const auto below = [&events](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(events);
        };
        constexpr Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        int gamesEnded = 0;
        bool wasOver = false;

        // "設定" opens the modal dialog, chosen on purpose or hit by a press
        // anywhere in the window. Answer it as a user would: an option or
        // two, a key, then "閉じる" or the close box.
        int dialogsAnswered = 0;
        QTimer answerer;
        answerer.setInterval(0);
        connect(&answerer, &QTimer::timeout, &form, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            for (int clicks = below(3); clicks > 0; --clicks) {
                const QString option = below(2) == 0 ? QStringLiteral("TwoPlayerOpt_0")
                                                     : QStringLiteral("TwoPlayerOpt_1");
                QTest::mouseClick(dialog->findChild<QRadioButton*>(option), Qt::LeftButton);
            }
            if (below(4) == 0) {
                QTest::keyClick(dialog, below(2) == 0 ? Qt::Key_Escape : Qt::Key_Return);
            }
            if (below(2) == 0) {
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")),
                                  Qt::LeftButton);
            } else {
                QCloseEvent close;
                QApplication::sendEvent(dialog->windowHandle(), &close);
            }
            ++dialogsAnswered;
        });
        answerer.start();

        const QSize window = form.size();
        for (int event = 0; event < eventCount; ++event) {
            const int kind = below(200);
            if (kind == 0) {
                driver.Click("SetBtn");
            } else if (kind == 1) {
                driver.Click("StartBtn");
            } else if (below(8) == 0) {
                driver.Press(QPoint(below(window.width()), below(window.height())),
                             buttons[below(3)]);
            } else {
                // Any pixel of either board: cells, seams, margins and the
                // strips beside the grid.
                const BoardPicture* board =
                    form.board(below(2) == 0 ? BoardId::Board1 : BoardId::Board2);
                const QPoint at =
                    board->pos() + QPoint(below(board->width()), below(board->height()));
                driver.Press(at, buttons[below(3)]);
            }
            if (QApplication::activeModalWidget() != nullptr) {
                QFAIL(qPrintable(QStringLiteral("seed %1, event %2: the dialog stayed open")
                                     .arg(seed)
                                     .arg(event)));
            }
            const QString broken = BrokenInvariant(form);
            if (!broken.isEmpty()) {
                QFAIL(qPrintable(
                    QStringLiteral("seed %1, event %2: %3 (replay with ZANPORU_SOAK_SEED=%1 "
                                   "ZANPORU_SOAK_EVENTS=%4)")
                        .arg(seed)
                        .arg(event)
                        .arg(broken)
                        .arg(event + 1)));
            }
            const bool over = form.game().PlayerShips == 0 || form.game().EnemyShips == 0;
            gamesEnded += over && !wasOver;
            wasOver = over;
        }
        qInfo("seed %llu: %d events, %d games ended, %d dialogs answered", seed, eventCount,
              gamesEnded, dialogsAnswered);
        // The clicking must have reached the ends of games and the dialog, or
        // it proved little.
        if (eventCount >= 5000) {
            QVERIFY(dialogsAnswered > 0);
            QVERIFY2(gamesEnded >= 3,
                     qPrintable(QStringLiteral("only %1 games ended").arg(gamesEnded)));
        }
    }
};

QTEST_MAIN(TstSoak)
#include "tst_soak.moc"
