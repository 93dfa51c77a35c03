#pragma once

#include <optional>

// The program's own options, read before the application object exists, so
// that they need no display and cost the start nothing: --help prints the
// usage and --version the version, both on stdout with status 0. Every other
// argument must be one of Qt's own options (-platform NAME, -display NAME,
// -style NAME, ...), which the application object takes; "--" ends the
// options, and as the game takes no file or other argument, nothing may follow
// it. Anything else is refused with one sentence and the usage on stderr,
// status 2.
namespace CommandLine {

// The status to end the program with, or nothing when the game is to start.
std::optional<int> Answer(int argc, char* argv[]);

} // namespace CommandLine
