#pragma once

#include <QList>

#include <string>

class BoardPicture;
class QLabel;
class QWidget;

// What a screen reader finds in the window: the boards and their cells, each
// cell named for its board and square, telling what it shows, pressable and
// unavailable where a press would change nothing;
// the two message labels as notifications, spoken whenever their text
// changes; after every press on a board, one notification that tells what the
// press did; the settings dialog as a modal dialog.
namespace Accessibility {

// Puts the window's own accessible interfaces in place. Call it before the
// window is built; calling it again does nothing.
void Install();

// The text of a message label has changed. Once the event that changed it is
// handled, its final text is offered to screen readers, unless it is empty or
// the same as the text last offered; after a press that changed cells, as part
// of what the press is heard to have done (PressHeard).
void MessageChanged(QLabel* label);

// A cell now shows another picture than before.
void CellChanged(BoardPicture& board, int index);

// The keyboard focus of a board has moved onto this cell.
void CellFocused(BoardPicture& board, int index);

// Gives the window the notification that tells what each press on one of its
// boards did: screen readers find it as a child of the window, the eye never
// sees it.
void AddAnnouncer(QWidget& window);

// Whether a press on the cell would change anything has changed: a cell that
// takes no press is reported unavailable.
void AvailabilityChanged(BoardPicture& board, int index);

// A press on a board has been shown. A screen reader hears in one piece what
// a sighted player takes in at a glance: the cells the press changed, in the
// words the match gives them, and then the new texts of the labels it
// changed, in that order. A press that changes no cell leaves the messages to
// speak for themselves, as they do outside presses.
void PressHeard(QWidget& window, const std::string& cells, const QList<QLabel*>& changedLabels);

} // namespace Accessibility
