#include "app/messagecatalogue.h"

#include "app/builtincatalogue_p.h"
#include "app/messagecatalogue_p.h"
#include "app/siblings.h"
#include "app/unloadactions_p.h"
#include "os/module.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VelmoraQT::Catalogue {

namespace {

// Current block: written by the language-change handler, read by lookups without a lock.
std::atomic<const unsigned char *> current{BuiltIn};
// Set once a language-change notification has been handled; until then lookups subscribe
// again (the resource library ignores a repeated subscription).
std::atomic<bool> subscribed{false};
std::once_flag unsubscribeAtUnload;

// Runs of the language-change handler, one at a time. A run may come from the resource
// library's language change on one thread while the first lookup's subscription runs it on
// another. Each run reads the interface language (inside LoadFile) and stores its block
// under this lock, so runs end in the order they read the language: the run that stores
// last read the language set last. Without it a run that had read the old language could
// store after the run for the new one, and the old catalogue stayed until the next change.
std::mutex reloadMutex;

// After a failed subscription (no resource library, or a broken one) lookups leave the
// library alone until this much time has passed or the language is changed through this
// library. Rows of a large folder look up texts on every paint: loading the library and
// throwing its error each time costs far more than the texts.
constexpr std::chrono::seconds SubscribeRetryDelay{30};
using Clock = std::chrono::steady_clock;
// Clock ticks before which a lookup does not subscribe; 0 when no failure is remembered.
std::atomic<Clock::rep> subscribeNotBefore{0};

// Every translated block loaded so far. Never freed while the library is loaded: texts
// handed out earlier point into them.
std::mutex loadedMutex;
std::vector<std::unique_ptr<char[]>> loaded;
std::once_flag releaseAtUnload;

// This library's resource module, opened once and published with compare-and-exchange.
std::atomic<ResourceApi::ModuleHandle *> moduleHandle{nullptr};

std::uint32_t Word(const unsigned char *at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);   // blocks are little-endian, like this platform
    return value;
}

ResourceApi::ModuleHandle *ResourceModule()
{
    if (ResourceApi::ModuleHandle *cached = moduleHandle.load(std::memory_order_acquire))
        return cached;
    const std::wstring path = Os::ModuleFileName(reinterpret_cast<const void *>(&Lookup)).toStdWString();
    ResourceApi::ModuleHandle *opened = ResourceApi::OpenModule(path.c_str());
    if (!opened)
        return nullptr;   // not cached: the next call tries again
    ResourceApi::ModuleHandle *expected = nullptr;
    if (!moduleHandle.compare_exchange_strong(expected, opened, std::memory_order_acq_rel)) {
        ResourceApi::CloseModule(opened);   // another thread published first
        return expected;
    }
    AtLibraryUnload([] {
        if (ResourceApi::ModuleHandle *handle = moduleHandle.exchange(nullptr))
            ResourceApi::CloseModule(handle);
    });
    return opened;
}

const unsigned char *LoadTranslated()
{
    ResourceApi::ModuleHandle *module = ResourceModule();
    if (!module)
        return nullptr;
    unsigned int size = 0;
    std::unique_ptr<char[]> block(static_cast<char *>(ResourceApi::LoadFile(module, "uikit_ext.msg", nullptr, &size)));
    if (!block || !IsValidBlock(block.get(), size))
        return nullptr;   // released here: a bad file leaves the built-in texts in use
    std::call_once(releaseAtUnload, [] {
        AtLibraryUnload([] {
            current.store(BuiltIn);
            std::lock_guard<std::mutex> lock(loadedMutex);
            loaded.clear();
        });
    });
    const auto *accepted = reinterpret_cast<const unsigned char *>(block.get());
    std::lock_guard<std::mutex> lock(loadedMutex);
    loaded.push_back(std::move(block));
    return accepted;
}

} // namespace

bool IsValidBlock(const void *data, std::uint64_t size)
{
    const auto *block = static_cast<const unsigned char *>(data);
    const std::uint64_t textsStart = 8 + 4ull * Msg::Count;
    if (!block || size < textsStart || Word(block) != size || Word(block + 4) != Layout)
        return false;
    for (std::uint32_t n = 0; n < Msg::Count; ++n) {
        const std::uint64_t slot = 8 + 4ull * n;
        const std::uint64_t text = slot + Word(block + slot);
        if (text < textsStart || text >= size)
            return false;
        if (Msg::Narrow[n]) {
            if (!std::memchr(block + text, 0, size - text))
                return false;
        } else {
            // UTF-16 texts are read in place: they must start on an even byte and end with
            // a 16-bit NUL inside the block.
            if (text % 2)
                return false;
            std::uint64_t at = text;
            while (at + 1 < size && (block[at] || block[at + 1]))
                at += 2;
            if (at + 1 >= size)
                return false;
        }
    }
    return true;
}

void OnLanguageChanged()
{
    std::lock_guard<std::mutex> lock(reloadMutex);
    const unsigned char *translated = nullptr;
    try {
        translated = LoadTranslated();
    } catch (...) {
        // The resource library failed: the English texts stay in use.
    }
    current.store(translated ? translated : BuiltIn, std::memory_order_release);
    subscribed.store(true, std::memory_order_release);
    // Open windows hear of it as of a translator installed: the application passes a
    // LanguageChange on to every top-level widget, on the GUI thread (postEvent may be
    // called from any thread, and this handler runs on the thread that set the language).
    if (QCoreApplication *application = QCoreApplication::instance())
        QCoreApplication::postEvent(application, new QEvent(QEvent::LanguageChange));
}

void ForgetSubscribeFailure()
{
    subscribeNotBefore.store(0, std::memory_order_relaxed);
}

const void *Lookup(MessageId id)
{
    if (!subscribed.load(std::memory_order_acquire)) {
        // Lookups happen on error paths: the caller's errno must survive the subscription.
        Os::LastErrorGuard keepErrno;
        const Clock::rep now = Clock::now().time_since_epoch().count();
        if (now >= subscribeNotBefore.load(std::memory_order_relaxed)) {
            try {
                ResourceApi::SubscribeLanguageEvents(&OnLanguageChanged);
                std::call_once(unsubscribeAtUnload, [] {
                    AtLibraryUnload([] { ResourceApi::UnsubscribeLanguageEvents(&OnLanguageChanged); });
                });
            } catch (...) {
                // No resource library: the built-in texts answer until the next attempt.
                subscribeNotBefore.store(now + Clock::duration(SubscribeRetryDelay).count(),
                                         std::memory_order_relaxed);
            }
        }
    }
    const unsigned char *block = current.load(std::memory_order_acquire);
    if (!block)
        return nullptr;
    const unsigned char *slot = block + static_cast<std::uint32_t>(id);
    return slot + Word(slot);
}

} // namespace VelmoraQT::Catalogue

namespace VelmoraQT {

QString MessageText(MessageId id)
{
    const auto *text = static_cast<const char16_t *>(Catalogue::Lookup(id));
    if (!text)
        return QString();
    // The units as they are. QString::fromUtf16 would take a leading U+FEFF for a byte-order
    // mark and drop it, and a leading U+FFFE for a swapped one and swap every unit after it.
    return QString(reinterpret_cast<const QChar *>(text), int(std::char_traits<char16_t>::length(text)));
}

const char *MessageText8(MessageId id)
{
    const auto *text = static_cast<const char *>(Catalogue::Lookup(id));
    return text ? text : "";
}

} // namespace VelmoraQT
