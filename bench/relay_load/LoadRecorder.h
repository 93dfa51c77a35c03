#pragma once

#include "DurationHistogram.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What one worker process measures: each line's trip from one end of a room
// to the other, by the step window its sending fell in and over the whole
// run; how long the ends took to play on after a lost connection; how late
// its own event loop ran; and counts of what happened.
class LoadRecorder
{
public:
    using Window = std::pair<std::int64_t, std::int64_t>; // [from, until) in monotonic ns

    explicit LoadRecorder(std::vector<Window> windows);

    void Trip(std::int64_t sentNs, std::int64_t receivedNs);
    void Resumed(std::int64_t ns) { resumes_.Add(ns); }
    void LoopLate(std::int64_t atNs, std::int64_t lateNs);
    void Count(const std::string& what, std::int64_t n = 1) { counts_[what] += n; }
    std::int64_t Counted(const std::string& what) const;

    // The report, one fact a line, for the process that started the worker.
    std::string Report() const;

    // Histograms of a line's trip and of a resumption, as the report gives them.
    static DurationHistogram TripHistogram() { return {10'000, 200'000}; }      // 10 µs up to 2 s
    static DurationHistogram ResumeHistogram() { return {1'000'000, 300'000}; } // 1 ms up to 300 s

private:
    std::vector<Window> windows_;
    std::vector<DurationHistogram> trips_; // one per window
    std::vector<DurationHistogram> late_;  // the loop's lateness, one per window
    DurationHistogram all_ = TripHistogram();
    DurationHistogram resumes_ = ResumeHistogram();
    std::map<std::string, std::int64_t> counts_;
};
