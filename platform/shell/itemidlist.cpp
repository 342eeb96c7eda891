#include "shell/itemidlist.h"

namespace Shell {

QString PathFromItemIdList(const void *list)
{
    return list ? static_cast<const ItemIdList *>(list)->path : QString();
}

} // namespace Shell
