#pragma once

#include <cstdint>

// The opponent of the games that follow: 0 against the computer, 1 two people
// at one screen. Every start of the program and every opening of the settings
// dialog puts it back to 0; a new game always follows a change.
extern std::int16_t TwoPlayerMode;
