#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <vector>

// What the kernel says of one process: its processor time and its memory.
struct ProcessSample
{
    std::int64_t cpuTicks = 0; // user and system, in clock ticks
    std::int64_t rssKiB = 0;
    int descriptors = 0;
};
ProcessSample SampleOf(qint64 pid);

// A process of the run ends with the run, however the run ends.
void EndWithTheRun(QProcess& process);

// The relays of a run, as their own processes: one alone, or several behind
// Debian's HAProxy with the configuration of deploy/ (only where it listens,
// its log and the limits an address of one machine needs changed), on TLS
// with a certificate of its own unless told to stay plain.
class RelayFarm final
{
public:
    struct Options
    {
        QString relayProgram;
        QString haproxyConfig; // deploy/haproxy.cfg
        int relays = 1;
        bool tls = true;
        // Inside a network namespace of the run's own: the relays listen on
        // every address of its loopback interface, so that the load may come
        // to several of them.
        bool ownNetwork = false;
        int addresses = 1;
        int balancerConnections = 60000; // HAProxy's maxconn
        QString balancerLine;            // one more line for the relays' backend, to try it
    };

    explicit RelayFarm(Options options);
    ~RelayFarm();

    // Starts the relays and the balancer; false, with the sentence why.
    bool Start(QString* error);
    // Where the rooms go: the relay's addresses, or the balancer's one.
    QList<QUrl> Sites() const;
    QString CertificateFile() const { return certificate_; }
    bool Balanced() const { return options_.relays > 1; }

    std::vector<qint64> RelayPids() const;
    qint64 BalancerPid() const;
    // SIGKILL, as a machine that dies: no close frame reaches anyone.
    void Kill(int relay);
    void Stop();

private:
    bool StartRelay(int index, QString* error);
    bool StartBalancer(QString* error);

    Options options_;
    QTemporaryDir folder_;
    std::vector<std::unique_ptr<QProcess>> relays_;
    std::vector<quint16> ports_;
    QProcess balancer_;
    quint16 balancerPort_ = 0;
    QString certificate_;
};
