/*
 * Counts durations into buckets of equal width, keeps the exact maximum beside them, and writes
 * and reads the whole as one line of text. Add and Merge grow the same three values, the buckets,
 * their total and the maximum, which PercentileMs and CountOver only read. MergeText parses into a
 * scratch histogram of the same shape and passes it to Merge once every check has held, so a
 * refused line changes nothing.
 */
#include "DurationHistogram.h"

#include <algorithm>
#include <charconv>
#include <cmath>

DurationHistogram::DurationHistogram(std::int64_t bucketNs, int buckets)
    : bucketNs_(bucketNs), buckets_(static_cast<std::size_t>(buckets) + 1, 0)
{
}

void DurationHistogram::Add(std::int64_t ns)
{
    // A negative duration counts as 0; cast to an unsigned index it would land in the overflow
    // bucket.
    ns = std::max<std::int64_t>(ns, 0);
    const auto index =
        std::min<std::size_t>(static_cast<std::size_t>(ns / bucketNs_), buckets_.size() - 1);
    ++buckets_[index];
    ++count_;
    max_ = std::max(max_, ns);
}

void DurationHistogram::Merge(const DurationHistogram& other)
{
    // The sum goes index by index, so both sides need the same bucket width and number.
    for (std::size_t i = 0; i < std::min(buckets_.size(), other.buckets_.size()); ++i) {
        buckets_[i] += other.buckets_[i];
    }
    count_ += other.count_;
    max_ = std::max(max_, other.max_);
}

double DurationHistogram::PercentileMs(double fraction) const
{
    if (count_ == 0) {
        return 0;
    }
    // Of 10 durations, a fraction of 0.95 wants ceil(9.5) = 10, so the tenth shortest decides.
    const auto wanted =
        static_cast<std::int64_t>(std::ceil(fraction * static_cast<double>(count_)));
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        seen += buckets_[i];
        if (seen >= std::max<std::int64_t>(wanted, 1)) {
            const std::int64_t edge = static_cast<std::int64_t>(i + 1) * bucketNs_;
            return static_cast<double>(std::min(edge, max_)) / 1e6;
        }
    }
    return MaxMs();
}

std::int64_t DurationHistogram::CountOver(double ms) const
{
    // The cast rounds down, so the bucket the time falls in counts whole: with 10'000 ns buckets,
    // 0.025 ms starts at bucket 2, from 20'000 ns.
    const auto first = static_cast<std::size_t>(ms * 1e6 / static_cast<double>(bucketNs_));
    std::int64_t over = 0;
    for (std::size_t i = first; i < buckets_.size(); ++i) {
        over += buckets_[i];
    }
    return over;
}

std::string DurationHistogram::Text() const
{
    std::string text = std::to_string(count_) + " " + std::to_string(max_);
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        if (buckets_[i] != 0) {
            text += " " + std::to_string(i) + ":" + std::to_string(buckets_[i]);
        }
    }
    return text;
}

namespace {

bool ReadNumber(std::string_view& text, char end, std::int64_t* value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [next, error] = std::from_chars(first, last, *value);
    if (error != std::errc() || *value < 0 || (next != last && *next != end)) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(next - first) + (next != last ? 1 : 0));
    return true;
}

} // namespace

bool DurationHistogram::MergeText(std::string_view text)
{
    DurationHistogram read(bucketNs_, static_cast<int>(buckets_.size() - 1));
    std::int64_t count = 0;
    if (!ReadNumber(text, ' ', &count) || !ReadNumber(text, ' ', &read.max_)) {
        return false;
    }
    while (!text.empty()) {
        std::int64_t index = 0;
        std::int64_t n = 0;
        if (!ReadNumber(text, ':', &index) || !ReadNumber(text, ' ', &n) ||
            index >= static_cast<std::int64_t>(read.buckets_.size())) {
            return false;
        }
        read.buckets_[static_cast<std::size_t>(index)] += n;
        read.count_ += n;
    }
    // The total written in front must equal the sum of the buckets, which catches a line cut short
    // between two of them.
    if (read.count_ != count) {
        return false;
    }
    Merge(read);
    return true;
}
