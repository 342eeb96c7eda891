#pragma once

#include <functional>

namespace VelmoraQT {

// Runs `action` when the library is unloaded (at process exit for a linked library),
// after every action registered later. Thread-safe.
void AtLibraryUnload(std::function<void()> action);

} // namespace VelmoraQT
