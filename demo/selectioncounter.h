#pragma once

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
class SelectionCounter : public QObject
{
    Q_OBJECT
public:
    explicit SelectionCounter(QObject *parent = nullptr);
    ~SelectionCounter() override;

    void Count(const QStringList &includes, const QStringList &excludes);

Q_SIGNALS:
    void counted(qint64 files, qint64 bytes, qint64 unreadable, const QString &firstUnreadable);

private:
    struct Request
    {
        QStringList includes, excludes;
        quint64 generation;
    };
    void Run();
    struct Tally
    {
        qint64 files = 0, bytes = 0, unreadable = 0;
        QByteArray firstUnreadable;
    };
    // Adds what lies below `path` (bytes, with escapes as NativeName writes them).
    void Walk(const QByteArray &path, const QList<QByteArray> &excludes, quint64 generation, Tally &tally);

    std::atomic<quint64> generation{0};
    std::mutex mutex;   // guards the queue and stopping
    std::condition_variable wake;
    std::deque<Request> queue;
    bool stopping = false;
    std::thread worker;
};
