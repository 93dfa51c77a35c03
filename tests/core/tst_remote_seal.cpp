// Games through a relay: both sessions seal every game line under the key of
// their link. Whole games back to back, every way a carrier may forge, drop,
// replay or reflect a line, and Qt's HMAC-SHA-256 against published vectors.

#include "QtHmacSha256.h"
#include "RemoteSessionPair.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::string)

namespace {

SealKey KeyFrom(std::uint8_t first)
{
    SealKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(first + i);
    }
    return key;
}

const SealKey Key = KeyFrom(1);
const SealKey OtherKey = KeyFrom(101);

using Fleet = std::array<int, FleetSize>;
const Fleet HostFleet{0, 7, 14};
const Fleet GuestFleet{35, 28, 21};
// The host sinks the guest's fleet with its fourth shot.
const std::vector<int> HostShots{21, 1, 28, 35};
const std::vector<int> GuestShots{3, 4, 5, 6};

std::string WithoutSeal(const std::string& line)
{
    const std::optional<SealedText> sealed = SplitSeal(line);
    return sealed ? std::string(sealed->line) : std::string();
}

std::vector<std::string> WordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t end = line.find(' '); end != std::string::npos; end = line.find(' ', start)) {
        words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    words.push_back(line.substr(start));
    return words;
}

// The line with the last character of one field moved on by one, a hex digit
// staying a hex digit.
std::string WithFieldAltered(const std::string& line, int field)
{
    std::vector<std::string> words = WordsOf(line);
    char& c = words[field].back();
    c = c == '9' ? '0' : c == 'f' ? 'a' : c == 'z' ? 'a' : static_cast<char>(c + 1);
    std::string altered = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        altered += " " + words[i];
    }
    return altered;
}

// Both fleets sealed, the host's first shot answered by the guest; the answer,
// the guest's second game line, is on its way to the host and returned.
std::string AnswerOnItsWay(RemoteSessionPair& pair)
{
    pair.Connect();
    pair.Host().CommitFleet(HostFleet);
    pair.Guest().CommitFleet(GuestFleet);
    pair.Deliver();
    pair.Host().Fire(HostShots[0]);
    pair.Deliver(1);
    return pair.guest.lines.inFlight.empty() ? std::string() : pair.guest.lines.inFlight.front();
}

QByteArray Repeated(char byte, int count)
{
    return QByteArray(count, byte);
}

} // namespace

class TestRemoteSeal : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
    void sealedWholeGame_data();
    void sealedWholeGame();
    void forgedLineEndsTheGame_data();
    void forgedLineEndsTheGame();
    void lineSeenAgainChangesNothing();
};

void TestRemoteSeal::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("mac"); // hex; a prefix where the vector truncates it

    QByteArray key4;
    for (char b = 0x01; b <= 0x19; ++b) {
        key4 += b;
    }
    QTest::newRow("1") << Repeated('\x0b', 20) << QByteArray("Hi There")
                       << QByteArray(
                              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    QTest::newRow("2 short key")
        << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
        << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    QTest::newRow("3") << Repeated('\xaa', 20) << Repeated('\xdd', 50)
                       << QByteArray(
                              "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
    QTest::newRow("4") << key4 << Repeated('\xcd', 50)
                       << QByteArray(
                              "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
    QTest::newRow("5 truncated") << Repeated('\x0c', 20) << QByteArray("Test With Truncation")
                                 << QByteArray("a3b6167473100ee06e0c796c2955552b");
    QTest::newRow("6 key over a block")
        << Repeated('\xaa', 131)
        << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
        << QByteArray("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    QTest::newRow("7 key and data over a block")
        << Repeated('\xaa', 131)
        << QByteArray(
               "This is a test using a larger than block-size key and a larger than block-size "
               "data. The key needs to be hashed before being used by the HMAC algorithm.")
        << QByteArray("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
}

void TestRemoteSeal::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, mac);

    const auto span = [](const QByteArray& bytes) {
        return std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()));
    };
    const std::string hex = HexOf(QtHmacSha256().Mac(span(key), span(data)));
    QCOMPARE(QByteArray::fromStdString(hex.substr(0, mac.size())), mac);
}

void TestRemoteSeal::sealedWholeGame_data()
{
    QTest::addColumn<int>("dropAfter"); // shots, both sides', before the connection drops; -1 never

    QTest::newRow("unbroken") << -1;
    QTest::newRow("a drop in the battle, lines sent again") << 3;
}

void TestRemoteSeal::sealedWholeGame()
{
    QFETCH(int, dropAfter);

    RemoteSessionPair pair(1, Key);
    pair.Connect();
    QVERIFY(pair.Host().Sealed());
    QVERIFY(pair.Guest().Sealed());
    QVERIFY(pair.Host().CommitFleet(HostFleet));
    QVERIFY(pair.Guest().CommitFleet(GuestFleet));
    pair.Deliver();
    std::size_t hostNext = 0;
    std::size_t guestNext = 0;
    for (int shots = 0;; ++shots) {
        if (shots == dropAfter) {
            // The shot is lost with the connection; the resumption sends it again.
            pair.Drop();
            pair.Connect();
        }
        RemoteSession& host = pair.Host();
        RemoteSession& guest = pair.Guest();
        if (host.State().phase != SessionPhase::Battle) {
            break;
        }
        const bool hostDue = host.State().game.turn == SessionSide::Host;
        QVERIFY(hostDue ? host.Fire(HostShots.at(hostNext++))
                        : guest.Fire(GuestShots.at(guestNext++)));
        if (shots + 1 == dropAfter) {
            continue;
        }
        pair.Deliver();
    }
    for (RemoteEnd* end : {&pair.host, &pair.guest}) {
        const bool isHost = end == &pair.host;
        QCOMPARE(end->session->State().phase, SessionPhase::Over);
        QCOMPARE(end->session->State().outcome,
                 isHost ? SessionOutcome::LocalWon : SessionOutcome::RemoteWon);
        // Every game line went out sealed, every connection line as it is.
        for (const std::string& line : end->lines.sent) {
            const ParsedLine whole = ParseProtocolLine(line);
            if (whole.line && !IsGameLine(whole.line->type)) {
                QVERIFY2(line.find(" error ") == std::string::npos, line.c_str());
                continue;
            }
            const ParsedLine inner = ParseProtocolLine(WithoutSeal(line));
            QVERIFY2(inner.line && IsGameLine(inner.line->type), line.c_str());
        }
    }
    const std::string won = "won, their fleet 21 28 35";
    QCOMPARE(pair.host.log.events.back(), won);
    // The rematch is sealed like the rest.
    QVERIFY(pair.Guest().Rematch());
    QVERIFY(pair.Host().Rematch());
    pair.Deliver();
    QCOMPARE(pair.Host().State().game.number, 2u);
    QCOMPARE(pair.Guest().State().game.number, 2u);
    QCOMPARE(pair.Host().State().phase, SessionPhase::Placing);
}

enum class Forgery
{
    FieldAltered,
    OtherKey,
    OtherSession,
    Reflected,
    Renumbered,
    SealStripped,
};

void TestRemoteSeal::forgedLineEndsTheGame_data()
{
    QTest::addColumn<Forgery>("forgery");
    QTest::addColumn<int>("field");

    // "zp1 2 answer <game> <k> <cell> hit <salt> <seal>"
    const char* const fields[] = {"tag",  "seq", "type", "game", "shot count",
                                  "cell", "hit", "salt", "seal"};
    for (int i = 0; i < 9; ++i) {
        QTest::addRow("one byte of its %s", fields[i]) << Forgery::FieldAltered << i;
    }
    QTest::newRow("the same line under another key") << Forgery::OtherKey << 0;
    QTest::newRow("the same line from another session, same number") << Forgery::OtherSession << 0;
    QTest::newRow("the host's own line of that number sent back") << Forgery::Reflected << 0;
    QTest::newRow("dropped, an earlier line renumbered in its place") << Forgery::Renumbered << 0;
    QTest::newRow("its seal taken off") << Forgery::SealStripped << 0;
}

void TestRemoteSeal::forgedLineEndsTheGame()
{
    QFETCH(Forgery, forgery);
    QFETCH(int, field);

    RemoteSessionPair pair(1, Key);
    const std::string answer = AnswerOnItsWay(pair);
    QCOMPARE(WordsOf(answer).size(), std::size_t(9));
    QCOMPARE(WordsOf(answer)[2], std::string("answer"));
    std::string forged;
    switch (forgery) {
    case Forgery::FieldAltered:
        forged = WithFieldAltered(answer, field);
        break;
    case Forgery::OtherKey: {
        RemoteSessionPair twin(1, OtherKey);
        forged = AnswerOnItsWay(twin);
        QCOMPARE(WithoutSeal(forged), WithoutSeal(answer));
        break;
    }
    case Forgery::OtherSession: {
        // The same guest, so the same line, with a host that drew another session.
        RemoteSessionPair twin(2, 1001, Key);
        forged = AnswerOnItsWay(twin);
        QVERIFY(twin.Host().State().sessionId != pair.Host().State().sessionId);
        QCOMPARE(WithoutSeal(forged), WithoutSeal(answer));
        break;
    }
    case Forgery::Reflected:
        forged = pair.host.lines.sent.back();
        QCOMPARE(WordsOf(forged)[1], std::string("2"));
        break;
    case Forgery::Renumbered: {
        const std::string commit = pair.guest.session->State().sentGameLines.at(0);
        QCOMPARE(commit.substr(0, 13), std::string("zp1 1 commit "));
        forged = "zp1 2" + commit.substr(5);
        break;
    }
    case Forgery::SealStripped:
        forged = WithoutSeal(answer);
        break;
    }
    QVERIFY(forged != answer);

    // The refusal names the number the line carries, as it came.
    const std::string named = WordsOf(forged)[1];
    const RemoteSessionState before = pair.Host().State();
    pair.guest.lines.inFlight.front() = forged;
    const std::size_t sentBefore = pair.host.lines.sent.size();
    pair.Deliver(1);

    // Nothing of the line was applied: the shot is still unanswered.
    const RemoteSessionState& after = pair.Host().State();
    QCOMPARE(after.game, before.game);
    QCOMPARE(after.lastSeen, before.lastSeen);
    QCOMPARE(after.game.pendingShot, HostShots[0]);
    // And the game is over as a cheat's.
    QCOMPARE(after.phase, SessionPhase::Ended);
    QCOMPARE(after.outcome, SessionOutcome::RemoteDidNotMatch);
    QCOMPARE(pair.host.log.events,
             (std::vector<std::string>{"linked", "battle local first", "refused seal " + named,
                                       "ended cheat"}));
    const std::vector<std::string> sent(pair.host.lines.sent.begin() + sentBefore,
                                        pair.host.lines.sent.end());
    QCOMPARE(sent.size(), std::size_t(2));
    QCOMPARE(sent[0], "zp1 0 error seal " + named);
    QCOMPARE(WithoutSeal(sent[1]), std::string("zp1 3 leave cheat"));

    // The guest learns it, from the error line, and is out of the game too.
    pair.Deliver();
    QCOMPARE(pair.Guest().State().phase, SessionPhase::Ended);
    QCOMPARE(pair.Guest().State().outcome, SessionOutcome::RemoteLeft);
    QCOMPARE(pair.guest.log.events.back(), std::string("ended cheat"));
}

void TestRemoteSeal::lineSeenAgainChangesNothing()
{
    // A carrier that sends a line again gains nothing: its number is taken,
    // as after any reconnection, and it is not applied twice.
    RemoteSessionPair pair(1, Key);
    QVERIFY(!AnswerOnItsWay(pair).empty());
    pair.Deliver();
    QCOMPARE(pair.Host().State().game.localResults[HostShots[0]], ShotResult::Hit);
    QVERIFY(pair.Guest().Fire(GuestShots[0]));
    pair.Deliver();

    for (RemoteEnd* end : {&pair.host, &pair.guest}) {
        RemoteEnd& other = end == &pair.host ? pair.guest : pair.host;
        const RemoteSessionState before = end->session->State();
        const std::vector<std::string> events = end->log.events;
        const std::size_t sent = end->lines.sent.size();
        for (const std::string& line : other.session->State().sentGameLines) {
            end->session->Receive(line);
        }
        QCOMPARE(end->session->State(), before);
        QCOMPARE(end->log.events, events);
        QCOMPARE(end->lines.sent.size(), sent);
    }
}

QTEST_GUILESS_MAIN(TestRemoteSeal)
#include "tst_remote_seal.moc"
