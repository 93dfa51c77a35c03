#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The steps of a run, the same in the process that starts the workers and
// in every worker: step i begins `stepNs` after step i-1 and brings the
// rooms up to rooms[i], opened at `openRate` rooms a second in all; its
// window of measurement begins once they are open and settled, and ends
// with the step.
struct LoadSchedule
{
    std::int64_t startNs = 0;
    std::int64_t stepNs = 60'000'000'000;
    std::int64_t settleNs = 10'000'000'000;
    double openRate = 500;
    std::vector<int> rooms;

    std::int64_t StepStart(std::size_t step) const
    {
        return startNs + static_cast<std::int64_t>(step) * stepNs;
    }
    std::int64_t EndNs() const { return StepStart(rooms.size()); }
    int NewRooms(std::size_t step) const { return rooms[step] - (step == 0 ? 0 : rooms[step - 1]); }
    std::int64_t RampNs(std::size_t step) const
    {
        return static_cast<std::int64_t>(std::max(0, NewRooms(step)) / openRate * 1e9);
    }
    std::int64_t WindowStart(std::size_t step) const
    {
        return std::min(StepStart(step) + RampNs(step) + settleNs, StepStart(step + 1));
    }
    std::int64_t WindowEnd(std::size_t step) const { return StepStart(step + 1); }

    // The rooms of `rooms` that worker `index` of `workers` holds.
    static int Share(int rooms, int index, int workers)
    {
        const auto total = static_cast<std::int64_t>(rooms);
        return static_cast<int>(total * (index + 1) / workers - total * index / workers);
    }
};
