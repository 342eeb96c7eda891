#pragma once

#include "platform_export.h"

#include <QString>

#include <cstdint>

// The per-user settings store that stands where the desktop shell keeps its choices (the
// registry on the product's home platform). Keys are backslash-separated paths under a
// root; values are named 32-bit numbers. The store is an INI file, "registry.ini" in the
// user's configuration folder under "velmora/", one INI group per key.
//
// The calls return 0 on success or an error code (errno values), like the calls they stand
// in for, so callers keep their own mapping of failures.
namespace Os::Registry {

enum class Root { CurrentUser };
enum class Access { Read, ReadWrite };

struct KeyHandle;
using Key = KeyHandle *;

// Opens `subKey`. With Access::Read a missing key fails with ENOENT and nothing is created
// or written; with Access::ReadWrite and `create` a missing key is created.
PLATFORM_EXPORT long OpenKey(Root root, const char *subKey, Access access, bool create, Key *key);
// ENOENT when the value is missing, EINVAL when it is not a 32-bit number.
PLATFORM_EXPORT long QueryValue(Key key, const char *name, std::uint32_t *value);
// EACCES on a key opened for reading.
PLATFORM_EXPORT long SetValue(Key key, const char *name, std::uint32_t value);
PLATFORM_EXPORT long CloseKey(Key key);

// The INI file behind the store.
PLATFORM_EXPORT QString StoreFile();

} // namespace Os::Registry
