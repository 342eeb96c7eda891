#pragma once

#include "common/error.h"
#include "platform_export.h"

#include <cstdint>
#include <string>

// The link opener: hands a web address to the interactive user's browser.
namespace Shell {

// An address that is not an absolute http or https address: nothing was opened.
constexpr std::uint32_t LinkNotWebAddress = 0x00D20001;

// Opens `address` in the user's browser; a null error when the desktop took it.
//
// Only absolute http and https addresses are handed on. The texts that carry links (message
// headlines, details, knowledge-base addresses) are built from error messages and file
// names; a "file:" or custom-scheme address among them would start a program or open a
// local file in its associated application, which a click on a help link must never do.
// Refused addresses give LinkNotWebAddress; a desktop that does not take the address gives
// the system's "file not found" error. May be called from the GUI thread only (the desktop
// services' URL handlers live there).
PLATFORM_EXPORT Common::Error OpenLink(const std::wstring &address);

} // namespace Shell
