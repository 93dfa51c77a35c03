#pragma once

#include <QIcon>

// The fish as the window's icon: the 32 x 32 icon itself, and the same fish
// drawn at the other sizes of the desktop's icon theme, so that a task
// switcher or a dense screen can take a sharp one instead of enlarging it.
QIcon FishIcon();
