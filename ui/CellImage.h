#pragma once

class ScaledPicture;

// One 41 x 41 cell image of a board, as its board draws it. It shows one of
// the window's shared pictures or nothing, and looks the same locked or not.
// Locked, it swallows every press on its square; unlocked, presses on it
// reach the board.
struct CellImage
{
    // Not a copy: the very picture the window holds, or nothing.
    const ScaledPicture* picture = nullptr;
    // Blank and unlocked at first, as the match keeps every cell before the
    // game's load sets them.
    bool locked = false;
};
