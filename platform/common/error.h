#pragma once

#include "platform_export.h"

#include <QMetaType>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Common {

// Where an error was raised. Every part may be absent: id 0, null names, line 0.
struct LineTag
{
    std::uint64_t id = 0;          // stable identifier of the place (hash of file and line)
    const char *file = nullptr;    // static storage: a __FILE__ literal
    const char *function = nullptr;// static storage: a __func__ literal
    std::uint32_t line = 0;

    static PLATFORM_EXPORT LineTag Make(const char *file, const char *function, std::uint32_t line);
};

// The product's error value. An immutable node shared by every copy; a null node means
// success. Errors are thrown by value where a call cannot go on.
//
// The code holds the module in its high 16 bits and the error number in its low 16 bits;
// code 0 means success, so a chain walk stops at a null node or a node with code 0.
class PLATFORM_EXPORT Error
{
public:
    using Field = std::pair<std::string, std::u16string>;   // name (8-bit), value (UTF-16)
    using Fields = std::vector<Field>;

    Error() = default;   // success
    Error(std::uint32_t code, std::u16string message, Error cause = Error(),
          LineTag tag = LineTag(), Fields fields = Fields());

    bool IsNull() const { return !node; }
    // True for a real failure: a node with a non-zero code.
    bool IsFailure() const { return Code() != 0; }

    std::uint32_t Code() const;
    std::uint16_t Module() const { return static_cast<std::uint16_t>(Code() >> 16); }
    std::uint16_t Number() const { return static_cast<std::uint16_t>(Code() & 0xFFFF); }
    Error Cause() const;
    const std::u16string &Message() const;
    LineTag Tag() const;
    const Fields &GetFields() const;
    // The value of the first field with this name, or an empty text.
    std::u16string FieldValue(const std::string &name) const;

    // The chain in order: this error, its cause, the cause's cause... up to (excluding) the
    // first null node or node with code 0.
    std::vector<Error> Chain() const;

    bool operator==(const Error &other) const { return node == other.node; }
    bool operator!=(const Error &other) const { return node != other.node; }

private:
    struct Node;
    std::shared_ptr<const Node> node;
};

// A failure of the operating system: module 7, error number errno; the message is the
// system's own text unless one is given.
PLATFORM_EXPORT Error SystemError(int errorNumber, const std::u16string &message = std::u16string(),
                                  LineTag tag = LineTag());

constexpr std::uint32_t SystemModule = 7;

} // namespace Common

#define COMMON_LINE_TAG() ::Common::LineTag::Make(__FILE__, __func__, __LINE__)
// An error tagged with the place where the macro stands:
// MAKE_COMMON_ERROR(code, u"message"[, cause[, fields]]); RAISE_COMMON_ERROR throws it.
#define MAKE_COMMON_ERROR(code, message, ...) \
    ::Common::Error((code), (message), ::Common::detail::CauseOf(__VA_ARGS__), COMMON_LINE_TAG(), \
                    ::Common::detail::FieldsOf(__VA_ARGS__))
#define RAISE_COMMON_ERROR(...) throw MAKE_COMMON_ERROR(__VA_ARGS__)

Q_DECLARE_METATYPE(Common::Error)

namespace Common::detail {
inline Error CauseOf() { return Error(); }
inline Error CauseOf(const Error &cause) { return cause; }
inline Error CauseOf(const Error &cause, const Error::Fields &) { return cause; }
inline Error::Fields FieldsOf() { return {}; }
inline Error::Fields FieldsOf(const Error &) { return {}; }
inline Error::Fields FieldsOf(const Error &, const Error::Fields &fields) { return fields; }
}
