#include "HostServer.h"

#include "HttpExchange.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace {

// Requests open at once: a browser asks for a handful of files, six at a
// time at most; connections beyond these are closed unanswered.
constexpr qsizetype MaxOpenRequests = 32;

} // namespace

HostServer::HostServer(const HostOptions& options, RandomBytes& random, const Sha256& sha256,
                       RemoteSessionEvents& events, QObject* parent)
    : QObject(parent), SessionEventsRelay(events), options_(options), site_(options.siteFolder),
      session_(RemoteSession::Host({*this, random, sha256, *this})), tcp_(new QTcpServer(this)),
      sockets_(
          new QWebSocketServer(QStringLiteral("zanporu"), QWebSocketServer::NonSecureMode, this))
{
    sockets_->setHandshakeTimeout(options_.timings.handshake);
    connect(tcp_, &QTcpServer::newConnection, this, &HostServer::TakeConnection);
    connect(sockets_, &QWebSocketServer::newConnection, this, &HostServer::TakeSocket);
    keepAlive_.setInterval(std::min(options_.timings.ping, options_.timings.away / 3));
    connect(&keepAlive_, &QTimer::timeout, this, &HostServer::KeepAlive);
}

HostServer::~HostServer()
{
    // The sockets go with their parents; the session must not speak to them.
    guest_ = nullptr;
}

bool HostServer::Start(HostStartFault* fault)
{
    if (!site_.IsUsable()) {
        *fault = {HostStartFault::Kind::NoSite, options_.siteFolder};
        return false;
    }
    if (options_.address.isNull() || options_.address == QHostAddress::AnyIPv4 ||
        options_.address == QHostAddress::AnyIPv6 || options_.address == QHostAddress::Any) {
        *fault = {HostStartFault::Kind::NoSingleAddress, options_.address.toString()};
        return false;
    }
    if (!tcp_->listen(options_.address, 0)) {
        *fault = {HostStartFault::Kind::CannotListen, tcp_->errorString()};
        return false;
    }
    port_ = tcp_->serverPort();
    keepAlive_.start();
    return true;
}

void HostServer::Cancel()
{
    if (!session_.Leave(LeaveReason::Bye)) {
        Stop();
    }
    // Otherwise the session has ended, and SessionEnded stopped the host.
}

bool HostServer::IsListening() const
{
    return tcp_->isListening();
}

JoinLink HostServer::Link() const
{
    return LinkFor(options_.address, port_, session_.LinkToken());
}

bool HostServer::LockedOut() const
{
    return lockedSince_.isValid() && !lockedSince_.hasExpired(options_.timings.lockout.count());
}

void HostServer::TakeConnection()
{
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
        const qsizetype open = tcp_->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).size();
        if (LockedOut() || open > MaxOpenRequests) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        AwaitRequestHead(
            socket, options_.timings.handshake,
            [this](QTcpSocket* socket, const QByteArray& head) { Answer(socket, head); });
    }
}

void HostServer::Answer(QTcpSocket* socket, const QByteArray& head)
{
    const qsizetype end = head.size();
    const std::optional<RequestHead> request = ParseHead(head);
    if (request && request->AsksForSocket()) {
        // Only the page this host served may open the socket: a page of any
        // other site the guest's browser has open would send its own origin.
        if (request->Header("origin") != Link().Origin().toLatin1() ||
            session_.State().phase == SessionPhase::Ended) {
            socket->read(end + 4);
            Respond(socket, 403, {});
            return;
        }
        // A shot follows right after our answer: without this it waits for
        // the guest's delayed acknowledgement of the answer (measured:
        // docs/figures.md).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The socket server takes the connection as its own from here.
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        sockets_->handleConnection(socket);
        return;
    }
    socket->read(end + 4);
    AnswerFile(socket, head);
}

void HostServer::AnswerFile(QTcpSocket* socket, const QByteArray& head)
{
    const std::optional<RequestHead> request = ParseHead(head);
    if (!request) {
        Respond(socket, 400, {});
        return;
    }
    const SiteResponse response =
        site_.Answer({request->method, request->target, request->Header("if-none-match")});
    Respond(socket, response.status, response.headers, response.body);
}

void HostServer::TakeSocket()
{
    while (QWebSocket* socket = sockets_->nextPendingConnection()) {
        // Before a single frame is read: Qt would take frames of about 2 GiB.
        socket->setMaxAllowedIncomingFrameSize(MaxFrameBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxFrameBytes);
        socket->setParent(this);
        Peer& peer = peers_[socket];
        peer.heard.start();
        peer.allowance =
            LineAllowance(options_.timings.burstLines, options_.timings.linesPerSecond);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { ReadLine(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
            Drop(socket, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                 QStringLiteral("text lines only"));
        });
        connect(socket, &QWebSocket::pong, this, [this, socket] { Heard(socket); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            if (socket == contender_) {
                contender_ = nullptr;
            }
            if (socket == guest_) {
                Detach();
                // A connection waiting for the old one's place takes it now.
                if (contender_ != nullptr) {
                    QTimer::singleShot(0, contender_, [this] { SettleContender(); });
                }
            }
            peers_.erase(socket);
            socket->deleteLater();
        });
        // A connection that says nothing is not kept: its hello comes first.
        QTimer::singleShot(options_.timings.handshake, socket, [this, socket] {
            if (socket != guest_ && socket != contender_ && peers_.count(socket) != 0) {
                Drop(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                     QStringLiteral("no hello"));
            }
        });
    }
}

void HostServer::ReadLine(QWebSocket* socket, const QString& text)
{
    const auto found = peers_.find(socket);
    if (found == peers_.end()) {
        return;
    }
    Heard(socket);
    if (!found->second.allowance.Take()) {
        Drop(socket, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too fast"));
        return;
    }
    if (socket == contender_) {
        return; // it waits for its hello's answer
    }
    if (socket != guest_) {
        // A new connection: the guest coming back, its old connection dead
        // or not yet known to be, or someone else while the guest plays.
        if (guest_ != nullptr && Alive(guest_)) {
            if (contender_ != nullptr) {
                TurnAwayAsFull(socket);
                return;
            }
            // The old connection is asked; the new one waits for its answer.
            contender_ = socket;
            contenderHello_ = text;
            oldAnswered_ = false;
            guest_->ping();
            QTimer::singleShot(options_.timings.probe, contender_, [this] { SettleContender(); });
            return;
        }
        TakeOver(socket, text);
        return;
    }
    Pass(socket, text);
}

void HostServer::Heard(QWebSocket* socket)
{
    const auto found = peers_.find(socket);
    if (found != peers_.end()) {
        found->second.heard.restart();
    }
    if (socket == guest_ && contender_ != nullptr) {
        // The old connection lives: the guest is playing on it.
        oldAnswered_ = true;
        QWebSocket* contender = contender_;
        contender_ = nullptr;
        TurnAwayAsFull(contender);
    }
}

void HostServer::SettleContender()
{
    if (contender_ == nullptr || oldAnswered_) {
        return;
    }
    QWebSocket* contender = contender_;
    contender_ = nullptr;
    TakeOver(contender, contenderHello_);
}

void HostServer::TurnAwayAsFull(QWebSocket* socket)
{
    socket->sendTextMessage(QStringLiteral("zp1 0 reject full"));
    Drop(socket, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("full"));
}

void HostServer::TakeOver(QWebSocket* socket, const QString& hello)
{
    if (guest_ != nullptr) {
        QWebSocket* dead = guest_;
        Detach();
        Drop(dead, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("replaced"));
    }
    Attach(socket);
    Pass(socket, hello);
}

void HostServer::Pass(QWebSocket* socket, const QString& text)
{
    turnAway_ = false;
    session_.Receive(text.toUtf8().toStdString());
    if (turnAway_ && guest_ == socket) {
        Detach();
        Drop(socket, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("rejected"));
    }
}

void HostServer::Attach(QWebSocket* socket)
{
    guest_ = socket;
    session_.ConnectionOpened();
}

void HostServer::Detach()
{
    guest_ = nullptr;
    session_.ConnectionLost();
    UpdateAway();
}

void HostServer::Drop(QWebSocket* socket, int closeCode, const QString& why)
{
    peers_.erase(socket);
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), why);
}

bool HostServer::Alive(QWebSocket* socket) const
{
    const auto found = peers_.find(socket);
    return found != peers_.end() && socket->state() == QAbstractSocket::ConnectedState &&
           !found->second.heard.hasExpired(options_.timings.away.count());
}

void HostServer::KeepAlive()
{
    if (guest_ != nullptr) {
        session_.Ping();
    }
    UpdateAway();
}

void HostServer::UpdateAway()
{
    const bool away = everLinked_ && (guest_ == nullptr || !Alive(guest_));
    if (away != away_) {
        away_ = away;
        FitListening();
        emit guestAwayChanged(away_);
    }
}

// While a game is offered or played the port is open, so that the guest may
// join and come back. Once it is over, nobody new needs it as long as the
// guest's connection lives: it opens again only while the guest has dropped
// or gone silent, for the guest to come back on its link and agree on a
// rematch or leave.
void HostServer::FitListening()
{
    const SessionPhase phase = session_.State().phase;
    if (phase == SessionPhase::Ended || port_ == 0) {
        return;
    }
    const bool wanted = phase != SessionPhase::Over || away_;
    if (wanted && !tcp_->isListening()) {
        // The link the guest holds names this port.
        if (!tcp_->listen(options_.address, port_)) {
            qWarning("Cannot listen again on port %u: %s", port_, qPrintable(tcp_->errorString()));
        }
    } else if (!wanted && tcp_->isListening()) {
        tcp_->close();
    }
}

void HostServer::SendLine(const std::string& line)
{
    if (guest_ != nullptr) {
        guest_->sendTextMessage(QString::fromStdString(line));
    }
}

void HostServer::Linked()
{
    SessionEventsRelay::Linked();
    const bool first = !everLinked_;
    everLinked_ = true;
    UpdateAway();
    if (first) {
        emit guestJoined();
    }
}

void HostServer::HelloRejected(RejectReason reason)
{
    SessionEventsRelay::HelloRejected(reason);
    turnAway_ = true;
    if (reason == RejectReason::Token && ++wrongTokens_ >= options_.timings.wrongTokens) {
        wrongTokens_ = 0;
        lockedSince_.start();
    }
}

void HostServer::GameOver(SessionOutcome outcome,
                          const std::array<bool, CellsPerBoard>& remoteFleet)
{
    SessionEventsRelay::GameOver(outcome, remoteFleet);
    // Both fleets are open: the guest's connection stays, so that a rematch
    // may be agreed on it.
    FitListening();
}

void HostServer::RematchBegins(std::uint32_t game)
{
    SessionEventsRelay::RematchBegins(game);
    // The guest may need to connect again during the new game.
    FitListening();
}

void HostServer::SessionEnded(SessionOutcome outcome, LeaveReason reason)
{
    SessionEventsRelay::SessionEnded(outcome, reason);
    // The leave line is on its way; the sockets close after it.
    Stop();
}

void HostServer::Stop()
{
    if (!tcp_->isListening() && peers_.empty() && guest_ == nullptr) {
        return;
    }
    tcp_->close();
    keepAlive_.stop();
    guest_ = nullptr;
    contender_ = nullptr;
    std::vector<QWebSocket*> open;
    for (const auto& [socket, peer] : peers_) {
        open.push_back(socket);
    }
    peers_.clear();
    for (QWebSocket* socket : open) {
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("the game is over"));
    }
    // Requests for files still open; a socket's connection is its own
    // child once the socket server has taken it, not among these.
    for (QTcpSocket* socket : tcp_->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->abort();
    }
    emit stopped();
}
