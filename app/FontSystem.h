#pragma once

#include "SideThread.h"

// The first font the program asks for has fontconfig read its configuration
// and the caches of every installed font: a large part of the work before the
// first frame (measured: docs/figures.md). Done first thing, on a side thread,
// it is over while the application connects to the display.
namespace FontSystem {

SideThread<void> StartLoading();

} // namespace FontSystem
