#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The soak's tree on disk: `entries` entries (files and folders, the top folder not counted)
// as users' homes hold them. Folders of 10 to 100,000 entries (one top folder of a tenth of
// the tree, at most 100,000, another of a fortieth, the rest between 10 and a few thousand),
// sub-folders among the files, one line of folders down to depth 12, dot-files and
// dot-folders, names in several scripts with spaces and digits. Files are empty. The tree
// is the same for a given count, whatever the script's seed.
struct SoakTree
{
    QString path;   // the top folder
    long entries = 0, folders = 0, files = 0;
    long largest = 0;   // entries of the largest folder
    int deepest = 0;    // depth of the deepest folder (the top folder's children are at 1)
    bool madeNow = false;   // by this call, not found

    // The tree of `entries` entries in `dir` (made when missing, or when its marker does not
    // say it is complete). False with `error` set when the file system lacks the room or
    // the inodes, or a step fails.
    static bool Ensure(const QString &dir, long entries, SoakTree &tree, QString &error);
};

// An entry of a part of the tree, relative to the folder the part was taken from.
struct DiskEntry
{
    QByteArray relative;
    bool folder = false;
};

// Disk changes of the soak's script, each as another program would make it. They run on a
// thread of their own; `folder` is the absolute path of the folder the entries lie in.
namespace SoakDisk {
// Appends `name` of `folder` (and, for a folder, everything below it, parents before their
// contents) to `into`, then removes it all. False when `name` is not there.
bool TakeAndRemove(const QByteArray &folder, const QByteArray &name, std::vector<DiskEntry> &into);
// Removes the entries (deepest first), as a replay of TakeAndRemove.
void Remove(const QByteArray &folder, const std::vector<DiskEntry> &entries);
// Makes the entries again, in their order (a folder before its contents). False when one
// could not be made.
bool Make(const QByteArray &folder, const std::vector<DiskEntry> &entries);
} // namespace SoakDisk
