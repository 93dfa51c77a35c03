/*
 * Plays the guest against a real HostServer on the loopback interface and checks what comes back,
 * over plain HTTP, hand-written protocol lines and whole games. Most tests build a HostFixture,
 * which writes a small site into a temporary folder and starts the host, and then meet it with a
 * raw request, a ScriptedPeer, a DeadConnection, a HeldGuest or the real GuestClient. Host and
 * peers share one thread, so their traffic moves only while a test waits in the event loop. Random
 * bytes are seeded and the times are short, so the tests wait for outcomes with the QTRY macros
 * rather than for fixed spans.
 */
#include "GuestClient.h"
#include "HostServer.h"
#include "QtSha256.h"
#include "RemoteSessionPair.h"
#include "SeededRandomBytes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The times of a connection, short enough for a test to wait them out.
NetTimings QuickTimings()
{
    // The values lean on each other: several pings of 100 ms fit into the 600 ms after which a
    // silent guest is away, and the 200 ms probe ends well before that. All stay under the 5
    // seconds for which a QTRY macro waits by default, so raising one can make a test give up too
    // early.
    NetTimings timings;
    timings.ping = 100ms;
    timings.away = 600ms;
    timings.handshake = 1500ms;
    timings.lockout = 700ms;
    timings.reconnect = 50ms;
    timings.probe = 200ms;
    return timings;
}

// Returns void because QVERIFY leaves the function with a plain return. A failure here marks the
// test as failed but ends only this helper, so the caller runs on. The bytes reach the disk when
// file is destroyed, so the content is complete once the call returns.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A host on the loopback interface with a small site of its own, and what its
// session reported.
struct HostFixture
{
    HostFixture()
    {
        // Makes site and site/sub in one call. The files below need both folders, since QFile
        // creates no folder on its own.
        QDir(dir.path()).mkpath(QStringLiteral("site/sub"));
        WriteFile(dir.filePath(QStringLiteral("site/index.html")), "<!doctype html><p>board");
        WriteFile(dir.filePath(QStringLiteral("site/page.js")), "start();");
        WriteFile(dir.filePath(QStringLiteral("site/sub/index.html")), "<p>sub");
        WriteFile(dir.filePath(QStringLiteral("site/notes.txt")), "no type of the page");
        // Lies beside the site, not in it, so that requests climbing out with dot dot aim at a
        // file that exists. Their 404 then shows a refusal and not just a missing file.
        WriteFile(dir.filePath(QStringLiteral("secret.html")), "<p>outside");
        // Gives the site a name with a served ending whose content lies outside the folder. A host
        // that looked only at the requested path would hand out the secret file.
        QFile::link(dir.filePath(QStringLiteral("secret.html")),
                    dir.filePath(QStringLiteral("site/link.html")));
        server = std::make_unique<HostServer>(HostOptions{QHostAddress::LocalHost,
                                                          dir.filePath(QStringLiteral("site")),
                                                          QuickTimings()},
                                              random, sha256, log);
        HostStartFault fault;
        // A constructor has no result to return, so the outcome is kept in started. Each test
        // checks it before using the server, and the reason for a failure goes to the test's
        // output.
        started = server->Start(&fault);
        if (!started) {
            qWarning() << fault.detail;
        }
    }

    QString Origin() const { return server->Link().Origin(); }
    QUrl SocketUrl() const { return QUrl(server->Link().WebSocketUrl()); }
    // Builds the guest's first line. Without an argument it carries the link's own token in hex; a
    // test that wants to be refused passes another one.
    QString Hello(const QString& token = {}) const
    {
        return QStringLiteral("zp1 0 hello 1 1 %1 0")
            .arg(token.isEmpty() ? QString::fromStdString(HexOf(server->Link().token)) : token);
    }

    // The order of these members matters. They are destroyed from the bottom up, so the server
    // goes before the log, hash and random source it was given, and the folder it serves from goes
    // last.
    QTemporaryDir dir;
    SeededRandomBytes random{7};
    QtSha256 sha256;
    EventLog log;
    std::unique_ptr<HostServer> server;
    bool started = false;
};

// A peer that speaks the protocol by hand, line by line.
struct ScriptedPeer
{
    explicit ScriptedPeer(const QString& origin) : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& line) {
            // The host's keep-alive comes between any other lines.
            if (line.startsWith(QStringLiteral("zp1 0 ping "))) {
                // Pings arrive at times no test controls. Counting them apart keeps received
                // predictable, so a test can compare its size and positions exactly.
                ++pings;
            } else {
                received.append(line);
            }
        });
    }

    // Waits until the socket is connected or has been disconnected, so a refusal ends the wait at
    // once instead of using up the 3 seconds. It returns true only for a connection that stands;
    // the hello is left to the test.
    bool Open(const QUrl& url)
    {
        socket.open(url);
        return QTest::qWaitFor(
                   [this] { return socket.state() == QAbstractSocket::ConnectedState || closed(); },
                   3000) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }

    // Counts signals instead of reading the socket's state, because a socket that was never opened
    // is unconnected too. It stays true once a disconnect has been seen.
    bool closed() const { return disconnects.count() > 0; }

    QWebSocket socket;
    QStringList received; // every line but the host's pings
    int pings = 0;
    // Declared after socket because the spy attaches to it while being built.
    QSignalSpy disconnects{&socket, &QWebSocket::disconnected};
};

// What a raw HTTP request gets: the status line and the head's fields.
struct RawAnswer
{
    QByteArray status;
    // Starts with the status line and stops before the blank line, so the last field has no line
    // break after it.
    QByteArray head;
    QByteArray body;
};

// The host answers on this thread: the test waits in the event loop, never
// in a blocking call of the socket.
RawAnswer Ask(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    QByteArray all;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { all += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Written before the connection stands: the socket buffers the request and sends it once
    // connected.
    socket.write(request);
    (void)QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                          5000);
    all += socket.readAll();
    // Stays at -1 when no complete head came. A connection closed without an answer therefore
    // gives an empty status, head and body, which is what tests compare with when the host turns a
    // connection away.
    const qsizetype end = all.indexOf("\r\n\r\n");
    return {all.left(all.indexOf("\r\n")), all.left(end),
            end < 0 ? QByteArray() : all.mid(end + 4)};
}

// A guest's connection that has gone dead without closing, as after a
// phone's change of network: a socket opened and a hello sent by hand, and
// then nothing read or answered, pings included.
struct DeadConnection
{
    // Uses a raw socket because QWebSocket would answer WebSocket ping frames by itself while the
    // event loop runs, and the connection would look alive. Returns false if the upgrade is not
    // answered with 101; otherwise the hello has been handed to the socket, but the host may not
    // have read it yet.
    bool Open(quint16 port, const QString& origin, const QString& hello)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " +
                     origin.toLatin1() + "\r\n\r\n");
        // Peeking leaves the bytes in the socket, so the readAll that follows still sees the
        // answer from its first byte and can check the status.
        if (!QTest::qWaitFor([this] { return socket.peek(1024).contains("\r\n\r\n"); }, 3000) ||
            !socket.readAll().startsWith("HTTP/1.1 101")) {
            return false;
        }
        // One masked text frame; a mask of zeros leaves the line as it is.
        const QByteArray line = hello.toLatin1();
        // 0x81 marks a final text frame. The next byte is the mask bit with the length, so a line
        // of 50 bytes gives 0x80 | 50 = 0xB2. This short form holds only up to 125 bytes; a longer
        // line would need the extended length field. The four zero bytes are the mask, which a
        // client's frame must carry.
        socket.write(QByteArray("\x81") + char(0x80 | line.size()) + QByteArray(4, '\0') + line);
        return true;
    }

    QTcpSocket socket;
};

// A guest whose session is the game's own but whose connection the test
// holds: it may drop it, or go silent on it (reading and sending nothing,
// as a connection that died without closing), and open a new one.
struct HeldGuest final : LineSender
{
    explicit HeldGuest(const JoinLink& link)
        : link(link), session(RemoteSession::Guest({*this, random, sha256, log}, link.token))
    {
    }

    // Puts a new socket in place of the old one, which is destroyed by the assignment, and returns
    // true once the session is linked. A session that was connected before must first be told with
    // ConnectionLost, as nothing here reports a broken socket to it.
    bool Connect()
    {
        socket = std::make_unique<QWebSocket>(link.Origin());
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [this](const QString& line) {
                             if (!silent) {
                                 session.Receive(line.toStdString());
                             }
                         });
        socket->open(QUrl(link.WebSocketUrl()));
        if (!QTest::qWaitFor([this] { return socket->state() == QAbstractSocket::ConnectedState; },
                             3000)) {
            return false;
        }
        // Has to come before ConnectionOpened: while silent is set, SendLine drops what the
        // session sends and incoming lines are thrown away, so the session could not link.
        silent = false;
        session.ConnectionOpened();
        return QTest::qWaitFor([this] { return session.State().linked; }, 3000);
    }

    // Drops the line without telling the session, as a dead connection would. The same happens
    // before the first Connect, when there is no socket.
    void SendLine(const std::string& line) override
    {
        if (!silent && socket) {
            socket->sendTextMessage(QString::fromStdString(line));
        }
    }

    // The members above session are built before it because its constructor call takes them. The
    // socket below it is destroyed first, so its handler cannot call a session that is already
    // gone.
    JoinLink link;
    SeededRandomBytes random{41};
    QtSha256 sha256;
    EventLog log;
    RemoteSession session;
    std::unique_ptr<QWebSocket> socket;
    bool silent = false;
};

// May block, unlike Ask, because the system completes a TCP connection to a listening port before
// the host's code accepts it. It tells only whether the port is open, not whether the host would
// answer.
bool Listens(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(1000);
}

} // namespace

// Qt Test calls each private slot as a test of its own. A slot whose name ends in _data fills the
// table for the slot without that ending, which then runs once per row. Every run builds its own
// host, so no state passes between tests and their order does not matter.
class TestNetHost : public QObject
{
    Q_OBJECT

private slots:
    void servesThePageAndRefusesTheRest_data();
    void servesThePageAndRefusesTheRest();
    void servesWithThePageHeaders();
    void answersOnlySoManyRequestsAtOnce();
    void welcomesTheGuest();
    void refusesAWrongToken();
    void refusesASecondGuest();
    void theGuestReplacesItsDeadConnection();
    void theGuestReplacesAConnectionThatDoesNotAnswer();
    void refusesAnotherOrigin_data();
    void refusesAnotherOrigin();
    void limitsTheFrame_data();
    void limitsTheFrame();
    void limitsTheRate();
    void locksOutAfterTenWrongTokens();
    void listensNoMoreAfterTheSession_data();
    void listensNoMoreAfterTheSession();
    void theGuestComesBackAfterTheGame_data();
    void theGuestComesBackAfterTheGame();
    void cannotHost_data();
    void cannotHost();
    void resumesADroppedGameWithNothingLost();
};

void TestNetHost::servesThePageAndRefusesTheRest_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");

    const auto get = [](const QByteArray& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    QTest::newRow("the first page")
        << get("/") << QByteArray("HTTP/1.1 200 OK") << QByteArray("<!doctype html><p>board");
    QTest::newRow("a script") << get("/page.js") << QByteArray("HTTP/1.1 200 OK")
                              << QByteArray("start();");
    QTest::newRow("a query is no other file")
        << get("/page.js?v=2") << QByteArray("HTTP/1.1 200 OK") << QByteArray("start();");
    QTest::newRow("a folder's first page")
        << get("/sub/") << QByteArray("HTTP/1.1 200 OK") << QByteArray("<p>sub");
    // The status is that of a GET, and the empty body column makes the test fail if the page were
    // sent as well.
    QTest::newRow("HEAD has no body")
        << QByteArray("HEAD / HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200 OK") << QByteArray();
    QTest::newRow("no such file") << get("/none.html") << QByteArray("HTTP/1.1 404 Not Found")
                                  << QByteArray();
    // The file exists in the site, so the 404 comes from its ending and not from a missing file.
    QTest::newRow("a type the page has not")
        << get("/notes.txt") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("dot dot") << get("/../secret.html") << QByteArray("HTTP/1.1 404 Not Found")
                             << QByteArray();
    // Goes down one folder and up two, which leads from the site to the secret file beside it.
    QTest::newRow("dot dot inside")
        << get("/sub/../../secret.html") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("encoded dot dot")
        << get("/%2e%2e/secret.html") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("encoded slash")
        << get("/..%2fsecret.html") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    // The same file is served as /sub/, so what is refused here is the way the path is written,
    // not the place it leads to. The next two rows do the same with dot segments.
    QTest::newRow("an encoded slash that stays inside")
        << get("/sub%2findex.html") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("dot dot that stays inside")
        << get("/sub/%2e%2e/index.html") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("a dot segment")
        << get("/./index.html") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("backslash") << get("/..%5csecret.html") << QByteArray("HTTP/1.1 404 Not Found")
                               << QByteArray();
    QTest::newRow("NUL") << get("/index.html%00.png") << QByteArray("HTTP/1.1 404 Not Found")
                         << QByteArray();
    QTest::newRow("a link out of the folder")
        << get("/link.html") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("absolute form") << get("http://evil.example/index.html")
                                   << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    // An ordinary GET without the upgrade fields is treated as a request for a file, and the site
    // has none of that name.
    QTest::newRow("the socket's path is no file")
        << get("/ws") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "TRACE"}) {
        QTest::addRow("%s", method)
            << QByteArray(method) + " / HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
            << QByteArray("HTTP/1.1 405 Method Not Allowed") << QByteArray();
    }
    QTest::newRow("not HTTP") << QByteArray("hello there\r\n\r\n")
                              << QByteArray("HTTP/1.1 400 Bad Request") << QByteArray();
    // Sends 19 bytes of request line and field name and then 9000 letters, with no blank line to
    // end the head. The host has to answer on size alone, without waiting for the rest.
    QTest::newRow("a head without end")
        << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a'))
        << QByteArray("HTTP/1.1 431 Request Header Fields Too Large") << QByteArray();
}

void TestNetHost::servesThePageAndRefusesTheRest()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);

    HostFixture host;
    QVERIFY(host.started);
    const RawAnswer answer = Ask(host.server->Port(), request);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body, body);
    // Only the rows with a refused method reach this. The check asks for no line break after the
    // field, since head would have none if the field came last.
    if (status.contains("405")) {
        QVERIFY(answer.head.contains("\r\nAllow: GET, HEAD"));
    }
}

void TestNetHost::servesWithThePageHeaders()
{
    HostFixture host;
    QVERIFY(host.started);
    const RawAnswer page = Ask(host.server->Port(), "GET /page.js HTTP/1.1\r\n\r\n");
    for (const QByteArray& field : QByteArrayList{
             QByteArray("Content-Type: text/javascript; charset=utf-8"),
             "Content-Security-Policy: default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
             "style-src 'self'",
             QByteArray("Cache-Control: no-cache"), QByteArray("X-Content-Type-Options: nosniff"),
             QByteArray("Content-Length: 8")}) {
        // The line breaks on both sides make this a match of the whole field, so a longer value or
        // a different ending fails. The message names the field that is missing.
        QVERIFY2(page.head.contains("\r\n" + field + "\r\n"), field.constData());
    }
    const qsizetype at = page.head.indexOf("\r\nETag: ");
    QVERIFY(at > 0);
    // Cuts out the value with its quotes. "\r\nETag: " is 8 characters long, so the value starts
    // at at + 8; the search for its end starts at at + 2 to step over the line break that was just
    // found.
    const QByteArray tag = page.head.mid(at + 8, page.head.indexOf("\r\n", at + 2) - at - 8);
    QCOMPARE(tag.size(), 24); // 22 characters of the digest, quoted

    // Unchanged: the browser keeps its copy. Changed: a new tag and body.
    const RawAnswer same =
        Ask(host.server->Port(), "GET /page.js HTTP/1.1\r\nIf-None-Match: " + tag + "\r\n\r\n");
    QCOMPARE(same.status, QByteArray("HTTP/1.1 304 Not Modified"));
    QVERIFY(same.body.isEmpty());
    // The new text has the same 8 bytes of length as the old one, so a tag made from the size
    // alone would not change and the test would catch it.
    WriteFile(host.dir.filePath(QStringLiteral("site/page.js")), "begin();");
    const RawAnswer changed =
        Ask(host.server->Port(), "GET /page.js HTTP/1.1\r\nIf-None-Match: " + tag + "\r\n\r\n");
    QCOMPARE(changed.status, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(changed.body, QByteArray("begin();"));
    QVERIFY(!changed.head.contains(tag));
}

void TestNetHost::answersOnlySoManyRequestsAtOnce()
{
    HostFixture host;
    QVERIFY(host.started);
    // Connections that never finish a request hold their places until the
    // handshake time is out.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Each request lacks the blank line that ends its head, so the host keeps waiting for more.
    // Together the 32 connections take every place.
    for (int i = 0; i < 32; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, host.server->Port());
        idle.back()->write("GET / HTTP/1.1\r\n");
    }
    // Gives the host time to accept them all, yet stays far below the 1500 ms handshake time after
    // which the places would be free again.
    QTest::qWait(200);
    QCOMPARE(Ask(host.server->Port(), "GET / HTTP/1.1\r\n\r\n").status, QByteArray());
    idle.clear();
    // The host learns of the closed sockets only as its events are handled, so the first tries may
    // still be turned away. Each try of the macro sends a fresh request.
    QTRY_COMPARE(Ask(host.server->Port(), "GET / HTTP/1.1\r\n\r\n").status,
                 QByteArray("HTTP/1.1 200 OK"));
}

void TestNetHost::welcomesTheGuest()
{
    HostFixture host;
    QVERIFY(host.started);
    QSignalSpy joined(host.server.get(), &HostServer::guestJoined);
    ScriptedPeer guest(host.Origin());
    QVERIFY(guest.Open(host.SocketUrl()));
    guest.socket.sendTextMessage(host.Hello());
    QTRY_COMPARE(guest.received.size(), 1);
    const QString session = QString::fromStdString(HexOf(host.server->Session().State().sessionId));
    QCOMPARE(guest.received.front(), "zp1 0 welcome 1 " + session + " 1 host 0");
    QCOMPARE(joined.count(), 1);
    QVERIFY(host.server->Session().State().linked);

    // A line of the game goes both ways; then the host's keep-alive.
    guest.socket.sendTextMessage(QStringLiteral("zp1 1 rematch 1"));
    // No game is over yet, so a rematch is out of turn. The error shows that the host read the
    // guest's line and that its answer came back.
    QTRY_VERIFY(guest.received.size() >= 2);
    QCOMPARE(guest.received.at(1), QStringLiteral("zp1 0 error turn 1"));
    QTRY_VERIFY(guest.pings >= 2);
}

void TestNetHost::refusesAWrongToken()
{
    HostFixture host;
    QVERIFY(host.started);
    ScriptedPeer guest(host.Origin());
    QVERIFY(guest.Open(host.SocketUrl()));
    guest.socket.sendTextMessage(host.Hello(QStringLiteral("ffeeddccbbaa99887766554433221100")));
    QTRY_VERIFY(guest.closed());
    QCOMPARE(guest.received, QStringList{"zp1 0 reject token"});
    // The refusal is the only event, so the wrong guess never counted as a guest joining or
    // leaving.
    QCOMPARE(host.log.events, std::vector<std::string>{"rejected token"});
    QVERIFY(!host.server->Session().State().connected);

    // The guest with the link's token comes in after it.
    ScriptedPeer right(host.Origin());
    QVERIFY(right.Open(host.SocketUrl()));
    right.socket.sendTextMessage(host.Hello());
    QTRY_VERIFY(host.server->Session().State().linked);
}

void TestNetHost::refusesASecondGuest()
{
    HostFixture host;
    QVERIFY(host.started);
    ScriptedPeer first(host.Origin());
    QVERIFY(first.Open(host.SocketUrl()));
    first.socket.sendTextMessage(host.Hello());
    QTRY_COMPARE(first.received.size(), 1);

    ScriptedPeer second(host.Origin());
    QVERIFY(second.Open(host.SocketUrl()));
    // Carries the right token, so the refusal can only come from the place being taken.
    second.socket.sendTextMessage(host.Hello());
    QTRY_VERIFY(second.closed());
    QCOMPARE(second.received, QStringList{"zp1 0 reject full"});
    // The first plays on, undisturbed.
    QVERIFY(first.socket.state() == QAbstractSocket::ConnectedState);
    // Shows that the first connection still works in both directions, not merely that its socket
    // is open.
    first.socket.sendTextMessage(QStringLiteral("zp1 0 ping 0"));
    QTRY_VERIFY(first.received.contains(QStringLiteral("zp1 0 pong 0")));
    QVERIFY(host.server->Session().State().linked);
}

void TestNetHost::theGuestReplacesItsDeadConnection()
{
    HostFixture host;
    QVERIFY(host.started);
    QSignalSpy away(host.server.get(), &HostServer::guestAwayChanged);
    ScriptedPeer first(host.Origin());
    QVERIFY(first.Open(host.SocketUrl()));
    first.socket.sendTextMessage(host.Hello());
    QTRY_COMPARE(first.received.size(), 1);

    // The first connection says nothing more, as a phone that changed
    // network: once it has been silent long enough, the guest is away and
    // its next connection takes the old one's place.
    QTRY_VERIFY(host.server->GuestAway());
    QCOMPARE(away.count(), 1);
    ScriptedPeer again(host.Origin());
    QVERIFY(again.Open(host.SocketUrl()));
    again.socket.sendTextMessage(host.Hello());
    QTRY_COMPARE(again.received.size(), 1);
    QVERIFY(again.received.front().startsWith(QStringLiteral("zp1 0 welcome 1 ")));
    QTRY_VERIFY(first.closed());
    QTRY_VERIFY(!host.server->GuestAway());
}

void TestNetHost::theGuestReplacesAConnectionThatDoesNotAnswer()
{
    HostFixture host;
    QVERIFY(host.started);
    DeadConnection old;
    QVERIFY(old.Open(host.server->Port(), host.Origin(), host.Hello()));
    QTRY_VERIFY(host.server->Session().State().linked);

    // The guest is back at once, long before the old connection would count
    // as silent: the old one is asked, says nothing, and gives way.
    ScriptedPeer again(host.Origin());
    QVERIFY(again.Open(host.SocketUrl()));
    again.socket.sendTextMessage(host.Hello());
    // The welcome comes after the probe of 200 ms has gone unanswered. That is less than the 600
    // ms of silence that would make the guest away, which is why GuestAway is still false below.
    QTRY_COMPARE(again.received.size(), 1);
    QVERIFY(again.received.front().startsWith(QStringLiteral("zp1 0 welcome 1 ")));
    QVERIFY(!host.server->GuestAway());
    QTRY_COMPARE(old.socket.state(), QAbstractSocket::UnconnectedState);
}

void TestNetHost::refusesAnotherOrigin_data()
{
    QTest::addColumn<QString>("origin");
    QTest::newRow("another site") << QStringLiteral("http://evil.example");
    QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:1");
    QTest::newRow("https") << QStringLiteral("https://127.0.0.1");
    QTest::newRow("none") << QString();
}

void TestNetHost::refusesAnotherOrigin()
{
    QFETCH(QString, origin);
    HostFixture host;
    QVERIFY(host.started);
    // The port is known only once the host runs, so the row leaves it out. With it added, the
    // origin differs from an http address of this host by its scheme alone.
    if (origin == QStringLiteral("https://127.0.0.1")) {
        origin += u':' + QString::number(host.server->Port());
    }
    ScriptedPeer stranger(origin);
    QVERIFY(!stranger.Open(host.SocketUrl()));
    QVERIFY(!host.server->Session().State().connected);

    // Sends the same upgrade by hand, because the peer above shows only that it did not connect,
    // while this shows the status. For the row without an origin the field is present but empty.
    const RawAnswer answer =
        Ask(host.server->Port(), "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                 "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " +
                                     origin.toLatin1() + "\r\n\r\n");
    QCOMPARE(answer.status, QByteArray("HTTP/1.1 403 Forbidden"));
}

void TestNetHost::limitsTheFrame_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the longest line") << 4096 << true;
    QTest::newRow("a byte more") << 4097 << false;
    QTest::newRow("a megabyte") << (1 << 20) << false;
}

void TestNetHost::limitsTheFrame()
{
    QFETCH(int, bytes);
    QFETCH(bool, kept);
    HostFixture host;
    QVERIFY(host.started);
    ScriptedPeer guest(host.Origin());
    QVERIFY(guest.Open(host.SocketUrl()));
    guest.socket.sendTextMessage(host.Hello());
    QTRY_COMPARE(guest.received.size(), 1);

    // The letter takes one byte in UTF-8, so the number of characters is also the number of bytes
    // in the message.
    guest.socket.sendTextMessage(QString(bytes, u'a'));
    if (kept) {
        // Read, and refused by the session as no line of the game.
        QTRY_COMPARE(guest.received.size(), 2);
        QCOMPARE(guest.received.at(1), QStringLiteral("zp1 0 error syntax 0"));
        QVERIFY(!guest.closed());
    } else {
        QTRY_VERIFY(guest.closed());
        QCOMPARE(guest.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        QCOMPARE(guest.received.size(), 1);
    }
}

void TestNetHost::limitsTheRate()
{
    HostFixture host;
    QVERIFY(host.started);
    ScriptedPeer guest(host.Origin());
    QVERIFY(guest.Open(host.SocketUrl()));
    guest.socket.sendTextMessage(host.Hello());
    QTRY_COMPARE(guest.received.size(), 1);
    // Far more pings than a game's pace at once: the connection is closed
    // before the host has answered them all.
    for (int i = 0; i < 1000; ++i) {
        guest.socket.sendTextMessage(QStringLiteral("zp1 0 ping 0"));
    }
    QTRY_VERIFY(guest.closed());
    QCOMPARE(guest.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(guest.received.count(QStringLiteral("zp1 0 pong 0")) < 300);
}

void TestNetHost::locksOutAfterTenWrongTokens()
{
    HostFixture host;
    QVERIFY(host.started);
    for (int i = 0; i < 10; ++i) {
        ScriptedPeer guesser(host.Origin());
        QVERIFY(guesser.Open(host.SocketUrl()));
        guesser.socket.sendTextMessage(
            host.Hello(QStringLiteral("%1").arg(i, 32, 10, QChar(u'0'))));
        QTRY_VERIFY(guesser.closed());
        QCOMPARE(guesser.received, QStringList{"zp1 0 reject token"});
    }
    // The lock-out lasts 700 ms in QuickTimings, so the checks from here to the one that nobody is
    // linked have to finish within that time.
    QVERIFY(host.server->LockedOut());
    // Not even the right token gets in now, nor a request for a file.
    ScriptedPeer right(host.Origin());
    QVERIFY(!right.Open(host.SocketUrl()));
    QCOMPARE(Ask(host.server->Port(), "GET / HTTP/1.1\r\n\r\n").status, QByteArray());
    QVERIFY(!host.server->Session().State().linked);

    // After the lock-out, the guest with the right token is welcome.
    QTRY_VERIFY(!host.server->LockedOut());
    ScriptedPeer later(host.Origin());
    QVERIFY(later.Open(host.SocketUrl()));
    later.socket.sendTextMessage(host.Hello());
    QTRY_VERIFY(host.server->Session().State().linked);
}

void TestNetHost::listensNoMoreAfterTheSession_data()
{
    // The test reads this text in two parts: a leading "join" makes the guest connect first, and
    // the last word picks how the session ends.
    QTest::addColumn<QString>("how");
    QTest::newRow("cancelled before anyone joined") << QStringLiteral("cancel");
    QTest::newRow("cancelled in the game") << QStringLiteral("join, cancel");
    QTest::newRow("the guest left") << QStringLiteral("join, leave");
    QTest::newRow("five refused lines") << QStringLiteral("join, fault");
}

void TestNetHost::listensNoMoreAfterTheSession()
{
    QFETCH(QString, how);
    HostFixture host;
    QVERIFY(host.started);
    // Kept from the time the host listens, so that the same port can be tried after the session
    // has ended.
    const quint16 port = host.server->Port();
    QVERIFY(Listens(port));
    QSignalSpy stopped(host.server.get(), &HostServer::stopped);

    ScriptedPeer guest(host.Origin());
    if (how.startsWith(QStringLiteral("join"))) {
        QVERIFY(guest.Open(host.SocketUrl()));
        guest.socket.sendTextMessage(host.Hello());
        QTRY_COMPARE(guest.received.size(), 1);
    }
    if (how.endsWith(QStringLiteral("cancel"))) {
        host.server->Cancel();
    } else if (how.endsWith(QStringLiteral("leave"))) {
        guest.socket.sendTextMessage(QStringLiteral("zp1 1 leave bye"));
    } else {
        // Takes the limit from the session, so exactly as many lines are sent as it takes to end
        // the game.
        for (int i = 0; i < RemoteSession::RefusalLimit; ++i) {
            guest.socket.sendTextMessage(QStringLiteral("nonsense"));
        }
    }
    // Waits for the signal first; the phase and the closed port are then checked without a wait,
    // so both must already hold when stopped has been reported.
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(host.server->Session().State().phase, SessionPhase::Ended);
    QVERIFY(!host.server->IsListening());
    QVERIFY(!Listens(port));
    if (how == QStringLiteral("join, cancel")) {
        QTRY_VERIFY(guest.closed());
        QCOMPARE(guest.received.last(), QStringLiteral("zp1 1 leave bye"));
    }
    if (how.startsWith(QStringLiteral("join"))) {
        // The close handshake is done, not cut off under it.
        QTRY_VERIFY(guest.closed());
        QCOMPARE(guest.socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);
        QCOMPARE(guest.socket.closeReason(), QStringLiteral("the game is over"));
    }
}

void TestNetHost::theGuestComesBackAfterTheGame_data()
{
    QTest::addColumn<bool>("silent"); // false: the connection drops
    QTest::newRow("its connection dropped") << false;
    QTest::newRow("its connection went silent") << true;
}

// After a game the port is closed while the guest is there; it opens again,
// on the same port, while the guest is gone, and the guest comes back on its
// link to agree on a rematch.
void TestNetHost::theGuestComesBackAfterTheGame()
{
    QFETCH(bool, silent);
    HostFixture host;
    QVERIFY(host.started);
    const quint16 port = host.server->Port();
    HeldGuest guest(host.server->Link());
    QVERIFY(guest.Connect());
    RemoteSession& hosting = host.server->Session();
    QVERIFY(hosting.CommitFleet({0, 7, 14}));
    QVERIFY(guest.session.CommitFleet({21, 28, 35}));
    QTRY_COMPARE(hosting.State().phase, SessionPhase::Battle);
    // The host hits all three cells of the guest's fleet and wins. In between the guest fires at
    // 21 - 20 = 1 and 28 - 20 = 8, both outside the host's fleet of 0, 7 and 14. After 35 the game
    // is over, so the guest has no turn left.
    for (const int cell : {21, 28, 35}) {
        QVERIFY(hosting.Fire(cell));
        // An answered shot means that the other side has dealt with it, so the turn has passed and
        // the next Fire is accepted. Without this wait the guest's shot could come too early.
        QTRY_VERIFY(hosting.State().game.pendingShot < 0);
        if (cell != 35) {
            QVERIFY(guest.session.Fire(cell - 20));
            QTRY_COMPARE(guest.session.State().game.pendingShot, -1);
        }
    }
    QTRY_COMPARE(hosting.State().phase, SessionPhase::Over);
    QTRY_COMPARE(guest.session.State().phase, SessionPhase::Over);
    QVERIFY(!Listens(port));

    // Set up only after the game, so the count below covers this one absence alone.
    QSignalSpy away(host.server.get(), &HostServer::guestAwayChanged);
    if (silent) {
        guest.silent = true;
    } else {
        // Aborting closes the socket without a closing handshake. The session has to be told by
        // hand, since HeldGuest connects no handler to the disconnect.
        guest.socket->abort();
        guest.session.ConnectionLost();
    }
    QTRY_COMPARE(away.count(), 1);
    QVERIFY(host.server->GuestAway());
    QVERIFY(host.server->IsListening());
    QCOMPARE(host.server->Port(), port);
    // The guest asks for another game while it is gone; it goes out once
    // the guest is back.
    QVERIFY(guest.session.Rematch());
    // Needed in the silent row, where the session has not yet heard that its connection is gone.
    // In the other row it repeats the earlier call.
    guest.session.ConnectionLost();
    QVERIFY(guest.Connect());
    QTRY_VERIFY(!host.server->GuestAway());
    QVERIFY(!host.server->IsListening());
    QVERIFY(!Listens(port));
    QTRY_VERIFY(hosting.State().game.remoteRematch);

    // The guest has already asked, so the host's own request completes the agreement and both
    // sides move on to game 2.
    QVERIFY(hosting.Rematch());
    QTRY_COMPARE(guest.session.State().game.number, 2u);
    QCOMPARE(hosting.State().game.number, 2u);
    // The new game is played: the guest may need to come back again.
    QVERIFY(Listens(port));
    QCOMPARE(host.log.events.back(), std::string("game 2"));
}

void TestNetHost::cannotHost_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("withPage");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail"); // empty: the system's reason, whatever it says

    // Turns the fault's kind into an int, which a test table can hold without registering the enum
    // as a type of its own.
    const auto kind = [](HostStartFault::Kind k) { return static_cast<int>(k); };
    QTest::newRow("without the page's files")
        << QStringLiteral("127.0.0.1") << false << kind(HostStartFault::Kind::NoSite)
        << QStringLiteral("{folder}");
    // Both the folder and the address are wrong here. Expecting NoSite settles which fault is
    // reported when the two come together.
    QTest::newRow("without the page, on every interface")
        << QStringLiteral("0.0.0.0") << false << kind(HostStartFault::Kind::NoSite)
        << QStringLiteral("{folder}");
    QTest::newRow("every IPv4 interface")
        << QStringLiteral("0.0.0.0") << true << kind(HostStartFault::Kind::NoSingleAddress)
        << QStringLiteral("0.0.0.0");
    QTest::newRow("every IPv6 interface")
        << QStringLiteral("::") << true << kind(HostStartFault::Kind::NoSingleAddress)
        << QStringLiteral("::");
    // An address of no interface here (TEST-NET-1): binding fails, nothing is sent.
    QTest::newRow("an address of another machine")
        << QStringLiteral("192.0.2.1") << true << kind(HostStartFault::Kind::CannotListen)
        << QString();
}

void TestNetHost::cannotHost()
{
    QFETCH(QString, address);
    QFETCH(bool, withPage);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    QTemporaryDir folder;
    if (withPage) {
        WriteFile(folder.filePath(QStringLiteral("index.html")), "<!doctype html><p>board");
    }
    SeededRandomBytes random(1);
    QtSha256 sha256;
    EventLog log;
    HostServer server({QHostAddress(address), folder.path(), QuickTimings()}, random, sha256, log);
    HostStartFault fault;
    QVERIFY(!server.Start(&fault));
    QCOMPARE(static_cast<int>(fault.kind), kind);
    if (detail.isEmpty()) {
        QVERIFY(!fault.detail.isEmpty());
    } else {
        // The row cannot know the temporary folder's path, so it holds {folder}, filled in here.
        // The replacement works in place, hence the copy of detail.
        QCOMPARE(fault.detail, QString(detail).replace(QStringLiteral("{folder}"), folder.path()));
    }
    QVERIFY(!server.IsListening());
}

void TestNetHost::resumesADroppedGameWithNothingLost()
{
    HostFixture host;
    QVERIFY(host.started);
    SeededRandomBytes guestRandom(99);
    QtSha256 guestSha;
    EventLog guestLog;
    GuestClient guest(host.server->Link(), QuickTimings(), guestRandom, guestSha, guestLog);
    guest.Start();
    QTRY_VERIFY(guest.Session().State().linked);

    RemoteSession& hosting = host.server->Session();
    RemoteSession& joining = guest.Session();
    QVERIFY(hosting.CommitFleet({0, 7, 14}));
    QVERIFY(joining.CommitFleet({21, 28, 35}));
    QTRY_COMPARE(hosting.State().phase, SessionPhase::Battle);
    QTRY_COMPARE(joining.State().phase, SessionPhase::Battle);

    // Looks at the session's own last shot only. It is true once the other side's answer has come
    // back, which is also when the turn has passed on.
    const auto answered = [](const RemoteSession& session) {
        return session.State().game.pendingShot < 0;
    };
    QVERIFY(hosting.Fire(21));
    QTRY_VERIFY(answered(hosting));
    QVERIFY(joining.Fire(3));
    QTRY_VERIFY(answered(joining));

    // The guest's connection breaks; the host fires while it is down, and
    // the shot waits for the guest to come back.
    QWebSocket* line = guest.findChild<QWebSocket*>();
    QVERIFY(line != nullptr);
    line->abort();
    // The host must have noticed the loss before it fires, or the shot could go out on the old
    // connection and the test would not show that it waits.
    QTRY_VERIFY(!hosting.State().connected);
    // Succeeds with nobody connected: the session takes the shot and keeps it until the guest is
    // linked again.
    QVERIFY(hosting.Fire(28));
    QTRY_VERIFY(hosting.State().linked);
    QTRY_VERIFY(answered(hosting));
    QVERIFY(joining.Fire(4));
    QTRY_VERIFY(answered(joining));
    QVERIFY(hosting.Fire(35));
    QTRY_COMPARE(hosting.State().phase, SessionPhase::Over);
    QTRY_COMPARE(joining.State().phase, SessionPhase::Over);
    // The game is over: nothing listens, and the guest's connection stays.
    const quint16 port = host.server->Port();
    QVERIFY(!host.server->IsListening());
    QVERIFY(!Listens(port));
    QVERIFY(hosting.State().linked);
    QVERIFY(joining.State().linked);

    // Every shot and answer once on each side, in order, both fleets verified.
    const std::vector<std::string> hostSaw = {"linked",
                                              "battle local first",
                                              "answered 21 hit",
                                              "received 3 miss",
                                              "linked",
                                              "answered 28 hit",
                                              "received 4 miss",
                                              "answered 35 hit",
                                              "won, their fleet 21 28 35"};
    const std::vector<std::string> guestSaw = {"linked",
                                               "battle remote first",
                                               "received 21 hit",
                                               "answered 3 miss",
                                               "linked",
                                               "received 28 hit",
                                               "answered 4 miss",
                                               "received 35 hit",
                                               "lost, their fleet 0 7 14"};
    // Compared before the rematch, which would add further events to both logs.
    QCOMPARE(host.log.events, hostSaw);
    QCOMPARE(guestLog.events, guestSaw);

    // A rematch across the same connection, then the guest leaves and the
    // host stops listening.
    QVERIFY(hosting.Rematch());
    QVERIFY(joining.Rematch());
    QTRY_COMPARE(hosting.State().game.number, 2u);
    QTRY_COMPARE(joining.State().game.number, 2u);
    // A new game: the guest may need to come back on the same link.
    QVERIFY(host.server->IsListening());
    QCOMPARE(host.server->Port(), port);
    QVERIFY(Listens(port));
    // Set up before Leave so that the signal cannot be missed, whenever it comes.
    QSignalSpy guestStopped(&guest, &GuestClient::stopped);
    guest.Leave();
    QTRY_COMPARE(hosting.State().phase, SessionPhase::Ended);
    QTRY_COMPARE(guestStopped.count(), 1);
    QVERIFY(!Listens(port));
}

// Runs the tests under a QCoreApplication: sockets need its event loop but no display. The moc
// output is included below because a class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestNetHost)
#include "tst_net_host.moc"
