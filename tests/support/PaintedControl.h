#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <algorithm>

// The paper a control is painted on by itself.
inline const QColor Paper(255, 255, 255);

// The control painted on its own, over white paper.
inline QImage Paint(QWidget& control)
{
    QImage image(control.size(), QImage::Format_RGB32);
    image.fill(Paper);
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The smallest rectangle holding every pixel in which the two pictures differ.
inline QRect Difference(const QImage& a, const QImage& b)
{
    QRect ink;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}
