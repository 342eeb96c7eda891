#pragma once

#include "uikit_ext_export.h"

#include "app/messageid.h"
#include "app/messages.h"

#include <QString>

#include <cstdint>

namespace VelmoraQT {

// The message catalogue: every user-visible text of the library, looked up by identifier
// in the current catalogue block. The built-in English block is current until the
// interface language changes; then the translated "uikit_ext.msg" of the library's
// resource module becomes current, or the built-in block again when there is none.
//
// Lookups may come from any thread and take no lock: the current block is one atomic
// pointer, and a replaced block is never freed while the library is loaded, so a text
// handed out earlier stays readable. A lookup leaves errno as it found it.
//
// The first lookup subscribes to language changes. When the resource library cannot be
// loaded the built-in texts answer, and lookups try again only after a while or once the
// language has been changed through this library, not on every call.
namespace Catalogue {

constexpr std::uint32_t Layout = 3378;

// Pointer to the message's text in the current catalogue: NUL-terminated UTF-16 for texts,
// NUL-terminated 8-bit for the locale entries. Null when there is no current catalogue.
UIKIT_EXT_EXPORT const void *Lookup(MessageId id);

// The language-change handler: loads the catalogue of the current interface language.
UIKIT_EXT_EXPORT void OnLanguageChanged();

// Whether `block` of `size` bytes is a catalogue this library can read: size and layout
// words match, there is a slot for every message, and every slot points inside the block
// at a NUL-terminated text of its kind.
UIKIT_EXT_EXPORT bool IsValidBlock(const void *block, std::uint64_t size);

} // namespace Catalogue

// A UTF-16 text of the catalogue as a QString, its units as they are (empty when there is
// no text).
UIKIT_EXT_EXPORT QString MessageText(MessageId id);
// An 8-bit entry of the catalogue ("" when there is no text).
UIKIT_EXT_EXPORT const char *MessageText8(MessageId id);

} // namespace VelmoraQT
