#pragma once

#include "RemoteSessionPair.h"

#include <algorithm>
#include <string>
#include <vector>

// A guest written by hand, line by line, against a real host: its fleet may
// hold any number of ships, and a test sends whatever lines it likes in its
// name. Its salts are fixed, so that a test can write a wrong one.
class ForgedGuest
{
public:
    explicit ForgedGuest(const std::vector<int>& ships) : host(7)
    {
        host.session.emplace(RemoteSession::Host(host.Ports()));
        for (int i = 0; i < CellsPerBoard; ++i) {
            fleet[i].ship = std::find(ships.begin(), ships.end(), i) != ships.end();
            fleet[i].salt.fill(static_cast<std::uint8_t>(0x40 + i));
        }
    }

    RemoteSession& Host() { return *host.session; }
    const RemoteSessionState& State() { return Host().State(); }

    // The hello a real guest sends, and the session id from the welcome.
    void Join()
    {
        Host().ConnectionOpened();
        Host().Receive("zp1 0 hello 1 1 " + HexOf(Host().LinkToken()) + " 0");
        session = State().sessionId;
    }

    std::uint32_t NextSeq() { return State().lastSeen + 1; }
    std::uint32_t Game() { return State().game.number; }

    void SendGame(const std::string& body)
    {
        Host().Receive("zp1 " + std::to_string(NextSeq()) + " " + body);
    }

    std::string Commitments(int count = CellsPerBoard)
    {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i ? " " : "") +
                    CommitmentOf(host.sha256, session, Game(), SessionSide::Guest, i, fleet[i]);
        }
        return text;
    }
    std::string Openings()
    {
        std::string text;
        for (int i = 0; i < CellsPerBoard; ++i) {
            text += (i ? " " : "") + std::string(fleet[i].ship ? "1" : "0") + Salt(i);
        }
        return text;
    }
    std::string Salt(int cell) { return HexOf(fleet[cell].salt); }

    void Commit() { SendGame("commit " + std::to_string(Game()) + " " + Commitments()); }
    // The true answer to the host's shot on its way.
    void Answer()
    {
        const int cell = State().game.pendingShot;
        SendGame("answer " + std::to_string(Game()) + " " +
                 std::to_string(State().game.localShots) + " " + std::to_string(cell) +
                 (fleet[cell].ship ? " hit " : " miss ") + Salt(cell));
    }
    void Fire(int cell)
    {
        SendGame("shot " + std::to_string(Game()) + " " +
                 std::to_string(State().game.remoteShots + 1) + " " + std::to_string(cell));
    }
    void Reveal() { SendGame("reveal " + std::to_string(Game()) + " " + Openings()); }
    void Rematch() { SendGame("rematch " + std::to_string(Game())); }

    RemoteEnd host;
    SessionId session{};
    std::array<CellOpening, CellsPerBoard> fleet{};
};
