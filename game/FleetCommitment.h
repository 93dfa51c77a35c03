#pragma once

#include "RemoteSessionPorts.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A side seals each cell of its fleet before the battle: for every cell it
// publishes the digest of what the cell holds and a fresh salt, and opens a
// cell later by sending the bit and the salt. The salt keeps an unopened cell
// from being guessed by hashing both bits; the session id, the game, the side
// and the cell keep a digest from being replayed anywhere else.

using SessionId = std::array<std::uint8_t, 16>;
using CellSalt = std::array<std::uint8_t, 16>;

enum class SessionSide : std::uint8_t
{
    Host = 0,
    Guest = 1,
};

struct CellOpening
{
    bool ship = false;
    CellSalt salt{};

    bool operator==(const CellOpening&) const = default;
};

// "zanporu/1", a zero byte, the session id, the game number (big-endian), the
// side, the cell, the bit and the salt: 49 bytes.
std::vector<std::uint8_t> CommitmentBytes(const SessionId& session, std::uint32_t game,
                                          SessionSide side, int cell, const CellOpening& opening);

// The lowercase hex of the digest of those bytes, as the commit line carries it.
std::string CommitmentOf(const Sha256& sha256, const SessionId& session, std::uint32_t game,
                         SessionSide side, int cell, const CellOpening& opening);
