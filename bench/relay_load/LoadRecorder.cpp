/*
 * Sorts measured times into the windows of the run's steps and prints the result as lines of text.
 * A time outside every window leaves no mark in the windows' histograms, though a trip still
 * enters the one for the whole run.
 */
#include "LoadRecorder.h"

LoadRecorder::LoadRecorder(std::vector<Window> windows) : windows_(std::move(windows))
{
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        trips_.push_back(TripHistogram());
        late_.push_back(TripHistogram());
    }
}

void LoadRecorder::Trip(std::int64_t sentNs, std::int64_t receivedNs)
{
    const std::int64_t trip = receivedNs - sentNs;
    all_.Add(trip);
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        // The time of sending picks the window, however late the line arrives. The end is
        // excluded, so a time on a shared border counts once.
        if (sentNs >= windows_[i].first && sentNs < windows_[i].second) {
            trips_[i].Add(trip);
        }
    }
}

void LoadRecorder::LoopLate(std::int64_t atNs, std::int64_t lateNs)
{
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (atNs >= windows_[i].first && atNs < windows_[i].second) {
            late_[i].Add(lateNs);
        }
    }
}

std::int64_t LoadRecorder::Counted(const std::string& what) const
{
    // Looking up with find adds no entry, so asking never puts a zero line in the report.
    const auto found = counts_.find(what);
    return found == counts_.end() ? 0 : found->second;
}

std::string LoadRecorder::Report() const
{
    std::string report;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        report += "trip " + std::to_string(i) + " " + trips_[i].Text() + "\n";
        report += "late " + std::to_string(i) + " " + late_[i].Text() + "\n";
    }
    report += "trip all " + all_.Text() + "\n";
    report += "resume " + resumes_.Text() + "\n";
    for (const auto& [what, n] : counts_) {
        report += "count " + what + " " + std::to_string(n) + "\n";
    }
    return report;
}
