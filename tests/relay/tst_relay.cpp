/*
 * Drives a real relay inside the test process through loopback sockets and checks what members
 * receive, which close code each refusal carries, and when connections and rooms are dropped. A
 * case takes the short limits, adapts them where needed, starts its own relay and then asks it for
 * the port. Most cases first seat a pair in one room, so that the relay's treatment of newcomers
 * can be told from its treatment of members in play. The waits run the event loop, without which
 * these sockets would make no progress. No relay is shared between cases, so rooms, secrets and
 * connection counts start afresh.
 */
#include "RelayClient.h"
#include "RelayServer.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

namespace {

const QString RoomA = QStringLiteral("0123456789abcdef0123456789abcdef");
// The letters matter: the upper-case row needs an id that toUpper() really changes.
const QString RoomB = QStringLiteral("fedcba9876543210fedcba9876543210");
// Ends in "a", so that the row which keeps 31 digits and appends "b" differs from it in the last
// digit alone.
const QString SecretA = QStringLiteral("5ec2e75ec2e75ec2e75ec2e75ec2e7aa");
const QString SecretB = QStringLiteral("b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0");
// Each member is sent this line when the room becomes complete, so after Pair::Join each list
// holds one line and the next one received is the second.
const QString Paired = QStringLiteral("zp1 0 paired");

QString JoinLine(const QString& secret)
{
    return QStringLiteral("zp1 0 join ") + secret;
}

RelayOptions ShortOptions()
{
    RelayOptions options;
    // Port 0 lets the system choose a free port; the cases read it back with Port() after Start().
    options.port = 0;
    // Far below the three seconds of WaitFor, so that a case waiting for a time-out sees it
    // happen.
    options.handshake = 400ms;
    options.probe = 200ms;
    // Forty lines sent at once overrun a burst of 20, while the busy room of forgetsAnIdleRoom,
    // with a line every 150 ms, stays under seven a second and so below the rate of 10.
    options.burstLines = 20;
    options.linesPerSecond = 10;
    options.connectionsPerAddress = 8;
    return options;
}

// Whether each connection this process accepted on the port sends its
// small writes at once, as TCP_NODELAY says; one entry a connection.
QList<bool> NoDelayOfAccepted(quint16 port)
{
    QList<bool> found;
    // Linux shows each open descriptor as a link in this folder. Sockets are neither files nor
    // folders, so QDir lists them only with the System filter.
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System)) {
        bool number = false;
        const int fd = name.toInt(&number);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int listening = 0;
        socklen_t size = sizeof listening;
        // The family is checked before the address is read as IPv4. The clients' ends live in this
        // process too, but have the relay's port as their peer's, not their own, so getsockname()
        // leaves them out. The listening socket does share the port and is told apart by
        // SO_ACCEPTCONN.
        if (!number || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.ss_family != AF_INET ||
            ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) != port ||
            getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening != 0) {
            continue;
        }
        int noDelay = 0;
        // getsockopt() writes the length back through this argument, so it is set again before the
        // next call.
        size = sizeof noDelay;
        // A failed query counts as false instead of being skipped, which keeps one entry for each
        // connection.
        found.append(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size) == 0 &&
                     noDelay != 0);
    }
    return found;
}

// Two members in one room, each told that the other is there.
struct Pair
{
    RelayClient first;
    RelayClient second;

    bool Join(quint16 port, const QString& room, const QString& secret)
    {
        // Success here means only that the WebSocket handshakes are done; the relay pairs nobody
        // before the join lines.
        if (!first.Open(port, room) || !second.Open(port, room)) {
            return false;
        }
        first.socket->sendTextMessage(JoinLine(secret));
        // The condition is never true, so this just runs the event loop for 50 ms. Two connections
        // have no order between them, and without the pause the second's join could be read first.
        RelayClient::WaitFor([] { return false; }, 50); // the first sets the secret
        second.socket->sendTextMessage(JoinLine(secret));
        return RelayClient::WaitFor(
            [this] { return first.lines.contains(Paired) && second.lines.contains(Paired); });
    }

    // A line each way arrives whole at the other end.
    bool StillForwards(const QString& tag)
    {
        // The tag must be new to the pair: contains() would also be satisfied by an equal line
        // from an earlier call.
        const QString out = QStringLiteral("zp1 0 ping ") + tag;
        const QString back = QStringLiteral("zp1 0 pong ") + tag;
        first.socket->sendTextMessage(out);
        second.socket->sendTextMessage(back);
        return RelayClient::WaitFor(
                   [&] { return second.lines.contains(out) && first.lines.contains(back); }) &&
               !first.closed && !second.closed;
    }
};

} // namespace

// Qt Test runs each private slot as a case, and one with a partner named _data once for every row
// of its table.
class RelayTest : public QObject
{
    Q_OBJECT

private slots:
    void forwardsLinesUnread_data();
    void forwardsLinesUnread();
    void sendsEveryLineAtOnce();
    void refusesWithItsCloseCode_data();
    void refusesWithItsCloseCode();
    void takesAMemberBackAfterItsConnectionClosed();
    void dropsAMemberThatAnswersNothing();
    void limitsConnectionsPerAddress();
    void dropsARequestThatNeverEnds();
    void forgetsAnIdleRoom();
    void servesThePageFromTheSamePort_data();
    void servesThePageFromTheSamePort();
    void goesAwayWithEveryMember();
};

void RelayTest::forwardsLinesUnread_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("a game line") << QStringLiteral("zp1 2 shot 1 1 21");
    // Spaces at both ends and a tab inside: trimming or splitting the line on its way would show.
    QTest::newRow("no line of the game") << QStringLiteral("  Hello, World! \t ~ ");
    QTest::newRow("not ASCII") << QStringLiteral("zp1 0 héllo 戦艦");
    // The longest line that passes; one byte more is refused in the table of close codes.
    QTest::newRow("4096 bytes") << QString(4096, u'x');
    // It names the other secret, so a relay that still read join lines after the join would refuse
    // the member instead of forwarding it.
    QTest::newRow("a join line after the join") << JoinLine(SecretB);
}

void RelayTest::forwardsLinesUnread()
{
    QFETCH(QString, line);
    RelayServer relay(ShortOptions());
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    Pair pair;
    QVERIFY(pair.Join(relay.Port(), RoomA, SecretA));

    pair.first.socket->sendTextMessage(line);
    QVERIFY(RelayClient::WaitFor([&] { return pair.second.lines.size() == 2; }));
    QCOMPARE(pair.second.lines.back().toUtf8(), line.toUtf8());
    // The reply differs from the line only in its last character: "shot 1 1 21" comes back as
    // "shot 1 1 22", and 4096 bytes stay 4096. This cuts one UTF-16 unit, so a row must not end in
    // a character made of two.
    const QString reply = line.left(line.size() - 1) + u'2';
    pair.second.socket->sendTextMessage(reply);
    QVERIFY(RelayClient::WaitFor([&] { return pair.first.lines.size() == 2; }));
    QCOMPARE(pair.first.lines.back().toUtf8(), reply.toUtf8());
    // The join lines are the relay's own: neither end was sent one.
    QCOMPARE(pair.first.lines.front(), Paired);
    QCOMPARE(pair.second.lines.front(), Paired);
}

void RelayTest::sendsEveryLineAtOnce()
{
    RelayServer relay(ShortOptions());
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    Pair pair;
    // Both connections must have been accepted before the descriptors are listed; the comparison
    // then fails on a missing or extra entry as well as on a false one.
    QVERIFY(pair.Join(relay.Port(), RoomA, SecretA));
    // Both members' connections at the relay: a line that follows another
    // to the same member goes out without waiting for an acknowledgement.
    QCOMPARE(NoDelayOfAccepted(relay.Port()), QList<bool>({true, true}));
}

void RelayTest::refusesWithItsCloseCode_data()
{
    QTest::addColumn<int>("rooms");           // the rooms the relay may hold
    QTest::addColumn<QStringList>("origins"); // the relay's allow-list
    QTest::addColumn<QString>("origin");      // the newcomer's page
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("first"); // its first line; null: none
    QTest::addColumn<QString>("then");  // what it does after joining
    QTest::addColumn<int>("code");

    const QStringList none;
    const QStringList listed{QStringLiteral("https://play.example")};
    // The port is known only once the relay runs, so the marker stays in the row until the test
    // body fills it in.
    const QString self = QStringLiteral("http://127.0.0.1:%1");
    // The secret is right, so only the two members already there can be the reason for the
    // refusal.
    QTest::newRow("a third member")
        << 100 << none << QString() << RoomA << JoinLine(SecretA) << QString() << RelayClose::Full;
    // The room is as full as in the row above, yet the code is another: the secret is judged
    // before the number of members.
    QTest::newRow("a wrong secret") << 100 << none << QString() << RoomA << JoinLine(SecretB)
                                    << QString() << RelayClose::WrongSecret;
    QTest::newRow("a secret one digit off")
        << 100 << none << QString() << RoomA << JoinLine(SecretA.left(31) + u'b') << QString()
        << RelayClose::WrongSecret;
    // A well-formed secret stands in the line, but the word before it is not "join".
    QTest::newRow("a first line that is no join")
        << 100 << none << QString() << RoomB
        << (QStringLiteral("zp1 0 hello 1 1 ") + SecretA + QStringLiteral(" 0")) << QString()
        << RelayClose::BadJoin;
    QTest::newRow("a secret in upper case")
        << 100 << none << QString() << RoomB << JoinLine(SecretA.toUpper()) << QString()
        << RelayClose::BadJoin;
    // The null first line makes the test send nothing at all.
    QTest::newRow("no join line in time")
        << 100 << none << QString() << RoomB << QString() << QString() << RelayClose::NoJoin;
    // A null room makes Open() leave the query out of the address altogether.
    QTest::newRow("no room") << 100 << none << QString() << QString() << JoinLine(SecretB)
                             << QString() << RelayClose::BadRoom;
    QTest::newRow("a room id too short") << 100 << none << QString() << RoomB.left(31)
                                         << JoinLine(SecretB) << QString() << RelayClose::BadRoom;
    QTest::newRow("a room id in upper case")
        << 100 << none << QString() << RoomB.toUpper() << JoinLine(SecretB) << QString()
        << RelayClose::BadRoom;
    // With no list a foreign origin is still refused, whereas the rows with an empty origin get
    // past this check.
    QTest::newRow("a page of another site")
        << 100 << none << QStringLiteral("http://evil.example") << RoomB << JoinLine(SecretB)
        << QString() << RelayClose::Origin;
    // The origin is the relay's own address and port: once a list is given, even that must be on
    // it.
    QTest::newRow("a page not on the list")
        << 100 << listed << self << RoomB << JoinLine(SecretB) << QString() << RelayClose::Origin;
    QTest::newRow("a binary frame")
        << 100 << none << QString() << RoomB << JoinLine(SecretB) << QStringLiteral("binary")
        << int(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    // One byte above the longest line that forwardsLinesUnread sees delivered.
    QTest::newRow("a line of 4097 bytes")
        << 100 << none << QString() << RoomB << JoinLine(SecretB) << QStringLiteral("big")
        << int(QWebSocketProtocol::CloseCodeTooMuchData);
    QTest::newRow("a flood") << 100 << none << QString() << RoomB << JoinLine(SecretB)
                             << QStringLiteral("flood") << RelayClose::TooFast;
    // The pair's room already uses up the limit of one.
    QTest::newRow("a new room past the last")
        << 1 << none << QString() << RoomB << JoinLine(SecretB) << QString()
        << RelayClose::NoRoomLeft;
    // The limit concerns new rooms only: a newcomer to the room that exists is told it is full,
    // not that no room is left.
    QTest::newRow("the last room's third member")
        << 1 << none << QString() << RoomA << JoinLine(SecretA) << QString() << RelayClose::Full;
}

void RelayTest::refusesWithItsCloseCode()
{
    QFETCH(int, rooms);
    QFETCH(QStringList, origins);
    QFETCH(QString, origin);
    QFETCH(QString, room);
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(int, code);

    RelayOptions options = ShortOptions();
    options.rooms = rooms;
    options.origins = origins;
    RelayServer relay(options);
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    Pair pair;
    QVERIFY(pair.Join(relay.Port(), RoomA, SecretA));

    // Only the relay's own origin holds a marker; QString::arg() warns about a string that has
    // none.
    RelayClient newcomer(origin.contains(u'%') ? origin.arg(relay.Port()) : origin);
    // Open() succeeds even for a newcomer about to be refused, since a close code can reach it
    // only over a finished WebSocket handshake.
    QVERIFY(newcomer.Open(relay.Port(), room));
    if (!first.isNull()) {
        newcomer.socket->sendTextMessage(first);
    }
    // These follow the join line without waiting for an answer; one connection keeps their order,
    // so the relay reads the join first.
    if (then == u"binary") {
        newcomer.socket->sendBinaryMessage("zp1 0 ping 0");
    } else if (then == u"big") {
        newcomer.socket->sendTextMessage(QString(4097, u'x'));
    } else if (then == u"flood") {
        for (int i = 0; i < 40; ++i) {
            newcomer.socket->sendTextMessage(QStringLiteral("zp1 0 ping 0"));
        }
    }
    QVERIFY(RelayClient::WaitFor([&] { return newcomer.closed; }));
    QCOMPARE(newcomer.CloseCode(), code);
    // Nothing else is disturbed: the room's own members play on, and
    // nothing of the newcomer reached them.
    QVERIFY(pair.StillForwards(QStringLiteral("after")));
    // The pairing line and the one from StillForwards: a third would have come from the newcomer.
    QCOMPARE(pair.first.lines.size(), 2);
    QCOMPARE(pair.second.lines.size(), 2);
}

void RelayTest::takesAMemberBackAfterItsConnectionClosed()
{
    RelayServer relay(ShortOptions());
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    Pair pair;
    QVERIFY(pair.Join(relay.Port(), RoomA, SecretA));

    pair.second.socket->close();
    QVERIFY(RelayClient::WaitFor([&] { return pair.second.closed; }));
    // A line while it is away goes nowhere; the ends resend on their own.
    pair.first.socket->sendTextMessage(QStringLiteral("zp1 3 shot 1 2 4"));

    RelayClient back;
    QVERIFY(back.Open(relay.Port(), RoomA));
    back.socket->sendTextMessage(JoinLine(SecretA));
    QVERIFY(RelayClient::WaitFor([&] { return back.lines.contains(Paired); }));
    // The pairing line alone: what the first sent in the meantime was neither kept nor delivered
    // late.
    QCOMPARE(back.lines, QStringList{Paired});
    // The member that stayed is told again, so it can notice the return.
    QCOMPARE(pair.first.lines, (QStringList{Paired, Paired}));
    pair.first.socket->sendTextMessage(QStringLiteral("zp1 3 shot 1 2 5"));
    QVERIFY(RelayClient::WaitFor([&] { return back.lines.size() == 2; }));
    QCOMPARE(back.lines.back(), QStringLiteral("zp1 3 shot 1 2 5"));
}

void RelayTest::dropsAMemberThatAnswersNothing()
{
    RelayOptions options = ShortOptions();
    options.ping = 100ms;
    RelayServer relay(options);
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    Pair pair;
    QVERIFY(pair.Join(relay.Port(), RoomA, SecretA));

    // A member whose device went away: it joined, and answers no ping.
    QTcpSocket mute;
    // A plain TCP socket, because a QWebSocket answers pings by itself and could not stay silent.
    mute.connectToHost(QHostAddress::LocalHost, relay.Port());
    QVERIFY(mute.waitForConnected(2000));
    mute.write("GET /ws?room=" + RoomB.toLatin1() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray answer;
    QVERIFY(RelayClient::WaitFor([&] {
        answer += mute.readAll();
        return answer.contains("\r\n\r\n");
    }));
    QVERIFY2(answer.startsWith("HTTP/1.1 101"), answer.constData());
    // Eleven characters and a secret of 32 make 43 bytes, so the frame's second byte is 0x80 | 43
    // = 0xAB, the mask bit and the length. This short form holds up to 125 bytes. Masking is an
    // XOR, so a mask of zeros leaves the text as it is.
    const QByteArray join = JoinLine(SecretB).toLatin1();
    // One text frame, masked with a mask of zeros as a client must mask.
    mute.write(QByteArray("\x81") + char(0x80 | join.size()) + QByteArray(4, '\0') + join);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(RelayClient::WaitFor([&] {
        // Takes in whatever the relay sends, without ever answering it.
        mute.readAll();
        return mute.state() == QAbstractSocket::UnconnectedState;
    }));
    // A connection closed at once would mean that the handshake or the join was refused, not that
    // silence was noticed.
    QVERIFY(waited.elapsed() >= 250);
    // The members that answer stay.
    QVERIFY(pair.StillForwards(QStringLiteral("after")));
}

void RelayTest::limitsConnectionsPerAddress()
{
    RelayOptions options = ShortOptions();
    options.connectionsPerAddress = 3;
    RelayServer relay(options);
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));

    // Held by pointer because a client's signal handlers capture its address, which must stay the
    // same while the vector grows.
    std::vector<std::unique_ptr<RelayClient>> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(std::make_unique<RelayClient>());
        QVERIFY(members.back()->Open(relay.Port(), RoomA));
    }
    RelayClient fourth;
    // Another room than the three others use, so the limit is seen to count by address and not by
    // room.
    QVERIFY(fourth.Open(relay.Port(), RoomB));
    QVERIFY(RelayClient::WaitFor([&] { return fourth.closed; }));
    QCOMPARE(fourth.CloseCode(), RelayClose::TooMany);
    QVERIFY(!members.front()->closed);

    // A connection gone makes room for another.
    members.front()->socket->close();
    QVERIFY(RelayClient::WaitFor([&] { return members.front()->closed; }));
    // The client's own end being closed does not prove that the relay has already counted the
    // connection out, so it gets a moment.
    QTest::qWait(50);
    RelayClient fifth;
    QVERIFY(fifth.Open(relay.Port(), RoomB));
    fifth.socket->sendTextMessage(JoinLine(SecretB));
    // That no refusal comes cannot be waited for as an event; the test allows time for one and
    // then looks.
    QTest::qWait(200);
    QVERIFY(!fifth.closed);
}

void RelayTest::dropsARequestThatNeverEnds()
{
    RelayServer relay(ShortOptions());
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, relay.Port());
    QVERIFY(slow.waitForConnected(2000));
    // The empty line that ends an HTTP header is left out, so the request stays unfinished.
    slow.write("GET /ws?room=" + RoomA.toLatin1() + " HTTP/1.1\r\nUpgrade: websocket\r\n");
    QElapsedTimer waited;
    waited.start();
    QVERIFY(RelayClient::WaitFor([&] { return slow.state() == QAbstractSocket::UnconnectedState; },
                                 3000));
    // Less than the 400 ms of the handshake limit, as this clock starts only after the connection
    // is made and the bytes are written.
    QVERIFY(waited.elapsed() >= 300);
}

void RelayTest::forgetsAnIdleRoom()
{
    RelayOptions options = ShortOptions();
    options.idleRoom = 600ms;
    RelayServer relay(options);
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    Pair busy;
    QVERIFY(busy.Join(relay.Port(), RoomA, SecretA));
    Pair idle;
    QVERIFY(idle.Join(relay.Port(), RoomB, SecretB));

    // One room plays a line every 150 ms for well past the idle time.
    for (int i = 0; i < 8; ++i) {
        // Eight turns of 150 ms make 1.2 s, twice the idle time. Only the first member sends, so
        // traffic one way is enough to keep a room.
        busy.first.socket->sendTextMessage(QStringLiteral("zp1 0 ping %1").arg(i));
        QTest::qWait(150);
    }
    QVERIFY(!busy.first.closed && !busy.second.closed);
    QVERIFY(RelayClient::WaitFor([&] { return idle.first.closed && idle.second.closed; }));
    QCOMPARE(idle.first.CloseCode(), RelayClose::Idle);
    QCOMPARE(idle.second.CloseCode(), RelayClose::Idle);
    // RoomA alone is left. The count is read before the next pair joins, which would raise it
    // again.
    QCOMPARE(relay.RoomCount(), 1);

    // Forgotten whole: its id takes a new secret.
    Pair again;
    QVERIFY(again.Join(relay.Port(), RoomB, SecretA));
}

void RelayTest::servesThePageFromTheSamePort_data()
{
    QTest::addColumn<bool>("withSite");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("the page") << true << QByteArray("/") << 200;
    QTest::newRow("a file not there") << true << QByteArray("/nothing.js") << 404;
    // The escapes stand for "..", and the file really exists beside the site folder, so the 404
    // cannot come from its absence.
    QTest::newRow("out of the folder") << true << QByteArray("/%2e%2e/secret.html") << 404;
    QTest::newRow("rooms only") << false << QByteArray("/") << 404;
}

void RelayTest::servesThePageFromTheSamePort()
{
    QFETCH(bool, withSite);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("site")));
    QFile page(folder.filePath(QStringLiteral("site/index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<!doctype html><title>zanporu</title>");
    page.close();
    QFile outside(folder.filePath(QStringLiteral("secret.html")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("not the page's");
    outside.close();

    RelayOptions options = ShortOptions();
    options.siteFolder = withSite ? folder.filePath(QStringLiteral("site")) : QString();
    RelayServer relay(options);
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, relay.Port());
    QVERIFY(client.waitForConnected(2000));
    // The request does not ask for the connection to be closed, yet the wait below ends only when
    // the relay closes it after its answer.
    client.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    QVERIFY(RelayClient::WaitFor([&] {
        answer += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    }));
    answer += client.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
    QCOMPARE(answer.contains("<title>zanporu</title>"), status == 200);
    // The policy header is expected with the page and must be absent from the 404 answers.
    QCOMPARE(answer.contains("Content-Security-Policy: default-src 'self'"), status == 200);
    QVERIFY(!answer.contains("not the page's"));
    // And the rooms on the same port.
    Pair pair;
    QVERIFY(pair.Join(relay.Port(), RoomA, SecretA));
}

void RelayTest::goesAwayWithEveryMember()
{
    RelayServer relay(ShortOptions());
    QString error;
    QVERIFY2(relay.Start(&error), qPrintable(error));
    // Created before Stop(), or a signal sent during that call would be missed.
    QSignalSpy stopped(&relay, &RelayServer::stopped);
    Pair pair;
    QVERIFY(pair.Join(relay.Port(), RoomA, SecretA));
    // Connected but not joined: it must be told of the stop just like the members of a room.
    RelayClient waiting;
    QVERIFY(waiting.Open(relay.Port(), RoomB));

    relay.Stop();
    QVERIFY(RelayClient::WaitFor(
        [&] { return pair.first.closed && pair.second.closed && waiting.closed; }));
    for (const RelayClient* member : {&pair.first, &pair.second, &waiting}) {
        QCOMPARE(member->CloseCode(), int(QWebSocketProtocol::CloseCodeGoingAway));
    }
    // QSignalSpy::wait() returns true only for a new signal. If it already came during the wait
    // above, this call times out and the count decides.
    QVERIFY(stopped.wait(2000) || stopped.size() == 1);
    RelayClient late;
    // After the stop a newcomer gets no WebSocket at all, not one that is opened and then closed
    // with a code.
    QVERIFY(!late.Open(relay.Port(), RoomA));
}

// The sockets and timers need an application's event loop, but no display.
QTEST_GUILESS_MAIN(RelayTest)
#include "tst_relay.moc"
