/*
 * Drives a RemoteSession over one reusable QWebSocket. Start opens the socket, and once connected
 * the session says hello; received text goes into the session, whose own lines come back out
 * through SendLine. A lost connection leads through Closed to a delayed Connect on the same socket
 * and session, so the game's state outlives it. SessionEnded sets ended_, which turns the next
 * Closed into the final stopped signal instead of another attempt.
 */
#include "GuestClient.h"

#include <QNetworkRequest>
#include <QWebSocket>

GuestClient::GuestClient(const JoinLink& link, const NetTimings& timings, RandomBytes& random,
                         const Sha256& sha256, RemoteSessionEvents& events, QObject* parent)
    : QObject(parent), SessionEventsRelay(events), link_(link), timings_(timings),
      session_(RemoteSession::Guest({*this, random, sha256, *this}, link.token)),
      socket_(new QWebSocket(link.Origin(), QWebSocketProtocol::VersionLatest, this))
{
    socket_->setMaxAllowedIncomingFrameSize(MaxFrameBytes);
    socket_->setMaxAllowedIncomingMessageSize(MaxFrameBytes);
    connect(socket_, &QWebSocket::connected, this, &GuestClient::Opened);
    connect(socket_, &QWebSocket::disconnected, this, &GuestClient::Closed);
    connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        heard_.restart();
        SetAway(false);
        session_.Receive(text.toUtf8().toStdString());
    });
    connect(socket_, &QWebSocket::binaryMessageReceived, this,
            [this] { socket_->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported); });
    // At least about three checks fit into one away period: with ping 10 s and away 15 s, the
    // timer fires every 5 s.
    keepAlive_.setInterval(std::min(timings_.ping, timings_.away / 3));
    connect(&keepAlive_, &QTimer::timeout, this, &GuestClient::KeepAlive);
    reconnect_.setSingleShot(true);
    reconnect_.setInterval(timings_.reconnect);
    connect(&reconnect_, &QTimer::timeout, this, &GuestClient::Connect);
}

GuestClient::~GuestClient()
{
    // The socket is a child, deleted only after this class's members are gone; its late signals
    // must not reach them.
    ended_ = true;
    socket_->disconnect(this);
}

void GuestClient::Start()
{
    heard_.start();
    keepAlive_.start();
    Connect();
}

void GuestClient::Leave()
{
    session_.Leave(LeaveReason::Bye);
}

bool GuestClient::IsConnected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void GuestClient::Connect()
{
    if (ended_ || socket_->state() != QAbstractSocket::UnconnectedState) {
        return;
    }
    socket_->open(QUrl(link_.WebSocketUrl()));
}

void GuestClient::Opened()
{
    // Gives the new connection a full away period; otherwise the silence before it could make the
    // next KeepAlive abort it. away_ stays set until a text message arrives.
    heard_.restart();
    session_.ConnectionOpened(); // says hello
}

void GuestClient::Closed()
{
    session_.ConnectionLost();
    if (ended_) {
        emit stopped();
        return;
    }
    // Looks at the silence now rather than at the next tick.
    KeepAlive();
    reconnect_.start();
}

void GuestClient::KeepAlive()
{
    if (ended_) {
        return;
    }
    session_.Ping();
    if (heard_.hasExpired(timings_.away.count())) {
        SetAway(true);
        // A connection that hears nothing may be dead without knowing it, as
        // after a change of network: a new one finds the host again.
        if (socket_->state() == QAbstractSocket::ConnectedState) {
            socket_->abort();
        }
    }
}

void GuestClient::SetAway(bool away)
{
    if (away != away_) {
        away_ = away;
        emit hostAwayChanged(away_);
    }
}

void GuestClient::SendLine(const std::string& line)
{
    socket_->sendTextMessage(QString::fromStdString(line));
}

void GuestClient::SessionEnded(SessionOutcome outcome, LeaveReason reason)
{
    // Set before the event is passed on, so a handler that reacts to it cannot start a
    // reconnection.
    ended_ = true;
    keepAlive_.stop();
    reconnect_.stop();
    SessionEventsRelay::SessionEnded(outcome, reason);
    // With no connection left to close, stopped is emitted here; otherwise Closed emits it once
    // the socket has disconnected.
    if (socket_->state() == QAbstractSocket::UnconnectedState) {
        emit stopped();
    } else {
        socket_->close(QWebSocketProtocol::CloseCodeNormal);
    }
}
