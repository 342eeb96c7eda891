#pragma once

#include "shell/shellicons_p.h"

#include <QImage>
#include <QString>

// The stand-in's way to this desktop's icons: the icon theme, then the style's standard icons.
// Everything here but Square runs on the GUI thread only (Qt's icon loader and the style are
// not thread-safe); called on another thread it answers nothing and warns once.
namespace Shell::Detail {

// Whether icons can be made on this thread (the GUI thread of a GUI application); warns once
// when not.
bool OnGuiThread();

// `image` scaled to fit `size` x `size` pixels (up or down, keeping its proportions) and
// centred on a transparent square. Any thread.
QImage Square(const QImage &image, int size);

// The picture of `spec` at `size` pixels: its theme icon, else the theme's icon of its generic
// name, else the style's standard icon. Null off the GUI thread or without an application.
QImage RenderIcon(const IconSpec &spec, int size);

// The theme's icon `name` at `size` pixels; null when the theme has none.
QImage RenderThemeIcon(const QString &name, int size);
bool HasThemeIcon(const QString &name);

} // namespace Shell::Detail
