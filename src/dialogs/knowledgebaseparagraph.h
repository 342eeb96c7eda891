#pragma once

#include "uikit_ext_export.h"

#include <QString>

namespace VelmoraQT {

// The knowledge-base paragraph of a "More details" pane, which the error dialog and the
// messenger's box show for an error or a request with knowledge-base support. Its texts come
// from the catalogue in the current language.
namespace KnowledgeBase {

// `link` as the paragraph may show it: when it starts with the catalogue's knowledge-base
// base address (letter case counts), the base followed by the rest percent-encoded as UTF-8
// ("+", "=" and "/" too); any other link unchanged.
UIKIT_EXT_EXPORT QString EncodeLink(const QString &link);

// Three parts, in this order: the "more information ... Knowledge Base.<br>" sentence; the
// sentence that tells where to enter the event code, followed by the base address, a space
// and "<br>", with the encoded `link` put in its "%1" when a translation has one (the
// English text has none and shows only the base address); and "Event code: {0}" with
// `eventCode` for "{0}". Rich text, as the pane shows it; `eventCode` goes in as it is.
UIKIT_EXT_EXPORT QString Paragraph(const QString &link, const QString &eventCode);

} // namespace KnowledgeBase

} // namespace VelmoraQT
