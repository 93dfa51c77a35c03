// A shot's round trip in a game against another device: from the press on
// the left board to the answer of the other side on the same screen, over
// whole games. The host and the guest are two matches in this one process,
// each on the desktop's own transport (the host's port and the guest's
// connection, WebSocket frames over real loopback sockets, the operating
// system's random bytes, Qt's SHA-256), driven by one event loop. Every
// game is a new offer and a new connection, played to its end with both
// fleets revealed and verified, then left; fleets and shots are random.
// Medians and 99th percentiles in milliseconds, without the window's
// repaint, which bench_presses measures.
//
//   build/release/bench/bench_network [GAMES] [--no-delay]
//
// --no-delay, for comparison, turns off Nagle's algorithm on every TCP socket
// of the process once the guest has joined, the host's end of the connection
// too, which the transport leaves on.

#include "Board.h"
#include "BoardGeometry.h"
#include "GuestClient.h"
#include "HostServer.h"
#include "Match.h"
#include "QtSha256.h"
#include "RandomSource.h"
#include "SystemRandomBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

using namespace BoardGeometry;

namespace {

// A screen that shows nothing and stops the clock of the shot in flight once
// the other side's answer is on the left board.
class TimingScreen final : public MatchScreen
{
public:
    void Show(const MatchChanges& changes) override
    {
        if (!pending_ || changes.cause != MatchChanges::Cause::Remote) {
            return;
        }
        for (const auto& picture : changes.pictures) {
            if (picture.board == BoardId::Board1 && picture.index == *pending_) {
                elapsed_ = timer_.nsecsElapsed() / 1e6;
                pending_.reset();
                return;
            }
        }
    }

    void Start(int cell)
    {
        elapsed_.reset();
        pending_ = cell;
        timer_.start();
    }
    std::optional<double> Elapsed() const { return elapsed_; }

private:
    QElapsedTimer timer_;
    std::optional<int> pending_;
    std::optional<double> elapsed_;
};

struct Device
{
    Device() { match.Form1_Load(); }

    void Press(BoardId board, int cell)
    {
        const float x = static_cast<float>(CellLeft(cell) + CellPitch / 2);
        const float y = static_cast<float>(CellTop(cell) + CellPitch / 2);
        if (board == BoardId::Board1) {
            match.Picture1_MouseDown(1, 0, x, y);
        } else {
            match.Picture2_MouseDown(1, 0, x, y);
        }
    }

    // The cells of the left board still to be fired upon take a press only
    // on this side's turn.
    bool OnTurn() const
    {
        for (int i = 0; i < CellsPerBoard; ++i) {
            if (match.TakesPress(BoardId::Board1, i)) {
                return true;
            }
        }
        return false;
    }

    TimingScreen screen;
    ClockSeededRandom dice;
    Match match{screen, dice};
    std::vector<int> targets; // this game's shots, in the order they go
};

// Runs the event loop until done() holds; false when it does not within the
// time allowed.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

std::vector<int> Shuffled(QRandomGenerator& random)
{
    std::vector<int> cells(CellsPerBoard);
    std::iota(cells.begin(), cells.end(), 0);
    std::shuffle(cells.begin(), cells.end(), random);
    return cells;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto at =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void Report(const char* what, const std::vector<double>& values)
{
    std::printf(
        "%-34s %6zu shots   median %7.3f ms   99th percentile %7.3f ms   slowest %7.3f ms\n", what,
        values.size(), Percentile(values, 0.5), Percentile(values, 0.99),
        *std::max_element(values.begin(), values.end()));
}

// Sets TCP_NODELAY on every TCP socket the process holds.
void NoDelayEverywhere()
{
    for (int fd = 0; fd < 1024; ++fd) {
        int type = 0;
        socklen_t length = sizeof type;
        sockaddr_storage address{};
        socklen_t addressLength = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 &&
            (address.ss_family == AF_INET || address.ss_family == AF_INET6)) {
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
    }
}

// The process's resident memory now and at its peak, in MiB, from the kernel.
std::pair<double, double> Memory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2 && fields[0] == "VmRSS:") {
                now = fields[1].toDouble() / 1024;
            } else if (fields.size() >= 2 && fields[0] == "VmHWM:") {
                peak = fields[1].toDouble() / 1024;
            }
        }
    }
    return {now, peak};
}

bool Fail(const char* why, int game)
{
    std::fprintf(stderr, "bench_network: game %d: %s\n", game, why);
    return false;
}

// One offer, one connection, one game to its verified end. Every shot's round
// trip goes into the shooter's list.
bool PlayGame(int number, const QString& site, bool noDelay, QRandomGenerator& random, Device& host,
              Device& guest, std::vector<double>& hostShots, std::vector<double>& guestShots)
{
    SystemRandomBytes bytes;
    QtSha256 sha256;
    auto server = std::make_unique<HostServer>(HostOptions{QHostAddress::LocalHost, site, {}},
                                               bytes, sha256, host.match.RemoteEvents());
    host.match.StartRemote(server->Session());
    HostStartFault why;
    if (!server->Start(&why)) {
        std::fprintf(stderr, "bench_network: cannot host: %s\n", qPrintable(why.detail));
        return false;
    }
    auto client = std::make_unique<GuestClient>(server->Link(), NetTimings{}, bytes, sha256,
                                                guest.match.RemoteEvents());
    guest.match.StartRemote(client->Session());
    client->Start();
    if (!RunUntil(
            [&] { return server->Session().State().linked && client->Session().State().linked; })) {
        return Fail("the guest never joined", number);
    }
    if (noDelay) {
        NoDelayEverywhere();
    }
    for (Device* device : {&host, &guest}) {
        const std::vector<int> cells = Shuffled(random);
        for (int i = 0; i < FleetSize; ++i) {
            device->Press(BoardId::Board2, cells[static_cast<std::size_t>(i)]);
        }
        device->targets = Shuffled(random);
    }
    const auto over = [&] {
        return server->Session().State().phase == SessionPhase::Over &&
               client->Session().State().phase == SessionPhase::Over;
    };
    while (!over()) {
        if (!RunUntil([&] { return host.OnTurn() || guest.OnTurn() || over(); })) {
            return Fail("neither side got its turn", number);
        }
        if (over()) {
            break;
        }
        Device& shooter = host.OnTurn() ? host : guest;
        if (shooter.targets.empty()) {
            return Fail("a side ran out of cells", number);
        }
        const int cell = shooter.targets.back();
        shooter.targets.pop_back();
        shooter.screen.Start(cell);
        shooter.Press(BoardId::Board1, cell);
        if (!RunUntil([&] { return shooter.screen.Elapsed().has_value(); })) {
            return Fail("a shot was never answered", number);
        }
        (&shooter == &host ? hostShots : guestShots).push_back(*shooter.screen.Elapsed());
    }
    const auto outcome = server->Session().State().outcome;
    if (outcome != SessionOutcome::LocalWon && outcome != SessionOutcome::RemoteWon) {
        return Fail("the game did not end with a winner", number);
    }
    // The restart leaves the session on both devices, as a player's would.
    guest.match.StartBtn_Click();
    host.match.StartBtn_Click();
    RunUntil([&] { return !server->IsListening(); }, 1000);
    client.reset();
    server.reset();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool noDelay = args.removeAll(QStringLiteral("--no-delay")) > 0;
    bool number = true;
    const int games = args.isEmpty() ? 100 : args.first().toInt(&number);
    if (args.size() > 1 || !number || games < 1) {
        std::fprintf(stderr, "usage: bench_network [GAMES] [--no-delay]\n");
        return 2;
    }
    // The host needs the page's first file to offer a game; the guest here
    // never asks for it.
    QTemporaryDir folder;
    QFile index(folder.filePath(QStringLiteral("index.html")));
    if (!folder.isValid() || !index.open(QIODevice::WriteOnly) ||
        index.write("<!doctype html>\n") < 0) {
        std::fprintf(stderr, "bench_network: cannot write a site folder\n");
        return 1;
    }
    index.close();

    QRandomGenerator random(20270102);
    Device host;
    Device guest;
    std::vector<double> hostShots;
    std::vector<double> guestShots;
    const auto [beforeNow, beforePeak] = Memory();
    std::pair<double, double> afterFirst;
    QElapsedTimer total;
    total.start();
    for (int game = 1; game <= games; ++game) {
        if (game == 2) {
            afterFirst = Memory();
        }
        if (!PlayGame(game, folder.path(), noDelay, random, host, guest, hostShots, guestShots)) {
            return 1;
        }
    }
    std::printf("%d whole games over loopback, host and guest in one process, %.1f s%s\n", games,
                total.elapsed() / 1000.0, noDelay ? ", no delay on any socket" : "");
    Report("host's shot until its answer", hostShots);
    Report("guest's shot until its answer", guestShots);
    const auto [afterNow, afterPeak] = Memory();
    std::printf("both sides' memory: resident %.1f MiB before the first offer, %.1f MiB after "
                "one game, %.1f MiB after the last; peak %.1f, %.1f, %.1f MiB\n",
                beforeNow, afterFirst.first > 0 ? afterFirst.first : afterNow, afterNow, beforePeak,
                afterFirst.second > 0 ? afterFirst.second : afterPeak, afterPeak);
    return 0;
}
