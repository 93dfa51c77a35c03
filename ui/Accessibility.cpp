#include "Accessibility.h"

#include "BoardPicture.h"
#include "CellImage.h"
#include "Form1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTimer>

namespace {

// A cell is called by its board, then the column letter and the row digit, as
// the board's margins label them: "左 A1" .. "右 F6".
QString BoardName(const BoardPicture& board)
{
    const auto* form = qobject_cast<const Form1*>(board.window());
    if (form == nullptr) {
        return {};
    }
    return form->board(BoardId::Board1) == &board ? QStringLiteral("左") : QStringLiteral("右");
}

QString SquareName(int index)
{
    return QStringLiteral("%1%2").arg(QChar(u'A' + ColumnOf(index))).arg(RowOf(index) + 1);
}

// What a cell shows, in words: exactly the picture on the screen.
QString PictureName(const CellImage& cell)
{
    const auto* form = qobject_cast<const Form1*>(cell.window());
    if (cell.picture() != nullptr && form != nullptr) {
        if (cell.picture() == form->sharedPicture(CellPicture::Ship)) {
            return QStringLiteral("戦艦");
        }
        if (cell.picture() == form->sharedPicture(CellPicture::Hit)) {
            return QStringLiteral("撃沈");
        }
        if (cell.picture() == form->sharedPicture(CellPicture::Miss)) {
            return QStringLiteral("外れ");
        }
    }
    return QStringLiteral("なし");
}

BoardPicture* BoardOf(const CellImage& cell)
{
    return qobject_cast<BoardPicture*>(cell.parentWidget());
}

int IndexOf(const BoardPicture& board, const CellImage& cell)
{
    for (int i = 0; i < CellsPerBoard; ++i) {
        if (board.cell(i) == &cell) {
            return i;
        }
    }
    return -1;
}

// Screen readers walk a board row by row, as it is read: A1, B1, .. F1, A2.
int ChildOf(int index)
{
    return RowOf(index) * BoardColumns + ColumnOf(index);
}

int IndexOfChild(int child)
{
    return CellIndex(child % BoardColumns, child / BoardColumns);
}

class AccessibleCell final : public QAccessibleWidget
{
public:
    explicit AccessibleCell(CellImage* cell) : QAccessibleWidget(cell, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        const CellImage& cell = *cellImage();
        const BoardPicture* board = BoardOf(cell);
        switch (t) {
        case QAccessible::Name:
            if (board != nullptr) {
                const QString prefix = BoardName(*board);
                const QString square = SquareName(IndexOf(*board, cell));
                return prefix.isEmpty() ? square : prefix + QLatin1Char(' ') + square;
            }
            return {};
        case QAccessible::Description:
            return PictureName(cell);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const CellImage& cell = *cellImage();
        const BoardPicture* board = BoardOf(cell);
        s.focusable = true;
        s.focused =
            board != nullptr && board->hasFocus() && board->cell(board->focusedCell()) == &cell;
        return s;
    }

    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }

    // The same as a left-button press on the cell's centre: a locked cell
    // swallows it.
    void doAction(const QString& action) override
    {
        CellImage& cell = *cellImage();
        BoardPicture* board = BoardOf(cell);
        if (action == QAccessibleActionInterface::pressAction() && board != nullptr) {
            board->pressCell(IndexOf(*board, cell));
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    CellImage* cellImage() const { return static_cast<CellImage*>(widget()); }
};

class AccessibleBoard final : public QAccessibleWidget
{
public:
    explicit AccessibleBoard(BoardPicture* board) : QAccessibleWidget(board, QAccessible::Grouping)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return BoardName(*boardPicture());
        }
        return QAccessibleWidget::text(t);
    }

    // The 36 cells and nothing else (the focus frame is no part of the board).
    int childCount() const override { return CellsPerBoard; }

    QAccessibleInterface* child(int child) const override
    {
        if (child < 0 || child >= CellsPerBoard) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(boardPicture()->cell(IndexOfChild(child)));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr) {
            return -1;
        }
        const auto* cell = qobject_cast<const CellImage*>(child->object());
        const int index = cell != nullptr ? IndexOf(*boardPicture(), *cell) : -1;
        return index < 0 ? -1 : ChildOf(index);
    }

    QAccessibleInterface* focusChild() const override
    {
        const BoardPicture* board = boardPicture();
        if (!board->hasFocus()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(board->cell(board->focusedCell()));
    }

    QStringList actionNames() const override { return {}; }

private:
    BoardPicture* boardPicture() const { return static_cast<BoardPicture*>(widget()); }
};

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
    if (key == QLatin1String("CellImage")) {
        return new AccessibleCell(static_cast<CellImage*>(object));
    }
    if (key == QLatin1String("BoardPicture")) {
        return new AccessibleBoard(static_cast<BoardPicture*>(object));
    }
    if (key == QLatin1String("Dialog")) {
        return new AccessibleDialog(static_cast<QWidget*>(object));
    }
    if (key == QLatin1String("QLabel")) {
        auto* label = static_cast<QLabel*>(object);
        if (IsMessageLabel(*label)) {
            return new AccessibleMessage(label);
        }
    }
    return nullptr;
}

constexpr char AnnouncedText[] = "zanporuAnnouncedText";
constexpr char AnnouncePending[] = "zanporuAnnouncePending";
constexpr char WatchedForActivation[] = "zanporuWatchedForActivation";

void Announce(QLabel* label)
{
    label->setProperty(AnnouncePending, false);
    const QString text = label->text();
    if (text == label->property(AnnouncedText).toString()) {
        return;
    }
    label->setProperty(AnnouncedText, text);
    if (text.isEmpty()) {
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

void CellChanged(CellImage* cell)
{
    QAccessibleEvent changed(cell, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void CellFocused(CellImage* cell)
{
    // The board itself is reported focused after its focus-in event; the cell
    // follows once that is done, so that it is the last word.
    QTimer::singleShot(0, cell, [cell] {
        const BoardPicture* board = BoardOf(*cell);
        if (board == nullptr || !board->hasFocus() || board->cell(board->focusedCell()) != cell) {
            return;
        }
        QAccessibleEvent focused(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    });
}

} // namespace Accessibility
