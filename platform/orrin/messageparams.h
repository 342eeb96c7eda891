#pragma once

// The message requests of the product's components that have no user interface of their
// own, and the answers a messenger gives back. Plain values; what a messenger shows for each
// field is told with UIMessenger.

#include <cstdint>
#include <map>
#include <string>

namespace Orrin {

// The bits of ShowMessageParams::flags. An answer is one button bit.
namespace MessageFlags {
enum : std::uint32_t {
    // The kind: Error wins over Warning, Warning over Question; none of them: information.
    Error = 0x1,
    Question = 0x2,
    Warning = 0x4,
    Log = 0x10,   // the request is written to the product log before it shows
    // Buttons.
    Ok = 0x20,
    Yes = 0x40,
    No = 0x80,
    Reboot = 0x100,
    Retry = 0x200,
    Ignore = 0x400,
    IgnoreAll = 0x800,
    User1 = 0x1000,   // captions from userButtonTexts
    User2 = 0x2000,
    User3 = 0x4000,
    User4 = 0x8000,
    Quit = 0x10000,
    Cancel = 0x20000,
    Escape = 0x40000,   // no visible button
    Shutdown = 0x80000,
    DefaultButtonMask = 0x300000,   // bits 20 and 21: which present button is the default
    Countdown = 0x1000000,          // press the default after properties["countdown_interval"] seconds
    KnowledgeBase = 0x4000000,      // a knowledge-base paragraph and button (kbEventCode, zuRari, kbData)
};

constexpr std::uint32_t DefaultButtonShift = 20;

// The flag bits that make the present button at `index` (0 to 3) the default. The present
// buttons count in the order Ok, Yes, Quit, Reboot, Retry, Ignore, IgnoreAll, No, Cancel,
// Shutdown, User1 to User4.
constexpr std::uint32_t DefaultButtonIndex(std::uint32_t index) { return (index & 3u) << DefaultButtonShift; }
} // namespace MessageFlags

// A question or notice to show.
struct ShowMessageParams
{
    std::uint32_t id = 0;          // returned in the response as it is
    std::uint32_t code = 0;        // error code (module << 16 | number), for the log
    std::wstring text;             // the headline
    std::wstring description;      // the body text
    std::uint32_t flags = 0;       // MessageFlags
    std::wstring title;            // empty: the kind's title
    std::wstring userButtonTexts;  // captions of User1 to User4, separated by TAB characters
    std::wstring kbEventCode;      // the event code the knowledge-base paragraph names
    std::wstring zuRari;           // the knowledge-base address the button opens
    std::map<std::string, std::wstring> properties;   // read: "countdown_interval" (seconds, decimal)
    std::map<std::string, std::string> kbData;        // handed to the knowledge-base query as it is
};

// The answer to a ShowMessageParams.
struct ResponseParams
{
    std::uint32_t id = 0;       // the request's
    std::uint32_t answer = 0;   // one button bit of MessageFlags; 0: no answer (never shown)
    std::map<std::string, std::wstring> properties;
};

} // namespace Orrin
