#include "RemoteOpponent.h"

#include "Language.h"
#include "Texts.h"

#include <algorithm>
#include <utility>

namespace {

using Language::Tr;

} // namespace

void RemoteOpponent::Start(RemoteSession& session)
{
    session_ = &session;
    stage_ = Stage::Placing;
    placed_ = 0;
    ownShips_ = FleetSize;
    enemyShips_ = FleetSize;
    away_ = false;
    news_.clear();
    ending_.clear();
    for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
        for (int i = 0; i < CellsPerBoard; ++i) {
            view_.SetCellEnabled(board, i, false);
            view_.SetCellPicture(board, i, CellPicture::None);
        }
    }
    view_.SetCaption(LabelId::Label_R, std::string(Tr(Texts::PlaceShips)));
    ShowMessage();
}

void RemoteOpponent::Stop()
{
    if (session_ != nullptr) {
        RemoteSession* session = std::exchange(session_, nullptr);
        session->Leave(LeaveReason::Bye);
    }
}

bool RemoteOpponent::LocalTurn() const
{
    const RemoteGame& game = session_->State().game;
    return session_->State().phase == SessionPhase::Battle && game.turn == session_->LocalSide() &&
           game.pendingShot < 0;
}

bool RemoteOpponent::TakesPress(BoardId board, int index) const
{
    if (session_ == nullptr) {
        return false;
    }
    if (board == BoardId::Board2) {
        return stage_ == Stage::Placing && std::find(fleet_.begin(), fleet_.begin() + placed_,
                                                     index) == fleet_.begin() + placed_;
    }
    return stage_ == Stage::Battle && LocalTurn() &&
           session_->State().game.localResults[index] == ShotResult::None;
}

void RemoteOpponent::PressRight(int index)
{
    if (!TakesPress(BoardId::Board2, index)) {
        return;
    }
    view_.SetCellEnabled(BoardId::Board2, index, true);
    view_.SetCellPicture(BoardId::Board2, index, CellPicture::Ship);
    fleet_[placed_++] = index;
    if (placed_ == FleetSize) {
        stage_ = Stage::Sealed;
        ShowMessage();
        CommitIfPlaced();
    }
}

// The session takes the fleet only once the two sides are linked; a fleet
// placed before that is sealed as the link comes up.
void RemoteOpponent::CommitIfPlaced()
{
    if (stage_ == Stage::Sealed && !session_->State().game.localCommitted) {
        session_->CommitFleet(fleet_);
    }
}

void RemoteOpponent::PressLeft(int index)
{
    if (!TakesPress(BoardId::Board1, index)) {
        return;
    }
    // Nothing is drawn until the answer comes: the shot's cell stays blank
    // and the board takes no press meanwhile.
    session_->Fire(index);
}

void RemoteOpponent::SetAway(bool away)
{
    if (session_ == nullptr || away_ == away) {
        return;
    }
    away_ = away;
    ShowMessage();
}

void RemoteOpponent::Linked()
{
    if (session_ == nullptr) {
        return;
    }
    CommitIfPlaced();
    ShowMessage();
}

void RemoteOpponent::BattleBegins(bool localFirst)
{
    (void)localFirst; // the session's turn says it
    if (session_ == nullptr) {
        return;
    }
    stage_ = Stage::Battle;
    ShowCounts();
    ShowMessage();
}

void RemoteOpponent::ShotAnswered(int cell, bool hit)
{
    if (session_ == nullptr) {
        return;
    }
    view_.SetCellEnabled(BoardId::Board1, cell, true);
    view_.SetCellPicture(BoardId::Board1, cell, hit ? CellPicture::Hit : CellPicture::Miss);
    news_.clear();
    if (hit) {
        --enemyShips_;
        ShowCounts();
        if (enemyShips_ == 2) {
            news_ = Tr(Texts::EnemyOneSunk);
        } else if (enemyShips_ == 1) {
            news_ = Tr(Texts::EnemyOneLeft);
        }
    }
    ShowMessage();
}

void RemoteOpponent::ShotReceived(int cell, bool hit)
{
    if (session_ == nullptr) {
        return;
    }
    view_.SetCellEnabled(BoardId::Board2, cell, true);
    view_.SetCellPicture(BoardId::Board2, cell, hit ? CellPicture::Hit : CellPicture::Miss);
    news_.clear();
    if (hit) {
        --ownShips_;
        ShowCounts();
        if (ownShips_ == 2) {
            news_ = Tr(Texts::OwnOneLost);
        } else if (ownShips_ == 1) {
            news_ = Tr(Texts::OwnOneLeft);
        }
    }
    ShowMessage();
}

void RemoteOpponent::GameOver(SessionOutcome outcome,
                              const std::array<bool, CellsPerBoard>& remoteFleet)
{
    if (session_ == nullptr) {
        return;
    }
    stage_ = Stage::Over;
    ending_ = Tr(outcome == SessionOutcome::LocalWon ? Texts::YouWin : Texts::OtherSideWins);
    // The other side's ships that were not hit, as its reveal opened them.
    for (int i = 0; i < CellsPerBoard; ++i) {
        if (remoteFleet[i] && session_->State().game.localResults[i] == ShotResult::None) {
            view_.SetCellPicture(BoardId::Board1, i, CellPicture::Ship);
        }
    }
    ShowMessage();
}

// Both sides asked for another game: the next one, on the same session.
void RemoteOpponent::RematchBegins(std::uint32_t game)
{
    (void)game; // the session's state says it
    if (session_ != nullptr) {
        Start(*session_);
    }
}

void RemoteOpponent::SessionEnded(SessionOutcome outcome, LeaveReason reason)
{
    if (session_ == nullptr) {
        return;
    }
    // A game already won or lost keeps saying so once both fleets are
    // verified here, unless the other side found this side's reveal false.
    const bool caught = outcome == SessionOutcome::RemoteDidNotMatch ||
                        (outcome == SessionOutcome::RemoteLeft && reason == LeaveReason::Cheat);
    if (stage_ != Stage::Over || caught) {
        ending_ = EndingOf(outcome, reason);
    }
    stage_ = Stage::Over;
    ShowMessage();
}

// A side whose answer was caught hears it from the other side as a leave for
// cheating.
std::string RemoteOpponent::EndingOf(SessionOutcome outcome, LeaveReason reason)
{
    switch (outcome) {
    case SessionOutcome::RemoteDidNotMatch:
        return std::string(Tr(Texts::AnswerDidNotMatch));
    case SessionOutcome::ProtocolFault:
        return std::string(Tr(Texts::DevicesDisagreed));
    case SessionOutcome::Rejected:
        return std::string(Tr(Texts::TurnedAway));
    case SessionOutcome::RemoteLeft:
        if (reason == LeaveReason::Cheat) {
            return std::string(Tr(Texts::OwnAnswerRefused));
        }
        if (reason == LeaveReason::Protocol) {
            return std::string(Tr(Texts::DevicesDisagreed));
        }
        return std::string(Tr(Texts::OtherSideLeft));
    case SessionOutcome::LocalLeft:
        // The front end goes on to a game of its own.
        return {};
    case SessionOutcome::None:
    case SessionOutcome::LocalWon:
    case SessionOutcome::RemoteWon:
        break;
    }
    return std::string(Tr(Texts::OtherSideLeft));
}

void RemoteOpponent::HelloRejected(RejectReason reason)
{
    (void)reason; // the session's end follows and says it
}

void RemoteOpponent::ShowCounts()
{
    std::string counts(Tr(Texts::OwnCount, std::to_string(ownShips_)));
    counts += '\n';
    counts += Tr(Texts::EnemyCount, std::to_string(enemyShips_));
    view_.SetCaption(LabelId::Label_R, counts);
}

// The message label says what is awaited now: the other device, a shot, the
// other side's shot; the news of the last shot above it; the end once it is
// over. A silent other side is said first while it lasts.
void RemoteOpponent::ShowMessage()
{
    std::string message;
    if (stage_ == Stage::Over) {
        message = ending_;
    } else if (away_) {
        message = Tr(Texts::OtherSideAway);
    } else {
        switch (stage_) {
        case Stage::Placing:
            if (!session_->State().linked) {
                message = Tr(Texts::WaitingForOther);
            }
            break;
        case Stage::Sealed:
            message = Tr(Texts::WaitingForOther);
            break;
        case Stage::Battle: {
            if (session_->State().phase == SessionPhase::Revealing) {
                // A third ship is sunk: the two fleets are opened and checked.
                message = Tr(Texts::WaitingForOther);
                break;
            }
            const bool localTurn = session_->State().game.turn == session_->LocalSide();
            message = news_;
            if (!message.empty()) {
                message += '\n';
            }
            message += Tr(localTurn ? Texts::ChooseTarget : Texts::OtherSidesTurn);
            break;
        }
        case Stage::Over:
            break;
        }
    }
    view_.SetCaption(LabelId::Label_L, message);
}
