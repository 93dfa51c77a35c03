#pragma once

#include "RematchWindow.h"
#include "SessionEventsRelay.h"

class Match;

// The rematch window's side of a game against another device: the window
// beside the main one once a game is over, told what the other side does;
// its Rematch asks the session for the next game, its Leave leaves the
// session as the restart button does. Every event of the session goes on to
// the match as it comes.
class RematchOffer final : public SessionEventsRelay
{
public:
    explicit RematchOffer(Match& match);

    // The session whose games are over in turn; the one the match plays.
    void Watch(RemoteSession& session);
    // Where the window goes: beside this one, as the link's window does.
    void PlaceBeside(const QWidget& window);

    RematchWindow& Window() { return window_; }

    void GameOver(SessionOutcome outcome,
                  const std::array<bool, CellsPerBoard>& remoteFleet) override;
    void RematchOffered() override;
    void RematchBegins(std::uint32_t game) override;
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override;

private:
    void AskForRematch();

    Match& match_;
    RemoteSession* session_ = nullptr;
    const QWidget* beside_ = nullptr;
    RematchWindow window_;
};
