#pragma once

#include "platform_export.h"

#include <cstddef>
#include <cstdint>

// Icons of the stand-in shell, shaped like the calls of the product's home platform and
// answered from this desktop's icon theme.
//
// An icon is a handle (HICON) to a picture held in a table of the process: ImageList_GetIcon
// and ExtractIconExW make one, DestroyIcon frees it. A handle is a number that is never used
// again, so a destroyed or made-up handle names nothing: every call refuses it.
//
// Threads: the table is guarded; GetIconInfo, DrawIconEx, DestroyIcon and the extraction of
// pictures from image files may run on any thread. An icon of the theme (ImageList_GetIcon,
// ExtractIconExW of a theme icon name, SHGetFileInfoW with SHGFI_ICON) is made on the GUI
// thread only, as Qt's icon loader and the style are not thread-safe: called elsewhere, those
// make no handle and warn.
namespace Shell {

struct IconHandle;   // never defined: a handle is a number
using HICON = IconHandle *;
struct ImageList;    // the two system image lists
using HIMAGELIST = ImageList *;

constexpr std::uint32_t ILD_NORMAL = 0;
constexpr std::uint32_t DI_NORMAL = 0x3;

// Pixel sizes of the system image lists: the small icons and the large ones.
constexpr int SmallIconSize = 16;
constexpr int LargeIconSize = 32;

// What GetIconInfo tells of an icon. The hot spot of an icon is its centre, so twice it is
// the icon's size. (The home platform's record also carries two bitmaps that the caller
// frees; this one has none.)
struct ICONINFO
{
    bool fIcon = true;
    std::uint32_t xHotspot = 0;
    std::uint32_t yHotspot = 0;
};

// A picture to draw into, as a device-independent section offers it: `width` x `height`
// pixels of 32-bit premultiplied ARGB, rows top-down one after the other (no padding).
struct DibSection
{
    std::uint32_t *bits = nullptr;
    int width = 0;
    int height = 0;
};

// The icon at `index` of a system image list (see SHGetFileInfoW), at the list's size, as a
// new handle; null for an unknown list or index. GUI thread (see above).
PLATFORM_EXPORT HICON ImageList_GetIcon(HIMAGELIST list, int index, std::uint32_t flags);

// Frees a handle. False for null, a destroyed or an unknown handle.
PLATFORM_EXPORT bool DestroyIcon(HICON icon);

// The hot spot of a live handle. False, leaving `info` alone, for any other handle.
PLATFORM_EXPORT bool GetIconInfo(HICON icon, ICONINFO *info);

// Draws the icon scaled to `width` x `height` (0: its own size) with its top-left corner at
// (x, y), blended over what is there. False for a handle that is not live or no target.
PLATFORM_EXPORT bool DrawIconEx(const DibSection &target, int x, int y, HICON icon, int width, int height,
                                std::uint32_t flags);

// Makes up to `count` icons of `file`, starting at icon `index`, as large (32 px) and small
// (16 px) handles in the arrays given (either may be null); returns how many icons were made.
// With index -1 and both arrays null: how many icons the file holds.
//
// What holds icons here: an image file (every picture in it is one icon, except in an icon
// file, whose pictures are the sizes of its one icon; each handle is made from the picture
// nearest its size), and the name of an icon of the theme (a text without '/' that names no
// file: one icon, made on the GUI thread only). A negative index names a resource of a
// program file on the home platform; program files here hold none.
PLATFORM_EXPORT std::uint32_t ExtractIconExW(const char16_t *file, int index, HICON *large, HICON *small,
                                             std::uint32_t count);

// Handles made and not yet destroyed: a test sees a leaked handle from it.
PLATFORM_EXPORT std::size_t LiveIconCount();

} // namespace Shell
