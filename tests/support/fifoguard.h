#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Runs `call`; should it still run after a minute - blocked in opening the FIFO `fifo` for
// reading, which only a writer releases - opens the FIFO's writing end once to release it.
// Returns whether that was needed: a guard that turns a hanging test into a failing one, not
// a measure of time.
inline bool WaitedOnFifo(const QString &fifo, const std::function<void()> &call)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false, released = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::minutes(1), [&] { return done; }))
            return;
        released = true;
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    guard.join();
    return released;
}
