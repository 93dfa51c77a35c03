#pragma once

#include "Match.h"
#include "Pictures.h"

#include <QWidget>

class BoardPicture;
class QLabel;
class QPushButton;
class RandomSource;

// The main window: two boards, two labels, the restart and settings buttons.
// It holds the match, forwards its events to it and shows the changes the
// match hands it.
class Form1 final : public QWidget, public MatchScreen
{
    Q_OBJECT

public:
    explicit Form1(RandomSource& random, QWidget* parent = nullptr);

    void Show(const MatchChanges& changes) override;

    Match& match() { return match_; }
    const Match& match() const { return match_; }
    const Game& game() const { return match_.game(); }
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

    Match match_;
    bool wholeIconOffered_ = false;
};
