#pragma once

#include <QIcon>

// The fish as the window's icon: the 32 x 32 icon itself, and the same fish
// drawn at the other sizes of the desktop's icon theme, so that a task
// switcher or a dense screen can take a sharp one instead of enlarging it.
QIcon FishIcon();

// The fish at the title-bar sizes alone, 32 x 32 first and the smaller ones.
// The large sizes are about a third of a megabyte for the window system: a
// window that starts with this one shows its first frame sooner and is given
// FishIcon() once that frame is painted.
QIcon SmallFishIcon();
