#pragma once

#include "platform_export.h"

#include "shell/shellicons.h"

#include <QString>

#include <cstdint>

// File information of the stand-in shell, shaped like the call of the product's home
// platform and answered from this desktop's data: the shared MIME database for an item's type
// and type name, the icon theme for its icon (see shellicons.h).
namespace Shell {

// Bits of SHGetFileInfoW's flags.
constexpr std::uint32_t SHGFI_LARGEICON = 0x0;
constexpr std::uint32_t SHGFI_SMALLICON = 0x1;
constexpr std::uint32_t SHGFI_PIDL = 0x8;                // the path argument is an item ID list (itemidlist.h)
constexpr std::uint32_t SHGFI_USEFILEATTRIBUTES = 0x10;  // the item is not looked at: its name and the attributes given decide
constexpr std::uint32_t SHGFI_ICON = 0x100;
constexpr std::uint32_t SHGFI_DISPLAYNAME = 0x200;
constexpr std::uint32_t SHGFI_TYPENAME = 0x400;
constexpr std::uint32_t SHGFI_SYSICONINDEX = 0x4000;

// The answer record. Texts are NUL-terminated UTF-16, cut to their buffers.
struct SHFILEINFOW
{
    HICON hIcon = nullptr;       // SHGFI_ICON: a new handle, destroyed by the caller
    int iIcon = 0;               // SHGFI_ICON, SHGFI_SYSICONINDEX: the index in the system image lists
    std::uint32_t dwAttributes = 0;
    char16_t szDisplayName[260] = {};
    char16_t szTypeName[80] = {};
    // The stand-in's own, without a counterpart at home (where a file's type always follows
    // from its extension): set by SHGFI_TYPENAME when the item was looked at and is a regular
    // file whose type its type ending alone gave (TypeEnding of its name, and one type claims
    // that ending), so that every regular file whose name has that type ending, in that letter
    // case, has the same type. Clear for folders, FIFOs, sockets and devices, for a file whose
    // bytes or a pattern of its own name decided, and with SHGFI_USEFILEATTRIBUTES (the item
    // is not looked at).
    bool typeByEnding = false;
};

// The value of SHGetFileInfoW's size argument that it accepts: the record's size in the format
// the home platform defines, not sizeof(SHFILEINFOW) here.
constexpr std::uint32_t SHFileInfoSize = 692;

// Describes the item `path` names (with SHGFI_PIDL, `path` is an item ID list instead).
//
// With SHGFI_USEFILEATTRIBUTES the item need not exist: a name such as "a.txt", "x/y/A.TXT"
// or "*.txt" describes a file of that name's type, and the directory bit (0x10) of
// `attributes` a folder. Otherwise the item is looked at and must exist: a folder (with its
// own icon where it is the root, the home folder or one of the user's folders such as
// Documents), or a file whose type its name gives, and where the name does not decide (no
// type, or several, claim it) its first bytes. Names of NativeName's kind reach the right file.
//
// Answers, by flag: SHGFI_TYPENAME the type's description in the user's language (empty where
// the database knows nothing of the item); SHGFI_DISPLAYNAME the item's name;
// SHGFI_SYSICONINDEX the index of its icon in the system image lists (and the small list
// with SHGFI_SMALLICON, else the large one, as the result); SHGFI_ICON a new handle of its
// icon, 16 pixels with SHGFI_SMALLICON, else 32 (GUI thread only, see shellicons.h).
//
// Returns the image list with SHGFI_SYSICONINDEX, else non-zero; 0, with `info` untouched,
// for a null path or record, a size other than SHFileInfoSize, an item that is not there, or
// an icon that cannot be made. Any thread, except for SHGFI_ICON.
PLATFORM_EXPORT std::uintptr_t SHGetFileInfoW(const char16_t *path, std::uint32_t attributes, SHFILEINFOW *info,
                                              std::uint32_t infoSize, std::uint32_t flags);

// The stand-in's own: whether only patterns of the form "*.<extension>" of the MIME database
// could claim a file named `name` (a name, not a path) - it has a non-empty last extension,
// and no pattern of a name of its own ("CMakeLists.txt", "README*", "*~") or of several
// extensions ("*.tar.gz") could match it. The type of a regular file of such a name then
// follows from its last extension alone (in its letter case: the database tells "*.c" from
// "*.C"), or where that extension names no type or several, from its bytes. Letter case is
// ignored when telling patterns of a name of their own, so a name is refused rather than
// wrongly let through. Decided from the name alone, nothing is looked at; any thread.
PLATFORM_EXPORT bool TypeFollowsExtension(const char16_t *name);

// The stand-in's own: the end of `name` (a name, not a path) that alone decides the type of
// a regular file so named, where its name decides at all and no pattern of a name of its own
// could claim it: "." and the last extension for a name TypeFollowsExtension lets through
// (".txt"); for a name that only patterns of an ending ("*.tar.gz", "*~") besides those of
// extensions could claim, the longest end of it that any of those patterns looks at
// (".tar.gz" for "x.tar.gz", ".gz" for "x.txt.gz"). Every name with that end, where this gives
// it that end too, is claimed by the same patterns. Letter case kept; empty otherwise, also
// for ".tar.gz" and other names that are all ending (the database's patterns want a name
// before their ending, and answer such a name unlike the names with that ending).
// Decided from the name alone, nothing is looked at; any thread.
PLATFORM_EXPORT QString TypeEnding(const char16_t *name);
PLATFORM_EXPORT QString TypeEnding(const QString &name);

} // namespace Shell
