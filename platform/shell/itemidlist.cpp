#include "shell/itemidlist.h"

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
    return new ItemIdList{QString::fromUtf16(path)};
}

void ILFree(const void *list)
{
    CountCall(ShellCall::ILFree);
    delete static_cast<const ItemIdList *>(list);
}

} // namespace Shell
