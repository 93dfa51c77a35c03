#include "CellImage.h"

#include "Accessibility.h"
#include "Pictures.h"

#include <QMouseEvent>
#include <QPainter>

CellImage::CellImage(QWidget* parent) : QWidget(parent)
{
    setLocked(true);
}

void CellImage::setPicture(const ScaledPicture* picture)
{
    if (picture_ == picture) {
        return;
    }
    picture_ = picture;
    update();
    Accessibility::CellChanged(this);
}

void CellImage::setLocked(bool locked)
{
    locked_ = locked;
    setAttribute(Qt::WA_TransparentForMouseEvents, !locked);
}

void CellImage::paintEvent(QPaintEvent*)
{
    if (picture_ == nullptr) {
        return; // the board's grid shows through
    }
    QPainter painter(this);
    picture_->paint(painter, QPoint(0, 0));
}

// A locked cell has no handler: it takes the press so the board never sees it.
void CellImage::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CellImage::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CellImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
