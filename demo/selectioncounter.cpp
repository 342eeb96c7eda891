/*
 * Runs selection counts on one worker thread, which sleeps on a condition variable until Count or
 * Check queues a request. Each request raises the atomic generation, which both names the request
 * and cancels any walk still under way, because Over compares the walk's generation with the
 * current one. Run turns the lists into native byte paths, drops includes that another include
 * already covers, and calls Walk. Walk recurses with lstat and readdir and, during a check, asks
 * the user through ReadAgain. Results go back to the owner's thread as a queued call, which is
 * dropped if a newer request arrived meanwhile.
 */
#include "selectioncounter.h"

#include "dialogs/messageboxqueryparams.h"
#include "dir/nativename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// The worker starts in the member initializer, so every member it touches must be declared before
// worker, which the header declares last.
SelectionCounter::SelectionCounter(QObject *parent) : QObject(parent), worker([this] { Run(); }) {}

SelectionCounter::~SelectionCounter()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // Raised outside the lock because generation is atomic. It makes Over true for the running
    // walk, so join does not wait for a whole tree to be read.
    ++generation;   // a walk under way stops at its next entry
    wake.notify_all();
    worker.join();
}

void SelectionCounter::Count(const QStringList &includes, const QStringList &excludes)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
        // Clearing first keeps at most one pending request, so a burst of changes is counted once,
        // for the latest lists. The pre-increment gives each request a fresh generation above the
        // one being walked.
        queue.push_back(Request{includes, excludes, ++generation});
    }
    wake.notify_all();
}

void SelectionCounter::Check(const QStringList &includes, const QStringList &excludes)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
        // Same as Count but with check set: a check replaces a pending count, and a count replaces
        // a pending check.
        queue.push_back(Request{includes, excludes, ++generation, true});
    }
    wake.notify_all();
}

Orrin::ShowMessageParams SelectionCounter::UnreadableQuestion(const QString &path, int reason)
{
    namespace Flag = Orrin::MessageFlags;
    Orrin::ShowMessageParams question;
    // The error number goes in the low bits, under a fixed value shifted left by 16; an error
    // number of 13 gives 458765.
    question.code = (7u << 16) | std::uint32_t(reason);   // the system's error numbers
    // Written to the log too. Ignore (the second present button, after Retry) is the default.
    question.flags = Flag::Warning | Flag::Log | Flag::Retry | Flag::Ignore | Flag::IgnoreAll | Flag::Cancel
        | Flag::DefaultButtonIndex(1);
    question.title = QObject::tr("Check the backup sources").toStdWString();
    // A name is the user's, not markup.
    question.text = QObject::tr("<bold>%1</bold> cannot be read")
                        .arg(VelmoraQT::MessageBoxQueryParams::PlainText(NativeName::Display(path)))
                        .toStdWString();
    question.description =
        QObject::tr("%1.<br>Retry once you have access to it, Ignore to leave it out of the backup, "
                    "Ignore All to leave out every place that cannot be read, or Cancel to stop the check.")
            .arg(VelmoraQT::MessageBoxQueryParams::PlainText(QString::fromLocal8Bit(std::strerror(reason))))
            .toStdWString();
    return question;
}

void SelectionCounter::Run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate guards against spurious wake-ups. Stopping wins over queued work, so
            // the destructor does not wait for a pending count.
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            request = std::move(queue.front());
            queue.pop_front();
        }
        auto local = [](const QString &path) {
            QByteArray bytes;
            // A path that cannot be encoded becomes empty; the include loop drops it unless the
            // include itself was empty.
            return NativeName::Encode(path, bytes) ? bytes : QByteArray();
        };
        QList<QByteArray> excludes;
        for (const QString &exclude : request.excludes)
            excludes << local(exclude);
        // Each include once, and not where another include already walks it: below an
        // include and not below an exclude that lies between the two.
        auto below = [](const QByteArray &path, const QByteArray &folder) {
            // An empty folder or the root holds every absolute path. Otherwise the byte after the
            // folder must be a slash, so /ab is not below /a.
            return folder.isEmpty() || folder == "/" ? path.startsWith('/')
                                                     : path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/';
        };
        QList<QByteArray> includes;
        for (const QString &include : request.includes) {
            const QByteArray path = local(include);
            // An empty include stands for the root and is walked as /. Duplicates are dropped, so
            // no tree is counted twice.
            if ((!path.isEmpty() || include.isEmpty()) && !includes.contains(path))
                includes << path;
        }
        Tally tally;
        tally.check = request.check;
        for (const QByteArray &path : includes) {
            // Example: with includes /a and /a/b and no excludes, /a/b is skipped, since walking
            // /a reaches it. Add the exclude /a/b and /a/b is walked on its own, because Walk
            // stops at the exclude inside /a.
            const bool walkedElsewhere = std::any_of(includes.begin(), includes.end(), [&](const QByteArray &other) {
                if (!below(path, other))
                    return false;
                return std::none_of(excludes.begin(), excludes.end(), [&](const QByteArray &exclude) {
                    return below(exclude, other) && (exclude == path || below(path, exclude));
                });
            });
            if (!walkedElsewhere && !Over(request.generation, tally))
                Walk(path.isEmpty() ? QByteArray("/") : path, excludes, request.generation, tally);
        }
        if (generation != request.generation)
            continue;   // a newer count is waiting
        const quint64 done = request.generation;
        auto decode = [](const QByteArray &path) { return NativeName::Decode(path.constData(), std::size_t(path.size())); };
        const QString first = decode(tally.firstUnreadable);
        const QString stoppedAt = decode(tally.stoppedAt);
        QMetaObject::invokeMethod(this, [this, tally, first, stoppedAt, done] {
            // Checked again on the owner's thread: a request queued after this walk ended makes
            // the result stale, even though the walk finished.
            if (generation != done)
                return;
            // A check the user stopped reports only through checked, so listeners of counted never
            // see a partial total.
            if (stoppedAt.isEmpty())
                Q_EMIT counted(tally.files, tally.bytes, tally.unreadable, first);
            if (tally.check)
                Q_EMIT checked(tally.files, tally.bytes, tally.unreadable, stoppedAt);
        }, Qt::QueuedConnection);
    }
}

bool SelectionCounter::ReadAgain(const QByteArray &path, int error, quint64 wanted, Tally &tally)
{
    // Not asked for a check that a newer request has replaced.
    if (tally.check && !tally.askNoMore && generation == wanted) {
        namespace Flag = Orrin::MessageFlags;
        // The counter's thread waits here until the user has answered on the GUI thread.
        const std::uint32_t answer = messenger.ShowMessage(UnreadableQuestion(
            NativeName::Decode(path.constData(), std::size_t(path.size())), error)).answer;
        // Retry returns before anything is counted, so the caller runs lstat or opendir again on
        // the same path.
        if (answer == Flag::Retry)
            return true;
        if (answer == Flag::IgnoreAll)
            tally.askNoMore = true;
        // Any answer other than the two ignores stops the check. The place is recorded in
        // stoppedAt, which makes Over true, and it is not counted as unreadable.
        if (answer != Flag::Ignore && answer != Flag::IgnoreAll) {
            // Cancel, Esc, the close button; or no answer (the application quits).
            tally.stoppedAt = path;
            return false;
        }
    }
    // Post-increment: only the first unreadable place is remembered; later ones only raise the
    // count.
    if (tally.unreadable++ == 0)
        tally.firstUnreadable = path;
    return false;
}

void SelectionCounter::Walk(const QByteArray &path, const QList<QByteArray> &excludes, quint64 wanted, Tally &tally)
{
    if (Over(wanted, tally))
        return;
    for (const QByteArray &exclude : excludes) {
        if (path == exclude)
            return;
    }
    struct stat st;
    DIR *dir = nullptr;
    // Once, or again for as long as the user asks to read the place again.
    for (;;) {
        // lstat does not follow symbolic links, so a link counts as one file of zero bytes and a
        // linked folder is not walked.
        if (::lstat(path.constData(), &st) != 0) {
            // Gone since its folder was read: nothing to count, and nothing failed.
            if (errno != ENOENT && ReadAgain(path, errno, wanted, tally))
                continue;
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            ++tally.files;
            // Only regular files add bytes; devices, sockets and pipes count as files of size
            // zero.
            tally.bytes += S_ISREG(st.st_mode) ? st.st_size : 0;
            return;
        }
        dir = ::opendir(path.constData());
        if (dir)
            break;
        if (errno != ENOENT && ReadAgain(path, errno, wanted, tally))
            continue;
        return;
    }
    // For the root the prefix stays /, so its children are read as /etc, not //etc.
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    for (;;) {
        // errno is cleared first because readdir returns null both at the end and on failure, and
        // only errno tells the two apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            // Cut short: what was counted is only part of it.
            if (errno != 0 && tally.unreadable++ == 0)
                tally.firstUnreadable = path;
            break;
        }
        const char *name = entry->d_name;
        // Skips . and .. so the walk does not loop back to itself or to its parent.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        Walk(prefix + name, excludes, wanted, tally);
        // Checked after each entry, so a new request or a Cancel ends even a deep walk quickly,
        // unwinding through every level.
        if (Over(wanted, tally))
            break;
    }
    ::closedir(dir);
}
