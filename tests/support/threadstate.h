#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/syscall.h>
#include <unistd.h>

// Where another thread of this process is, for tests that must act only once a worker
// blocks (Linux: the thread's state in /proc).

inline long CurrentThreadId() { return long(syscall(SYS_gettid)); }

// Whether the thread `tid` of this process sleeps (state S in its stat line).
inline bool Asleep(long tid)
{
    if (tid == 0)
        return false;
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "S";
}
