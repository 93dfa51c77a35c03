#include "Match.h"

#include "CellWords.h"
#include "GlobalVariables.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

int Slot(BoardId board)
{
    return board == BoardId::Board1 ? 0 : 1;
}

int Slot(LabelId label)
{
    return label == LabelId::Label_L ? 0 : 1;
}

constexpr BoardId Boards[] = {BoardId::Board1, BoardId::Board2};

// The entry of a cell in a list of changes: the one it has, or a new one at
// the end. A cell is listed once, by its board and its number both: the same
// square of the other board is another cell.
template <typename Change> Change& Listed(std::vector<Change>& cells, BoardId board, int index)
{
    const auto listed = std::find_if(cells.begin(), cells.end(), [&](const Change& cell) {
        return cell.board == board && cell.index == index;
    });
    if (listed != cells.end()) {
        return *listed;
    }
    return cells.emplace_back(Change{board, index, {}});
}

} // namespace

// Before the load every cell is blank, unlocked and taking presses, and both
// labels are empty: a front end builds its boards so.
Match::Match(MatchScreen& screen, RandomSource& random)
    : screen_(screen), game_(*this, random), remote_(*this), remoteEvents_(*this)
{
    for (auto& board : takesPress_) {
        board.fill(true);
    }
}

void Match::Begin(MatchChanges::Cause cause)
{
    if (depth_++ == 0) {
        changes_ = MatchChanges{};
        changes_.cause = cause;
        captionsBefore_ = captions_;
    }
}

void Match::End()
{
    if (--depth_ != 0) {
        return;
    }
    for (const BoardId board : Boards) {
        for (int index = 0; index < CellsPerBoard; ++index) {
            bool& shown = takesPress_[Slot(board)][index];
            const bool now = WouldTakePress(board, index);
            if (shown != now) {
                shown = now;
                changes_.availability.push_back({board, index, now});
            }
        }
    }
    // Only the texts that differ from before: a label written twice, or
    // written back to what it said, has nothing new to show.
    std::erase_if(changes_.captions, [this](const MatchChanges::Caption& caption) {
        return caption.text == captionsBefore_[Slot(caption.label)];
    });
    if (changes_.cause == MatchChanges::Cause::Press ||
        changes_.cause == MatchChanges::Cause::Remote) {
        for (const MatchChanges::Picture& cell : changes_.pictures) {
            if (!changes_.heard.empty()) {
                changes_.heard += CellWords::Joined();
            }
            changes_.heard += CellWords::Cell(cell.board, cell.index);
            changes_.heard += ' ';
            changes_.heard += CellWords::Showing(cell.picture);
        }
    }
    // Moved out first: the screen may start another event while it shows this one.
    const MatchChanges shown = std::exchange(changes_, MatchChanges{});
    screen_.Show(shown);
}

// A handler that throws still ends its event: what it changed before is
// shown, and the events after it are shown as ever.
template <typename Handler> void Match::Handle(MatchChanges::Cause cause, Handler&& handler)
{
    Begin(cause);
    try {
        handler();
    } catch (...) {
        End();
        throw;
    }
    End();
}

void Match::Form1_Load()
{
    Handle(MatchChanges::Cause::NewGame, [this] { game_.Load(); });
}

void Match::Picture1_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y)
{
    Handle(MatchChanges::Cause::Press, [&] {
        if (!remote_.Playing()) {
            game_.Picture1_MouseDown(Button, Shift, X, Y);
        } else if (const auto index = Game::PressedCell(X, Y)) {
            remote_.PressLeft(*index);
        }
    });
}

void Match::Picture2_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y)
{
    Handle(MatchChanges::Cause::Press, [&] {
        if (!remote_.Playing()) {
            game_.Picture2_MouseDown(Button, Shift, X, Y);
        } else if (const auto index = Game::PressedCell(X, Y)) {
            remote_.PressRight(*index);
        }
    });
}

void Match::StartBtn_Click()
{
    Handle(MatchChanges::Cause::NewGame, [this] {
        LeaveRemote();
        game_.NewGame();
    });
}

void Match::StartRemote(RemoteSession& session)
{
    Handle(MatchChanges::Cause::NewGame, [&] {
        TwoPlayerMode = 2;
        remote_.Start(session);
    });
}

void Match::RemoteAway(bool away)
{
    Handle(MatchChanges::Cause::Call, [&] { remote_.SetAway(away); });
}

// The game against the other device ends on both; the next one is against
// the computer unless the dialog chooses otherwise.
void Match::LeaveRemote()
{
    if (remote_.Playing()) {
        remote_.Stop();
        TwoPlayerMode = 0;
    }
}

void Match::Dialog_Load()
{
    if (remote_.Playing()) {
        Handle(MatchChanges::Cause::Call, [this] { LeaveRemote(); });
    }
    TwoPlayerMode = 0;
}

void Match::TwoPlayerOpt_Click(int index)
{
    if (index == 0 || index == 1) {
        TwoPlayerMode = static_cast<std::int16_t>(index);
    }
}

void Match::Dialog_Unload()
{
    Handle(MatchChanges::Cause::NewGame, [this] { game_.NewGame(); });
}

int Match::ChosenOpponent() const
{
    return TwoPlayerMode;
}

CellPicture Match::Picture(BoardId board, int index) const
{
    return pictures_[Slot(board)].at(index);
}

bool Match::Locked(BoardId board, int index) const
{
    return locked_[Slot(board)].at(index);
}

bool Match::TakesPress(BoardId board, int index) const
{
    return takesPress_[Slot(board)].at(index);
}

bool Match::WouldTakePress(BoardId board, int index) const
{
    if (Locked(board, index)) {
        return false;
    }
    return remote_.Playing() ? remote_.TakesPress(board, index) : game_.TakesPress(board, index);
}

int Match::CursorMoved(int index, int columns, int rows)
{
    if (index < 0 || index >= CellsPerBoard) {
        throw std::out_of_range("the cursor is on no cell of the board");
    }
    // A step longer than the board goes to its edge, also one too large to add.
    const int column = std::clamp(
        ColumnOf(index) + std::clamp(columns, -BoardColumns, BoardColumns), 0, BoardColumns - 1);
    const int row =
        std::clamp(RowOf(index) + std::clamp(rows, -BoardRows, BoardRows), 0, BoardRows - 1);
    return CellIndex(column, row);
}

// Calls that change nothing leave the screen alone: every new game rewrites
// all 72 cells, most of them already blank.
void Match::SetCellPicture(BoardId board, int index, CellPicture picture)
{
    CellPicture& shown = pictures_[Slot(board)].at(index);
    if (shown == picture) {
        return;
    }
    Begin(MatchChanges::Cause::Call);
    shown = picture;
    Listed(changes_.pictures, board, index).picture = picture;
    End();
}

// An enabled cell is a locked one: it takes the press itself and the board
// never hears of it.
void Match::SetCellEnabled(BoardId board, int index, bool enabled)
{
    bool& locked = locked_[Slot(board)].at(index);
    if (locked == enabled) {
        return;
    }
    Begin(MatchChanges::Cause::Call);
    locked = enabled;
    Listed(changes_.locks, board, index).locked = enabled;
    End();
}

void Match::SetCaption(LabelId label, const std::string& text)
{
    Begin(MatchChanges::Cause::Call);
    captions_[Slot(label)] = text;
    auto& labels = changes_.captions;
    const auto listed = std::find_if(labels.begin(), labels.end(), [label](const auto& caption) {
        return caption.label == label;
    });
    if (listed != labels.end()) {
        listed->text = text;
    } else {
        labels.push_back({label, text});
    }
    End();
}

// Nothing but the game writes the labels, so the text last set is theirs.
std::string Match::GetCaption(LabelId label) const
{
    return captions_[Slot(label)];
}

void Match::RemoteEventsInMatch::Linked()
{
    match_.Handle(MatchChanges::Cause::Remote, [this] { match_.remote_.Linked(); });
}

void Match::RemoteEventsInMatch::BattleBegins(bool localFirst)
{
    match_.Handle(MatchChanges::Cause::Remote, [&] { match_.remote_.BattleBegins(localFirst); });
}

void Match::RemoteEventsInMatch::ShotAnswered(int cell, bool hit)
{
    match_.Handle(MatchChanges::Cause::Remote, [&] { match_.remote_.ShotAnswered(cell, hit); });
}

void Match::RemoteEventsInMatch::ShotReceived(int cell, bool hit)
{
    match_.Handle(MatchChanges::Cause::Remote, [&] { match_.remote_.ShotReceived(cell, hit); });
}

void Match::RemoteEventsInMatch::GameOver(SessionOutcome outcome,
                                          const std::array<bool, CellsPerBoard>& remoteFleet)
{
    match_.Handle(MatchChanges::Cause::Remote,
                  [&] { match_.remote_.GameOver(outcome, remoteFleet); });
}

// Every cell blank again: a new game, not a line's changes to be heard cell by cell.
void Match::RemoteEventsInMatch::RematchBegins(std::uint32_t game)
{
    match_.Handle(MatchChanges::Cause::NewGame, [&] { match_.remote_.RematchBegins(game); });
}

void Match::RemoteEventsInMatch::SessionEnded(SessionOutcome outcome, LeaveReason reason)
{
    match_.Handle(MatchChanges::Cause::Remote,
                  [&] { match_.remote_.SessionEnded(outcome, reason); });
}
