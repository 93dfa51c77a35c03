#pragma once

#include "LoadRecorder.h"
#include "LoadRoom.h"
#include "LoadSchedule.h"
#include "QtHmacSha256.h"
#include "QtSha256.h"
#include "SystemRandomBytes.h"

#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

// One process of the load: its share of every step's rooms, opened on the
// schedule, played until the run's end, then finished and reported on
// standard output. Every room plays on this process's one event loop.
class LoadWorker final
{
public:
    LoadWorker(const LoadSchedule& schedule, const LoadSettings& settings, QList<QUrl> sites,
               int index, int workers, std::int64_t drainNs, quint32 seed);

    // Runs until every room has finished or the drain is over; the report
    // is then on standard output.
    void Run();

private:
    void OpenDue();
    void Progress();
    void Watch();

    LoadSchedule schedule_;
    LoadSettings settings_;
    QList<QUrl> sites_;
    std::int64_t drainNs_;
    SystemRandomBytes random_;
    QtSha256 sha256_;
    QtHmacSha256 hmac_;
    QRandomGenerator dice_;
    LoadRecorder recorder_;
    std::vector<std::int64_t> openAt_; // when each room of this worker opens
    std::vector<std::unique_ptr<LoadRoom>> rooms_;
    QTimer opener_;
    QTimer beat_; // measures how late the event loop runs
    std::int64_t lastBeat_ = 0;
    bool finishing_ = false;
    bool over_ = false;
};
