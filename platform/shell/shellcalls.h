#pragma once

#include "platform_export.h"

#include <cstdint>

// How often each call of the stand-in shell was made in this process: tests see from them
// what a cache saved. Counted on entry, whether the call succeeds or not. Any thread.
namespace Shell {

enum class ShellCall {
    SHGetFileInfo,
    ImageListGetIcon,
    DestroyIcon,
    GetIconInfo,
    DrawIconEx,
    ExtractIconEx,
    PathParseIconLocation,
    ExpandEnvironmentStrings,
    ItemIdListFromPath,
    ILFree,
};

PLATFORM_EXPORT std::uint64_t CallCount(ShellCall call);
// Every counter back to zero.
PLATFORM_EXPORT void ResetCallCounts();

// Counts one call (for the stand-in's own calls).
PLATFORM_EXPORT void CountCall(ShellCall call);

} // namespace Shell
