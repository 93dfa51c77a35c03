#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Beside the main window once a game against another device is over: whether
// to play another, what the other side has said to that, and the two answers.
// Rematch asks for the next game, which begins once both sides have asked;
// Leave ends the session, and so does closing the window. Whoever keeps the
// session tells it what happens and dismisses it when the next game begins.
class RematchWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit RematchWindow(QWidget* parent = nullptr);

    // A game is over: the question, and both answers to choose from.
    void Ask();
    // The other side has asked for another game.
    void ShowOtherAsked();
    // This side has asked; the other side's answer is awaited.
    void ShowWaiting();
    // The session is over: why, and no other game to ask for.
    void ShowEnded(const QString& why);
    // Closes without leaving: the next game begins, or this side has left.
    void Dismiss();

    QString Status() const;

signals:
    void rematchAsked();
    void left();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* status_;
    QPushButton* rematch_;
    QPushButton* leave_;
    bool dismissed_ = false;
};
