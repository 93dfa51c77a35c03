#pragma once

#include "QtHmacSha256.h"
#include "QtSha256.h"
#include "RemoteSession.h"
#include "SeededRandomBytes.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Lines a session sent, in order: those still on their way, and all of them.
class LineQueue final : public LineSender
{
public:
    void SendLine(const std::string& line) override
    {
        inFlight.push_back(line);
        sent.push_back(line);
    }

    std::deque<std::string> inFlight;
    std::vector<std::string> sent;
};

// What a session told its mid-end, one word line per event.
class EventLog final : public RemoteSessionEvents
{
public:
    void Linked() override { Add("linked"); }
    void BattleBegins(bool localFirst) override
    {
        Add(localFirst ? "battle local first" : "battle remote first");
    }
    void ShotAnswered(int cell, bool hit) override
    {
        Add("answered " + std::to_string(cell) + (hit ? " hit" : " miss"));
    }
    void ShotReceived(int cell, bool hit) override
    {
        Add("received " + std::to_string(cell) + (hit ? " hit" : " miss"));
    }
    void GameOver(SessionOutcome outcome, const std::array<bool, CellsPerBoard>& fleet) override
    {
        std::string ships;
        for (int i = 0; i < CellsPerBoard; ++i) {
            if (fleet[i]) {
                ships += " " + std::to_string(i);
            }
        }
        Add(std::string(outcome == SessionOutcome::LocalWon ? "won" : "lost") + ", their fleet" +
            ships);
    }
    void RematchOffered() override { Add("rematch offered"); }
    void RematchBegins(std::uint32_t game) override { Add("game " + std::to_string(game)); }
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override
    {
        (void)outcome;
        Add("ended " + std::string(NameOf(reason)));
    }
    void LineRefused(RefusalKind kind, std::uint32_t seq) override
    {
        Add("refused " + std::string(NameOf(kind)) + " " + std::to_string(seq));
    }
    void RefusedByRemote(RefusalKind kind, std::uint32_t seq) override
    {
        Add("refused by remote " + std::string(NameOf(kind)) + " " + std::to_string(seq));
    }
    void HelloRejected(RejectReason reason) override
    {
        Add("rejected " + std::string(NameOf(reason)));
    }

    void Add(std::string event)
    {
        events.push_back(std::move(event));
        if (onEvent) {
            onEvent(events.back());
        }
    }

    std::vector<std::string> events;
    std::function<void(const std::string&)> onEvent;
};

// One end of a game: a session and what it sent and reported.
struct RemoteEnd
{
    explicit RemoteEnd(std::uint64_t seed) : random(seed) {}

    RemoteSessionPorts Ports() { return {lines, random, sha256, log}; }

    LineQueue lines;
    SeededRandomBytes random;
    QtSha256 sha256;
    EventLog log;
    std::optional<RemoteSession> session;
};

// Rewrites a line on its way, or returns nothing to lose it.
using LineTransform = std::function<std::optional<std::string>(const std::string&)>;

// Carries lines both ways between a host and a guest until none are on their
// way, or only `limit` of them, the host's first; returns how many went.
inline int CarryLines(LineQueue& fromHost, RemoteSession& host, LineQueue& fromGuest,
                      RemoteSession& guest, const LineTransform& changeHosts = {},
                      const LineTransform& changeGuests = {}, int limit = -1)
{
    const auto carry = [](LineQueue& from, RemoteSession& to, const LineTransform& transform) {
        std::string line = from.inFlight.front();
        from.inFlight.pop_front();
        if (transform) {
            const std::optional<std::string> changed = transform(line);
            if (!changed) {
                return;
            }
            line = *changed;
        }
        to.Receive(line);
    };
    int delivered = 0;
    while (limit < 0 || delivered < limit) {
        if (!fromHost.inFlight.empty()) {
            carry(fromHost, guest, changeHosts);
        } else if (!fromGuest.inFlight.empty()) {
            carry(fromGuest, host, changeGuests);
        } else {
            break;
        }
        ++delivered;
    }
    return delivered;
}

// A host and a guest in one process, each line carried from one to the other
// by Deliver. A test may look at, change or drop a line on its way. Given a
// key, both seal their game lines under it, as through a relay.
class RemoteSessionPair
{
public:
    explicit RemoteSessionPair(std::uint64_t seed = 1, std::optional<SealKey> key = std::nullopt)
        : RemoteSessionPair(seed, seed + 1000, key)
    {
    }

    RemoteSessionPair(std::uint64_t hostSeed, std::uint64_t guestSeed, std::optional<SealKey> key)
        : host(hostSeed), guest(guestSeed)
    {
        std::optional<LineSeal> seal;
        if (key) {
            seal = LineSeal{&hmac, *key};
        }
        host.session.emplace(RemoteSession::Host(host.Ports(), seal));
        guest.session.emplace(RemoteSession::Guest(guest.Ports(), host.session->LinkToken(), seal));
    }

    RemoteSession& Host() { return *host.session; }
    RemoteSession& Guest() { return *guest.session; }

    void Connect()
    {
        Host().ConnectionOpened();
        Guest().ConnectionOpened();
        Deliver();
    }

    void Drop()
    {
        Host().ConnectionLost();
        Guest().ConnectionLost();
        host.lines.inFlight.clear();
        guest.lines.inFlight.clear();
    }

    // Carries lines both ways until none are on their way, or only `limit`
    // of them. A transform may rewrite a line, or return nothing to lose it.
    int Deliver(int limit = -1)
    {
        return CarryLines(host.lines, Host(), guest.lines, Guest(), fromHost, fromGuest, limit);
    }

    using Transform = LineTransform;
    Transform fromHost;
    Transform fromGuest;

    QtHmacSha256 hmac;
    RemoteEnd host;
    RemoteEnd guest;
};
