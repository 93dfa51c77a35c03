/*
 * Turns key presses on a board into moves of one focused cell and presses on it. An event filter
 * on the board catches focus and key events; arrows change the focused index, which then drives
 * both the frame widget and the report to screen readers. Space, Return and Enter hand that index
 * to the board. The filter and the frame are children of the board and are destroyed with it.
 */
#include "BoardKeyboard.h"

#include "Accessibility.h"
#include "BoardPicture.h"
#include "Match.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// The focus frame over the focused cell. It lies above the cell pictures and
// lets every press through to whatever is under it.
class CellFocusFrame final : public QWidget
{
public:
    explicit CellFocusFrame(BoardPicture& board) : QWidget(&board), board_(board)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionFocusRect option;
        option.initFrom(&board_);
        // Two pixels in on each side: a 40 by 40 cell gets a 36 by 36 frame.
        option.rect = rect().adjusted(2, 2, -2, -2);
        option.backgroundColor = board_.palette().color(QPalette::Window);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }

private:
    BoardPicture& board_;
};

} // namespace

BoardKeyboard::BoardKeyboard(BoardPicture& board)
    : QObject(&board), board_(board), frame_(new CellFocusFrame(board))
{
    board.installEventFilter(this);
}

bool BoardKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &board_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        showFrame();
        Accessibility::CellFocused(board_, focused_);
        // False passes the event on, so the board still does its own focus handling.
        return false;
    case QEvent::FocusOut:
        showFrame();
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // With a modifier held the key is meant for something else (Shift+Tab).
        if (key->modifiers() & ~Qt::KeypadModifier) {
            return false;
        }
        switch (key->key()) {
        case Qt::Key_Left:
            moveFocus(-1, 0);
            return true;
        case Qt::Key_Right:
            moveFocus(1, 0);
            return true;
        case Qt::Key_Up:
            moveFocus(0, -1);
            return true;
        case Qt::Key_Down:
            moveFocus(0, 1);
            return true;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Holding the key down presses once; the repeats are still consumed below.
            if (!key->isAutoRepeat()) {
                board_.pressCell(focused_);
            }
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

void BoardKeyboard::moveFocus(int columns, int rows)
{
    // Moving the cell focus is moving the focus with the keyboard, as Tab is.
    board_.window()->setAttribute(Qt::WA_KeyboardFocusChange);
    const int next = Match::CursorMoved(focused_, columns, rows);
    // An unchanged index is not reported again, but the frame is still refreshed, since this key
    // may be what first makes it visible.
    const bool moved = next != focused_;
    focused_ = next;
    showFrame();
    if (moved) {
        Accessibility::CellFocused(board_, focused_);
    }
}

void BoardKeyboard::showFrame()
{
    // The attribute belongs to the window, so focus gained by a mouse click alone does not bring
    // up the frame.
    const bool visible =
        board_.hasFocus() && board_.window()->testAttribute(Qt::WA_KeyboardFocusChange);
    if (visible) {
        frame_->setGeometry(BoardPicture::cellRect(focused_));
        frame_->raise();
    }
    frame_->setVisible(visible);
    frame_->update();
}
