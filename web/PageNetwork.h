#pragma once

#include "Match.h"
#include "RemoteSession.h"
#include "RemoteSessionPorts.h"

#include <optional>

// A game of the page against another device: the session of the rules and
// the ports it needs, each given by the page's script (web/network.js) through
// the module's imports: the socket sends the lines, crypto.getRandomValues
// gives the random bytes, a JavaScript library the digests. The session's
// events go on to the match, which draws them as the window does; the script
// hears after each of them that the connection area may have to change.
class PageNetwork final : private LineSender,
                          private RandomBytes,
                          private Sha256,
                          private HmacSha256,
                          private RemoteSessionEvents
{
public:
    // The host draws the session id and the token; the guest has the token
    // from the link. With a key, every game line is sealed under it.
    PageNetwork(Match& match, SessionSide side, const RemoteSession::Token& token,
                const std::optional<SealKey>& key);
    PageNetwork(const PageNetwork&) = delete;
    PageNetwork& operator=(const PageNetwork&) = delete;

    RemoteSession& Session() { return session_; }
    const RemoteSession& Session() const { return session_; }

private:
    void SendLine(const std::string& line) override;
    void Fill(std::span<std::uint8_t> bytes) override;
    Sha256Digest Digest(std::span<const std::uint8_t> bytes) const override;
    Sha256Digest Mac(std::span<const std::uint8_t> key,
                     std::span<const std::uint8_t> message) const override;

    void Linked() override;
    void BattleBegins(bool localFirst) override;
    void ShotAnswered(int cell, bool hit) override;
    void ShotReceived(int cell, bool hit) override;
    void GameOver(SessionOutcome outcome,
                  const std::array<bool, CellsPerBoard>& remoteFleet) override;
    void RematchOffered() override;
    void RematchBegins(std::uint32_t game) override;
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override;
    void LineRefused(RefusalKind kind, std::uint32_t seq) override;
    void RefusedByRemote(RefusalKind kind, std::uint32_t seq) override;
    void HelloRejected(RejectReason reason) override;

    static RemoteSession MakeSession(const RemoteSessionPorts& ports, SessionSide side,
                                     const RemoteSession::Token& token,
                                     const std::optional<LineSeal>& seal);

    Match& match_;
    RemoteSessionEvents& next_;
    RemoteSession session_;
};
