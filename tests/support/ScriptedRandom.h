#pragma once

#include "RandomSource.h"

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <vector>

// Hands out the values a test scripted, in order, and fails loudly when the
// game asks for more than were scripted.
class ScriptedRandom final : public RandomSource
{
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<double> values) : values_(values) {}

    void SeedFromClock() override { ++seedings; }
    double Next() override
    {
        if (next_ >= values_.size()) {
            throw std::out_of_range("the game drew more random values than the test scripted");
        }
        return values_[next_++];
    }

    void Append(std::initializer_list<double> values) { values_.insert(values_.end(), values); }
    // Appends the two draws (column, then row) that pick this cell.
    void AppendCell(int col, int row)
    {
        values_.push_back((col + 0.5) / 6.0);
        values_.push_back((row + 0.5) / 6.0);
    }
    std::size_t Remaining() const { return values_.size() - next_; }

    int seedings = 0;

private:
    std::vector<double> values_;
    std::size_t next_ = 0;
};
