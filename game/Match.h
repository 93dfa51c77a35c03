#pragma once

#include "BoardView.h"
#include "Game.h"
#include "RemoteOpponent.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class RandomSource;

// What one event of the window changed on the screen, handed to the front end
// once the event is handled.
struct MatchChanges
{
    enum class Cause
    {
        Press,   // a press on either board
        NewGame, // the load, the restart button, the settings dialog closing
        Call,    // a BoardView call made outside every handler
        Remote,  // a line of the other side in a game against another device
    };
    struct Picture
    {
        BoardId board;
        int index;
        CellPicture picture; // what the cell shows now
    };
    struct Lock
    {
        BoardId board;
        int index;
        bool locked;
    };
    struct Availability
    {
        BoardId board;
        int index;
        bool takesPress; // whether a press on the cell would change anything now
    };
    struct Caption
    {
        LabelId label;
        std::string text;
    };

    Cause cause = Cause::Call;
    // Each cell whose picture was set to another one, once, in the order the
    // game first changed it; also a cell that ends up as it was (a ship
    // placed and at once hidden with its fleet).
    std::vector<Picture> pictures;
    std::vector<Lock> locks;
    std::vector<Availability> availability;
    // Each label whose text is another one than before the event, in the
    // order the game first wrote it.
    std::vector<Caption> captions;
    // What a screen reader says for a press or a line of the other side
    // that changed cells: each changed cell by its name and what it shows
    // now, "左 B2 外れ、右 A6 外れ", in the language in use. Empty for every
    // other event.
    std::string heard;
};

// The front end's side: shows each event's changes, once per event.
class MatchScreen
{
public:
    virtual ~MatchScreen() = default;
    virtual void Show(const MatchChanges& changes) = 0;

protected:
    MatchScreen() = default;
    MatchScreen(const MatchScreen&) = default;
    MatchScreen& operator=(const MatchScreen&) = default;
};

// One run of the game behind any front end: it owns the game, takes the
// window's events under their names, keeps what each cell shows and whether
// it is locked, and hands each event's changes to the screen in one piece.
// It also answers what a front end asks between events: which cells take a
// press, where the keyboard cursor goes, which opponent the settings dialog
// shows chosen.
class Match final : public BoardView
{
public:
    Match(MatchScreen& screen, RandomSource& random);
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // The main window's events.
    void Form1_Load();
    void Picture1_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Picture2_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void StartBtn_Click();

    // The settings dialog's events. It opens with the computer chosen, every
    // choice is the mode at once, and its closing, however it is closed,
    // starts a new game in the mode last chosen.
    void Dialog_Load();
    // 0 the computer, 1 a second player; any other index is refused.
    void TwoPlayerOpt_Click(int index);
    void Dialog_Unload();
    // The option the dialog shows chosen.
    int ChosenOpponent() const;

    // A game against another device (TwoPlayerMode 2) on the session, which
    // was made with RemoteEvents() as its events and outlives the game. The
    // restart and the settings dialog leave it, and the game that follows
    // is one against the computer or at one screen, as ever.
    RemoteSessionEvents& RemoteEvents() { return remoteEvents_; }
    void StartRemote(RemoteSession& session);
    // The transport has not heard the other side for too long, or hears it again.
    void RemoteAway(bool away);
    bool PlaysRemote() const { return remote_.Playing(); }

    CellPicture Picture(BoardId board, int index) const;
    bool Locked(BoardId board, int index) const;
    // Whether a press on the cell would change anything now: a locked cell
    // swallows its press, and the game takes presses only where its phase
    // lets it. As the screen was last told; before the load, every cell.
    bool TakesPress(BoardId board, int index) const;

    // The cell the keyboard cursor goes to from index, moved by whole cells;
    // it stops at the board's edges. An index of no cell is refused.
    static int CursorMoved(int index, int columns, int rows);

    const Game& game() const { return game_; }

    // The BoardView the game draws through. A call made outside the events
    // above is shown at once, as an event of its own.
    void SetCellPicture(BoardId board, int index, CellPicture picture) override;
    void SetCellEnabled(BoardId board, int index, bool enabled) override;
    void SetCaption(LabelId label, const std::string& text) override;
    std::string GetCaption(LabelId label) const override;

private:
    // Hands each event of the session to the opponent as an event of the
    // match, so that the screen gets its changes in one piece.
    class RemoteEventsInMatch final : public RemoteSessionEvents
    {
    public:
        explicit RemoteEventsInMatch(Match& match) : match_(match) {}
        void Linked() override;
        void BattleBegins(bool localFirst) override;
        void ShotAnswered(int cell, bool hit) override;
        void ShotReceived(int cell, bool hit) override;
        void GameOver(SessionOutcome outcome,
                      const std::array<bool, CellsPerBoard>& remoteFleet) override;
        void RematchBegins(std::uint32_t game) override;
        void SessionEnded(SessionOutcome outcome, LeaveReason reason) override;

    private:
        Match& match_;
    };

    void LeaveRemote();
    template <typename Handler> void Handle(MatchChanges::Cause cause, Handler&& handler);
    bool WouldTakePress(BoardId board, int index) const;
    void Begin(MatchChanges::Cause cause);
    void End();

    template <typename T> using PerCell = std::array<std::array<T, CellsPerBoard>, 2>;

    MatchScreen& screen_;
    Game game_;
    RemoteOpponent remote_;
    RemoteEventsInMatch remoteEvents_;

    PerCell<CellPicture> pictures_{};
    PerCell<bool> locked_{};
    PerCell<bool> takesPress_{};
    std::array<std::string, 2> captions_;

    // While an event is handled: its changes so far, and the labels as they
    // read before it.
    int depth_ = 0;
    MatchChanges changes_;
    std::array<std::string, 2> captionsBefore_;
};
