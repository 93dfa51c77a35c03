#pragma once

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <memory>

// One end of a game at the relay: a real socket that keeps every line it
// was sent and how it was closed.
struct RelayClient
{
    std::unique_ptr<QWebSocket> socket;
    QStringList lines;
    bool opened = false;
    bool closed = false;

    explicit RelayClient(const QString& origin = {}) : socket(std::make_unique<QWebSocket>(origin))
    {
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [this](const QString& line) { lines.append(line); });
        QObject::connect(socket.get(), &QWebSocket::connected, [this] { opened = true; });
        QObject::connect(socket.get(), &QWebSocket::disconnected, [this] { closed = true; });
    }

    // Opens the room's socket; false when it did not open within three
    // seconds. It may be closed again already: a refusal comes at once.
    bool Open(quint16 port, const QString& room)
    {
        const QString query = room.isNull() ? QString() : QStringLiteral("?room=") + room;
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws%2").arg(port).arg(query)));
        WaitFor([this] { return opened || closed; });
        return opened;
    }

    int CloseCode() const { return closed ? socket->closeCode() : -1; }

    template <typename Condition> static bool WaitFor(Condition done, int milliseconds = 3000)
    {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(milliseconds);
        while (!done() && deadline.isActive()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }
};
