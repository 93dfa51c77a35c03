#pragma once

#include <future>
#include <thread>
#include <utility>

// Work done at start-up on a thread of its own, beside the window being built.
// The scheduler places it: sent to another processor by hand it won little
// where that processor was idle and lost much more where it was busy
// (measured: docs/figures.md).
template <typename Result> class SideThread
{
public:
    template <typename Work> explicit SideThread(Work work)
    {
        std::packaged_task<Result()> task(std::move(work));
        result_ = task.get_future();
        thread_ = std::thread(std::move(task));
    }

    ~SideThread()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    // What the work came to, once it is done.
    Result get() { return result_.get(); }
    void wait() const { result_.wait(); }

private:
    std::future<Result> result_;
    std::thread thread_;
};
