// The catalogue loader on arbitrary blocks, as they come from the resource library: each
// input is the module's "uikit_ext.msg" of the current language, read with
// ResourceApi::LoadFile and checked with Catalogue::IsValidBlock.
//
// Property: a block the loader accepts reads only inside itself. The block is copied into a
// heap buffer of exactly its size (the resource library's own has a NUL past the end, which
// would hide a read one byte too far), and every message is read from it as a lookup reads
// it: slot address plus the slot's value, up to the text's NUL. AddressSanitizer stops a
// read outside; the checks below say which text left the block.

#include "fuzzsupport.h"

#include "app/messagecatalogue.h"
#include "app/siblings.h"

#include <QDir>

#include <cstring>
#include <memory>

using namespace VelmoraQT;

namespace {

ResourceApi::ModuleHandle *module = nullptr;
QString catalogueFile;

std::uint32_t Word(const unsigned char *at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Reads message `n` of an accepted block the way a lookup does, and checks that the text
// and its NUL lie between the slots' end and the block's end.
void ReadMessage(const unsigned char *block, std::uint64_t size, unsigned int n)
{
    const std::uint64_t textsStart = 8 + 4ull * Msg::Count;
    const unsigned char *slot = block + 8 + 4ull * n;
    const unsigned char *text = slot + Word(slot);
    const std::uint64_t at = std::uint64_t(text - block);
    FUZZ_CHECK(at >= textsStart && at < size, QStringLiteral("message %1 starts at byte %2 of %3").arg(n).arg(at).arg(size));
    std::uint64_t end = at;
    if (Msg::Narrow[n]) {
        while (block[end])
            ++end;
        FUZZ_CHECK(end < size, QStringLiteral("8-bit message %1 ends outside the block").arg(n));
    } else {
        FUZZ_CHECK(at % 2 == 0, QStringLiteral("UTF-16 message %1 at odd byte %2").arg(n).arg(at));
        const auto *units = reinterpret_cast<const char16_t *>(text);
        std::uint64_t length = 0;
        while (units[length])
            ++length;
        end = at + 2 * length + 1;
        FUZZ_CHECK(end < size, QStringLiteral("UTF-16 message %1 ends outside the block").arg(n));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv);
    // The resource library looks for "<root>/<module stem>/<language>/<file>".
    const QString root = Fuzz::Scratch() + QStringLiteral("/resources");
    QDir().mkpath(root + QStringLiteral("/fuzzmodule/fuzz"));
    ResourceApi::SetResourceRoot(root);
    ResourceApi::SetLanguage(QStringLiteral("fuzz"));
    module = ResourceApi::OpenModule(L"/nowhere/fuzzmodule.so");
    catalogueFile = root + QStringLiteral("/fuzzmodule/fuzz/uikit_ext.msg");
    if (!module)
        Fuzz::Fail("module != nullptr", QStringLiteral("the resource library found no module folder under %1").arg(root),
                   __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Fuzz::WriteFile(catalogueFile, data, size);
    unsigned int loadedSize = 0;
    std::unique_ptr<char[]> loaded(static_cast<char *>(ResourceApi::LoadFile(module, "uikit_ext.msg", nullptr, &loadedSize)));
    FUZZ_CHECK(loaded, QStringLiteral("the resource library did not read the file"));
    FUZZ_CHECK(loadedSize == size && std::memcmp(loaded.get(), data, size) == 0,
               QStringLiteral("read %1 bytes of %2, or other bytes").arg(loadedSize).arg(size));

    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    std::memcpy(block.get(), loaded.get(), size);
    loaded.reset();
    if (!Catalogue::IsValidBlock(block.get(), size))
        return 0;
    for (unsigned int n = 0; n < Msg::Count; ++n)
        ReadMessage(block.get(), size, n);
    return 0;
}
