#include "PlayArea.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel)
{
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(QColor colour)
{
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) +
           0.0722 * Linear(colour.blue());
}

// The darkest and the lightest ink of the pictures' lines: the frame and the
// outlines, and the inner grid lines.
constexpr QColor DarkestInk(0, 0, 0);
constexpr QColor LightestLineInk(128, 128, 128);
// Fusion's standard window colour, which the pictures were drawn against.
constexpr QColor LightBackdrop(239, 239, 239);
constexpr double LineContrast = 3.0;

} // namespace

namespace PlayArea {

double ContrastRatio(QColor a, QColor b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Backdrop(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    if (ContrastRatio(window, DarkestInk) >= LineContrast &&
        ContrastRatio(window, LightestLineInk) >= LineContrast) {
        return window;
    }
    return LightBackdrop;
}

void PaintBackdrop(QPainter& painter, const QRect& area, const QPalette& palette)
{
    const QColor backdrop = Backdrop(palette);
    if (backdrop != palette.color(QPalette::Window)) {
        painter.fillRect(area, backdrop);
    }
}

} // namespace PlayArea
