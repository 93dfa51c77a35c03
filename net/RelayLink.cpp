/*
 * Writes and reads the links to a game through a relay, and checks the bare site address a host
 * may name. Both parsers pass the part before the fragment to SiteFault and reduce it to an origin
 * with OriginOf. ParseRelayLink then splits the fragment into three values and converts each with
 * ReadHex, so a link is returned only when all of them are well formed.
 */
#include "RelayLink.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

QString Hex(std::span<const std::uint8_t> bytes)
{
    return QString::fromStdString(HexOf(bytes));
}

// The origin of a URL that has been checked to be one of a site, as a
// browser writes it: without the scheme's own port.
QString OriginOf(const QUrl& url)
{
    // The port is dropped only when it is the scheme's own: 443 vanishes from an https site but
    // stays on an http one.
    const int defaultPort = url.scheme() == u"https" ? 443 : 80;
    const int port = url.port(defaultPort);
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                        QUrl::RemoveUserInfo | QUrl::RemovePort)
               .toString(QUrl::FullyEncoded) +
           (port == defaultPort ? QString() : u':' + QString::number(port));
}

// Everything of the URL before its fragment, as a site: the fault, if any.
RelayLinkFault SiteFault(const QUrl& url)
{
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        return RelayLinkFault::Scheme;
    }
    if (url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return RelayLinkFault::Host;
    }
    // A port left out reads as -1 and passes, since the scheme's default then applies.
    if (url.port() == 0) {
        return RelayLinkFault::Port;
    }
    // An empty path is let through for ParseRelaySite; ParseRelayLink insists on "/" itself.
    if ((!url.path().isEmpty() && url.path() != u"/") || url.hasQuery()) {
        return RelayLinkFault::Path;
    }
    return RelayLinkFault::None;
}

// The array's size sets the length wanted: 16 bytes need exactly 32 digits. The pattern alone
// would accept an empty text, and it is what refuses capitals.
template <std::size_t N> bool ReadHex(const QString& text, std::array<std::uint8_t, N>& bytes)
{
    static const QRegularExpression lowerHex(QStringLiteral("^[0-9a-f]*$"));
    return text.size() == static_cast<qsizetype>(2 * N) && lowerHex.match(text).hasMatch() &&
           BytesOfHex(text.toStdString(), bytes);
}

} // namespace

QString RelayLink::WebSocketUrl() const
{
    // The site has no path or fragment of its own, so only the room is added here; the token and
    // key stay out of the URL.
    QUrl url(site);
    url.setScheme(url.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ws"));
    url.setQuery(QStringLiteral("room=") + Hex(room));
    return url.toString(QUrl::FullyEncoded);
}

QString RelayLink::JoinLine() const
{
    return QStringLiteral("zp1 0 join ") + Hex(token);
}

// The site ends without a slash, so the one added here gives the path that ParseRelayLink
// requires.
QString RelayLink::Text() const
{
    return site + QStringLiteral("/#r=") + Hex(room) + QStringLiteral("&k=") + Hex(token) +
           QStringLiteral("&s=") + Hex(key);
}

ParsedRelayLink ParseRelayLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (const RelayLinkFault fault = SiteFault(url); fault != RelayLinkFault::None) {
        return {std::nullopt, fault};
    }
    if (url.path() != u"/" || !url.hasFragment()) {
        return {std::nullopt, url.path() != u"/" ? RelayLinkFault::Path : RelayLinkFault::Fragment};
    }
    // r, k and s once each, in any order, and nothing else.
    QString values[3];
    // Kept apart from the values because "r=" counts as present though its value is empty; it is
    // refused later as a bad room, not as a bad fragment.
    bool seen[3] = {};
    static const QString names[3] = {QStringLiteral("r"), QStringLiteral("k"), QStringLiteral("s")};
    for (const QString& pair : url.fragment(QUrl::FullyEncoded).split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        const auto known = std::find(std::begin(names), std::end(names), pair.left(equals));
        // The test for a missing "=" is needed because left(-1) returns the whole piece, so a bare
        // "r" would pass as a known name. A stray "&" leaves an empty piece, which is refused here
        // as well.
        if (equals < 0 || known == std::end(names) || seen[known - std::begin(names)]) {
            return {std::nullopt, RelayLinkFault::Fragment};
        }
        seen[known - std::begin(names)] = true;
        values[known - std::begin(names)] = pair.mid(equals + 1);
    }
    if (!seen[0] || !seen[1] || !seen[2]) {
        return {std::nullopt, RelayLinkFault::Fragment};
    }
    RelayLink link;
    link.site = OriginOf(url);
    if (!ReadHex(values[0], link.room)) {
        return {std::nullopt, RelayLinkFault::Room};
    }
    if (!ReadHex(values[1], link.token)) {
        return {std::nullopt, RelayLinkFault::Token};
    }
    if (!ReadHex(values[2], link.key)) {
        return {std::nullopt, RelayLinkFault::Key};
    }
    return {link, RelayLinkFault::None};
}

ParsedRelaySite ParseRelaySite(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    RelayLinkFault fault = SiteFault(url);
    // A site is only an origin, so a full game link pasted in its place is turned away.
    if (fault == RelayLinkFault::None && url.hasFragment()) {
        fault = RelayLinkFault::Path;
    }
    return {fault == RelayLinkFault::None ? OriginOf(url) : QString(), fault};
}
