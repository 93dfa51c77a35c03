/*
 * Passes each session event to the match first and then mirrors it in the rematch window, whose
 * two signals travel back as a rematch request to the session or a restart of the match. Watch()
 * has to come before a rematch can be asked for.
 */
#include "RematchOffer.h"

#include "Match.h"

RematchOffer::RematchOffer(Match& match) : SessionEventsRelay(match.RemoteEvents()), match_(match)
{
    QObject::connect(&window_, &RematchWindow::rematchAsked, [this] { AskForRematch(); });
    // The game against the computer, as after a restart, which leaves the
    // session if it is still on.
    QObject::connect(&window_, &RematchWindow::left, [this] { match_.StartBtn_Click(); });
}

void RematchOffer::Watch(RemoteSession& session)
{
    // Kept as a bare pointer, not owned: the session must outlive its use here.
    session_ = &session;
}

void RematchOffer::PlaceBeside(const QWidget& window)
{
    beside_ = &window;
}

void RematchOffer::GameOver(SessionOutcome outcome,
                            const std::array<bool, CellsPerBoard>& remoteFleet)
{
    SessionEventsRelay::GameOver(outcome, remoteFleet);
    window_.Ask();
    if (beside_ != nullptr) {
        // With a frame starting at x = 100 and 400 wide, topRight() is 499 and the window goes to
        // 515.
        window_.move(beside_->frameGeometry().topRight() + QPoint(16, 0));
    }
    window_.show();
}

void RematchOffer::RematchOffered()
{
    SessionEventsRelay::RematchOffered();
    window_.ShowOtherAsked();
}

void RematchOffer::RematchBegins(std::uint32_t game)
{
    SessionEventsRelay::RematchBegins(game);
    window_.Dismiss();
}

void RematchOffer::SessionEnded(SessionOutcome outcome, LeaveReason reason)
{
    SessionEventsRelay::SessionEnded(outcome, reason);
    if (outcome == SessionOutcome::LocalLeft) {
        window_.Dismiss();
    } else {
        window_.ShowEnded(QString::fromStdString(RemoteOpponent::EndingOf(outcome, reason)));
    }
}

void RematchOffer::AskForRematch()
{
    // On a refusal the window stays as it is.
    if (session_ == nullptr || !session_->Rematch()) {
        return;
    }
    // The other side's wish came first: the next game has begun already.
    if (session_->State().phase == SessionPhase::Over) {
        window_.ShowWaiting();
    }
}
