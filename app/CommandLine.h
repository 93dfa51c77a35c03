#pragma once

#include "JoinLink.h"
#include "RelayLink.h"

#include <QHostAddress>
#include <QString>

#include <optional>

// The program's own options, read before the application object exists, so
// that they need no display and cost the start nothing: --help prints the
// usage and --version the version, both on stdout with status 0. Every other
// argument must be one of Qt's own options (-platform NAME, -display NAME,
// -style NAME, ...), which the application object takes; "--" ends the
// options, and as the game takes no file or other argument, nothing may follow
// it. Anything else is refused with one sentence and the usage on stderr,
// status 2.
//
// A game against another device: --host offers one (--address ADDR and
// --site DIR go with it alone), --join LINK joins one; never both. With
// --relay URL the host makes a room on the relay of that site instead of
// listening itself, so --address and --site have nothing to do with it. An
// address, a site or a link that is none is refused the same way.
namespace CommandLine {

struct NetworkGame
{
    enum class Role
    {
        None,
        Host,
        Join,
    };
    Role role = Role::None;
    QHostAddress address; // null: the machine's first private one
    QString siteFolder;   // empty: the one installed
    JoinLink link;
    // Through a relay: the site the host makes its room at, or the link
    // the guest joins by.
    QString relaySite;
    std::optional<RelayLink> relayLink;

    bool ThroughRelay() const { return !relaySite.isEmpty() || relayLink.has_value(); }
};

// The status to end the program with, or nothing when the game is to start,
// with the game against another device it is to start with, if any.
std::optional<int> Answer(int argc, char* argv[], NetworkGame& network);

} // namespace CommandLine
