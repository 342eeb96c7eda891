// The product managers library: opens help for a context number through the desktop's
// link opener (QDesktopServices, which a host or a test may redirect with setUrlHandler).

#include "managers_abi.h"
#include "managers_export.h"

#include <QDesktopServices>
#include <QMutex>
#include <QUrl>

namespace {

class DesktopHelpManager final : public Brightfold::Managers::HelpManager
{
public:
    void ShowHelp(unsigned int context) override
    {
        QString address;
        {
            QMutexLocker lock(&mutex);
            address = pattern;
        }
        QDesktopServices::openUrl(QUrl(address.arg(context)));
    }

    void SetAddressPattern(const char *utf8Pattern) override
    {
        QMutexLocker lock(&mutex);
        pattern = QString::fromUtf8(utf8Pattern ? utf8Pattern : "");
    }

private:
    QMutex mutex;
    QString pattern = QStringLiteral("https://help.velmora.example/brightfold/context/%1");
};

} // namespace

extern "C" MANAGERS_EXPORT Brightfold::Managers::HelpManager *Brightfold_GetHelpManager()
{
    static DesktopHelpManager manager;
    return &manager;
}
