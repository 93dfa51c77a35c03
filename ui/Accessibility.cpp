#include "Accessibility.h"

#include "BoardPicture.h"
#include "CellWords.h"
#include "Form1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <array>
#include <optional>
#include <string_view>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The match of the window a board stands in, and which of its boards it is:
// what the cells are asked about. A board outside the window has none.
struct Seat
{
    const Match& match;
    BoardId board;
};

std::optional<Seat> SeatOf(const BoardPicture& board)
{
    const auto* form = qobject_cast<const Form1*>(board.window());
    if (form == nullptr) {
        return std::nullopt;
    }
    return Seat{form->match(),
                form->board(BoardId::Board1) == &board ? BoardId::Board1 : BoardId::Board2};
}

// Screen readers walk a board row by row, as it is read (CellWords).
using CellWords::InReadingOrder;
using CellWords::ReadingPosition;

// A cell image, which is drawn by its board and has no widget of its own: a
// button named for its board and square ("左 A1" .. "右 F6"), telling what
// it shows, and unavailable while a press on it would change nothing.
class AccessibleCell final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AccessibleCell(BoardPicture* board, int index) : board_(board), index_(index) {}

    int index() const { return index_; }
    const BoardPicture* board() const { return board_; }

    bool isValid() const override { return !board_.isNull(); }
    // No object: events about the cell name the interface itself.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return board_ ? board_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(board_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!board_) {
            return {};
        }
        const auto seat = SeatOf(*board_);
        if (!seat) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return FromUtf8(CellWords::Cell(seat->board, index_));
        case QAccessible::Description:
            return FromUtf8(CellWords::Showing(seat->match.Picture(seat->board, index_)));
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!board_) {
            return {};
        }
        const QRect square = BoardPicture::cellRect(index_);
        return {board_->mapToGlobal(square.topLeft()), square.size()};
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!board_) {
            s.invalid = true;
            return s;
        }
        s.invisible = !board_->isVisible();
        const auto seat = SeatOf(*board_);
        s.disabled = !board_->isEnabled() || !seat || !seat->match.TakesPress(seat->board, index_);
        s.active = board_->window()->isActiveWindow();
        s.focusable = true;
        s.focused = board_->hasFocus() && board_->focusedCell() == index_;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // The same as a left-button press on the cell's centre: a locked cell
    // swallows it.
    void doAction(const QString& action) override
    {
        if (action == pressAction() && board_) {
            board_->pressCell(index_);
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<BoardPicture> board_;
    const int index_;
};

class AccessibleBoard final : public QAccessibleWidget
{
public:
    explicit AccessibleBoard(BoardPicture* board) : QAccessibleWidget(board, QAccessible::Grouping)
    {
    }

    ~AccessibleBoard() override
    {
        for (const QAccessible::Id id : cells_) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const auto seat = SeatOf(*boardPicture());
            return seat ? FromUtf8(CellWords::Board(seat->board)) : QString();
        }
        return QAccessibleWidget::text(t);
    }

    // The 36 cells and nothing else (the focus frame is no part of the board).
    int childCount() const override { return CellsPerBoard; }

    // A cell's interface is made when it is first asked for, and lasts as
    // long as the board's.
    QAccessibleInterface* child(int child) const override
    {
        if (child < 0 || child >= CellsPerBoard) {
            return nullptr;
        }
        const int index = InReadingOrder(child);
        QAccessible::Id& id = cells_[index];
        if (id == 0) {
            id =
                QAccessible::registerAccessibleInterface(new AccessibleCell(boardPicture(), index));
        }
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* cell = dynamic_cast<const AccessibleCell*>(child);
        if (cell == nullptr || cell->board() != boardPicture()) {
            return -1;
        }
        return ReadingPosition(cell->index());
    }

    // The cell drawn at that point of the screen: on a seam, the later one.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = boardPicture()->mapFromGlobal(QPoint(x, y));
        for (int index = CellsPerBoard - 1; index >= 0; --index) {
            if (BoardPicture::cellRect(index).contains(at)) {
                return child(ReadingPosition(index));
            }
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const BoardPicture* board = boardPicture();
        if (!board->hasFocus()) {
            return nullptr;
        }
        return child(ReadingPosition(board->focusedCell()));
    }

    QStringList actionNames() const override { return {}; }

private:
    BoardPicture* boardPicture() const { return static_cast<BoardPicture*>(widget()); }

    mutable std::array<QAccessible::Id, CellsPerBoard> cells_{};
};

QAccessibleInterface* CellInterface(BoardPicture& board, int index)
{
    QAccessibleInterface* boardInterface = QAccessible::queryAccessibleInterface(&board);
    return boardInterface != nullptr ? boardInterface->child(ReadingPosition(index)) : nullptr;
}

constexpr char AnnouncedText[] = "zanporuAnnouncedText";
constexpr char AnnouncePending[] = "zanporuAnnouncePending";
constexpr char WatchedForActivation[] = "zanporuWatchedForActivation";

// The text of a message label, if it is not empty and not the text last
// offered to screen readers; it counts as offered from now on.
QString TakeNewText(QLabel* label)
{
    const QString text = label->text();
    if (text == label->property(AnnouncedText).toString()) {
        return {};
    }
    label->setProperty(AnnouncedText, text);
    return text;
}

// What the window says after a press on a board: a notification that only
// screen readers find. Its widget is never shown, so it is never drawn, takes
// no focus and has no place on the screen; its name is the last thing said.
class AccessibleAnnouncer final : public QAccessibleWidget
{
public:
    explicit AccessibleAnnouncer(QWidget* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? text_ : QString();
    }
    QRect rect() const override { return {}; }

    // Present for as long as its window is, though never shown.
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !widget()->window()->isVisible();
        return s;
    }

    // Says the text: its name is the last thing said.
    void announce(const QString& text)
    {
        text_ = text;
        QAccessibleEvent shown(widget(), QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

private:
    QString text_;
};

const QLatin1String AnnouncerName("Announcer");

// The announcer of a window, while a screen reader listens: else no press
// needs to be put into words.
AccessibleAnnouncer* AnnouncerOf(const QWidget* window)
{
    if (!QAccessible::isActive()) {
        return nullptr;
    }
    auto* announcer = window->findChild<QWidget*>(AnnouncerName, Qt::FindDirectChildrenOnly);
    return announcer != nullptr ? dynamic_cast<AccessibleAnnouncer*>(
                                      QAccessible::queryAccessibleInterface(announcer))
                                : nullptr;
}

// A message label: a notification whose name is its text, so that a screen
// reader speaks it when it is shown anew.
class AccessibleMessage final : public QAccessibleWidget
{
public:
    explicit AccessibleMessage(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

class AccessibleDialog final : public QAccessibleWidget
{
public:
    explicit AccessibleDialog(QWidget* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = widget()->isModal();
        return s;
    }
};

bool IsMessageLabel(const QLabel& label)
{
    return qobject_cast<const Form1*>(label.parentWidget()) != nullptr &&
           (label.objectName() == QLatin1String("Label_L") ||
            label.objectName() == QLatin1String("Label_R"));
}

QAccessibleInterface* Factory(const QString& key, QObject* object)
{
    if (key == QLatin1String("Form1")) {
        // A top-level window is a frame on the bus, named by its caption.
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    if (key == QLatin1String("BoardPicture")) {
        return new AccessibleBoard(static_cast<BoardPicture*>(object));
    }
    if (key == QLatin1String("Dialog")) {
        return new AccessibleDialog(static_cast<QWidget*>(object));
    }
    if (key == QLatin1String("QWidget") && object->objectName() == AnnouncerName &&
        qobject_cast<const Form1*>(object->parent()) != nullptr) {
        return new AccessibleAnnouncer(static_cast<QWidget*>(object));
    }
    if (key == QLatin1String("QLabel")) {
        auto* label = static_cast<QLabel*>(object);
        if (IsMessageLabel(*label)) {
            return new AccessibleMessage(label);
        }
    }
    return nullptr;
}

void Announce(QLabel* label)
{
    label->setProperty(AnnouncePending, false);
    if (TakeNewText(label).isEmpty()) {
        return;
    }
    // A notification that shows is what screen readers speak unasked; a
    // name change of a label they leave for the user to look up.
    QAccessibleEvent shown(label, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

// Screen readers take no notice of a window before it is active, so the
// messages that stand in it when it first comes up are offered once more
// when it first becomes active, after the focus it opens with.
class FirstActivation final : public QObject
{
public:
    explicit FirstActivation(QWidget* window) : QObject(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate) {
            return false;
        }
        const auto labels = watched->findChildren<QLabel*>();
        // Twice round the event loop: the window's focus is reported first.
        QTimer::singleShot(0, watched, [watched, labels] {
            QTimer::singleShot(0, watched, [labels] {
                for (QLabel* label : labels) {
                    if (IsMessageLabel(*label)) {
                        label->setProperty(AnnouncedText, QVariant());
                        Announce(label);
                    }
                }
            });
        });
        watched->removeEventFilter(this);
        deleteLater();
        return false;
    }
};

} // namespace

namespace Accessibility {

void Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void MessageChanged(QLabel* label)
{
    // One press may write a label several times; only its last text is seen,
    // and only that is spoken.
    if (label->property(AnnouncePending).toBool()) {
        return;
    }
    label->setProperty(AnnouncePending, true);
    QTimer::singleShot(0, label, [label] { Announce(label); });
    QWidget* window = label->window();
    if (window != label && !window->property(WatchedForActivation).toBool()) {
        window->setProperty(WatchedForActivation, true);
        new FirstActivation(window);
    }
}

void CellChanged(BoardPicture& board, int index)
{
    if (QAccessibleInterface* cell = CellInterface(board, index)) {
        QAccessibleEvent changed(cell, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void AvailabilityChanged(BoardPicture& board, int index)
{
    if (!QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* cell = CellInterface(board, index)) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(cell, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void CellFocused(BoardPicture& board, int index)
{
    // The board itself is reported focused after its focus-in event; the cell
    // follows once that is done, so that it is the last word.
    QTimer::singleShot(0, &board, [board = &board, index] {
        if (!board->hasFocus() || board->focusedCell() != index) {
            return;
        }
        if (QAccessibleInterface* cell = CellInterface(*board, index)) {
            QAccessibleEvent focused(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&focused);
        }
    });
}

void AddAnnouncer(QWidget& window)
{
    auto* announcer = new QWidget(&window);
    announcer->setObjectName(AnnouncerName);
    announcer->setFocusPolicy(Qt::NoFocus);
    announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
    announcer->setGeometry(0, 0, 0, 0);
    announcer->hide();
}

// The messages the press changed are spoken as part of it, and so not again
// on their own.
void PressHeard(QWidget& window, const std::string& cells, const QList<QLabel*>& changedLabels)
{
    AccessibleAnnouncer* announcer = AnnouncerOf(&window);
    if (announcer == nullptr) {
        return;
    }
    QString text = QString::fromStdString(cells);
    for (QLabel* label : changedLabels) {
        const QString message = TakeNewText(label);
        if (!message.isEmpty()) {
            text += QLatin1Char('\n') + message;
        }
    }
    announcer->announce(text);
}

} // namespace Accessibility
