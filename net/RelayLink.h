#pragma once

#include "RemoteSession.h"

#include <QString>

#include <array>
#include <optional>

// The link to a game through a relay: <site>/#r=<room>&k=<token>&s=<key>.
// The site is the origin that serves the page and the relay; the room names
// the game's room there, the token is both the room's join secret and the
// session's token, and the key seals every game line. All three ride in the
// fragment, which a browser never sends, so the relay learns the room from
// the socket's URL and the secret from its first line, and never the key.
struct RelayLink
{
    using RoomId = std::array<std::uint8_t, 16>;

    QString site; // scheme://host[:port], no path: the origin of the page and the relay
    RoomId room{};
    RemoteSession::Token token{};
    SealKey key{};

    QString WebSocketUrl() const; // ws(s)://host[:port]/ws?room=<room>
    QString JoinLine() const;     // the relay's own first line: zp1 0 join <token>
    QString Text() const;
};

// Why a relay link, or the site of a relay, was turned away.
enum class RelayLinkFault
{
    None,
    Scheme,   // neither http:// nor https://
    Host,     // no host, or one with a user name
    Port,     // a port that is not 1-65535
    Path,     // a path other than "/", or a query
    Fragment, // not exactly r=, k= and s= once each, and nothing else
    Room,     // r is not 32 lowercase hex digits
    Token,    // k is not 32 lowercase hex digits
    Key,      // s is not 64 lowercase hex digits
};

struct ParsedRelayLink
{
    std::optional<RelayLink> link;
    RelayLinkFault fault = RelayLinkFault::None;
};

struct ParsedRelaySite
{
    QString site; // the origin, empty when refused
    RelayLinkFault fault = RelayLinkFault::None;
};

ParsedRelayLink ParseRelayLink(const QString& text);
// The site a host makes its room at: http(s)://host[:port] with at most a
// "/" after it, written back as the site's origin (no default port).
ParsedRelaySite ParseRelaySite(const QString& text);
