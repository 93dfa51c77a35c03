// The window's pictures at the density of the screen: the plain drawing at
// 1, the dense one pixel for pixel at 2, and in between the dense one
// resampled to exactly the device pixels the picture covers, once per ratio.

#include "Pictures.h"

#include <QTest>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

class TstPictures : public QObject
{
    Q_OBJECT

private slots:
    void everyPictureDecodes();
    void renderingForRatio_data();
    void renderingForRatio();
    void gridLinesComeOutAlike_data();
    void gridLinesComeOutAlike();
};

void TstPictures::everyPictureDecodes()
{
    const Pictures pictures;
    QCOMPARE(pictures.undecodable(), QStringList());
    QCOMPARE(pictures[Pictures::Board].size(), QSize(266, 267));
    QCOMPARE(pictures[Pictures::Board].dense().size(), QSize(532, 534));
}

void TstPictures::renderingForRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("device"); // of the board
    QTest::newRow("1") << 1.0 << QSize(266, 267);
    QTest::newRow("1.25") << 1.25 << QSize(333, 334);
    QTest::newRow("1.5") << 1.5 << QSize(399, 401);
    QTest::newRow("1.75") << 1.75 << QSize(466, 468);
    QTest::newRow("2") << 2.0 << QSize(532, 534);
    QTest::newRow("3") << 3.0 << QSize(798, 801);
}

void TstPictures::renderingForRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(QSize, device);
    const Pictures pictures;
    const ScaledPicture& board = pictures[Pictures::Board];
    const QPixmap& shown = board.forRatio(ratio);
    QCOMPARE(shown.size(), device);
    QCOMPARE(shown.devicePixelRatio(), ratio);
    // Made once: asked again, the same rendering comes back.
    QCOMPARE(&board.forRatio(ratio), &shown);

    if (ratio == 1.0) {
        QCOMPARE(shown.toImage(), board.plain());
    } else if (ratio == 2.0) {
        QCOMPARE(shown.toImage(), board.dense());
    } else {
        // Nothing is lost, made up or moved from one colour to another: in
        // every picture, the ink of each channel of the dense drawing spread
        // over the device pixels (an orange ship stays orange).
        auto ink = [](const QImage& picture) {
            const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            std::array<double, 4> sums{};
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    sums[0] += qRed(pixel);
                    sums[1] += qGreen(pixel);
                    sums[2] += qBlue(pixel);
                    sums[3] += qAlpha(pixel);
                }
            }
            return sums;
        };
        for (int kind = 0; kind < Pictures::KindCount; ++kind) {
            const ScaledPicture& picture = pictures[static_cast<Pictures::Kind>(kind)];
            const auto dense = ink(picture.dense());
            const auto resampled = ink(picture.forRatio(ratio).toImage());
            for (int channel = 0; channel < 4; ++channel) {
                const double expected = dense[channel] * ratio * ratio / 4;
                QVERIFY2(std::abs(resampled[channel] - expected) <= 0.01 * expected + 255,
                         qPrintable(u"%1, %2: %3 instead of %4"_s.arg(picture.name())
                                        .arg(u"RGBA"_s[channel])
                                        .arg(resampled[channel])
                                        .arg(expected)));
            }
        }
    }
}

void TstPictures::gridLinesComeOutAlike_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("1.75") << 1.75;
}

// Every inner line of the resampled grid is the same run of device pixels,
// read across it anywhere along it.
void TstPictures::gridLinesComeOutAlike()
{
    QFETCH(qreal, ratio);
    const QImage grid = ScaledPicture::Resample(Pictures()[Pictures::Board].dense(), ratio);
    auto run = [&](bool across, int line, int at) {
        QList<QRgb> pixels;
        const int start =
            static_cast<int>(std::floor((across ? 24 : 25) * ratio + 40 * line * ratio));
        for (int d = -2; d <= 4; ++d) {
            pixels << (across ? grid.pixel(start + d, at) : grid.pixel(at, start + d));
        }
        return pixels;
    };
    const auto first = [&](bool across) {
        return run(across, 1, static_cast<int>(std::floor(45 * ratio)));
    };
    for (const bool across : {true, false}) {
        QVERIFY(first(across).contains(qRgba(0, 0, 0, 0)));
        for (int line = 1; line <= 5; ++line) {
            for (int square = 0; square < 6; ++square) {
                const int at = static_cast<int>(std::floor((45 + 40 * square) * ratio));
                QCOMPARE(run(across, line, at), first(across));
            }
        }
    }
}

QTEST_MAIN(TstPictures)
#include "tst_pictures.moc"
