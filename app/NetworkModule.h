#pragma once

#include <optional>

class Match;
class QWidget;

// The game against another device, built as a shared module of its own that
// the program loads only when its command line asks for more than a plain
// game (NetworkLoader): everything that needs Qt Network, Qt WebSockets or
// libqrencode lives there, so a plain game maps none of them. The module
// makes one object of this class through its one exported function.
//
// The module's calls into the game land on the program's own copy of it (the
// program exports its symbols), so both share one language, one match and one
// set of globals.
class NetworkModule
{
public:
    virtual ~NetworkModule() = default;

    // The whole command line, read before anything starts: the status to end
    // the program with (--help, --version, an argument refused, a host
    // without the page's files), or nothing when the game is to start.
    virtual std::optional<int> ReadCommandLine(int argc, char* argv[]) = 0;
    // The game the command line asked for on the main window's match; false,
    // with the sentence why on stderr, where it cannot begin.
    virtual bool Start(Match& match) = 0;
    // The host's link window, beside the main window once that shows.
    virtual void ShowBeside(const QWidget& window) = 0;
    // Ends the game against the other device while the match still exists.
    virtual void End() = 0;
};

// The module's one exported function, which the program looks up by this
// name. Its number goes up whenever the class above changes, so that a module
// of another build is refused instead of called.
#define ZANPORU_NETWORK_MODULE_ENTRY "zanporu_network_module_1"
extern "C" NetworkModule* zanporu_network_module_1();
