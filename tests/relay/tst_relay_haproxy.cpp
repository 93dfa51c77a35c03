#include "RelayClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

constexpr int Relays = 3;
constexpr int Rooms = 12;

QString RandomHex()
{
    QString hex;
    for (int i = 0; i < 4; ++i) {
        hex += QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    }
    return hex;
}

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A room's two ends through HAProxy, on TLS.
struct Game
{
    QString room = RandomHex();
    QString secret = RandomHex();
    std::unique_ptr<RelayClient> ends[2];

    bool Join(quint16 port, const QString& origin, const QSslConfiguration& tls)
    {
        return Open(0, port, origin, tls) && Open(1, port, origin, tls) && Paired();
    }

    // One end on a new connection, the other still on its own.
    bool Rejoin(int which, quint16 port, const QString& origin, const QSslConfiguration& tls)
    {
        ends[which]->socket->close();
        ends[1 - which]->lines.clear();
        return RelayClient::WaitFor([&] { return ends[which]->closed; }) &&
               Open(which, port, origin, tls) && Paired();
    }

    bool Open(int which, quint16 port, const QString& origin, const QSslConfiguration& tls)
    {
        auto& end = ends[which];
        end = std::make_unique<RelayClient>(origin);
        end->socket->setSslConfiguration(tls);
        end->socket->open(
            QUrl(QStringLiteral("wss://127.0.0.1:%1/ws?room=%2").arg(port).arg(room)));
        if (!RelayClient::WaitFor([&] { return end->opened || end->closed; }) || !end->opened) {
            return false;
        }
        end->socket->sendTextMessage(QStringLiteral("zp1 0 join ") + secret);
        return true;
    }

    // Only a relay that holds both members pairs them.
    bool Paired()
    {
        return RelayClient::WaitFor([this] {
            return ends[0]->lines.contains(QStringLiteral("zp1 0 paired")) &&
                   ends[1]->lines.contains(QStringLiteral("zp1 0 paired"));
        });
    }

    bool Plays(const QString& tag)
    {
        const QString shot = QStringLiteral("zp1 7 shot 1 4 ") + tag;
        const QString answer = QStringLiteral("zp1 7 answer 1 4 ") + tag;
        ends[0]->socket->sendTextMessage(shot);
        ends[1]->socket->sendTextMessage(answer);
        return RelayClient::WaitFor(
            [&] { return ends[1]->lines.contains(shot) && ends[0]->lines.contains(answer); });
    }

    QString Why() const
    {
        QString why;
        for (const auto& end : ends) {
            if (end) {
                why += QStringLiteral("[%1 %2 %3] ")
                           .arg(end->CloseCode())
                           .arg(end->socket->closeReason(), end->socket->errorString());
            }
        }
        return why;
    }

    bool WentAway() const { return ends[0]->closed || ends[1]->closed; }
};

} // namespace

// Three relays behind Debian's HAProxy with the configuration of deploy/,
// on the loopback interface: both members of every room reach the same
// relay, and the rooms of a relay that goes away resume on the others.
class RelayHaproxyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pairsEveryRoomOnOneRelay();

private:
    bool StartRelay(int index);

    QTemporaryDir folder_;
    std::unique_ptr<QProcess> relays_[Relays];
    quint16 relayPorts_[Relays] = {};
    QProcess haproxy_;
    quint16 port_ = 0;
    QSslConfiguration tls_;
};

bool RelayHaproxyTest::StartRelay(int index)
{
    auto& relay = relays_[index];
    relay = std::make_unique<QProcess>();
    relay->start(QStringLiteral(ZANPORU_RELAY),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--per-address"),
                  QStringLiteral("0")});
    if (!relay->waitForStarted(5000)) {
        return false;
    }
    QByteArray log;
    return RelayClient::WaitFor(
        [&] {
            log += relay->readAllStandardError();
            const auto match = QRegularExpression(QStringLiteral("port (\\d+)")).match(log);
            relayPorts_[index] = match.hasMatch() ? match.captured(1).toUShort() : 0;
            return relayPorts_[index] != 0;
        },
        5000);
}

void RelayHaproxyTest::initTestCase()
{
    const QString haproxy = QStandardPaths::findExecutable(
        QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    QVERIFY2(!haproxy.isEmpty(), "Debian's haproxy is not installed (tools/packages.sh)");
    QVERIFY2(QSslSocket::supportsSsl(), "Qt Network has no TLS here");
    QVERIFY(folder_.isValid());

    // A certificate of the loopback address of its own, trusted by the ends.
    const QString pem = folder_.filePath(QStringLiteral("site.pem"));
    const QString key = folder_.filePath(QStringLiteral("site.key"));
    const QString cert = folder_.filePath(QStringLiteral("site.crt"));
    QCOMPARE(QProcess::execute(
                 QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                  QStringLiteral("-out"), cert}),
             0);
    QFile both(pem);
    QVERIFY(both.open(QIODevice::WriteOnly));
    for (const QString& part : {cert, key}) {
        QFile file(part);
        QVERIFY(file.open(QIODevice::ReadOnly));
        both.write(file.readAll());
    }
    both.close();
    tls_ = QSslConfiguration::defaultConfiguration();
    tls_.setCaCertificates(QSslCertificate::fromPath(cert));

    for (int i = 0; i < Relays; ++i) {
        QVERIFY(StartRelay(i));
    }

    // The configuration of deploy/, on this machine's loopback ports: the
    // balancing is the file's own; only where it listens and what it may
    // write to, how many descriptors it takes and how many connections one
    // address may open change for a test.
    QFile shipped(QStringLiteral(ZANPORU_SOURCE_DIR "/deploy/haproxy.cfg"));
    QVERIFY(shipped.open(QIODevice::ReadOnly | QIODevice::Text));
    QString config = QString::fromUtf8(shipped.readAll());
    port_ = FreePort();
    const QList<std::pair<QString, QString>> changes = {
        {QStringLiteral("^\\s*(log|chroot|user|group) .*$"), QString()},
        {QStringLiteral("^\\s*maxconn 60000$"), QStringLiteral("    maxconn 1000")},
        // Every end of the test comes from one address.
        {QStringLiteral("sc0_conn_cur gt 16"), QStringLiteral("sc0_conn_cur gt 100")},
        {QStringLiteral("^\\s*bind :443 .*$"),
         QStringLiteral("    bind 127.0.0.1:%1 ssl crt %2 alpn http/1.1").arg(port_).arg(pem)},
        {QStringLiteral("^\\s*bind :80$"), QString()},
        {QStringLiteral("^\\s*server relay1 .*$"),
         QStringLiteral("    server relay1 127.0.0.1:%1").arg(relayPorts_[0])},
        {QStringLiteral("^\\s*server relay2 .*$"),
         QStringLiteral("    server relay2 127.0.0.1:%1").arg(relayPorts_[1])},
        {QStringLiteral("^\\s*server relay3 .*$"),
         QStringLiteral("    server relay3 127.0.0.1:%1").arg(relayPorts_[2])},
        {QStringLiteral("^\\s*server nginx .*$"),
         QStringLiteral("    server nginx 127.0.0.1:%1").arg(FreePort())},
    };
    for (const auto& [pattern, replacement] : changes) {
        const QRegularExpression line(pattern, QRegularExpression::MultilineOption);
        QVERIFY2(line.match(config).hasMatch(), qPrintable(pattern));
        config.replace(line, replacement);
    }
    QFile written(folder_.filePath(QStringLiteral("haproxy.cfg")));
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(config.toUtf8());
    written.close();
    QCOMPARE(QProcess::execute(haproxy, {QStringLiteral("-c"), QStringLiteral("-q"),
                                         QStringLiteral("-f"), written.fileName()}),
             0);
    haproxy_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    haproxy_.start(haproxy, {QStringLiteral("-db"), QStringLiteral("-f"), written.fileName()});
    QVERIFY(haproxy_.waitForStarted(5000));
    QVERIFY(RelayClient::WaitFor(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            return probe.waitForConnected(200);
        },
        5000));
}

void RelayHaproxyTest::cleanupTestCase()
{
    haproxy_.terminate();
    haproxy_.waitForFinished(5000);
    for (auto& relay : relays_) {
        if (relay && relay->state() != QProcess::NotRunning) {
            relay->terminate();
            relay->waitForFinished(5000);
        }
    }
}

void RelayHaproxyTest::pairsEveryRoomOnOneRelay()
{
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(port_);
    std::vector<std::unique_ptr<Game>> games;
    for (int i = 0; i < Rooms; ++i) {
        games.push_back(std::make_unique<Game>());
        QVERIFY2(games.back()->Join(port_, origin, tls_), qPrintable(games.back()->Why()));
        QVERIFY(games.back()->Plays(QStringLiteral("1")));
    }

    // One relay goes away: its rooms' ends are told so (1001), the others
    // play on.
    ::kill(static_cast<pid_t>(relays_[0]->processId()), SIGTERM);
    QVERIFY(relays_[0]->waitForFinished(5000));
    QTest::qWait(500);
    int moved = 0;
    for (const auto& game : games) {
        if (!game->WentAway()) {
            QVERIFY(game->Plays(QStringLiteral("2")));
            continue;
        }
        ++moved;
        QVERIFY(
            RelayClient::WaitFor([&] { return game->ends[0]->closed && game->ends[1]->closed; }));
        QCOMPARE(game->ends[0]->CloseCode(), int(QWebSocketProtocol::CloseCodeGoingAway));
        QCOMPARE(game->ends[1]->CloseCode(), int(QWebSocketProtocol::CloseCodeGoingAway));
    }
    // Twelve rooms on three relays: all on the same two would mean the
    // room's id picks no relay.
    QVERIFY2(moved > 0 && moved < Rooms, qPrintable(QString::number(moved)));

    // Both ends of a moved room come back, as a game's ends do, until the
    // balancer has taken the relay out; they meet again on one of the others.
    for (const auto& game : games) {
        if (!game->WentAway()) {
            continue;
        }
        QVERIFY(RelayClient::WaitFor([&] { return game->Join(port_, origin, tls_); }, 10000));
        QVERIFY(game->Plays(QStringLiteral("3")));
    }
    // With the relay out, the hash keeps every other room where it was: an
    // end that comes back finds the other on the same relay.
    for (const auto& game : games) {
        QVERIFY(game->Rejoin(1, port_, origin, tls_));
        QVERIFY(game->Plays(QStringLiteral("4")));
    }
}

QTEST_GUILESS_MAIN(RelayHaproxyTest)
#include "tst_relay_haproxy.moc"
