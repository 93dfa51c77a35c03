#pragma once

#include "NetTimings.h"
#include "RelayLink.h"
#include "SessionEventsRelay.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class QWebSocket;

// The desktop as one end of a game through a relay: a member of the link's
// room. It opens the room's socket, says the join line, and once the relay
// says both ends are there (`zp1 0 paired`) the session speaks through it,
// every game line sealed with the link's key. Each pairing is a new
// connection to the session: the guest says hello on every one. A socket
// that drops, a relay that goes away (1001, as when it is stopped and
// another behind the balancer takes the room) and an other end silent too
// long are all met the same way: a new socket, the join line again, and the
// session resumes once paired. A relay that refuses the member (its close
// codes 4000-4010) ends the session: calling again would be refused again.
class RelayMember final : public QObject, private LineSender, private SessionEventsRelay
{
    Q_OBJECT

public:
    // The host's end makes the room: the room id and the key are drawn from
    // the random port, and the token by the session itself.
    static std::unique_ptr<RelayMember> Host(const QString& site, const NetTimings& timings,
                                             RandomBytes& random, const Sha256& sha256,
                                             const HmacSha256& hmac, RemoteSessionEvents& events);
    // The guest's end joins the room of the link.
    static std::unique_ptr<RelayMember> Guest(const RelayLink& link, const NetTimings& timings,
                                              RandomBytes& random, const Sha256& sha256,
                                              const HmacSha256& hmac, RemoteSessionEvents& events);
    ~RelayMember() override;

    void Start();
    // Leaves the session and closes the socket.
    void Leave();

    const RelayLink& Link() const { return link_; }
    RemoteSession& Session() { return session_; }
    const RemoteSession& Session() const { return session_; }
    bool Paired() const { return paired_; }
    bool OtherAway() const { return away_; }
    // The relay's close code that refused this member; 0 while none has.
    int Refusal() const { return refusal_; }

    // The close codes by which a relay refuses a member for good.
    static bool IsRefusal(int closeCode) { return closeCode >= 4000 && closeCode <= 4010; }

signals:
    // The other end has said its first line of the session.
    void joined();
    void otherAwayChanged(bool away);
    void refused(int closeCode);
    void stopped();

private:
    RelayMember(const RelayLink& link, SessionSide side, const NetTimings& timings,
                RandomBytes& random, const Sha256& sha256, const HmacSha256& hmac,
                RemoteSessionEvents& events);

    void SendLine(const std::string& line) override;
    void Linked() override;
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override;

    void Connect();
    void Opened();
    void Read(const QString& text);
    void Closed();
    void KeepAlive();
    void SetAway(bool away);

    RelayLink link_;
    NetTimings timings_;
    RemoteSession session_;
    QWebSocket* socket_;
    QElapsedTimer heard_; // since the last frame of the relay or the other end
    QTimer keepAlive_;
    QTimer reconnect_;
    QTimer opening_; // a socket not open by then is given up and opened again
    bool paired_ = false;
    bool everLinked_ = false;
    bool ended_ = false;
    bool away_ = false;
    int refusal_ = 0;
};
