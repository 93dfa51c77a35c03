// A host and a guest play on and on while the lines between them are lost,
// replayed, mangled and forged; after every line a session receives, its
// state must still hold together, and a refused line must have changed
// nothing but the count of refusals.
//
//   ZANPORU_SOAK_EVENTS=N   lines received for each seed (5000 unless given)
//   ZANPORU_SOAK_SEED=S     play seed S alone (seeds 1 to 4 unless given)
//
// A broken invariant names its seed and line, and how to replay up to it.

#include "RemoteSessionPair.h"
#include "SoakSettings.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <string>

namespace {

// What must hold of one side's state at any time.
std::string BrokenInvariant(const RemoteSession& session)
{
    const RemoteSessionState& s = session.State();
    const RemoteGame& g = s.game;
    const auto count = [](const auto& cells, ShotResult result) {
        return static_cast<int>(std::count(cells.begin(), cells.end(), result));
    };
    // Every cell that isn't None counts as fired at, a Pending one included, so three answered
    // shots and one still waiting make localShots 4.
    const int local = CellsPerBoard - count(g.localResults, ShotResult::None);
    const int remote = CellsPerBoard - count(g.remoteResults, ShotResult::None);
    if (static_cast<int>(g.localShots) != local || static_cast<int>(g.remoteShots) != remote) {
        return "a shot count disagrees with the cells fired at";
    }
    // The names cross over: hits in localResults sink the other side's ships, hits in
    // remoteResults sink ours. A ship fills one cell, so one hit is one ship sunk.
    if (g.remoteShipsSunk != count(g.localResults, ShotResult::Hit) ||
        g.localShipsSunk != count(g.remoteResults, ShotResult::Hit) ||
        g.remoteShipsSunk > FleetSize || g.localShipsSunk > FleetSize) {
        return "a count of sunk ships disagrees with the hits";
    }
    // A negative pendingShot means no shot is waiting. The first test alone would let two marks
    // with pendingShot at -1 through, since both its sides are false; the count above 1 catches
    // them. The last test reads the cell only once the index is known not to be negative.
    if ((g.pendingShot >= 0) != (count(g.localResults, ShotResult::Pending) == 1) ||
        count(g.localResults, ShotResult::Pending) > 1 ||
        (g.pendingShot >= 0 && g.localResults[g.pendingShot] != ShotResult::Pending)) {
        return "the shot waiting for its answer is not the one marked";
    }
    // This runs after a whole line has been received, so a shot fired at this side must have its
    // result by then. Only localResults may hold a Pending cell.
    if (count(g.remoteResults, ShotResult::Pending) != 0) {
        return "a shot of the other side went unanswered";
    }
    // Before the seal the local fleet must be empty, not half placed, so a refused CommitFleet may
    // leave no ship behind.
    const int ships = static_cast<int>(std::count_if(g.localFleet.begin(), g.localFleet.end(),
                                                     [](const CellOpening& o) { return o.ship; }));
    if (g.localCommitted ? ships != FleetSize : ships != 0) {
        return "the local fleet is not three ships once sealed";
    }
    // Shots alternate from the first shooter.
    const bool localFirst = g.firstShooter == session.LocalSide();
    // The lead is taken from the first shooter's view: 1 after its shot, 0 once the other side has
    // fired too. If the remote side began, local 2 and remote 3 give 1, while 3 and 2 give -1 and
    // fail.
    const int lead = localFirst ? local - remote : remote - local;
    if (lead < 0 || lead > 1) {
        return "the shots do not alternate";
    }
    const bool decided = g.remoteShipsSunk == FleetSize || g.localShipsSunk == FleetSize;
    switch (s.phase) {
    case SessionPhase::Connecting:
    case SessionPhase::Placing:
        // One seal alone is fine here, as the two sides commit at different times; holding both
        // must already have moved the session on to Battle.
        if (local + remote != 0 || (g.localCommitted && g.remoteCommitted)) {
            return "a game in placement has shots, or both seals";
        }
        break;
    case SessionPhase::Battle:
        if (!g.localCommitted || !g.remoteCommitted || decided) {
            return "a battle without both seals, or past its end";
        }
        break;
    case SessionPhase::Revealing:
    case SessionPhase::Over:
        if (!decided || !g.localRevealed || g.pendingShot >= 0) {
            return "a game revealed before its third ship sank";
        }
        // The outcome must follow from the ships sunk: if all of the remote fleet is down the
        // local side won, otherwise the remote side did, since decided already holds here.
        if (s.phase == SessionPhase::Over &&
            (!g.remoteRevealed ||
             std::count(g.remoteFleet.begin(), g.remoteFleet.end(), true) != FleetSize ||
             s.outcome != (g.remoteShipsSunk == FleetSize ? SessionOutcome::LocalWon
                                                          : SessionOutcome::RemoteWon))) {
            return "a game over without a verified fleet of three";
        }
        break;
    // A session can end at any point of a game, so this phase asks nothing beyond the checks made
    // outside the switch.
    case SessionPhase::Ended:
        break;
    }
    if (s.refusedLines >= RemoteSession::RefusalLimit && s.phase != SessionPhase::Ended) {
        return "five refused lines and the session goes on";
    }
    // Sent game lines are numbered from 1: after three of them nextSeq is 4, and the peer can have
    // seen at most number 3.
    if (s.nextSeq != s.sentGameLines.size() + 1 || s.peerSeen >= s.nextSeq) {
        return "the numbering of the sent lines is out of step";
    }
    return {};
}

// Works on its own copy, so two states compare equal here when they differ only in how far the
// peer says it has read.
RemoteSessionState WithoutAcknowledgement(RemoteSessionState state)
{
    state.peerSeen = 0;
    return state;
}

// Plays one pair of sessions at a time and replaces it when it ends or grows long. Step draws what
// happens next, Receive compares the state before and after a line, and Check tests the
// invariants. An empty string means nothing broke; the first text that isn't empty stops the run.
class Soak
{
public:
    // The generator must be seeded before Restart, which already draws from it.
    explicit Soak(std::uint64_t seed) : random_(seed), seed_(seed) { Restart(); }

    // Gives 0 to n - 1, so n must be at least 1. Every random choice of the soak comes from here,
    // so one more or one fewer call changes all that follows for a seed.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void Restart()
    {
        // Each pair gets a seed of its own: the third pair of seed 2 is built with 2 * 7919 + 2 =
        // 15840. The old pair is destroyed here, so nothing may hold on to its ends.
        pair_.emplace(seed_ * 7919 + restarts_++);
        pair_->Connect();
        tainted_ = false;
        sessionLines_ = 0;
        // Between 0 and 6 mangled lines per pair, so some pairs play with none and the others run
        // out of them.
        hostileLeft_ = Below(7);
    }

    // One step: a line carried, a local action, or a connection dropped.
    // Returns what broke, if anything.
    std::string Step()
    {
        RemoteSessionPair& pair = *pair_;
        const bool ended = pair.Host().State().phase == SessionPhase::Ended ||
                           pair.Guest().State().phase == SessionPhase::Ended;
        // Three times in four an ended pair is kept for another step, so lines and actions also
        // reach sessions that are over. The cap of 1500 lines replaces a pair that never ends.
        if ((ended && Below(4) == 0) || sessionLines_ > 1500) {
            Restart();
            return {};
        }
        // Of a hundred draws, 55 carry a line, 5 replay one, 37 act locally, 2 drop the connection
        // and 1 may make a side leave.
        const int kind = Below(100);
        const bool fromHost = Below(2) == 0;
        RemoteEnd& from = fromHost ? pair.host : pair.guest;
        RemoteEnd& to = fromHost ? pair.guest : pair.host;
        if (kind < 55) {
            if (from.lines.inFlight.empty()) {
                return {};
            }
            // Only a mangled copy is delivered; the true line stays at the front of the queue and
            // arrives later, when its number may already have been used up by the forgery.
            if (hostileLeft_ > 0 && Below(40) == 0) {
                --hostileLeft_;
                return Receive(to, Mangle(from.lines.inFlight.front()), true);
            }
            const std::string line = from.lines.inFlight.front();
            from.lines.inFlight.pop_front();
            return Receive(to, line, false);
        }
        if (kind < 60 && !from.lines.sent.empty() && to.session->State().linked) {
            // A game line seen before, as after a reconnection.
            const std::string& line =
                from.lines.sent[Below(static_cast<int>(from.lines.sent.size()))];
            // Only lines the receiver has counted are replayed: with lastSeen 5, number 5 may come
            // again, but number 6 would jump ahead of the queue and is passed over.
            const ParsedLine parsed = ParseProtocolLine(line);
            if (!parsed.line || !IsGameLine(parsed.line->type) ||
                parsed.line->seq > to.session->State().lastSeen) {
                return {};
            }
            return Receive(to, line, false);
        }
        if (kind < 97) {
            Act(*from.session);
            return Check(*from.session, "after a local action");
        }
        if (kind < 99) {
            pair.Drop();
            pair.Host().ConnectionOpened();
            pair.Guest().ConnectionOpened();
            ++drops;
            return {};
        }
        if (Below(10) == 0) {
            from.session->Leave(LeaveReason::Bye);
        }
        return {};
    }

    // Totals for the whole seed, which Restart leaves alone. The test's loop runs until lines
    // reaches its target.
    int lines = 0;
    int gamesVerified = 0;
    int refusals = 0;
    int liesCaught = 0;
    int drops = 0;

private:
    void Act(RemoteSession& session)
    {
        const RemoteSessionState& s = session.State();
        switch (s.phase) {
        case SessionPhase::Placing: {
            std::array<int, FleetSize> cells{};
            for (int& cell : cells) {
                cell = Below(CellsPerBoard);
            }
            session.CommitFleet(cells); // refused for a cell drawn twice
            break;
        }
        case SessionPhase::Battle:
            // Draws from -1 to CellsPerBoard, one step past each end of the board. Shots out of
            // turn or at a cell already hit are tried as well.
            session.Fire(Below(CellsPerBoard + 2) - 1);
            break;
        case SessionPhase::Over:
            if (Below(3) == 0) {
                session.Rematch();
            }
            break;
        default:
            session.Ping();
            break;
        }
    }

    // One change to a line on its way: a character, a word, a number, the
    // line's own number, or its length.
    std::string Mangle(std::string line)
    {
        std::vector<std::string> words;
        // At the last word find gives npos, which min turns into the line's length, and the next
        // start lies past the end. An empty line still gives one empty word, so there is always a
        // word to pick, and double spaces survive the join.
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t space = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, space - at));
            at = space + 1;
        }
        const auto join = [&words] {
            std::string text;
            for (std::size_t i = 0; i < words.size(); ++i) {
                text += (i ? " " : "") + words[i];
            }
            return text;
        };
        const std::size_t word = static_cast<std::size_t>(Below(static_cast<int>(words.size())));
        static constexpr char Characters[] = "abcdefz0123456789 -A\t\n";
        switch (Below(9)) {
        // The array's closing zero byte is left out of the draw. The character drawn may be the
        // one already there, which leaves the line as it was.
        case 0:
            line[static_cast<std::size_t>(Below(static_cast<int>(line.size())))] =
                Characters[Below(sizeof(Characters) - 1)];
            return line;
        case 1:
            line.erase(static_cast<std::size_t>(Below(static_cast<int>(line.size()))), 1);
            return line;
        case 2:
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(word));
            return join();
        case 3:
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(word), words[word]);
            return join();
        case 4:
            words[word] = std::to_string(Below(40));
            return join();
        case 5:
            // Its own number, one before or one after.
            if (words.size() > 1) {
                // Number 7 becomes 6, 7 or 8, and 0 never falls below 0. A second word that is no
                // number is treated as 1.
                const int seq = static_cast<int>(NumberOf(words[1]).value_or(1));
                words[1] = std::to_string(std::max(0, seq + Below(3) - 1));
            }
            return join();
        case 6:
            // Each word is swapped once, so a hit made into a miss isn't turned back. A line with
            // neither word comes out unchanged.
            for (std::string& w : words) {
                w = w == "hit" ? "miss" : w == "miss" ? "hit" : w;
            }
            return join();
        case 7:
            words[word] =
                std::vector<std::string>{"commit", "shot", "answer", "reveal",  "rematch",
                                         "leave",  "ping", "hello",  "welcome", "error"}[Below(10)];
            return join();
        default:
            // Thirty more digits are too many for a 64-bit number, which has 20 at most; 4096 of
            // them make the whole line very long.
            return line + " " + std::string(static_cast<std::size_t>(Below(2) ? 4096 : 30), '1');
        }
    }

    std::string Receive(RemoteEnd& to, const std::string& line, bool hostile)
    {
        ++lines;
        ++sessionLines_;
        // This must be a copy, while after refers to the live state; otherwise the comparisons
        // below would set the state against itself.
        const RemoteSessionState before = to.session->State();
        const std::size_t sentBefore = to.lines.sent.size();
        to.session->Receive(line);
        const RemoteSessionState& after = to.session->State();
        std::vector<std::string> errors;
        // Looks only at what the session sent in reply to this line, and keeps the errors among
        // it, which are its refusals.
        for (std::size_t i = sentBefore; i < to.lines.sent.size(); ++i) {
            const std::string& sent = to.lines.sent[i];
            const ParsedLine parsed = ParseProtocolLine(sent);
            if (!parsed.line || sent.size() > MaxLineBytes) {
                return "a line the session sent does not parse: " + sent;
            }
            if (parsed.line->type == LineType::Error) {
                errors.push_back(sent);
            }
        }
        if (after.lastSeen != before.lastSeen && after.lastSeen != before.lastSeen + 1) {
            return "a line counted more than once";
        }
        if (!errors.empty()) {
            if (!hostile && !tainted_) {
                return "an honest line refused: " + line.substr(0, 80) + " -> " + errors[0];
            }
            ++refusals;
            if (errors.size() != 1) {
                return "more than one refusal for one line";
            }
            // An error with this word reports a lie found in a reveal. Game and lastSeen must be
            // untouched, and the outcome must name the mismatch.
            if (errors[0].find(" opening ") != std::string::npos) {
                ++liesCaught;
                if (after.game != before.game || after.lastSeen != before.lastSeen ||
                    after.outcome != SessionOutcome::RemoteDidNotMatch) {
                    return "a lie was taken in part, or not called one";
                }
            } else {
                // The expected state is the old one with one more refusal. Only below the limit
                // must everything match; at the limit the phase changes too, so just the end and
                // the untouched game are checked.
                RemoteSessionState expected = before;
                expected.refusedLines += 1;
                if (expected.refusedLines >= RemoteSession::RefusalLimit) {
                    if (after.phase != SessionPhase::Ended || after.game != before.game) {
                        return "the fifth refusal did not end the session alone";
                    }
                } else if (!(after == expected)) {
                    return "a refused line changed the state: " + line.substr(0, 80);
                }
            }
        } else if (hostile && !(WithoutAcknowledgement(after) == WithoutAcknowledgement(before))) {
            tainted_ = true; // a forged line the rules allow: the two sides may now disagree
        } else if (!hostile && Seen(line, before) && !(after == before)) {
            return "a line seen before changed the state";
        }
        // Counts a side's step into Over, so a game that both sides finish adds two.
        if (after.phase == SessionPhase::Over && before.phase != SessionPhase::Over) {
            ++gamesVerified;
        }
        return Check(*to.session, "after the line " + line.substr(0, 80));
    }

    // Must be asked with the state from before the line, since receiving a new line moves lastSeen
    // up to its number.
    static bool Seen(const std::string& line, const RemoteSessionState& state)
    {
        const ParsedLine parsed = ParseProtocolLine(line);
        return state.linked && parsed.line && IsGameLine(parsed.line->type) &&
               parsed.line->seq <= state.lastSeen;
    }

    static std::string Check(const RemoteSession& session, const std::string& when)
    {
        const std::string broken = BrokenInvariant(session);
        return broken.empty()
                   ? broken
                   : std::string(session.LocalSide() == SessionSide::Host ? "host: " : "guest: ") +
                         broken + " (" + when + ")";
    }

    std::mt19937_64 random_;
    std::uint64_t seed_;
    std::optional<RemoteSessionPair> pair_;
    int restarts_ = 0;
    // Set once a forged line has been taken, and kept until Restart. From then on honest lines may
    // be refused, because the two sides can hold different games.
    bool tainted_ = false;
    int sessionLines_ = 0;
    int hostileLeft_ = 0;
};

} // namespace

class TestRemoteSoak : public QObject
{
    Q_OBJECT

private slots:
    void randomLines_data() { SoakSettings::AddSeedRows(); }

    void randomLines()
    {
        QFETCH(quint64, seed);
        const int lineCount = SoakSettings::EventCount();
        Soak soak(seed);
        // Counts lines received, not steps: an action, a drop or an empty queue takes a step
        // without bringing the end nearer.
        while (soak.lines < lineCount) {
            const std::string broken = soak.Step();
            if (!broken.empty()) {
                QFAIL(qPrintable(QStringLiteral("seed %1, line %2: %3 (replay with "
                                                "ZANPORU_SOAK_SEED=%1 ZANPORU_SOAK_EVENTS=%2)")
                                     .arg(seed)
                                     .arg(soak.lines)
                                     .arg(QString::fromStdString(broken))));
            }
        }
        qInfo("seed %llu: %d lines, %d games verified, %d refusals, %d lies caught, %d drops", seed,
              soak.lines, soak.gamesVerified, soak.refusals, soak.liesCaught, soak.drops);
        // The soak must have reached the ends of games, refusals and lies, or
        // it proved little.
        if (lineCount >= 5000) {
            // Shorter runs aren't held to these totals, as they may end before a game does.
            QVERIFY2(soak.gamesVerified >= 3, "too few games reached their verified end");
            QVERIFY(soak.refusals > 0);
            QVERIFY(soak.drops > 0);
        }
    }
};

// No application object is needed, as the lines are carried by direct calls and no event loop
// runs.
QTEST_APPLESS_MAIN(TestRemoteSoak)
#include "tst_remote_soak.moc"
