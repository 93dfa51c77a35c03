// How long the main window takes to build and draw its first frame, next to a
// bare window of the same size, and what one shot of a game costs.

#include "BoardPicture.h"
#include "Form1.h"
#include "GlobalVariables.h"
#include "RandomSource.h"

#include <QTest>
#include <QWidget>

class BenchWindow : public QObject
{
    Q_OBJECT

private slots:
    void bareWindow()
    {
        QBENCHMARK
        {
            QWidget window;
            window.setFixedSize(657, 443);
            window.grab();
        }
    }

    void mainWindow()
    {
        ClockSeededRandom random;
        QBENCHMARK
        {
            Form1 window(random);
            window.grab();
        }
    }

    // A whole restart: 72 cells blanked and unlocked, both labels rewritten.
    void restart()
    {
        ClockSeededRandom random;
        Form1 window(random);
        auto* restart = window.findChild<QWidget*>(QStringLiteral("StartBtn"));
        QBENCHMARK
        {
            QTest::mouseClick(restart, Qt::LeftButton);
        }
    }
};

QTEST_MAIN(BenchWindow)
#include "bench_window.moc"
