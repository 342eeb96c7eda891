#pragma once

#include <QString>

#include <string>

namespace Common {

// A UTF-16 text of the platform's calls as it stands. QString::fromUtf16 takes a leading
// U+FEFF for a byte-order mark and drops it, and a leading U+FFFE for a swapped one and swaps
// every unit after it; but a file name, a label or a location may well begin with either.

// `units` units of `text`.
inline QString Utf16Text(const char16_t *text, int units)
{
    return QString(reinterpret_cast<const QChar *>(text), units);
}

// A NUL-terminated text; null is empty.
inline QString Utf16Text(const char16_t *text)
{
    return text ? Utf16Text(text, int(std::char_traits<char16_t>::length(text))) : QString();
}

} // namespace Common
