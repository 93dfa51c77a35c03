#pragma once

#include "Board.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class BoardKeyboard;
class CellImage;
class ScaledPicture;

// A board: the grid picture at its natural size in the top-left corner and
// 36 cell images over its squares. A press that no locked cell takes is
// reported with the button, the modifier keys and its position in twips.
// The board is one tab stop; the keyboard presses its cells (BoardKeyboard).
class BoardPicture final : public QWidget
{
    Q_OBJECT

public:
    using PressHandler =
        std::function<void(std::int16_t button, std::int16_t shift, float x, float y)>;

    BoardPicture(const ScaledPicture& grid, const QString& namePrefix, QWidget* parent = nullptr);

    void setPressHandler(PressHandler handler) { onPress_ = std::move(handler); }
    CellImage* cell(int index) const { return cells_.at(index); }

    // What a left-button press on the centre of the cell does: a locked cell
    // swallows it, an unlocked one passes it to the press handler.
    void pressCell(int index);
    int focusedCell() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void report(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF at);

    const ScaledPicture& grid_;
    std::array<CellImage*, CellsPerBoard> cells_{};
    PressHandler onPress_;
    BoardKeyboard* keyboard_ = nullptr;
};
