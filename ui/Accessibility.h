#pragma once

class BoardPicture;
class QLabel;

// What a screen reader finds in the window: the boards and their cells, each
// cell named for its board and square, telling what it shows and pressable;
// the two message labels as notifications, spoken whenever their text
// changes; the settings dialog as a modal dialog.
namespace Accessibility {

// Puts the window's own accessible interfaces in place. Call it before the
// window is built; calling it again does nothing.
void Install();

// The text of a message label has changed. Once the event that changed it is
// handled, its final text is offered to screen readers, unless it is empty or
// the same as the text last offered.
void MessageChanged(QLabel* label);

// A cell now shows another picture.
void CellChanged(BoardPicture& board, int index);

// The keyboard focus of a board has moved onto this cell.
void CellFocused(BoardPicture& board, int index);

} // namespace Accessibility
