/*
 * Keeps one atomic counter per ShellCall, indexed by the enum's value: CountCall adds one,
 * CallCount reads it, ResetCallCounts zeroes all.
 */
#include "shell/shellcalls.h"

#include <array>
#include <atomic>

namespace Shell {

namespace {
// ILFree must stay the last enumerator, or counts of later calls would index past the array.
constexpr std::size_t CallKinds = std::size_t(ShellCall::ILFree) + 1;
std::array<std::atomic<std::uint64_t>, CallKinds> counts{};
} // namespace

std::uint64_t CallCount(ShellCall call)
{
    return counts[std::size_t(call)].load(std::memory_order_relaxed);
}

void ResetCallCounts()
{
    for (auto &count : counts)
        count.store(0, std::memory_order_relaxed);
}

void CountCall(ShellCall call)
{
    counts[std::size_t(call)].fetch_add(1, std::memory_order_relaxed);
}

} // namespace Shell
