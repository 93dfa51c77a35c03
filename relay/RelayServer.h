#pragma once

#include "LineAllowance.h"
#include "RelayOptions.h"
#include "SiteFolder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <array>
#include <map>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The meeting point of two devices on the internet. A device opens
// /ws?room=<id> and says `zp1 0 join <secret>`; the first of a room sets its
// secret, the second must give the same one, and from then on every line of
// one member goes to the other as it came, unread. The relay keeps of a room
// its two members, a digest of the secret and the time of its last line, and
// forgets a room idle too long. It serves the page's files from the same port
// when it has a folder of them.
class RelayServer final : public QObject
{
    Q_OBJECT

public:
    explicit RelayServer(const RelayOptions& options, QObject* parent = nullptr);
    ~RelayServer() override;

    // Opens the port; false, with the sentence why, when it cannot.
    bool Start(QString* error);
    // Takes no more connections and closes every socket as going away, so
    // that both ends of each game resume on another relay. Emits stopped
    // once every socket is closed or after a second at most.
    void Stop();

    quint16 Port() const;
    qsizetype RoomCount() const { return rooms_.size(); }

signals:
    void stopped();

private:
    using Digest = QByteArray; // SHA-256 of a room's secret

    struct Member
    {
        QByteArray wanted; // the room its URL names
        QByteArray room;   // the same, once it has a seat there
        QElapsedTimer heard;
        LineAllowance allowance;
        bool answered = true; // it has been heard since its seat was last asked after
    };
    struct Room
    {
        Digest secret;
        std::array<QWebSocket*, 2> seats{nullptr, nullptr};
        QElapsedTimer lastLine;
        QWebSocket* contender = nullptr; // a newcomer waiting for a seat
    };

    void TakeConnection();
    void Answer(QTcpSocket* socket, const QByteArray& head);
    void TakeSocket();
    void ReadLine(QWebSocket* socket, const QString& text);
    void Join(QWebSocket* socket, const QString& text);
    void Seat(Room& room, const QByteArray& id, QWebSocket* socket, int seat);
    void SettleContender(const QByteArray& id);
    void Leave(QWebSocket* socket);
    void Drop(QWebSocket* socket, int closeCode, const QString& why);
    bool OriginAllowed(QWebSocket* socket) const;
    void Sweep();
    void Heard(QWebSocket* socket);
    void KeepAlive();
    void FinishStop();

    RelayOptions options_;
    SiteFolder site_;
    QTcpServer* tcp_;
    QWebSocketServer* sockets_;
    QHash<QString, int> perAddress_;
    int open_ = 0;
    std::map<QWebSocket*, Member> members_;
    std::map<QByteArray, Room> rooms_;
    QTimer sweep_;
    QTimer ping_;
    int liveSockets_ = 0;
    bool stopping_ = false;
    bool stopped_ = false;
};
