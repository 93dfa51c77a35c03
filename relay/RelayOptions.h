#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <chrono>

// What one relay process listens on, serves and allows. The program takes
// them from its command line; the tests shorten the times.
struct RelayOptions
{
    using Duration = std::chrono::milliseconds;

    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8080;
    QString siteFolder;  // the page's files; empty: rooms only
    QStringList origins; // pages allowed to open a socket; empty: the request's own host

    Duration handshake{5000}; // from a connection to its request head, and to its join line
    Duration ping{20000};     // every member is pinged this often; silent for three, it is dropped
    Duration probe{2000};     // a member has this long to answer when a newcomer asks for its seat
    Duration idleRoom{std::chrono::hours(2)}; // a room without a line this long is forgotten

    // Lines a connection may send at once, and lines more each second after
    // that: far above a game's pace.
    int burstLines = 200;
    int linesPerSecond = 20;
    int connectionsPerAddress = 16; // 0: no limit (behind a proxy, which limits instead)
    int connections = 20000;        // in all, sockets and requests for files
    // Rooms kept at once, with members or waiting for them to come back: a
    // bound on the memory that joins to new rooms can take.
    int rooms = 100000;
};

// The close codes a member's socket ends with, besides the standard ones:
// 1001 the relay is going away, 1003 a binary frame, 1009 a frame over 4096
// bytes.
namespace RelayClose {
inline constexpr int BadRoom = 4000;     // no room id of 32 hex digits in the URL
inline constexpr int Origin = 4001;      // the page's origin is not allowed
inline constexpr int TooMany = 4002;     // too many connections from one address
inline constexpr int NoJoin = 4003;      // no join line in time
inline constexpr int BadJoin = 4004;     // the first line is no join line
inline constexpr int WrongSecret = 4005; // the room has another secret
inline constexpr int Full = 4006;        // both members are there and answer
inline constexpr int TooFast = 4007;     // more lines than the rate allows
inline constexpr int Idle = 4008;        // the room had no line for too long
inline constexpr int Replaced = 4009;    // a member's seat taken by its own new connection
inline constexpr int NoRoomLeft = 4010;  // the relay holds as many rooms as it may
} // namespace RelayClose
