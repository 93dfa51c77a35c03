#pragma once

#include <QObject>

class BoardPicture;
class QWidget;

// Keyboard play on one board. The board is a single tab stop; within it one
// cell has the focus, which the arrow keys move and Space or Enter presses as
// the left button on its centre would. The cell is framed the way the style
// frames a focused button: only once the focus has been moved with the
// keyboard, so the window looks the same as ever under the mouse.
class BoardKeyboard final : public QObject
{
    Q_OBJECT

public:
    explicit BoardKeyboard(BoardPicture& board);

    int focusedCell() const { return focused_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveFocus(int columns, int rows);
    void showFrame();

    BoardPicture& board_;
    QWidget* frame_ = nullptr;
    int focused_ = 0; // the cell index, top-left at first
};
