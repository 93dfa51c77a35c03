// Hostile lines against a host: each is refused with one error line that
// names it, and leaves the session exactly as it was, but for the count of
// refusals. A line that fails to open the other side's sealed fleet is a lie:
// nothing of it is taken, and the game ends on both screens.

#include "ForgedGuest.h"

#include <QTest>

#include <map>
#include <string>

namespace {

// Gives the host the fleet 30, 31, 32. None of these cells is fired at in the positions where the
// host wins, while the position with two guest ships sealed aims at exactly these three.
void HostCommits(ForgedGuest& g)
{
    // A failed QVERIFY returns from this helper only, not from the test that called it. That is
    // why hostileLine asks currentTestFailed() once a position has been played.
    QVERIFY(g.Host().CommitFleet({30, 31, 32}));
}
void HostFires(ForgedGuest& g, int cell)
{
    QVERIFY(g.Host().Fire(cell));
}

// A point in a game that is reached by playing up to it through the session's own calls and lines,
// not by setting state. The phase is what the host must be in afterwards; hostileLine checks it
// before it sends the hostile line.
struct Position
{
    std::vector<int> ships; // the forged guest's fleet
    SessionPhase phase;
    // A plain function pointer, so the lambdas in the table may capture nothing and work on the
    // ForgedGuest they are handed alone.
    void (*play)(ForgedGuest&);
};

// Brings both sides to the start of the battle, with the guest's seals delivered before the host
// commits. The first shot is then the host's.
void Battle(ForgedGuest& g)
{
    g.Join();
    g.Commit();
    HostCommits(g);
}

// Plays the host to three hits on cells 0, 1 and 2, so the guest's fleet must hold those cells.
// The turn passes after a hit as well, so the guest has to fire between the host's shots; it aims
// at 5 and 6, which are water on the host's board.
void HostWins(ForgedGuest& g)
{
    Battle(g);
    // The -1 stands for no shot: the host's third hit decides the game, and a guest shot after it
    // would be out of turn. The guest has thus fired twice when the reveal is due.
    for (const auto& [host, guest] : std::vector<std::pair<int, int>>{{0, 5}, {1, 6}, {2, -1}}) {
        HostFires(g, host);
        g.Answer();
        if (guest >= 0) {
            g.Fire(guest);
        }
    }
}

// Maps the name in a row's position column to the way of getting there. The names must match
// exactly, as hostileLine looks them up with at(), which throws on an unknown key.
const std::map<std::string, Position>& Positions()
{
    static const std::map<std::string, Position> positions{
        {"placing", {{0, 1, 2}, SessionPhase::Placing, [](ForgedGuest& g) { g.Join(); }}},
        {"guest sealed",
         {{0, 1, 2},
          SessionPhase::Placing,
          [](ForgedGuest& g) {
              // Only the guest has sealed here, so the phase is still Placing, and a second commit
              // can be told apart from a first one.
              g.Join();
              g.Commit();
          }}},
        {"host to fire", {{0, 1, 2}, SessionPhase::Battle, Battle}},
        {"host waits on a ship",
         {{0, 1, 2},
          SessionPhase::Battle,
          [](ForgedGuest& g) {
              // Cell 0 is a ship of the guest's, so the one true answer is a hit with the salt of
              // cell 0. The shot is left unanswered for the row's line to answer.
              Battle(g);
              HostFires(g, 0);
          }}},
        {"host waits on water",
         {{0, 1, 2},
          SessionPhase::Battle,
          [](ForgedGuest& g) {
              // Cell 10 is water in the fleet 0, 1, 2, so here the true answer is a miss and a
              // claimed hit is the lie.
              Battle(g);
              HostFires(g, 10);
          }}},
        {"guest to fire",
         {{0, 1, 2},
          SessionPhase::Battle,
          [](ForgedGuest& g) {
              Battle(g);
              HostFires(g, 10);
              g.Answer();
          }}},
        {"guest to fire again",
         {{0, 1, 2},
          SessionPhase::Battle,
          [](ForgedGuest& g) {
              // One full round and the host's second shot, so that the guest's next shot has count
              // 2 and cell 5 is already used. A row can then repeat the cell with everything else
              // in the line correct.
              Battle(g);
              HostFires(g, 10);
              g.Answer();
              g.Fire(5);
              HostFires(g, 11);
              g.Answer();
          }}},
        {"revealing", {{0, 1, 2}, SessionPhase::Revealing, HostWins}},
        {"revealing, four ships sealed", {{0, 1, 2, 3}, SessionPhase::Revealing, HostWins}},
        {"revealing, two ships sealed",
         {{0, 1},
          SessionPhase::Revealing,
          [](ForgedGuest& g) {
              // With two ships sealed the host could never reach three hits, so the guest wins
              // instead: the host misses at 10, 11 and 12 while the guest hits 30, 31 and 32, the
              // whole fleet from HostCommits.
              Battle(g);
              for (const auto& [host, guest] :
                   std::vector<std::pair<int, int>>{{10, 30}, {11, 31}, {12, 32}}) {
                  HostFires(g, host);
                  g.Answer();
                  g.Fire(guest);
              }
          }}},
        {"over",
         {{0, 1, 2},
          SessionPhase::Over,
          [](ForgedGuest& g) {
              HostWins(g);
              g.Reveal();
          }}},
        {"rematch offered",
         {{0, 1, 2},
          SessionPhase::Over,
          [](ForgedGuest& g) {
              HostWins(g);
              g.Reveal();
              g.Rematch();
          }}},
    };
    return positions;
}

// Replaces every occurrence in place. The search text must not be empty, or the search would match
// again at each step and not come to an end.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the text just put in, so a replacement that contained the search
    // text would not be expanded a second time.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The line a row writes, with the guest's numbers, seals and salts put in.
std::string Expand(std::string text, ForgedGuest& g)
{
    // The last digit is swapped for another valid digit, so the reveal keeps its length and form.
    // It has to fail on the seal, as "opening", and not earlier as "syntax".
    std::string wrongSalt = g.Openings();
    wrongSalt.back() = wrongSalt.back() == '0' ? '1' : '0'; // the salt of cell 35
    // The closing brace is part of each placeholder, so "{n}" cannot match inside "{n+1}", nor
    // "{salt1}" inside "{salt10}". The order of the replacements therefore does not matter.
    Replace(text, "{n+1}", std::to_string(g.NextSeq() + 1));
    Replace(text, "{n}", std::to_string(g.NextSeq()));
    Replace(text, "{g+1}", std::to_string(g.Game() + 1));
    Replace(text, "{g}", std::to_string(g.Game()));
    // Seals for 35 cells where a board has 36, which makes a commit that is one seal short.
    Replace(text, "{C35}", g.Commitments(35));
    Replace(text, "{C}", g.Commitments());
    Replace(text, "{R}", g.Openings());
    Replace(text, "{R wrong salt}", wrongSalt);
    Replace(text, "{token}", HexOf(g.Host().LinkToken()));
    Replace(text, "{session}", HexOf(g.session));
    for (int cell = CellsPerBoard - 1; cell >= 0; --cell) {
        Replace(text, "{salt" + std::to_string(cell) + "}", g.Salt(cell));
    }
    return text;
}

// The number a refusal names: the line's own, where it has one to read.
std::uint32_t NumberNamed(const std::string& line)
{
    // A line that is too long or does not begin with "zp" is refused under number 0. The test is
    // on lower case, so "ZP1 ..." names 0 too, while "zp2 1 commit ..." still names 1.
    if (line.size() > MaxLineBytes || line.rfind("zp", 0) != 0) {
        return 0;
    }
    // The number is the second field. In "zp1 0 ping 1" the spaces are at 3 and 5, so the field is
    // the one character at 4. With a single space in the line, the length runs past the end and
    // substr cuts it there.
    const std::size_t from = line.find(' ');
    const std::size_t to = line.find(' ', from + 1);
    return from == std::string::npos ? 0
                                     : NumberOf(line.substr(from + 1, to - from - 1)).value_or(0);
}

} // namespace

// Qt Test runs each private slot as a test, and pairs a slot with the one of the same name ending
// in _data, running it once for each row. A new table needs that exact name to be found.
class TestRemoteLines : public QObject
{
    Q_OBJECT

private slots:
    void hostileLine_data();
    void hostileLine();
    void fifthRefusalEndsTheSession();
    void refusedLineLeavesItsNumberFree();
    void lineSeenAgainIsIgnored();
    void hello_data();
    void hello();
    void welcome_data();
    void welcome();
    void refusedByTheOtherSide_data();
    void refusedByTheOtherSide();
};

// A row gives a position, a line and the word it must be refused with. The lines hold placeholders
// because numbers, seals and salts are known only once the position has been played. Most rows
// spoil one thing in an otherwise fitting line, so the word shows which check caught it.
void TestRemoteLines::hostileLine_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("refusal");

    // Qt Test turns a const char* into a QString for a row, which suits the first and last
    // columns. The line goes in as a QByteArray so that bytes outside ASCII stay as they are.
    const auto row = [](const char* name, const char* position, const std::string& line,
                        const char* refusal) {
        QTest::newRow(name) << position << QByteArray::fromStdString(line) << refusal;
    };
    row("too long", "placing", "zp1 {n} rematch {g} " + std::string(4096, 'a'), "syntax");
    row("empty", "placing", "", "syntax");
    row("no version", "placing", "{n} commit {g} {C}", "syntax");
    row("two spaces", "placing", "zp1 {n}  commit {g} {C}", "syntax");
    row("trailing space", "placing", "zp1 {n} commit {g} {C} ", "syntax");
    row("line feed at the end", "placing", "zp1 {n} commit {g} {C}\n", "syntax");
    row("tab", "placing", "zp1 {n}\tcommit {g} {C}", "syntax");
    row("capitals", "placing", "ZP1 {n} COMMIT {g} {C}", "syntax");
    row("not ASCII", "placing", "zp1 {n} commit {g} {C}\xc3\xa9", "syntax");
    row("unknown type", "placing", "zp1 {n} fire {g} 1 5", "syntax");
    row("a seal short", "placing", "zp1 {n} commit {g} {C35}", "syntax");
    row("a field too many", "placing", "zp1 {n} commit {g} {C} 0", "syntax");
    row("number with a leading zero", "placing", "zp1 0{n} commit {g} {C}", "syntax");
    row("number of ten digits", "placing", "zp1 {n} commit 1000000000 {C}", "syntax");
    // Number 0 belongs to connection lines such as hello, welcome, ping and error; game lines
    // count from 1. This row and the next cross the two over, and both fail on form.
    row("game line numbered 0", "placing", "zp1 0 commit {g} {C}", "syntax");
    row("connection line numbered", "placing", "zp1 {n} ping 0", "syntax");
    // A well-formed version other than 1 is refused as "version", even with 0 as its value. With a
    // leading zero it is no longer a well-formed number, and the refusal is "syntax".
    row("unknown version", "placing", "zp2 {n} commit {g} {C}", "version");
    row("version 0", "placing", "zp0 {n} commit {g} {C}", "version");
    row("version with a leading zero", "placing", "zp01 {n} commit {g} {C}", "syntax");
    row("a line of another game", "placing", "zp1 {n} commit {g+1} {C}", "game");
    row("a number skipped", "placing", "zp1 {n+1} commit {g} {C}", "range");
    row("shot while placing", "placing", "zp1 {n} shot {g} 1 5", "turn");
    row("hello again", "placing", "zp1 0 hello 1 1 {token} 0", "turn");
    row("welcome to the host", "placing", "zp1 0 welcome 1 {session} 1 host 0", "turn");
    row("ping seeing lines never sent", "placing", "zp1 0 ping 1", "range");
    row("a second commit", "guest sealed", "zp1 {n} commit {g} {C}", "repeat");
    row("out of turn", "host to fire", "zp1 {n} shot {g} 1 5", "turn");
    row("an answer to no shot", "host to fire", "zp1 {n} answer {g} 1 5 miss {salt5}", "turn");
    row("a commit in battle", "host to fire", "zp1 {n} commit {g} {C}", "repeat");
    row("a reveal in battle", "host to fire", "zp1 {n} reveal {g} {R}", "turn");
    row("a rematch in battle", "host to fire", "zp1 {n} rematch {g}", "turn");
    // Cells run from 0 to 35. So 36 reads as a number and fails on its range, while -1 is not a
    // number of this format at all and fails on its form.
    row("cell 36", "guest to fire", "zp1 {n} shot {g} 1 36", "range");
    row("cell -1", "guest to fire", "zp1 {n} shot {g} 1 -1", "syntax");
    // Each side counts its own shots from 1. The guest has not fired yet, so its first shot must
    // carry 1, although the host has already fired once.
    row("a shot's count skipped", "guest to fire", "zp1 {n} shot {g} 2 5", "range");
    row("a shot of another game", "guest to fire", "zp1 {n} shot {g+1} 1 5", "game");
    row("an answer to its own shot", "guest to fire", "zp1 {n} answer {g} 1 10 miss {salt10}",
        "turn");
    row("a cell fired at twice", "guest to fire again", "zp1 {n} shot {g} 2 5", "repeat");
    row("a second shot at once", "host waits on a ship", "zp1 {n} shot {g} 1 5", "turn");
    // The host waits for shot 1 at cell 0, and an answer must repeat both numbers. This row
    // changes the cell and the next one the count; either is "range" and not "opening", so neither
    // counts as a lie.
    row("an answer for another cell", "host waits on a ship", "zp1 {n} answer {g} 1 1 hit {salt1}",
        "range");
    row("an answer with another count", "host waits on a ship",
        "zp1 {n} answer {g} 2 0 hit {salt0}", "range");
    row("an answer of another game", "host waits on a ship", "zp1 {n} answer {g+1} 1 0 hit {salt0}",
        "game");
    // The 0 in front makes the salt field one character longer than a true answer's, so the line
    // fails on its form before any seal is compared.
    row("a salt too short", "host waits on a ship", "zp1 {n} answer {g} 1 0 hit 0{salt0}",
        "syntax");
    row("neither hit nor miss", "host waits on a ship", "zp1 {n} answer {g} 1 0 sunk {salt0}",
        "syntax");
    // The salt is the right one, but the seal of cell 0 was made over a ship. The next row has the
    // right result with the wrong salt; a seal opens only when both fit.
    row("miss on a ship", "host waits on a ship", "zp1 {n} answer {g} 1 0 miss {salt0}", "opening");
    row("another cell's salt", "host waits on a ship", "zp1 {n} answer {g} 1 0 hit {salt1}",
        "opening");
    row("hit on water", "host waits on water", "zp1 {n} answer {g} 1 10 hit {salt10}", "opening");
    row("a reveal with a wrong salt", "revealing", "zp1 {n} reveal {g} {R wrong salt}", "opening");
    row("a reveal of another game", "revealing", "zp1 {n} reveal {g+1} {R}", "game");
    row("an opening of bit 2", "revealing", "zp1 {n} reveal {g} 2{R}", "syntax");
    // These openings all fit the seals sent earlier. What is wrong is the fleet they show, which
    // has four ships and not three, and this counts as a lie as well.
    row("a reveal with four ships", "revealing, four ships sealed", "zp1 {n} reveal {g} {R}",
        "opening");
    row("a reveal with two ships", "revealing, two ships sealed", "zp1 {n} reveal {g} {R}",
        "opening");
    row("a second reveal", "over", "zp1 {n} reveal {g} {R}", "turn");
    // The guest has fired twice, so count 3 is the next one and cell 20 is unused. Nothing but the
    // end of the game stands against this shot.
    row("a shot after the end", "over", "zp1 {n} shot {g} 3 20", "turn");
    row("a rematch of another game", "over", "zp1 {n} rematch {g+1}", "game");
    row("a second rematch", "rematch offered", "zp1 {n} rematch {g}", "repeat");
    row("an unknown reason to leave", "rematch offered", "zp1 {n} leave later", "syntax");
}

// Plays the row's position, takes a copy of the state, sends the one line and compares. Every
// refusal but "opening" may change the count of refusals and nothing else; "opening" ends the
// session at once.
void TestRemoteLines::hostileLine()
{
    QFETCH(QString, position);
    QFETCH(QByteArray, line);
    QFETCH(QString, refusal);

    const Position& at = Positions().at(position.toStdString());
    ForgedGuest guest(at.ships);
    at.play(guest);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(guest.State().phase, at.phase);
    // The position itself must have been reached without a refusal. Otherwise the row would be
    // testing a game that had already gone wrong on the way.
    for (const std::string& sent : guest.host.lines.sent) {
        QVERIFY2(sent.find(" error ") == std::string::npos, sent.c_str());
    }
    // Expanded only after the position is played, as the next line number depends on how many
    // lines the guest has sent by then.
    const std::string text = Expand(line.toStdString(), guest);
    const RemoteSessionState before = guest.State();
    // Emptied so that the comparisons below see just what the one hostile line brings about.
    guest.host.lines.sent.clear();
    guest.host.log.events.clear();

    guest.Host().Receive(text);

    const std::string error =
        "zp1 0 error " + refusal.toStdString() + " " + std::to_string(NumberNamed(text));
    const std::string refused =
        "refused " + refusal.toStdString() + " " + std::to_string(NumberNamed(text));
    if (refusal != "opening") {
        RemoteSessionState expected = before;
        // Comparing the whole state with a copy that differs in this one count also covers
        // lastSeen, the phase and the stored lines, without naming them.
        expected.refusedLines += 1;
        QVERIFY(guest.State() == expected);
        QCOMPARE(guest.host.lines.sent, std::vector<std::string>{error});
        QCOMPARE(guest.host.log.events, std::vector<std::string>{refused});
        return;
    }
    // A lie: the shot stays unanswered and the fleet unverified, and the
    // session ends with the reason on the line.
    QCOMPARE(guest.State().game, before.game);
    QCOMPARE(guest.State().lastSeen, before.lastSeen);
    QCOMPARE(guest.State().phase, SessionPhase::Ended);
    QCOMPARE(guest.State().outcome, SessionOutcome::RemoteDidNotMatch);
    // Unlike the error line, which is numbered 0, the leave is a game line and takes the host's
    // next number as it was before the refusal.
    const std::string leave = "zp1 " + std::to_string(before.nextSeq) + " leave cheat";
    QCOMPARE(guest.host.lines.sent, (std::vector<std::string>{error, leave}));
    QCOMPARE(guest.host.log.events, (std::vector<std::string>{refused, "ended cheat"}));
}

// Stops one refusal short of the limit to show that the session is still alive, then sends the
// last one and expects the leave after its error line.
void TestRemoteLines::fifthRefusalEndsTheSession()
{
    ForgedGuest guest({0, 1, 2});
    guest.Join();
    for (int i = 1; i < RemoteSession::RefusalLimit; ++i) {
        // A shot while placing is out of turn. The same number 1 can be sent each time because a
        // refused line does not use it up; if it did, the repeats would be ignored and not
        // counted.
        guest.Host().Receive("zp1 1 shot 1 1 5");
    }
    QCOMPARE(guest.State().phase, SessionPhase::Placing);
    guest.host.lines.sent.clear();

    guest.Host().Receive("nonsense");

    QCOMPARE(guest.State().phase, SessionPhase::Ended);
    QCOMPARE(guest.State().outcome, SessionOutcome::ProtocolFault);
    QCOMPARE(guest.host.lines.sent,
             (std::vector<std::string>{"zp1 0 error syntax 0", "zp1 1 leave protocol"}));
    // Nothing more is read.
    guest.Commit();
    // Still the two lines from before: the guest's commit brings neither an answer nor another
    // error once the session has ended.
    QCOMPARE(guest.host.lines.sent.size(), std::size_t{2});
}

void TestRemoteLines::refusedLineLeavesItsNumberFree()
{
    ForgedGuest guest({0, 1, 2});
    guest.Join();
    guest.Host().Receive("zp1 1 commit 2 " + guest.Commitments());
    QCOMPARE(guest.State().lastSeen, 0u);

    guest.Host().Receive("zp1 1 commit 1 " + guest.Commitments());

    QCOMPARE(guest.State().lastSeen, 1u);
    QVERIFY(guest.State().game.remoteCommitted);
}

// A number at or below lastSeen is dropped before the rest of the line is judged. Were the game
// looked at first, the 7 would bring a "game" refusal and raise the count, which the comparison of
// the whole state would show.
void TestRemoteLines::lineSeenAgainIsIgnored()
{
    ForgedGuest guest({0, 1, 2});
    guest.Join();
    guest.Commit();
    const RemoteSessionState before = guest.State();
    guest.host.lines.sent.clear();

    // Its first number again, with another game's commit in it: ignored
    // unread, as a line sent again after a reconnection is.
    guest.Host().Receive("zp1 1 commit 7 " + guest.Commitments());

    QVERIFY(guest.State() == before);
    QVERIFY(guest.host.lines.sent.empty());
}

// The two numbers are the lowest and highest version the guest offers, and the host accepts when 1
// lies between them. The last row has both faults and expects "version", which fixes the order of
// the two checks.
void TestRemoteLines::hello_data()
{
    QTest::addColumn<QString>("versions");
    QTest::addColumn<bool>("rightToken");
    QTest::addColumn<QString>("answer"); // the host's first word after the number

    QTest::newRow("version 1 only") << "1 1" << true << "welcome";
    QTest::newRow("versions 1 to 3") << "1 3" << true << "welcome";
    QTest::newRow("versions 0 to 1") << "0 1" << true << "welcome";
    QTest::newRow("versions 2 to 3") << "2 3" << true << "reject version";
    QTest::newRow("version 0 only") << "0 0" << true << "reject version";
    QTest::newRow("wrong token") << "1 1" << false << "reject token";
    QTest::newRow("wrong token, unknown version") << "2 2" << false << "reject version";
}

void TestRemoteLines::hello()
{
    QFETCH(QString, versions);
    QFETCH(bool, rightToken);
    QFETCH(QString, answer);

    ForgedGuest guest({0, 1, 2});
    // The connection is opened by hand and not through Join(), so that the hello under test is the
    // first line the host receives.
    guest.Host().ConnectionOpened();
    RemoteSession::Token token = guest.Host().LinkToken();
    if (!rightToken) {
        token[15] ^= 1; // all but the last bit right
    }
    const RemoteSessionState before = guest.State();

    guest.Host().Receive("zp1 0 hello " + versions.toStdString() + " " + HexOf(token) + " 0");

    QCOMPARE(guest.host.lines.sent.size(), std::size_t{1});
    const std::string& sent = guest.host.lines.sent.front();
    QVERIFY2(sent.rfind("zp1 0 " + answer.toStdString(), 0) == 0, sent.c_str());
    if (answer == "welcome") {
        QVERIFY(guest.State().linked);
        QCOMPARE(guest.State().phase, SessionPhase::Placing);
        // After the session id come the game number, the side that fires first and the number of
        // the last game line seen from the guest, which is 0 on a first link.
        QCOMPARE(sent, "zp1 0 welcome 1 " + HexOf(guest.State().sessionId) + " 1 host 0");
    } else {
        // A rejected hello is not counted as a refused line either, so the whole state must be
        // equal, and the host can go on waiting for another guest.
        QVERIFY(guest.State() == before);
        // Seven characters are cut off the front, the length of "reject " with its space: "reject
        // token" leaves "token".
        QCOMPARE(guest.host.log.events,
                 std::vector<std::string>{"rejected " + answer.mid(7).toStdString()});
    }
}

void TestRemoteLines::welcome_data()
{
    // What came first: nothing ("fresh"), a welcome on this connection
    // ("welcomed"), or one on a connection since lost ("again").
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("answer");  // the host's line, after "zp1 0 "
    QTest::addColumn<QString>("refusal"); // empty where the guest takes it

    const QString session = "00112233445566778899aabbccddeeff";
    QTest::newRow("first") << "fresh"
                           << "welcome 1 " + session + " 1 host 0"
                           << "";
    QTest::newRow("first, in game 2") << "fresh"
                                      << "welcome 1 " + session + " 2 guest 0"
                                      << "game";
    QTest::newRow("first, lines seen") << "fresh"
                                       << "welcome 1 " + session + " 1 host 1"
                                       << "range";
    QTest::newRow("the guest first in game 1") << "fresh"
                                               << "welcome 1 " + session + " 1 guest 0"
                                               << "range";
    QTest::newRow("version 2") << "fresh"
                               << "welcome 2 " + session + " 1 host 0"
                               << "version";
    QTest::newRow("a second welcome") << "welcomed"
                                      << "welcome 1 " + session + " 1 host 0"
                                      << "turn";
    QTest::newRow("again") << "again"
                           << "welcome 1 " + session + " 1 host 0"
                           << "";
    QTest::newRow("again, another session") << "again"
                                            << "welcome 1 ffeeddccbbaa99887766554433221100 1 host 0"
                                            << "game";
    // After a reconnection the host may already be one game further on, where the guest fires
    // first. The same welcome on a first link is refused with "game", as there is no earlier game
    // to go on from.
    QTest::newRow("again, the host a game ahead") << "again"
                                                  << "welcome 1 " + session + " 2 guest 0"
                                                  << "";
    QTest::newRow("again, the guest's lines seen") << "again"
                                                   << "welcome 1 " + session + " 1 host 1"
                                                   << "";
    QTest::newRow("again, lines seen never sent") << "again"
                                                  << "welcome 1 " + session + " 1 host 2"
                                                  << "range";
}

// Here the session under test is the guest's, and the lines a host would send are written by hand.
// The setup depends on what came before; the check then splits on whether the welcome is refused.
void TestRemoteLines::welcome()
{
    QFETCH(QString, before);
    const bool again = before == "again";
    QFETCH(QString, answer);
    QFETCH(QString, refusal);

    RemoteEnd guest(3);
    guest.session.emplace(RemoteSession::Guest(guest.Ports(), RemoteSession::Token{}));
    RemoteSession& session = *guest.session;
    session.ConnectionOpened();
    QCOMPARE(guest.lines.sent,
             std::vector<std::string>{"zp1 0 hello 1 1 00000000000000000000000000000000 0"});
    if (before != "fresh") {
        session.Receive("zp1 0 welcome 1 00112233445566778899aabbccddeeff 1 host 0");
        QVERIFY(session.State().linked);
    }
    if (again) {
        // The commit is sent while linked, but the host never confirms it before the connection is
        // lost. It is the one line that may have to be sent again.
        QVERIFY(session.CommitFleet({0, 1, 2})); // its line 1
        session.ConnectionLost();
        session.ConnectionOpened();
    }
    // Taken after the setup, so the state includes the commit and the reopened connection.
    // Clearing the lines next removes the commit and the new hello from what is counted below.
    const RemoteSessionState state = session.State();
    guest.lines.sent.clear();

    session.Receive("zp1 0 " + answer.toStdString());

    if (!refusal.isEmpty()) {
        RemoteSessionState expected = state;
        expected.refusedLines += 1;
        QVERIFY(session.State() == expected);
        QCOMPARE(guest.lines.sent,
                 std::vector<std::string>{"zp1 0 error " + refusal.toStdString() + " 0"});
        return;
    }
    QVERIFY(session.State().linked);
    QCOMPARE(session.State().phase, SessionPhase::Placing);
    QCOMPARE(HexOf(session.State().sessionId), std::string("00112233445566778899aabbccddeeff"));
    // After a reconnection the guest sends what the host has not seen.
    const bool resend = again && !answer.endsWith(" 1");
    // A welcome ending in 0 says the host has seen nothing, so the commit goes out again: one
    // line. Ending in 1 it has arrived, and nothing is sent. A first welcome has nothing to send
    // again.
    QCOMPARE(guest.lines.sent.size(), std::size_t{resend ? 1u : 0u});
}

void TestRemoteLines::refusedByTheOtherSide_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("leave"); // what the host sends, if anything
    QTest::addColumn<int>("outcome");   // SessionOutcome
    // How many of the host's stored game lines, counted from the first, must still be there
    // unchanged.
    QTest::addColumn<int>("linesKept"); // of the host's own game lines

    // The host has sent its commit (1) and a shot (2); the guest has seen the commit.
    const int none = static_cast<int>(SessionOutcome::None);
    QTest::newRow("its last line")
        << "error turn 2"
        << "zp1 2 leave protocol" << static_cast<int>(SessionOutcome::ProtocolFault) << 1;
    // The other side ends the game itself over a line that does not open, so the host sends
    // nothing back, keeps both lines and ends as one that was left.
    QTest::newRow("a line found not to open")
        << "error opening 2"
        << "" << static_cast<int>(SessionOutcome::RemoteLeft) << 2;
    QTest::newRow("a line whose seal did not hold there")
        << "error seal 2"
        << "" << static_cast<int>(SessionOutcome::RemoteLeft) << 2;
    QTest::newRow("a line seen already") << "error turn 1"
                                         << "" << none << 2;
    QTest::newRow("a line never sent") << "error turn 3"
                                       << "" << none << 2;
    QTest::newRow("a connection line") << "error syntax 0"
                                       << "" << none << 2;
}

void TestRemoteLines::refusedByTheOtherSide()
{
    QFETCH(QString, error);
    QFETCH(QString, leave);
    QFETCH(int, outcome);
    QFETCH(int, linesKept);

    ForgedGuest guest({0, 1, 2});
    guest.Join();
    guest.Commit();
    HostCommits(guest);
    HostFires(guest, 10);
    guest.Host().Receive("zp1 0 ping 1");
    const RemoteSessionState before = guest.State();
    guest.host.lines.sent.clear();

    guest.Host().Receive("zp1 0 " + error.toStdString());

    const std::vector<std::string> sent = leave.isEmpty()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{leave.toStdString()};
    QCOMPARE(guest.host.lines.sent, sent);
    QCOMPARE(static_cast<int>(guest.State().outcome), outcome);
    // Only the first linesKept lines are compared, because the leave may have replaced what
    // follows them.
    const std::vector<std::string> kept(before.sentGameLines.begin(),
                                        before.sentGameLines.begin() + linesKept);
    QCOMPARE(std::vector<std::string>(guest.State().sentGameLines.begin(),
                                      guest.State().sentGameLines.begin() + linesKept),
             kept);
    // An error that is ignored must not even show in the state, and does not count as a refused
    // line.
    if (outcome == static_cast<int>(SessionOutcome::None)) {
        QVERIFY(guest.State() == before);
    } else {
        QCOMPARE(guest.State().phase, SessionPhase::Ended);
    }
}

// Runs the tests without creating an application object; they call the sessions directly and wait
// for no events. The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_APPLESS_MAIN(TestRemoteLines)
#include "tst_remote_lines.moc"
