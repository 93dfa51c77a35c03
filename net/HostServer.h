#pragma once

#include "JoinLink.h"
#include "LineAllowance.h"
#include "NetTimings.h"
#include "SessionEventsRelay.h"
#include "SiteFolder.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// Why a host could not open its port. The sentence is the program's to say,
// in the language in use.
struct HostStartFault
{
    enum class Kind
    {
        NoSite,          // the page's files are not in the folder
        NoSingleAddress, // the address stands for every interface, or none
        CannotListen,    // the system refused the address
    };
    Kind kind = Kind::CannotListen;
    QString detail; // the folder, the address, or the system's reason (in English)
};

struct HostOptions
{
    QHostAddress address; // the one address listened on; never every interface
    QString siteFolder;   // the page's files
    NetTimings timings;
};

// The desktop as host: one port on one address, open only while a game is
// offered or played. It serves the page's files to the guest's browser and
// takes the guest's socket at /ws, from the page's own origin only, one guest
// at a time, lines of at most 4096 bytes, at a bounded rate. Every received
// line goes to the session and every line of the session goes out as a text
// frame. A guest whose connection died may connect again and resume; after
// ten wrong tokens no connection is taken for a minute. Once a game is over
// it listens only while the guest has dropped or gone silent (the guest's
// connection stays for a rematch, which listens again), and not at all once
// the session ends or the offer is cancelled.
//
// A guest whose phone changed network connects again before the host can
// know that the old connection is dead. So a new connection's hello while the
// old one seems alive is held while the old one is pinged: if it answers, the
// newcomer is turned away as a second guest; if not, it takes the old one's
// place and the game resumes on it.
class HostServer final : public QObject, private LineSender, private SessionEventsRelay
{
    Q_OBJECT

public:
    HostServer(const HostOptions& options, RandomBytes& random, const Sha256& sha256,
               RemoteSessionEvents& events, QObject* parent = nullptr);
    ~HostServer() override;

    // Opens the port; false, with what stood in the way, when the page's
    // files are missing or the address cannot be listened on.
    bool Start(HostStartFault* fault);
    // Leaves the session, if a guest has joined, and stops listening.
    void Cancel();

    bool IsListening() const;
    quint16 Port() const { return port_; }
    JoinLink Link() const;
    RemoteSession& Session() { return session_; }
    const RemoteSession& Session() const { return session_; }
    // A guest that had joined has no connection, or has been silent too long.
    bool GuestAway() const { return away_; }
    bool LockedOut() const;

signals:
    void guestJoined();
    void guestAwayChanged(bool away);
    void stopped();

private:
    struct Peer
    {
        QElapsedTimer heard; // since its last frame
        LineAllowance allowance;
    };

    void SendLine(const std::string& line) override;
    void Linked() override;
    void HelloRejected(RejectReason reason) override;
    void GameOver(SessionOutcome outcome,
                  const std::array<bool, CellsPerBoard>& remoteFleet) override;
    void RematchBegins(std::uint32_t game) override;
    void SessionEnded(SessionOutcome outcome, LeaveReason reason) override;

    void TakeConnection();
    void Answer(QTcpSocket* socket, const QByteArray& head);
    void AnswerFile(QTcpSocket* socket, const QByteArray& head);
    void TakeSocket();
    void ReadLine(QWebSocket* socket, const QString& text);
    void Heard(QWebSocket* socket);
    void SettleContender();
    void TurnAwayAsFull(QWebSocket* socket);
    void TakeOver(QWebSocket* socket, const QString& hello);
    void Pass(QWebSocket* socket, const QString& text);
    void Attach(QWebSocket* socket);
    void Detach();
    void Drop(QWebSocket* socket, int closeCode, const QString& why);
    bool Alive(QWebSocket* socket) const;
    void KeepAlive();
    void UpdateAway();
    void FitListening();
    void Stop();

    HostOptions options_;
    SiteFolder site_;
    RemoteSession session_;
    QTcpServer* tcp_;
    QWebSocketServer* sockets_;
    quint16 port_ = 0;
    std::map<QWebSocket*, Peer> peers_;
    QWebSocket* guest_ = nullptr; // the connection the session speaks through
    // A new connection that said hello while the guest's seemed alive: it
    // takes the old one's place unless the old one answers a ping in time.
    QWebSocket* contender_ = nullptr;
    QString contenderHello_;
    bool oldAnswered_ = false;
    bool turnAway_ = false; // the session rejected the guest's hello
    bool everLinked_ = false;
    bool away_ = false;
    int wrongTokens_ = 0;
    QElapsedTimer lockedSince_;
    QTimer keepAlive_;
};
