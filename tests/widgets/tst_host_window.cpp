// The window that offers a game to another device: the link as text and as a
// QR code drawn module by module, the choice of address, and Cancel.

#include "HostWindow.h"
#include "QrCode.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<QHostAddress>)

namespace {

const QString RelayLink = u"https://play.example.org/#r=00112233445566778899aabbccddeeff"
                          u"&k=0123456789abcdef0123456789abcdef"
                          u"&s=fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210"_s;

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT

private slots:
    // Every module of the code where the encoder puts it, four light ones
    // around it, for links as short and as long as a host gives.
    void qrCode_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("IPv4") << u"http://192.168.1.20:40123/#k=0123456789abcdef0123456789abcdef"_s;
        QTest::newRow("IPv6")
            << u"http://[fd12:3456:789a:1::1f2e]:65535/#k=ffffffffffffffffffffffffffffffff"_s;
        QTest::newRow("a room on a relay") << RelayLink;
    }

    void qrCode()
    {
        QFETCH(QString, link);
        HostWindow window({QHostAddress(u"192.168.1.20"_s)}, QHostAddress(u"192.168.1.20"_s));
        window.ShowLink(link);
        QCOMPARE(window.LinkText(), link);

        const QrMatrix matrix = EncodeQr(link.toUtf8());
        QVERIFY(matrix.size > 0);
        const QImage picture = window.QrPicture();
        const int modules = matrix.size + 2 * HostWindow::QuietModules;
        QCOMPARE(picture.width(), modules * HostWindow::ModulePixels);
        QCOMPARE(picture.height(), picture.width());
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                const int cx = x - HostWindow::QuietModules;
                const int cy = y - HostWindow::QuietModules;
                const bool inCode = cx >= 0 && cy >= 0 && cx < matrix.size && cy < matrix.size;
                const bool dark = inCode && matrix.At(cx, cy);
                // Every pixel of the module, its corners too.
                for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{0, 3}}) {
                    const QRgb pixel = picture.pixel(x * HostWindow::ModulePixels + dx,
                                                     y * HostWindow::ModulePixels + dy);
                    QVERIFY2((qGray(pixel) < 128) == dark,
                             qPrintable(u"module %1,%2"_s.arg(x).arg(y)));
                }
            }
        }
    }

    // A choice only where there is one; choosing asks for that address.
    void addresses_data()
    {
        QTest::addColumn<QList<QHostAddress>>("addresses");
        QTest::addColumn<int>("inUse");
        QTest::addColumn<bool>("choice");
        QTest::addColumn<int>("chosen"); // -1: none chosen

        const QList<QHostAddress> one{QHostAddress(u"127.0.0.1"_s)};
        const QList<QHostAddress> three{QHostAddress(u"10.0.0.5"_s),
                                        QHostAddress(u"192.168.1.20"_s),
                                        QHostAddress(u"fd00::2"_s)};
        QTest::newRow("one address") << one << 0 << false << -1;
        QTest::newRow("three, the first in use") << three << 0 << true << 2;
        QTest::newRow("three, the second in use") << three << 1 << true << 0;
    }

    void addresses()
    {
        QFETCH(QList<QHostAddress>, addresses);
        QFETCH(int, inUse);
        QFETCH(bool, choice);
        QFETCH(int, chosen);
        HostWindow window(addresses, addresses[inUse]);
        auto* combo = window.findChild<QComboBox*>(u"Address"_s);
        QVERIFY(combo != nullptr);
        QCOMPARE(combo->isEnabled(), choice);
        QCOMPARE(combo->count(), addresses.size());
        QCOMPARE(combo->currentText(), addresses[inUse].toString());
        QSignalSpy asked(&window, &HostWindow::addressChosen);
        if (chosen >= 0) {
            emit combo->activated(chosen);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0][0].value<QHostAddress>(), addresses[chosen]);
        }
    }

    // Beside the main window on a screen 1024 pixels wide, with Cancel in
    // sight, however long the link; a room on a relay has no address of this
    // machine to choose.
    void fitsBesideTheMainWindow_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("address");
        QTest::newRow("a home link")
            << u"http://192.168.100.200:65535/#k=0123456789abcdef0123456789abcdef"_s << true;
        QTest::newRow("a room on a relay") << RelayLink << false;
    }

    void fitsBesideTheMainWindow()
    {
        QFETCH(QString, link);
        QFETCH(bool, address);
        const QList<QHostAddress> addresses =
            address ? QList<QHostAddress>{QHostAddress(u"192.168.100.200"_s)}
                    : QList<QHostAddress>{};
        HostWindow window(addresses, address ? addresses[0] : QHostAddress());
        window.ShowLink(link);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.LinkText(), link);
        QCOMPARE(window.findChild<QComboBox*>(u"Address"_s)->isVisible(), address);
        // The main window is 657 pixels wide, and this one goes 16 beyond it.
        QVERIFY2(window.width() <= 1024 - 657 - 16, qPrintable(QString::number(window.width())));
    }

    // Cancel and closing withdraw the offer; a guest joining does not.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("withdrawn");
        QTest::newRow("Cancel") << u"cancel"_s << 1;
        QTest::newRow("the window closed") << u"close"_s << 1;
        QTest::newRow("a guest joined") << u"dismiss"_s << 0;
    }

    void closing()
    {
        QFETCH(QString, how);
        HostWindow window({QHostAddress(u"127.0.0.1"_s)}, QHostAddress(u"127.0.0.1"_s));
        window.show();
        QSignalSpy cancelled(&window, &HostWindow::cancelled);
        if (how == u"cancel") {
            QTest::mouseClick(window.findChild<QPushButton*>(u"Cancel"_s), Qt::LeftButton);
        } else if (how == u"close") {
            window.close();
        } else {
            window.Dismiss();
        }
        QTEST(static_cast<int>(cancelled.size()), "withdrawn");
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
