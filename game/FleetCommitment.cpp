/*
 * Builds the fixed-layout byte string that seals one cell and hashes it into hex. CommitmentOf
 * hashes exactly what CommitmentBytes returns, so changing the order or width of a field changes
 * the digests, and both ends must agree on it.
 */
#include "FleetCommitment.h"

#include "ProtocolLine.h"

#include <string_view>

std::vector<std::uint8_t> CommitmentBytes(const SessionId& session, std::uint32_t game,
                                          SessionSide side, int cell, const CellOpening& opening)
{
    constexpr std::string_view Domain = "zanporu/1";
    std::vector<std::uint8_t> bytes(Domain.begin(), Domain.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), session.begin(), session.end());
    // Taking the top byte first gives the same order on any machine: game 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(game >> shift));
    }
    bytes.push_back(static_cast<std::uint8_t>(side));
    bytes.push_back(static_cast<std::uint8_t>(cell));
    bytes.push_back(opening.ship ? 1 : 0);
    bytes.insert(bytes.end(), opening.salt.begin(), opening.salt.end());
    return bytes;
}

std::string CommitmentOf(const Sha256& sha256, const SessionId& session, std::uint32_t game,
                         SessionSide side, int cell, const CellOpening& opening)
{
    return HexOf(sha256.Digest(CommitmentBytes(session, game, side, cell, opening)));
}
