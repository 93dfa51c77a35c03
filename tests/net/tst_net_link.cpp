/*
 * Checks link parsing, link writing, the choice of a host address and the drawing of a QR code
 * against fixed expectations. Where a test has a twin ending in _data, that twin fills a table
 * first and Qt Test then runs the test once for each row, fetching the cells by column name, so
 * names and types must agree between the two. The link tests share one token, kept as hex text for
 * building links and turned into bytes for comparing. No test leaves state behind for another.
 */
#include "JoinLink.h"
#include "QrCode.h"

#include <QTest>

using Token = RemoteSession::Token;
// Qt Test keeps the cells of a table as QVariant, so the enum must be a known metatype before it
// can be a column.
Q_DECLARE_METATYPE(LinkFault)

class TestNetLink : public QObject
{
    Q_OBJECT

private slots:
    void parsesLinks_data();
    void parsesLinks();
    void writesTheLinkItReads_data();
    void writesTheLinkItReads();
    void choosesTheAddress_data();
    void choosesTheAddress();
    void drawsTheLinkAsACode();
};

namespace {

// Two digits for each byte, 32 in all. The letters matter: with decimal digits alone, toUpper()
// would change nothing and the upper case row would hold a good link.
const QString TokenHex = QStringLiteral("00112233445566778899aabbccddeeff");

Token TheToken()
{
    Token token{};
    BytesOfHex(TokenHex.toStdString(), token);
    return token;
}

} // namespace

void TestNetLink::parsesLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LinkFault>("fault");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    // Each bad row spoils one part and keeps the rest good, so that only this part can cause the
    // fault. The + binds tighter than <<, so a link is whole before it enters its cell.
    const QString k = QStringLiteral("#k=") + TokenHex;
    QTest::newRow("ipv4") << "http://192.168.1.20:41234/" + k << LinkFault::None << "192.168.1.20"
                          << 41234;
    QTest::newRow("ipv6") << "http://[fd00::1]:8080/" + k << LinkFault::None << "fd00::1" << 8080;
    QTest::newRow("a name") << "http://desk.local:1/" + k << LinkFault::None << "desk.local" << 1;
    QTest::newRow("https") << "https://192.168.1.20:41234/" + k << LinkFault::Scheme << "" << 0;
    QTest::newRow("ws") << "ws://192.168.1.20:41234/" + k << LinkFault::Scheme << "" << 0;
    QTest::newRow("not a link") << "192.168.1.20:41234" << LinkFault::Scheme << "" << 0;
    QTest::newRow("no host") << "http://:41234/" + k << LinkFault::Host << "" << 0;
    QTest::newRow("a user") << "http://me@10.0.0.2:41234/" + k << LinkFault::Host << "" << 0;
    // A missing port is not taken as 80, the usual one for http: the link has to spell it out.
    QTest::newRow("no port") << "http://10.0.0.2/" + k << LinkFault::Port << "" << 0;
    QTest::newRow("port 0") << "http://10.0.0.2:0/" + k << LinkFault::Port << "" << 0;
    QTest::newRow("a path") << "http://10.0.0.2:80/ws" + k << LinkFault::Path << "" << 0;
    // Only the bare "/" is accepted before the fragment; a query counts as a fault of the path.
    QTest::newRow("a query") << "http://10.0.0.2:80/?k=1" + k << LinkFault::Path << "" << 0;
    QTest::newRow("no fragment") << "http://10.0.0.2:80/" << LinkFault::Token << "" << 0;
    QTest::newRow("31 digits") << "http://10.0.0.2:80/#k=" + TokenHex.left(31) << LinkFault::Token
                               << "" << 0;
    QTest::newRow("33 digits") << "http://10.0.0.2:80/#k=" + TokenHex + "0" << LinkFault::Token
                               << "" << 0;
    QTest::newRow("upper case") << "http://10.0.0.2:80/#k=" + TokenHex.toUpper() << LinkFault::Token
                                << "" << 0;
    QTest::newRow("another key") << "http://10.0.0.2:80/#t=" + TokenHex << LinkFault::Token << ""
                                 << 0;
    QTest::newRow("more after it")
        << "http://10.0.0.2:80/" + k + "&x=1" << LinkFault::Token << "" << 0;
}

void TestNetLink::parsesLinks()
{
    QFETCH(QString, text);
    QFETCH(LinkFault, fault);
    QFETCH(QString, host);
    QFETCH(int, port);

    const ParsedLink parsed = ParseJoinLink(text);
    QCOMPARE(parsed.fault, fault);
    // A link is there exactly when there is no fault. The host and port cells of the bad rows are
    // fillers and are not compared.
    QCOMPARE(parsed.link.has_value(), fault == LinkFault::None);
    if (parsed.link) {
        QCOMPARE(parsed.link->host, host);
        QCOMPARE(parsed.link->port, port);
        QVERIFY(parsed.link->token == TheToken());
    }
}

void TestNetLink::writesTheLinkItReads_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("socket");

    QTest::newRow("ipv4") << "10.1.2.3"
                          << "http://10.1.2.3:5000/#k=" + TokenHex << "ws://10.1.2.3:5000/ws";
    QTest::newRow("ipv6 in brackets")
        << "fd12::7"
        << "http://[fd12::7]:5000/#k=" + TokenHex << "ws://[fd12::7]:5000/ws";
    // A zone such as %lo names a network interface of one machine and means nothing on another, so
    // neither address carries it.
    QTest::newRow("no zone in a link")
        << "fe80::1%lo"
        << "http://[fe80::1]:5000/#k=" + TokenHex << "ws://[fe80::1]:5000/ws";
}

void TestNetLink::writesTheLinkItReads()
{
    QFETCH(QString, address);
    QFETCH(QString, link);
    QFETCH(QString, socket);

    const JoinLink written = LinkFor(QHostAddress(address), 5000, TheToken());
    QCOMPARE(written.Text(), link);
    QCOMPARE(written.WebSocketUrl(), socket);
    // Reading back what was written ties the writer to the parser: a change of the format in only
    // one of them fails here.
    const ParsedLink read = ParseJoinLink(written.Text());
    QVERIFY(read.link);
    QCOMPARE(read.link->Origin(), written.Origin());
    QVERIFY(read.link->token == written.token);
}

void TestNetLink::choosesTheAddress_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("the only one") << QStringList{"203.0.113.5"} << "203.0.113.5";
    QTest::newRow("private before public")
        << QStringList{"203.0.113.5", "2001:db8::5", "192.168.1.4"} << "192.168.1.4";
    QTest::newRow("each private range") << QStringList{"8.8.8.8", "172.20.0.9"} << "172.20.0.9";
    QTest::newRow("172.32 is public") << QStringList{"172.32.0.1", "fd00::2"} << "fd00::2";
    QTest::newRow("the system's order within a kind")
        << QStringList{"10.0.0.7", "192.168.0.3"} << "10.0.0.7";
    QTest::newRow("unique-local before link-local")
        << QStringList{"fe80::1", "169.254.3.3", "fd00::2"} << "fd00::2";
    QTest::newRow("link-local before public") << QStringList{"2001:db8::5", "fe80::1"} << "fe80::1";
    QTest::newRow("never loopback")
        << QStringList{"127.0.0.1", "::1", "198.51.100.1"} << "198.51.100.1";
    QTest::newRow("nothing but loopback") << QStringList{"127.0.0.1", "::1"} << "";
    QTest::newRow("nothing") << QStringList{} << "";
}

void TestNetLink::choosesTheAddress()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, chosen);

    QList<QHostAddress> list;
    for (const QString& address : addresses) {
        list.append(QHostAddress(address));
    }
    const QHostAddress address = ChooseHostAddress(list);
    // A null address is the answer when no address qualifies, as with an empty list or loopback
    // alone.
    QCOMPARE(address.isNull() ? QString() : address.toString(), chosen);
}

void TestNetLink::drawsTheLinkAsACode()
{
    // Counted out: 7 for the scheme, 15 for the address, 6 for the colon and port, 1 for the
    // slash, 3 for "#k=" and 32 digits make 64. The side of a version is 17 + 4 x version, so
    // version 5 gives 37.
    const QByteArray link = "http://192.168.100.200:65535/#k=" + TokenHex.toLatin1();
    const QrMatrix code = EncodeQr(link);
    // The longest IPv4 link, 64 bytes: version 4 holds 62 at level M, so
    // version 5 (37 modules) it is.
    QCOMPARE(code.size, 37);
    QCOMPARE(code.dark.size(), std::size_t(37 * 37));

    // The three finder patterns: a dark ring of 7, a light ring, a dark 3 x 3
    // core; the fourth corner has none.
    const auto finderAt = [&code](int left, int top) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                // At (1, 1) neither holds, so the module must be light; at (3, 3) the core makes
                // it dark.
                const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                if (code.At(left + x, top + y) != (ring || core)) {
                    return false;
                }
            }
        }
        return true;
    };
    QVERIFY(finderAt(0, 0));
    QVERIFY(finderAt(code.size - 7, 0));
    QVERIFY(finderAt(0, code.size - 7));
    QVERIFY(!finderAt(code.size - 7, code.size - 7));
    // The timing pattern between two finders alternates, dark first.
    for (int x = 8; x < code.size - 8; ++x) {
        // Row 6 is checked from column 8 to column 28. The eight columns on either side belong to
        // a finder and its light border.
        QCOMPARE(code.At(x, 6), x % 2 == 0);
    }
    // The same link, the same code; another link, another one.
    QCOMPARE(EncodeQr(link).dark, code.dark);
    // Only the last digit differs, f against 1, so the length and with it the size of the code
    // stay the same and the difference must lie in the modules.
    QVERIFY(EncodeQr(link.left(link.size() - 1) + "1").dark != code.dark);
}

// A QCoreApplication is enough here. The moc file is included below because the Q_OBJECT class is
// declared in a .cpp.
QTEST_GUILESS_MAIN(TestNetLink)
#include "tst_net_link.moc"
