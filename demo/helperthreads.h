#pragma once

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// Lowers the calling thread's scheduling priority a little below what it inherited (its
// nice value, which Linux keeps per thread, 5 higher). The threads that read and describe
// folders yield the cores to the GUI thread when both are ready to run: on two cores,
// three of them at equal weight would hold the GUI thread off for the scheduler's slices.
// Relative, never a fixed value: under a nice host, a fixed one would raise them above it.
// A failure leaves the thread as it was.
inline void YieldToTheGuiThread()
{
    const id_t self = static_cast<id_t>(::gettid());
    errno = 0;
    const int inherited = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        (void)::setpriority(PRIO_PROCESS, self, std::min(inherited + 5, 19));
}

// A few threads that share out the describing of a large listing with the thread that
// owns them. Work is handed over and handed back under one std::mutex, which
// ThreadSanitizer sees (a Qt pool's hand-over happens inside QtCore, out of its sight).
// Used by one thread at a time; the threads start on first use and end with the object.
class HelperThreads
{
public:
    explicit HelperThreads(int count) : count(count) {}
    ~HelperThreads()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread &thread : threads)
            thread.join();
    }
    HelperThreads(const HelperThreads &) = delete;
    HelperThreads &operator=(const HelperThreads &) = delete;

    int Count() const { return count; }

    // Runs `work` on every helper and on the calling thread at once; returns when all are done.
    void RunEverywhere(const std::function<void()> &work)
    {
        while (int(threads.size()) < count)
            threads.emplace_back([this] { Loop(); });
        {
            std::lock_guard<std::mutex> lock(mutex);
            task = &work;
            running = count;
            ++round;
        }
        wake.notify_all();
        work();
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return running == 0; });
        task = nullptr;
    }

private:
    void Loop()
    {
        YieldToTheGuiThread();
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || round != seen; });
            if (stopping)
                return;
            seen = round;
            const std::function<void()> *work = task;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--running == 0)
                finished.notify_all();
        }
    }

    const int count;
    std::vector<std::thread> threads;
    std::mutex mutex;   // guards everything below
    std::condition_variable wake, finished;
    const std::function<void()> *task = nullptr;
    std::uint64_t round = 0;
    int running = 0;
    bool stopping = false;
};
