#pragma once

#include "BoardPicture.h"
#include "Form1.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

// Presses the main window as a user would: mouse events go to the window
// itself and Qt routes them to whichever widget lies under the pointer, so a
// locked cell swallows the press exactly as on screen.
class WindowDriver
{
public:
    explicit WindowDriver(Form1& form) : form_(form) {}

    // The point of the window (in pixels) over the centre of a cell.
    QPoint CellCentre(BoardId board, int col, int row) const
    {
        const QPoint origin = form_.board(board)->pos();
        return origin + QPoint(24 + 40 * col + 20, 24 + 40 * row + 20);
    }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(form_.windowHandle(), button, modifiers, at);
    }

    void PressCell(BoardId board, int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(CellCentre(board, col, row), button);
    }

    void Click(const char* buttonName)
    {
        auto* button = form_.findChild<QPushButton*>(QString::fromLatin1(buttonName));
        Press(button->geometry().center());
    }

    QString Caption(const char* labelName) const
    {
        return form_.findChild<QLabel*>(QString::fromLatin1(labelName))->text();
    }

    const ScaledPicture* Shown(BoardId board, int col, int row) const
    {
        return form_.board(board)->cell(CellIndex(col, row)).picture;
    }

private:
    Form1& form_;
};
