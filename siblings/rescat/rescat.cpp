// The product's resource library: per-module resource folders with one sub-folder per
// interface language, and notification of language changes.

#include "rescat_abi.h"
#include "rescat_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

struct ResourceApi::ModuleHandle
{
    QString folder;
};

namespace {

struct State
{
    // A std::mutex rather than a QMutex: the lock itself is then instrumented under
    // ThreadSanitizer, which cannot see inside the uninstrumented QtCore that QMutex lives in.
    std::mutex mutex;
    QString language = qEnvironmentVariableIsSet("RESCAT_LANGUAGE")
        ? qEnvironmentVariable("RESCAT_LANGUAGE") : QStringLiteral("en_US");
    QString root = qEnvironmentVariable("RESCAT_RESOURCE_ROOT");
    std::vector<ResourceApi::LanguageHandler> handlers;
};

State &state()
{
    // Never destroyed: libraries that unload after this one still call in at exit.
    static State *instance = new State;
    return *instance;
}

QString ModuleStem(const QString &modulePath)
{
    const QString name = QFileInfo(modulePath).fileName();
    const int so = name.indexOf(QLatin1String(".so"));
    return so > 0 ? name.left(so) : name;
}

// A language name is one path component, never a way out of the module's folder.
bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void CopyOut(const QByteArray &text, char *buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
}

} // namespace

extern "C" {

RESCAT_EXPORT ResourceApi::ModuleHandle *ResourceApi_OpenModule(const wchar_t *modulePath)
{
    if (!modulePath)
        return nullptr;
    const QString path = QString::fromWCharArray(modulePath);
    State &s = state();
    QString folder;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.root.isEmpty())
            folder = QFileInfo(path).absolutePath() + QLatin1Char('/') + ModuleStem(path) + QLatin1String(".res");
        else
            folder = s.root + QLatin1Char('/') + ModuleStem(path);
    }
    if (!QFileInfo(folder).isDir())
        return nullptr;
    return new ResourceApi::ModuleHandle{folder};
}

RESCAT_EXPORT void *ResourceApi_LoadFile(ResourceApi::ModuleHandle *module, const char *name, const char *,
                                         unsigned int *size)
{
    if (!module || !name)
        return nullptr;
    const QString fileName = QString::fromUtf8(name);
    QString language;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        language = state().language;
    }
    if (!IsPlainName(fileName) || !IsPlainName(language))
        return nullptr;
    QFile file(module->folder + QLatin1Char('/') + language + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 0x7FFFFFFF)
        return nullptr;
    const QByteArray content = file.readAll();
    auto *block = new char[static_cast<std::size_t>(content.size()) + 1];
    std::memcpy(block, content.constData(), static_cast<std::size_t>(content.size()));
    block[content.size()] = '\0';
    if (size)
        *size = static_cast<unsigned int>(content.size());
    return block;
}

RESCAT_EXPORT void ResourceApi_CloseModule(ResourceApi::ModuleHandle *module)
{
    delete module;
}

RESCAT_EXPORT void ResourceApi_SubscribeLanguageEvents(ResourceApi::LanguageHandler handler)
{
    if (!handler)
        return;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        auto &handlers = state().handlers;
        if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end())
            return;   // subscribing twice is a no-op
        handlers.push_back(handler);
    }
    // A new subscriber learns the current language at once, outside the lock.
    handler();
}

RESCAT_EXPORT void ResourceApi_UnsubscribeLanguageEvents(ResourceApi::LanguageHandler handler)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto &handlers = state().handlers;
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

RESCAT_EXPORT void ResourceApi_SetLanguage(const char *language)
{
    std::vector<ResourceApi::LanguageHandler> toCall;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().language = QString::fromUtf8(language ? language : "");
        toCall = state().handlers;
    }
    // Outside the lock: a handler may load files or unsubscribe.
    for (ResourceApi::LanguageHandler handler : toCall)
        handler();
}

RESCAT_EXPORT void ResourceApi_GetLanguage(char *buffer, std::uint32_t size)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    CopyOut(state().language.toUtf8(), buffer, size);
}

RESCAT_EXPORT void ResourceApi_SetResourceRoot(const char *path)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().root = QString::fromUtf8(path ? path : "");
}

} // extern "C"
