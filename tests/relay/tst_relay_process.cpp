/*
 * Runs the relay as a child process and checks it from outside, by its exit code, its output and
 * what its web socket clients see. The signal test plays a whole short session before it stops the
 * relay, while the command line test expects the relay to end by itself. Both are driven by data:
 * Qt Test calls the function ending in _data first, then the test once for each row. Each test has
 * its own local QProcess, whose destructor kills a relay still running when a failed check returns
 * early.
 */
#include "RelayClient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <QFile>

#include <sys/syscall.h>

#include <csignal>

namespace {

const QString Room = QStringLiteral("00112233445566778899aabbccddeeff");
const QString Secret = QStringLiteral("c0ffee00c0ffee00c0ffee00c0ffee00");
const QString Paired = QStringLiteral("zp1 0 paired");

} // namespace

// The relay as its own program: how it ends on a signal, and what it writes.
class RelayProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void goesAwayOnASignal_data();
    void goesAwayOnASignal();
    void refusesABadCommandLine_data();
    void refusesABadCommandLine();
    void waitsOnQtsOwnEventLoop();
};

void RelayProcessTest::goesAwayOnASignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void RelayProcessTest::goesAwayOnASignal()
{
    QFETCH(int, signal);
    QProcess relay;
    relay.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 has the system pick a free port, so test runs cannot clash; the real number has to be
    // read from the relay's log.
    relay.start(QStringLiteral(ZANPORU_RELAY),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--address"),
                 QStringLiteral("127.0.0.1")});
    QVERIFY(relay.waitForStarted(5000));
    QByteArray log;
    quint16 port = 0;
    // Output arrives in pieces, so each try adds what is new and searches the whole log again. A
    // port of 0 means "not known yet": toUShort also gives 0 for a number above 65535.
    QVERIFY(RelayClient::WaitFor(
        [&] {
            log += relay.readAllStandardError();
            const auto match = QRegularExpression(QStringLiteral("port (\\d+)")).match(log);
            port = match.hasMatch() ? match.captured(1).toUShort() : 0;
            return port != 0;
        },
        5000));

    RelayClient first;
    RelayClient second;
    QVERIFY(first.Open(port, Room));
    first.socket->sendTextMessage(QStringLiteral("zp1 0 join ") + Secret);
    // The two joins travel on separate connections with no order between them. The pause runs the
    // event loop, so the first join can go out before the second client opens.
    QTest::qWait(50);
    QVERIFY(second.Open(port, Room));
    second.socket->sendTextMessage(QStringLiteral("zp1 0 join ") + Secret);
    QVERIFY(RelayClient::WaitFor([&] { return second.lines.contains(Paired); }));
    // A game line from one client has to reach the other unchanged; the same text is later looked
    // for in the log, where it must not appear.
    const QString line = QStringLiteral("zp1 4 shot 1 2 33");
    first.socket->sendTextMessage(line);
    QVERIFY(RelayClient::WaitFor([&] { return second.lines.contains(line); }));
    // A refusal is logged too, with its reason only.
    RelayClient wrong;
    QVERIFY(wrong.Open(port, Room));
    // As long as the real secret, 32 characters, so that only its value is wrong.
    wrong.socket->sendTextMessage(QStringLiteral("zp1 0 join ") + QString(32, u'e'));
    QVERIFY(RelayClient::WaitFor([&] { return wrong.closed; }));

    ::kill(static_cast<pid_t>(relay.processId()), signal);
    QVERIFY(RelayClient::WaitFor([&] { return first.closed && second.closed; }));
    QCOMPARE(first.CloseCode(), int(QWebSocketProtocol::CloseCodeGoingAway));
    QCOMPARE(second.CloseCode(), int(QWebSocketProtocol::CloseCodeGoingAway));
    QCOMPARE(first.socket->closeReason(), QStringLiteral("going away"));
    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    QVERIFY(relay.state() == QProcess::NotRunning || relay.waitForFinished(5000));
    // A relay that left the signal to its default action would be killed by it, and QProcess would
    // report CrashExit here.
    QCOMPARE(relay.exitStatus(), QProcess::NormalExit);
    QCOMPARE(relay.exitCode(), 0);

    // Read after the exit, when no more output can come, so the search below covers both channels
    // to their end.
    log += relay.readAllStandardError() + relay.readAllStandardOutput();
    QVERIFY2(log.contains("wrong secret"), log.constData());
    QVERIFY2(log.contains("Going away"), log.constData());
    for (const QString& hidden : {Secret, QString(32, u'e'), line, Room}) {
        QVERIFY2(!log.contains(hidden.toLatin1()), qPrintable(hidden));
    }
}

void RelayProcessTest::refusesABadCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // 2 is expected where the arguments themselves are refused, 1 where they are well formed but
    // name a folder that is not there.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QString port = QStringLiteral("--port");
    // One past 65535, the highest port 16 bits can hold.
    QTest::newRow("a port too high")
        << QStringList{port, QStringLiteral("65536")} << 2 << QStringLiteral("--port");
    QTest::newRow("a port that is no number")
        << QStringList{port, QStringLiteral("http")} << 2 << QStringLiteral("--port");
    QTest::newRow("an address that is none")
        << QStringList{QStringLiteral("--address"), QStringLiteral("localhost")} << 2
        << QStringLiteral("--address");
    QTest::newRow("an origin with a path")
        << QStringList{QStringLiteral("--origin"), QStringLiteral("https://play.example/game")} << 2
        << QStringLiteral("--origin");
    QTest::newRow("an origin of no web page")
        << QStringList{QStringLiteral("--origin"), QStringLiteral("ftp://play.example")} << 2
        << QStringLiteral("--origin");
    QTest::newRow("a limit below nothing")
        << QStringList{QStringLiteral("--per-address"), QStringLiteral("-1")} << 2
        << QStringLiteral("--per-address");
    QTest::newRow("rooms below nothing")
        << QStringList{QStringLiteral("--rooms"), QStringLiteral("-1")} << 2
        << QStringLiteral("--rooms");
    // One letter short of the real --rooms; the message is expected to quote the name without its
    // dashes.
    QTest::newRow("an option the relay does not have")
        << QStringList{QStringLiteral("--room"), QStringLiteral("5")} << 2
        << QStringLiteral("'room'");
    QTest::newRow("an option without its value")
        << QStringList{QStringLiteral("--connections")} << 2 << QStringLiteral("--connections");
    QTest::newRow("an argument of no option")
        << QStringList{QStringLiteral("8080")} << 2 << QStringLiteral("8080");
    QTest::newRow("a site folder not there")
        << QStringList{port, QStringLiteral("0"), QStringLiteral("--site"),
                       QStringLiteral("/nonexistent/site")}
        << 1 << QStringLiteral("/nonexistent/site");
}

void RelayProcessTest::refusesABadCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcess relay;
    relay.start(QStringLiteral(ZANPORU_RELAY), arguments);
    // Also false when the program could not be started, or when it accepted the arguments and kept
    // running for the five seconds.
    QVERIFY(relay.waitForFinished(5000));
    QCOMPARE(relay.exitCode(), exitCode);
    const QByteArray error = relay.readAllStandardError();
    QVERIFY2(error.contains(says.toUtf8()), error.constData());
    // A refusal has to come before the relay opens its port.
    QVERIFY2(!error.contains("Listening"), error.constData());
}

// The relay waits for its sockets on Qt's own event loop, which finds a
// socket's notifier by its descriptor. On GLib's, Qt's default where GLib is
// installed, every line forwarded took time in proportion to the sockets
// open, and a relay held far fewer rooms. The two loops wait in different
// system calls: Qt's in ppoll, GLib's in poll.
void RelayProcessTest::waitsOnQtsOwnEventLoop()
{
#ifndef SYS_poll
    // 64-bit ARM Linux is one such system.
    QSKIP("this system has no poll call apart from ppoll to tell the two loops by");
#else
    QProcess relay;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable set, Qt avoids GLib's loop whatever the program does. Inherited from the
    // tester's shell, it would let the check pass without the relay's own choice.
    environment.remove(QStringLiteral("QT_NO_GLIB"));
    relay.setProcessEnvironment(environment);
    relay.start(QStringLiteral(ZANPORU_RELAY), {QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(relay.waitForStarted(5000));
    QByteArray log;
    QVERIFY(RelayClient::WaitFor(
        [&] {
            log += relay.readAllStandardError();
            return log.contains("Listening");
        },
        5000));
    // Listening and idle, it waits in its loop's call; "running" while not.
    QByteArray call;
    QVERIFY(RelayClient::WaitFor(
        [&] {
            // The first field of this file is the number of the system call the process is blocked
            // in. A file that cannot be opened gives an empty array, and the wait goes on.
            QFile syscall(QStringLiteral("/proc/%1/syscall").arg(relay.processId()));
            call = syscall.open(QIODevice::ReadOnly) ? syscall.readAll().split(' ').first()
                                                     : QByteArray();
            return !call.isEmpty() && call != "running";
        },
        5000));
    // On x86-64, for example, ppoll is 271 and poll is 7. Text that is no number becomes 0 and
    // fails the comparison.
    QCOMPARE(call.trimmed().toInt(), int(SYS_ppoll));
    relay.terminate();
    QVERIFY(relay.waitForFinished(5000));
#endif
}

// Makes a QCoreApplication, so the test has an event loop for its sockets but needs no display.
QTEST_GUILESS_MAIN(RelayProcessTest)
#include "tst_relay_process.moc"
