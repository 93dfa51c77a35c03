#include "RelayMember.h"

#include <QWebSocket>

namespace {

const QString PairedLine = QStringLiteral("zp1 0 paired");

RelayLink NewRoom(const QString& site, RandomBytes& random)
{
    RelayLink link;
    link.site = site;
    random.Fill(link.room);
    random.Fill(link.key);
    return link; // the token is the host session's own
}

} // namespace

std::unique_ptr<RelayMember> RelayMember::Host(const QString& site, const NetTimings& timings,
                                               RandomBytes& random, const Sha256& sha256,
                                               const HmacSha256& hmac, RemoteSessionEvents& events)
{
    return std::unique_ptr<RelayMember>(new RelayMember(NewRoom(site, random), SessionSide::Host,
                                                        timings, random, sha256, hmac, events));
}

std::unique_ptr<RelayMember> RelayMember::Guest(const RelayLink& link, const NetTimings& timings,
                                                RandomBytes& random, const Sha256& sha256,
                                                const HmacSha256& hmac, RemoteSessionEvents& events)
{
    return std::unique_ptr<RelayMember>(
        new RelayMember(link, SessionSide::Guest, timings, random, sha256, hmac, events));
}

RelayMember::RelayMember(const RelayLink& link, SessionSide side, const NetTimings& timings,
                         RandomBytes& random, const Sha256& sha256, const HmacSha256& hmac,
                         RemoteSessionEvents& events)
    : SessionEventsRelay(events), link_(link), timings_(timings),
      session_(side == SessionSide::Host
                   ? RemoteSession::Host({*this, random, sha256, *this}, LineSeal{&hmac, link.key})
                   : RemoteSession::Guest({*this, random, sha256, *this}, link.token,
                                          LineSeal{&hmac, link.key})),
      // No page opens this socket, so it names no origin: a relay takes
      // such a socket whatever pages it allows.
      socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    link_.token = session_.LinkToken();
    socket_->setMaxAllowedIncomingFrameSize(MaxFrameBytes);
    socket_->setMaxAllowedIncomingMessageSize(MaxFrameBytes);
    connect(socket_, &QWebSocket::connected, this, &RelayMember::Opened);
    connect(socket_, &QWebSocket::disconnected, this, &RelayMember::Closed);
    connect(socket_, &QWebSocket::textMessageReceived, this, &RelayMember::Read);
    connect(socket_, &QWebSocket::pong, this, [this] { heard_.restart(); });
    connect(socket_, &QWebSocket::binaryMessageReceived, this,
            [this] { socket_->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported); });
    keepAlive_.setInterval(std::min(timings_.ping, timings_.away / 3));
    connect(&keepAlive_, &QTimer::timeout, this, &RelayMember::KeepAlive);
    reconnect_.setSingleShot(true);
    reconnect_.setInterval(timings_.reconnect);
    connect(&reconnect_, &QTimer::timeout, this, &RelayMember::Connect);
    // A balancer may hold the socket's request while it tries a relay that
    // has just died; a new request finds one that lives sooner.
    opening_.setSingleShot(true);
    opening_.setInterval(timings_.handshake);
    connect(&opening_, &QTimer::timeout, this, [this] {
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            socket_->abort();
        }
    });
}

RelayMember::~RelayMember()
{
    ended_ = true;
    socket_->disconnect(this);
}

void RelayMember::Start()
{
    heard_.start();
    keepAlive_.start();
    Connect();
}

void RelayMember::Leave()
{
    session_.Leave(LeaveReason::Bye);
}

void RelayMember::Connect()
{
    if (ended_ || socket_->state() != QAbstractSocket::UnconnectedState) {
        return;
    }
    heard_.restart();
    opening_.start();
    socket_->open(QUrl(link_.WebSocketUrl()));
}

void RelayMember::Opened()
{
    opening_.stop();
    heard_.restart();
    socket_->sendTextMessage(link_.JoinLine());
}

void RelayMember::Read(const QString& text)
{
    heard_.restart();
    if (text == PairedLine) {
        // Both ends are in the room: a connection of the session begins, on
        // the first pairing and on every one after the other end came back.
        if (session_.State().connected) {
            session_.ConnectionLost();
        }
        paired_ = true;
        session_.ConnectionOpened(); // the guest says hello
        return;
    }
    if (!paired_) {
        return; // the relay carries nothing of the other end before it pairs them
    }
    SetAway(false);
    session_.Receive(text.toUtf8().toStdString());
}

void RelayMember::Closed()
{
    paired_ = false;
    if (session_.State().connected) {
        session_.ConnectionLost();
    }
    if (ended_) {
        emit stopped();
        return;
    }
    const int code = socket_->closeCode();
    if (IsRefusal(code)) {
        refusal_ = code;
        emit refused(code);
        session_.Leave(LeaveReason::Bye); // ends it: nothing more is tried
        return;
    }
    reconnect_.start();
}

void RelayMember::KeepAlive()
{
    if (ended_ || socket_->state() == QAbstractSocket::UnconnectedState) {
        return;
    }
    if (paired_) {
        session_.Ping(); // the other end answers with its pong
    } else if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->ping(); // the relay answers while the other end is not there
    }
    if (heard_.hasExpired(timings_.away.count())) {
        // Silent this long, the socket may be dead without knowing it, or
        // the other end gone without a word: a new socket finds the room
        // again, on whichever relay holds it now.
        SetAway(everLinked_);
        socket_->abort();
    }
}

void RelayMember::SetAway(bool away)
{
    if (away != away_) {
        away_ = away;
        emit otherAwayChanged(away_);
    }
}

void RelayMember::SendLine(const std::string& line)
{
    if (paired_) {
        socket_->sendTextMessage(QString::fromStdString(line));
    }
}

void RelayMember::Linked()
{
    SessionEventsRelay::Linked();
    SetAway(false);
    if (!std::exchange(everLinked_, true)) {
        emit joined();
    }
}

void RelayMember::SessionEnded(SessionOutcome outcome, LeaveReason reason)
{
    ended_ = true;
    keepAlive_.stop();
    reconnect_.stop();
    opening_.stop();
    SessionEventsRelay::SessionEnded(outcome, reason);
    if (socket_->state() == QAbstractSocket::UnconnectedState) {
        emit stopped();
    } else {
        socket_->close(QWebSocketProtocol::CloseCodeNormal);
    }
}
