#include "RandomSource.h"

#include <chrono>

void ClockSeededRandom::SeedFromClock()
{
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    Seed(static_cast<std::uint64_t>(ticks));
}

void ClockSeededRandom::Seed(std::uint64_t seed)
{
    std::seed_seq sequence{static_cast<std::uint32_t>(seed),
                           static_cast<std::uint32_t>(seed >> 32)};
    engine_.seed(sequence);
}

double ClockSeededRandom::Next()
{
    // The top 53 bits make a double in [0, 1 - 2^-53]. std::generate_canonical
    // may round up to 1.0 with some standard libraries; this cannot.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}
