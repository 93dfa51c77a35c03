// The pictures the window shows, as they are built into the program: their
// file layout (Qt's GIF and ICO readers and older viewers alike must take
// them) and what Qt makes of them.

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QString>
#include <QtTest>

#include "PictureCheck.h"
#include "TerminalTexts.h"

namespace {

QByteArray readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int byteAt(const QByteArray& data, qsizetype pos)
{
    return pos >= 0 && pos < data.size() ? static_cast<unsigned char>(data[pos]) : -1;
}

int le16(const QByteArray& data, qsizetype pos)
{
    const int lo = byteAt(data, pos);
    const int hi = byteAt(data, pos + 1);
    return lo < 0 || hi < 0 ? -1 : lo | hi << 8;
}

qint64 le32(const QByteArray& data, qsizetype pos)
{
    const int lo = le16(data, pos);
    const int hi = le16(data, pos + 2);
    return lo < 0 || hi < 0 ? -1 : qint64(lo) | qint64(hi) << 16;
}

// What the block structure of a GIF file says about it.
struct GifLayout
{
    QString error; // empty when the file could be walked to its trailer
    QByteArray signature;
    QSize screen;
    bool globalTable = false;
    int tableSizeField = -1;
    int frames = 0;
    int interlacedFrames = 0;
    int transparencyBlocks = 0;
};

// Skips a chain of data sub-blocks starting at pos; returns the position after
// the terminator, or -1 if the chain runs past the end of the file.
qsizetype skipSubBlocks(const QByteArray& data, qsizetype pos)
{
    for (int len = byteAt(data, pos); len != 0; len = byteAt(data, pos)) {
        if (len < 0)
            return -1;
        pos += len + 1;
    }
    return pos + 1;
}

GifLayout walkGif(const QByteArray& data)
{
    GifLayout gif;
    if (data.size() < 13) {
        gif.error = QStringLiteral("shorter than a GIF header");
        return gif;
    }
    gif.signature = data.left(6);
    gif.screen = QSize(le16(data, 6), le16(data, 8));
    const int flags = byteAt(data, 10);
    gif.globalTable = flags & 0x80;
    gif.tableSizeField = flags & 0x07;
    qsizetype pos = 13 + (gif.globalTable ? 3 * (2 << gif.tableSizeField) : 0);

    for (;;) {
        const int block = byteAt(data, pos);
        if (block == 0x3B)
            return gif;
        if (block == 0x21) { // extension: label, then sub-blocks
            const int label = byteAt(data, pos + 1);
            if (label == 0xF9 && byteAt(data, pos + 2) == 4 && (byteAt(data, pos + 3) & 0x01))
                ++gif.transparencyBlocks;
            pos = skipSubBlocks(data, pos + 2);
        } else if (block == 0x2C) { // image descriptor
            const int imageFlags = byteAt(data, pos + 9);
            if (imageFlags < 0)
                break;
            ++gif.frames;
            if (imageFlags & 0x40)
                ++gif.interlacedFrames;
            pos += 10;
            if (imageFlags & 0x80)
                pos += 3 * (2 << (imageFlags & 0x07));
            pos = skipSubBlocks(data, pos + 1); // after the LZW code size
        } else {
            gif.error = QStringLiteral("unexpected byte %1 at offset %2").arg(block).arg(pos);
            return gif;
        }
        if (pos < 0)
            break;
    }
    gif.error = QStringLiteral("runs past the end of the file");
    return gif;
}

} // namespace

class TstAssets : public QObject
{
    Q_OBJECT

private slots:
    void gif_data();
    void gif();
    void doubled_data();
    void doubled();
    void doubledGridLines();
    void icon();
    void startUpCheck_data();
    void startUpCheck();
    void checkHandsPicturesToTheWindowThread();
};

void TstAssets::gif_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("clearPoint");  // must show what lies beneath
    QTest::addColumn<QPoint>("solidPoint");  // must be covered...
    QTest::addColumn<QColor>("solidColour"); // ...by this colour

    QTest::newRow("board") << "board.gif" << QSize(266, 267) << QPoint(0, 0) << QPoint(24, 100)
                           << QColor(0, 0, 0);
    QTest::newRow("board cell") << "board.gif" << QSize(266, 267) << QPoint(84, 85)
                                << QPoint(64, 100) << QColor(128, 128, 128);
    QTest::newRow("figure") << "figure.gif" << QSize(68, 68) << QPoint(0, 0) << QPoint(28, 45)
                            << QColor(52, 160, 44);
    QTest::newRow("ship") << "ship.gif" << QSize(41, 41) << QPoint(0, 0) << QPoint(20, 26)
                          << QColor(255, 128, 0);
    QTest::newRow("hit") << "hit.gif" << QSize(41, 41) << QPoint(0, 0) << QPoint(20, 20)
                         << QColor(35, 93, 160);
    QTest::newRow("miss") << "miss.gif" << QSize(41, 41) << QPoint(0, 0) << QPoint(20, 20)
                          << QColor(10, 81, 161);
    QTest::newRow("banner") << "banner.gif" << QSize(152, 23) << QPoint(0, 0) << QPoint(100, 3)
                            << QColor(0, 0, 0);

    // The same pictures drawn for screens of twice the density.
    QTest::newRow("board@2x") << "board@2x.gif" << QSize(532, 534) << QPoint(0, 0)
                              << QPoint(48, 200) << QColor(0, 0, 0);
    QTest::newRow("board@2x cell") << "board@2x.gif" << QSize(532, 534) << QPoint(168, 170)
                                   << QPoint(129, 200) << QColor(128, 128, 128);
    QTest::newRow("figure@2x") << "figure@2x.gif" << QSize(136, 136) << QPoint(0, 0)
                               << QPoint(56, 90) << QColor(52, 160, 44);
    QTest::newRow("ship@2x") << "ship@2x.gif" << QSize(82, 82) << QPoint(0, 0) << QPoint(40, 52)
                             << QColor(255, 128, 0);
    QTest::newRow("hit@2x") << "hit@2x.gif" << QSize(82, 82) << QPoint(0, 0) << QPoint(40, 40)
                            << QColor(35, 93, 160);
    QTest::newRow("miss@2x") << "miss@2x.gif" << QSize(82, 82) << QPoint(0, 0) << QPoint(40, 40)
                             << QColor(10, 81, 161);
    QTest::newRow("banner@2x") << "banner@2x.gif" << QSize(304, 46) << QPoint(0, 0)
                               << QPoint(200, 6) << QColor(0, 0, 0);
}

void TstAssets::doubled_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"board", "figure", "ship", "hit", "miss", "banner"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A picture for twice the density is drawn at that size, not the plain one
// with every pixel doubled: somewhere a 2 x 2 block of it must hold more than
// one colour, and it must cover the same ground as the plain picture.
void TstAssets::doubled()
{
    QFETCH(QString, name);
    QImage plain;
    QImage dense;
    QVERIFY(plain.loadFromData(readResource(QStringLiteral(":/assets/%1.gif").arg(name))));
    QVERIFY(dense.loadFromData(readResource(QStringLiteral(":/assets/%1@2x.gif").arg(name))));
    QCOMPARE(dense.size(), plain.size() * 2);

    int mixedBlocks = 0;
    int opaquePlain = 0;
    int opaqueDense = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb corner = dense.pixel(2 * x, 2 * y);
            mixedBlocks += dense.pixel(2 * x + 1, 2 * y) != corner ||
                           dense.pixel(2 * x, 2 * y + 1) != corner ||
                           dense.pixel(2 * x + 1, 2 * y + 1) != corner;
            opaquePlain += qAlpha(plain.pixel(x, y)) != 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    opaqueDense += qAlpha(dense.pixel(2 * x + dx, 2 * y + dy)) != 0;
        }
    }
    QVERIFY2(mixedBlocks > 0, "every 2 x 2 block is one colour: the plain picture enlarged");
    // Smoothed edges fall a little differently at the two sizes.
    QVERIFY2(qAbs(opaqueDense - 4 * opaquePlain) <= opaqueDense / 10,
             qPrintable(QStringLiteral("%1 opaque pixels against %2 in the plain picture")
                            .arg(opaqueDense)
                            .arg(opaquePlain)));
}

// The grid for twice the density: every line twice as wide as in the plain
// picture, on the doubled positions.
void TstAssets::doubledGridLines()
{
    QImage grid;
    QVERIFY(grid.loadFromData(readResource(QStringLiteral(":/assets/board@2x.gif"))));
    const int across = 200; // a row and a column through the middle of a square
    for (int k = 1; k < 6; ++k) {
        const int x = 2 * (24 + 40 * k);
        const int y = 2 * (25 + 40 * k);
        for (int d = -1; d <= 2; ++d) {
            const bool line = d == 0 || d == 1;
            QCOMPARE(qAlpha(grid.pixel(x + d, across)) != 0, line);
            QCOMPARE(qAlpha(grid.pixel(across, y + d)) != 0, line);
        }
    }
}

void TstAssets::gif()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QPoint, clearPoint);
    QFETCH(QPoint, solidPoint);
    QFETCH(QColor, solidColour);

    const QString path = QStringLiteral(":/assets/") + file;
    const QByteArray data = readResource(path);
    QVERIFY2(!data.isEmpty(), qPrintable(path + QStringLiteral(" is not in the resources")));

    const GifLayout gif = walkGif(data);
    QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));
    QCOMPARE(gif.signature, QByteArray("GIF89a"));
    QCOMPARE(gif.screen, size);
    QVERIFY(gif.globalTable);
    QCOMPARE(gif.tableSizeField, 2); // 8 colours
    QCOMPARE(gif.frames, 1);
    QCOMPARE(gif.interlacedFrames, 0);
    QCOMPARE(gif.transparencyBlocks, 1);

    QImage image;
    QVERIFY2(image.loadFromData(data, "GIF"), "Qt cannot read it: is the gif plugin there?");
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(image.pixelColor(clearPoint).alpha(), 0);
    QCOMPARE(image.pixelColor(solidPoint), solidColour);
}

void TstAssets::icon()
{
    const QByteArray data = readResource(QStringLiteral(":/assets/fish.ico"));
    QVERIFY2(!data.isEmpty(), "fish.ico is not in the resources");

    // Header: reserved, type 1 (icon), one entry.
    QCOMPARE(le16(data, 0), 0);
    QCOMPARE(le16(data, 2), 1);
    QCOMPARE(le16(data, 4), 1);
    // The entry: 32 x 32, 256 colours (stored as 0), 8 bits a pixel.
    QCOMPARE(byteAt(data, 6), 32);
    QCOMPARE(byteAt(data, 7), 32);
    QCOMPARE(byteAt(data, 8), 0);
    QCOMPARE(le16(data, 12), 8);
    const qint64 length = le32(data, 14);
    const qint64 offset = le32(data, 18);
    QVERIFY(offset >= 22);
    QCOMPARE(offset + length, qint64(data.size()));

    // A bitmap, not a PNG: its header counts the colour rows and the mask
    // rows, and after the palette come 32 rows of 32 bytes, then 32 mask rows
    // of 32 bits each.
    QCOMPARE(le32(data, offset), 40);
    QCOMPARE(le32(data, offset + 4), 32);
    QCOMPARE(le32(data, offset + 8), 64);
    QCOMPARE(le16(data, offset + 14), 8);
    QCOMPARE(le32(data, offset + 16), 0); // uncompressed
    qint64 colours = le32(data, offset + 32);
    if (colours == 0)
        colours = 256;
    QCOMPARE(length, 40 + 4 * colours + 32 * 32 + 32 * 4);

    QImage image;
    QVERIFY2(image.loadFromData(data, "ICO"), "Qt cannot read it: is the ico plugin there?");
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());

    // The mask must cut the fish out, and the fish itself is drawn in three
    // colours only: a wrong palette order would show here.
    int clear = 0;
    QSet<QRgb> opaque;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                ++clear;
            else if (qAlpha(pixel) == 255)
                opaque.insert(pixel);
            else
                QFAIL(qPrintable(QStringLiteral("half transparent at %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(clear > 0);
    const QSet<QRgb> fish{qRgb(111, 251, 251), qRgb(36, 36, 255), qRgb(0, 0, 0)};
    QCOMPARE(opaque, fish);
}

// The check the program makes before its window opens: silent over the
// pictures it was built with, and naming the picture that fails otherwise,
// with the reason the decoder gives, for every kind of picture it loads.
void TstAssets::startUpCheck_data()
{
    QTest::addColumn<QString>("file");      // copied beside an intact miss.gif
    QTest::addColumn<QByteArray>("damage"); // what becomes of the copy

    for (const QString& file :
         {QStringLiteral("ship.gif"), QStringLiteral("fish.ico"), QStringLiteral("fish-16.png")}) {
        QTest::addRow("%s, intact", qPrintable(file)) << file << QByteArray();
        QTest::addRow("%s, cut short", qPrintable(file)) << file << QByteArray("cut");
        QTest::addRow("%s, not a picture", qPrintable(file)) << file << QByteArray("text");
    }
}

void TstAssets::startUpCheck()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, damage);
    QCOMPARE(PictureCheck::FirstFailure(), QString());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(
        QFile::copy(QStringLiteral(":/assets/miss.gif"), dir.filePath(QStringLiteral("miss.gif"))));
    QByteArray picture = readResource(QStringLiteral(":/assets/") + file);
    QVERIFY(!picture.isEmpty());
    if (damage == "cut") {
        // Inside the colour table of a GIF, the directory of an icon, the
        // header chunk of a PNG.
        picture.truncate(20);
    } else if (damage == "text") {
        picture = "GIF89a? no, a note\n";
    }
    QFile copy(dir.filePath(file));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(picture);
    copy.close();

    const QString failure = PictureCheck::FirstFailure(dir.path());
    if (damage.isEmpty()) {
        QCOMPARE(failure, QString());
    } else {
        // The sentence the program prints, in the game's own language, with
        // the picture's name and Qt's reason in it.
        QString pattern =
            QRegularExpression::escape(QString::fromUtf8(TerminalTexts::PictureUndecodable));
        pattern.replace(QStringLiteral("\\%1"), QStringLiteral("(\\S+)"))
            .replace(QStringLiteral("\\%2"), QStringLiteral("(.*)"));
        const QRegularExpression sentence(QLatin1Char('^') + pattern + QLatin1Char('$'));
        const QRegularExpressionMatch match = sentence.match(failure);
        QVERIFY2(match.hasMatch(), qPrintable(failure));
        QCOMPARE(match.captured(1), file);
        QVERIFY2(!match.captured(2).trimmed().isEmpty(), qPrintable(failure));
    }
    const QString nowhere = dir.filePath(QStringLiteral("nothing here"));
    QCOMPARE(PictureCheck::FirstFailure(nowhere),
             QString::fromUtf8(TerminalTexts::NoPictures).arg(nowhere));
}

// At start-up the window takes the pictures the check has decoded while the
// check is still decoding the rest on its own thread. Each is handed over
// once, as the picture itself.
void TstAssets::checkHandsPicturesToTheWindowThread()
{
    QStringList kept;
    QDirIterator files(QStringLiteral(":/assets"),
                       {QStringLiteral("*.gif"), QStringLiteral("*.ico"), QStringLiteral("*.png")},
                       QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.contains(QLatin1String("@2x"))) {
            kept << path;
        }
        // Whatever an earlier check left is gone before this one starts.
        (void)PictureCheck::Take(path);
    }
    QVERIFY(kept.size() >= 10);

    QHash<QString, QImage> taken;
    SideThread<QString> check = PictureCheck::Start();
    QDeadlineTimer deadline(20000);
    while (taken.size() < kept.size() && !deadline.hasExpired()) {
        for (const QString& path : std::as_const(kept)) {
            if (!taken.contains(path)) {
                if (const QImage image = PictureCheck::Take(path); !image.isNull()) {
                    taken.insert(path, image);
                }
            }
        }
    }
    QCOMPARE(check.get(), QString());
    for (const QString& path : std::as_const(kept)) {
        QVERIFY2(taken.contains(path), qPrintable(path));
        QCOMPARE(taken.value(path), PictureCheck::Decode(path));
        QVERIFY(PictureCheck::Take(path).isNull());
    }
}

QTEST_GUILESS_MAIN(TstAssets)
#include "tst_assets.moc"
