#pragma once

// The calls uikit_ext makes into the product's sibling libraries that are loaded on first
// use (logging, resources, help, knowledge base). Each function loads its library on the
// first call; a library that cannot be loaded, or a missing function, throws the
// Common::Error of Os::LazyLibrary out of the call.

#include "uikit_ext_export.h"

#include "kbref_abi.h"
#include "logsink_abi.h"
#include "managers_abi.h"
#include "rescat_abi.h"

#include <QString>

#include <cstdarg>
#include <string>

// logsink
UIKIT_EXT_EXPORT LineTag Logging_BuildLineTag(const char *file, const char *function, int line);
UIKIT_EXT_EXPORT void Logging_LogWithTag(int, int severity, LineTag tag, const char *format, va_list arguments);
UIKIT_EXT_EXPORT void Logging_SetLogFile(const QString &path);
UIKIT_EXT_EXPORT QString Logging_GetLogFile();

namespace ResourceApi {
UIKIT_EXT_EXPORT ModuleHandle *OpenModule(const wchar_t *modulePath);
UIKIT_EXT_EXPORT void *LoadFile(ModuleHandle *module, const char *name, const char *type, unsigned int *size);
UIKIT_EXT_EXPORT void CloseModule(ModuleHandle *module);
UIKIT_EXT_EXPORT void SubscribeLanguageEvents(LanguageHandler handler);
UIKIT_EXT_EXPORT void UnsubscribeLanguageEvents(LanguageHandler handler);
// Changes the interface language and calls every subscribed handler.
UIKIT_EXT_EXPORT void SetLanguage(const QString &language);
UIKIT_EXT_EXPORT QString GetLanguage();
UIKIT_EXT_EXPORT void SetResourceRoot(const QString &path);
} // namespace ResourceApi

namespace Brightfold::Managers {
UIKIT_EXT_EXPORT HelpManager &GetHelpManager();
}

namespace ZuRari {
UIKIT_EXT_EXPORT void GetLinkByError(const Common::Error &error, std::string &link, const ProductProperty &product,
                                     bool kbOption);
UIKIT_EXT_EXPORT void GetRawInfoByError(const Common::Error &error, RawInfo &info, const ProductProperty &product);
UIKIT_EXT_EXPORT Common::Error SendSerPostQueryToKb(const Common::Error &error, const ProductProperty &product,
                                                    bool kbOption);
UIKIT_EXT_EXPORT void SetOutbox(const QString &path);
} // namespace ZuRari
