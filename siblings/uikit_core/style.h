#pragma once

#include "uikit_core_export.h"

#include <QVariant>

class QWidget;

namespace VelmoraQT {

// Sets a dynamic property that the product's style sheet keys on and, with `repolish`,
// makes the style apply it at once (a style sheet reads dynamic properties only on polish).
UIKIT_CORE_EXPORT void SetStyleProperty(QWidget *widget, const char *property, const QVariant &value,
                                        bool repolish);

} // namespace VelmoraQT
