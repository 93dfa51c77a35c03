// Thousands of random presses on the real window, in both modes, with
// restarts thrown in; after every event the game's state and what the window
// shows must still agree with each other.

#include "BoardPicture.h"
#include "CellImage.h"
#include "Dialog.h"
#include "Form1.h"
#include "GlobalVariables.h"
#include "RandomSource.h"
#include "WindowDriver.h"

#include <QApplication>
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
        const QPixmap* ship = form.sharedPicture(CellPicture::Ship);
        const QPixmap* hit = form.sharedPicture(CellPicture::Hit);
        const QPixmap* miss = form.sharedPicture(CellPicture::Miss);
        const bool twoPlayers = TwoPlayerMode != 0;
        const bool over = game.PlayerShips == 0 || game.EnemyShips == 0;

        for (const BoardId id : {BoardId::Board1, BoardId::Board2}) {
            const Board& board = id == BoardId::Board1 ? game.Board1 : game.Board2;
            const QString name =
                id == BoardId::Board1 ? QStringLiteral("left") : QStringLiteral("right");
            for (int i = 0; i < CellsPerBoard; ++i) {
                const std::int16_t value = board[ColumnOf(i)][RowOf(i)];
                const CellImage* cell = form.board(id)->cell(i);
                const QPixmap* shown = cell->picture();
                if (value < CellEmpty || value > CellShot) {
                    return QStringLiteral("%1 cell %2 holds %3").arg(name).arg(i).arg(value);
                }
                if (shown != nullptr && shown != ship && shown != hit && shown != miss) {
                    return QStringLiteral("%1 cell %2 shows a copied picture").arg(name).arg(i);
                }
                if (value == CellShot && (!cell->isLocked() || (shown != hit && shown != miss))) {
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
    void randomClicking_data()
    {
        QTest::addColumn<quint64>("seed");
        for (const quint64 seed : {1u, 2u, 3u, 4u}) {
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
        }
    }

    void randomClicking()
    {
        QFETCH(quint64, seed);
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

        // A press that lands on "設定" opens the modal dialog; answer it with a
        // random choice and a close, as a user would.
        int dialogsAnswered = 0;
        QTimer answerer;
        answerer.setInterval(0);
        connect(&answerer, &QTimer::timeout, &form, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            const QString option =
                below(2) == 0 ? QStringLiteral("TwoPlayerOpt_0") : QStringLiteral("TwoPlayerOpt_1");
            QTest::mouseClick(dialog->findChild<QRadioButton*>(option), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")),
                              Qt::LeftButton);
            ++dialogsAnswered;
        });
        answerer.start();

        for (int event = 0; event < 5000; ++event) {
            const int kind = below(200);
            if (kind == 0) {
                // What closing the settings dialog does: a mode, then a new game.
                TwoPlayerMode = static_cast<std::int16_t>(below(2));
                driver.Click("StartBtn");
            } else if (kind == 1) {
                driver.Click("StartBtn");
            } else {
                // Mostly on the cells, sometimes anywhere in the window.
                const BoardId board = below(2) == 0 ? BoardId::Board1 : BoardId::Board2;
                const QPoint at = below(8) == 0 ? QPoint(below(657), below(443))
                                                : driver.CellCentre(board, below(6), below(6)) +
                                                      QPoint(below(41) - 20, below(41) - 20);
                driver.Press(at, buttons[below(3)]);
            }
            const QString broken = BrokenInvariant(form);
            QVERIFY2(broken.isEmpty(),
                     qPrintable(QStringLiteral("after event %1: %2").arg(event).arg(broken)));
            const bool over = form.game().PlayerShips == 0 || form.game().EnemyShips == 0;
            gamesEnded += over && !wasOver;
            wasOver = over;
        }
        QVERIFY(dialogsAnswered > 0);
        // The clicking must have reached the ends of games, or it proved little.
        QVERIFY2(gamesEnded >= 3,
                 qPrintable(QStringLiteral("only %1 games ended").arg(gamesEnded)));
    }
};

QTEST_MAIN(TstSoak)
#include "tst_soak.moc"
