// The window under the desktop's palette, light, dark or black high
// contrast, as a user sees it: measured on a picture of the whole window,
// every grid line, the frame, the letters and digits, the figures' outlines
// and the banner's lettering stand out from what lies behind them by 3:1 at
// least, and every text by 4.5:1. Where the window's own colour lets the
// pictures' black and mid-grey lines stand out by 3:1, the play area shows
// it, as it always has; elsewhere it shows the light backdrop.

#include "Form1.h"
#include "Pictures.h"
#include "ScriptedRandom.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

double Linear(int channel)
{
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// As the web's accessibility guidelines count it, 1 to 21.
double Contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of an area of the picture stand out from `behind` by `ratio`.
int Standing(const QImage& shot, const QRect& area, QColor behind, double ratio)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += Contrast(shot.pixelColor(x, y), behind) >= ratio ? 1 : 0;
        }
    }
    return count;
}

// The share of a picture's own pixels in an area of it (those that `ink`
// picks) that stand out on the screen from `behind` by `ratio`; the picture
// lies at `at` in the shot.
template <typename Ink>
double InkStanding(const QImage& shot, QPoint at, const QImage& picture, const QRect& area, Ink ink,
                   QColor behind, double ratio)
{
    int inked = 0;
    int standing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (ink(picture.pixelColor(x, y))) {
                ++inked;
                standing += Contrast(shot.pixelColor(at + QPoint(x, y)), behind) >= ratio ? 1 : 0;
            }
        }
    }
    return inked == 0 ? 0.0 : double(standing) / inked;
}

bool Opaque(QColor c)
{
    return c.alpha() > 0;
}

bool Black(QColor c)
{
    return c.alpha() > 0 && c.red() == 0 && c.green() == 0 && c.blue() == 0;
}

// The strongest contrast against `behind` across a line, within `across`
// pixels either side of a point.
double LineContrast(const QImage& shot, QPoint at, QPoint step, int across, QColor behind)
{
    double best = 1;
    for (int i = -across; i <= across; ++i) {
        best = std::max(best, Contrast(shot.pixelColor(at + i * step), behind));
    }
    return best;
}

QPalette Palette(std::initializer_list<std::pair<QPalette::ColorRole, const char*>> roles)
{
    QPalette palette;
    for (const auto& [role, colour] : roles) {
        palette.setColor(QPalette::All, role, QColor(QString::fromLatin1(colour)));
    }
    return palette;
}

// A desktop scheme of a window colour, a button colour and one for all texts.
QPalette Plain(QColor window, QColor button, QColor text)
{
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::All, QPalette::Window, window);
    palette.setColor(QPalette::All, QPalette::Base, window);
    palette.setColor(QPalette::All, QPalette::Button, button);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::All, role, text);
    }
    return palette;
}

// The boards' origins in the window, and the other pictures' places.
constexpr QPoint Boards[] = {{24, 16}, {344, 144}};
constexpr QRect Figures[] = {{344, 48, 73, 73}, {24, 336, 73, 73}};
constexpr QRect Banner(488, 8, 152, 23);
constexpr QRect LabelR(424, 72, 136, 49); // the part the buttons leave uncovered
constexpr QRect Buttons[] = {{560, 48, 81, 33}, {560, 88, 81, 33}};

} // namespace

class TstPalettes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void legible_data();
    void legible();
};

void TstPalettes::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TstPalettes::cleanup()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TstPalettes::legible_data()
{
    QTest::addColumn<QPalette>("palette");
    // Whether the window's own colour shows behind the pictures: otherwise
    // the light backdrop does.
    QTest::addColumn<bool>("kept");

    QTest::newRow("standard light") << QApplication::style()->standardPalette() << true;
    // The colours of qt6ct's "darker" scheme.
    QTest::newRow("dark") << Palette({{QPalette::WindowText, "#ffffff"},
                                      {QPalette::Button, "#424245"},
                                      {QPalette::Light, "#979797"},
                                      {QPalette::Midlight, "#5e5c5b"},
                                      {QPalette::Dark, "#302f2e"},
                                      {QPalette::Mid, "#4a4947"},
                                      {QPalette::Text, "#ffffff"},
                                      {QPalette::ButtonText, "#ffffff"},
                                      {QPalette::Base, "#3d3d3d"},
                                      {QPalette::Window, "#222020"},
                                      {QPalette::Shadow, "#e7e4e0"},
                                      {QPalette::Highlight, "#12608a"},
                                      {QPalette::HighlightedText, "#f9f9f9"}})
                          << false;
    QTest::newRow("black high contrast") << Palette({{QPalette::WindowText, "#ffffff"},
                                                     {QPalette::Button, "#000000"},
                                                     {QPalette::Light, "#ffffff"},
                                                     {QPalette::Midlight, "#c0c0c0"},
                                                     {QPalette::Dark, "#808080"},
                                                     {QPalette::Mid, "#808080"},
                                                     {QPalette::Text, "#ffffff"},
                                                     {QPalette::ButtonText, "#ffffff"},
                                                     {QPalette::Base, "#000000"},
                                                     {QPalette::Window, "#000000"},
                                                     {QPalette::Shadow, "#ffffff"},
                                                     {QPalette::Highlight, "#ffff00"},
                                                     {QPalette::HighlightedText, "#000000"}})
                                         << false;

    // Every dark grey between those a desktop ships: under each, the
    // mid-grey lines, the black ones or both would fall under 3:1.
    for (int grey = 0x2c; grey <= 0x63; ++grey) {
        const QColor window(grey, grey, grey);
        // The buttons as dark as those of the "darker" scheme, for their
        // white captions.
        QTest::addRow("grey %s", qPrintable(window.name()))
            << Plain(window, QColor(0x42, 0x42, 0x45), Qt::white) << false;
    }
    // Light greys either side of the limit, and saturated colours, light or
    // dark by the luminance of each channel; with the contrast of the
    // mid-grey lines against them (the black ones stand out from all by 9:1
    // or more).
    const struct
    {
        const char* name;
        QRgb window;
        bool kept;
    } light[] = {
        {"light grey #e0e0e0", 0xe0e0e0, false},  // 2.99:1
        {"light grey #e1e1e1", 0xe1e1e1, true},   // 3.02:1
        {"gold #ffd700", 0xffd700, false},        // 2.8:1
        {"green #00ff00", 0x00ff00, false},       // 2.9:1
        {"cyan #00bcd4", 0x00bcd4, false},        // 1.7:1
        {"light green #80ff80", 0x80ff80, true},  // 3.1:1
        {"light yellow #ffff66", 0xffff66, true}, // 3.7:1
    };
    for (const auto& [name, window, kept] : light) {
        QTest::newRow(name) << Plain(QColor(window), QColor(window), Qt::black) << kept;
    }
}

void TstPalettes::legible()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, kept);
    QApplication::setPalette(palette);
    ScriptedRandom random;
    Form1 window(random);
    const Pictures pictures;
    const QImage shot = window.grab().toImage();
    const QColor windowColour = palette.color(QPalette::Window);
    // The standard light window colour, which the pictures were drawn against.
    const QColor lightBackdrop = QApplication::style()->standardPalette().color(QPalette::Window);

    for (const QPoint board : Boards) {
        // What shows behind the grid: an empty square's middle, and the strip right of the grid.
        const QColor behind = shot.pixelColor(board + QPoint(44, 44));
        QCOMPARE(shot.pixelColor(board + QPoint(270, 150)), behind);
        QCOMPARE(behind, kept ? windowColour : lightBackdrop);
        for (int k = 0; k <= 6; ++k) {
            // The frame (k = 0, 6) and the inner lines, across and down, beside every square.
            for (int m = 0; m < 6; ++m) {
                const QPoint down = board + QPoint(24 + 40 * k, 44 + 40 * m);
                const QPoint across = board + QPoint(44 + 40 * m, 25 + 40 * k);
                const int width = k == 0 || k == 6 ? 2 : 1;
                QVERIFY2(LineContrast(shot, down, {1, 0}, width, behind) >= 3,
                         qPrintable(QStringLiteral("vertical line %1 at row %2").arg(k).arg(m)));
                QVERIFY2(
                    LineContrast(shot, across, {0, 1}, width, behind) >= 3,
                    qPrintable(QStringLiteral("horizontal line %1 at column %2").arg(k).arg(m)));
            }
        }
        // Each letter and each digit: thin strokes with soft edges; in the
        // light they were drawn for, 59 % to 90 % of each glyph's pixels stand
        // out by 3:1, on a dark ground under half.
        const QImage& grid = pictures[Pictures::Board].plain();
        for (int i = 0; i < 6; ++i) {
            const double letter =
                InkStanding(shot, board, grid, {24 + 40 * i, 0, 41, 20}, Opaque, behind, 3);
            const double digit =
                InkStanding(shot, board, grid, {0, 24 + 40 * i, 17, 41}, Opaque, behind, 3);
            QVERIFY2(letter >= 0.55,
                     qPrintable(QStringLiteral("letter %1: %2").arg(i).arg(letter)));
            QVERIFY2(digit >= 0.55, qPrintable(QStringLiteral("digit %1: %2").arg(i).arg(digit)));
        }
    }

    const QImage& pawn = pictures[Pictures::Figure].plain();
    for (const QRect figure : Figures) {
        const QPoint inside = figure.topLeft() + QPoint(2, 2); // within the sunken frame
        const QColor behind = shot.pixelColor(inside);
        // The black outline of the pawn, all the way round.
        const double outline = InkStanding(shot, inside, pawn, pawn.rect(), Black, behind, 3);
        QVERIFY2(outline == 1.0, qPrintable(QStringLiteral("figure outline: %1").arg(outline)));
    }

    // The banner's black lettering is text: 4.5:1.
    const QImage& banner = pictures[Pictures::Banner].plain();
    const QColor bannerBehind = shot.pixelColor(Banner.topLeft());
    const double lettering =
        InkStanding(shot, Banner.topLeft(), banner, banner.rect(), Black, bannerBehind, 4.5);
    QVERIFY2(lettering == 1.0, qPrintable(QStringLiteral("banner: %1").arg(lettering)));

    // The prompt in Label_R and the buttons' captions: 4.5:1 against their own background.
    const QColor labelBehind = shot.pixelColor(LabelR.topLeft());
    QCOMPARE(labelBehind, windowColour);
    const int prompt = Standing(shot, LabelR, labelBehind, 4.5);
    QVERIFY2(prompt >= 150, qPrintable(QStringLiteral("Label_R: %1 pixels").arg(prompt)));
    for (const QRect button : Buttons) {
        const QColor face = shot.pixelColor(button.left() + 5, button.center().y());
        const int caption = Standing(shot, button.adjusted(4, 4, -4, -4), face, 4.5);
        QVERIFY2(caption >= 60, qPrintable(QStringLiteral("button: %1 pixels").arg(caption)));
    }
}

QTEST_MAIN(TstPalettes)
#include "tst_palettes.moc"
