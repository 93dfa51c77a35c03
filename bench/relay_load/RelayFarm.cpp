/*
 * Starts the relay processes and, where asked for, a haproxy in front of them, and tells the load
 * where to connect. Start brings up the relays first, because StartBalancer writes their ports
 * into the configuration. Logs, keys and that configuration go into the temporary folder. The
 * first failure ends Start with false and a text in *error; what already runs is left for Stop,
 * which the destructor calls too. SampleOf stands apart and reads from /proc what a process uses.
 */
#include "RelayFarm.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <unistd.h>

// A file that cannot be read, as when the process has gone, leaves its values as ProcessSample
// sets them; the descriptors then come out as 0.
ProcessSample SampleOf(qint64 pid)
{
    ProcessSample sample;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the command's name, which may hold spaces.
        const QByteArray text = stat.readAll();
        // The last closing bracket is the one that ends the name, as the name may hold brackets
        // too. Field 0 is then the process state, and fields 11 and 12 are the user and system
        // time in clock ticks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            sample.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong();
        }
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                // From a line such as "VmRSS:   1234 kB" this takes 1234.
                sample.rssKiB = line.mid(6).trimmed().split(' ').first().toLongLong();
            }
        }
    }
    // Each open descriptor is one link in this folder. QDir::System brings in the links to sockets
    // and pipes, which lead to no file.
    sample.descriptors = static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                              .entryList(QDir::NoDotAndDotDot | QDir::System)
                                              .size());
    return sample;
}

void EndWithTheRun(QProcess& process)
{
    // This runs in the child before the program is loaded, so it must be set before start. The
    // kernel then kills the child when the thread that started it ends, even if Stop is never
    // reached; that thread must therefore live as long as the run.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

namespace {

// Waits until something listens on the port, for five seconds at most.
bool Listening(quint16 port)
{
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        // A refused connection returns at once, so the pause below keeps the loop from spinning.
        if (probe.waitForConnected(200)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace

RelayFarm::RelayFarm(Options options) : options_(std::move(options)) {}

RelayFarm::~RelayFarm()
{
    Stop();
}

bool RelayFarm::Start(QString* error)
{
    if (!folder_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    for (int i = 0; i < options_.relays; ++i) {
        if (!StartRelay(i, error)) {
            return false;
        }
    }
    return !Balanced() || StartBalancer(error);
}

bool RelayFarm::StartRelay(int index, QString* error)
{
    // Below the ephemeral ports of the run's own network, so that no
    // connection of the load takes a relay's port as its own.
    const quint16 port = options_.ownNetwork ? static_cast<quint16>(801 + index) : 0;
    auto relay = std::make_unique<QProcess>();
    const QString log = folder_.filePath(QStringLiteral("relay%1.log").arg(index));
    EndWithTheRun(*relay);
    relay->setStandardErrorFile(log);
    relay->setStandardOutputFile(QProcess::nullDevice());
    relay->start(options_.relayProgram,
                 {QStringLiteral("--address"),
                  options_.ownNetwork ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"),
                  QStringLiteral("--port"), QString::number(port), QStringLiteral("--per-address"),
                  QStringLiteral("0"), QStringLiteral("--connections"), QStringLiteral("1000000")});
    if (!relay->waitForStarted(5000)) {
        *error = QStringLiteral("%1 did not start").arg(options_.relayProgram);
        return false;
    }
    const QDeadlineTimer deadline(5000);
    quint16 heard = 0;
    // The relay names its port on standard error, which goes to the log. The file is read again
    // from the start until "port" and a number appear; a number too large for a port gives 0 and
    // counts as not found.
    while (heard == 0 && !deadline.hasExpired()) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            const auto match = QRegularExpression(QStringLiteral("port (\\d+)"))
                                   .match(QString::fromUtf8(file.readAll()));
            heard = match.hasMatch() ? match.captured(1).toUShort() : 0;
        }
        QThread::msleep(20);
    }
    if (heard == 0) {
        *error = QStringLiteral("relay %1 did not say where it listens").arg(index);
        return false;
    }
    // Only a relay that has named its port is kept, so the same index fits relays_ and ports_. One
    // that failed is killed as its QProcess is destroyed.
    relays_.push_back(std::move(relay));
    ports_.push_back(heard);
    return true;
}

bool RelayFarm::StartBalancer(QString* error)
{
    // With folders given, only those are searched and not PATH, which often lacks /usr/sbin for
    // ordinary users.
    const QString haproxy = QStandardPaths::findExecutable(
        QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (haproxy.isEmpty()) {
        *error = QStringLiteral("Debian's haproxy is not installed (tools/packages.sh)");
        return false;
    }
    QString tlsBind;
    if (options_.tls) {
        const QString key = folder_.filePath(QStringLiteral("site.key"));
        certificate_ = folder_.filePath(QStringLiteral("site.crt"));
        // This makes a self-signed certificate for two days. The address stands in subjectAltName
        // because clients compare it with the one they connect to, and -nodes leaves the key
        // without a passphrase, which nobody would be there to type.
        const int made = QProcess::execute(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
             QStringLiteral("-out"), certificate_});
        QFile pem(folder_.filePath(QStringLiteral("site.pem")));
        QFile cert(certificate_);
        QFile keyFile(key);
        if (made != 0 || !pem.open(QIODevice::WriteOnly) || !cert.open(QIODevice::ReadOnly) ||
            !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no certificate from openssl");
            return false;
        }
        // The balancer reads certificate and key from one file. It is written out and closed as
        // pem goes out of scope below, before haproxy starts; certificate_ still names the
        // certificate alone.
        pem.write(cert.readAll() + keyFile.readAll());
        tlsBind = QStringLiteral(" ssl crt %1 alpn http/1.1").arg(pem.fileName());
    }
    balancerPort_ = options_.ownNetwork ? (options_.tls ? 443 : 80) : 0;
    if (balancerPort_ == 0) {
        // Listening on port 0 finds a free port, and the probe gives it back at the end of this
        // block so that haproxy can bind it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        balancerPort_ = probe.serverPort();
    }

    QFile shipped(options_.haproxyConfig);
    if (!shipped.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(options_.haproxyConfig);
        return false;
    }
    QString config = QString::fromUtf8(shipped.readAll());
    // The shipped configuration is edited rather than replaced, so the run meets the same rules
    // apart from these lines. Each pair is a pattern and what takes the place of all its matches.
    QList<std::pair<QString, QString>> changes = {
        {QStringLiteral("^\\s*(log|chroot|user|group) .*$"), QString()},
        // Every connection through the balancer takes two descriptors, one
        // each side: as many as this machine lets one process open.
        {QStringLiteral("^\\s*maxconn 60000$"),
         QStringLiteral("    maxconn %1").arg(options_.balancerConnections)},
        // Every socket of the load comes from one address.
        {QStringLiteral("sc0_conn_cur gt 16"), QStringLiteral("sc0_conn_cur gt 1000000")},
        {QStringLiteral("^\\s*bind :443 .*$"),
         QStringLiteral("    bind 127.0.0.1:%1%2").arg(balancerPort_).arg(tlsBind)},
        {QStringLiteral("^\\s*bind :80$"), QString()},
        {QStringLiteral("^\\s*server nginx .*$"), QStringLiteral("    server nginx 127.0.0.1:9")},
        {QStringLiteral("^\\s*server relay2 .*\\n"), QString()},
        {QStringLiteral("^\\s*server relay3 .*\\n"), QString()},
    };
    // Without TLS this rule would send plain requests on to https, which is not served here.
    if (!options_.tls) {
        changes.append({QStringLiteral("^\\s*http-request redirect scheme https .*$"), QString()});
    }
    for (const auto& [pattern, replacement] : changes) {
        const QRegularExpression line(pattern, QRegularExpression::MultilineOption);
        // A pattern without a match stops the start, so a line reworded in the shipped file cannot
        // silently keep its old setting.
        if (!line.match(config).hasMatch()) {
            *error = QStringLiteral("deploy/haproxy.cfg has no line %1").arg(pattern);
            return false;
        }
        config.replace(line, replacement);
    }
    QString servers;
    // Names count from 1: ports 801 and 802 become relay1 and relay2.
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        servers += QStringLiteral("    server relay%1 127.0.0.1:%2\n").arg(i + 1).arg(ports_[i]);
    }
    const QRegularExpression first(QStringLiteral("^\\s*server relay1 .*\\n"),
                                   QRegularExpression::MultilineOption);
    if (!first.match(config).hasMatch()) {
        *error = QStringLiteral("deploy/haproxy.cfg names no relay1");
        return false;
    }
    // The relays go in only after the changes above, which would delete the new relay2 and relay3
    // lines again.
    config.replace(first, servers);
    // The extra line goes below the text matched here, indent and line end included, and gets the
    // same indent.
    if (!options_.balancerLine.isEmpty()) {
        config.replace(QStringLiteral("    hash-type consistent\n"),
                       QStringLiteral("    hash-type consistent\n    ") + options_.balancerLine +
                           u'\n');
    }
    QFile written(folder_.filePath(QStringLiteral("haproxy.cfg")));
    if (!written.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the balancer's configuration");
        return false;
    }
    written.write(config.toUtf8());
    // Closing writes out what is still buffered, so the check below reads the whole file.
    written.close();
    // With -c haproxy only checks the configuration, so a mistake shows here and not as a port
    // that stays silent.
    if (QProcess::execute(haproxy, {QStringLiteral("-c"), QStringLiteral("-q"),
                                    QStringLiteral("-f"), written.fileName()}) != 0) {
        *error = QStringLiteral("haproxy refuses %1").arg(written.fileName());
        return false;
    }
    EndWithTheRun(balancer_);
    balancer_.setStandardErrorFile(folder_.filePath(QStringLiteral("haproxy.log")));
    balancer_.setStandardOutputFile(QProcess::nullDevice());
    // With -db haproxy stays in the foreground as this very child, so its process id is the one to
    // sample and Stop's signal reaches it.
    balancer_.start(haproxy, {QStringLiteral("-db"), QStringLiteral("-f"), written.fileName()});
    // A started process may still fail to bind, so the port itself is tried as well; the log goes
    // into the error.
    if (!balancer_.waitForStarted(5000) || !Listening(balancerPort_)) {
        QFile log(folder_.filePath(QStringLiteral("haproxy.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("haproxy did not listen on port %1: %2")
                     .arg(balancerPort_)
                     .arg(QString::fromUtf8(log.readAll()));
        return false;
    }
    return true;
}

QList<QUrl> RelayFarm::Sites() const
{
    QList<QUrl> sites;
    if (Balanced()) {
        sites.append(QUrl(QStringLiteral("%1://127.0.0.1:%2")
                              .arg(options_.tls ? QStringLiteral("wss") : QStringLiteral("ws"))
                              .arg(balancerPort_)));
        return sites;
    }
    const int addresses = options_.ownNetwork ? std::max(1, options_.addresses) : 1;
    for (int i = 1; i <= addresses; ++i) {
        sites.append(QUrl(QStringLiteral("ws://127.0.0.%1:%2").arg(i).arg(ports_[0])));
    }
    return sites;
}

std::vector<qint64> RelayFarm::RelayPids() const
{
    std::vector<qint64> pids;
    // A killed relay is left out, so a position in this list need not be the index that Kill
    // takes.
    for (const auto& relay : relays_) {
        if (relay->state() == QProcess::Running) {
            pids.push_back(relay->processId());
        }
    }
    return pids;
}

qint64 RelayFarm::BalancerPid() const
{
    // 0 stands for no balancer running.
    return balancer_.state() == QProcess::Running ? balancer_.processId() : 0;
}

void RelayFarm::Kill(int relay)
{
    if (relay >= 0 && relay < static_cast<int>(relays_.size())) {
        // The relay gets no chance to close its connections. The wait makes sure it is gone on
        // return, and its entry stays so that the other indexes hold.
        relays_[static_cast<std::size_t>(relay)]->kill();
        relays_[static_cast<std::size_t>(relay)]->waitForFinished(5000);
    }
}

void RelayFarm::Stop()
{
    // The balancer goes before the relays it leads to. Processes that have ended are skipped, so
    // calling this again, as the destructor does, is harmless.
    if (balancer_.state() != QProcess::NotRunning) {
        balancer_.terminate();
        balancer_.waitForFinished(5000);
    }
    for (const auto& relay : relays_) {
        if (relay->state() != QProcess::NotRunning) {
            relay->terminate();
            // A relay that has not ended five seconds after being asked is killed.
            if (!relay->waitForFinished(5000)) {
                relay->kill();
                relay->waitForFinished(2000);
            }
        }
    }
}
