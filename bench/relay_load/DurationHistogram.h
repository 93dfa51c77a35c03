#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Durations counted in buckets of one width, with the longest kept exactly:
// many processes' counts add up, and a percentile of the sum is read off the
// buckets. A duration past the last bucket is counted in an overflow bucket.
class DurationHistogram
{
public:
    DurationHistogram(std::int64_t bucketNs, int buckets);

    void Add(std::int64_t ns);
    void Merge(const DurationHistogram& other);

    std::int64_t Count() const { return count_; }
    // The upper edge of the bucket that holds the given fraction of the
    // durations, in milliseconds; the longest itself where that is sooner.
    double PercentileMs(double fraction) const;
    double MaxMs() const { return static_cast<double>(max_) / 1e6; }
    // How many took longer than the given time, to the bucket.
    std::int64_t CountOver(double ms) const;

    // "count max index:n index:n ...", only the buckets that hold something.
    std::string Text() const;
    // The same back; false, and nothing changed, where the text is not one.
    bool MergeText(std::string_view text);

private:
    std::int64_t bucketNs_;
    std::vector<std::int64_t> buckets_; // the last one is the overflow
    std::int64_t count_ = 0;
    std::int64_t max_ = 0;
};
