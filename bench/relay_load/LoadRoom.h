#pragma once

#include "RemoteSession.h"

#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QUrl>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class LoadRecorder;

// How the players of the load behave and where they meet.
struct LoadSettings
{
    std::optional<QSslConfiguration> tls; // for wss://, the balancer's certificate trusted
    int paceMinMs = 1000;                 // a player's thinking time before each move,
    int paceMaxMs = 3000;                 // drawn evenly between the two
    int pingMs = 5000;                    // as the game's own ends ping
    int reconnectMs = 1000;               // a lost connection is opened again after this,
    int reconnectJitterMs = 500;          // and up to this much more
};

// What every room of a worker shares: the operating system's random bytes,
// Qt's digests, the dice of the players' choices, and the measurements.
struct LoadPorts
{
    RandomBytes& random;
    const Sha256& sha256;
    const HmacSha256& hmac;
    QRandomGenerator& dice;
    LoadRecorder& recorder;
};

// One room of the relay and its two players, host and guest, each a real
// session with its seal on its own socket. They play whole games at a
// human pace and rematch until told to finish; every line's trip from one
// end to the other is timed, and both ends' view of every game is checked
// against the other's fleet when it is over.
class LoadRoom final
{
public:
    // `site` is the relay's or the balancer's ws:// or wss:// origin.
    LoadRoom(const LoadSettings& settings, const LoadPorts& ports, const QUrl& site);
    ~LoadRoom();
    LoadRoom(const LoadRoom&) = delete;
    LoadRoom& operator=(const LoadRoom&) = delete;

    void Open();
    // No rematch after the game in play: both leave once it is over.
    void Finish();
    // Left after its last game, or broken.
    bool Done() const { return left_ || broken_; }
    bool Paired() const { return paired_; }

private:
    class End;
    friend class End;

    struct Result
    {
        std::uint32_t game = 0;
        SessionOutcome outcome = SessionOutcome::None;
        std::array<bool, CellsPerBoard> seenFleet{}; // the other side's, as it opened it
        std::array<bool, CellsPerBoard> ownFleet{};
    };

    void Sent(SessionSide from, const std::string& line);
    void Arrived(SessionSide to, const std::string& line);
    void GameOver(SessionSide side, const Result& result);
    void Broken(const std::string& why);
    void LeaveBoth();
    int Pace();

    const LoadSettings& settings_;
    LoadPorts ports_;
    QUrl url_;
    std::string secret_;
    SealKey key_{};
    std::unique_ptr<End> ends_[2];
    std::unordered_map<std::string, std::int64_t> inFlight_[2]; // by the side that sent it
    std::optional<Result> results_[2];
    bool continuing_ = true;
    bool paired_ = false;
    bool left_ = false;
    bool broken_ = false;
};
