#pragma once

#include <chrono>

// The times and limits of a connection between two devices. The game uses the
// defaults; the tests shorten them.
struct NetTimings
{
    using Duration = std::chrono::milliseconds;

    Duration ping{5000};      // a ping goes out this often while linked
    Duration away{15000};     // a peer silent this long is away
    Duration handshake{5000}; // from a connection to its request head, and to its hello
    Duration lockout{60000};  // no connection is taken this long after ten wrong tokens
    Duration reconnect{1000}; // a guest waits this long before it connects again
    Duration probe{2000};     // an old connection has this long to answer a ping

    int wrongTokens = 10;
    // Lines a connection may send at once, and lines more each second after
    // that: far above a game's pace, even when lines come again after a
    // reconnection.
    int burstLines = 200;
    int linesPerSecond = 20;
};

// The longest frame and message a socket takes: the longest line the protocol
// allows. Qt would take about 2 GiB otherwise.
inline constexpr int MaxFrameBytes = 4096;
