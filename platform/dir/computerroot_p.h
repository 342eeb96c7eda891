#pragma once

// The computer root of the native directory: the mounted file systems as drives.

#include "dir/i_dir.h"

#include <QString>

#include <memory>
#include <vector>

namespace NativeEntry {

struct Mount
{
    QString point;    // the folder it is mounted on, decoded losslessly
    file_type kind;   // the drive kind, from the file-system type and device alone
    bool remote;      // a file system that may hang (network, user space): never touched while listed
};

// The mounted file systems that may be drives, as the mount table lists them now (the last
// mount over a point wins); the kernel's own file systems are left out. Sets `error` when
// the table cannot be read.
std::vector<Mount> ReadMountTable(Common::Error &error);

// The drives among `mounts`, in order: a local mount is described (and left out unless it
// is a folder: a file can be bind-mounted too); a remote one is taken as the folder it must
// be, without a system call that could wait on its server.
std::shared_ptr<i_dir::iterator> DrivesOf(std::vector<Mount> mounts, Common::Error error);

// The computer root as an entry of nothing.
std::shared_ptr<i_dir::iterator> ComputerSelf();

} // namespace NativeEntry
