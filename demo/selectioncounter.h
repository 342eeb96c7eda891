#pragma once

#include "dialogs/uimessenger.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Counts the files and bytes a selection holds: everything below the includes that lies
// below no exclude, read from the disk on a thread of its own. A new count cancels the one
// under way; only the latest one is reported (`counted`, on the owner's thread). What
// cannot be read (a folder without permission, an entry that cannot be described) is not
// counted as empty: `unreadable` says how many places, `firstUnreadable` names one.
//
// A check (Check) is a count that asks the user about each place that cannot be read, from
// the counter's thread, which waits for the answer (UIMessenger): Retry reads it again (after
// the user gave access to it), Ignore leaves it out, Ignore All leaves it and every further
// one out without asking, Cancel (Esc, the close button) stops the check.
class SelectionCounter : public QObject
{
    Q_OBJECT
public:
    explicit SelectionCounter(QObject *parent = nullptr);
    ~SelectionCounter() override;

    void Count(const QStringList &includes, const QStringList &excludes);
    void Check(const QStringList &includes, const QStringList &excludes);

    // The question a check asks about `path`, which cannot be read for `reason`.
    static Orrin::ShowMessageParams UnreadableQuestion(const QString &path, int reason);

Q_SIGNALS:
    // Also at the end of a check that was not stopped.
    void counted(qint64 files, qint64 bytes, qint64 unreadable, const QString &firstUnreadable);
    // A check ended: `left` places were left out; `stoppedAt` names the place where the user
    // stopped it (empty when it went to the end).
    void checked(qint64 files, qint64 bytes, qint64 left, const QString &stoppedAt);

private:
    struct Request
    {
        QStringList includes, excludes;
        quint64 generation;
        bool check = false;
    };
    void Run();
    struct Tally
    {
        qint64 files = 0, bytes = 0, unreadable = 0;
        QByteArray firstUnreadable;
        bool check = false;      // ask about what cannot be read
        bool askNoMore = false;  // Ignore All
        QByteArray stoppedAt;    // Cancel
    };
    // Adds what lies below `path` (bytes, with escapes as NativeName writes them).
    void Walk(const QByteArray &path, const QList<QByteArray> &excludes, quint64 generation, Tally &tally);
    // `path` cannot be read (`error`): true to read it again, as the user asked; otherwise it
    // is counted as unreadable (or the check stops).
    bool ReadAgain(const QByteArray &path, int error, quint64 wanted, Tally &tally);
    // The walk for `wanted` is to end: a newer request came, or the user stopped the check.
    bool Over(quint64 wanted, const Tally &tally) const { return generation != wanted || !tally.stoppedAt.isEmpty(); }

    VelmoraQT::UIMessenger messenger;   // used on the counter's thread only

    std::atomic<quint64> generation{0};
    std::mutex mutex;   // guards the queue and stopping
    std::condition_variable wake;
    std::deque<Request> queue;
    bool stopping = false;
    std::thread worker;
};
