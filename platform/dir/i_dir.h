#pragma once

#include "platform_export.h"

#include "common/error.h"
#include "dir/filetype.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

// An entry's identity inside its directory; opaque to everyone but the directory.
class PLATFORM_EXPORT file_identifier
{
public:
    virtual ~file_identifier();
};

// A directory of the product's directory abstraction: a folder of the native file system,
// the computer root (the mounted file systems as drives), or another source.
//
// Every object carries an error state (GetError; a null error while all is well). A failed
// operation sets it and answers empty; nothing throws.
class PLATFORM_EXPORT i_dir
{
public:
    // A cursor over entries. Valid while it stands on an entry; Next moves on. The Get...
    // answers describe the current entry. An enumerating iterator that meets an entry it
    // cannot read skips it, records the reason in GetError and goes on with the next one.
    class PLATFORM_EXPORT iterator
    {
    public:
        virtual ~iterator();
        virtual bool IsValid() const = 0;
        // Moves to the next entry; false at the end.
        virtual bool Next() = 0;
        // Null-terminated UTF-16, or null when the source has none.
        virtual const char16_t *GetEntryName() const = 0;
        // The name to show; a source without a display name of its own answers the name.
        virtual const char16_t *GetEntryDisplayName() const;
        // The name as a QString; a source that keeps one shares it instead of a copy.
        virtual QString GetEntryNameText() const;
        virtual std::int64_t GetEntrySize() const;             // bytes; 0 when unknown
        virtual std::int64_t GetEntryModificationTime() const; // ms since 1970-01-01 UTC; 0 when unknown
        virtual std::uint32_t GetEntryAttributes() const;      // Windows file-attribute bits
        virtual file_type GetEntryType() const = 0;
        // 0: nothing known (or failed); 1: may have children; 2: known to hold sub-folders.
        virtual int GetChildrenHint() const;
        virtual std::shared_ptr<file_identifier> GetEntryIdent() const;
        Common::Error GetError() const { return error; }

    protected:
        Common::Error error;
    };

    // Non-owning: valid while the directory and the identifier live.
    struct dir_and_ident
    {
        i_dir *first = nullptr;
        file_identifier *second = nullptr;
    };

    virtual ~i_dir();

    // Whether this is a directory of the native file system.
    virtual bool IsNativeDir() const;
    // The shell item ID list of an entry (of the directory itself for a null identifier and
    // relative false); owned by this directory object. Null where there is none.
    virtual const void *GetItemIdList(const file_identifier *ident, bool relative);
    // Every entry, positioned on the first one (not valid when there is none).
    virtual std::shared_ptr<iterator> Enumerate() = 0;
    // The entry called `name` in this directory.
    virtual std::shared_ptr<iterator> GetIterator(const char16_t *name) = 0;
    // The directory itself, as an entry of its parent.
    virtual std::shared_ptr<iterator> GetSelfIterator() = 0;
    // Opens the directory that holds the last component of `path` (relative paths start
    // here) and leaves `path` on that last component (empty after a trailing separator).
    virtual std::shared_ptr<i_dir> OpenParentDir(const char16_t *&path) = 0;

    Common::Error GetError() const { return error; }

protected:
    Common::Error error;
};

// Windows file-attribute bits that the native directory reports.
namespace FileAttribute {
constexpr std::uint32_t ReadOnly = 0x1;
constexpr std::uint32_t Hidden = 0x2;
constexpr std::uint32_t System = 0x4;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Device = 0x40;   // not a regular file: a FIFO, socket or device (a link: its target is)
constexpr std::uint32_t Normal = 0x80;
constexpr std::uint32_t ReparsePoint = 0x400;
constexpr std::uint32_t Encrypted = 0x4000;
} // namespace FileAttribute
