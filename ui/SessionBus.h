#pragma once

// With no session bus address, the D-Bus library would autolaunch a bus
// daemon for the accessibility bridge, one that outlives the game and writes
// under the home folder. Called before the application object exists, this
// tells the library that there is no bus instead. A bus named in the
// environment, or the user bus in the runtime folder, is left to be used.
void KeepSessionBusFromAutolaunching();
