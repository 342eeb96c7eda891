#pragma once

// What every fuzz target shares: the process set-up, a scratch folder and the check of a
// property. A target defines LLVMFuzzerInitialize, which calls Fuzz::Start first.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

enum class App { Core, Gui };

// Once, before the first input: the sandbox for the user's folders and settings (a private
// home, test mode), the offscreen platform, and the application object.
void Start(int *argc, char ***argv, App app = App::Core);

// A folder of this process's own, gone when it ends.
QString Scratch();

// Writes `size` bytes to `path`, replacing the file; a failure ends the run.
void WriteFile(const QString &path, const std::uint8_t *data, std::size_t size);

// A property that does not hold: the text on stderr, then abort(), which libFuzzer counts
// as a crash and keeps the input for.
[[noreturn]] void Fail(const char *property, const QString &detail, const char *file, int line);

} // namespace Fuzz

#define FUZZ_CHECK(property, detail)                                      \
    do {                                                                  \
        if (!(property))                                                  \
            Fuzz::Fail(#property, (detail), __FILE__, __LINE__);          \
    } while (false)
