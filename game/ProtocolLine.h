#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One line of the two-device protocol, version 1: "zp1 <seq> <type> <fields...>",
// ASCII, words of [a-z0-9] between single spaces. The parser checks the shape
// of every field of every type, so that the session only weighs what a line
// means against the game.

inline constexpr std::size_t MaxLineBytes = 4096;
inline constexpr std::uint32_t ProtocolVersion = 1;
// Numbers are plain decimal without leading zeros, at most nine digits.
inline constexpr std::size_t MaxNumberDigits = 9;

enum class LineType
{
    // The connection's own lines, numbered 0.
    Hello,
    Welcome,
    Reject,
    Error,
    Ping,
    Pong,
    // Game lines, numbered 1, 2, ... by their sender over the whole session.
    Commit,
    Shot,
    Answer,
    Reveal,
    Rematch,
    Leave,
};

bool IsGameLine(LineType type);
std::string_view NameOf(LineType type);

struct ProtocolLine
{
    std::uint32_t seq = 0;
    LineType type = LineType::Ping;
    std::vector<std::string> fields;

    bool operator==(const ProtocolLine&) const = default;
};

enum class LineFault
{
    Syntax,  // not a line of this protocol's grammar
    Version, // a line of another version of the protocol
};

struct ParsedLine
{
    std::optional<ProtocolLine> line;
    LineFault fault = LineFault::Syntax;
    // The number the line carries where it could be read, 0 otherwise: a
    // refusal names it.
    std::uint32_t seq = 0;
};

ParsedLine ParseProtocolLine(std::string_view text);
std::string FormatProtocolLine(const ProtocolLine& line);

// A field's number; nothing unless the field is a number as the grammar
// writes one.
std::optional<std::uint32_t> NumberOf(std::string_view field);

// A game line sealed for the way through a relay: the line, a space and a
// final field of 64 lowercase hex digits, its HMAC-SHA-256.
inline constexpr std::size_t SealHexDigits = 64;
struct SealedText
{
    std::string_view line;
    std::string_view seal;
};
// The line before a final field of 64 lowercase hex digits; nothing where the
// text ends otherwise.
std::optional<SealedText> SplitSeal(std::string_view text);

std::string HexOf(std::span<const std::uint8_t> bytes);
// Lowercase hex of exactly bytes.size() bytes into bytes; false otherwise.
bool BytesOfHex(std::string_view hex, std::span<std::uint8_t> bytes);
