#include "selectioncounter.h"

#include "dir/nativename.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

SelectionCounter::SelectionCounter(QObject *parent) : QObject(parent), worker([this] { Run(); }) {}

SelectionCounter::~SelectionCounter()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    ++generation;   // a walk under way stops at its next entry
    wake.notify_all();
    worker.join();
}

void SelectionCounter::Count(const QStringList &includes, const QStringList &excludes)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
        queue.push_back(Request{includes, excludes, ++generation});
    }
    wake.notify_all();
}

void SelectionCounter::Run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            request = std::move(queue.front());
            queue.pop_front();
        }
        auto local = [](const QString &path) {
            QByteArray bytes;
            return NativeName::Encode(path, bytes) ? bytes : QByteArray();
        };
        QList<QByteArray> excludes;
        for (const QString &exclude : request.excludes)
            excludes << local(exclude);
        // Each include once, and not where another include already walks it: below an
        // include and not below an exclude that lies between the two.
        auto below = [](const QByteArray &path, const QByteArray &folder) {
            return folder.isEmpty() || folder == "/" ? path.startsWith('/')
                                                     : path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/';
        };
        QList<QByteArray> includes;
        for (const QString &include : request.includes) {
            const QByteArray path = local(include);
            if ((!path.isEmpty() || include.isEmpty()) && !includes.contains(path))
                includes << path;
        }
        Tally tally;
        for (const QByteArray &path : includes) {
            const bool walkedElsewhere = std::any_of(includes.begin(), includes.end(), [&](const QByteArray &other) {
                if (!below(path, other))
                    return false;
                return std::none_of(excludes.begin(), excludes.end(), [&](const QByteArray &exclude) {
                    return below(exclude, other) && (exclude == path || below(path, exclude));
                });
            });
            if (!walkedElsewhere)
                Walk(path.isEmpty() ? QByteArray("/") : path, excludes, request.generation, tally);
        }
        if (generation != request.generation)
            continue;   // a newer count is waiting
        const quint64 done = request.generation;
        const QString first = NativeName::Decode(tally.firstUnreadable.constData(), std::size_t(tally.firstUnreadable.size()));
        QMetaObject::invokeMethod(this, [this, tally, first, done] {
            if (generation == done)
                Q_EMIT counted(tally.files, tally.bytes, tally.unreadable, first);
        }, Qt::QueuedConnection);
    }
}

void SelectionCounter::Walk(const QByteArray &path, const QList<QByteArray> &excludes, quint64 wanted, Tally &tally)
{
    auto unreadable = [&] {
        if (tally.unreadable++ == 0)
            tally.firstUnreadable = path;
    };
    if (generation != wanted)
        return;
    for (const QByteArray &exclude : excludes) {
        if (path == exclude)
            return;
    }
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        // Gone since its folder was read: nothing to count, and nothing failed.
        if (errno != ENOENT)
            unreadable();
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        ++tally.files;
        tally.bytes += S_ISREG(st.st_mode) ? st.st_size : 0;
        return;
    }
    DIR *dir = ::opendir(path.constData());
    if (!dir) {
        if (errno != ENOENT)
            unreadable();
        return;
    }
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                unreadable();   // cut short: what was counted is only part of it
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        Walk(prefix + name, excludes, wanted, tally);
        if (generation != wanted)
            break;
    }
    ::closedir(dir);
}
