#pragma once

#include <string>
#include <string_view>

// Which of the two boards: Board1 is the left one (the computer's or player 2's
// fleet), Board2 the right one (the person's or player 1's fleet).
enum class BoardId
{
    Board1,
    Board2,
};

enum class CellPicture
{
    None,
    Ship,
    Hit,
    Miss,
};

// A picture's name in plain ASCII: "none", "ship", "hit", "miss", as the
// page's stylesheet knows it.
constexpr std::string_view PictureName(CellPicture picture)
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

// Label_L stands under the left board, Label_R above the right one.
enum class LabelId
{
    Label_L,
    Label_R,
};

// Everything the game changes on the screen goes through here. Each call takes
// effect before it returns, and the game relies on their order.
class BoardView
{
public:
    virtual ~BoardView() = default;

    virtual void SetCellPicture(BoardId board, int index, CellPicture picture) = 0;
    // true locks the cell: it swallows presses. false lets presses reach the
    // board's press handler.
    virtual void SetCellEnabled(BoardId board, int index, bool enabled) = 0;
    // Texts are UTF-8; a single LF starts a new line.
    virtual void SetCaption(LabelId label, const std::string& text) = 0;
    // Exactly the text last set, line feeds included.
    virtual std::string GetCaption(LabelId label) const = 0;

protected:
    BoardView() = default;
    BoardView(const BoardView&) = default;
    BoardView& operator=(const BoardView&) = default;
};
