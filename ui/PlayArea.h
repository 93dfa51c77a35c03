#pragma once

#include <QColor>

class QPainter;
class QPalette;
class QRect;

// What the boards, the figures and the banner are drawn on. Their pictures
// were drawn for a light window: black frames and lines, mid-grey grid lines
// and thin letters and digits. On a dark or black desktop palette those would
// all but vanish (black on black is 1:1), so there the play area keeps a
// light backdrop of its own, the light grey of the toolkit's standard
// palette, against which every line stands out as on a light desktop. On a
// light palette nothing changes: the window's own colour shows through.
namespace PlayArea {

// The contrast ratio of two colours, as the web's accessibility guidelines
// count it: from 1 (the same) to 21 (black on white).
double ContrastRatio(QColor a, QColor b);

// The window's colour where the pictures' black and mid-grey lines both
// stand out against it by 3:1 or more, otherwise the light backdrop.
QColor Backdrop(const QPalette& palette);

// Fills area with the backdrop where it is not the window's own colour.
void PaintBackdrop(QPainter& painter, const QRect& area, const QPalette& palette);

} // namespace PlayArea
