#pragma once

#include <QElapsedTimer>

#include <algorithm>

// How many lines a connection may still send: a burst to begin with, topped
// up at a steady rate and never above the burst. The host's port and the
// relay both keep one per connection and close a connection that sends
// faster, far above a game's pace.
class LineAllowance
{
public:
    // Nothing at all, until a connection's own allowance takes its place.
    LineAllowance() = default;
    LineAllowance(int burstLines, int linesPerSecond)
        : burstLines_(burstLines), linesPerSecond_(linesPerSecond), allowance_(burstLines)
    {
        filled_.start();
    }

    // Takes one line from the allowance; false, taking nothing, when none is left.
    bool Take()
    {
        if (!filled_.isValid()) {
            return false;
        }
        const double refill = static_cast<double>(filled_.restart()) / 1000.0 * linesPerSecond_;
        allowance_ = std::min<double>(burstLines_, allowance_ + refill);
        if (allowance_ < 1) {
            return false;
        }
        allowance_ -= 1;
        return true;
    }

private:
    int burstLines_ = 0;
    int linesPerSecond_ = 0;
    QElapsedTimer filled_; // since the allowance was last topped up
    double allowance_ = 0;
};
