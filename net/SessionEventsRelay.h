#pragma once

#include "RemoteSession.h"

// Hands every event of a session on to the mid-end, so that a transport may
// watch the few it acts on (a guest linked, a hello turned away, the end)
// without standing between the mid-end and the rest.
class SessionEventsRelay : public RemoteSessionEvents
{
public:
    explicit SessionEventsRelay(RemoteSessionEvents& next) : next_(next) {}

    void Linked() override { next_.Linked(); }
    void BattleBegins(bool localFirst) override { next_.BattleBegins(localFirst); }
    void ShotAnswered(int cell, bool hit) override { next_.ShotAnswered(cell, hit); }
    void ShotReceived(int cell, bool hit) override { next_.ShotReceived(cell, hit); }
    void GameOver(SessionOutcome outcome,
                  const std::array<bool, CellsPerBoard>& remoteFleet) override
    {
        next_.GameOver(outcome, remoteFleet);
    }
    void RematchOffered() override { next_.RematchOffered(); }
    void RematchBegins(std::uint32_t game) override { next_.RematchBegins(game); }
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override
    {
        next_.SessionEnded(outcome, reason);
    }
    void LineRefused(RefusalKind kind, std::uint32_t seq) override { next_.LineRefused(kind, seq); }
    void RefusedByRemote(RefusalKind kind, std::uint32_t seq) override
    {
        next_.RefusedByRemote(kind, seq);
    }
    void HelloRejected(RejectReason reason) override { next_.HelloRejected(reason); }

private:
    RemoteSessionEvents& next_;
};
