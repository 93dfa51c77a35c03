#pragma once

#include "BoardView.h"
#include "Game.h"
#include "Pictures.h"

#include <QWidget>

class BoardPicture;
class QLabel;
class QPushButton;
class RandomSource;

// The main window: two boards, two labels, the restart and settings buttons.
// It owns the game, forwards the presses on its boards to it and shows what
// the game tells it to.
class Form1 final : public QWidget, public BoardView
{
    Q_OBJECT

public:
    explicit Form1(RandomSource& random, QWidget* parent = nullptr);

    void SetCellPicture(BoardId board, int index, CellPicture picture) override;
    void SetCellEnabled(BoardId board, int index, bool enabled) override;
    void SetCaption(LabelId label, const std::string& text) override;
    std::string GetCaption(LabelId label) const override;

    const Game& game() const { return game_; }
    BoardPicture* board(BoardId board) const;
    const ScaledPicture* sharedPicture(CellPicture picture) const;
    const Pictures& pictures() const { return pictures_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void StartBtn_Click();
    void SetBtn_Click();
    QLabel* label(LabelId label) const;

    // Every picture of the window, decoded once. The three cell pictures are
    // each held once and shown by every cell that shows it.
    Pictures pictures_;
    const ScaledPicture& ShipImg;
    const ScaledPicture& GekichinImg;
    const ScaledPicture& BatsuImg;

    BoardPicture* Picture1 = nullptr;
    BoardPicture* Picture2 = nullptr;
    QLabel* Label_R = nullptr;
    QLabel* Label_L = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* SetBtn = nullptr;

    Game game_;
    bool wholeIconOffered_ = false;
};
