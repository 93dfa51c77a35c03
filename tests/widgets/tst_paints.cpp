// What a press costs on screen: only what changed is painted, and a restart,
// which blanks all 72 cells one call at a time, paints each board once rather
// than once per cell.

#include "BoardPicture.h"
#include "Form1.h"
#include "ScriptedRandom.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QHash>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <memory>

namespace {

// Counts the paint events of every widget of a window, and what they covered
// in the window's coordinates.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget& window) : window_(window)
    {
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            widget->installEventFilter(this);
        }
        window.installEventFilter(this);
    }

    // Lets the window paint what is pending, then forgets it.
    void Settle()
    {
        Flush();
        paints_.clear();
        regions_.clear();
    }

    void Flush()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    int Paints(const QWidget* widget) const { return paints_.value(widget); }
    QRegion Painted(const QWidget* widget) const { return regions_.value(widget); }
    QList<const QWidget*> PaintedWidgets() const { return paints_.keys(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto* widget = static_cast<QWidget*>(watched);
            ++paints_[widget];
            const QRegion region = static_cast<QPaintEvent*>(event)->region().translated(
                widget->mapTo(&window_, QPoint(0, 0)));
            regions_[widget] += region;
        }
        return false;
    }

private:
    QWidget& window_;
    QHash<const QWidget*, int> paints_;
    QHash<const QWidget*, QRegion> regions_;
};

} // namespace

class TstPaints : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedRandom> random_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<WindowDriver> driver_;
    std::unique_ptr<PaintCounter> counter_;

    void Open()
    {
        random_ = std::make_unique<ScriptedRandom>();
        form_ = std::make_unique<Form1>(*random_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        driver_ = std::make_unique<WindowDriver>(*form_);
        counter_ = std::make_unique<PaintCounter>(*form_);
        counter_->Settle();
    }

private slots:
    void cleanup()
    {
        counter_.reset();
        driver_.reset();
        form_.reset();
    }

    // A placement changes one cell's picture, and nothing else on screen
    // while ships remain to be placed.
    void placementPaintsItsCellOnly()
    {
        Open();
        const BoardPicture* board = form_->board(BoardId::Board2);
        const QRect square = BoardPicture::cellRect(CellIndex(2, 3))
                                 .translated(board->mapTo(form_.get(), QPoint(0, 0)));
        driver_->PressCell(BoardId::Board2, 2, 3);
        counter_->Flush();

        QCOMPARE(counter_->Paints(board), 1);
        QCOMPARE(counter_->Painted(board), QRegion(square));
        for (const QWidget* widget : counter_->PaintedWidgets()) {
            const QRegion outside = counter_->Painted(widget) - QRegion(square);
            QVERIFY2(outside.isEmpty(),
                     qPrintable(
                         QStringLiteral("%1 painted outside the cell").arg(widget->objectName())));
        }
    }

    // A restart after a game: both boards full of pictures become blank in
    // 72 calls, and each board is painted once for all of them.
    void restartPaintsEachBoardOnce()
    {
        Open();
        random_->AppendCell(0, 0);
        random_->AppendCell(0, 1);
        random_->AppendCell(0, 2);
        for (int row = 0; row < 3; ++row) {
            driver_->PressCell(BoardId::Board2, row, row);
        }
        for (int col = 0; col < 6; ++col) {
            random_->AppendCell(col, 5);
            driver_->PressCell(BoardId::Board1, col, 4);
        }
        // The keyboard focus leaving a board repaints it too: move it first.
        form_->findChild<QWidget*>(QStringLiteral("StartBtn"))->setFocus();
        counter_->Settle();

        driver_->Click("StartBtn");
        counter_->Flush();
        for (const BoardId id : {BoardId::Board1, BoardId::Board2}) {
            QCOMPARE(counter_->Paints(form_->board(id)), 1);
        }
    }
};

QTEST_MAIN(TstPaints)
#include "tst_paints.moc"
