#pragma once

#include "Board.h"
#include "FleetCommitment.h"
#include "ProtocolLine.h"
#include "RemoteSessionPorts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a line of the other side was refused; the error line names it.
enum class RefusalKind
{
    Syntax,  // not a line of the grammar, or too long
    Version, // another version of the protocol
    Turn,    // not a line the other side may send now
    Range,   // a number out of its range: a cell, a shot's count, a sequence number
    Repeat,  // something already done: a cell fired at twice, a second commit
    Game,    // a line of another game, or of another session
    Opening, // an opening that does not match its sealed cell: a lie
    Seal,    // a game line whose seal is missing or wrong: forged on the way
};

enum class LeaveReason
{
    Bye,
    Cheat,
    Protocol,
    Timeout,
};

enum class RejectReason
{
    Version,
    Token,
    Full,
};

enum class SessionPhase
{
    Connecting, // before the first handshake: no session id yet on the guest
    Placing,    // both sides hide their fleets at the same time
    Battle,     // shots alternate, one at a time
    Revealing,  // a third ship is sunk; each side opens its whole fleet
    Over,       // both fleets verified: a rematch may follow
    Ended,      // the session is over; nothing more is read or sent
};

enum class SessionOutcome
{
    None,
    LocalWon,
    RemoteWon,
    RemoteDidNotMatch, // the other side's answer or reveal did not open its sealed fleet
    LocalLeft,
    RemoteLeft,
    ProtocolFault, // five refused lines, or the other side refused one of ours
    Rejected,      // the host turned the guest away
};

// What one cell shows of a fleet's waters to the side firing at it.
enum class ShotResult : std::uint8_t
{
    None,
    Pending, // fired upon, the answer not yet in
    Hit,
    Miss,
};

// Everything of one game. Cells are numbered by CellIndex.
struct RemoteGame
{
    std::uint32_t number = 1;
    SessionSide firstShooter = SessionSide::Host;
    SessionSide turn = SessionSide::Host;

    bool localCommitted = false;
    std::array<CellOpening, CellsPerBoard> localFleet{};
    bool remoteCommitted = false;
    std::array<std::string, CellsPerBoard> remoteCommitments{};

    // The local side's shots at the other side's waters.
    std::uint32_t localShots = 0;
    int pendingShot = -1;
    std::array<ShotResult, CellsPerBoard> localResults{};
    int remoteShipsSunk = 0;

    // The other side's shots at the local fleet.
    std::uint32_t remoteShots = 0;
    std::array<ShotResult, CellsPerBoard> remoteResults{};
    int localShipsSunk = 0;

    bool localRevealed = false;
    bool remoteRevealed = false;
    std::array<bool, CellsPerBoard> remoteFleet{};

    bool localRematch = false;
    bool remoteRematch = false;

    bool operator==(const RemoteGame&) const = default;
};

struct RemoteSessionState
{
    SessionPhase phase = SessionPhase::Connecting;
    SessionOutcome outcome = SessionOutcome::None;

    bool hasSessionId = false;
    SessionId sessionId{};

    bool connected = false; // a transport is open
    bool linked = false;    // and its handshake is done: lines flow

    std::uint32_t nextSeq = 1;  // of the local side's next game line
    std::uint32_t lastSeen = 0; // the other side's last game line applied here
    std::uint32_t peerSeen = 0; // the local side's last game line the other side has seen
    std::vector<std::string> sentGameLines; // every local game line; [seq - 1]
    int refusedLines = 0;

    RemoteGame game;

    bool operator==(const RemoteSessionState&) const = default;
};

// What the session tells the mid-end. Each call comes after the state it
// reports is in place, so the mid-end may act on the session from within it.
class RemoteSessionEvents
{
public:
    virtual ~RemoteSessionEvents() = default;

    virtual void Linked() {}
    virtual void BattleBegins(bool localFirst) { (void)localFirst; }
    // The answer to a local shot, checked against the other side's seal.
    virtual void ShotAnswered(int cell, bool hit) { (void)cell, (void)hit; }
    // A shot of the other side at the local fleet, already answered.
    virtual void ShotReceived(int cell, bool hit) { (void)cell, (void)hit; }
    // Both fleets verified: outcome LocalWon or RemoteWon, and the other
    // side's fleet as it was sealed.
    virtual void GameOver(SessionOutcome outcome,
                          const std::array<bool, CellsPerBoard>& remoteFleet)
    {
        (void)outcome, (void)remoteFleet;
    }
    virtual void RematchOffered() {}
    virtual void RematchBegins(std::uint32_t game) { (void)game; }
    // The reason is the one of the leave line sent or received; bye for a
    // guest the host rejected, where there is none.
    virtual void SessionEnded(SessionOutcome outcome, LeaveReason reason)
    {
        (void)outcome, (void)reason;
    }
    // A line of the other side was refused here with an error line.
    virtual void LineRefused(RefusalKind kind, std::uint32_t seq) { (void)kind, (void)seq; }
    // The other side refused a line of this one.
    virtual void RefusedByRemote(RefusalKind kind, std::uint32_t seq) { (void)kind, (void)seq; }
    // The host turned a guest's hello away; the transport closes its connection.
    virtual void HelloRejected(RejectReason reason) { (void)reason; }

protected:
    RemoteSessionEvents() = default;
    RemoteSessionEvents(const RemoteSessionEvents&) = default;
    RemoteSessionEvents& operator=(const RemoteSessionEvents&) = default;
};

struct RemoteSessionPorts
{
    LineSender& sender;
    RandomBytes& random;
    const Sha256& sha256;
    RemoteSessionEvents& events;
};

// The key both ends of a game through a relay share by the link, and the
// library that seals every game line under it. The relay never sees the key.
using SealKey = std::array<std::uint8_t, 32>;
struct LineSeal
{
    const HmacSha256* hmac = nullptr;
    SealKey key{};
};

// One side of a game against a remote side, from the handshake to the last
// reveal, and the rematches after it. It takes the other side's lines one at a
// time and checks each whole before it changes anything: a line that does not
// fit is refused with an error line and leaves the state as it was; five
// refused lines end the session. An answer or a reveal that does not open the
// other side's sealed fleet ends the game as a lie. Built with a line seal,
// every game line goes out with its HMAC and one that comes in without the
// right one ends the game the same way.
class RemoteSession
{
public:
    static constexpr int RefusalLimit = 5;
    using Token = std::array<std::uint8_t, 16>;

    // The host draws the session id and the link's token from the random port.
    static RemoteSession Host(const RemoteSessionPorts& ports,
                              const std::optional<LineSeal>& seal = std::nullopt);
    // The guest knows the token, and the key where there is one, from the link.
    static RemoteSession Guest(const RemoteSessionPorts& ports, const Token& token,
                               const std::optional<LineSeal>& seal = std::nullopt);

    SessionSide LocalSide() const { return side_; }
    SessionSide RemoteSide() const;
    const Token& LinkToken() const { return token_; }
    bool Sealed() const { return seal_.has_value(); }
    const RemoteSessionState& State() const { return state_; }

    // The transport: a connection opened (the guest says hello) or lost.
    void ConnectionOpened();
    void ConnectionLost();
    // One line from the other side, as the transport received it.
    void Receive(std::string_view text);

    // The local player. Each returns false, and changes and sends nothing,
    // where the game does not allow it now.
    bool CommitFleet(const std::array<int, FleetSize>& cells);
    bool Fire(int cell);
    bool Rematch();
    bool Leave(LeaveReason reason);
    // The front end's keep-alive; nothing happens before the handshake.
    void Ping();

private:
    RemoteSession(const RemoteSessionPorts& ports, SessionSide side, const Token& token,
                  const std::optional<LineSeal>& seal);

    struct Check
    {
        bool refused = false;
        RefusalKind kind = RefusalKind::Syntax;
    };

    Check Apply(const ProtocolLine& line);
    Check OnHello(const ProtocolLine& line);
    Check OnWelcome(const ProtocolLine& line);
    Check OnReject(const ProtocolLine& line);
    Check OnError(const ProtocolLine& line);
    Check OnKeepAlive(const ProtocolLine& line);
    Check OnCommit(const ProtocolLine& line);
    Check OnShot(const ProtocolLine& line);
    Check OnAnswer(const ProtocolLine& line);
    Check OnReveal(const ProtocolLine& line);
    Check OnRematch(const ProtocolLine& line);
    Check OnLeave(const ProtocolLine& line);
    // The game number a game line names, or the refusal for it.
    Check CheckGame(const ProtocolLine& line) const;

    void Refuse(RefusalKind kind, std::uint32_t seq);
    void RefuseAsCheat(RefusalKind kind, std::uint32_t seq);
    // The seal of a game line of `sender` as the line's text before it.
    std::string SealOf(SessionSide sender, std::uint32_t seq, std::string_view line) const;
    // Whether a sealed line of the other side carries its own seal.
    bool SealHolds(const SealedText& sealed, std::uint32_t seq) const;
    void SendConnectionLine(LineType type, std::vector<std::string> fields);
    void SendGameLine(LineType type, std::vector<std::string> fields);
    void ResendAfter(std::uint32_t seen);
    void LinkUp(std::uint32_t peerSeen);
    void StartGame(std::uint32_t number);
    void StartBattleIfSealed();
    void DecideIfSunk();
    void FinishIfVerified();
    void Accept(const ProtocolLine& line);
    void End(SessionOutcome outcome, LeaveReason reason);
    bool OpensRemoteCell(int cell, const CellOpening& opening) const;
    std::string GameField() const;

    RemoteSessionPorts ports_;
    SessionSide side_;
    Token token_;
    std::optional<LineSeal> seal_;
    RemoteSessionState state_;
};

std::string_view NameOf(RefusalKind kind);
std::string_view NameOf(LeaveReason reason);
std::string_view NameOf(RejectReason reason);
// The side that fires first in a game: the host in odd games, the guest in even ones.
SessionSide FirstShooterOf(std::uint32_t game);
