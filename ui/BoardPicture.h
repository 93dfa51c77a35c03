#pragma once

#include "Board.h"
#include "CellImage.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class BoardKeyboard;
class ScaledPicture;

// A board: the grid picture at its natural size in the top-left corner and,
// over its squares, the 36 cell images, which the board draws itself. A press
// that no locked cell takes is reported with the button, the modifier keys and
// its position in twips. The board is one tab stop; the keyboard presses its
// cells (BoardKeyboard).
class BoardPicture final : public QWidget
{
    Q_OBJECT

public:
    using PressHandler =
        std::function<void(std::int16_t button, std::int16_t shift, float x, float y)>;

    // The cell images are called after cellsName: "img_b1_0" .. "img_b1_35".
    BoardPicture(const ScaledPicture& grid, const QString& cellsName, QWidget* parent = nullptr);

    void setPressHandler(PressHandler handler) { onPress_ = std::move(handler); }

    const CellImage& cell(int index) const { return cells_.at(index); }
    void setCellPicture(int index, const ScaledPicture* picture);
    void setCellLocked(int index, bool locked);
    QString cellName(int index) const;
    // The square of a cell image in the board. Neighbouring squares share a
    // one-pixel seam, where the cell with the higher index is drawn.
    static QRect cellRect(int index);

    // What a left-button press on the centre of the cell does: a locked cell
    // swallows it, an unlocked one passes it to the press handler.
    void pressCell(int index);
    int focusedCell() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool lockedCellAt(QPoint at) const;
    void report(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF at);

    const ScaledPicture& grid_;
    const QString cellsName_;
    std::array<CellImage, CellsPerBoard> cells_{};
    PressHandler onPress_;
    BoardKeyboard* keyboard_ = nullptr;
};
