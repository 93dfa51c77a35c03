/*
 * Reads the head of one HTTP request from a socket, takes it apart and writes one closing answer.
 * AwaitRequestHead only peeks at the bytes and gives the head to its callback; ParseHead turns
 * such a head into fields, and Respond sends the answer. An oversized head never reaches the
 * callback, because it is answered here.
 */
#include "HttpExchange.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

QByteArray ReasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    }
    return "Error";
}

} // namespace

// The name must be given in lower case, as ParseHead stores it. An absent header and one with an
// empty value both come back empty.
QByteArray RequestHead::Header(const QByteArray& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? QByteArray() : found->second;
}

QByteArray RequestHead::Path() const
{
    return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
}

bool RequestHead::AsksForSocket() const
{
    return Path() == "/ws" && Header("upgrade").toLower().split(',').contains("websocket");
}

std::optional<RequestHead> ParseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> words = lines.front().trimmed().split(' ');
    // Splitting at single spaces makes a doubled space yield an extra empty word, so such a line
    // is refused. An empty head gives one word and fails here too.
    if (words.size() != 3 || (words[2] != "HTTP/1.1" && words[2] != "HTTP/1.0")) {
        return std::nullopt;
    }
    RequestHead request{words[0], words[1], {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            return std::nullopt;
        }
        // A header sent twice keeps its last value.
        request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    return request;
}

void Respond(QTcpSocket* socket, int status, const QList<QPair<QByteArray, QByteArray>>& headers,
             const QByteArray& body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonOf(status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || name == "Content-Length";
    }
    // A length given by the caller wins, and a 304 carries none because it has no body.
    if (!hasLength && status != 304) {
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    // One request per connection: the page asks for a handful of files.
    out += "Connection: close\r\n\r\n" + body;
    socket->write(out);
    // Qt closes only once the bytes queued above have been written, so the answer is not cut
    // short.
    socket->disconnectFromHost();
}

void AwaitRequestHead(QTcpSocket* socket, std::chrono::milliseconds timeout,
                      std::function<void(QTcpSocket*, const QByteArray& head)> whole)
{
    // Shared by the reader and the timer, which both outlive this call; once it is set, the
    // callback cannot run again and the timer leaves the socket alone.
    const auto answered = std::make_shared<bool>(false);
    const auto reading = std::make_shared<QMetaObject::Connection>();
    const auto read = [socket, answered, reading, whole = std::move(whole)] {
        if (*answered) {
            return;
        }
        // The four extra bytes let a head of exactly 8192 bytes be found together with its blank
        // line.
        const QByteArray seen = socket->peek(MaxHeadBytes + 4);
        const qsizetype end = seen.indexOf("\r\n\r\n");
        if (end < 0 && seen.size() <= MaxHeadBytes) {
            return;
        }
        *answered = true;
        QObject::disconnect(*reading);
        if (end < 0) {
            Respond(socket, 431, {});
        } else {
            whole(socket, seen.left(end));
        }
    };
    *reading = QObject::connect(socket, &QTcpSocket::readyRead, socket, read);
    // A connection that never finishes its request is not kept waiting on.
    QTimer::singleShot(timeout, socket, [socket, answered] {
        if (!*answered) {
            socket->abort();
        }
    });
    // Bytes that came before the connection to readyRead was made may raise no further signal, so
    // look once now.
    read();
}
