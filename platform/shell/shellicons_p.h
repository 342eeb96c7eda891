#pragma once

#include "shell/shellicons.h"

#include <QImage>
#include <QString>

// What the stand-in's file information and its icons share: the entries of the system image
// lists and the making of handles.
namespace Shell::Detail {

// The icon of an entry of the image lists: a theme icon name, the theme name to fall back
// to, and the style's standard pixmap (a QStyle::StandardPixmap) after both.
struct IconSpec
{
    QString name;
    QString generic;
    int standardPixmap = 0;
};

// The index of `spec` in the system image lists, the same for equal specs; any thread.
int SystemIconIndex(const IconSpec &spec);
HIMAGELIST SystemImageList(bool small);

// A new handle to a copy of `image`; null for a null image. Any thread.
HICON NewIcon(const QImage &image);

// A new handle to the icon at `index` of the image lists, `size` pixels square; null for an
// index no list holds, or off the GUI thread.
HICON IconAt(int index, int size);

} // namespace Shell::Detail
