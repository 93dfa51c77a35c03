#include "Pictures.h"

#include "PictureCheck.h"

#include <QHash>
#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Each file is decoded once in a run: a window made afresh shares the pixels
// of the one before.
QImage Decode(const QString& path)
{
    static QHash<QString, QImage> decoded;
    if (const auto found = decoded.constFind(path); found != decoded.constEnd()) {
        return *found;
    }
    QImage image = PictureCheck::Take(path);
    if (image.isNull()) {
        image = PictureCheck::Decode(path);
    }
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    decoded.insert(path, image);
    return image;
}

// The ratio as p / q with q at most 64: the usual screen ratios (1.25, 1.5,
// 1.75, 4 / 3) come out exact.
std::pair<qint64, qint64> NearFraction(qreal ratio)
{
    std::pair<qint64, qint64> best{qRound64(ratio), 1};
    qreal error = qAbs(ratio - qreal(best.first));
    for (qint64 q = 2; q <= 64 && error > 1e-9; ++q) {
        const qint64 p = qRound64(ratio * q);
        const qreal e = qAbs(ratio - qreal(p) / qreal(q));
        if (e < error) {
            best = {p, q};
            error = e;
        }
    }
    return best;
}

// For each output pixel along one axis, the input pixels it covers and by how
// much, in whole units: an input pixel is `in` units long, an output pixel
// `out`.
using Spans = std::vector<std::vector<std::pair<int, qint64>>>;

Spans Cover(int inCount, int outCount, qint64 in, qint64 out)
{
    Spans spans(outCount);
    for (int o = 0; o < outCount; ++o) {
        const qint64 from = o * out;
        const qint64 to = from + out;
        for (auto j = static_cast<int>(from / in); j < inCount && j * in < to; ++j) {
            const qint64 overlap = std::min(to, (j + 1) * in) - std::max(from, j * in);
            if (overlap > 0) {
                spans[o].emplace_back(j, overlap);
            }
        }
    }
    return spans;
}

} // namespace

ScaledPicture::ScaledPicture(const QString& name) : name_(name) {}

QImage ScaledPicture::Resample(const QImage& dense, qreal ratio)
{
    // A dense pixel is half a window pixel; a device pixel is 1 / ratio of
    // one. In units of 1 / (2 p) window pixels both are whole numbers.
    const auto [p, q] = NearFraction(ratio);
    const qint64 in = p;
    const qint64 out = 2 * q;
    const QImage source = dense.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto width = static_cast<int>((source.width() * in + out - 1) / out);
    const auto height = static_cast<int>((source.height() * in + out - 1) / out);
    const Spans across = Cover(source.width(), width, in, out);
    const Spans down = Cover(source.height(), height, in, out);

    // Across first, into sums of the four premultiplied channels...
    std::vector<qint64> rows(static_cast<size_t>(source.height()) * width * 4, 0);
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        qint64* sums = &rows[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            for (const auto& [j, weight] : across[x]) {
                const QRgb pixel = line[j];
                sums[4 * x] += qAlpha(pixel) * weight;
                sums[4 * x + 1] += qRed(pixel) * weight;
                sums[4 * x + 2] += qGreen(pixel) * weight;
                sums[4 * x + 3] += qBlue(pixel) * weight;
            }
        }
    }
    // ...then down, divided by the whole area of a device pixel. What lies
    // beyond the drawing counts as transparent.
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    const qint64 area = out * out;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            qint64 channel[4] = {0, 0, 0, 0};
            for (const auto& [j, weight] : down[y]) {
                const qint64* sums = &rows[(static_cast<size_t>(j) * width + x) * 4];
                for (int c = 0; c < 4; ++c) {
                    channel[c] += sums[c] * weight;
                }
            }
            int value[4];
            for (int c = 0; c < 4; ++c) {
                value[c] = static_cast<int>((channel[c] + area / 2) / area);
            }
            line[x] = qRgba(value[1], value[2], value[3], value[0]);
        }
    }
    return result;
}

const QImage& ScaledPicture::plain() const
{
    if (!plainDecoded_) {
        plain_ = Decode(QStringLiteral(":/assets/%1.gif").arg(name_));
        plainDecoded_ = true;
    }
    return plain_;
}

const QImage& ScaledPicture::dense() const
{
    if (!denseDecoded_) {
        dense_ = Decode(QStringLiteral(":/assets/%1@2x.gif").arg(name_));
        denseDecoded_ = true;
    }
    return dense_;
}

const QPixmap& ScaledPicture::forRatio(qreal ratio) const
{
    if (const auto found = byRatio_.find(ratio); found != byRatio_.end()) {
        return found->second;
    }
    QPixmap pixmap;
    if (ratio <= 1.0) {
        pixmap = QPixmap::fromImage(plain());
    } else {
        pixmap = QPixmap::fromImage(ratio == 2.0 ? dense() : Resample(dense(), ratio));
        pixmap.setDevicePixelRatio(ratio);
    }
    return byRatio_.emplace(ratio, std::move(pixmap)).first->second;
}

void ScaledPicture::paint(QPainter& painter, const QPoint& at) const
{
    painter.drawPixmap(at, forRatio(painter.device()->devicePixelRatioF()));
}

Pictures::Pictures()
    : pictures_{ScaledPicture(QStringLiteral("board")), ScaledPicture(QStringLiteral("figure")),
                ScaledPicture(QStringLiteral("ship")),  ScaledPicture(QStringLiteral("hit")),
                ScaledPicture(QStringLiteral("miss")),  ScaledPicture(QStringLiteral("banner"))}
{
}

QStringList Pictures::undecodable() const
{
    QStringList names;
    for (const ScaledPicture& picture : pictures_) {
        if (picture.isNull()) {
            names << picture.name();
        }
    }
    return names;
}
