#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <map>

class QPainter;
class QPoint;

// One of the window's pictures, drawn twice: at its plain size, and at twice
// that for screens of twice the density. Painted at a device pixel ratio of 1
// it is the plain picture, at 2 the dense one pixel for pixel, and at any
// other ratio the dense one resampled to exactly the device pixels the
// picture covers there. That rendering is made the first time a ratio is
// asked for and kept, so a picture shown by many cells is resampled once.
class ScaledPicture
{
public:
    // The drawings ":/assets/NAME.gif" and ":/assets/NAME@2x.gif", each
    // decoded when first asked for: by then the start-up check has usually
    // decoded it already, on its own thread.
    explicit ScaledPicture(const QString& name);

    const QString& name() const { return name_; }
    // True when either drawing could not be decoded.
    bool isNull() const { return plain().isNull() || dense().isNull(); }
    // The size in the window's own (device independent) pixels.
    QSize size() const { return plain().size(); }
    const QImage& plain() const;
    // A screen of plain density never needs it.
    const QImage& dense() const;

    // The pixmap to paint on a device of that ratio; its own ratio is set so
    // that it covers size() in the window's pixels.
    const QPixmap& forRatio(qreal ratio) const;
    // Paints the picture with its top-left corner at `at`, for the painter's
    // device.
    void paint(QPainter& painter, const QPoint& at) const;

    // The dense drawing resampled to a ratio: every device pixel is the
    // average of the part of the dense drawing it covers. The ratio is taken
    // as a fraction of small whole numbers, so pixels that lie the same way
    // on the drawing come out the same everywhere in the picture.
    static QImage Resample(const QImage& dense, qreal ratio);

private:
    QString name_;
    mutable QImage plain_;
    mutable bool plainDecoded_ = false;
    mutable QImage dense_;
    mutable bool denseDecoded_ = false;
    mutable std::map<qreal, QPixmap> byRatio_;
};

// Every picture of the window, each decoded once and shared by every control
// that shows it.
class Pictures
{
public:
    enum Kind
    {
        Board,
        Figure,
        Ship,
        Hit,
        Miss,
        Banner,
        KindCount
    };

    Pictures();

    const ScaledPicture& operator[](Kind kind) const { return pictures_.at(kind); }
    // The names of the pictures that could not be decoded, empty when all
    // could.
    QStringList undecodable() const;

private:
    std::array<ScaledPicture, KindCount> pictures_;
};
