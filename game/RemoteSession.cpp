/*
 * Plays one side of a two-device game over numbered lines of text, with each fleet sealed by
 * commitments before the first shot. A received line goes through Receive, which checks seal,
 * syntax and number, then through Apply to a handler that returns a Check: either the line was
 * dealt with, or a reason to refuse it. Handlers and the local moves (CommitFleet, Fire, Rematch,
 * Leave) work on the shared state_, whose phase runs from Connecting through Placing, Battle and
 * Revealing to Over, back to Placing on a rematch, and to Ended. Game lines are numbered and kept,
 * so LinkUp can send again what a broken connection lost; connection lines such as hello and ping
 * are neither. Results reach the caller through ports_.events.
 */
#include "RemoteSession.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view SideName(SessionSide side)
{
    return side == SessionSide::Host ? "host" : "guest";
}

std::uint32_t FieldNumber(const ProtocolLine& line, std::size_t index)
{
    // The parser let the line through only with every number field a number.
    return NumberOf(line.fields[index]).value_or(0);
}

// Every byte is compared whatever the first difference, so that the time a
// refusal takes tells nothing of how much of a guess was right.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Differences are gathered with OR, so a bit once set stays set: 0x41 against 0x43 leaves
    // 0x02, and no later equal byte clears it.
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// The number of a line whose first two words read "zp<version> <seq>", 0
// otherwise.
std::uint32_t SeqOf(std::string_view text)
{
    const std::size_t first = text.find(' ');
    if (first == std::string_view::npos) {
        return 0;
    }
    // In "zp1 12 shot" the spaces are at 3 and 6, so the number is the two characters from
    // position 4. Without a second space it runs to the end of the text.
    const std::size_t second = text.find(' ', first + 1);
    const std::size_t end = second == std::string_view::npos ? text.size() : second;
    return NumberOf(text.substr(first + 1, end - first - 1)).value_or(0);
}

template <std::size_t N> std::array<std::uint8_t, N> FieldBytes(std::string_view field)
{
    // Zeroed first, so a byte that BytesOfHex does not write reads as zero and not as garbage.
    std::array<std::uint8_t, N> bytes{};
    BytesOfHex(field, bytes);
    return bytes;
}

} // namespace

// These words travel in error lines, and OnError finds the kind again by comparing with this same
// function, so changing a word changes the protocol. A value outside the enum gives an empty name.
std::string_view NameOf(RefusalKind kind)
{
    switch (kind) {
    case RefusalKind::Syntax:
        return "syntax";
    case RefusalKind::Version:
        return "version";
    case RefusalKind::Turn:
        return "turn";
    case RefusalKind::Range:
        return "range";
    case RefusalKind::Repeat:
        return "repeat";
    case RefusalKind::Game:
        return "game";
    case RefusalKind::Opening:
        return "opening";
    case RefusalKind::Seal:
        return "seal";
    }
    return {};
}

// The words of a leave line: End writes them and OnLeave looks them up here again.
std::string_view NameOf(LeaveReason reason)
{
    switch (reason) {
    case LeaveReason::Bye:
        return "bye";
    case LeaveReason::Cheat:
        return "cheat";
    case LeaveReason::Protocol:
        return "protocol";
    case LeaveReason::Timeout:
        return "timeout";
    }
    return {};
}

std::string_view NameOf(RejectReason reason)
{
    switch (reason) {
    case RejectReason::Version:
        return "version";
    case RejectReason::Token:
        return "token";
    case RejectReason::Full:
        return "full";
    }
    return {};
}

// Odd games open with the host and even ones with the guest: game 1 host, game 2 guest, game 3
// host. Both sides work it out from the number alone, and OnWelcome refuses a host that names
// another side.
SessionSide FirstShooterOf(std::uint32_t game)
{
    return game % 2 == 1 ? SessionSide::Host : SessionSide::Guest;
}

RemoteSession::RemoteSession(const RemoteSessionPorts& ports, SessionSide side, const Token& token,
                             const std::optional<LineSeal>& seal)
    : ports_(ports), side_(side), token_(token), seal_(seal)
{
    StartGame(1);
    // StartGame leaves the phase at Placing, so this has to come after it. Until the first hello
    // or welcome is accepted, CommitFleet must find the phase closed.
    state_.phase = SessionPhase::Connecting;
}

// The host makes both secrets of the session: the token a guest must show in its hello, and the
// session id, which goes out only in the welcome. A guest is given the token and learns the id in
// OnWelcome.
RemoteSession RemoteSession::Host(const RemoteSessionPorts& ports,
                                  const std::optional<LineSeal>& seal)
{
    Token token{};
    ports.random.Fill(token);
    RemoteSession session(ports, SessionSide::Host, token, seal);
    ports.random.Fill(session.state_.sessionId);
    session.state_.hasSessionId = true;
    return session;
}

RemoteSession RemoteSession::Guest(const RemoteSessionPorts& ports, const Token& token,
                                   const std::optional<LineSeal>& seal)
{
    return RemoteSession(ports, SessionSide::Guest, token, seal);
}

SessionSide RemoteSession::RemoteSide() const
{
    return side_ == SessionSide::Host ? SessionSide::Guest : SessionSide::Host;
}

// An open connection is not yet a link: linked stays false until hello and welcome have passed,
// and game lines are refused until then. The guest speaks first, and its lastSeen tells the host
// where to begin sending again. The game itself is left as it was, so a battle goes on after a
// reconnection.
void RemoteSession::ConnectionOpened()
{
    if (state_.phase == SessionPhase::Ended) {
        return;
    }
    state_.connected = true;
    state_.linked = false;
    if (side_ == SessionSide::Guest) {
        SendConnectionLine(LineType::Hello,
                           {std::to_string(ProtocolVersion), std::to_string(ProtocolVersion),
                            HexOf(token_), std::to_string(state_.lastSeen)});
    }
}

// Only the two link flags fall. Moves made meanwhile are still numbered and kept by SendGameLine,
// and go out at the next LinkUp.
void RemoteSession::ConnectionLost()
{
    state_.connected = false;
    state_.linked = false;
}

void RemoteSession::Receive(std::string_view text)
{
    if (state_.phase == SessionPhase::Ended || !state_.connected) {
        return;
    }
    std::string_view unsealed = text;
    if (seal_ && text.size() <= MaxLineBytes) {
        // The seal is checked before anything of the line is read: a line
        // that fails it was changed on the way, whatever it now says. Only
        // game lines are sealed; a connection line is read whole.
        const std::optional<SealedText> sealed = SplitSeal(text);
        const std::uint32_t seq = sealed ? SeqOf(sealed->line) : 0;
        // A number of 0 means the text does not read as a numbered line, so it goes on to the
        // parser whole.
        if (seq != 0) {
            // Without a link this is refused as out of turn and not as a cheat: a guest before its
            // first welcome does not know the session id, which the seal is made over, so it could
            // not check it.
            if (!state_.linked) {
                Refuse(RefusalKind::Turn, seq);
                return;
            }
            if (!SealHolds(*sealed, seq)) {
                RefuseAsCheat(RefusalKind::Seal, seq);
                return;
            }
            unsealed = sealed->line;
        }
    }
    const ParsedLine parsed = ParseProtocolLine(unsealed);
    if (!parsed.line) {
        Refuse(parsed.fault == LineFault::Version ? RefusalKind::Version : RefusalKind::Syntax,
               parsed.seq);
        return;
    }
    const ProtocolLine& line = *parsed.line;
    // The sizes differ only when a seal was split off and held. That must be so for a game line
    // and must not be so for a connection line; either mismatch is refused.
    if (seal_ && (unsealed.size() != text.size()) != IsGameLine(line.type)) {
        // A game line without its seal came from whoever carries the lines,
        // not from the other side; a connection line is never sealed.
        if (IsGameLine(line.type) && state_.linked) {
            RefuseAsCheat(RefusalKind::Seal, line.seq);
        } else {
            Refuse(IsGameLine(line.type) ? RefusalKind::Turn : RefusalKind::Syntax, line.seq);
        }
        return;
    }
    if (IsGameLine(line.type)) {
        if (!state_.linked) {
            Refuse(RefusalKind::Turn, line.seq);
            return;
        }
        if (line.seq <= state_.lastSeen) {
            return; // seen already: a line sent again after a reconnection
        }
        if (line.seq != state_.lastSeen + 1) {
            Refuse(RefusalKind::Range, line.seq);
            return;
        }
    }
    const Check check = Apply(line);
    if (!check.refused) {
        return;
    }
    if (check.kind == RefusalKind::Opening) {
        // A sealed cell opens one way only: the other side cannot mend the
        // line, so the game ends here on both screens.
        RefuseAsCheat(check.kind, line.seq);
        return;
    }
    Refuse(check.kind, line.seq);
}

RemoteSession::Check RemoteSession::Apply(const ProtocolLine& line)
{
    switch (line.type) {
    case LineType::Hello:
        return OnHello(line);
    case LineType::Welcome:
        return OnWelcome(line);
    case LineType::Reject:
        return OnReject(line);
    case LineType::Error:
        return OnError(line);
    case LineType::Ping:
    case LineType::Pong:
        return OnKeepAlive(line);
    case LineType::Commit:
        return OnCommit(line);
    case LineType::Shot:
        return OnShot(line);
    case LineType::Answer:
        return OnAnswer(line);
    case LineType::Reveal:
        return OnReveal(line);
    case LineType::Rematch:
        return OnRematch(line);
    case LineType::Leave:
        return OnLeave(line);
    }
    // Reached only by a type outside the enum.
    return {true, RefusalKind::Syntax};
}

// Version, token and count are checked in that order. A wrong version or token is answered with a
// reject line and returns an empty Check, so it does not count towards RefusalLimit and the host
// goes on waiting for another hello.
RemoteSession::Check RemoteSession::OnHello(const ProtocolLine& line)
{
    if (side_ != SessionSide::Host || state_.linked) {
        return {true, RefusalKind::Turn};
    }
    const std::uint32_t minVersion = FieldNumber(line, 0);
    const std::uint32_t maxVersion = FieldNumber(line, 1);
    const Token token = FieldBytes<16>(line.fields[2]);
    const std::uint32_t seen = FieldNumber(line, 3);
    if (minVersion > ProtocolVersion || maxVersion < ProtocolVersion) {
        SendConnectionLine(LineType::Reject, {std::string(NameOf(RejectReason::Version))});
        ports_.events.HelloRejected(RejectReason::Version);
        return {};
    }
    if (!SameBytes(token, token_)) {
        SendConnectionLine(LineType::Reject, {std::string(NameOf(RejectReason::Token))});
        ports_.events.HelloRejected(RejectReason::Token);
        return {};
    }
    if (seen >= state_.nextSeq) {
        return {true, RefusalKind::Range};
    }
    // Only the first hello opens the placing. On a reconnection the phase is already further on
    // and must stay there.
    if (state_.phase == SessionPhase::Connecting) {
        state_.phase = SessionPhase::Placing;
    }
    LinkUp(seen);
    return {};
}

RemoteSession::Check RemoteSession::OnWelcome(const ProtocolLine& line)
{
    if (side_ != SessionSide::Guest || state_.linked) {
        return {true, RefusalKind::Turn};
    }
    const std::uint32_t version = FieldNumber(line, 0);
    const SessionId session = FieldBytes<16>(line.fields[1]);
    const std::uint32_t game = FieldNumber(line, 2);
    const std::string_view first = line.fields[3];
    const std::uint32_t seen = FieldNumber(line, 4);
    if (version != ProtocolVersion) {
        return {true, RefusalKind::Version};
    }
    // Game 0 does not exist, the first shooter must follow from the game number, and the host
    // cannot have seen a line this side has not sent.
    if (game == 0 || first != SideName(FirstShooterOf(game)) || seen >= state_.nextSeq) {
        return {true, RefusalKind::Range};
    }
    if (state_.hasSessionId) {
        // A reconnection: the same session. The host may be a game ahead,
        // with lines this side has missed, or one behind, when this side's
        // rematch was lost on the way; never further behind.
        if (session != state_.sessionId || game + 1 < state_.game.number) {
            return {true, RefusalKind::Game};
        }
    } else if (game != 1 || seen != 0) {
        return {true, RefusalKind::Game};
    }
    // The id is taken only after every check has passed. Placing opens together with it, because
    // the commitments of CommitFleet are made over the session id.
    if (!state_.hasSessionId) {
        state_.hasSessionId = true;
        state_.sessionId = session;
        state_.phase = SessionPhase::Placing;
    }
    LinkUp(seen);
    return {};
}

// Valid only before the link is up. The session ends here directly and not through End, so no
// leave line is made; the event carries Bye whatever reason the line names, and the outcome
// Rejected tells the cases apart.
RemoteSession::Check RemoteSession::OnReject(const ProtocolLine& line)
{
    (void)line;
    if (side_ != SessionSide::Guest || state_.linked) {
        return {true, RefusalKind::Turn};
    }
    state_.phase = SessionPhase::Ended;
    state_.outcome = SessionOutcome::Rejected;
    ports_.events.SessionEnded(SessionOutcome::Rejected, LeaveReason::Bye);
    return {};
}

RemoteSession::Check RemoteSession::OnError(const ProtocolLine& line)
{
    const std::string_view name = line.fields[0];
    // A word that matches no kind is taken as Syntax.
    RefusalKind kind = RefusalKind::Syntax;
    for (const RefusalKind k :
         {RefusalKind::Syntax, RefusalKind::Version, RefusalKind::Turn, RefusalKind::Range,
          RefusalKind::Repeat, RefusalKind::Game, RefusalKind::Opening, RefusalKind::Seal}) {
        if (NameOf(k) == name) {
            kind = k;
        }
    }
    const std::uint32_t seq = FieldNumber(line, 1);
    ports_.events.RefusedByRemote(kind, seq);
    const bool ours = seq > state_.peerSeen && seq < state_.nextSeq;
    // Ended is set without End, so no leave goes back. The other side's own leave then meets the
    // Ended phase in Receive and is dropped.
    if (ours && (kind == RefusalKind::Opening || kind == RefusalKind::Seal)) {
        // The other side found a line of this one not to open its sealed
        // fleet, or to come without its own seal, and has left the game with
        // a leave line of its own, which follows.
        state_.phase = SessionPhase::Ended;
        state_.outcome = SessionOutcome::RemoteLeft;
        ports_.events.SessionEnded(SessionOutcome::RemoteLeft, LeaveReason::Cheat);
    } else if (ours) {
        // The other side did not count a game line of this side's. This side
        // sends only what the rules allow, so the two no longer agree on the
        // game: the line is taken back, and the leave takes its number.
        state_.sentGameLines.resize(seq - 1);
        state_.nextSeq = seq;
        End(SessionOutcome::ProtocolFault, LeaveReason::Protocol);
    }
    return {};
}

RemoteSession::Check RemoteSession::OnKeepAlive(const ProtocolLine& line)
{
    if (!state_.linked) {
        return {true, RefusalKind::Turn};
    }
    const std::uint32_t seen = FieldNumber(line, 0);
    if (seen >= state_.nextSeq) {
        return {true, RefusalKind::Range};
    }
    // Never moved back, so a lower count does not make lines already seen look open again to
    // OnError.
    state_.peerSeen = std::max(state_.peerSeen, seen);
    // Only a ping is answered. Answering a pong as well would keep the two sides replying to each
    // other without end.
    if (line.type == LineType::Ping) {
        SendConnectionLine(LineType::Pong, {std::to_string(state_.lastSeen)});
    }
    return {};
}

// Field 0 of each game line except leave is the game number, so a line made for another game of
// the session cannot touch this one.
RemoteSession::Check RemoteSession::CheckGame(const ProtocolLine& line) const
{
    if (FieldNumber(line, 0) != state_.game.number) {
        return {true, RefusalKind::Game};
    }
    return {};
}

RemoteSession::Check RemoteSession::OnCommit(const ProtocolLine& line)
{
    if (const Check game = CheckGame(line); game.refused) {
        return game;
    }
    RemoteGame& g = state_.game;
    // Asked before the phase, so that a second commit during the battle is named a repeat and not
    // a matter of turn.
    if (g.remoteCommitted) {
        return {true, RefusalKind::Repeat};
    }
    if (state_.phase != SessionPhase::Placing) {
        return {true, RefusalKind::Turn};
    }
    Accept(line);
    for (int i = 0; i < CellsPerBoard; ++i) {
        // Field 0 is the game number, so cell i is in field 1 + i. The commitment is only kept
        // here; OpensRemoteCell compares against it when the cell is opened.
        g.remoteCommitments[i] = line.fields[1 + i];
    }
    g.remoteCommitted = true;
    StartBattleIfSealed();
    return {};
}

RemoteSession::Check RemoteSession::OnShot(const ProtocolLine& line)
{
    if (const Check game = CheckGame(line); game.refused) {
        return game;
    }
    RemoteGame& g = state_.game;
    const std::uint32_t k = FieldNumber(line, 1);
    const std::uint32_t cell = FieldNumber(line, 2);
    if (state_.phase != SessionPhase::Battle || g.turn != RemoteSide()) {
        return {true, RefusalKind::Turn};
    }
    // Shots are counted from 1 within a game: after two shots from the other side only k = 3 is
    // taken.
    if (k != g.remoteShots + 1 || cell >= CellsPerBoard) {
        return {true, RefusalKind::Range};
    }
    if (g.remoteResults[cell] != ShotResult::None) {
        return {true, RefusalKind::Repeat};
    }
    Accept(line);
    const CellOpening& opening = g.localFleet[cell];
    g.remoteShots = k;
    g.remoteResults[cell] = opening.ship ? ShotResult::Hit : ShotResult::Miss;
    g.localShipsSunk += opening.ship ? 1 : 0;
    // The turn changes after every shot, hit or miss.
    g.turn = side_;
    // The salt goes with the answer, because the shooter needs it to make the commitment again and
    // see that the answer is true.
    SendGameLine(LineType::Answer, {GameField(), std::to_string(k), std::to_string(cell),
                                    opening.ship ? "hit" : "miss", HexOf(opening.salt)});
    // Must follow the answer. If this shot sank the last ship, the reveal goes out here, and the
    // other side takes a reveal only after that answer has brought it to Revealing.
    DecideIfSunk();
    ports_.events.ShotReceived(static_cast<int>(cell), opening.ship);
    return {};
}

RemoteSession::Check RemoteSession::OnAnswer(const ProtocolLine& line)
{
    if (const Check game = CheckGame(line); game.refused) {
        return game;
    }
    RemoteGame& g = state_.game;
    const std::uint32_t k = FieldNumber(line, 1);
    const std::uint32_t cell = FieldNumber(line, 2);
    const CellOpening opening{line.fields[3] == "hit", FieldBytes<16>(line.fields[4])};
    if (state_.phase != SessionPhase::Battle || g.pendingShot < 0) {
        return {true, RefusalKind::Turn};
    }
    if (k != g.localShots || cell != static_cast<std::uint32_t>(g.pendingShot)) {
        return {true, RefusalKind::Range};
    }
    // Checked before Accept and before any change to the game. A false hit or miss does not open
    // the cell, and Receive then ends the session.
    if (!OpensRemoteCell(static_cast<int>(cell), opening)) {
        return {true, RefusalKind::Opening};
    }
    Accept(line);
    g.localResults[cell] = opening.ship ? ShotResult::Hit : ShotResult::Miss;
    g.remoteShipsSunk += opening.ship ? 1 : 0;
    g.pendingShot = -1;
    // While the answer was awaited the turn stayed with this side and pendingShot alone held back
    // a second shot; now both move on.
    g.turn = RemoteSide();
    DecideIfSunk();
    ports_.events.ShotAnswered(static_cast<int>(cell), opening.ship);
    return {};
}

RemoteSession::Check RemoteSession::OnReveal(const ProtocolLine& line)
{
    if (const Check game = CheckGame(line); game.refused) {
        return game;
    }
    RemoteGame& g = state_.game;
    if (state_.phase != SessionPhase::Revealing || g.remoteRevealed) {
        return {true, RefusalKind::Turn};
    }
    // Collected aside, so that the game stays untouched until every cell has been checked.
    std::array<bool, CellsPerBoard> fleet{};
    int ships = 0;
    for (int i = 0; i < CellsPerBoard; ++i) {
        const std::string_view field = line.fields[1 + i];
        const CellOpening opening{field[0] == '1', FieldBytes<16>(field.substr(1))};
        const ShotResult answered = g.localResults[i];
        // A cell never shot at may hold either; one answered hit must now be shown as a ship, and
        // one answered miss as water.
        const bool agrees =
            answered == ShotResult::None || (answered == ShotResult::Hit) == opening.ship;
        if (!agrees || !OpensRemoteCell(i, opening)) {
            return {true, RefusalKind::Opening};
        }
        fleet[i] = opening.ship;
        ships += opening.ship ? 1 : 0;
    }
    // The commitments prove each cell but not how many ships there are: a fleet sealed with too
    // few would open correctly cell by cell, and only this count shows it.
    if (ships != FleetSize) {
        return {true, RefusalKind::Opening};
    }
    Accept(line);
    g.remoteFleet = fleet;
    g.remoteRevealed = true;
    FinishIfVerified();
    return {};
}

RemoteSession::Check RemoteSession::OnRematch(const ProtocolLine& line)
{
    if (const Check game = CheckGame(line); game.refused) {
        return game;
    }
    RemoteGame& g = state_.game;
    if (state_.phase != SessionPhase::Over) {
        return {true, RefusalKind::Turn};
    }
    if (g.remoteRematch) {
        return {true, RefusalKind::Repeat};
    }
    Accept(line);
    g.remoteRematch = true;
    if (g.localRematch) {
        // The new number is passed by value before StartGame wipes the game that g refers to. Each
        // side starts the next game once it has both sent and received a rematch, so it does not
        // matter who asked first or whether the two lines crossed.
        StartGame(g.number + 1);
        ports_.events.RematchBegins(state_.game.number);
    } else {
        ports_.events.RematchOffered();
    }
    return {};
}

// The game number is not checked and no phase is asked for: a leave ends the whole session. An
// unknown word counts as Bye.
RemoteSession::Check RemoteSession::OnLeave(const ProtocolLine& line)
{
    LeaveReason reason = LeaveReason::Bye;
    for (const LeaveReason r :
         {LeaveReason::Bye, LeaveReason::Cheat, LeaveReason::Protocol, LeaveReason::Timeout}) {
        if (NameOf(r) == line.fields[0]) {
            reason = r;
        }
    }
    Accept(line);
    state_.phase = SessionPhase::Ended;
    state_.outcome = SessionOutcome::RemoteLeft;
    ports_.events.SessionEnded(SessionOutcome::RemoteLeft, reason);
    return {};
}

// Returns false, with nothing changed or sent, outside Placing, after an earlier commit, or when a
// cell is off the board or named twice: with cells 4, 4, 7 the second 4 finds its place already
// taken.
bool RemoteSession::CommitFleet(const std::array<int, FleetSize>& cells)
{
    RemoteGame& g = state_.game;
    if (state_.phase != SessionPhase::Placing || g.localCommitted) {
        return false;
    }
    std::array<bool, CellsPerBoard> ships{};
    for (const int cell : cells) {
        if (cell < 0 || cell >= CellsPerBoard || ships[cell]) {
            return false;
        }
        ships[cell] = true;
    }
    // Each cell gets fresh random salt. A cell has only two possible contents, so without the salt
    // the other side could hash both and read the fleet from the commitments. One fill serves the
    // board: at 16 bytes a salt, cell 2 takes bytes 32 to 47.
    std::array<std::uint8_t, CellsPerBoard * sizeof(CellSalt)> salts{};
    ports_.random.Fill(salts);
    std::vector<std::string> fields{GameField()};
    for (int i = 0; i < CellsPerBoard; ++i) {
        CellOpening& opening = g.localFleet[i];
        opening.ship = ships[i];
        std::copy_n(salts.begin() + i * sizeof(CellSalt), sizeof(CellSalt), opening.salt.begin());
        fields.push_back(
            CommitmentOf(ports_.sha256, state_.sessionId, g.number, side_, i, opening));
    }
    g.localCommitted = true;
    SendGameLine(LineType::Commit, std::move(fields));
    StartBattleIfSealed();
    return true;
}

// True means the shot is on its way, not that it was answered. With the link down the line is kept
// and sent after the reconnection; until OnAnswer clears pendingShot no other shot is taken.
bool RemoteSession::Fire(int cell)
{
    RemoteGame& g = state_.game;
    if (state_.phase != SessionPhase::Battle || g.turn != side_ || g.pendingShot >= 0 || cell < 0 ||
        cell >= CellsPerBoard || g.localResults[cell] != ShotResult::None) {
        return false;
    }
    g.localShots += 1;
    g.pendingShot = cell;
    g.localResults[cell] = ShotResult::Pending;
    SendGameLine(LineType::Shot, {GameField(), std::to_string(g.localShots), std::to_string(cell)});
    return true;
}

bool RemoteSession::Rematch()
{
    RemoteGame& g = state_.game;
    if (state_.phase != SessionPhase::Over || g.localRematch) {
        return false;
    }
    g.localRematch = true;
    // Has to be sent before StartGame, since GameField reads the current number and the other side
    // still checks this line against the old game.
    SendGameLine(LineType::Rematch, {GameField()});
    if (g.remoteRematch) {
        StartGame(g.number + 1);
        ports_.events.RematchBegins(state_.game.number);
    }
    return true;
}

bool RemoteSession::Leave(LeaveReason reason)
{
    if (state_.phase == SessionPhase::Ended) {
        return false;
    }
    End(SessionOutcome::LocalLeft, reason);
    return true;
}

// Does nothing without a link or after the end. The count it carries lets the other side bring its
// peerSeen up to date.
void RemoteSession::Ping()
{
    if (state_.linked && state_.phase != SessionPhase::Ended) {
        SendConnectionLine(LineType::Ping, {std::to_string(state_.lastSeen)});
    }
}

// The code here never sets the count back, so it runs on through reconnections and rematches. The
// line's number is not used up either: lastSeen stays, and the same number is expected next.
void RemoteSession::Refuse(RefusalKind kind, std::uint32_t seq)
{
    state_.refusedLines += 1;
    SendConnectionLine(LineType::Error, {std::string(NameOf(kind)), std::to_string(seq)});
    ports_.events.LineRefused(kind, seq);
    if (state_.refusedLines >= RefusalLimit) {
        End(SessionOutcome::ProtocolFault, LeaveReason::Protocol);
    }
}

// Ends the session at the first such line, without the count Refuse keeps. The error goes before
// the leave, so the other side learns which of its lines did not hold.
void RemoteSession::RefuseAsCheat(RefusalKind kind, std::uint32_t seq)
{
    SendConnectionLine(LineType::Error, {std::string(NameOf(kind)), std::to_string(seq)});
    ports_.events.LineRefused(kind, seq);
    End(SessionOutcome::RemoteDidNotMatch, LeaveReason::Cheat);
}

std::string RemoteSession::SealOf(SessionSide sender, std::uint32_t seq,
                                  std::string_view line) const
{
    // The seal binds the session, the side that sent the line and its number
    // besides the line itself, so that no line of another session, of the
    // other direction or of another place in the session passes for this one.
    const std::string message = HexOf(state_.sessionId) + " " + std::string(SideName(sender)) +
                                " " + std::to_string(seq) + " " + std::string(line);
    const Sha256Digest mac = seal_->hmac->Mac(
        seal_->key,
        std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
    return HexOf(mac);
}

// Made for RemoteSide, so a line of this side that is sent back to it does not hold.
bool RemoteSession::SealHolds(const SealedText& sealed, std::uint32_t seq) const
{
    const std::string expected = SealOf(RemoteSide(), seq, sealed.line);
    return SameBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size()),
        std::span(reinterpret_cast<const std::uint8_t*>(sealed.seal.data()), sealed.seal.size()));
}

// With no connection the line is dropped and not kept, because it speaks only of the connection it
// was meant for. The 0 stands where a game line has its number.
void RemoteSession::SendConnectionLine(LineType type, std::vector<std::string> fields)
{
    if (state_.connected) {
        ports_.sender.SendLine(FormatProtocolLine({0, type, std::move(fields)}));
    }
}

void RemoteSession::SendGameLine(LineType type, std::vector<std::string> fields)
{
    // Kept for the whole session: after a reconnection the other side may ask
    // for any line it has not seen. Sent now only while the link is up.
    std::string text = FormatProtocolLine({state_.nextSeq, type, std::move(fields)});
    // Sealed once and kept with its seal, so a line sent again is the same text as the first time.
    if (seal_) {
        text += " " + SealOf(side_, state_.nextSeq, text);
    }
    // The push and the step of nextSeq belong together: line n must stay at index n - 1, which
    // ResendAfter and OnError rely on.
    state_.sentGameLines.push_back(text);
    state_.nextSeq += 1;
    if (state_.linked) {
        ports_.sender.SendLine(text);
    }
}

void RemoteSession::ResendAfter(std::uint32_t seen)
{
    for (std::uint32_t seq = seen + 1; seq < state_.nextSeq; ++seq) {
        ports_.sender.SendLine(state_.sentGameLines[seq - 1]);
    }
}

// The order matters. The welcome goes first because the guest refuses game lines until it is
// linked, then the missed lines, and the event last, so that a move made in answer to Linked
// follows the lines before it.
void RemoteSession::LinkUp(std::uint32_t peerSeen)
{
    state_.linked = true;
    state_.peerSeen = peerSeen;
    if (side_ == SessionSide::Host) {
        SendConnectionLine(LineType::Welcome,
                           {std::to_string(ProtocolVersion), HexOf(state_.sessionId), GameField(),
                            std::string(SideName(FirstShooterOf(state_.game.number))),
                            std::to_string(state_.lastSeen)});
    }
    ResendAfter(peerSeen);
    ports_.events.Linked();
}

// Called by a handler once its checks have passed, before it changes the game. A line refused
// earlier leaves lastSeen alone, and this count is what hello, welcome, ping and pong report.
void RemoteSession::Accept(const ProtocolLine& line)
{
    state_.lastSeen = line.seq;
}

// Wipes fleets, salts, results and rematch wishes together. Line numbers and kept lines belong to
// the session and run on across games.
void RemoteSession::StartGame(std::uint32_t number)
{
    state_.game = RemoteGame{};
    state_.game.number = number;
    state_.game.firstShooter = FirstShooterOf(number);
    state_.game.turn = state_.game.firstShooter;
    state_.phase = SessionPhase::Placing;
    state_.outcome = SessionOutcome::None;
}

// Called after either side's commit; the second of the two starts the battle, in whichever order
// they came. The turn was already set by StartGame.
void RemoteSession::StartBattleIfSealed()
{
    const RemoteGame& g = state_.game;
    if (g.localCommitted && g.remoteCommitted) {
        state_.phase = SessionPhase::Battle;
        ports_.events.BattleBegins(g.turn == side_);
    }
}

// Runs after each shot is settled, on the target's side in OnShot and on the shooter's in
// OnAnswer, so both sides reach Revealing by themselves. Salts of cells never shot at can be shown
// now, since no phase after this takes a shot in the same game.
void RemoteSession::DecideIfSunk()
{
    RemoteGame& g = state_.game;
    if (g.remoteShipsSunk < FleetSize && g.localShipsSunk < FleetSize) {
        return;
    }
    state_.phase = SessionPhase::Revealing;
    g.localRevealed = true;
    std::vector<std::string> fields{GameField()};
    for (const CellOpening& opening : g.localFleet) {
        fields.push_back((opening.ship ? "1" : "0") + HexOf(opening.salt));
    }
    SendGameLine(LineType::Reveal, std::move(fields));
}

void RemoteSession::FinishIfVerified()
{
    RemoteGame& g = state_.game;
    if (!g.localRevealed || !g.remoteRevealed) {
        return;
    }
    state_.phase = SessionPhase::Over;
    // One shot adds to one count only, and the first count to reach FleetSize stops the battle, so
    // the two are never both full.
    state_.outcome =
        g.remoteShipsSunk == FleetSize ? SessionOutcome::LocalWon : SessionOutcome::RemoteWon;
    ports_.events.GameOver(state_.outcome, g.remoteFleet);
}

// Ends the session from this side. The leave is an ordinary game line and takes the next number;
// the phase is set before the event, so a listener already finds the session ended.
void RemoteSession::End(SessionOutcome outcome, LeaveReason reason)
{
    SendGameLine(LineType::Leave, {std::string(NameOf(reason))});
    state_.phase = SessionPhase::Ended;
    state_.outcome = outcome;
    ports_.events.SessionEnded(outcome, reason);
}

// Makes the commitment again from the opening and compares it with the one kept by OnCommit, so it
// means something only after that commit. Session, game, side and cell go into it, so an opening
// fits no other place.
bool RemoteSession::OpensRemoteCell(int cell, const CellOpening& opening) const
{
    return CommitmentOf(ports_.sha256, state_.sessionId, state_.game.number, RemoteSide(), cell,
                        opening) == state_.game.remoteCommitments[cell];
}

std::string RemoteSession::GameField() const
{
    return std::to_string(state_.game.number);
}
