#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QTcpSocket;

// The little of HTTP/1.1 a port of the game speaks: one request per
// connection, its head read whole before anything is answered.
struct RequestHead
{
    QByteArray method;
    QByteArray target;
    std::map<QByteArray, QByteArray> headers; // names in lower case

    QByteArray Header(const QByteArray& name) const;
    // The target's path, without its query.
    QByteArray Path() const;
    // A WebSocket upgrade at /ws.
    bool AsksForSocket() const;
};

// A request head larger than this is no request of the page.
inline constexpr qsizetype MaxHeadBytes = 8192;

// The head as far as the blank line, or nothing when it is no HTTP/1.x head.
std::optional<RequestHead> ParseHead(const QByteArray& head);

// Writes a whole answer and closes the connection after it.
void Respond(QTcpSocket* socket, int status, const QList<QPair<QByteArray, QByteArray>>& headers,
             const QByteArray& body = {});

// Waits for a new connection's request head and hands it, once, to `whole`
// (without its blank line, and still unread in the socket, so that a
// WebSocket server can read the handshake itself). A head too large is
// answered 431; a connection with no whole head within `timeout` is dropped.
void AwaitRequestHead(QTcpSocket* socket, std::chrono::milliseconds timeout,
                      std::function<void(QTcpSocket*, const QByteArray& head)> whole);
