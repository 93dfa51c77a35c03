/*
 * Shows one status line with two answers and turns the user's choice into signals. Leave and the
 * title bar's close both end in closeEvent(), where dismissed_ tells a user's leaving from a close
 * by Dismiss(). Ask() starts each round afresh, undoing what ShowWaiting(), ShowEnded() and
 * Dismiss() left behind.
 */
#include "RematchWindow.h"

#include "UiTexts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

RematchWindow::RematchWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), status_(new QLabel(this)),
      rematch_(new QPushButton(UiTexts::Tr(UiTexts::Rematch), this)),
      leave_(new QPushButton(UiTexts::Tr(UiTexts::Leave), this))
{
    setObjectName(QStringLiteral("RematchWindow"));
    setWindowTitle(UiTexts::Tr(UiTexts::RematchCaption));
    // Closing this window must not count towards Qt's quitting after the last window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    status_->setObjectName(QStringLiteral("Status"));
    // A reason containing markup characters is shown literally, not interpreted as rich text.
    status_->setTextFormat(Qt::PlainText);
    // Room for the longest of its usual texts, so that the window keeps its
    // width as they change; a longer one, such as why the session ended,
    // makes the window grow rather than wrap out of sight.
    int widest = 0;
    for (const char* text :
         {UiTexts::RematchPrompt, UiTexts::RematchAsked, UiTexts::RematchWaiting}) {
        widest = std::max(widest, status_->fontMetrics().horizontalAdvance(UiTexts::Tr(text)));
    }
    status_->setMinimumWidth(widest);
    rematch_->setObjectName(QStringLiteral("Rematch"));
    leave_->setObjectName(QStringLiteral("Leave"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(rematch_);
    buttons->addWidget(leave_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addLayout(buttons);

    connect(rematch_, &QPushButton::clicked, this, &RematchWindow::rematchAsked);
    connect(leave_, &QPushButton::clicked, this, &QWidget::close);
    Ask();
}

void RematchWindow::Ask()
{
    // Without this, a window dismissed for the previous game would close without emitting left().
    dismissed_ = false;
    status_->setText(UiTexts::Tr(UiTexts::RematchPrompt));
    rematch_->setEnabled(true);
    leave_->setEnabled(true);
    // The keyboard starts on the question's first answer.
    rematch_->setFocus();
}

void RematchWindow::ShowOtherAsked()
{
    status_->setText(UiTexts::Tr(UiTexts::RematchAsked));
}

void RematchWindow::ShowWaiting()
{
    status_->setText(UiTexts::Tr(UiTexts::RematchWaiting));
    rematch_->setEnabled(false);
    // The disabled Rematch button can't hold the keyboard focus, so it moves to the one answer
    // remaining.
    leave_->setFocus();
}

void RematchWindow::ShowEnded(const QString& why)
{
    status_->setText(why);
    rematch_->setEnabled(false);
    leave_->setFocus();
}

void RematchWindow::Dismiss()
{
    // Set before close(), because closeEvent() reads it to decide whether to emit left().
    dismissed_ = true;
    if (isVisible()) {
        close();
    }
}

QString RematchWindow::Status() const
{
    return status_->text();
}

void RematchWindow::closeEvent(QCloseEvent* event)
{
    if (!dismissed_) {
        // Set before the signal: a slot may end the session and come back through Dismiss(), and
        // left() must go out once per round.
        dismissed_ = true;
        emit left();
    }
    event->accept();
}
