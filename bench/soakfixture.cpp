/*
 * Makes, once per folder and entry count, a fixed tree of folders and empty files for the soak,
 * and finds it again in later runs through a marker file that holds its counts. Ensure trusts a
 * marker only if it matches; otherwise it removes any leftover tree, checks free space and inodes,
 * and has Maker build the tree. Maker sets up the top level, then keeps filling folders from two
 * queues until the entry budget is spent. The SoakDisk functions record an entry as relative paths
 * with folder flags, remove it, and make it again from that record, all relative to an open folder
 * descriptor.
 */
#include "soakfixture.h"

#include "benchutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <sys/statvfs.h>

namespace {

// Written into the marker's first line, so changing it makes ReadMarker reject every older tree,
// which Ensure then removes and makes again.
constexpr int layoutVersion = 1;
// Fixed, so the same --entries always gives the same tree, whatever --seed says.
constexpr quint32 treeSeed = 20231;   // the tree does not follow the script's seed
constexpr int maxDepth = 12;
constexpr long minEntries = 200;
// Fill stops making new sub-folders once what is left would not give every queued folder about
// this many entries.
constexpr long meanSize = 520;   // of a folder's size drawn between 10 and 3,000

// A folder made, whose entries are still to be made.
struct Pending
{
    QByteArray path;
    int depth = 0;
    // Top-level folders 0 and 1 get a preset; a preset of 10,000 or more also fixes the sub-folder
    // count at size / 300.
    long preset = 0;        // its size, when fixed; 0: drawn
    bool deepLine = false;  // on the line of folders that goes down to maxDepth
};

QString FolderName(QRandomGenerator &random, long i)
{
    static const char *const words[] = {"Photos", "Документы", "写真", "Projects 2023", "Música", "Old backup", "Urlaub",
                                        "été", "2021.05", "Отпуск", "旅行", "misc", "Rechnungen", "新しいフォルダー",
                                        "Zdjęcia", "Économie", "Архив", "音乐", "backup (copy)", "Steuer 2022", "사진 모음"};
    // The index `i` is the entry's position in its parent, so two folders in one parent never get
    // the same name.
    return QString::fromUtf8(words[random.bounded(int(std::size(words)))]) + QLatin1Char(' ') + QString::number(i);
}

QString DotFolderName(QRandomGenerator &random, long i)
{
    static const char *const words[] = {".cache", ".git", ".thumbnails", ".local", ".Trash"};
    return QString::fromUtf8(words[random.bounded(int(std::size(words)))]) + QLatin1Char('-') + QString::number(i);
}

// Sizes as users' folders have them: many small, few large (log-uniform).
long DrawSize(QRandomGenerator &random, long from, long to)
{
    // Log-uniform: a draw of 0.5 between 10 and 3,000 gives exp((ln 10 + ln 3000) / 2) =
    // sqrt(30,000), about 173, so half the folders fall below 173 while the mean is near meanSize.
    return std::lround(std::exp(std::log(double(from)) + random.generateDouble() * (std::log(double(to)) - std::log(double(from)))));
}

// The entry count is part of both names, so trees of different sizes live side by side in one
// fixtures folder.
QString Marker(const QString &dir, long entries) { return QStringLiteral("%1/tree-%2.complete").arg(dir).arg(entries); }

QByteArray FirstMarkerLine(long entries)
{
    return "soak tree layout " + QByteArray::number(layoutVersion) + " entries " + QByteArray::number(qlonglong(entries));
}

bool ReadMarker(const QString &dir, long entries, SoakTree &tree)
{
    QFile marker(Marker(dir, entries));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = marker.readAll().split('\n');
    // Any marker line other than the first that lacks a known key is skipped. A marker that was
    // opened but never written fails this exact match, so it is treated as incomplete.
    if (lines.value(0) != FirstMarkerLine(entries) || !QFileInfo(tree.path).isDir())
        return false;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        const long value = words[1].toLong();
        if (words[0] == "folders")
            tree.folders = value;
        else if (words[0] == "files")
            tree.files = value;
        else if (words[0] == "largest")
            tree.largest = value;
        else if (words[0] == "deepest")
            tree.deepest = int(value);
    }
    tree.entries = tree.folders + tree.files;
    // A marker whose counts do not add up to `entries` counts as incomplete, just like a missing
    // one.
    return tree.entries == entries;
}

// Whether the file system of `dir` has room for the tree (what df shows, asked directly).
bool CheckRoom(const QString &dir, long entries, QString &error)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(dir).constData(), &fs) != 0) {
        error = QStringLiteral("cannot ask %1 for its free space: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A directory entry of these names takes about 64 bytes, a folder at least a block; the
    // soak deletes and makes parts again, so the estimate is generous.
    const double freeMiB = double(fs.f_bavail) * double(fs.f_frsize) / (1024.0 * 1024.0);
    // Example: 1,000,000 entries need 64 + 1,000,000 × 256 / 1,048,576, about 308 MiB, and
    // 1,051,000 inodes.
    const double needMiB = 64.0 + double(entries) * 256.0 / (1024.0 * 1024.0);
    // When f_files is 0, only the space test applies.
    const bool inodesCounted = fs.f_files > 0;   // some file systems have no fixed number
    const double needInodes = double(entries) * 1.05 + 1000;
    if (freeMiB >= needMiB && (!inodesCounted || double(fs.f_favail) >= needInodes))
        return true;
    error = QStringLiteral("%1 has %2 MiB and %3 inodes free; a tree of %4 entries needs about %5 MiB and %6 inodes. "
                           "Give --fixtures a folder on a file system with more room, or fewer --entries.")
                .arg(dir)
                .arg(freeMiB, 0, 'f', 0)
                .arg(inodesCounted ? QString::number(qulonglong(fs.f_favail)) : QStringLiteral("(uncounted)"))
                .arg(entries)
                .arg(needMiB, 0, 'f', 0)
                .arg(needInodes, 0, 'f', 0);
    return false;
}

class Maker
{
public:
    Maker(long entries, SoakTree &tree) : total(entries), remaining(entries), tree(tree) {}

    bool Make(QString &error)
    {
        const QByteArray top = QFile::encodeName(tree.path);
        // Fails if the path exists, which is why Ensure first removes any leftover tree.
        if (::mkdir(top.constData(), 0755) != 0)
            return Fail(error, top);
        // The top level: fixed folders (a large one, a middle one, the deep line) among a
        // few files.
        const long entries = remaining;
        static const char *const topFolders[] = {"Фото", "Downloads", "Projects 2023", "Documents", "Música", "写真",
                                                 "Old backup", "Desktop", "Рабочий стол", "Études", ".config", "Spiele"};
        static const char *const topFiles[] = {"notes.txt", "Résumé 2023.pdf", ".bash_history"};
        const int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Fail(error, top);
        for (int i = 0; i < int(std::size(topFolders)); ++i) {
            Pending folder{top + '/' + topFolders[i], 1};
            // With 1,000,000 entries the first folder gets 100,000 and the second 25,000; with
            // 2,000 entries they get 200 and 50.
            if (i == 0)
                folder.preset = std::min(100000L, entries / 10);
            else if (i == 1)
                folder.preset = std::max(10L, entries / 40);
            folder.deepLine = i == 2;
            if (::mkdirat(fd, topFolders[i], 0755) != 0)
                return Fail(error, folder.path, fd);
            Note(folder.depth, true);
            // The deep line and the fixed sizes first, while there is room for them.
            (folder.deepLine || folder.preset > 0 ? first : open).push_back(std::move(folder));
        }
        for (const char *name : topFiles) {
            if (!MakeFile(fd, name))
                return Fail(error, top + '/' + name, fd);
            Note(0, false);
        }
        ::close(fd);
        // Twelve folders and three files, 15 entries, which also starts `largest`.
        remaining -= long(std::size(topFolders) + std::size(topFiles));
        tree.largest = long(std::size(topFolders) + std::size(topFiles));

        while (!first.empty() || !open.empty()) {
            Pending folder;
            if (!first.empty()) {
                folder = std::move(first.back());
                first.pop_back();
            } else {
                // Swapping a random folder to the back and popping it costs O(1) and fills `open`
                // in random order, neither breadth- nor depth-first.
                std::swap(open[random.bounded(quint32(open.size()))], open.back());
                folder = std::move(open.back());
                open.pop_back();
            }
            if (!Fill(folder, error))
                return false;
        }
        return true;
    }

private:
    // Makes the entries of `folder`, and queues its sub-folders.
    bool Fill(const Pending &folder, QString &error)
    {
        // Folders made but not yet filled. Each needs entries from `remaining`, so `size` must
        // leave them enough.
        const long others = long(open.size() + first.size());
        const long want = folder.preset > 0 ? folder.preset : DrawSize(random, 10, folder.deepLine ? 200 : 3000);
        // Every folder still to fill gets at least 10 entries: once what is wanted no longer
        // leaves that, the rest is shared out and no more sub-folders are made.
        const bool closing = want > remaining - 10 * others;
        // Example: remaining 500, others 40, want 200: 200 > 500 − 400, so it is closing, and size
        // is 500 / 41 = 12 with no sub-folders.
        long size = !closing ? want : others == 0 ? remaining : std::clamp(remaining / (others + 1), 1L, remaining);
        long subfolders = 0;
        if (!closing && folder.depth < maxDepth) {
            // New sub-folders only while what is left would fill the folders still to fill
            // at their usual size: after that they drain, so the last ones are not all tiny.
            if (remaining - size > others * meanSize)
                subfolders = folder.preset >= 10000 ? size / 300 : DrawSubfolders();
            if (folder.deepLine)
                subfolders = std::max(subfolders, 1L);
            // Example: at the start of a large tree only the two preset folders and the deep line
            // are queued, so the deep line gets at least 4 sub-folders.
            if (others + subfolders < 8 && remaining - size > 3000)
                subfolders = std::max(subfolders, 4L);   // the tree stays open while much is left
            // Each new sub-folder must still get 10 entries after the queued ones have theirs.
            // Sub-folders are among the folder's own entries, so they can be at most `size`.
            subfolders = std::clamp(std::min(subfolders, (remaining - size) / 10 - others), 0L, size);
        }
        // This makes `remaining` reach exactly 0, so the tree has exactly `total` entries and the
        // loop in Make ends.
        if (others == 0 && subfolders == 0)
            size = remaining;   // the last folder to fill takes what is left
        const int fd = ::open(folder.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Fail(error, folder.path);
        // Only one sub-folder carries the deep line on, one level per folder, until maxDepth.
        bool deepLineGoesOn = folder.deepLine && folder.depth < maxDepth;
        for (long i = 0; i < size; ++i) {
            // Spreads exactly `subfolders` folders evenly among the entries: with size 10 and 2
            // sub-folders, indices 4 and 9 are folders.
            const bool isFolder = subfolders > 0 && i * subfolders / size != (i + 1) * subfolders / size;
            if (isFolder) {
                const QByteArray name = (i % 41 == 13 ? DotFolderName(random, i) : FolderName(random, i)).toUtf8();
                Pending sub{folder.path + '/' + name, folder.depth + 1};
                // The first sub-folder made takes the deep line and clears the flag, so its
                // siblings are ordinary.
                sub.deepLine = std::exchange(deepLineGoesOn, false);
                if (::mkdirat(fd, name.constData(), 0755) != 0)
                    return Fail(error, sub.path, fd);
                Note(sub.depth, true);
                (sub.deepLine ? first : open).push_back(std::move(sub));
            } else {
                QString name = SampleName(random, int(i));
                if (i % 100 == 7)
                    name.prepend(QLatin1Char('.'));
                const QByteArray bytes = name.toUtf8();
                if (!MakeFile(fd, bytes.constData()))
                    return Fail(error, folder.path + '/' + bytes, fd);
                Note(0, false);
            }
        }
        ::close(fd);
        remaining -= size;
        tree.largest = std::max(tree.largest, size);
        return true;
    }

    // Most folders hold a few sub-folders, some many.
    long DrawSubfolders()
    {
        // Half the time 0–2 sub-folders, three times in ten 2–7, twice in ten 8–39 (upper bounds
        // exclusive).
        const quint32 roll = random.bounded(10u);
        if (roll < 5)
            return long(random.bounded(3u));
        if (roll < 8)
            return long(random.bounded(2u, 8u));
        return long(random.bounded(8u, 40u));
    }

    static bool MakeFile(int at, const char *name)
    {
        // O_EXCL makes a name clash a failure instead of silently counting one file twice.
        const int fd = ::openat(at, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    void Note(int depth, bool folder)
    {
        (folder ? tree.folders : tree.files) += 1;
        tree.deepest = std::max(tree.deepest, depth);
        // Prints progress every 100,000 entries.
        if (++made % 100000 == 0)
            {
            std::printf("making the tree: %ld of %ld entries\n", made, total);
            std::fflush(stdout);
        }
    }

    static bool Fail(QString &error, const QByteArray &path, int fd = -1)
    {
        // errno is read before the close, so the message shows the failure, not the close.
        error = QStringLiteral("cannot make %1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }

    const long total;
    long remaining;
    long made = 0;
    SoakTree &tree;
    QRandomGenerator random{treeSeed};
    // `first` holds the deep line and preset folders; `open` holds the rest, taken at random.
    std::vector<Pending> open, first;   // `first` is filled before the others
};

} // namespace

// Returns the tree found or made under `dir`; on false, `error` says why.
bool SoakTree::Ensure(const QString &dir, long entries, SoakTree &tree, QString &error)
{
    if (entries < minEntries) {
        error = QStringLiteral("a tree needs at least %1 entries").arg(minEntries);
        return false;
    }
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot make the folder %1").arg(dir);
        return false;
    }
    // Counts start from zero so that ReadMarker's fields are the only source.
    tree = SoakTree();
    tree.path = QStringLiteral("%1/tree-%2").arg(QDir(dir).absolutePath()).arg(entries);
    if (ReadMarker(dir, entries, tree))
        return true;

    // Not known complete: what is there was left by a run that stopped midway.
    QFile::remove(Marker(dir, entries));
    // QFileInfo::exists follows links, so a dangling link at the tree's path is caught by
    // isSymLink; mkdir would otherwise fail on it.
    if (QFileInfo::exists(tree.path) || QFileInfo(tree.path).isSymLink()) {
        std::printf("removing the incomplete tree %s\n", qPrintable(tree.path));
        const int fd = ::open(QFile::encodeName(QDir(dir).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            // Works relative to the parent's descriptor; unlinkat removes a link itself, not its
            // target.
            RemoveEntry(fd, QFile::encodeName(QFileInfo(tree.path).fileName()).constData());
            ::close(fd);
        }
    }
    if (!CheckRoom(dir, entries, error))
        return false;
    std::printf("making the tree of %ld entries in %s\n", entries, qPrintable(tree.path));
    std::fflush(stdout);
    // Clears whatever ReadMarker filled in and keeps only the path.
    tree = SoakTree{tree.path};
    tree.madeNow = true;
    Maker maker(entries, tree);
    if (!maker.Make(error))
        return false;
    tree.entries = tree.folders + tree.files;
    QFile marker(Marker(dir, entries));
    if (!marker.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1").arg(marker.fileName());
        return false;
    }
    marker.write(FirstMarkerLine(entries) + "\nfolders " + QByteArray::number(qlonglong(tree.folders)) + "\nfiles "
                 + QByteArray::number(qlonglong(tree.files)) + "\nlargest " + QByteArray::number(qlonglong(tree.largest))
                 + "\ndeepest " + QByteArray::number(tree.deepest) + "\n");
    // The marker is written only after Maker finishes, so its existence means the tree is
    // complete; a failed flush reports failure.
    return marker.flush();
}

namespace SoakDisk {

namespace {

void Collect(int at, const QByteArray &relative, const char *name, std::vector<DiskEntry> &into)
{
    // Collect lists the whole folder before recursing, so readdir is not running while entries are
    // appended. Parents come before their contents, and Make depends on this order to create
    // folders before what they hold.
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    std::vector<std::pair<QByteArray, bool>> inside;
    while (const dirent *e = ::readdir(d)) {
        if (SelfOrParent(e->d_name))
            continue;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems leave d_type unset; the stat does not follow links, so a link to a
        // folder is recorded as a non-folder and not descended.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        inside.emplace_back(e->d_name, isDir);
    }
    for (const auto &[child, isDir] : inside) {
        into.push_back({relative + '/' + child, isDir});
        if (isDir)
            Collect(::dirfd(d), relative + '/' + child, child.constData(), into);
    }
    ::closedir(d);
}

} // namespace

// Records `name` in `folder` and everything under it, with paths relative to `folder` starting
// with `name` itself, then removes it. Returns false if the folder cannot be opened or `name` is
// not there.
bool TakeAndRemove(const QByteArray &folder, const QByteArray &name, std::vector<DiskEntry> &into)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool there = ::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (there) {
        into.push_back({name, S_ISDIR(st.st_mode)});
        if (S_ISDIR(st.st_mode))
            Collect(fd, name, name.constData(), into);
        RemoveEntry(fd, name.constData());
    }
    ::close(fd);
    return there;
}

void Remove(const QByteArray &folder, const std::vector<DiskEntry> &entries)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    for (const DiskEntry &entry : entries) {
        // Only top-level entries are removed, since RemoveEntry takes a folder's contents with it.
        if (!entry.relative.contains('/'))
            RemoveEntry(fd, entry.relative.constData());
    }
    ::close(fd);
}

// Makes the entries in their recorded order. An existing folder or file counts as made; the result
// is false once any entry fails.
bool Make(const QByteArray &folder, const std::vector<DiskEntry> &entries)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool made = true;
    for (const DiskEntry &entry : entries) {
        if (entry.folder) {
            made = made && (::mkdirat(fd, entry.relative.constData(), 0755) == 0 || errno == EEXIST);
        } else {
            const int file = ::openat(fd, entry.relative.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            made = made && file >= 0;
            if (file >= 0)
                ::close(file);
        }
    }
    ::close(fd);
    return made;
}

} // namespace SoakDisk
