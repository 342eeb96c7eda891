#include "shell/linkopener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cerrno>

namespace Shell {

// Checks an address and passes only absolute web addresses to QDesktopServices, returning a null
// error on success.
Common::Error OpenLink(const std::wstring &address)
{
    const QString text = QString::fromStdWString(address).trimmed();
    // StrictMode: a malformed address is refused rather than guessed at.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return MAKE_COMMON_ERROR(LinkNotWebAddress,
                                 u"Only web addresses are opened: " + text.toStdU16String());
    }
    // When the desktop refuses the URL, the result is reported as ENOENT.
    if (!QDesktopServices::openUrl(url))
        return Common::SystemError(ENOENT, u"The specified file does not exist.", COMMON_LINE_TAG());
    return Common::Error();
}

} // namespace Shell
