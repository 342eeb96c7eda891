#pragma once

#include "platform_export.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// Names on this file system are bytes, mostly UTF-8 but not always; QString holds UTF-16.
// Every name travels losslessly: the valid UTF-8 in it decodes as usual, and each byte that
// is not part of a valid sequence (a stray byte, an overlong form, an encoded surrogate, a
// sequence cut short) becomes a lone low surrogate U+DC80..U+DCFF, which decoded text never
// holds otherwise, and turns back into the same byte on the way to the system. So
// Encode(Decode(bytes)) == bytes for every name, and a path built from decoded names names
// the same file.
//
// A QString holding such an escape must never reach the system through Qt's own file
// functions (QFile::encodeName and everything built on it), which would write another byte.
namespace NativeName {

PLATFORM_EXPORT QString Decode(const char *bytes, std::size_t length);
inline QString Decode(const QByteArray &bytes) { return Decode(bytes.constData(), std::size_t(bytes.size())); }

// The bytes of `text` into `out`; false for text that names nothing on disk: a NUL, a
// surrogate that is neither half of a pair nor an escaped byte, or escaped bytes that
// together spell valid UTF-8 (Decode never makes those: the name they would write is
// another text's).
PLATFORM_EXPORT bool Encode(const QString &text, QByteArray &out);

// Whether `text` holds an escaped byte.
PLATFORM_EXPORT bool HasEscapes(const QString &text);

// The name to show: each escaped byte as U+FFFD, the replacement mark.
PLATFORM_EXPORT QString Display(const QString &name);

// One step of Decode: the code point that starts at `at` (an escaped byte as its lone
// surrogate), with `at` moved past it. For those who order names by their bytes.
PLATFORM_EXPORT char32_t Next(const unsigned char *bytes, std::size_t length, std::size_t &at);

} // namespace NativeName
