/*
 * Writes and reads the link that leads a guest to a host, and picks the address such a link can
 * carry. MachineAddresses gathers candidates, ChooseHostAddress ranks them through KindOf, and
 * LinkFor puts the chosen address, port and token together. Text then writes the link out, and
 * ParseJoinLink takes such a text apart again, naming the first fault it meets.
 */
#include "JoinLink.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

QString Authority(const QString& host, quint16 port)
{
    // Only an IPv6 address holds a colon; without brackets its last group could not be told from
    // the port.
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

// 0 for RFC 1918, 1 unique-local, 2 and 3 link-local (IPv4 before IPv6),
// 4 any other address; loopback is never offered.
int KindOf(const QHostAddress& address)
{
    static const std::pair<QHostAddress, int> private4[] = {
        {QHostAddress(QStringLiteral("10.0.0.0")), 8},
        {QHostAddress(QStringLiteral("172.16.0.0")), 12},
        {QHostAddress(QStringLiteral("192.168.0.0")), 16},
    };
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        for (const auto& [subnet, length] : private4) {
            if (address.isInSubnet(subnet, length)) {
                return 0;
            }
        }
        return address.isLinkLocal() ? 2 : 4;
    }
    if (address.isUniqueLocalUnicast()) {
        return 1;
    }
    return address.isLinkLocal() ? 3 : 4;
}

} // namespace

QString JoinLink::Origin() const
{
    return QStringLiteral("http://") + Authority(host, port);
}

QString JoinLink::WebSocketUrl() const
{
    return QStringLiteral("ws://") + Authority(host, port) + QStringLiteral("/ws");
}

QString JoinLink::Text() const
{
    return Origin() + QStringLiteral("/#k=") + QString::fromStdString(HexOf(token));
}

// The checks run from left to right through the link, so a text with several faults reports the
// leftmost one it fails on.
ParsedLink ParseJoinLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"http") {
        return {std::nullopt, LinkFault::Scheme};
    }
    const QString host = url.host();
    if (host.isEmpty() || !url.userInfo().isEmpty()) {
        return {std::nullopt, LinkFault::Host};
    }
    // QUrl gives -1 when no port is written, so a link that leaves it out is refused rather than
    // taken as port 80.
    const int port = url.port();
    if (port < 1 || port > 65535) {
        return {std::nullopt, LinkFault::Port};
    }
    if (url.path() != u"/" || url.hasQuery()) {
        return {std::nullopt, LinkFault::Path};
    }
    static const QRegularExpression tokenForm(QStringLiteral("^k=([0-9a-f]{32})$"));
    const QRegularExpressionMatch match = tokenForm.match(url.fragment(QUrl::FullyEncoded));
    if (!url.hasFragment() || !match.hasMatch()) {
        return {std::nullopt, LinkFault::Token};
    }
    JoinLink link;
    link.host = host;
    link.port = static_cast<quint16>(port);
    // The pattern has already fixed the length and the digits, so the result of the conversion is
    // not looked at.
    BytesOfHex(match.captured(1).toStdString(), link.token);
    return {link, LinkFault::None};
}

JoinLink LinkFor(const QHostAddress& address, quint16 port, const RemoteSession::Token& token)
{
    QHostAddress bare = address;
    bare.setScopeId(QString()); // a browser takes no zone in a link
    return {bare.toString(), port, token};
}

QHostAddress ChooseHostAddress(const QList<QHostAddress>& addresses)
{
    QList<QHostAddress> offered;
    // The two "any" addresses stand for every interface, so a guest could not connect to them from
    // a link.
    std::copy_if(addresses.begin(), addresses.end(), std::back_inserter(offered),
                 [](const QHostAddress& address) {
                     return !address.isNull() && !address.isLoopback() && !address.isMulticast() &&
                            address != QHostAddress::AnyIPv4 && address != QHostAddress::AnyIPv6;
                 });
    // Stability keeps the system's order within a kind: kinds 4, 2, 0, 0 yield the first of the
    // two zeros.
    std::stable_sort(
        offered.begin(), offered.end(),
        [](const QHostAddress& a, const QHostAddress& b) { return KindOf(a) < KindOf(b); });
    return offered.isEmpty() ? QHostAddress() : offered.front();
}

QList<QHostAddress> MachineAddresses()
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        // An interface can be enabled and still have no working connection, so both flags are
        // required.
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : face.addressEntries()) {
            if (!entry.ip().isLoopback()) {
                addresses.append(entry.ip());
            }
        }
    }
    return addresses;
}
