/*
 * Converts UTF-16 paths to heap ItemIdList objects passed out as untyped pointers.
 * ItemIdListFromPath allocates them, ILFree deletes them, and both count their calls.
 */
#include "shell/itemidlist.h"

#include "common/utf16text.h"
#include "shell/shellcalls.h"

namespace Shell {

QString PathFromItemIdList(const void *list)
{
    return list ? static_cast<const ItemIdList *>(list)->path : QString();
}

const void *ItemIdListFromPath(const char16_t *path)
{
    CountCall(ShellCall::ItemIdListFromPath);
    if (!path || !*path)
        return nullptr;
    return new ItemIdList{Common::Utf16Text(path)};
}

void ILFree(const void *list)
{
    CountCall(ShellCall::ILFree);
    delete static_cast<const ItemIdList *>(list);
}

} // namespace Shell
