#pragma once

#include "JoinLink.h"
#include "NetTimings.h"
#include "SessionEventsRelay.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWebSocket;

// The desktop as guest: joins a host by its link, with the link's origin,
// and keeps the session's connection up. Every line of the session goes out
// as a text frame and every received line goes to the session. It pings while
// linked; a host silent too long is away, and its connection is given up and
// opened again, as is any connection that drops, until the session ends.
class GuestClient final : public QObject, private LineSender, private SessionEventsRelay
{
    Q_OBJECT

public:
    GuestClient(const JoinLink& link, const NetTimings& timings, RandomBytes& random,
                const Sha256& sha256, RemoteSessionEvents& events, QObject* parent = nullptr);
    ~GuestClient() override;

    void Start();
    // Leaves the session and closes the connection.
    void Leave();

    RemoteSession& Session() { return session_; }
    const RemoteSession& Session() const { return session_; }
    bool HostAway() const { return away_; }
    bool IsConnected() const;

signals:
    void hostAwayChanged(bool away);
    void stopped();

private:
    void SendLine(const std::string& line) override;
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override;

    void Connect();
    void Opened();
    void Closed();
    void KeepAlive();
    void SetAway(bool away);

    JoinLink link_;
    NetTimings timings_;
    RemoteSession session_;
    QWebSocket* socket_;
    QElapsedTimer heard_;
    QTimer keepAlive_;
    QTimer reconnect_;
    bool ended_ = false;
    bool away_ = false;
};
