#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// What a session against a remote side needs from the program around it. The
// desktop and the page each implement these on their own libraries; the rules
// never open a socket, read a clock or compute a digest themselves.

// Sends one protocol line to the other side, as it is: the transport frames it.
class LineSender
{
public:
    virtual ~LineSender() = default;
    virtual void SendLine(const std::string& line) = 0;

protected:
    LineSender() = default;
    LineSender(const LineSender&) = default;
    LineSender& operator=(const LineSender&) = default;
};

// Unpredictable bytes from the operating system's source. The salts and the
// token rest on them: the game's clock-seeded source must never stand in here.
class RandomBytes
{
public:
    virtual ~RandomBytes() = default;
    virtual void Fill(std::span<std::uint8_t> bytes) = 0;

protected:
    RandomBytes() = default;
    RandomBytes(const RandomBytes&) = default;
    RandomBytes& operator=(const RandomBytes&) = default;
};

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 from a well-kept library of the front end.
class Sha256
{
public:
    virtual ~Sha256() = default;
    virtual Sha256Digest Digest(std::span<const std::uint8_t> bytes) const = 0;

protected:
    Sha256() = default;
    Sha256(const Sha256&) = default;
    Sha256& operator=(const Sha256&) = default;
};

// HMAC-SHA-256 from a well-kept library of the front end: the seal of every
// game line of a session played through a relay.
class HmacSha256
{
public:
    virtual ~HmacSha256() = default;
    virtual Sha256Digest Mac(std::span<const std::uint8_t> key,
                             std::span<const std::uint8_t> message) const = 0;

protected:
    HmacSha256() = default;
    HmacSha256(const HmacSha256&) = default;
    HmacSha256& operator=(const HmacSha256&) = default;
};
