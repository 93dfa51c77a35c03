/*
 * Runs a GuestClient against a real WebSocket server on the local machine and checks what it
 * sends, when it calls again and when it gives up. The scripted host records connections, origins
 * and lines, and the tests compare these with the guest's session state, signals and event log.
 * Both ends share one thread, so they move only while a QTRY macro or qWait runs the event loop.
 * The server must be listening before its link is made, because the link carries its port.
 */
#include "GuestClient.h"
#include "QtSha256.h"
#include "RemoteSessionPair.h"
#include "SeededRandomBytes.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace std::chrono_literals;

namespace {

// The link carries these bytes, and the tests expect the guest's hello to spell them in the same
// lower-case hex.
const char* const TokenHex = "00112233445566778899aabbccddeeff";
const char* const SessionHex = "0f0e0d0c0b0a09080706050403020100";

// A host scripted by hand: it welcomes every hello, then says only what the
// test has it say.
struct ScriptedHost
{
    // Port 0 lets the system choose a free port, which Link then reads from the server; a given
    // port lets a host appear where a guest is already calling.
    explicit ScriptedHost(quint16 port = 0)
    {
        server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            QWebSocket* socket = server.nextPendingConnection();
            connections.append(socket);
            origins.append(socket->origin());
            QObject::connect(
                socket, &QWebSocket::textMessageReceived, [this, socket](const QString& line) {
                    lines.append(line);
                    // Only a hello gets an answer. Pings are recorded and left without one, which
                    // is what makes this host seem silent to the guest.
                    if (line.startsWith(QStringLiteral("zp1 0 hello "))) {
                        socket->sendTextMessage(QStringLiteral("zp1 0 welcome 1 %1 1 host 0")
                                                    .arg(QLatin1String(SessionHex)));
                    }
                });
        });
    }

    JoinLink Link() const
    {
        RemoteSession::Token token{};
        BytesOfHex(TokenHex, token);
        return LinkFor(QHostAddress::LocalHost, server.serverPort(), token);
    }

    QWebSocketServer server{QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket*> connections;
    QStringList origins;
    QStringList lines;
};

// The order of sizes matters: away is five pings long, so several go unanswered before the host
// counts as away, and reconnect is short enough for several calls within a 300 ms wait.
NetTimings QuickTimings()
{
    NetTimings timings;
    timings.ping = 100ms;
    timings.away = 500ms;
    timings.reconnect = 50ms;
    return timings;
}

} // namespace

class TestNetGuest : public QObject
{
    Q_OBJECT

private slots:
    void joinsWithTheLinksOriginAndToken();
    void aSilentHostIsAwayAndIsCalledAgain();
    void comesBackAfterADroppedConnection();
    void keepsCallingAHostNotYetThere();
    void stopsWhenTurnedAway();
};

void TestNetGuest::joinsWithTheLinksOriginAndToken()
{
    ScriptedHost host;
    // The guest is declared after the objects it is given, so it is destroyed before them.
    SeededRandomBytes random(3);
    QtSha256 sha256;
    EventLog log;
    GuestClient guest(host.Link(), QuickTimings(), random, sha256, log);
    guest.Start();
    QTRY_VERIFY(guest.Session().State().linked);
    QCOMPARE(host.origins, QStringList{host.Link().Origin()});
    QCOMPARE(host.lines.front(), QStringLiteral("zp1 0 hello 1 1 %1 0").arg(TokenHex));
    QCOMPARE(log.events, std::vector<std::string>{"linked"});
    // It keeps the connection alive with the session's pings.
    QTRY_VERIFY(host.lines.contains(QStringLiteral("zp1 0 ping 0")));
}

void TestNetGuest::aSilentHostIsAwayAndIsCalledAgain()
{
    ScriptedHost host;
    SeededRandomBytes random(3);
    QtSha256 sha256;
    EventLog log;
    GuestClient guest(host.Link(), QuickTimings(), random, sha256, log);
    // The spy must be in place before Start, or the first change could be missed and the
    // alternation checked below would begin at the wrong end.
    QSignalSpy away(&guest, &GuestClient::hostAwayChanged);
    guest.Start();
    QTRY_VERIFY(guest.Session().State().linked);
    QVERIFY(!guest.HostAway());

    // The host answers no ping: after the away time the guest says so, gives
    // the connection up and opens a new one, which the host welcomes again.
    QTRY_VERIFY(guest.HostAway());
    QTRY_COMPARE(host.connections.size(), 2);
    QTRY_COMPARE(host.lines.count(QStringLiteral("zp1 0 hello 1 1 %1 0").arg(TokenHex)), 2);
    QTRY_VERIFY(!guest.HostAway());
    // The host stays silent on the new connection too, so on a slow machine
    // the guest may already have been away and back again: it says each
    // change once, away first.
    QVERIFY(away.count() >= 2);
    for (qsizetype i = 0; i < away.count(); ++i) {
        // Even entries must say away and odd ones back: 0 is true, 1 is false, 2 is true again.
        QCOMPARE(away.at(i).at(0).toBool(), i % 2 == 0);
    }
}

void TestNetGuest::comesBackAfterADroppedConnection()
{
    ScriptedHost host;
    SeededRandomBytes random(3);
    QtSha256 sha256;
    EventLog log;
    GuestClient guest(host.Link(), QuickTimings(), random, sha256, log);
    guest.Start();
    QTRY_VERIFY(guest.Session().State().linked);
    host.connections.front()->close(QWebSocketProtocol::CloseCodeGoingAway);
    // The second connection is awaited first, because linked may still be true from the old one
    // just after the close.
    QTRY_COMPARE(host.connections.size(), 2);
    QTRY_VERIFY(guest.Session().State().linked);
    QCOMPARE(log.events, (std::vector<std::string>{"linked", "linked"}));
}

void TestNetGuest::keepsCallingAHostNotYetThere()
{
    // A port nobody listens on, for now.
    quint16 port = 0;
    {
        // The probe finds a free port and gives it up at the end of this block, before the guest
        // starts calling it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    RemoteSession::Token token{};
    BytesOfHex(TokenHex, token);
    SeededRandomBytes random(3);
    QtSha256 sha256;
    EventLog log;
    GuestClient guest(LinkFor(QHostAddress::LocalHost, port, token), QuickTimings(), random, sha256,
                      log);
    guest.Start();
    QTest::qWait(300); // a few calls refused
    QVERIFY(!guest.Session().State().linked);
    ScriptedHost host(port);
    // Without the port the guest could never link, so a failed listen is reported here and not as
    // a timeout below.
    QVERIFY(host.server.isListening());
    QTRY_VERIFY(guest.Session().State().linked);
}

void TestNetGuest::stopsWhenTurnedAway()
{
    ScriptedHost host;
    // Removes the handler set by the constructor, so no hello is welcomed and the one below
    // answers every line with a rejection.
    QObject::disconnect(&host.server, &QWebSocketServer::newConnection, nullptr, nullptr);
    QObject::connect(&host.server, &QWebSocketServer::newConnection, [&host] {
        QWebSocket* socket = host.server.nextPendingConnection();
        host.connections.append(socket);
        QObject::connect(socket, &QWebSocket::textMessageReceived, [socket] {
            socket->sendTextMessage(QStringLiteral("zp1 0 reject full"));
        });
    });
    SeededRandomBytes random(3);
    QtSha256 sha256;
    EventLog log;
    GuestClient guest(host.Link(), QuickTimings(), random, sha256, log);
    QSignalSpy stopped(&guest, &GuestClient::stopped);
    guest.Start();
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(guest.Session().State().outcome, SessionOutcome::Rejected);
    // It does not knock again.
    QTest::qWait(300);
    // The wait is six times the reconnect delay, so a guest that still called would have shown a
    // second connection by now.
    QCOMPARE(host.connections.size(), 1);
}

// Sockets and timers need an event loop, so this main creates a core application, but no GUI.
QTEST_GUILESS_MAIN(TestNetGuest)
#include "tst_net_guest.moc"
