/*
 * Default answers for the optional parts of a directory and its iterator. A source without the
 * data answers zero, null or false, and the display name falls back to the entry name.
 */
#include "dir/i_dir.h"

#include <string>

file_identifier::~file_identifier() = default;

i_dir::iterator::~iterator() = default;
const char16_t *i_dir::iterator::GetEntryDisplayName() const { return GetEntryName(); }

QString i_dir::iterator::GetEntryNameText() const
{
    // As it stands: QString::fromUtf16 would take a leading U+FEFF for a byte order mark.
    const char16_t *name = GetEntryName();
    // A null name gives a null QString. Otherwise the name's UTF-16 units up to the terminator are
    // taken as they stand.
    return name ? QString(reinterpret_cast<const QChar *>(name), int(std::char_traits<char16_t>::length(name))) : QString();
}
std::int64_t i_dir::iterator::GetEntrySize() const { return 0; }
std::int64_t i_dir::iterator::GetEntryModificationTime() const { return 0; }
std::uint32_t i_dir::iterator::GetEntryAttributes() const { return 0; }
int i_dir::iterator::GetChildrenHint() const { return 0; }
std::shared_ptr<file_identifier> i_dir::iterator::GetEntryIdent() const { return nullptr; }

i_dir::~i_dir() = default;
bool i_dir::IsNativeDir() const { return false; }
const void *i_dir::GetItemIdList(const file_identifier *, bool) { return nullptr; }
