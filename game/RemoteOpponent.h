#pragma once

#include "Board.h"
#include "BoardView.h"
#include "RemoteSession.h"

#include <array>
#include <string>

// A game against a side on another device, drawn through the BoardView as a
// game against the computer is: the right board is the local fleet, the left
// board the other side's waters. Both sides place their three ships at the
// same time, and the third one seals the fleet; the battle begins once both
// are sealed. A shot waits for the other side's answer before anything is
// drawn for it. The session decides every rule; this only turns presses into
// its calls and its events into pictures and captions.
class RemoteOpponent final : public RemoteSessionEvents
{
public:
    explicit RemoteOpponent(BoardView& view) : view_(view) {}
    RemoteOpponent(const RemoteOpponent&) = delete;
    RemoteOpponent& operator=(const RemoteOpponent&) = delete;

    // A new game on the session: every cell blank, the local fleet to place.
    void Start(RemoteSession& session);
    // Leaves the session, if it is still on, and lets go of it.
    void Stop();
    bool Playing() const { return session_ != nullptr; }

    void PressLeft(int index);
    void PressRight(int index);
    bool TakesPress(BoardId board, int index) const;

    // The transport has not heard from the other side for too long, or hears
    // it again.
    void SetAway(bool away);

    void Linked() override;
    void BattleBegins(bool localFirst) override;
    void ShotAnswered(int cell, bool hit) override;
    void ShotReceived(int cell, bool hit) override;
    void GameOver(SessionOutcome outcome,
                  const std::array<bool, CellsPerBoard>& remoteFleet) override;
    void RematchBegins(std::uint32_t game) override;
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override;
    void HelloRejected(RejectReason reason) override;

    // What ended a session, as this side's screen says it.
    static std::string EndingOf(SessionOutcome outcome, LeaveReason reason);

private:
    enum class Stage
    {
        Placing,
        Sealed, // the local fleet is placed; the other side's is awaited
        Battle,
        Over,
    };

    void CommitIfPlaced();
    bool LocalTurn() const;
    void ShowCounts();
    void ShowMessage();

    BoardView& view_;
    RemoteSession* session_ = nullptr;
    Stage stage_ = Stage::Placing;
    std::array<int, FleetSize> fleet_{};
    int placed_ = 0;
    int ownShips_ = FleetSize;
    int enemyShips_ = FleetSize;
    bool away_ = false;
    std::string news_;   // what the last shot did, above whose turn it is
    std::string ending_; // why the game is over, once it is
};
