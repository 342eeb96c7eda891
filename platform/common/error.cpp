/*
 * Keeps each error as one immutable node shared by every copy, so copying an Error never copies
 * its message, cause or fields. On a null node every accessor returns a neutral default: code 0,
 * an empty cause and tag, and references to static empty objects. LineTag::Make hashes the file's
 * base name and the line with FNV-1a, and SystemError packs module 7 above the error number's low
 * 16 bits.
 */
#include "common/error.h"

#include <QString>

#include <cstring>

namespace Common {

namespace {
// These live for the whole program, so that Message and GetFields can return a reference even when
// there is no node.
const std::u16string emptyText;
const Error::Fields emptyFields;

// One 64-bit FNV-1a pass over the bytes of a NUL-terminated text; a null text leaves the hash
// unchanged.
std::uint64_t Fnv1a(std::uint64_t hash, const char *text)
{
    for (; text && *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 0x100000001b3ULL;
    return hash;
}

const char *BaseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
} // namespace

LineTag LineTag::Make(const char *file, const char *function, std::uint32_t line)
{
    // The identifier must not change with the build folder, so only the file's own name
    // and the line go into it.
    std::uint64_t hash = Fnv1a(0xcbf29ce484222325ULL, file ? BaseName(file) : "");
    hash = (hash ^ line) * 0x100000001b3ULL;
    return LineTag{hash, file ? BaseName(file) : nullptr, function, line};
}

struct Error::Node
{
    std::uint32_t code;
    std::u16string message;
    Error cause;
    LineTag tag;
    Fields fields;
};

Error::Error(std::uint32_t code, std::u16string message, Error cause, LineTag tag, Fields fields)
    : node(std::make_shared<const Node>(Node{code, std::move(message), std::move(cause), tag, std::move(fields)}))
{
}

std::uint32_t Error::Code() const { return node ? node->code : 0; }
Error Error::Cause() const { return node ? node->cause : Error(); }
LineTag Error::Tag() const { return node ? node->tag : LineTag(); }

const std::u16string &Error::Message() const
{
    return node ? node->message : emptyText;
}

const Error::Fields &Error::GetFields() const
{
    return node ? node->fields : emptyFields;
}

std::u16string Error::FieldValue(const std::string &name) const
{
    for (const auto &field : GetFields()) {
        if (field.first == name)
            return field.second;
    }
    return {};
}

std::vector<Error> Error::Chain() const
{
    std::vector<Error> chain;
    for (Error e = *this; e.IsFailure(); e = e.Cause())
        chain.push_back(e);
    return chain;
}

Error SystemError(int errorNumber, const std::u16string &message, LineTag tag)
{
    std::u16string text = message;
    if (text.empty()) {
        text = QString::fromLocal8Bit(std::strerror(errorNumber)).toStdU16String();
    }
    // Example: errno 2 gives code (7 << 16) | 2 = 0x70002; any bits of a number above 0xFFFF are
    // dropped.
    return Error((SystemModule << 16) | (static_cast<std::uint32_t>(errorNumber) & 0xFFFF), text, Error(), tag);
}

} // namespace Common
