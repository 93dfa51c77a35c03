#pragma once

#include <future>
#include <thread>
#include <utility>

// Keeps a thread off the processor the calling thread runs on, where there are
// others to go to.
void KeepOffCurrentProcessor(std::thread::native_handle_type thread);

// Work done at start-up on a thread of its own, beside the window being built.
// A new thread is put on the processor of the thread that made it, and there
// the two would take turns for a scheduler slice or more (about 3 ms,
// measured); so it is sent to the other processors before it first runs.
template <typename Result> class SideThread
{
public:
    template <typename Work> explicit SideThread(Work work)
    {
        std::packaged_task<Result()> task(std::move(work));
        result_ = task.get_future();
        thread_ = std::thread(std::move(task));
        KeepOffCurrentProcessor(thread_.native_handle());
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
