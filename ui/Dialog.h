#pragma once

#include <QDialog>

class QButtonGroup;

// Chooses the opponent of the games that follow. It is made afresh at every
// opening, always starting from play against the computer, and every choice
// goes straight into TwoPlayerMode.
class Dialog final : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QButtonGroup* TwoPlayerOpt = nullptr;
};
