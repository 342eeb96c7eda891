#include "dialogs/knowledgebaseparagraph.h"

#include "app/messagecatalogue.h"

#include <QRegularExpression>
#include <QUrl>

namespace VelmoraQT {

namespace KnowledgeBase {

QString EncodeLink(const QString &link)
{
    const QString base = MessageText(Msg::KbBaseAddress);
    if (!link.startsWith(base, Qt::CaseSensitive))
        return link;
    return base + QString::fromLatin1(QUrl::toPercentEncoding(link.mid(base.size()), QByteArray(), "+=/"));
}

QString Paragraph(const QString &link, const QString &eventCode)
{
    QString manual = MessageText(Msg::KbManualAccess) + MessageText(Msg::KbBaseAddress) + QLatin1String(" <br>");
    // QString::arg fills the lowest "%n" (or "%Ln"); a text without one stays as it is, and
    // is not handed to arg, which would warn about the missing place.
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d"));
    if (manual.contains(placeholder))
        manual = manual.arg(EncodeLink(link), 0, QLatin1Char(' '));
    QString code = MessageText(Msg::KbEventCode);
    code.replace(QLatin1String("{0}"), eventCode);
    return MessageText(Msg::KbMoreInformation) + manual + code;
}

} // namespace KnowledgeBase

} // namespace VelmoraQT
