/*
 * Takes TCP connections on one port, answers plain requests from the site folder and passes text
 * lines between the two members of a room. A connection goes from TakeConnection through Answer to
 * the socket server and TakeSocket; its first line goes to Join, and once it is seated its lines
 * go straight to the other seat. members_ holds the sockets still in play and rooms_ their seats,
 * each referring to the other, so Leave must run before a socket is erased from members_. Two
 * timers clear out idle rooms and silent sockets, and Stop ends in the stopped signal.
 */
#include "RelayServer.h"

#include "HttpExchange.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The longest line the game's protocol allows; Qt would take about 2 GiB.
constexpr int MaxLineBytes = 4096;

// Members compare the whole line with their own copy of this text, so both must change together.
const QString PairedLine = QStringLiteral("zp1 0 paired");

bool IsHex32(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(text).hasMatch();
}

// Equal digests, in a time that does not tell how much of them agrees.
bool SameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
}

} // namespace

RelayServer::RelayServer(const RelayOptions& options, QObject* parent)
    : QObject(parent), options_(options), site_(options.siteFolder), tcp_(new QTcpServer(this)),
      sockets_(new QWebSocketServer(QStringLiteral("zanporu-relay"),
                                    QWebSocketServer::NonSecureMode, this))
{
    // The socket server does not listen itself; it gets its connections from Answer through
    // handleConnection.
    sockets_->setHandshakeTimeout(options_.handshake);
    connect(tcp_, &QTcpServer::newConnection, this, &RelayServer::TakeConnection);
    connect(sockets_, &QWebSocketServer::newConnection, this, &RelayServer::TakeSocket);
    // A quarter of the default two hours is 30 minutes, which is cut to 60000 ms, so an idle room
    // outlives its limit by about a minute at most. A limit of 20 ms gives 5, raised to 10.
    const auto sweepEvery = std::clamp<RelayOptions::Duration>(
        options_.idleRoom / 4, RelayOptions::Duration(10), RelayOptions::Duration(60000));
    sweep_.setInterval(sweepEvery);
    connect(&sweep_, &QTimer::timeout, this, &RelayServer::Sweep);
    ping_.setInterval(options_.ping);
    connect(&ping_, &QTimer::timeout, this, &RelayServer::KeepAlive);
}

RelayServer::~RelayServer() = default;

bool RelayServer::Start(QString* error)
{
    if (!options_.siteFolder.isEmpty() && !site_.IsUsable()) {
        *error = QStringLiteral("The page's files are not in %1.").arg(options_.siteFolder);
        return false;
    }
    if (!tcp_->listen(options_.address, options_.port)) {
        *error = QStringLiteral("Cannot listen on %1 port %2: %3")
                     .arg(options_.address.toString())
                     .arg(options_.port)
                     .arg(tcp_->errorString());
        return false;
    }
    sweep_.start();
    ping_.start();
    return true;
}

quint16 RelayServer::Port() const
{
    return tcp_->serverPort();
}

void RelayServer::Stop()
{
    if (stopping_) {
        return;
    }
    // Set first: a socket that finishes its handshake later is sent away by TakeSocket, and the
    // last one to close calls FinishStop.
    stopping_ = true;
    tcp_->close();
    sweep_.stop();
    ping_.stop();
    // Requests for files are cut short; the connections the socket server
    // took over stay children of the port but are closed as sockets below.
    for (QTcpSocket* socket : tcp_->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        if (socket->property("zanporuMember").isNull()) {
            socket->abort();
        }
    }
    // Each socket closes with its close frame answered: the ends then know
    // the relay went away rather than the other side.
    std::vector<QWebSocket*> open;
    for (const auto& [socket, member] : members_) {
        open.push_back(socket);
    }
    // Emptied before the closing: a socket may disconnect at once, and its handler must then find
    // no member or room to update. The pointers were copied into open for the same reason.
    members_.clear();
    rooms_.clear();
    qInfo("Going away: closing %d sockets.", static_cast<int>(open.size()));
    for (QWebSocket* socket : open) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("going away"));
    }
    // One second bounds the wait for the close frames. When no socket is live, the zero timer
    // brings FinishStop from the event loop, after Stop has returned.
    QTimer::singleShot(1000, this, &RelayServer::FinishStop);
    if (liveSockets_ == 0) {
        QTimer::singleShot(0, this, &RelayServer::FinishStop);
    }
}

void RelayServer::FinishStop()
{
    if (!stopped_) {
        stopped_ = true;
        emit stopped();
    }
}

void RelayServer::TakeConnection()
{
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
        if (stopping_ || open_ >= options_.connections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const QString address = socket->peerAddress().toString();
        ++open_;
        ++perAddress_[address];
        // The count follows the connection wherever it goes (the socket
        // server takes it over for a member) and ends with it.
        const auto release = [this, address, counted = std::make_shared<bool>(true)] {
            // Both disconnected and destroyed call this, each through its own copy of the lambda.
            // The flag is shared between the copies and cleared by the first call, so a connection
            // is not subtracted twice.
            if (std::exchange(*counted, false)) {
                --open_;
                if (--perAddress_[address] <= 0) {
                    perAddress_.remove(address);
                }
            }
        };
        connect(socket, &QTcpSocket::disconnected, this, release);
        connect(socket, &QObject::destroyed, this, release);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        AwaitRequestHead(
            socket, options_.handshake,
            [this](QTcpSocket* socket, const QByteArray& head) { Answer(socket, head); });
    }
}

void RelayServer::Answer(QTcpSocket* socket, const QByteArray& head)
{
    const qsizetype end = head.size();
    const std::optional<RequestHead> request = ParseHead(head);
    if (request && request->AsksForSocket()) {
        // Every refusal of a socket comes as its close code, after the
        // handshake, so that the page can say why.
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->setProperty("zanporuMember", true);
        // A line forwarded right after another to the same member would
        // wait for that member's delayed acknowledgement of the first, some
        // 40 ms (measured under load: docs/figures.md).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        sockets_->handleConnection(socket);
        return;
    }
    // The head and the four bytes of the blank line that ends it. The socket path above leaves
    // them unread, because the socket server reads the request itself for its handshake.
    socket->read(end + 4);
    if (!request) {
        Respond(socket, 400, {});
        return;
    }
    const int limit = options_.connectionsPerAddress;
    // This connection is already counted, hence "greater than": with a limit of 16, the
    // seventeenth gets 429.
    if (limit > 0 && perAddress_.value(socket->peerAddress().toString()) > limit) {
        Respond(socket, 429, {});
        return;
    }
    if (options_.siteFolder.isEmpty()) {
        Respond(socket, 404, {});
        return;
    }
    const SiteResponse response =
        site_.Answer({request->method, request->target, request->Header("if-none-match")});
    Respond(socket, response.status, response.headers, response.body);
}

bool RelayServer::OriginAllowed(QWebSocket* socket) const
{
    const QString origin = socket->origin();
    // A browser always names the page that opens a socket; a program that
    // names none is no page of another site using a visitor's browser.
    if (origin.isEmpty()) {
        return true;
    }
    if (!options_.origins.isEmpty()) {
        return options_.origins.contains(origin);
    }
    // Without a list, only a page of the host the socket was asked of.
    const QUrl page(origin);
    // The authority holds host and port, so a page on port 3000 does not pass for a socket asked
    // of port 8080 on the same host. The opaque origin "null" has no scheme and fails.
    return (page.scheme() == u"http" || page.scheme() == u"https") && page.path().isEmpty() &&
           page.authority().compare(socket->requestUrl().authority(), Qt::CaseInsensitive) == 0;
}

void RelayServer::TakeSocket()
{
    while (QWebSocket* socket = sockets_->nextPendingConnection()) {
        // Before a single frame is read.
        socket->setMaxAllowedIncomingFrameSize(MaxLineBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxLineBytes);
        socket->setParent(this);
        // Counted until it disconnects, not until it is dropped, so that Stop also waits for
        // sockets already out of members_.
        ++liveSockets_;
        // The reference holds until the entry is erased, so nothing may use member after a Drop.
        Member& member = members_[socket];
        member.heard.start();
        member.allowance = LineAllowance(options_.burstLines, options_.linesPerSecond);
        member.wanted =
            QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("room")).toLatin1();
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { ReadLine(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
            Drop(socket, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                 QStringLiteral("text lines only"));
        });
        connect(socket, &QWebSocket::pong, this, [this, socket] { Heard(socket); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            Leave(socket);
            members_.erase(socket);
            socket->deleteLater();
            if (--liveSockets_ == 0 && stopping_) {
                FinishStop();
            }
        });

        // Checked only now, with the member entered and the handlers connected, because Drop needs
        // both: it may close the socket at once.
        const int limit = options_.connectionsPerAddress;
        if (stopping_) {
            Drop(socket, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("going away"));
        } else if (!IsHex32(QString::fromLatin1(member.wanted))) {
            Drop(socket, RelayClose::BadRoom, QStringLiteral("no room"));
        } else if (!OriginAllowed(socket)) {
            Drop(socket, RelayClose::Origin, QStringLiteral("origin not allowed"));
        } else if (limit > 0 && perAddress_.value(socket->peerAddress().toString()) > limit) {
            Drop(socket, RelayClose::TooMany, QStringLiteral("too many connections"));
        } else {
            // The socket is the context, so the timer dies with it. A contender has no room yet
            // either: with the default times, one that joins after 4 s is being settled until 6 s,
            // while this fires at 5 s and must let it wait.
            QTimer::singleShot(options_.handshake, socket, [this, socket] {
                const auto found = members_.find(socket);
                if (found != members_.end() && found->second.room.isEmpty() &&
                    rooms_.count(found->second.wanted) != 0 &&
                    rooms_.at(found->second.wanted).contender == socket) {
                    return; // it has joined, and waits for a seat
                }
                if (found != members_.end() && found->second.room.isEmpty()) {
                    Drop(socket, RelayClose::NoJoin, QStringLiteral("no join line"));
                }
            });
        }
    }
}

void RelayServer::KeepAlive()
{
    // A connection that answers nothing for three pings is dead without a
    // word (a phone gone from its network): it would hold its descriptor
    // and its seat until its room expired.
    std::vector<QWebSocket*> dead;
    for (const auto& [socket, member] : members_) {
        // Three pings of 20 s make 60000 ms. This is looked at once a ping, so a dead socket goes
        // within about 80 s.
        if (member.heard.hasExpired(3 * options_.ping.count())) {
            dead.push_back(socket);
        } else {
            socket->ping();
        }
    }
    // A second pass, since erasing would upset the loop above. The socket is aborted rather than
    // closed, because a close would wait for an answer that a dead end cannot give.
    for (QWebSocket* socket : dead) {
        Leave(socket);
        members_.erase(socket);
        qInfo("Closed a socket: silent.");
        socket->abort();
    }
}

void RelayServer::Heard(QWebSocket* socket)
{
    const auto found = members_.find(socket);
    if (found != members_.end()) {
        found->second.heard.restart();
        // SettleContender reads this to tell a live seat from a dead one. ReadLine sets it too, so
        // a line counts as much as a pong.
        found->second.answered = true;
    }
}

void RelayServer::ReadLine(QWebSocket* socket, const QString& text)
{
    const auto found = members_.find(socket);
    if (found == members_.end()) {
        return;
    }
    Member& member = found->second;
    member.heard.restart();
    member.answered = true;
    // The join line and a contender's lines spend the allowance too. The line that goes over the
    // rate is not forwarded.
    if (!member.allowance.Take()) {
        Drop(socket, RelayClose::TooFast, QStringLiteral("too fast"));
        return;
    }
    if (member.room.isEmpty()) {
        const auto room = rooms_.find(member.wanted);
        if (room != rooms_.end() && room->second.contender == socket) {
            return; // it waits for a seat; the other side is not there for it yet
        }
        Join(socket, text);
        return;
    }
    Room& room = rooms_.at(member.room);
    // Lines from seated members and new seatings restart this clock; pings alone do not keep a
    // room.
    room.lastLine.restart();
    // Nothing is queued: while the other seat is empty, the line is lost.
    for (QWebSocket* seat : room.seats) {
        if (seat != nullptr && seat != socket) {
            seat->sendTextMessage(text);
        }
    }
}

void RelayServer::Join(QWebSocket* socket, const QString& text)
{
    static const QRegularExpression join(QStringLiteral("^zp1 0 join ([0-9a-f]{32})$"));
    const QRegularExpressionMatch match = join.match(text);
    if (!match.hasMatch()) {
        Drop(socket, RelayClose::BadJoin, QStringLiteral("no join line"));
        return;
    }
    // The room keeps a digest rather than the secret itself. The first to join sets it, and later
    // ones must bring the same secret.
    const Digest secret =
        QCryptographicHash::hash(match.captured(1).toLatin1(), QCryptographicHash::Sha256);
    const QByteArray id = members_.at(socket).wanted;
    auto found = rooms_.find(id);
    if (found == rooms_.end()) {
        // The bound meets only new rooms: a member coming back to a room that exists can still
        // join.
        if (static_cast<qsizetype>(rooms_.size()) >= options_.rooms) {
            Drop(socket, RelayClose::NoRoomLeft, QStringLiteral("no room left"));
            return;
        }
        Room room;
        room.secret = secret;
        room.lastLine.start();
        found = rooms_.emplace(id, std::move(room)).first;
    } else if (!SameDigest(found->second.secret, secret)) {
        Drop(socket, RelayClose::WrongSecret, QStringLiteral("wrong secret"));
        return;
    }
    Room& room = found->second;
    for (int seat = 0; seat < 2; ++seat) {
        if (room.seats[seat] == nullptr) {
            Seat(room, id, socket, seat);
            return;
        }
    }
    // Both seats taken: one of them may be a member's old connection, dead
    // without a word when its phone changed network. Both are asked.
    if (room.contender != nullptr) {
        Drop(socket, RelayClose::Full, QStringLiteral("room full"));
        return;
    }
    room.contender = socket;
    for (QWebSocket* seat : room.seats) {
        // Cleared so that only a pong or a line from now on counts as an answer.
        members_.at(seat).answered = false;
        seat->ping();
    }
    // The socket is the context, so the timer goes with a contender that is deleted before the
    // probe ends.
    QTimer::singleShot(options_.probe, socket, [this, id] { SettleContender(id); });
}

void RelayServer::Seat(Room& room, const QByteArray& id, QWebSocket* socket, int seat)
{
    room.seats[seat] = socket;
    room.lastLine.restart();
    members_.at(socket).room = id;
    // This also runs when one of the two comes back: the member that stayed gets the line again
    // and begins a new connection of its session.
    if (room.seats[0] != nullptr && room.seats[1] != nullptr) {
        // Both ends learn that the other is there: the guest says hello on it.
        room.seats[0]->sendTextMessage(PairedLine);
        room.seats[1]->sendTextMessage(PairedLine);
    }
}

void RelayServer::SettleContender(const QByteArray& id)
{
    const auto found = rooms_.find(id);
    // The contender may have left, or the room may have been swept, during the probe.
    if (found == rooms_.end() || found->second.contender == nullptr) {
        return;
    }
    Room& room = found->second;
    QWebSocket* contender = room.contender;
    room.contender = nullptr;
    for (int seat = 0; seat < 2; ++seat) {
        QWebSocket* old = room.seats[seat];
        if (!members_.at(old).answered) {
            room.seats[seat] = nullptr;
            Drop(old, RelayClose::Replaced, QStringLiteral("replaced"));
            Seat(room, id, contender, seat);
            return;
        }
    }
    Drop(contender, RelayClose::Full, QStringLiteral("room full"));
}

void RelayServer::Leave(QWebSocket* socket)
{
    const auto member = members_.find(socket);
    if (member == members_.end()) {
        return;
    }
    // Looked up by wanted, not by room, since a contender has no room yet. A room left empty stays
    // with its secret, so that its members can come back until Sweep forgets it.
    const auto room = rooms_.find(member->second.wanted);
    if (room == rooms_.end()) {
        return;
    }
    if (room->second.contender == socket) {
        room->second.contender = nullptr;
    }
    for (QWebSocket*& seat : room->second.seats) {
        if (seat == socket) {
            seat = nullptr;
        }
    }
    member->second.room.clear();
}

void RelayServer::Drop(QWebSocket* socket, int closeCode, const QString& why)
{
    // The order matters: Leave needs the entry to find the room, and the close comes last because
    // it may run the disconnected handler, which should find the member gone.
    Leave(socket);
    members_.erase(socket);
    qInfo("Closed a socket: %s.", qPrintable(why));
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), why);
}

void RelayServer::Sweep()
{
    for (auto room = rooms_.begin(); room != rooms_.end();) {
        if (!room->second.lastLine.hasExpired(options_.idleRoom.count())) {
            ++room;
            continue;
        }
        // The sockets are copied and the room erased before the drops: Drop calls Leave, which
        // would otherwise change the seats being walked. Leave erases no room, so the iterator
        // that erase returned stays good through the drops.
        std::vector<QWebSocket*> members(room->second.seats.begin(), room->second.seats.end());
        members.push_back(room->second.contender);
        room = rooms_.erase(room);
        for (QWebSocket* socket : members) {
            if (socket != nullptr) {
                Drop(socket, RelayClose::Idle, QStringLiteral("room idle"));
            }
        }
    }
}
