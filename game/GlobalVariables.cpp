/*
 * Defines the one mode variable that the game's rules read.
 */
#include "GlobalVariables.h"

std::int16_t TwoPlayerMode = 0;
