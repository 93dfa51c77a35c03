#pragma once

#include <cstdint>
#include <ctime>

// The system's monotonic clock, the same in every process of the machine: a
// worker and the process that starts it agree on the time of a step.
inline std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
