/*
 * Joins a game session to the page's script and to the match. Calls for sending, random bytes and
 * digests go straight out through the module's imports, with the results written back into the
 * module's memory. Events come the other way: each is passed to the match first, and for most of
 * them the script is then told to look again. That order matters, as the script's notice carries
 * no data of its own and has to find the new state already in place.
 */
#include "PageNetwork.h"

#include <cstdint>

// What the session asks of the page's script, given to the module by
// web/module.js, which hands each on to web/network.js.
extern "C" {

// One line for the socket, UTF-8 (ASCII in fact), ended by a NUL.
__attribute__((import_module("page"), import_name("SendLine"))) void PageSendLine(const char* line);

__attribute__((import_module("page"), import_name("FillRandom"))) void
PageFillRandom(std::uint8_t* bytes, int length);

// The script writes the result at `digest`, which must have room for a whole Sha256Digest; the
// length counts bytes.
__attribute__((import_module("page"), import_name("Sha256"))) void
PageSha256(const std::uint8_t* bytes, int length, std::uint8_t* digest);

__attribute__((import_module("page"), import_name("HmacSha256"))) void
PageHmacSha256(const std::uint8_t* key, int keyLength, const std::uint8_t* message, int length,
               std::uint8_t* mac);

// After each event of the session, once the match has drawn it.
__attribute__((import_module("page"), import_name("NetworkChanged"))) void PageNetworkChanged();

} // extern "C"

// The session gets this same object for all four ports, and the seal, made only when there is a
// key, points to it too. So the object must stay where it is while the session lives. The session
// is the last member, so the match and its event receiver are already set should it call back
// while being built.
PageNetwork::PageNetwork(Match& match, SessionSide side, const RemoteSession::Token& token,
                         const std::optional<SealKey>& key)
    : match_(match), next_(match.RemoteEvents()),
      session_(MakeSession({*this, *this, *this, *this}, side, token,
                           key ? std::optional<LineSeal>(LineSeal{this, *key}) : std::nullopt))
{
}

RemoteSession PageNetwork::MakeSession(const RemoteSessionPorts& ports, SessionSide side,
                                       const RemoteSession::Token& token,
                                       const std::optional<LineSeal>& seal)
{
    // The token counts for a guest only; a host's is ignored here.
    return side == SessionSide::Host ? RemoteSession::Host(ports, seal)
                                     : RemoteSession::Guest(ports, token, seal);
}

void PageNetwork::SendLine(const std::string& line)
{
    // The text goes without a length, so it ends at its first NUL.
    PageSendLine(line.c_str());
}

void PageNetwork::Fill(std::span<std::uint8_t> bytes)
{
    PageFillRandom(bytes.data(), static_cast<int>(bytes.size()));
}

Sha256Digest PageNetwork::Digest(std::span<const std::uint8_t> bytes) const
{
    Sha256Digest digest{};
    PageSha256(bytes.data(), static_cast<int>(bytes.size()), digest.data());
    return digest;
}

Sha256Digest PageNetwork::Mac(std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> message) const
{
    Sha256Digest mac{};
    PageHmacSha256(key.data(), static_cast<int>(key.size()), message.data(),
                   static_cast<int>(message.size()), mac.data());
    return mac;
}

void PageNetwork::Linked()
{
    next_.Linked();
    PageNetworkChanged();
}

void PageNetwork::BattleBegins(bool localFirst)
{
    next_.BattleBegins(localFirst);
    PageNetworkChanged();
}

void PageNetwork::ShotAnswered(int cell, bool hit)
{
    next_.ShotAnswered(cell, hit);
    PageNetworkChanged();
}

void PageNetwork::ShotReceived(int cell, bool hit)
{
    next_.ShotReceived(cell, hit);
    PageNetworkChanged();
}

void PageNetwork::GameOver(SessionOutcome outcome,
                           const std::array<bool, CellsPerBoard>& remoteFleet)
{
    next_.GameOver(outcome, remoteFleet);
    PageNetworkChanged();
}

void PageNetwork::RematchOffered()
{
    next_.RematchOffered();
    PageNetworkChanged();
}

// A new game of the same session: the boards start afresh as at the first.
void PageNetwork::RematchBegins(std::uint32_t game)
{
    // The match hears of the rematch first, then starts over with the same session, and the script
    // is told only when both are done.
    next_.RematchBegins(game);
    match_.StartRemote(session_);
    PageNetworkChanged();
}

void PageNetwork::SessionEnded(SessionOutcome outcome, LeaveReason reason)
{
    next_.SessionEnded(outcome, reason);
    PageNetworkChanged();
}

// A refused line goes to the match alone: here and in RefusedByRemote the script is not notified.
void PageNetwork::LineRefused(RefusalKind kind, std::uint32_t seq)
{
    next_.LineRefused(kind, seq);
}

void PageNetwork::RefusedByRemote(RefusalKind kind, std::uint32_t seq)
{
    next_.RefusedByRemote(kind, seq);
}

void PageNetwork::HelloRejected(RejectReason reason)
{
    next_.HelloRejected(reason);
    PageNetworkChanged();
}
