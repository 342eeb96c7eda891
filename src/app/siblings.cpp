/*
 * Wraps the calls into sibling libraries. Each wrapper resolves its function by name through
 * Os::LazyLibrary, so a library is loaded only when one of its functions is first used. Import
 * runs on every call. QString arguments are passed as UTF-8, and returned texts are copied out of
 * a fixed buffer. A library or function that cannot be resolved makes the wrapper throw.
 * SetLanguage also clears the catalogue's remembered failure to subscribe.
 */
#include "app/siblings.h"

#include "app/messagecatalogue_p.h"
#include "os/lazylibrary.h"

namespace {

// Resolves `function` in the library named `library` (a Latin-1 name) as the pointer type
// Function.
template <typename Function>
Function Import(const char *library, const char *function)
{
    return Os::LazyLibrary::Named(QString::fromLatin1(library)).Resolve<Function>(function);
}

// Passes a 4096-byte stack buffer and its size to the getter, then reads what the getter wrote as
// NUL-terminated UTF-8.
QString CopiedText(void (*get)(char *, std::uint32_t))
{
    char buffer[4096];
    get(buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

} // namespace

LineTag Logging_BuildLineTag(const char *file, const char *function, int line)
{
    return Import<Logging_BuildLineTag_t>("logsink", "Logging_BuildLineTag")(file, function, line);
}

void Logging_LogWithTag(int reserved, int severity, LineTag tag, const char *format, va_list arguments)
{
    Import<Logging_LogWithTag_t>("logsink", "Logging_LogWithTag")(reserved, severity, tag, format, arguments);
}

void Logging_SetLogFile(const QString &path)
{
    // The temporary UTF-8 array lives until the end of the full expression, so the pointer stays
    // valid for the whole call.
    Import<Logging_SetLogFile_t>("logsink", "Logging_SetLogFile")(path.toUtf8().constData());
}

QString Logging_GetLogFile()
{
    return CopiedText(Import<Logging_GetLogFile_t>("logsink", "Logging_GetLogFile"));
}

namespace ResourceApi {

ModuleHandle *OpenModule(const wchar_t *modulePath)
{
    return Import<ResourceApi_OpenModule_t>("rescat", "ResourceApi_OpenModule")(modulePath);
}

void *LoadFile(ModuleHandle *module, const char *name, const char *type, unsigned int *size)
{
    // The catalogue calls this with a null `type` and reads the block's byte count from `size`.
    return Import<ResourceApi_LoadFile_t>("rescat", "ResourceApi_LoadFile")(module, name, type, size);
}

void CloseModule(ModuleHandle *module)
{
    Import<ResourceApi_CloseModule_t>("rescat", "ResourceApi_CloseModule")(module);
}

void SubscribeLanguageEvents(LanguageHandler handler)
{
    Import<ResourceApi_SubscribeLanguageEvents_t>("rescat", "ResourceApi_SubscribeLanguageEvents")(handler);
}

void UnsubscribeLanguageEvents(LanguageHandler handler)
{
    Import<ResourceApi_UnsubscribeLanguageEvents_t>("rescat", "ResourceApi_UnsubscribeLanguageEvents")(handler);
}

void SetLanguage(const QString &language)
{
    Import<ResourceApi_SetLanguage_t>("rescat", "ResourceApi_SetLanguage")(language.toUtf8().constData());
    // The library answered: the catalogue need not wait out an earlier failure to subscribe.
    VelmoraQT::Catalogue::ForgetSubscribeFailure();
}

QString GetLanguage()
{
    return CopiedText(Import<ResourceApi_GetLanguage_t>("rescat", "ResourceApi_GetLanguage"));
}

void SetResourceRoot(const QString &path)
{
    Import<ResourceApi_SetResourceRoot_t>("rescat", "ResourceApi_SetResourceRoot")(path.toUtf8().constData());
}

} // namespace ResourceApi

namespace Brightfold::Managers {

HelpManager &GetHelpManager()
{
    // The library's function returns a pointer to the manager, which is handed on as a reference.
    return *Import<Brightfold_GetHelpManager_t>("brightfold_managers", "Brightfold_GetHelpManager")();
}

} // namespace Brightfold::Managers

namespace ZuRari {

void GetLinkByError(const Common::Error &error, std::string &link, const ProductProperty &product, bool kbOption)
{
    Import<ZuRari_GetLinkByError_t>("kbref", "ZuRari_GetLinkByError")(error, link, product, kbOption);
}

void GetRawInfoByError(const Common::Error &error, RawInfo &info, const ProductProperty &product)
{
    Import<ZuRari_GetRawInfoByError_t>("kbref", "ZuRari_GetRawInfoByError")(error, info, product);
}

Common::Error SendSerPostQueryToKb(const Common::Error &error, const ProductProperty &product, bool kbOption)
{
    // The library reports its result through this out parameter. The value returned is whatever
    // the call leaves in it.
    Common::Error result;
    Import<ZuRari_SendSerPostQueryToKb_t>("kbref", "ZuRari_SendSerPostQueryToKb")(error, product, kbOption, &result);
    return result;
}

void SetOutbox(const QString &path)
{
    Import<ZuRari_SetOutbox_t>("kbref", "ZuRari_SetOutbox")(path.toUtf8().constData());
}

} // namespace ZuRari
