// Two real sessions, a host and a guest, wired back to back in one process:
// whole games to their end with both fleets verified and a rematch, a side
// that lies once, and a connection that drops in the middle of a battle.

#include "RemoteSessionPair.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

// Scripted games are played through a RemoteSessionPair, and afterwards the tests compare session
// states, screen events and sent lines with what the script must produce. A GameScript holds both
// fleets and each side's shots; Play commits the fleets, then lets ShotCursor fire for whichever
// side is due and delivers the lines after each shot. Whose turn it is comes from the sessions
// themselves, so a game that stalls or ends early stops the loop and shows up in the checks that
// follow. The pair must be connected before a fleet is committed, and the lying and dropping tests
// interfere only with lines between the ends.
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

using Fleet = std::array<int, FleetSize>;

// A side's list may be longer than the game needs. In QuickHostWin the guest's 6 is not fired when
// the host starts, but it is when the guest starts, as in a rematch.
struct GameScript
{
    Fleet hostFleet;
    Fleet guestFleet;
    std::vector<int> hostShots; // in order, as many as the game takes
    std::vector<int> guestShots;
};

std::vector<int> AllCells()
{
    std::vector<int> cells(CellsPerBoard);
    for (int i = 0; i < CellsPerBoard; ++i) {
        cells[i] = i;
    }
    return cells;
}

// The side whose shot is due by its own count of the game, or nothing.
RemoteSession* ShooterOf(RemoteSessionPair& pair)
{
    // A side is due only if it is in battle, has the turn and has no shot waiting for an answer; a
    // negative pendingShot means none. With an answer lost, the shooter still waits while the
    // other side may already be due.
    for (RemoteSession* s : {&pair.Host(), &pair.Guest()}) {
        const RemoteSessionState& state = s->State();
        if (state.phase == SessionPhase::Battle && state.game.turn == s->LocalSide() &&
            state.game.pendingShot < 0) {
            return s;
        }
    }
    return nullptr;
}

// Counts the shots fired by each side in one game. It lives outside the pair, so a dropped
// connection does not disturb it, but a new game needs a new cursor.
struct ShotCursor
{
    std::size_t host = 0;
    std::size_t guest = 0;

    // The due side fires its next scripted cell; false when none is due.
    bool FireNext(RemoteSessionPair& pair, const GameScript& script)
    {
        RemoteSession* shooter = ShooterOf(pair);
        if (!shooter) {
            return false;
        }
        const bool host = shooter == &pair.Host();
        const std::vector<int>& shots = host ? script.hostShots : script.guestShots;
        // The local bool hides the member of the same name, hence this->host. The reference lets
        // the increment below reach the right side's counter.
        std::size_t& next = host ? this->host : guest;
        if (next >= shots.size()) {
            return false;
        }
        // The counter moves only after the session has accepted the shot, so a refused cell is not
        // skipped.
        if (!shooter->Fire(shots[next])) {
            return false;
        }
        ++next;
        return true;
    }
};

// A failed QVERIFY here returns from this helper alone, not from the test that called it. Both
// fleets are committed before anything is delivered, so the two commitments cross.
void Seal(RemoteSessionPair& pair, const GameScript& script)
{
    QVERIFY(pair.Host().CommitFleet(script.hostFleet));
    QVERIFY(pair.Guest().CommitFleet(script.guestFleet));
    pair.Deliver();
}

// Ends as soon as no scripted shot can be fired: the game is over, a side has quit, the list is
// used up or a shot was refused. It does not tell these apart, so callers check the phase and
// outcome themselves.
void Play(RemoteSessionPair& pair, const GameScript& script)
{
    Seal(pair, script);
    ShotCursor cursor;
    while (cursor.FireNext(pair, script)) {
        pair.Deliver();
    }
}

// Looks for the word with a space on both sides, as in "zp1 0 error opening 2". It reads all lines
// the end has sent, over every game and connection.
std::vector<std::string> ErrorsSent(const RemoteEnd& end)
{
    std::vector<std::string> errors;
    std::copy_if(end.lines.sent.begin(), end.lines.sent.end(), std::back_inserter(errors),
                 [](const std::string& line) { return line.find(" error ") != std::string::npos; });
    return errors;
}

// Ascending order, each cell with a space before it: {35, 28, 21} gives " 21 28 35", ready to
// follow "their fleet".
std::string FleetWords(const Fleet& fleet)
{
    Fleet sorted = fleet;
    std::sort(sorted.begin(), sorted.end());
    std::string words;
    for (const int cell : sorted) {
        words += " " + std::to_string(cell);
    }
    return words;
}

// With the host first, QuickHostWin takes seven shots, the host's 35 being the last. QuickGuestWin
// then takes six, or five when the guest starts.
const GameScript QuickHostWin{{0, 7, 14}, {35, 28, 21}, {21, 1, 28, 35}, {3, 4, 5, 6}};
const GameScript QuickGuestWin{{10, 11, 12}, {1, 2, 3}, {30, 31, 32}, {10, 11, 12}};
// Every cell in order from both sides, the fleets at the bottom right: the
// host's thirty-sixth shot ends it.
const GameScript LongestGame{{33, 34, 35}, {33, 34, 35}, AllCells(), AllCells()};

} // namespace

class TestRemoteSession : public QObject
{
    Q_OBJECT

private slots:
    void wholeGameAndRematch_data();
    void wholeGameAndRematch();
    void screensOfAGame();
    void liarCaught_data();
    void liarCaught();
    void dropAndResume_data();
    void dropAndResume();
    void resumeAcrossARematch();
    void guestRejected();
};

void TestRemoteSession::wholeGameAndRematch_data()
{
    QTest::addColumn<int>("first");  // index into the scripts below
    QTest::addColumn<int>("second"); // the rematch
    QTest::addColumn<bool>("hostWinsFirst");
    QTest::addColumn<bool>("hostWinsSecond");

    QTest::newRow("host wins, then the guest") << 0 << 1 << true << false;
    QTest::newRow("guest wins, then the host") << 1 << 0 << false << true;
    // The same script has a different winner the second time: both sides need all 36 cells, so
    // whoever fires first finishes first, and the guest opens the second game.
    QTest::newRow("the longest game twice") << 2 << 2 << true << false;
}

void TestRemoteSession::wholeGameAndRematch()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, hostWinsFirst);
    QFETCH(bool, hostWinsSecond);
    const GameScript scripts[] = {QuickHostWin, QuickGuestWin, LongestGame};

    RemoteSessionPair pair;
    pair.Connect();
    QCOMPARE(pair.Host().State().phase, SessionPhase::Placing);
    QCOMPARE(pair.Guest().State().sessionId, pair.Host().State().sessionId);

    for (const auto& [number, script, hostWins] :
         {std::tuple{1u, scripts[first], hostWinsFirst},
          std::tuple{2u, scripts[second], hostWinsSecond}}) {
        Play(pair, script);
        // A failed check inside Play or Seal has only left that helper, so the test must stop here
        // by itself.
        if (QTest::currentTestFailed()) {
            return;
        }
        for (RemoteEnd* end : {&pair.host, &pair.guest}) {
            const RemoteSessionState& state = end->session->State();
            const bool isHost = end == &pair.host;
            QCOMPARE(state.game.number, number);
            QCOMPARE(state.phase, SessionPhase::Over);
            // Equal flags mean this end won: for the guest, isHost is false, so hostWins false
            // gives LocalWon.
            QCOMPARE(state.outcome,
                     hostWins == isHost ? SessionOutcome::LocalWon : SessionOutcome::RemoteWon);
            QVERIFY(state.game.remoteRevealed);
            // Each screen learns the other side's fleet as it was sealed.
            const Fleet& theirs = isHost ? script.guestFleet : script.hostFleet;
            const std::string over =
                std::string(state.outcome == SessionOutcome::LocalWon ? "won" : "lost") +
                ", their fleet" + FleetWords(theirs);
            QCOMPARE(end->log.events.back(), over);
        }
        // Rematch: the guest asks first, the host agrees; the other side
        // fires first in the next game.
        QVERIFY(pair.Guest().Rematch());
        // One offer alone must not start a game: the host hears of it and stays in Over until it
        // agrees.
        pair.Deliver();
        QCOMPARE(pair.host.log.events.back(), std::string("rematch offered"));
        QCOMPARE(pair.Host().State().phase, SessionPhase::Over);
        QVERIFY(pair.Host().Rematch());
        pair.Deliver();
        for (RemoteSession* s : {&pair.Host(), &pair.Guest()}) {
            QCOMPARE(s->State().phase, SessionPhase::Placing);
            QCOMPARE(s->State().game.number, number + 1);
            QCOMPARE(s->State().game.firstShooter, FirstShooterOf(number + 1));
        }
    }
    QCOMPARE(ErrorsSent(pair.host), std::vector<std::string>{});
    QCOMPARE(ErrorsSent(pair.guest), std::vector<std::string>{});
    QCOMPARE(FirstShooterOf(3), SessionSide::Host);
}

void TestRemoteSession::screensOfAGame()
{
    RemoteSessionPair pair;
    pair.Connect();
    Play(pair, QuickHostWin);

    // "answered" is the result of a side's own shot, "received" that of a shot at its own board,
    // so the two logs mirror each other shot by shot. The last event names the other side's fleet,
    // for the loser as well.
    QCOMPARE(pair.host.log.events,
             (std::vector<std::string>{"linked", "battle local first", "answered 21 hit",
                                       "received 3 miss", "answered 1 miss", "received 4 miss",
                                       "answered 28 hit", "received 5 miss", "answered 35 hit",
                                       "won, their fleet 21 28 35"}));
    QCOMPARE(pair.guest.log.events,
             (std::vector<std::string>{"linked", "battle remote first", "received 21 hit",
                                       "answered 3 miss", "received 1 miss", "answered 4 miss",
                                       "received 28 hit", "answered 5 miss", "received 35 hit",
                                       "lost, their fleet 0 7 14"}));
}

void TestRemoteSession::liarCaught_data()
{
    QTest::addColumn<bool>("hostLies");
    QTest::addColumn<QString>("type"); // the kind of line it lies in
    QTest::addColumn<int>("which");    // the first such line is 1
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // QuickHostWin: the host fires 21 (hit), 1 (miss), 28, 35; the guest 3, 4, 5 (misses).
    QTest::newRow("miss for a hit") << false << "answer" << 1 << " hit "
                                    << " miss ";
    QTest::newRow("hit for a miss") << false << "answer" << 2 << " miss "
                                    << " hit ";
    QTest::newRow("the host: hit for a miss") << true << "answer" << 1 << " miss "
                                              << " hit ";
    QTest::newRow("last answer, miss for a hit") << false << "answer" << 4 << " hit "
                                                 << " miss ";
    // The reveals: the guest's cell 2 is water, 21 was hit; the host's 35 is water.
    QTest::newRow("reveal moves a ship onto water") << false << "reveal" << 1 << " 0"
                                                    << " 1"; // the first cell, 0, becomes a ship
    // A marker, not text to search for: the liar finds this cell by its position, and the empty
    // replacement goes unused.
    QTest::newRow("reveal hides a ship it was hit on") << false << "reveal" << 1 << "RevealCell21"
                                                       << "";
    // The host has a ship on cell 0, so the first " 0" after the game number is cell 1, which is
    // turned into a ship.
    QTest::newRow("the host's reveal") << true << "reveal" << 1 << " 0"
                                       << " 1";
}

void TestRemoteSession::liarCaught()
{
    QFETCH(bool, hostLies);
    QFETCH(QString, type);
    QFETCH(int, which);
    QFETCH(QString, from);
    QFETCH(QString, to);

    RemoteSessionPair pair;
    int seen = 0;
    std::string lie;
    // Both sessions play honestly; the lie is made on the way, in one line of the chosen side. The
    // lying session therefore keeps a true state and learns of the trouble only from the other
    // end.
    RemoteSessionPair::Transform liar = [&](const std::string& line) -> std::optional<std::string> {
        // The counter moves only for lines of the wanted type, as the right side of || is skipped
        // for others. Once past the chosen number it cannot match again, so just one line is
        // changed.
        if (line.find(" " + type.toStdString() + " ") == std::string::npos || ++seen != which) {
            return line;
        }
        std::string changed = line;
        if (from == "RevealCell21") {
            // Field 1 + 21 of the reveal: its bit from 1 to 0.
            std::size_t at = changed.find(" reveal ");
            // Starting at the space before "reveal", two steps pass the type and the game number
            // and reach the space before cell 0; 21 more reach the one before cell 21.
            for (int spaces = 0; spaces < 2 + 21; ++spaces) {
                at = changed.find(' ', at + 1);
            }
            changed[at + 1] = '0';
        } else {
            // The first " 1 " is the game number, and adding 2 lands on the space after it. This
            // keeps the search out of the tag, the line number and the type.
            const std::size_t at = changed.find(from.toStdString(), changed.find(" 1 ") + 2);
            changed.replace(at, from.size(), to.toStdString());
        }
        lie = changed;
        return changed;
    };
    (hostLies ? pair.fromHost : pair.fromGuest) = liar;
    RemoteEnd& honest = hostLies ? pair.guest : pair.host;
    RemoteEnd& lying = hostLies ? pair.host : pair.guest;

    pair.Connect();
    Play(pair, QuickHostWin);

    QVERIFY2(!lie.empty(), "the script has no such line to lie in");
    // The number starts after the four characters of "zp1 ": "zp1 2 answer ..." gives 2.
    const std::uint32_t lieSeq = *NumberOf(lie.substr(4, lie.find(' ', 4) - 4));
    QCOMPARE(honest.session->State().phase, SessionPhase::Ended);
    QCOMPARE(honest.session->State().outcome, SessionOutcome::RemoteDidNotMatch);
    QCOMPARE(honest.session->State().lastSeen, lieSeq - 1);
    QCOMPARE(ErrorsSent(honest),
             std::vector<std::string>{"zp1 0 error opening " + std::to_string(lieSeq)});
    QCOMPARE(honest.lines.sent.back().substr(honest.lines.sent.back().find(" leave")),
             std::string(" leave cheat"));
    QCOMPARE(honest.log.events.back(), std::string("ended cheat"));
    // The liar's screen hears why the game ended.
    QCOMPARE(lying.session->State().phase, SessionPhase::Ended);
    QCOMPARE(lying.session->State().outcome, SessionOutcome::RemoteLeft);
    QCOMPARE(lying.log.events.back(), std::string("ended cheat"));
    if (type == "answer") {
        // The lie told nothing: the shot is still waiting for its answer.
        QVERIFY(honest.session->State().game.pendingShot >= 0);
    } else {
        QVERIFY(!honest.session->State().game.remoteRevealed);
    }
}

void TestRemoteSession::dropAndResume_data()
{
    QTest::addColumn<int>("dropAfterShot"); // the connection drops after this shot is fired
    QTest::addColumn<int>("delivered");     // lines that got through before it dropped
    QTest::addColumn<bool>("fireWhileAway");

    // Shot 3 is the host's second, at cell 1, after 21 and the guest's 3.
    QTest::newRow("shot lost") << 3 << 0 << false;
    QTest::newRow("answer lost") << 3 << 1 << false;
    // The guest has answered and so has the turn, while the host still waits for that answer. The
    // guest can then fire its 4 with no connection.
    QTest::newRow("answer lost, next shot fired while away") << 3 << 1 << true;
    // More lines than one shot brings about, so nothing is left to lose when the connection drops.
    QTest::newRow("all through") << 3 << 8 << false;
    QTest::newRow("first shot lost") << 1 << 0 << false;
    // Shot 7 is the host's 35, which sinks the last ship, so these rows drop the connection during
    // the closing exchange of answer and reveals.
    QTest::newRow("winning shot lost") << 7 << 0 << false;
    QTest::newRow("answer and reveal lost") << 7 << 1 << false;
    QTest::newRow("the other reveal lost") << 7 << 3 << false;
}

void TestRemoteSession::dropAndResume()
{
    QFETCH(int, dropAfterShot);
    QFETCH(int, delivered);
    QFETCH(bool, fireWhileAway);

    // The reference game. Comparing sent lines word for word works only because two pairs built
    // with the defaults produce the same salts.
    RemoteSessionPair undisturbed;
    undisturbed.Connect();
    Play(undisturbed, QuickHostWin);

    RemoteSessionPair pair;
    pair.Connect();
    Seal(pair, QuickHostWin);
    ShotCursor cursor;
    int shots = 0;
    while (cursor.FireNext(pair, QuickHostWin)) {
        // The count passes dropAfterShot once, so there is one drop. A shot fired while away is
        // not counted, which does no harm as the drop is already behind.
        if (++shots != dropAfterShot) {
            pair.Deliver();
            continue;
        }
        pair.Deliver(delivered);
        pair.Drop();
        if (fireWhileAway) {
            QVERIFY(cursor.FireNext(pair, QuickHostWin));
        }
        // No Deliver follows, so Connect must itself carry the lines sent again. After a lost
        // winning shot the loop ends right here, and the game must already be over.
        pair.Connect();
    }

    // Both ends played the same game, line for line, as if nothing had happened.
    for (const auto& [end, reference] :
         {std::pair{&pair.host, &undisturbed.host}, std::pair{&pair.guest, &undisturbed.guest}}) {
        const RemoteSessionState& state = end->session->State();
        const RemoteSessionState& expected = reference->session->State();
        QCOMPARE(state.phase, SessionPhase::Over);
        QVERIFY(state.game == expected.game);
        QCOMPARE(state.sentGameLines, expected.sentGameLines);
        QCOMPARE(state.lastSeen, expected.lastSeen);
        QCOMPARE(state.outcome, expected.outcome);
        QCOMPARE(ErrorsSent(*end), std::vector<std::string>{});
        std::vector<std::string> events = end->log.events;
        // Reconnecting logs "linked" once more, so it is taken out of both logs; all other events
        // must agree in content and order.
        events.erase(std::remove(events.begin(), events.end(), "linked"), events.end());
        std::vector<std::string> expectedEvents = reference->log.events;
        expectedEvents.erase(std::remove(expectedEvents.begin(), expectedEvents.end(), "linked"),
                             expectedEvents.end());
        QCOMPARE(events, expectedEvents);
    }
}

void TestRemoteSession::resumeAcrossARematch()
{
    RemoteSessionPair pair;
    pair.Connect();
    Play(pair, QuickHostWin);
    QVERIFY(pair.Host().Rematch());
    QVERIFY(pair.Guest().Rematch());
    // The host's rematch gets through, the guest's is lost: the guest is in
    // the next game, the host still in the last one.
    pair.Deliver(1);
    pair.Drop();
    QCOMPARE(pair.Guest().State().game.number, 2u);
    QCOMPARE(pair.Host().State().game.number, 1u);

    // The guest has to send its rematch line again although it has already moved on to game 2;
    // without it the host would stay in game 1.
    pair.Connect();

    for (RemoteEnd* end : {&pair.host, &pair.guest}) {
        QCOMPARE(end->session->State().game.number, 2u);
        QCOMPARE(end->session->State().phase, SessionPhase::Placing);
        QCOMPARE(ErrorsSent(*end), std::vector<std::string>{});
    }
    // The guest opens game 2 and hits 10, 11 and 12 with its first three shots, so the host's 32
    // is not needed.
    Play(pair, QuickGuestWin);
    QCOMPARE(pair.Guest().State().outcome, SessionOutcome::LocalWon);
}

void TestRemoteSession::guestRejected()
{
    RemoteSessionPair pair;
    // Replaces the guest's session with one holding a different token. This has to happen before
    // Connect, as the token is judged when the guest joins.
    pair.guest.session.emplace(RemoteSession::Guest(pair.guest.Ports(), RemoteSession::Token{}));
    pair.Connect();

    // The rejection is the only line the host ever sends: no game line follows, and the host does
    // not count itself as linked.
    QCOMPARE(pair.host.lines.sent, std::vector<std::string>{"zp1 0 reject token"});
    QCOMPARE(pair.Host().State().linked, false);
    QCOMPARE(pair.Guest().State().phase, SessionPhase::Ended);
    QCOMPARE(pair.Guest().State().outcome, SessionOutcome::Rejected);
    // A session that has ended refuses a fleet, even one with valid cells.
    QVERIFY(!pair.Guest().CommitFleet({0, 1, 2}));
}

// No application object is created: the sessions run by direct calls to Connect, Deliver and Drop
// and need no event loop.
QTEST_APPLESS_MAIN(TestRemoteSession)
#include "tst_remote_session.moc"
