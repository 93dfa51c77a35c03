// The main window on a web page. The page's markup (index.html) holds the
// boards, labels and buttons; this file fills each board with its 36 cells,
// shows what the game tells it to, and takes the events that page.js forwards
// from the page: the load, the presses on the boards and the two buttons, and
// the settings dialog. After each press it tells a screen reader which cells
// changed and what they show now.
//
// The page is reached through a few small JavaScript functions, the module's
// imports, rather than embind: the game rewrites all 72 cells at every new
// game, and these calls cost next to nothing, which keeps the page as quick to
// start as a static one.

#include "Board.h"
#include "BoardView.h"
#include "CellWords.h"
#include "Game.h"
#include "GlobalVariables.h"
#include "Language.h"
#include "RandomSource.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the module asks of the page, given to it by web/module.js. Board 0 is
// the left board (Picture1, img_b1), 1 the right one; label 0 is Label_L,
// 1 Label_R. Texts go as UTF-8, each ended by a NUL.
extern "C" {

// A board's new cells, blank and open to presses as every new game leaves
// them: their names one per line, in the order they are added, and the index
// of each.
__attribute__((import_module("page"), import_name("AddCells"))) void
PageAddCells(int board, const char* names, const int* indices, const char* description);

__attribute__((import_module("page"), import_name("SetCellPicture"))) void
PageSetCellPicture(int board, int index, const char* picture, const char* description);

__attribute__((import_module("page"), import_name("SetCellLocked"))) void
PageSetCellLocked(int board, int index, int locked);

// A screen reader hears a disabled cell as one that takes no press now.
__attribute__((import_module("page"), import_name("SetCellDisabled"))) void
PageSetCellDisabled(int board, int index, int disabled);

// Said by a polite live region that only a screen reader perceives.
__attribute__((import_module("page"), import_name("Announce"))) void PageAnnounce(const char* text);

__attribute__((import_module("page"), import_name("SetCaption"))) void
PageSetCaption(int label, const char* text);

} // extern "C"

namespace {

// The cell's picture, as the stylesheet knows it; a screen reader is told it
// in words (CellWords).
const char* PictureName(CellPicture picture)
{
    switch (picture) {
    case CellPicture::Ship:
        return "ship";
    case CellPicture::Hit:
        return "hit";
    case CellPicture::Miss:
        return "miss";
    case CellPicture::None:
        break;
    }
    return "none";
}

int BoardNumber(BoardId board)
{
    return board == BoardId::Board1 ? 0 : 1;
}

int LabelNumber(LabelId label)
{
    return label == LabelId::Label_L ? 0 : 1;
}

class Form1Page final : public BoardView
{
public:
    Form1Page()
    {
        // Row by row, as a board is read: a screen reader walks A1, B1 .. F1, A2.
        // Each board's cells go to the page in one call, which is what the
        // page's start-up pays for them.
        const std::string nothing(CellWords::Showing(CellPicture::None));
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            std::string names;
            std::array<int, CellsPerBoard> indices{};
            for (int cell = 0; cell < CellsPerBoard; ++cell) {
                const int index = CellIndex(cell % BoardColumns, cell / BoardColumns);
                indices[static_cast<std::size_t>(cell)] = index;
                if (cell > 0) {
                    names += '\n';
                }
                names += CellWords::Cell(board, index);
            }
            PageAddCells(BoardNumber(board), names.c_str(), indices.data(), nothing.c_str());
        }
    }

    // A press on a board: the cells it changes are told in one announcement,
    // in the order the game changed them and with what they show at its end,
    // and only then do the labels change, so that a screen reader says the
    // cells first and the counts and the message after them.
    void BeginPress()
    {
        pressing_ = true;
        changed_.clear();
    }

    void EndPress(const Game& game)
    {
        pressing_ = false;
        if (!changed_.empty()) {
            std::string announcement;
            for (const auto& [board, index] : changed_) {
                if (!announcement.empty()) {
                    announcement += CellWords::Joined();
                }
                announcement += CellWords::Cell(board, index);
                announcement += ' ';
                announcement += CellWords::Showing(pictures_[BoardNumber(board)][index]);
            }
            PageAnnounce(announcement.c_str());
        }
        for (int label = 0; label < 2; ++label) {
            if (captionPending_[label]) {
                captionPending_[label] = false;
                PageSetCaption(label, captions_[label].c_str());
            }
        }
        ShowWhatTakesPresses(game);
    }

    // A new game changes many cells and tells none of them: the new prompt
    // says it all. The next announcement is heard even if it repeats the last.
    void NewGameShown(const Game& game)
    {
        PageAnnounce("");
        ShowWhatTakesPresses(game);
    }

    // Calls that change nothing leave the page alone: every new game rewrites
    // all 72 cells, most of them already blank.
    void SetCellPicture(BoardId board, int index, CellPicture picture) override
    {
        CellPicture& shown = pictures_[BoardNumber(board)][index];
        if (shown != picture) {
            shown = picture;
            PageSetCellPicture(BoardNumber(board), index, PictureName(picture),
                               std::string(CellWords::Showing(picture)).c_str());
            if (pressing_ && std::find(changed_.begin(), changed_.end(), std::pair(board, index)) ==
                                 changed_.end()) {
                changed_.emplace_back(board, index);
            }
        }
    }

    // An enabled cell is a locked one: it takes the press itself and the board
    // never hears of it.
    void SetCellEnabled(BoardId board, int index, bool enabled) override
    {
        bool& locked = locked_[BoardNumber(board)][index];
        if (locked != enabled) {
            locked = enabled;
            PageSetCellLocked(BoardNumber(board), index, enabled ? 1 : 0);
        }
    }

    // Plain text; the stylesheet breaks the line at each LF.
    void SetCaption(LabelId label, const std::string& text) override
    {
        captions_[LabelNumber(label)] = text;
        if (pressing_) {
            captionPending_[LabelNumber(label)] = true;
        } else {
            PageSetCaption(LabelNumber(label), text.c_str());
        }
    }

    // Nothing but the game writes the labels, so the text last set is theirs.
    std::string GetCaption(LabelId label) const override { return captions_[LabelNumber(label)]; }

private:
    void ShowWhatTakesPresses(const Game& game)
    {
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            for (int index = 0; index < CellsPerBoard; ++index) {
                // A locked cell swallows the press before the game hears of it.
                const bool disabled =
                    locked_[BoardNumber(board)][index] || !game.TakesPress(board, index);
                bool& shown = disabled_[BoardNumber(board)][index];
                if (shown != disabled) {
                    shown = disabled;
                    PageSetCellDisabled(BoardNumber(board), index, disabled ? 1 : 0);
                }
            }
        }
    }

    std::array<std::array<CellPicture, CellsPerBoard>, 2> pictures_{};
    std::array<std::array<bool, CellsPerBoard>, 2> locked_{};
    std::array<std::array<bool, CellsPerBoard>, 2> disabled_{};
    std::array<std::string, 2> captions_;
    std::array<bool, 2> captionPending_{};
    bool pressing_ = false;
    std::vector<std::pair<BoardId, int>> changed_;
};

// One page, one game, for as long as the page is open.
struct Page
{
    Form1Page view;
    ClockSeededRandom random;
    Game game{view, random};
};

std::unique_ptr<Page> page;

} // namespace

// The events page.js forwards, named after the window's handlers.
extern "C" {

// The page's language, which page.js chooses from the browser's: its number
// in Language::Available(), in the order the build gives the page's catalogs.
// Before the load, which names the cells.
EMSCRIPTEN_KEEPALIVE void UseLanguage(int number)
{
    const auto languages = Language::Available();
    if (number >= 0 && number < static_cast<int>(languages.size())) {
        Language::Use(languages[static_cast<std::size_t>(number)]);
    }
}

EMSCRIPTEN_KEEPALIVE void Form1_Load()
{
    if (!page) {
        page = std::make_unique<Page>();
        page->game.Load();
        page->view.NewGameShown(page->game);
    }
}

EMSCRIPTEN_KEEPALIVE void Picture1_MouseDown(std::int16_t button, std::int16_t shift, float x,
                                             float y)
{
    if (page) {
        page->view.BeginPress();
        page->game.Picture1_MouseDown(button, shift, x, y);
        page->view.EndPress(page->game);
    }
}

EMSCRIPTEN_KEEPALIVE void Picture2_MouseDown(std::int16_t button, std::int16_t shift, float x,
                                             float y)
{
    if (page) {
        page->view.BeginPress();
        page->game.Picture2_MouseDown(button, shift, x, y);
        page->view.EndPress(page->game);
    }
}

EMSCRIPTEN_KEEPALIVE void StartBtn_Click()
{
    if (page) {
        page->game.NewGame();
        page->view.NewGameShown(page->game);
    }
}

// The settings dialog opens with "コンピュータ" chosen, whatever was chosen last.
EMSCRIPTEN_KEEPALIVE void Dialog_Load()
{
    TwoPlayerMode = 0;
}

EMSCRIPTEN_KEEPALIVE void TwoPlayerOpt_Click(int index)
{
    if (index == 0 || index == 1) {
        TwoPlayerMode = static_cast<std::int16_t>(index);
    }
}

// However the dialog was closed, a new game in the chosen mode follows.
EMSCRIPTEN_KEEPALIVE void Dialog_Unload()
{
    if (page) {
        page->game.NewGame();
        page->view.NewGameShown(page->game);
    }
}

} // extern "C"
