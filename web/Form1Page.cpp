// The main window on a web page. The page's markup (index.html) holds the
// boards, labels and buttons; this file fills each board with its 36 cells,
// shows the changes the match hands it, and passes the match the events that
// page.js forwards from the page: the load, the presses on the boards and the
// two buttons, and the settings dialog. After each press it tells a screen
// reader which cells changed and what they show now.
//
// The page is reached through a few small JavaScript functions, the module's
// imports, rather than embind: the game rewrites all 72 cells at every new
// game, and these calls cost next to nothing, which keeps the page as quick to
// start as a static one.

#include "Board.h"
#include "BoardGeometry.h"
#include "CellWords.h"
#include "Language.h"
#include "Match.h"
#include "RandomSource.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

int BoardNumber(BoardId board)
{
    return board == BoardId::Board1 ? 0 : 1;
}

class Form1Page final : public MatchScreen
{
public:
    Form1Page()
    {
        // In reading order, so that a screen reader walks A1, B1 .. F1, A2.
        // Each board's cells go to the page in one call, which is what the
        // page's start-up pays for them.
        const std::string nothing(CellWords::Showing(CellPicture::None));
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            std::string names;
            std::array<int, CellsPerBoard> indices{};
            for (int cell = 0; cell < CellsPerBoard; ++cell) {
                const int index = CellWords::InReadingOrder(cell);
                indices[static_cast<std::size_t>(cell)] = index;
                if (cell > 0) {
                    names += '\n';
                }
                names += CellWords::Cell(board, index);
            }
            PageAddCells(BoardNumber(board), names.c_str(), indices.data(), nothing.c_str());
        }
        // Empty, as the match starts them: Label_L holds the page's words for
        // a browser without scripts.
        PageSetCaption(0, "");
        PageSetCaption(1, "");
    }

    // After a press the cells it changed are told in one announcement, and
    // only then do the labels change, so that a screen reader says the cells
    // first and the counts and the message after them. A new game tells no
    // cell, the new prompt says it all; the next announcement is heard even
    // if it repeats the last.
    void Show(const MatchChanges& changes) override
    {
        for (const auto& cell : changes.pictures) {
            PageSetCellPicture(BoardNumber(cell.board), cell.index,
                               std::string(PictureName(cell.picture)).c_str(),
                               std::string(CellWords::Showing(cell.picture)).c_str());
        }
        for (const auto& cell : changes.locks) {
            PageSetCellLocked(BoardNumber(cell.board), cell.index, cell.locked ? 1 : 0);
        }
        if (changes.cause == MatchChanges::Cause::Press && !changes.heard.empty()) {
            PageAnnounce(changes.heard.c_str());
        }
        // Plain text; the stylesheet breaks the line at each LF.
        for (const LabelId label : {LabelId::Label_L, LabelId::Label_R}) {
            for (const auto& caption : changes.captions) {
                if (caption.label == label) {
                    PageSetCaption(label == LabelId::Label_L ? 0 : 1, caption.text.c_str());
                }
            }
        }
        if (changes.cause == MatchChanges::Cause::NewGame) {
            PageAnnounce("");
        }
        for (const auto& cell : changes.availability) {
            PageSetCellDisabled(BoardNumber(cell.board), cell.index, cell.takesPress ? 0 : 1);
        }
    }
};

// One page, one match, for as long as the page is open.
struct Page
{
    Form1Page screen;
    ClockSeededRandom random;
    Match match{screen, random};
};

std::unique_ptr<Page> page;

} // namespace

// The events page.js forwards, named after the window's handlers, and what
// the page asks of the match between them.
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
        page->match.Form1_Load();
    }
}

EMSCRIPTEN_KEEPALIVE void Picture1_MouseDown(std::int16_t button, std::int16_t shift, float x,
                                             float y)
{
    if (page) {
        page->match.Picture1_MouseDown(button, shift, x, y);
    }
}

EMSCRIPTEN_KEEPALIVE void Picture2_MouseDown(std::int16_t button, std::int16_t shift, float x,
                                             float y)
{
    if (page) {
        page->match.Picture2_MouseDown(button, shift, x, y);
    }
}

EMSCRIPTEN_KEEPALIVE void StartBtn_Click()
{
    if (page) {
        page->match.StartBtn_Click();
    }
}

EMSCRIPTEN_KEEPALIVE void Dialog_Load()
{
    if (page) {
        page->match.Dialog_Load();
    }
}

EMSCRIPTEN_KEEPALIVE void TwoPlayerOpt_Click(int index)
{
    if (page) {
        page->match.TwoPlayerOpt_Click(index);
    }
}

EMSCRIPTEN_KEEPALIVE void Dialog_Unload()
{
    if (page) {
        page->match.Dialog_Unload();
    }
}

// The option the dialog shows chosen as it opens.
EMSCRIPTEN_KEEPALIVE int ChosenOpponent()
{
    return page ? page->match.ChosenOpponent() : 0;
}

// Where the keyboard's cursor goes from a cell, moved by whole cells.
EMSCRIPTEN_KEEPALIVE int CursorMoved(int index, int columns, int rows)
{
    return index >= 0 && index < CellsPerBoard ? Match::CursorMoved(index, columns, rows) : index;
}

// How the page turns a position on a board into the twips the presses take.
EMSCRIPTEN_KEEPALIVE int TwipsPerPixel()
{
    return BoardGeometry::TwipsPerPixel;
}

} // extern "C"
