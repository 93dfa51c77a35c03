/*
 * Opens this process's share of the rooms on schedule, keeps them playing to the end of the run
 * and prints what was measured. The constructor works out every opening time; Run then starts the
 * timers and enters the event loop that all rooms share. OpenDue works through the opening times,
 * with the number of rooms as its place in the list, and Watch ends the run. The report is printed
 * only after the loop has stopped, when no room adds to the recorder any more.
 */
#include "LoadWorker.h"

#include "LoadClock.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int BeatMs = 50;

std::vector<LoadRecorder::Window> WindowsOf(const LoadSchedule& schedule)
{
    std::vector<LoadRecorder::Window> windows;
    for (std::size_t i = 0; i < schedule.rooms.size(); ++i) {
        windows.emplace_back(schedule.WindowStart(i), schedule.WindowEnd(i));
    }
    return windows;
}

} // namespace

LoadWorker::LoadWorker(const LoadSchedule& schedule, const LoadSettings& settings,
                       QList<QUrl> sites, int index, int workers, std::int64_t drainNs,
                       quint32 seed)
    : schedule_(schedule), settings_(settings), sites_(std::move(sites)), drainNs_(drainNs),
      dice_(seed), recorder_(WindowsOf(schedule))
{
    for (std::size_t step = 0; step < schedule_.rooms.size(); ++step) {
        const int before = step == 0 ? 0 : schedule_.rooms[step - 1];
        // Shares are taken of the running totals, so the workers' parts add up exactly: 10 rooms
        // among 3 workers make 3, 3 and 4. Where a step has fewer rooms than the last, nothing is
        // opened and nothing closed.
        const int mine = LoadSchedule::Share(schedule_.rooms[step], index, workers) -
                         LoadSchedule::Share(before, index, workers);
        // The workers' rooms interleave over the step's ramp.
        for (int k = 0; k < mine; ++k) {
            // With two workers of 5 rooms each, one opens at 0, 0.2, 0.4 and so on of the ramp,
            // the other at 0.1, 0.3, 0.5.
            const double at = (k + static_cast<double>(index) / workers) / std::max(mine, 1);
            openAt_.push_back(schedule_.StepStart(step) +
                              static_cast<std::int64_t>(at * schedule_.RampNs(step)));
        }
    }
}

void LoadWorker::Run()
{
    opener_.setInterval(5);
    QObject::connect(&opener_, &QTimer::timeout, [this] { OpenDue(); });
    opener_.start();
    beat_.setTimerType(Qt::PreciseTimer);
    beat_.setInterval(BeatMs);
    QObject::connect(&beat_, &QTimer::timeout, [this] {
        const std::int64_t now = MonotonicNs();
        // The first beat has none before it to measure from. Later, a gap of 57 ms counts as 7 ms
        // late, and a beat that comes early as 0.
        if (lastBeat_ != 0) {
            recorder_.LoopLate(now, now - lastBeat_ - BeatMs * 1'000'000LL);
        }
        lastBeat_ = now;
    });
    beat_.start();
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [this] { Progress(); });
    progress.start(10000);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] { Watch(); });
    watch.start(100);
    QCoreApplication::exec();
    std::fputs("report\n", stdout);
    std::fputs(recorder_.Report().c_str(), stdout);
    std::fputs("end\n", stdout);
    std::fflush(stdout);
}

void LoadWorker::OpenDue()
{
    const std::int64_t now = MonotonicNs();
    // A late tick opens all the rooms that have fallen due, not just one.
    while (rooms_.size() < openAt_.size() && openAt_[rooms_.size()] <= now && !finishing_) {
        // Rooms take the sites in turn, so the list must not be empty.
        const QUrl& site = sites_[static_cast<qsizetype>(rooms_.size()) % sites_.size()];
        // Rooms refer to this worker's own settings and recorder, which are declared before rooms_
        // and so outlive them.
        rooms_.push_back(std::make_unique<LoadRoom>(
            settings_, LoadPorts{random_, sha256_, hmac_, dice_, recorder_}, site));
        rooms_.back()->Open();
    }
}

void LoadWorker::Progress()
{
    std::printf("progress opened %lld playing %lld verified %lld corrupted %lld lost %lld broken "
                "%lld\n",
                static_cast<long long>(recorder_.Counted("rooms opened")),
                static_cast<long long>(recorder_.Counted("rooms playing")),
                static_cast<long long>(recorder_.Counted("games verified")),
                static_cast<long long>(recorder_.Counted("games corrupted")),
                static_cast<long long>(recorder_.Counted("connections lost")),
                static_cast<long long>(recorder_.Counted("rooms broken")));
    std::fflush(stdout);
}

void LoadWorker::Watch()
{
    const std::int64_t now = MonotonicNs();
    if (over_) {
        return;
    }
    // This part runs once: no more rooms open, and those there end with their current game.
    if (!finishing_ && now >= schedule_.EndNs()) {
        finishing_ = true;
        opener_.stop();
        for (const auto& room : rooms_) {
            room->Finish();
        }
    }
    if (!finishing_) {
        return;
    }
    bool done = true;
    for (const auto& room : rooms_) {
        done = done && room->Done();
    }
    if (done || now >= schedule_.EndNs() + drainNs_) {
        // Broken rooms are done too, so only those still waiting or playing when the drain ran out
        // are counted here.
        for (const auto& room : rooms_) {
            if (!room->Done()) {
                recorder_.Count(room->Paired() ? "rooms unfinished" : "rooms never paired");
            }
        }
        recorder_.Count("rooms not opened", static_cast<std::int64_t>(openAt_.size()) -
                                                static_cast<std::int64_t>(rooms_.size()));
        // Watch keeps firing until the loop stops; the flag prevents a second count.
        over_ = true;
        // Leaving rooms send their last frames before the loop stops.
        QTimer::singleShot(500, [] { QCoreApplication::quit(); });
    }
}
