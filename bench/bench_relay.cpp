// The relay under load: R rooms, each with a host and a guest playing whole
// games at a human pace with the game's own sessions and seals, through one
// relay process or through several behind Debian's HAProxy. It steps the
// rooms up, and for each step prints the trip of a line from one end of a
// room to the other (both ends of a room live in one worker process, on one
// clock), the relay's memory and processor time, and every error: a game
// whose two ends disagree, a room that broke or did not finish, a lost
// connection, a refused line. With --kill, one relay of several dies in the
// middle of the load and every game must still finish; the resumption of
// its rooms' ends is timed.
//
//   build/release/bench/bench_relay --rooms 2000,5000,10000 [--relays 3 [--kill S]]
//
// Run as root it makes a network namespace of its own, with the loopback
// interface alone: all the load stays inside it, the relay is reached on
// several loopback addresses, and the ephemeral ports span 1024-65535. It
// raises its limit of open files for itself and what it starts.

#include "LoadClock.h"
#include "LoadRecorder.h"
#include "LoadSchedule.h"
#include "LoadWorker.h"
#include "RelayFarm.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The schedule is kept in nanoseconds while the options give whole seconds, so Run and Worker both
// scale by this. Its 64-bit type matters: a step of 60 becomes 60,000,000,000, which a 32-bit int
// cannot hold.
constexpr std::int64_t Second = 1'000'000'000;

// A network of the run's own, where it may: nothing of the load can leave the
// machine, and the relay takes more connections than one address allows.
bool EnterOwnNetwork()
{
    // Only root tries to leave the shared network. When the user is not root or the kernel
    // refuses, the caller gets false and the run goes on over the machine's own loopback
    // interface.
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) {
        return false;
    }
    // A new network namespace starts with its loopback interface down, so nothing could connect to
    // a 127.x address before this.
    if (std::system("ip link set lo up") != 0) {
        return false;
    }
    // The port range belongs to the namespace just entered, so the machine's own setting stays as
    // it was. If the file cannot be opened, the default range is kept and the namespace is still
    // used.
    QFile ports(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (ports.open(QIODevice::WriteOnly)) {
        ports.write("1024 65535\n");
    }
    return true;
}

// Asks for 1,048,576 files as both soft and hard limit. Raising the hard limit takes privilege, so
// on refusal the soft limit is lifted to the present hard one instead. The limit is then read
// back, so the caller gets what the kernel granted and not what was asked for.
long RaiseOpenFiles()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    rlimit wanted{1'048'576, 1'048'576};
    if (setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    getrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<long>(limit.rlim_cur);
}

// Reads the comma-separated steps. Each must be a whole number of at least 1 and no smaller than
// the one before: "2000,5000,5000" passes, "5000,2000" does not. An empty text gives one empty
// part, which fails to parse, so a returned list has at least one step; Run relies on that when it
// looks at the last one.
std::optional<std::vector<int>> ReadRooms(const QString& text)
{
    std::vector<int> rooms;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 1 || (!rooms.empty() && n < rooms.back())) {
            return std::nullopt;
        }
        rooms.push_back(n);
    }
    return rooms;
}

// Takes exactly two numbers joined by a dash, the second no smaller than the first: "1000-3000"
// gives 1000 and 3000, while "500", "3000-1000" and "1-2-3" are refused. The settings are written
// only once everything has passed, so a refused text leaves them untouched.
bool ReadPace(const QString& text, LoadSettings* settings)
{
    const QStringList parts = text.split(u'-');
    bool ok1 = false;
    bool ok2 = parts.size() == 2;
    const int low = parts.value(0).toInt(&ok1);
    const int high = parts.size() == 2 ? parts[1].toInt(&ok2) : low;
    if (!ok1 || !ok2 || low < 0 || high < low) {
        return false;
    }
    settings->paceMinMs = low;
    settings->paceMaxMs = high;
    return true;
}

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QStringLiteral("?");
}

// The child side of the run. It rebuilds from its arguments the schedule that Run laid out, then
// hands over to LoadWorker. The start is an absolute time of the monotonic clock, already in
// nanoseconds and so not scaled, which lets every worker count its steps from the same instant.
int Worker(const QCommandLineParser& parser)
{
    LoadSchedule schedule;
    schedule.startNs = parser.value(QStringLiteral("start")).toLongLong();
    schedule.stepNs = parser.value(QStringLiteral("step")).toLongLong() * Second;
    schedule.settleNs = parser.value(QStringLiteral("settle")).toLongLong() * Second;
    schedule.openRate = parser.value(QStringLiteral("open-rate")).toDouble();
    // Dereferenced unchecked because Run passes on the very text it has already accepted; the pace
    // below is read without a check for the same reason. A change to what Run forwards must keep
    // that true.
    schedule.rooms = *ReadRooms(parser.value(QStringLiteral("rooms")));
    LoadSettings settings;
    ReadPace(parser.value(QStringLiteral("pace")), &settings);
    if (parser.isSet(QStringLiteral("certificate"))) {
        // Setting the authorities replaces the default list, so the worker's connections accept
        // only what this certificate vouches for. The option is passed only when the farm has a
        // certificate file.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(
            QSslCertificate::fromPath(parser.value(QStringLiteral("certificate"))));
        settings.tls = tls;
    }
    QList<QUrl> sites;
    for (const QString& site : parser.value(QStringLiteral("sites")).split(u',')) {
        sites.append(QUrl(site));
    }
    LoadWorker worker(schedule, settings, sites, parser.value(QStringLiteral("index")).toInt(),
                      parser.value(QStringLiteral("workers")).toInt(),
                      parser.value(QStringLiteral("drain")).toLongLong() * Second,
                      parser.value(QStringLiteral("seed")).toUInt());
    worker.Run();
    return 0;
}

// What the run's processes say and what the kernel says of the relays.
struct Totals
{
    // One histogram per step of the schedule, found by the step's index, so the reports must
    // number their windows as the schedule does.
    std::vector<DurationHistogram> trips;
    std::vector<DurationHistogram> late;
    DurationHistogram all = LoadRecorder::TripHistogram();
    DurationHistogram resumes = LoadRecorder::ResumeHistogram();
    // Added up by name over all the workers' reports.
    std::map<std::string, std::int64_t> counts;
    // Turns false at the first histogram text that cannot be merged and stays false, which fails
    // the whole run's verdict.
    bool readable = true;

    explicit Totals(std::size_t windows)
        : trips(windows, LoadRecorder::TripHistogram()),
          late(windows, LoadRecorder::TripHistogram())
    {
    }

    // Adds one worker's whole output to the totals. Lines before "report" are passed over, since
    // progress lines come on the same stream. After it, the first word picks the kind: "trip 2
    // ..." merges into trips[2], the window name "all" goes to the whole-run histogram, and "count
    // games verified 12" adds 12 under "games verified".
    void Read(const QByteArray& report)
    {
        bool inReport = false;
        for (const QByteArray& raw : report.split('\n')) {
            const std::string line = raw.toStdString();
            if (line == "report") {
                inReport = true;
                continue;
            }
            if (!inReport || line.empty() || line == "end") {
                continue;
            }
            const std::size_t space = line.find(' ');
            const std::string kind = line.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
            if (kind == "trip" || kind == "late") {
                const std::size_t at = rest.find(' ');
                const std::string which = rest.substr(0, at);
                const std::string text = rest.substr(at + 1);
                DurationHistogram* into =
                    which == "all" ? &all : &(kind == "trip" ? trips : late)[std::stoul(which)];
                // The merge stands first so that it still runs after an earlier failure; the other
                // way round, the short circuit would drop every later histogram.
                readable = into->MergeText(text) && readable;
            } else if (kind == "resume") {
                readable = resumes.MergeText(rest) && readable;
            } else if (kind == "count") {
                // The name of a count may hold spaces, so the number is cut off at the last space
                // and not the first.
                const std::size_t at = rest.rfind(' ');
                counts[rest.substr(0, at)] += std::stoll(rest.substr(at + 1));
            }
        }
    }

    // Looks the name up without inserting it, so asking for a count nobody reported gives 0 and
    // adds no line to the printed list.
    std::int64_t Count(const std::string& what) const
    {
        const auto found = counts.find(what);
        return found == counts.end() ? 0 : found->second;
    }
};

// One look at every process at one moment. Processor ticks only grow, so a share of processor time
// comes from the difference of two of these, divided by the time between their atNs.
struct Sampled
{
    std::vector<ProcessSample> relays;
    ProcessSample balancer;
    std::vector<ProcessSample> workers;
    std::int64_t atNs = 0;
    QString load;
};

// Runs the load from start to verdict: checks the options, starts the farm, then the workers,
// samples the processes while the load runs, and merges the workers' reports at the end. Returns 2
// for bad options, 1 when the farm does not start or the verdict fails, and 0 otherwise.
int Run(const QCommandLineParser& parser, bool ownNetwork, long openFiles)
{
    const std::optional<std::vector<int>> rooms = ReadRooms(parser.value(QStringLiteral("rooms")));
    LoadSettings pace;
    bool numbers = true;
    // Failures are gathered in one flag, so all the options can be read first and checked together
    // below. A negative value counts as a failure too.
    const auto number = [&](const char* name) {
        bool ok = false;
        const int value = parser.value(QString::fromLatin1(name)).toInt(&ok);
        numbers = numbers && ok && value >= 0;
        return value;
    };
    const int relays = number("relays");
    const int workers = number("workers");
    const int step = number("step");
    const int settle = number("settle");
    const int openRate = number("open-rate");
    const int drain = number("drain");
    const int addresses = number("addresses");
    // -1 means that no relay is to be killed; 0 is a valid time, the very start of the load. The
    // option's default is empty and would not parse as a number, so it is read only when given.
    const int kill = parser.isSet(QStringLiteral("kill")) ? number("kill") : -1;
    if (!rooms || !ReadPace(parser.value(QStringLiteral("pace")), &pace) || !numbers ||
        relays < 1 || workers < 1 || step < 1 || openRate < 1 || addresses < 1 ||
        (kill >= 0 && relays < 2)) {
        std::fprintf(stderr, "bench_relay: see --help for the options and their values\n");
        return 2;
    }

    // On a machine shared with other work, a relay or a worker woken by a
    // line may wait for a processor behind it; with a real-time priority it
    // does not, as on a machine of its own. Its children inherit it.
    bool realtime = false;
    if (parser.isSet(QStringLiteral("realtime"))) {
        // Priority 1 is the lowest of the real-time ones, yet it goes ahead of all ordinary work.
        // It has to be set before the farm and the workers start, as they get it by inheritance.
        const sched_param priority{1};
        realtime = sched_setscheduler(0, SCHED_RR, &priority) == 0;
        if (!realtime) {
            std::fprintf(stderr, "bench_relay: no real-time priority here; running without\n");
        }
    }
    // The limit computed from the open files sets 100 aside, halves the rest and stops at 60000:
    // 1024 files give 462, while 1,048,576 give 524,238, cut to 60000.
    RelayFarm farm({QStringLiteral(ZANPORU_RELAY), QStringLiteral(ZANPORU_HAPROXY_CONFIG), relays,
                    !parser.isSet(QStringLiteral("plain")), ownNetwork, addresses,
                    static_cast<int>(std::min<long>(60000, (openFiles - 100) / 2)),
                    parser.value(QStringLiteral("backend-line"))});
    QString why;
    if (!farm.Start(&why)) {
        std::fprintf(stderr, "bench_relay: %s\n", qPrintable(why));
        return 1;
    }
    QStringList sites;
    for (const QUrl& site : farm.Sites()) {
        sites.append(site.toString());
    }

    LoadSchedule schedule;
    // The start lies two seconds ahead, which gives the worker processes time to come up before
    // the first rooms are due.
    schedule.startNs = MonotonicNs() + 2 * Second;
    schedule.stepNs = step * Second;
    schedule.settleNs = settle * Second;
    schedule.openRate = openRate;
    schedule.rooms = *rooms;
    const std::size_t steps = schedule.rooms.size();

    std::printf(
        "bench_relay %s: %d relay%s%s, %s; %d worker processes; a move every %d-%d ms, a "
        "ping every %d ms; rooms opened at %d a second; %s; open files %ld; load "
        "average %s\n",
        qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), relays,
        relays > 1 ? "s" : "",
        relays > 1
            ? (farm.CertificateFile().isEmpty() ? " behind HAProxy, plain" : " behind HAProxy, TLS")
            : "",
        qPrintable(sites.join(u' ')), workers, pace.paceMinMs, pace.paceMaxMs, pace.pingMs,
        openRate,
        ownNetwork ? "in a network namespace of its own" : "on this machine's loopback interface",
        openFiles, qPrintable(LoadAverage()));
    std::fflush(stdout);

    std::vector<std::unique_ptr<QProcess>> processes;
    // Sized once, before any worker starts, so each worker's handler can write to its own slot by
    // index for the whole run.
    std::vector<QByteArray> output(static_cast<std::size_t>(workers));
    std::vector<QByteArray> progress(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        auto process = std::make_unique<QProcess>();
        // Standard output carries the report and is kept for parsing; what a worker writes to
        // standard error goes straight through to the user.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        EndWithTheRun(*process);
        // "--worker" must come first, because main looks for it in argv[1] alone. The seed differs
        // by one from worker to worker and is the same on every run.
        QStringList args = {
            QStringLiteral("--worker"),
            QStringLiteral("--index"),
            QString::number(i),
            QStringLiteral("--workers"),
            QString::number(workers),
            QStringLiteral("--start"),
            QString::number(schedule.startNs),
            QStringLiteral("--step"),
            QString::number(step),
            QStringLiteral("--settle"),
            QString::number(settle),
            QStringLiteral("--open-rate"),
            QString::number(openRate),
            QStringLiteral("--rooms"),
            parser.value(QStringLiteral("rooms")),
            QStringLiteral("--pace"),
            parser.value(QStringLiteral("pace")),
            QStringLiteral("--sites"),
            sites.join(u','),
            QStringLiteral("--drain"),
            QString::number(drain),
            QStringLiteral("--seed"),
            QString::number(20270102u + static_cast<unsigned>(i)),
        };
        if (!farm.CertificateFile().isEmpty()) {
            args << QStringLiteral("--certificate") << farm.CertificateFile();
        }
        QProcess* raw = process.get();
        const auto slot = static_cast<std::size_t>(i);
        QObject::connect(raw, &QProcess::readyReadStandardOutput, [&, raw, slot] {
            output[slot] += raw->readAllStandardOutput();
            // Output arrives in pieces, so the newest progress line is used only once its newline
            // is there; until then the previous one stands. "progress " is 9 characters: for
            // "progress opened 40 playing 38" at position 0 the newline is at 29, and the 20
            // characters from 9 on are kept.
            const qsizetype last = output[slot].lastIndexOf("progress ");
            if (last >= 0) {
                const qsizetype end = output[slot].indexOf('\n', last);
                if (end > last) {
                    progress[slot] = output[slot].mid(last + 9, end - last - 9);
                }
            }
        });
        process->start(QCoreApplication::applicationFilePath(), args);
        processes.push_back(std::move(process));
    }

    const auto sample = [&] {
        Sampled s;
        s.atNs = MonotonicNs();
        s.load = LoadAverage();
        for (const qint64 pid : farm.RelayPids()) {
            s.relays.push_back(SampleOf(pid));
        }
        if (farm.BalancerPid() != 0) {
            s.balancer = SampleOf(farm.BalancerPid());
        }
        for (const auto& process : processes) {
            s.workers.push_back(SampleOf(process->processId()));
        }
        return s;
    };
    // The relays' memory before the load begins, taken away later to find what the rooms
    // themselves add.
    const Sampled idle = sample();
    // Filled once for each step, at the start and end of its measuring window. A step the run
    // never reached stays empty and gets no row in the table.
    std::vector<std::optional<Sampled>> opened(steps);
    std::vector<std::optional<Sampled>> closed(steps);
    std::int64_t killedAt = 0;

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const std::int64_t now = MonotonicNs();
        for (std::size_t i = 0; i < steps; ++i) {
            // The timer ticks every 100 ms, so a sample can come a little after the edge of its
            // window. That does not skew the shares, since they are divided by the time between
            // the samples and not by the planned length.
            if (!opened[i] && now >= schedule.WindowStart(i)) {
                opened[i] = sample();
            }
            if (!closed[i] && now >= schedule.WindowEnd(i)) {
                closed[i] = sample();
            }
        }
        // Counted from the start of the load, not of the program. The time kept in killedAt makes
        // this happen once.
        if (kill >= 0 && killedAt == 0 && now >= schedule.startNs + kill * Second) {
            killedAt = now;
            farm.Kill(0);
            std::printf("  %.0f s: relay 1 killed\n",
                        static_cast<double>(now - schedule.startNs) / 1e9);
        }
        // The event loop ends when no worker is left running. One that failed to start counts as
        // not running, so it cannot hold up the run.
        bool running = false;
        for (const auto& process : processes) {
            running = running || process->state() != QProcess::NotRunning;
        }
        if (!running) {
            QCoreApplication::quit();
        }
    });
    tick.start(100);
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        // Progress is a row of name and value pairs, summed by name: "opened 40 playing 38" and
        // "opened 41 playing 39" give 81 opened and 77 playing. A worker that has not reported yet
        // adds nothing.
        std::map<std::string, long long> sum;
        for (const QByteArray& line : progress) {
            const QList<QByteArray> words = line.split(' ');
            for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
                sum[words[i].toStdString()] += words[i + 1].toLongLong();
            }
        }
        const Sampled now = sample();
        long long fds = 0;
        long long rss = 0;
        for (const ProcessSample& relay : now.relays) {
            fds += relay.descriptors;
            rss += relay.rssKiB;
        }
        std::printf("  %4.0f s: rooms opened %lld, playing %lld; games verified %lld, corrupted "
                    "%lld; connections lost %lld; rooms broken %lld; relay descriptors %lld, "
                    "resident %.0f MiB; load average %s\n",
                    static_cast<double>(now.atNs - schedule.startNs) / 1e9, sum["opened"],
                    sum["playing"], sum["verified"], sum["corrupted"], sum["lost"], sum["broken"],
                    fds, static_cast<double>(rss) / 1024, qPrintable(now.load));
        std::fflush(stdout);
    });
    report.start(10000);
    QCoreApplication::exec();
    for (auto& process : processes) {
        process->waitForFinished(5000);
        // The handler stops being called once the event loop has ended, so the tail of the output,
        // where the report is, may still be unread. The slot is the element's distance from the
        // front of the vector, which is why the loop must go by reference.
        output[static_cast<std::size_t>(&process - processes.data())] +=
            process->readAllStandardOutput();
    }
    farm.Stop();

    Totals totals(steps);
    for (const QByteArray& text : output) {
        totals.Read(text);
    }
    // Kernel ticks in a second, to turn processor ticks into seconds: at 100 a second, 250 ticks
    // are 2.5 s.
    const double tick_ = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("\n%7s %8s %9s %9s %9s %9s %9s %10s %10s %9s %10s %10s %9s %s\n", "rooms",
                "sockets", "lines", "median", "99th", "slowest", "loop 99th", "relays MiB",
                "KiB/room", "relay CPU", "CPU/1000", "HAProxy", "HAP MiB", "load average");
    for (std::size_t i = 0; i < steps; ++i) {
        if (!opened[i] || !closed[i]) {
            continue;
        }
        const Sampled& a = *opened[i];
        const Sampled& b = *closed[i];
        const double seconds = static_cast<double>(b.atNs - a.atNs) / 1e9;
        double cpu = 0;
        long long rss = 0;
        long long idleRss = 0;
        long long fds = 0;
        // Processor time is the growth over the window, while memory and descriptors are taken as
        // they stand at its end.
        for (std::size_t r = 0; r < std::min(a.relays.size(), b.relays.size()); ++r) {
            cpu += static_cast<double>(b.relays[r].cpuTicks - a.relays[r].cpuTicks) / tick_;
            rss += b.relays[r].rssKiB;
            fds += b.relays[r].descriptors;
        }
        for (std::size_t r = 0; r < std::min(idle.relays.size(), b.relays.size()); ++r) {
            idleRss += idle.relays[r].rssKiB;
        }
        // Percent of one processor, summed over the relays, so several of them can pass 100. With
        // 30 s of processor time in a 60 s window the share is 50%; at 5000 rooms that prints as
        // 10% per 1000 rooms.
        const double cpuShare = 100 * cpu / seconds;
        const int held = schedule.rooms[i];
        const double balancer =
            100 * static_cast<double>(b.balancer.cpuTicks - a.balancer.cpuTicks) / tick_ / seconds;
        std::printf("%7d %8lld %9lld %7.2fms %7.2fms %7.2fms %7.2fms %10.0f %10.1f %8.1f%% %9.2f%% "
                    "%9.1f%% %9.0f %s\n",
                    held, fds, static_cast<long long>(totals.trips[i].Count()),
                    totals.trips[i].PercentileMs(0.5), totals.trips[i].PercentileMs(0.99),
                    totals.trips[i].MaxMs(), totals.late[i].PercentileMs(0.99),
                    static_cast<double>(rss) / 1024, static_cast<double>(rss - idleRss) / held,
                    cpuShare, cpuShare * 1000 / held, balancer,
                    static_cast<double>(b.balancer.rssKiB) / 1024, qPrintable(b.load));
    }
    long long workerRss = 0;
    // The rooms list is never empty, so there is a last step to look at. If its window never
    // closed, the workers' sizes from before the load are shown instead.
    for (const ProcessSample& worker : closed.back() ? closed.back()->workers : idle.workers) {
        workerRss += worker.rssKiB;
    }
    std::printf("\nsockets: the relays' open descriptors; lines: the lines timed in the step's "
                "window, from the send on one end to the receipt on the other; loop 99th: how "
                "late the workers' own event loops ran; KiB/room: the relays' resident memory "
                "over that before the first room; CPU: of one processor. The workers held %.0f "
                "MiB at the last step.\n",
                static_cast<double>(workerRss) / 1024);
    std::printf("all lines: %lld, median %.2f ms, 99th percentile %.2f ms, 99.9th %.2f ms, "
                "slowest %.2f ms; over 10 ms %lld, over 50 ms %lld\n",
                static_cast<long long>(totals.all.Count()), totals.all.PercentileMs(0.5),
                totals.all.PercentileMs(0.99), totals.all.PercentileMs(0.999), totals.all.MaxMs(),
                static_cast<long long>(totals.all.CountOver(10)),
                static_cast<long long>(totals.all.CountOver(50)));
    if (totals.resumes.Count() > 0) {
        std::printf("resumed after a lost connection: %lld ends, median %.0f ms, worst %.0f ms\n",
                    static_cast<long long>(totals.resumes.Count()),
                    totals.resumes.PercentileMs(0.5), totals.resumes.MaxMs());
    }
    for (const auto& [what, n] : totals.counts) {
        std::printf("%s: %lld\n", what.c_str(), static_cast<long long>(n));
    }
    // At least one verified game is required, as otherwise a run in which nothing was played would
    // pass with all its error counts at 0. Lost connections are forgiven only with --kill, where
    // cutting them is the point of the test.
    const bool clean =
        totals.readable && totals.Count("games corrupted") == 0 &&
        totals.Count("rooms broken") == 0 && totals.Count("rooms unfinished") == 0 &&
        totals.Count("rooms never paired") == 0 && totals.Count("rooms not opened") == 0 &&
        totals.Count("games verified") > 0 && (kill >= 0 || totals.Count("connections lost") == 0);
    std::printf("%s\n", clean ? "every game played out and verified"
                              : "NOT every game played out clean: see the counts above");
    return clean ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Looked up by hand because the network and the limits must be settled before QCoreApplication
    // exists, and so before the parser can run.
    const bool worker = argc > 1 && std::string(argv[1]) == "--worker";
    bool ownNetwork = false;
    long openFiles = 0;
    // A worker skips both steps: it is started by a run that has already done them, and inherits
    // the namespace and the limit.
    if (!worker) {
        // Before any thread: the namespace is the calling thread's.
        ownNetwork = !(argc > 1 && std::string(argv[1]) == "--shared-network") && EnterOwnNetwork();
        openFiles = RaiseOpenFiles();
    }
    // The workers as the relay: on Qt's own event loop, whose cost per line
    // does not grow with the sockets open, so that they stay light.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays whole games in many rooms through the relay and prints how long a "
                       "line takes through it, and what it costs."));
    parser.addHelpOption();
    // The fallback becomes the option's default value, so the code can read an option without
    // asking first whether it was given.
    const auto option = [&](const char* name, const char* help, const char* value,
                            const char* fallback) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help),
                             QString::fromLatin1(value), QString::fromLatin1(fallback));
        parser.addOption(o);
    };
    option("rooms", "Rooms at each step, rising, comma-separated (2000,5000,10000).", "LIST",
           "2000,5000,10000");
    option("relays", "Relay processes; more than one go behind HAProxy (1).", "N", "1");
    option("kill", "Kill one relay S seconds after the load begins (needs 2 relays or more).", "S",
           "");
    option("step", "Seconds each step lasts (60).", "S", "60");
    option("settle", "Seconds after a step's rooms are open before it is measured (10).", "S",
           "10");
    option("open-rate", "Rooms opened a second, in all (500).", "N", "500");
    option("pace", "A player's thinking time before each move, in ms (1000-3000).", "MIN-MAX",
           "1000-3000");
    option("workers", "Load processes (8).", "N", "8");
    option("drain", "Seconds the games in play at the end have to finish (300).", "S", "300");
    option("addresses", "Loopback addresses a lone relay is reached on, in its own network (4).",
           "N", "4");
    parser.addOption({QStringLiteral("plain"), QStringLiteral("HAProxy without TLS.")});
    parser.addOption({QStringLiteral("realtime"),
                      QStringLiteral("Relays, HAProxy and workers at a real-time priority, so "
                                     "that other work on the machine does not delay them.")});
    option("backend-line", "One more line for HAProxy's backend of the relays, to try it.", "LINE",
           "");
    parser.addOption({QStringLiteral("shared-network"),
                      QStringLiteral("Stay in this machine's network (first option only).")});
    // These carry Run's settings to its workers and stay out of the help. "workers" is passed over
    // because it is already a public option, and "worker" is a bare flag while the others take a
    // value.
    for (const char* name :
         {"worker", "index", "workers", "start", "sites", "seed", "certificate"}) {
        if (std::string(name) == "workers") {
            continue;
        }
        QCommandLineOption hidden(QString::fromLatin1(name), QString(),
                                  std::string(name) == "worker" ? QString() : QStringLiteral("V"));
        hidden.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(hidden);
    }
    // Prints the help or an error and exits by itself on --help or an unknown option, before any
    // relay or worker is started.
    parser.process(app);
    return worker ? Worker(parser) : Run(parser, ownNetwork, openFiles);
}
