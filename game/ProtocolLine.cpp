/*
 * Turns protocol text into checked lines and back, driven by one constant table that gives each
 * line type its name and the shape of its fields. ParseProtocolLine splits the text into words,
 * settles version, number and type in that order, then holds each field against the table;
 * FormatProtocolLine takes the type's name from the same table. SplitSeal cuts the seal off a
 * sealed line, leaving the bare line in the form the parser reads. The hex helpers accept
 * lowercase only, so a run of bytes has exactly one spelling. Nothing is kept between calls except
 * the table.
 */
#include "ProtocolLine.h"

#include <algorithm>
#include <array>

namespace {

// Each field of a type has one of these shapes; the words a field may hold
// are listed beside the type.
enum class Shape
{
    Number,
    Hex32,   // 16 bytes: a session id, a token, a salt
    Hex64,   // a SHA-256 digest
    Opening, // the bit 0 or 1, then that cell's salt
    Word,
};

struct FieldRule
{
    Shape shape;
    std::vector<std::string_view> words = {};
};

// One field for each cell of a six by six board, in both commit and reveal.
constexpr int CellFields = 36;

struct TypeRule
{
    LineType type;
    std::string_view name;
    std::vector<FieldRule> fields;
};

// Built on the first call and constant afterwards, so the references and names taken from it stay
// valid for the rest of the run.
const std::vector<TypeRule>& Rules()
{
    static const std::vector<TypeRule> rules = [] {
        const FieldRule number{Shape::Number};
        std::vector<FieldRule> commit{number};
        commit.insert(commit.end(), CellFields, FieldRule{Shape::Hex64});
        std::vector<FieldRule> reveal{number};
        reveal.insert(reveal.end(), CellFields, FieldRule{Shape::Opening});
        return std::vector<TypeRule>{
            {LineType::Hello, "hello", {number, number, {Shape::Hex32}, number}},
            {LineType::Welcome,
             "welcome",
             {number, {Shape::Hex32}, number, {Shape::Word, {"host", "guest"}}, number}},
            {LineType::Reject, "reject", {{Shape::Word, {"version", "token", "full"}}}},
            {LineType::Error,
             "error",
             {{Shape::Word,
               {"syntax", "version", "turn", "range", "repeat", "game", "opening", "seal"}},
              number}},
            {LineType::Ping, "ping", {number}},
            {LineType::Pong, "pong", {number}},
            {LineType::Commit, "commit", commit},
            {LineType::Shot, "shot", {number, number, number}},
            {LineType::Answer,
             "answer",
             {number, number, number, {Shape::Word, {"hit", "miss"}}, {Shape::Hex32}}},
            {LineType::Reveal, "reveal", reveal},
            {LineType::Rematch, "rematch", {number}},
            {LineType::Leave, "leave", {{Shape::Word, {"bye", "cheat", "protocol", "timeout"}}}},
        };
    }();
    return rules;
}

// The length must match exactly, and uppercase digits are refused.
bool IsHex(std::string_view text, std::size_t length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool Fits(const FieldRule& rule, std::string_view field)
{
    switch (rule.shape) {
    case Shape::Number:
        return NumberOf(field).has_value();
    case Shape::Hex32:
        return IsHex(field, 32);
    case Shape::Hex64:
        return IsHex(field, 64);
    case Shape::Opening:
        // One bit character and 32 hex digits with no space between them, 33 characters in all.
        return field.size() == 33 && (field[0] == '0' || field[0] == '1') &&
               IsHex(field.substr(1), 32);
    case Shape::Word:
        return std::find(rule.words.begin(), rule.words.end(), field) != rule.words.end();
    }
    return false;
}

bool IsWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

bool IsGameLine(LineType type)
{
    switch (type) {
    case LineType::Hello:
    case LineType::Welcome:
    case LineType::Reject:
    case LineType::Error:
    case LineType::Ping:
    case LineType::Pong:
        return false;
    case LineType::Commit:
    case LineType::Shot:
    case LineType::Answer:
    case LineType::Reveal:
    case LineType::Rematch:
    case LineType::Leave:
        return true;
    }
    return false;
}

std::string_view NameOf(LineType type)
{
    for (const TypeRule& rule : Rules()) {
        if (rule.type == type) {
            return rule.name;
        }
    }
    return {};
}

// Accepts "0" and "10" but refuses "", "01", "+1" and ten digits.
std::optional<std::uint32_t> NumberOf(std::string_view field)
{
    if (field.empty() || field.size() > MaxNumberDigits || (field.size() > 1 && field[0] == '0')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Cannot overflow: the digit limit keeps the value at 999999999 or below, which fits 32
        // bits.
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// Every early return leaves the line empty and the fault at Syntax, unless the version check has
// set it.
ParsedLine ParseProtocolLine(std::string_view text)
{
    ParsedLine parsed;
    if (text.size() > MaxLineBytes) {
        return parsed;
    }
    // A refusal names the line's number wherever its first two words can be
    // read, whatever comes after them.
    if (text.substr(0, 2) == "zp") {
        const std::size_t first = text.find(' ');
        if (first != std::string_view::npos) {
            const std::size_t second = text.find(' ', first + 1);
            // With no second space the number runs to the end of the text: "zp1 7" still yields 7,
            // though the line itself is refused below.
            const std::size_t end = second == std::string_view::npos ? text.size() : second;
            parsed.seq = NumberOf(text.substr(first + 1, end - first - 1)).value_or(0);
        }
    }
    std::vector<std::string_view> words;
    std::size_t start = 0;
    // Runs one step past the last character, so that the end of the text closes the last word as a
    // space would.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            if (i == start) {
                return parsed; // a leading, a trailing or a second space
            }
            words.push_back(text.substr(start, i - start));
            start = i + 1;
        } else if (!IsWordCharacter(text[i])) {
            return parsed;
        }
    }
    // Comes before the version check, so "zp2 7" is a syntax fault; it also keeps the field count
    // below from wrapping under zero.
    if (words.size() < 3) {
        return parsed;
    }
    // "zp" and a version number; another version is refused as such, whatever
    // else its line holds.
    const std::string_view tag = words[0];
    if (tag.substr(0, 2) != "zp" || !NumberOf(tag.substr(2))) {
        return parsed;
    }
    // Tested only after the version, so a line of another version is reported as that even when
    // its number is unreadable.
    const std::optional<std::uint32_t> seq = NumberOf(words[1]);
    if (*NumberOf(tag.substr(2)) != ProtocolVersion) {
        parsed.fault = LineFault::Version;
        return parsed;
    }
    if (!seq) {
        return parsed;
    }
    const auto rule = std::find_if(Rules().begin(), Rules().end(),
                                   [&](const TypeRule& r) { return r.name == words[2]; });
    // Number 0 belongs to the connection's lines alone: "zp1 0 shot ..." and "zp1 5 ping ..." are
    // both refused. The test for a missing rule must stand first, since the others read the rule.
    if (rule == Rules().end() || (*seq == 0) == IsGameLine(rule->type) ||
        words.size() - 3 != rule->fields.size()) {
        return parsed;
    }
    ProtocolLine line{*seq, rule->type, {}};
    for (std::size_t i = 0; i < rule->fields.size(); ++i) {
        if (!Fits(rule->fields[i], words[i + 3])) {
            return parsed;
        }
        // Copied into a string, so the parsed line outlives the text it came from.
        line.fields.emplace_back(words[i + 3]);
    }
    // The fault still reads Syntax on success; whether the line is set is what tells the two
    // apart.
    parsed.line = std::move(line);
    return parsed;
}

// A line that was parsed comes back as the very text it was read from, because the grammar allows
// only one spelling.
std::string FormatProtocolLine(const ProtocolLine& line)
{
    std::string text = "zp" + std::to_string(ProtocolVersion) + " " + std::to_string(line.seq) +
                       " " + std::string(NameOf(line.type));
    for (const std::string& field : line.fields) {
        text += ' ';
        text += field;
    }
    return text;
}

// Checks only the seal's shape, not its value. Both parts are views into the text and last no
// longer than it does.
std::optional<SealedText> SplitSeal(std::string_view text)
{
    // The shortest match is 66 characters: one of the line, the space and 64 digits. The size is
    // tested first, as the index would wrap on a shorter text.
    if (text.size() < SealHexDigits + 2 || text[text.size() - SealHexDigits - 1] != ' ') {
        return std::nullopt;
    }
    const std::string_view seal = text.substr(text.size() - SealHexDigits);
    if (!IsHex(seal, SealHexDigits)) {
        return std::nullopt;
    }
    return SealedText{text.substr(0, text.size() - SealHexDigits - 1), seal};
}

std::string HexOf(std::span<const std::uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0f];
    }
    return hex;
}

// The whole text is checked before the first write, so the bytes are untouched when it returns
// false.
bool BytesOfHex(std::string_view hex, std::span<std::uint8_t> bytes)
{
    if (!IsHex(hex, bytes.size() * 2)) {
        return false;
    }
    // Relies on the check above: only 0-9 and a-f arrive here, and in ASCII the digits sort before
    // the letters.
    const auto nibble = [](char c) {
        return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The high digit comes first, as HexOf writes it: "a3" gives 10 * 16 + 3 = 163.
        bytes[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    }
    return true;
}
