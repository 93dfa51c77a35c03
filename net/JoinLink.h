#pragma once

#include "RemoteSession.h"

#include <QHostAddress>
#include <QString>

#include <optional>

// The link a host hands to its guest: http://<address>:<port>/#k=<token>. The
// token rides in the fragment, which a browser never sends to the server, so
// no request of the page holds it; the guest sends it in its hello.
struct JoinLink
{
    QString host; // an address or a name, IPv6 without its brackets
    quint16 port = 0;
    RemoteSession::Token token{};

    // http://host:port, the page's origin: the host accepts sockets from it alone.
    QString Origin() const;
    QString WebSocketUrl() const;
    QString Text() const;
};

// Why a link was turned away, for the sentence that says so.
enum class LinkFault
{
    None,
    Scheme, // not http://
    Host,   // no host, or not one
    Port,   // no port, or not 1-65535
    Path,   // something between the port and the fragment other than "/"
    Token,  // no #k= with 32 lowercase hex digits
};

struct ParsedLink
{
    std::optional<JoinLink> link;
    LinkFault fault = LinkFault::None;
};

ParsedLink ParseJoinLink(const QString& text);
JoinLink LinkFor(const QHostAddress& address, quint16 port, const RemoteSession::Token& token);

// Where a host listens when no address is named: the first address of the
// machine that is not loopback, private ones first (RFC 1918, unique-local
// IPv6, then link-local), in the order the system lists them within each kind.
// A null address when there is none.
QHostAddress ChooseHostAddress(const QList<QHostAddress>& addresses);
// The addresses of the machine's interfaces that are up, loopback left out.
QList<QHostAddress> MachineAddresses();
