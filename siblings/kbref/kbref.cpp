// The knowledge-base link library: article links and raw event data built from an error,
// and reports appended to a local outbox file (one JSON object per line) instead of being
// sent to the knowledge-base service.

#include "kbref_abi.h"
#include "kbref_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>
#include <QUrlQuery>

#include <cerrno>

namespace {

// The error code in "0x" + 8 hex digits form is appended to this base as the link's last path
// segment, and the query follows it.
const char *const ArticleBase = "https://kb.velmora.example/errorcode/";
// Goes into the high 16 bits of the code of the error a failed report returns.
constexpr std::uint32_t KbrefModule = 0xC8D5;

// Guards outboxPath and the append to the outbox, so lines from reports on different threads do
// not interleave. An empty path means DefaultOutbox.
QMutex outboxMutex;
QString outboxPath;

// Upper-case hex padded to `digits` and prefixed with "0x", e.g. Hex(0x1a, 8) gives "0x0000001A".
// A longer value is not cut.
std::string Hex(std::uint64_t value, int digits)
{
    return "0x" + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')).toStdString();
}

QString Version(const ZuRari::ProductProperty &product)
{
    return QStringLiteral("%1.%2.%3").arg(product.versionMajor).arg(product.versionMinor).arg(product.versionBuild);
}

// Uses the application's local data folder, or the temporary folder when the platform names none.
QString DefaultOutbox()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1String("/kb-outbox.jsonl");
}

} // namespace

extern "C" {

KBREF_EXPORT void ZuRari_GetRawInfoByError(const Common::Error &error, ZuRari::RawInfo &info,
                                           const ZuRari::ProductProperty &product)
{
    const std::uint32_t code = error.Code();
    const std::uint64_t tag = error.Tag().id;
    info.errorCode = Hex(code, 8);
    info.lineTag = Hex(tag, 16);
    // The low byte of the two high bytes XORed. Code 0x12345678 gives 0x1234 ^ 0x12 = 0x1226, kept
    // as 0x26.
    info.eventType = static_cast<std::uint8_t>((code >> 16) ^ (code >> 24));
    // The code in 8 hex digits, then the tag's low 16 bits XORed with eventType in 4 digits. With
    // a tag ending in 0xABCD, that gives "12345678-ABEB".
    info.eventCode = QStringLiteral("%1-%2")
                         .arg(code, 8, 16, QLatin1Char('0'))
                         .arg(static_cast<quint32>(tag & 0xFFFF) ^ info.eventType, 4, 16, QLatin1Char('0'))
                         .toUpper()
                         .toStdString();
    info.product = product.productName;
    info.version = Version(product).toStdString();
    info.platform = product.platform;
}

KBREF_EXPORT void ZuRari_GetLinkByError(const Common::Error &error, std::string &link,
                                        const ZuRari::ProductProperty &product, bool kbOption)
{
    ZuRari::RawInfo info;
    ZuRari_GetRawInfoByError(error, info, product);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("product"), QString::fromStdString(product.productName));
    query.addQueryItem(QStringLiteral("version"), Version(product));
    query.addQueryItem(QStringLiteral("platform"), QString::fromStdString(product.platform));
    query.addQueryItem(QStringLiteral("event"), QString::fromStdString(info.eventCode));
    // The "kb" item is present only when kbOption is set; otherwise it is left out, not set to 0.
    if (kbOption)
        query.addQueryItem(QStringLiteral("kb"), QStringLiteral("1"));
    // A well-formed address (spaces and the like encoded): the link opener refuses anything else.
    link = ArticleBase + info.errorCode + '?' + query.toString(QUrl::FullyEncoded).toStdString();
}

KBREF_EXPORT void ZuRari_SendSerPostQueryToKb(const Common::Error &error, const ZuRari::ProductProperty &product,
                                              bool kbOption, Common::Error *result)
{
    ZuRari::RawInfo info;
    ZuRari_GetRawInfoByError(error, info, product);
    QJsonObject report{
        {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("code"), QString::fromStdString(info.errorCode)},
        {QStringLiteral("lineTag"), QString::fromStdString(info.lineTag)},
        {QStringLiteral("eventCode"), QString::fromStdString(info.eventCode)},
        {QStringLiteral("message"), QString::fromStdU16String(error.Message())},
        {QStringLiteral("product"), QString::fromStdString(info.product)},
        {QStringLiteral("version"), QString::fromStdString(info.version)},
        {QStringLiteral("platform"), QString::fromStdString(info.platform)},
        {QStringLiteral("kbOption"), kbOption},
    };
    QMutexLocker lock(&outboxMutex);
    // Read under the lock, so a concurrent ZuRari_SetOutbox takes effect either before or after
    // this report, never halfway.
    const QString path = outboxPath.isEmpty() ? DefaultOutbox() : outboxPath;
    // Creates the folder for a first report. A failure here shows up when open fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile outbox(path);
    const bool written = outbox.open(QIODevice::WriteOnly | QIODevice::Append)
        && outbox.write(QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n') > 0;
    // Success clears `result` to a default Error. A failed open or a write of nothing gives code
    // (KbrefModule << 16) | 1, wrapping EIO with the file's error text.
    if (result) {
        *result = written ? Common::Error()
                          : Common::Error((KbrefModule << 16) | 1, u"The report could not be stored",
                                          Common::SystemError(EIO, outbox.errorString().toStdU16String()));
    }
}

KBREF_EXPORT void ZuRari_SetOutbox(const char *path)
{
    QMutexLocker lock(&outboxMutex);
    // A null path is stored as empty, which sends later reports back to DefaultOutbox.
    outboxPath = QString::fromUtf8(path ? path : "");
}

} // extern "C"
