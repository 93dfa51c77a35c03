#pragma once

#include <QDialog>

class Match;
class QButtonGroup;

// Chooses the opponent of the games that follow: made afresh at every
// opening, it shows the option the match has chosen and tells the match of
// every choice (Match::Dialog_Load, TwoPlayerOpt_Click).
class Dialog final : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(Match& match, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QButtonGroup* TwoPlayerOpt = nullptr;
};
