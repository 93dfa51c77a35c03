/*
 * Paints the frame first, then the backdrop within the contents only, so the frame stays visible,
 * and the picture on top.
 */
#include "PictureLabel.h"

#include "Pictures.h"
#include "PlayArea.h"

#include <QPainter>

PictureLabel::PictureLabel(const ScaledPicture& picture, QWidget* parent)
    : QLabel(parent), picture_(picture)
{
}

void PictureLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    PlayArea::PaintBackdrop(painter, contentsRect(), palette());
    picture_.paint(painter, contentsRect().topLeft());
}
