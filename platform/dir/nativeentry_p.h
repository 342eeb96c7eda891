#pragma once

// What the native directory and the computer root share: the errors they raise, the data
// of one entry and how it is read from the system, and the iterator over such entries.

#include "dir/i_dir.h"
#include "dir/nativename.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <sys/types.h>

namespace NativeEntry {

// Errors of the directory abstraction: module 0x00D1.
constexpr std::uint32_t CannotOpenFolder = 0x00D10001;
constexpr std::uint32_t CannotReadFolder = 0x00D10002;
constexpr std::uint32_t InvalidEntryName = 0x00D10003;
constexpr std::uint32_t CannotReadEntry = 0x00D10004;
constexpr std::uint32_t EntryNotFound = 0x00D10005;

// `what` about `path`, caused by the system's error `systemError`.
Common::Error DirError(std::uint32_t code, const QString &what, const QString &path, int systemError);

// A name or path as the system takes it, on the stack when it is short and ASCII, as nearly
// every name is: describing an entry then allocates nothing for its name. Not Ok() for a
// text that names nothing on disk (see NativeName::Encode).
class LocalName
{
public:
    explicit LocalName(const QString &text);
    bool Ok() const { return ok; }
    const char *Data() const { return encoded.isNull() ? small : encoded.constData(); }

private:
    char small[256];
    QByteArray encoded;
    bool ok = true;
};

// The data of one entry, filled from lstat (and stat for links).
struct Entry
{
    QString name;
    QString displayName;   // null unless the name holds escaped bytes
    std::int64_t size = 0;
    std::int64_t modified = 0;   // ms since the epoch
    std::uint32_t attributes = 0;
    file_type type = ft_file;
    int childrenHint = 0;

    void SetName(QString text)
    {
        name = std::move(text);
        displayName = NativeName::HasEscapes(name) ? NativeName::Display(name) : QString();
    }
};

// Where entries are described: the folder open as `fd` (AT_FDCWD when entries are named
// by full paths), its device (for telling mount points apart; 0: no check) and whether it
// lies on a file system mounted read-only.
struct Folder
{
    int fd = -1;
    dev_t device = 0;
    bool checkMount = false;
    bool readOnlyMount = false;
};

// Fills `entry` (all but its name) for `name` in `folder`. Returns 0, or the errno of a
// failed lstat; ENOENT means the entry is gone.
int Describe(const Folder &folder, const char *name, Entry &entry);

// Whether the file system holding the open object `fd` is mounted read-only.
bool OnReadOnlyMount(int fd);

class EntryIterator : public i_dir::iterator
{
public:
    bool IsValid() const override { return valid; }
    const char16_t *GetEntryName() const override
    {
        return valid ? reinterpret_cast<const char16_t *>(entry.name.utf16()) : nullptr;
    }
    const char16_t *GetEntryDisplayName() const override
    {
        if (!valid)
            return nullptr;
        return entry.displayName.isNull() ? GetEntryName() : reinterpret_cast<const char16_t *>(entry.displayName.utf16());
    }
    QString GetEntryNameText() const override { return valid ? entry.name : QString(); }
    std::int64_t GetEntrySize() const override { return entry.size; }
    std::int64_t GetEntryModificationTime() const override { return entry.modified; }
    std::uint32_t GetEntryAttributes() const override { return entry.attributes; }
    file_type GetEntryType() const override { return entry.type; }
    int GetChildrenHint() const override { return entry.childrenHint; }
    std::shared_ptr<file_identifier> GetEntryIdent() const override;

protected:
    Entry entry;
    bool valid = false;
};

// A lookup that found nothing: its error says why.
class FailedIterator final : public EntryIterator
{
public:
    explicit FailedIterator(Common::Error why) { error = std::move(why); }
    bool Next() override { return false; }
};

} // namespace NativeEntry
