// What one press costs in the real window on Qt's offscreen platform: the
// handling alone (the event delivered, the game's move made, the cells and
// labels told), and the handling with the repaint that follows. Medians over
// many presses, in milliseconds.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_presses [REPEATS]

#include "BoardPicture.h"
#include "Form1.h"
#include "GlobalVariables.h"
#include "RandomSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class Presser
{
public:
    explicit Presser(Form1& form) : form_(form) {}

    // A left-button press and release at a point of the window, delivered to
    // whichever widget takes presses there, as Qt routes a real one.
    void Press(QPoint at)
    {
        QWidget* target = form_.childAt(at);
        target = target != nullptr ? target : &form_;
        const QPointF local = target->mapFrom(&form_, at);
        const QPointF global = form_.mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    void PressCell(BoardId board, int col, int row)
    {
        Press(form_.board(board)->pos() + QPoint(24 + 40 * col + 20, 24 + 40 * row + 20));
    }

    void Restart()
    {
        Press(form_.findChild<QPushButton*>(QStringLiteral("StartBtn"))->geometry().center());
    }

    // The first cell of the left board not yet fired upon.
    bool ShootNext()
    {
        for (int i = 0; i < CellsPerBoard; ++i) {
            if (!form_.board(BoardId::Board1)->cell(i).locked) {
                PressCell(BoardId::Board1, ColumnOf(i), RowOf(i));
                return true;
            }
        }
        return false;
    }

    bool Over() const { return form_.game().PlayerShips == 0 || form_.game().EnemyShips == 0; }

private:
    Form1& form_;
};

void Repaint()
{
    QCoreApplication::sendPostedEvents();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `act` after `prepare`, alone and with the repaint that follows.
void Measure(const char* what, int repeats, const std::function<void()>& prepare,
             const std::function<void()>& act)
{
    std::vector<double> handled;
    std::vector<double> painted;
    QElapsedTimer timer;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        Repaint();
        timer.start();
        act();
        const qint64 handling = timer.nsecsElapsed();
        Repaint();
        const qint64 total = timer.nsecsElapsed();
        handled.push_back(handling / 1e6);
        painted.push_back(total / 1e6);
    }
    std::printf("%-28s handled %8.4f ms   with repaint %8.4f ms\n", what, Median(handled),
                Median(painted));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    ClockSeededRandom random;
    Form1 form(random);
    form.show();
    while (!form.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    Repaint();
    Presser presser(form);
    const auto placeFleet = [&presser] {
        presser.Restart();
        for (int i = 0; i < 3; ++i) {
            presser.PressCell(BoardId::Board2, i, i);
        }
    };

    std::printf("medians of %d presses each, offscreen, %s\n", repeats,
                qPrintable(QApplication::platformName()));
    Measure(
        "one placement", repeats, [&presser] { presser.Restart(); },
        [&presser] { presser.PressCell(BoardId::Board2, 2, 3); });
    Measure("one shot and its reply", repeats, placeFleet, [&presser] { presser.ShootNext(); });
    Measure(
        "one restart", repeats,
        [&] {
            placeFleet();
            for (int i = 0; i < 4; ++i) {
                presser.ShootNext();
            }
        },
        [&presser] { presser.Restart(); });
    // A whole game: its handling alone, then with every press repainted as
    // it happens, which is what a player sees.
    const auto wholeGame = [&presser](bool repaintEach) {
        presser.Restart();
        Repaint();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 3; ++i) {
            presser.PressCell(BoardId::Board2, i, i);
            if (repaintEach) {
                Repaint();
            }
        }
        while (!presser.Over() && presser.ShootNext()) {
            if (repaintEach) {
                Repaint();
            }
        }
        return timer.nsecsElapsed() / 1e6;
    };
    std::vector<double> handled;
    std::vector<double> painted;
    for (int i = 0; i < std::max(1, repeats / 20); ++i) {
        handled.push_back(wholeGame(false));
        painted.push_back(wholeGame(true));
    }
    std::printf("%-28s handled %8.4f ms   with repaints %7.4f ms\n", "one whole game",
                Median(handled), Median(painted));
    return 0;
}
