#include "BoardPicture.h"

#include "BoardKeyboard.h"
#include "CellImage.h"
#include "Pictures.h"
#include "Twips.h"

#include <QMouseEvent>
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

BoardPicture::BoardPicture(const ScaledPicture& grid, const QString& namePrefix, QWidget* parent)
    : QWidget(parent), grid_(grid)
{
    for (int i = 0; i < CellsPerBoard; ++i) {
        auto* cell = new CellImage(this);
        cell->setObjectName(QStringLiteral("%1_%2").arg(namePrefix).arg(i));
        cell->setGeometry(Px(360 + 600 * ColumnOf(i)), Px(360 + 600 * RowOf(i)), Px(615), Px(615));
        cells_[i] = cell;
    }
    // A tab stop, but a mouse press never takes the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    keyboard_ = new BoardKeyboard(*this);
}

int BoardPicture::focusedCell() const
{
    return keyboard_->focusedCell();
}

void BoardPicture::pressCell(int index)
{
    const CellImage* target = cell(index);
    if (target->isLocked()) {
        return;
    }
    report(Qt::LeftButton, Qt::NoModifier, QPointF(target->geometry().center()));
}

void BoardPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    grid_.paint(painter, QPoint(0, 0));
}

void BoardPicture::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    report(event->button(), event->modifiers(), event->position());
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
