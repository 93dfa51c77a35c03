// The main window on a web page. The page's markup (index.html) holds the
// boards, labels and buttons; this file fills each board with its 36 cells,
// shows what the game tells it to, and takes the events that page.js forwards
// from the page: the load, the presses on the boards and the two buttons, and
// the settings dialog.

#include "Board.h"
#include "BoardView.h"
#include "Game.h"
#include "GlobalVariables.h"
#include "RandomSource.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using emscripten::val;

// Texts go to the page through std::string: embind hands those over as UTF-8,
// while a bare char pointer would be read as Latin-1.
val Text(std::string_view text)
{
    return val(std::string(text));
}

// What a screen reader says for a cell: the board, then the column letter and
// the row digit printed on the grid, "左 A1" at the top-left of the left board.
std::string CellName(BoardId board, int index)
{
    std::string name(board == BoardId::Board1 ? "左" : "右");
    name += ' ';
    name += static_cast<char>('A' + ColumnOf(index));
    name += static_cast<char>('1' + RowOf(index));
    return name;
}

// The cell's picture, as the stylesheet knows it and as a screen reader
// describes it.
std::string_view PictureName(CellPicture picture)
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

std::string_view PictureDescription(CellPicture picture)
{
    switch (picture) {
    case CellPicture::Ship:
        return "戦艦";
    case CellPicture::Hit:
        return "撃沈";
    case CellPicture::Miss:
        return "外れ";
    case CellPicture::None:
        break;
    }
    return "なし";
}

class Form1Page final : public BoardView
{
public:
    Form1Page()
        : labels_{val::global("document").call<val>("getElementById", Text("Label_L")),
                  val::global("document").call<val>("getElementById", Text("Label_R"))}
    {
        const val document = val::global("document");
        for (const BoardId board : {BoardId::Board1, BoardId::Board2}) {
            const bool left = board == BoardId::Board1;
            val picture =
                document.call<val>("getElementById", Text(left ? "Picture1" : "Picture2"));
            const std::string prefix(left ? "img_b1_" : "img_b2_");
            for (int index = 0; index < CellsPerBoard; ++index) {
                val cell = document.call<val>("createElement", Text("div"));
                cell.set("id", Text(prefix + std::to_string(index)));
                cell.set("className", Text("cell"));
                cell.call<void>("setAttribute", Text("role"), Text("button"));
                cell.call<void>("setAttribute", Text("aria-label"), Text(CellName(board, index)));
                // One tab stop per board; the arrow keys move within it.
                cell.set("tabIndex", index == 0 ? 0 : -1);
                picture.call<void>("appendChild", cell);
                cells_[left ? 0 : 1].push_back(cell);
                SetCellPicture(board, index, CellPicture::None);
                SetCellEnabled(board, index, false);
            }
        }
    }

    void SetCellPicture(BoardId board, int index, CellPicture picture) override
    {
        val& cell = this->cell(board, index);
        cell["dataset"].set("picture", Text(PictureName(picture)));
        cell.call<void>("setAttribute", Text("aria-description"),
                        Text(PictureDescription(picture)));
    }

    void SetCellEnabled(BoardId board, int index, bool enabled) override
    {
        // An enabled cell is a locked one: it takes the press itself and the
        // board never hears of it.
        val& cell = this->cell(board, index);
        cell["dataset"].set("locked", Text(enabled ? "true" : "false"));
        cell.call<void>("setAttribute", Text("aria-disabled"), Text(enabled ? "true" : "false"));
    }

    void SetCaption(LabelId label, const std::string& text) override
    {
        // Plain text; the stylesheet breaks the line at each LF.
        this->label(label).set("textContent", text);
    }

    std::string GetCaption(LabelId label) const override
    {
        return labels_[label == LabelId::Label_L ? 0 : 1]["textContent"].as<std::string>();
    }

private:
    val& cell(BoardId board, int index) { return cells_[board == BoardId::Board1 ? 0 : 1][index]; }
    val& label(LabelId label) { return labels_[label == LabelId::Label_L ? 0 : 1]; }

    std::array<std::vector<val>, 2> cells_;
    std::array<val, 2> labels_;
};

// One page, one game, for as long as the page is open.
struct Page
{
    Form1Page view;
    ClockSeededRandom random;
    Game game{view, random};
};

std::unique_ptr<Page> page;

void Form1_Load()
{
    if (page) {
        return;
    }
    page = std::make_unique<Page>();
    page->game.Load();
}

void Picture1_MouseDown(std::int16_t button, std::int16_t shift, float x, float y)
{
    if (page) {
        page->game.Picture1_MouseDown(button, shift, x, y);
    }
}

void Picture2_MouseDown(std::int16_t button, std::int16_t shift, float x, float y)
{
    if (page) {
        page->game.Picture2_MouseDown(button, shift, x, y);
    }
}

void StartBtn_Click()
{
    if (page) {
        page->game.NewGame();
    }
}

// The settings dialog opens with "コンピュータ" chosen, whatever was chosen last.
void Dialog_Load()
{
    TwoPlayerMode = 0;
}

void TwoPlayerOpt_Click(int index)
{
    if (index == 0 || index == 1) {
        TwoPlayerMode = static_cast<std::int16_t>(index);
    }
}

// However the dialog was closed, a new game in the chosen mode follows.
void Dialog_Unload()
{
    if (page) {
        page->game.NewGame();
    }
}

} // namespace

EMSCRIPTEN_BINDINGS(zanporu)
{
    emscripten::function("Form1_Load", &Form1_Load);
    emscripten::function("Picture1_MouseDown", &Picture1_MouseDown);
    emscripten::function("Picture2_MouseDown", &Picture2_MouseDown);
    emscripten::function("StartBtn_Click", &StartBtn_Click);
    emscripten::function("Dialog_Load", &Dialog_Load);
    emscripten::function("TwoPlayerOpt_Click", &TwoPlayerOpt_Click);
    emscripten::function("Dialog_Unload", &Dialog_Unload);
}
