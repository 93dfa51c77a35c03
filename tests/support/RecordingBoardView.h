/*
 * Stands in for a window in tests. Each setter stores the latest value for its cell or label and
 * adds a line of text to one shared log, so a test can check the final state or the order of the
 * calls. Reading a value back logs nothing.
 */
#pragma once

#include "Board.h"
#include "BoardView.h"

#include <array>
#include <string>
#include <vector>

// Keeps what a real window would show, and a log of every call in order.
class RecordingBoardView final : public BoardView
{
public:
    RecordingBoardView()
    {
        for (auto& board : locked) {
            board.fill(true); // a new window's cells are enabled until NewGame
        }
        for (auto& board : pictures) {
            board.fill(CellPicture::None);
        }
    }

    void SetCellPicture(BoardId board, int index, CellPicture picture) override
    {
        // An index outside the board throws here, before anything is logged.
        pictures[Slot(board)].at(index) = picture;
        calls.push_back(Name(board) + " picture " + std::to_string(index) + " " + Name(picture));
    }
    // An enabled cell counts as locked: it takes the press itself, so the board beneath does not
    // hear of it. Passing true for cell 7 of the left board logs "Board1 lock 7".
    void SetCellEnabled(BoardId board, int index, bool enabled) override
    {
        locked[Slot(board)].at(index) = enabled;
        calls.push_back(Name(board) + (enabled ? " lock " : " unlock ") + std::to_string(index));
    }
    void SetCaption(LabelId label, const std::string& text) override
    {
        captions[Slot(label)] = text;
        calls.push_back(Name(label) + " = " + text);
    }
    std::string GetCaption(LabelId label) const override { return captions[Slot(label)]; }

    CellPicture PictureAt(BoardId board, int index) const
    {
        return pictures[Slot(board)].at(index);
    }
    bool LockedAt(BoardId board, int index) const { return locked[Slot(board)].at(index); }
    const std::string& Caption(LabelId label) const { return captions[Slot(label)]; }

    static std::string Name(BoardId board)
    {
        return board == BoardId::Board1 ? "Board1" : "Board2";
    }
    static std::string Name(LabelId label)
    {
        return label == LabelId::Label_L ? "Label_L" : "Label_R";
    }
    static std::string Name(CellPicture picture) { return std::string(PictureName(picture)); }

    std::array<std::array<CellPicture, CellsPerBoard>, 2> pictures{};
    std::array<std::array<bool, CellsPerBoard>, 2> locked{};
    std::array<std::string, 2> captions;
    // Grows with each setter call, even one that changes nothing.
    std::vector<std::string> calls;

private:
    static int Slot(BoardId board) { return board == BoardId::Board1 ? 0 : 1; }
    static int Slot(LabelId label) { return label == LabelId::Label_L ? 0 : 1; }
};
