#include "BoardPicture.h"

#include "Accessibility.h"
#include "BoardKeyboard.h"
#include "Pictures.h"
#include "PlayArea.h"
#include "Twips.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Mouse buttons and modifier keys as the press handlers take them.
std::int16_t ButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

std::int16_t ShiftCode(Qt::KeyboardModifiers modifiers)
{
    std::int16_t code = 0;
    if (modifiers & Qt::ShiftModifier) {
        code |= 1;
    }
    if (modifiers & Qt::ControlModifier) {
        code |= 2;
    }
    if (modifiers & Qt::AltModifier) {
        code |= 4;
    }
    return code;
}

} // namespace

BoardPicture::BoardPicture(const ScaledPicture& grid, const QString& cellsName, QWidget* parent)
    : QWidget(parent), grid_(grid), cellsName_(cellsName)
{
    // A tab stop, but a mouse press never takes the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    keyboard_ = new BoardKeyboard(*this);
}

void BoardPicture::setCellPicture(int index, const ScaledPicture* picture)
{
    CellImage& shown = cells_.at(index);
    if (shown.picture == picture) {
        return;
    }
    shown.picture = picture;
    update(cellRect(index));
    Accessibility::CellChanged(*this, index);
}

void BoardPicture::setCellLocked(int index, bool locked)
{
    cells_.at(index).locked = locked;
}

QString BoardPicture::cellName(int index) const
{
    return QStringLiteral("%1_%2").arg(cellsName_).arg(index);
}

QRect BoardPicture::cellRect(int index)
{
    using namespace BoardGeometry;
    return {Px(CellLeft(index)), Px(CellTop(index)), Px(CellSize), Px(CellSize)};
}

int BoardPicture::focusedCell() const
{
    return keyboard_->focusedCell();
}

void BoardPicture::pressCell(int index)
{
    if (cell(index).locked) {
        return;
    }
    report(Qt::LeftButton, Qt::NoModifier, QPointF(cellRect(index).center()));
}

void BoardPicture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PlayArea::PaintBackdrop(painter, rect(), palette());
    grid_.paint(painter, QPoint(0, 0));
    // In index order, so that on a seam the later cell is drawn over the earlier.
    for (int i = 0; i < CellsPerBoard; ++i) {
        const QRect square = cellRect(i);
        if (cells_[i].picture != nullptr && event->region().intersects(square)) {
            cells_[i].picture->paint(painter, square.topLeft());
        }
    }
}

// A double click comes here too, as a second press.
void BoardPicture::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The pixel the pointer is on, as the window system would pick the
    // control under it.
    if (lockedCellAt(event->position().toPoint())) {
        return;
    }
    report(event->button(), event->modifiers(), event->position());
}

bool BoardPicture::lockedCellAt(QPoint at) const
{
    for (int i = 0; i < CellsPerBoard; ++i) {
        if (cells_[i].locked && cellRect(i).contains(at)) {
            return true;
        }
    }
    return false;
}

void BoardPicture::report(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF at)
{
    if (!onPress_) {
        return;
    }
    const QPointF twips = at * TwipsPerPixel;
    onPress_(ButtonCode(button), ShiftCode(modifiers), static_cast<float>(twips.x()),
             static_cast<float>(twips.y()));
}
