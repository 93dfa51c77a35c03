#pragma once

#include <memory>

// The desktop's buses, as Qt's accessibility bridge is about to meet them.
//
// With no session bus address, the D-Bus library would autolaunch a bus
// daemon for the bridge, one that outlives the game and writes under the home
// folder; so where there is no bus, the library is told so. A bus named in the
// environment, or the user bus in the runtime folder, is left to be used.
//
// A bus that is there but never answers is worse: the bridge waits for it on
// the window's thread with no end (25 s a call, and it makes several). So the
// buses are asked first, on a side thread while the application connects to
// the display, each within a short time limit: the session bus, then where
// the accessibility bus is and the accessibility bus itself. Where one keeps
// silent, the game starts as if there were no bus, says so in one sentence on
// stderr, and the bridge never reaches for it.
class SessionBusCheck
{
public:
    // Reads where the buses are and starts asking them. Call first thing,
    // before the application object exists.
    static SessionBusCheck Start();

    // Waits for the answers, never past the time limit, and where a bus kept
    // silent turns it off for the rest of the run. Call before anything can
    // reach for a bus (the window's first widget starts the bridge).
    void Settle();

    SessionBusCheck(SessionBusCheck&&) noexcept;
    SessionBusCheck& operator=(SessionBusCheck&&) noexcept;
    ~SessionBusCheck();

    struct Probe;

private:
    explicit SessionBusCheck(std::shared_ptr<Probe> probe);
    std::shared_ptr<Probe> probe_;
};
