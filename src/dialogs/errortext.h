#pragma once

#include "uikit_ext_export.h"

#include "common/error.h"

#include <QString>

namespace VelmoraQT {

// The two texts the library makes of a Common::Error. Both walk the error's chain
// (Common::Error::Chain: the error, its cause, the cause's cause..., up to a null node or a
// node with code 0). The words come from the message catalogue, in the current language.
// Callable from any thread.

// The full text, for log lines: "Success" for a null error or one with code 0; otherwise one
// block per error of the chain, the causes' blocks each after a line holding "|":
//
//     Error 0x640001: The folder could not be read
//     | line: 0x9c3f0e21d4a8b761
//     | file: lister.cpp:120
//     | function: List
//     | path: /home/ann/Projects
//     |
//     | error 0x70002: No such file or directory
//     | line: 0x0
//
// Codes and the line identifier in lower-case hexadecimal without leading zeros; ": " and the
// message only when there is a message; the file (with ":" and the line number) and the
// function only when the error names them; then one "| name: value" line per field, in the
// error's own order, the value as it is (a line feed in it starts a new line).
UIKIT_EXT_EXPORT QString ErrorFullText(const Common::Error &error);

// The technical description, for the error dialog's hidden pane (F12). Per error of the
// chain, each line ended by a line feed:
//
//     Code: 0x006400CC (Module: 100, Error code: 204)
//     Message: The folder could not be read
//     LineTag: 0x9C3F0E21D4A8B761
//     Fields: 
//           path : /home/ann/Projects
//     (an empty line)
//
// The "Fields: " line and the field lines only when the error has fields. A line feed
// inside a field's value is followed by as many spaces as "      name : " is long, so the
// continuation lines stand under the value. Empty for a null error or one with code 0.
UIKIT_EXT_EXPORT QString ErrorTechnicalDescription(const Common::Error &error);

} // namespace VelmoraQT
