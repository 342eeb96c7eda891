#pragma once

#include "platform_export.h"

#include <cstdint>

// Path helpers of the stand-in shell, shaped like the calls of the product's home platform.
// Texts are NUL-terminated UTF-16. Any thread.
namespace Shell {

// Copies `source` into `buffer` (`size` UTF-16 units) with every "%NAME%" replaced by the
// value of the environment variable NAME. A name that is not set, and a '%' that starts no
// closed name, stay as written. Returns the units the whole result takes with its NUL; when
// that is more than `size`, nothing is written and the caller's buffer was too small (so a
// result above `size` is a failure for a caller with a fixed buffer). 0 for a null source.
// Names are exact: this platform's variables tell letter case apart.
PLATFORM_EXPORT std::uint32_t ExpandEnvironmentStringsW(const char16_t *source, char16_t *buffer, std::uint32_t size);

// Splits an icon location "file,index" in place: the index after the last ',' is returned and
// the text is cut at that comma. A location without a comma, or whose text after the last
// comma is no integer, is left as it is and gives 0. Spaces around the index are allowed.
PLATFORM_EXPORT int PathParseIconLocationW(char16_t *location);

} // namespace Shell
