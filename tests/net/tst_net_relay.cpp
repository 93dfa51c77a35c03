/*
 * Plays whole games between two relay members over real WebSockets on the local machine, and
 * checks how relay links and sites are read and written. A small relay inside the test seats both
 * ends, pairs them and passes their lines on, so a test can record, alter or cut the traffic at a
 * chosen moment. Begin brings both ends into battle and Play fires a fixed list of shots, each
 * waiting for a state while the event loop runs. The host must be seated before the guest starts,
 * because the tests tell the two apart by the order of the seats.
 */
#include "QtHmacSha256.h"
#include "QtSha256.h"
#include "RelayMember.h"
#include "RemoteSessionPair.h"
#include "SeededRandomBytes.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
// Makes the enum usable as a table column, which is fetched through QVariant.
Q_DECLARE_METATYPE(RelayLinkFault)

namespace {

// Room, token and key all differ, so a parser that mixed up two fields would be caught. The room
// and the token have 32 digits and the key 64, and the room and key contain letters, which the
// upper case rows rely on.
const QString Room = QStringLiteral("000102030405060708090a0b0c0d0e0f");
const QString Token = QStringLiteral("00112233445566778899aabbccddeeff");
const QString Key =
    QStringLiteral("ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100");

// A relay of the test's own: it seats whoever joins, in turn, pairs the two
// and carries every line of one to the other, through the test's hands.
struct TestRelay
{
    TestRelay()
    {
        // Port 0 lets the system pick a free one, so the test cannot collide with another
        // listener. Site() reads the port that was chosen.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            QWebSocket* socket = server.nextPendingConnection();
            // These lists grow by one for each connection and are not cut back when it closes, so
            // a reconnect shows up as a further entry.
            sockets.append(socket);
            urls.append(socket->requestUrl().toString());
            origins.append(socket->origin());
            QObject::connect(socket, &QWebSocket::textMessageReceived,
                             [this, socket](const QString& line) { Read(socket, line); });
            // A closed socket gives up its seat but stays in the list of sockets. An end that
            // calls again is appended, so after a reconnect the host's seat need no longer be the
            // first.
            QObject::connect(socket, &QWebSocket::disconnected,
                             [this, socket] { seats.removeAll(socket); });
        });
    }

    ~TestRelay()
    {
        // The server takes its sockets with it: none may reach these lists then.
        for (QWebSocket* socket : std::as_const(sockets)) {
            // This is QObject::disconnect: it unhooks the receivers of the socket's signals and
            // does not close the connection.
            socket->disconnect();
        }
    }

    // The first line of a socket without a seat is taken as its join and is not passed on; what it
    // sends once seated is carried to the other seat.
    void Read(QWebSocket* from, const QString& line)
    {
        if (!seats.contains(from)) {
            // Recorded before onJoin is asked, so a newcomer that is turned away counts as a join
            // too.
            joins.append(line);
            if (onJoin && onJoin(from)) {
                return;
            }
            seats.append(from);
            if (seats.size() == 2) {
                // Both are told, also the one that was already waiting. When an end comes back
                // after a drop, the count reaches two again and both hear it once more.
                for (QWebSocket* seat : seats) {
                    seat->sendTextMessage(QStringLiteral("zp1 0 paired"));
                }
            }
            return;
        }
        // The record and the other end get the same text, the altered one if there is a hook. A
        // line sent while the other seat is empty is recorded and reaches nobody. The hook may
        // also empty seats, which is why it runs before the loop over them.
        const QString carried = alter ? alter(from, line) : line;
        lines.append(carried);
        for (QWebSocket* seat : seats) {
            if (seat != from) {
                seat->sendTextMessage(carried);
            }
        }
    }

    QString Site() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    // Declared first and so destroyed last, when the lists below are already gone: the destructor
    // has to unhook the sockets before that.
    QWebSocketServer server{QStringLiteral("test relay"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket*> sockets;
    QList<QWebSocket*> seats; // in the order they joined: the host's first
    QStringList urls;
    QStringList origins;
    QStringList joins;
    QStringList lines; // every line carried, as it was passed on
    // Called for each carried line while it is set, not for joins. Left empty, lines pass
    // unchanged.
    std::function<QString(QWebSocket* from, const QString&)> alter;
    // Returns true where the relay turns the newcomer away itself.
    std::function<bool(QWebSocket*)> onJoin;
};

// Waits in small steps: processing events until none are left would not
// return while the ends' timers keep ticking.
template <typename Condition> bool WaitFor(Condition done, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && !waited.hasExpired(milliseconds)) {
        // Runs the event loop, without which neither sockets nor timers would move on.
        QTest::qWait(5);
    }
    // Asked once more after the loop, so that a condition met during the last wait still counts as
    // met.
    return done();
}

// Short pauses, so that a lost connection is taken up again well within the 5 seconds the tests
// wait. Fields not set here, such as handshake, keep their defaults.
NetTimings QuickTimings()
{
    NetTimings timings;
    timings.ping = 100ms;
    timings.away = 1000ms;
    timings.reconnect = 50ms;
    return timings;
}

// Both ends of a game through the relay: the host makes the room, the guest
// joins by the host's link.
struct TwoEnds
{
    // Members are built in the order of their declaration: the random sources, hashes and logs
    // come before the two ends that are given them, and the host before the guest, which needs its
    // link. Destruction runs backwards, so the ends go first, while what they were given is still
    // there. Moving a member breaks this.
    explicit TwoEnds(const QString& site)
        : host(RelayMember::Host(site, QuickTimings(), hostRandom, sha256, hmac, hostLog)),
          guest(
              RelayMember::Guest(host->Link(), QuickTimings(), guestRandom, sha256, hmac, guestLog))
    {
    }

    RemoteSession& Host() { return host->Session(); }
    RemoteSession& Guest() { return guest->Session(); }

    // The seeds are fixed and differ, so the two ends do not start from the same one.
    SeededRandomBytes hostRandom{5};
    SeededRandomBytes guestRandom{6};
    QtSha256 sha256;
    QtHmacSha256 hmac;
    EventLog hostLog;
    EventLog guestLog;
    std::unique_ptr<RelayMember> host;
    std::unique_ptr<RelayMember> guest;
};

// The host hides 0, 7 and 14, the guest 21, 28 and 35; the host fires first.
constexpr std::array<int, FleetSize> HostFleet{0, 7, 14};
// The host's three shots name exactly these cells. The guest's shots at 1 and 2 are not in the
// host's fleet and miss. The -1 in the last pair means no shot: the game is decided before the
// guest's turn comes.
constexpr std::array<int, FleetSize> GuestFleet{21, 28, 35};
// (the host's shot, the guest's shot): the host sinks the guest in three.
constexpr std::array<std::pair<int, int>, 3> Shots{{{21, 1}, {28, 2}, {35, -1}}};

// Ended is the phase of a session that was broken off, as after an altered line or a refusal; a
// game played to its finish reaches Over and does not count here. The waits ask this to stop early
// instead of sitting out their time.
bool Ended(TwoEnds& ends)
{
    return ends.Host().State().phase == SessionPhase::Ended ||
           ends.Guest().State().phase == SessionPhase::Ended;
}

// True once the shooter itself knows the result of its shot, not when the other end has merely
// received it. The cell is used as an index unchecked, so the -1 of Shots must not come here.
bool Answered(const RemoteSession& shooter, int cell)
{
    const ShotResult result = shooter.State().game.localResults[static_cast<std::size_t>(cell)];
    return result == ShotResult::Hit || result == ShotResult::Miss;
}

} // namespace

class TestNetRelay : public QObject
{
    Q_OBJECT

private slots:
    void parsesRelayLinks_data();
    void parsesRelayLinks();
    void parsesRelaySites_data();
    void parsesRelaySites();
    void writesTheLinkItReads_data();
    void writesTheLinkItReads();
    void playsASealedGameAndARematch();
    void catchesALineAlteredOnTheWay_data();
    void catchesALineAlteredOnTheWay();
    void resumesAfterTheRelayLetsGo_data();
    void resumesAfterTheRelayLetsGo();
    void callsAgainWhenTheSocketDoesNotOpen();
    void stopsWhenTheRelayRefuses_data();
    void stopsWhenTheRelayRefuses();

private:
    // Both fleets sealed and the battle begun, through the relay; the host
    // takes the first seat.
    static bool Begin(TwoEnds& ends, const TestRelay& relay);
    // The shots of Shots from `from` on, each answered; false when one was not.
    static bool Play(TwoEnds& ends, std::size_t from = 0, std::size_t to = Shots.size());
};

void TestNetRelay::parsesRelayLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<RelayLinkFault>("fault");
    QTest::addColumn<QString>("site");

    // The three fields are kept apart so that a row can reorder them, drop one or spoil one and
    // leave the others good.
    const QString r = "r=" + Room, k = "k=" + Token, s = "s=" + Key;
    const QString fragment = "#" + r + "&" + k + "&" + s;
    QTest::newRow("https") << "https://play.example.org/" + fragment << RelayLinkFault::None
                           << "https://play.example.org";
    QTest::newRow("http with a port")
        << "http://127.0.0.1:8080/" + fragment << RelayLinkFault::None << "http://127.0.0.1:8080";
    QTest::newRow("ipv6") << "https://[2001:db8::5]:8443/" + fragment << RelayLinkFault::None
                          << "https://[2001:db8::5]:8443";
    QTest::newRow("the default port is no part of the origin")
        << "https://play.example.org:443/" + fragment << RelayLinkFault::None
        << "https://play.example.org";
    // The fields are found by name, so their order is free.
    QTest::newRow("keys in another order") << "https://play.example.org/#" + s + "&" + r + "&" + k
                                           << RelayLinkFault::None << "https://play.example.org";
    QTest::newRow("ws") << "ws://play.example.org/" + fragment << RelayLinkFault::Scheme << "";
    QTest::newRow("no scheme") << "play.example.org/" + fragment << RelayLinkFault::Scheme << "";
    QTest::newRow("a user") << "https://me@play.example.org/" + fragment << RelayLinkFault::Host
                            << "";
    QTest::newRow("port 0") << "http://127.0.0.1:0/" + fragment << RelayLinkFault::Port << "";
    QTest::newRow("a path") << "https://play.example.org/ws" + fragment << RelayLinkFault::Path
                            << "";
    QTest::newRow("a query") << "https://play.example.org/?room=1" + fragment
                             << RelayLinkFault::Path << "";
    QTest::newRow("no fragment") << "https://play.example.org/" << RelayLinkFault::Fragment << "";
    // A link with only a token, the form the other kind of link has: the room and the key are
    // missing.
    QTest::newRow("the home link")
        << "http://10.0.0.2:8080/#" + k << RelayLinkFault::Fragment << "";
    QTest::newRow("no key") << "https://play.example.org/#" + r + "&" + k
                            << RelayLinkFault::Fragment << "";
    // Refused although both values are the same, so the parser never has to choose between two.
    QTest::newRow("a key twice") << "https://play.example.org/" + fragment + "&" + s
                                 << RelayLinkFault::Fragment << "";
    QTest::newRow("an unknown key")
        << "https://play.example.org/" + fragment + "&x=1" << RelayLinkFault::Fragment << "";
    QTest::newRow("a key without =")
        << "https://play.example.org/" + fragment + "&s" << RelayLinkFault::Fragment << "";
    // From here on the set of fields is right and one value is wrong; the fault then names that
    // field instead of the fragment as a whole.
    QTest::newRow("room of 31 digits")
        << "https://play.example.org/#r=" + Room.left(31) + "&" + k + "&" + s
        << RelayLinkFault::Room << "";
    QTest::newRow("room in upper case")
        << "https://play.example.org/#r=" + Room.toUpper() + "&" + k + "&" + s
        << RelayLinkFault::Room << "";
    QTest::newRow("token of 33 digits")
        << "https://play.example.org/#" + r + "&" + k + "0&" + s << RelayLinkFault::Token << "";
    // 31 digits and a g keep the length at 32, so only the wrong character can be the cause.
    QTest::newRow("token not hex")
        << "https://play.example.org/#" + r + "&k=" + Token.left(31) + "g&" + s
        << RelayLinkFault::Token << "";
    // The token is good hex but has 32 digits where the key needs 64.
    QTest::newRow("key of a token's length")
        << "https://play.example.org/#" + r + "&" + k + "&s=" + Token << RelayLinkFault::Key << "";
    QTest::newRow("key in upper case")
        << "https://play.example.org/#" + r + "&" + k + "&s=" + Key.toUpper() << RelayLinkFault::Key
        << "";
}

void TestNetRelay::parsesRelayLinks()
{
    QFETCH(QString, text);
    QFETCH(RelayLinkFault, fault);
    QFETCH(QString, site);

    const ParsedRelayLink parsed = ParseRelayLink(text);
    QCOMPARE(parsed.fault, fault);
    QCOMPARE(parsed.link.has_value(), fault == RelayLinkFault::None);
    if (parsed.link) {
        QCOMPARE(parsed.link->site, site);
        // The bytes are turned back into hex, so a failed comparison prints readable values.
        QCOMPARE(QString::fromStdString(HexOf(parsed.link->room)), Room);
        QCOMPARE(QString::fromStdString(HexOf(parsed.link->token)), Token);
        QCOMPARE(QString::fromStdString(HexOf(parsed.link->key)), Key);
    }
}

void TestNetRelay::parsesRelaySites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<RelayLinkFault>("fault");
    QTest::addColumn<QString>("site");

    QTest::newRow("https") << "https://play.example.org" << RelayLinkFault::None
                           << "https://play.example.org";
    QTest::newRow("with a slash") << "http://127.0.0.1:8080/" << RelayLinkFault::None
                                  << "http://127.0.0.1:8080";
    // The host name is lowered, since case does not matter there, while the hex fields of a link
    // in upper case are refused.
    QTest::newRow("a name in upper case")
        << "https://Play.Example.ORG" << RelayLinkFault::None << "https://play.example.org";
    QTest::newRow("ipv6") << "http://[::1]:9000" << RelayLinkFault::None << "http://[::1]:9000";
    QTest::newRow("wss") << "wss://play.example.org" << RelayLinkFault::Scheme << "";
    QTest::newRow("a bare name") << "play.example.org" << RelayLinkFault::Scheme << "";
    QTest::newRow("nothing") << "" << RelayLinkFault::Scheme << "";
    // One more than 16 bits can hold. This comes out as a fault of the scheme, not of the port,
    // unlike port 0 in a link.
    QTest::newRow("a port too far") << "http://127.0.0.1:65536" << RelayLinkFault::Scheme << "";
    QTest::newRow("no host") << "https://" << RelayLinkFault::Host << "";
    QTest::newRow("the socket's path")
        << "https://play.example.org/ws" << RelayLinkFault::Path << "";
    QTest::newRow("a query") << "https://play.example.org/?x" << RelayLinkFault::Path << "";
    // A site must end at the host and port or a single slash; a fragment is reported as a fault of
    // the path, as a query is.
    QTest::newRow("a link") << "https://play.example.org/#r=" + Room << RelayLinkFault::Path << "";
}

void TestNetRelay::parsesRelaySites()
{
    QFETCH(QString, text);
    QFETCH(RelayLinkFault, fault);
    QFETCH(QString, site);

    const ParsedRelaySite parsed = ParseRelaySite(text);
    QCOMPARE(parsed.fault, fault);
    // Compared on refused rows as well, unlike the fields of a link, which exist only where there
    // is no fault.
    QCOMPARE(parsed.site, site);
}

void TestNetRelay::writesTheLinkItReads_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("socket");

    // The socket's scheme follows the site's, https to wss and http to ws, so a secure site never
    // leads to a plain socket.
    QTest::newRow("https") << "https://play.example.org"
                           << "wss://play.example.org/ws?room=" + Room;
    QTest::newRow("http with a port") << "http://127.0.0.1:8080"
                                      << "ws://127.0.0.1:8080/ws?room=" + Room;
    QTest::newRow("ipv6") << "https://[2001:db8::5]:8443"
                          << "wss://[2001:db8::5]:8443/ws?room=" + Room;
}

void TestNetRelay::writesTheLinkItReads()
{
    QFETCH(QString, site);
    QFETCH(QString, socket);

    RelayLink link;
    link.site = site;
    BytesOfHex(Room.toStdString(), link.room);
    BytesOfHex(Token.toStdString(), link.token);
    BytesOfHex(Key.toStdString(), link.key);
    // The three forms carry different parts: the text holds room, token and key, the socket's URL
    // only the room and the join line only the token. The key thus stays out of both things the
    // relay is sent.
    QCOMPARE(link.Text(), site + "/#r=" + Room + "&k=" + Token + "&s=" + Key);
    QCOMPARE(link.WebSocketUrl(), socket);
    QCOMPARE(link.JoinLine(), "zp1 0 join " + Token);
    const ParsedRelayLink read = ParseRelayLink(link.Text());
    QVERIFY(read.link);
    QCOMPARE(read.link->Text(), link.Text());
}

bool TestNetRelay::Begin(TwoEnds& ends, const TestRelay& relay)
{
    ends.host->Start();
    // The guest waits for this, so that the host's socket is seats.front() and the guest's
    // seats.back().
    if (!WaitFor([&] { return relay.seats.size() == 1; }, 5000)) {
        return false;
    }
    ends.guest->Start();
    // Fleets are committed only once both sessions report the link.
    if (!WaitFor([&] { return ends.Host().State().linked && ends.Guest().State().linked; }, 5000)) {
        return false;
    }
    ends.Host().CommitFleet(HostFleet);
    ends.Guest().CommitFleet(GuestFleet);
    // An ended session stops the wait at once and then turns the result to false, so a failure
    // does not cost the full 5 seconds.
    return WaitFor(
               [&] {
                   return (ends.Host().State().phase == SessionPhase::Battle &&
                           ends.Guest().State().phase == SessionPhase::Battle) ||
                          Ended(ends);
               },
               5000) &&
           !Ended(ends);
}

bool TestNetRelay::Play(TwoEnds& ends, std::size_t from, std::size_t to)
{
    // A shot answered, or the game ended on the way.
    const auto answered = [&ends](RemoteSession& shooter, int cell) {
        // The wait can finish for either reason, so Ended is asked again: an answer in a session
        // that broke off is no success.
        return WaitFor([&] { return Answered(shooter, cell) || Ended(ends); }, 5000) &&
               !Ended(ends);
    };
    // The range leaves out `to`: Play(ends, 0, 1) plays the first pair alone and Play(ends, 2) the
    // last alone. A test can so step in between two rounds.
    for (std::size_t i = from; i < to; ++i) {
        const auto [hostShot, guestShot] = Shots[i];
        if (!ends.Host().Fire(hostShot) || !answered(ends.Host(), hostShot)) {
            return false;
        }
        // The turn passes to the guest even after a hit. It fires only after the host has its
        // answer, and not at all where the pair holds -1.
        if (guestShot >= 0 &&
            (!ends.Guest().Fire(guestShot) || !answered(ends.Guest(), guestShot))) {
            return false;
        }
    }
    return true;
}

void TestNetRelay::playsASealedGameAndARematch()
{
    TestRelay relay;
    TwoEnds ends(relay.Site());
    const RelayLink link = ends.host->Link();
    // The guest was built from the host's link and must hold the same one, key included.
    QCOMPARE(ends.guest->Link().Text(), link.Text());
    // The room, the token and the key are drawn afresh for the room, and the
    // token is the host session's own.
    QVERIFY(link.room != RelayLink::RoomId{});
    QVERIFY(link.key != SealKey{});
    QVERIFY(link.token == ends.Host().LinkToken());
    QVERIFY(ends.Host().Sealed() && ends.Guest().Sealed());

    QVERIFY(Begin(ends, relay));
    QVERIFY(Play(ends));
    // Play returns with the last answer, which need not be the moment both ends reach Over, so the
    // phases are waited for.
    QTRY_COMPARE(ends.Host().State().phase, SessionPhase::Over);
    QTRY_COMPARE(ends.Guest().State().phase, SessionPhase::Over);
    QCOMPARE(ends.Host().State().outcome, SessionOutcome::LocalWon);
    QCOMPARE(ends.Guest().State().outcome, SessionOutcome::RemoteWon);

    // What the relay saw: the room in the socket's URL, the secret on the
    // first line of each end, no page's origin; the key never, and every
    // game line under its seal.
    const QString room = QString::fromStdString(HexOf(link.room));
    const QString key = QString::fromStdString(HexOf(link.key));
    // Two equal entries, one for each end: a reconnect during the game would add a third and fail
    // here.
    QCOMPARE(relay.urls, QStringList(2, link.WebSocketUrl()));
    QVERIFY(relay.urls.front().endsWith("/ws?room=" + room));
    QCOMPARE(relay.origins, QStringList(2, QString()));
    QCOMPARE(relay.joins, QStringList(2, link.JoinLine()));
    // The host fires three times and the guest twice, which makes five shots and as many answers;
    // with two commits and two reveals that is 2 + 5 + 5 + 2 = 14.
    int gameLines = 0;
    for (const QString& line : std::as_const(relay.lines)) {
        QVERIFY2(!line.contains(key), qPrintable(line));
        // Lines whose second field is 0 may pass without a seal; the others must split into a text
        // and its seal.
        if (!line.startsWith("zp1 0 ")) {
            ++gameLines;
            QVERIFY2(SplitSeal(line.toStdString()).has_value(), qPrintable(line));
        }
    }
    // Two commits, five shots, five answers, two reveals.
    QCOMPARE(gameLines, 14);

    // A rematch is agreed over the same sockets.
    QVERIFY(ends.Host().Rematch());
    QVERIFY(ends.Guest().Rematch());
    // Each end has to agree before the number moves on, so both calls come before the waits.
    QTRY_COMPARE(ends.Host().State().game.number, 2u);
    QTRY_COMPARE(ends.Guest().State().game.number, 2u);
    QCOMPARE(ends.Guest().State().phase, SessionPhase::Placing);
    // A third join would mean that an end had opened a new socket for the rematch.
    QCOMPARE(relay.joins.size(), 2);
}

void TestNetRelay::catchesALineAlteredOnTheWay_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("ofHost"); // whose line it is: the other end catches it
    QTest::addColumn<int>("fromEnd"); // its field counted from the end, 0 the seal

    QTest::newRow("the cell of a shot") << "shot" << true << 1;
    QTest::newRow("the seal of a shot") << "shot" << true << 0;
    // Rows with false alter a line of the guest, so the check is tried in both directions.
    QTest::newRow("the salt of an answer") << "answer" << false << 1;
    QTest::newRow("a digest of a commitment") << "commit" << false << 1;
    QTest::newRow("the game of a commitment") << "commit" << true << 37;
}

void TestNetRelay::catchesALineAlteredOnTheWay()
{
    QFETCH(QString, type);
    QFETCH(bool, ofHost);
    QFETCH(int, fromEnd);

    TestRelay relay;
    TwoEnds ends(relay.Site());
    bool altered = false;
    // One byte of the first line of its type from that end.
    relay.alter = [&](QWebSocket* from, const QString& line) {
        QStringList fields = line.split(u' ');
        // Only the first matching line is touched; once altered is set, everything passes as it
        // is. The size is tested before the third field is read. The first seat is the host's, so
        // the last comparison picks the sender.
        if (altered || fields.size() < 3 || fields[2] != type ||
            (from == relay.seats.front()) != ofHost) {
            return line;
        }
        altered = true;
        // Counting from the end finds the field whatever the number of fields before it: with four
        // fields and fromEnd 1 it is the third.
        QString& field = fields[fields.size() - 1 - fromEnd];
        // Always a real change, to a digit, with the length kept: the host's first shot at 21
        // becomes 22, a seal ending in a ends in 1. The line still looks well formed, so it is the
        // seal that has to give it away.
        field.back() = field.back() == u'1' ? u'2' : u'1';
        return fields.join(u' ');
    };
    // The game stops where the altered line is caught.
    if (Begin(ends, relay)) {
        // An altered commitment should already stop Begin, an altered shot or answer stops Play.
        // Failing is expected here, so the result is not looked at; the checks below tell what
        // happened.
        Play(ends);
    }
    // Guards the row itself: if no line of its type had passed, nothing would have been tested.
    QVERIFY(altered);
    RemoteSession& catcher = ofHost ? ends.Guest() : ends.Host();
    RemoteSession& sender = ofHost ? ends.Host() : ends.Guest();
    QTRY_COMPARE(catcher.State().phase, SessionPhase::Ended);
    QTRY_COMPARE(sender.State().phase, SessionPhase::Ended);
    // The end that caught it says the other's line did not match; the other
    // learns that it was found out, and neither goes on with the game.
    QCOMPARE(catcher.State().outcome, SessionOutcome::RemoteDidNotMatch);
    EventLog& caught = ofHost ? ends.guestLog : ends.hostLog;
    QVERIFY(std::find(caught.events.begin(), caught.events.end(), "ended cheat") !=
            caught.events.end());
    EventLog& told = ofHost ? ends.hostLog : ends.guestLog;
    // Only the start of the event is compared, since its remainder is not fixed by this test.
    QVERIFY(std::any_of(told.events.begin(), told.events.end(), [](const std::string& event) {
        return event.starts_with("refused by remote seal");
    }));
    // The refusal is logged before the end of the session, so the ending must be the last event.
    QVERIFY(told.events.back() == "ended cheat");
}

void TestNetRelay::resumesAfterTheRelayLetsGo_data()
{
    QTest::addColumn<int>("closeCode"); // 0: the connections drop without a word
    QTest::addColumn<bool>("both");

    QTest::newRow("the relay goes away") << int(QWebSocketProtocol::CloseCodeGoingAway) << true;
    QTest::newRow("both connections drop") << 0 << true;
    QTest::newRow("the guest's connection drops") << 0 << false;
    QTest::newRow("the relay closes the host's with an error")
        << int(QWebSocketProtocol::CloseCodeBadOperation) << false;
}

void TestNetRelay::resumesAfterTheRelayLetsGo()
{
    QFETCH(int, closeCode);
    QFETCH(bool, both);

    TestRelay relay;
    TwoEnds ends(relay.Site());
    QVERIFY(Begin(ends, relay));
    QVERIFY(Play(ends, 0, 1));
    // In the middle of the battle: the host's second shot is on its way
    // when the relay lets go.
    bool cut = false;
    relay.alter = [&](QWebSocket*, const QString& line) {
        // Cuts once only: after the reconnect the same shot may be sent again and has to get
        // through.
        if (!cut && line.contains(" shot 1 2 ")) {
            cut = true;
            // A copy, because a socket that closes takes itself out of relay.seats, which would
            // upset the loop and change which seat is first or last.
            const QList<QWebSocket*> seats = relay.seats;
            for (QWebSocket* seat : seats) {
                // Where a single connection goes, a silent drop takes the guest's and a close code
                // the host's. Nobody has reconnected yet, so the seats are still in their first
                // order.
                if (!both && seat != (closeCode == 0 ? seats.back() : seats.front())) {
                    continue;
                }
                if (closeCode == 0) {
                    seat->abort();
                } else {
                    seat->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode));
                }
            }
        }
        // The line is still handed back: it reaches whoever is seated after the cut. If the
        // guest's seat is empty by then, the shot is lost and the ends must make up for it.
        return line;
    };
    QVERIFY(ends.Host().Fire(Shots[1].first));
    QTRY_VERIFY(cut);
    // The heart of the test: the shot fired into the cut is answered without being fired again by
    // the test.
    QTRY_VERIFY_WITH_TIMEOUT(Answered(ends.Host(), Shots[1].first), 5000);
    // The guest answered before the host had the answer: its turn has come.
    QVERIFY(ends.Guest().Fire(Shots[1].second));
    QTRY_VERIFY_WITH_TIMEOUT(Answered(ends.Guest(), Shots[1].second), 5000);
    // Only the last pair is left, the host's shot at 35, which sinks the guest.
    QVERIFY(Play(ends, 2));
    QTRY_COMPARE(ends.Host().State().phase, SessionPhase::Over);
    QTRY_COMPARE(ends.Guest().State().phase, SessionPhase::Over);
    QCOMPARE(ends.Host().State().outcome, SessionOutcome::LocalWon);
    QCOMPARE(ends.Guest().State().outcome, SessionOutcome::RemoteWon);
    // Each end that lost its socket joined again with the same secret.
    QCOMPARE(relay.joins.size(), both ? 4 : 3);
    // Two joins at the start and one more for each socket lost. The count of equal lines matches
    // the size only if not one end came back with another token.
    QCOMPARE(relay.joins.count(ends.host->Link().JoinLine()), relay.joins.size());
}

void TestNetRelay::callsAgainWhenTheSocketDoesNotOpen()
{
    // A balancer holding the request while it tries a relay that has died:
    // the connection is taken and never answered.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    NetTimings timings = QuickTimings();
    // An attempt that is never answered is given up after 200 ms and followed by a pause of 50 ms,
    // so three connections take roughly half a second, well inside the 2 seconds allowed below.
    timings.handshake = 200ms;
    timings.away = 10s; // not what gives it up here
    SeededRandomBytes random(7);
    QtSha256 sha256;
    QtHmacSha256 hmac;
    EventLog log;
    const auto host =
        RelayMember::Host(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), timings,
                          random, sha256, hmac, log);
    int connections = 0;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // Takes the connections off the queue and writes nothing to them, so the WebSocket
        // handshake never completes.
        while (silent.nextPendingConnection() != nullptr) {
            ++connections;
        }
    });
    host->Start();
    QTRY_VERIFY_WITH_TIMEOUT(connections >= 3, 2000);
    // Silence is not a refusal: no code is kept, and the host goes on calling.
    QCOMPARE(host->Refusal(), 0);
}

void TestNetRelay::stopsWhenTheRelayRefuses_data()
{
    QTest::addColumn<int>("closeCode");

    // WebSocket leaves the codes from 4000 to 4999 to applications. These end the session for
    // good, while going away or a protocol error, as in the resume test, lead to another call.
    QTest::newRow("another secret") << 4005;
    QTest::newRow("the room is full") << 4006;
    QTest::newRow("the room was forgotten") << 4008;
    QTest::newRow("the seat was taken") << 4009;
    QTest::newRow("no room left on the relay") << 4010;
    QTest::newRow("no room id") << 4000;
}

void TestNetRelay::stopsWhenTheRelayRefuses()
{
    QFETCH(int, closeCode);

    TestRelay relay;
    // Runs when the join line has arrived, so the newcomer is heard first and closed then.
    // Returning true keeps it from getting a seat.
    relay.onJoin = [&](QWebSocket* socket) {
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode));
        return true;
    };
    // The host is never started; it is here because the guest needs its link.
    TwoEnds ends(relay.Site());
    // The spies are set up before Start, so that no signal can slip by.
    QSignalSpy refused(ends.guest.get(), &RelayMember::refused);
    QSignalSpy stopped(ends.guest.get(), &RelayMember::stopped);
    ends.guest->Start();
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toInt(), closeCode);
    QCOMPARE(ends.guest->Refusal(), closeCode);
    QTRY_COMPARE(ends.Guest().State().phase, SessionPhase::Ended);
    // Refused and stopped are told apart: the first carries the relay's code, the second says the
    // member has finished, and each comes once.
    QTRY_COMPARE(stopped.count(), 1);
    // It does not call again: the relay would refuse it again.
    QTest::qWait(300);
    // The 300 ms waited are six times the reconnect pause of 50 ms, time enough for a further join
    // to show up.
    QCOMPARE(relay.joins.size(), 1);
}

QTEST_GUILESS_MAIN(TestNetRelay)
#include "tst_net_relay.moc"
