#pragma once

#include <cstdint>
#include <random>

// Values r with 0 <= r < 1. The computer opponent turns each into a board
// coordinate as floor(r * 6), so a value of 1.0 must never come out.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    virtual void SeedFromClock() = 0;
    virtual double Next() = 0;

protected:
    RandomSource() = default;
    RandomSource(const RandomSource&) = default;
    RandomSource& operator=(const RandomSource&) = default;
};

// The program's own source: seeded once at start-up, then one sequence for the
// whole run, across every new game.
class ClockSeededRandom final : public RandomSource
{
public:
    void SeedFromClock() override;
    void Seed(std::uint64_t seed);
    double Next() override;

private:
    std::mt19937_64 engine_;
};
