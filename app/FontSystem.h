#pragma once

#include "SideThread.h"

// The first font the program asks for has fontconfig read its configuration
// and the caches of every installed font: about a third of the work before the
// first frame (25 of 84 million instructions, counted). Done first thing, on a
// side thread, it is over while the application connects to the display.
namespace FontSystem {

SideThread<void> StartLoading();

} // namespace FontSystem
