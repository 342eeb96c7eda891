#pragma once

// The functions the resource library exports with C linkage; loaded by name at run time.
//
// A module's resources are files in a folder that belongs to the module: the folder
// "<stem>.res" beside the module file (stem: the file name up to ".so"), or "<root>/<stem>"
// once a resource root is set. It holds one sub-folder per interface language.

#include <cstdint>

namespace ResourceApi {
struct ModuleHandle;
using LanguageHandler = void (*)();
}

extern "C" {
// Null when the module has no resource folder.
using ResourceApi_OpenModule_t = ResourceApi::ModuleHandle *(*)(const wchar_t *modulePath);
// A block allocated with new[] (the caller releases it with delete[]) and its size; null
// when the current language has no such file. `type` is not used.
using ResourceApi_LoadFile_t = void *(*)(ResourceApi::ModuleHandle *, const char *name, const char *type,
                                         unsigned int *size);
using ResourceApi_CloseModule_t = void (*)(ResourceApi::ModuleHandle *);
// Subscribing calls the handler once at once; subscribing the same handler again is a no-op.
using ResourceApi_SubscribeLanguageEvents_t = void (*)(ResourceApi::LanguageHandler);
using ResourceApi_UnsubscribeLanguageEvents_t = void (*)(ResourceApi::LanguageHandler);
// Changes the interface language ("de", "en_US") and calls every subscribed handler.
using ResourceApi_SetLanguage_t = void (*)(const char *language);
// The current interface language, copied into `buffer` (NUL-terminated, cut to `size`).
using ResourceApi_GetLanguage_t = void (*)(char *buffer, std::uint32_t size);
// Folder that holds every module's resource folder; empty or null: beside each module.
using ResourceApi_SetResourceRoot_t = void (*)(const char *path);
}
