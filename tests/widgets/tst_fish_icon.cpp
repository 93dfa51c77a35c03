// The icon the window offers the window manager: the 32 x 32 icon file
// itself, and the fish drawn at each other size of the icon theme, so that a
// task switcher never has to enlarge the small one.

#include "FishIcon.h"
#include "Form1.h"
#include "ScriptedRandom.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QtTest>

namespace {

// A pixmap keeps its pixels premultiplied: compared so, the smooth edges of
// the larger fish match to the bit.
QImage Premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TstFishIcon : public QObject
{
    Q_OBJECT

private slots:
    void offersEverySize_data();
    void offersEverySize();
    void iconFileComesFirst();
    void windowOffersTheLargeFish();
};

void TstFishIcon::offersEverySize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("picture");
    for (const int size : {16, 22, 24, 48, 64, 128, 256}) {
        QTest::addRow("%d", size) << size << QStringLiteral(":/assets/fish-%1.png").arg(size);
    }
    QTest::addRow("32") << 32 << QStringLiteral(":/assets/fish.ico");
}

void TstFishIcon::offersEverySize()
{
    QFETCH(int, size);
    QFETCH(QString, picture);
    const QIcon icon = FishIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));

    // Asked for exactly this size, the icon hands out that picture unscaled.
    const QImage shown = icon.pixmap(QSize(size, size), 1.0).toImage();
    const QImage drawn(picture);
    QVERIFY2(!drawn.isNull(), qPrintable(picture + QStringLiteral(" is not in the resources")));
    QCOMPARE(drawn.size(), QSize(size, size));
    QCOMPARE(shown.size(), QSize(size, size));
    QCOMPARE(Premultiplied(shown), Premultiplied(drawn));
}

void TstFishIcon::iconFileComesFirst()
{
    // Whatever asks for "the" icon without a size gets the 32 x 32 icon file.
    const QList<QSize> sizes = FishIcon().availableSizes();
    QCOMPARE(sizes.value(0), QSize(32, 32));
    QCOMPARE(sizes.size(), 8);
}

void TstFishIcon::windowOffersTheLargeFish()
{
    // The window starts with the title-bar sizes and is given the large fish
    // once its first frame is painted.
    ScriptedRandom random;
    Form1 form(random);
    QList<QSize> sizes = form.windowIcon().availableSizes();
    QCOMPARE(sizes.value(0), QSize(32, 32));
    QVERIFY(!sizes.contains(QSize(256, 256)));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(form.windowIcon().availableSizes().contains(QSize(256, 256)));
    sizes = form.windowIcon().availableSizes();
    QCOMPARE(sizes.value(0), QSize(32, 32));
    QCOMPARE(sizes.size(), 8);
}

QTEST_MAIN(TstFishIcon)
#include "tst_fish_icon.moc"
