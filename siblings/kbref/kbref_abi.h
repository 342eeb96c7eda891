#pragma once

// The knowledge-base link library, loaded by name at run time.

#include "common/error.h"

#include <cstdint>
#include <map>
#include <string>

namespace ZuRari {

struct ProductProperty
{
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    std::uint32_t versionBuild = 0;
    std::string productName;      // UTF-8
    std::uint32_t productNumber = 0;
    std::string platform;
};

// The raw data of one knowledge-base query.
struct RawInfo
{
    std::string eventCode;        // 8-bit event code shown to the user, e.g. "C8D42881-7F3A"
    std::uint8_t eventType = 0;   // the 8-bit event code: the error's module folded to one byte
    std::string errorCode;        // "0x" + 8 hexadecimal digits
    std::string lineTag;          // "0x" + 16 hexadecimal digits
    std::string product;
    std::string version;
    std::string platform;
    // What a query from a message request carries instead of an error: the request's named
    // values (UTF-8) and its headline.
    std::map<std::string, std::string> data;
    std::wstring text;
};

} // namespace ZuRari

extern "C" {
using ZuRari_GetLinkByError_t = void (*)(const Common::Error &, std::string &link, const ZuRari::ProductProperty &, bool);
using ZuRari_GetRawInfoByError_t = void (*)(const Common::Error &, ZuRari::RawInfo &, const ZuRari::ProductProperty &);
// The report's outcome goes to `result` (a null error on success).
using ZuRari_SendSerPostQueryToKb_t = void (*)(const Common::Error &, const ZuRari::ProductProperty &, bool,
                                               Common::Error *result);
// The outbox file (UTF-8 path) that reports are appended to; empty or null: the default.
using ZuRari_SetOutbox_t = void (*)(const char *path);
}
