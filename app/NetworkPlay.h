#pragma once

#include "CommandLine.h"
#include "GuestClient.h"
#include "HostServer.h"
#include "HostWindow.h"
#include "QtSha256.h"
#include "RematchOffer.h"
#include "SystemRandomBytes.h"

#include <memory>

class Match;
class QWidget;

// The game against another device the command line asked for, on the main
// window's match: the host's port with its link window, or the guest's
// connection. Nothing of the network exists without --host or --join.
class NetworkPlay
{
public:
    // Whether a host would have the page's files to serve; the sentence why
    // not on stderr. Asked before anything starts, display or window.
    static bool CanHost(const CommandLine::NetworkGame& asked);

    // False, with the sentence why on stderr, where the host cannot open.
    bool Start(const CommandLine::NetworkGame& asked, Match& match);
    // The host's link window, beside the main window once that shows; the
    // rematch window goes there too once a game is over.
    void ShowBeside(const QWidget& window);

private:
    bool Offer(const QHostAddress& address);

    SystemRandomBytes random_;
    QtSha256 sha256_;
    Match* match_ = nullptr;
    HostOptions options_;
    // Between the transport and the match, so it outlives both transports.
    std::unique_ptr<RematchOffer> rematch_;
    std::unique_ptr<HostServer> host_;
    std::unique_ptr<HostWindow> hostWindow_;
    std::unique_ptr<GuestClient> guest_;
};
