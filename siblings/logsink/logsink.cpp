// The product's logging library: one whole line per call, appended to a log file.

#include "logsink_abi.h"
#include "logsink_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Line tags name their file and function by index into this table, so a tag stays three
// words and the log line can still print the names. Entries are never removed.
struct State
{
    QMutex mutex;
    QString fileName;
    std::vector<QByteArray> names;   // index 0: no name
    State() { names.emplace_back(); }
};

State &state()
{
    // Never destroyed: libraries that unload after this one still call in at exit.
    static State *instance = new State;
    return *instance;
}

std::uint32_t Intern(State &s, const char *name)
{
    if (!name || !*name)
        return 0;
    const QByteArray text(name);
    for (std::size_t i = 1; i < s.names.size(); ++i) {
        if (s.names[i] == text)
            return static_cast<std::uint32_t>(i);
    }
    s.names.push_back(text);
    return static_cast<std::uint32_t>(s.names.size() - 1);
}

QString DefaultLogFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("velmora");
    return folder + QLatin1String("/logs/") + name + QLatin1String(".log");
}

const char *SeverityName(int severity)
{
    static const char *const names[] = {"debug", "information", "warning", "error", "critical error"};
    return severity >= 1 && severity <= 5 ? names[severity - 1] : "unknown";
}

} // namespace

extern "C" {

LOGSINK_EXPORT LineTag Logging_BuildLineTag(const char *file, const char *function, int line)
{
    if (const char *slash = file ? std::strrchr(file, '/') : nullptr)
        file = slash + 1;
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return LineTag{{Intern(s, file), Intern(s, function), static_cast<std::uint32_t>(line)}};
}

LOGSINK_EXPORT void Logging_LogWithTag(int, int severity, LineTag tag, const char *format, va_list arguments)
{
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format ? format : "", measure);
    va_end(measure);
    QByteArray text(length > 0 ? length : 0, Qt::Uninitialized);
    if (length > 0)
        std::vsnprintf(text.data(), static_cast<std::size_t>(length) + 1, format, arguments);
    // One line per call: line breaks inside the text would split it.
    text.replace('\n', ' ').replace('\r', ' ');

    State &s = state();
    QMutexLocker lock(&s.mutex);   // whole lines: writers on several threads never interleave
    const QByteArray &file = tag.words[0] < s.names.size() ? s.names[tag.words[0]] : s.names[0];
    const QByteArray &function = tag.words[1] < s.names.size() ? s.names[tag.words[1]] : s.names[0];
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8()
        + " [" + SeverityName(severity) + "] " + file + ':' + QByteArray::number(tag.words[2]) + ' ' + function
        + ": " + text + '\n';

    const QString path = s.fileName.isEmpty() ? DefaultLogFile() : s.fileName;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(line);
}

LOGSINK_EXPORT void Logging_SetLogFile(const char *path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.fileName = path ? QString::fromUtf8(path) : QString();
}

LOGSINK_EXPORT void Logging_GetLogFile(char *buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return;
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QByteArray path = (s.fileName.isEmpty() ? DefaultLogFile() : s.fileName).toUtf8();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(path.size()), size - 1);
    std::memcpy(buffer, path.constData(), n);
    buffer[n] = '\0';
}

} // extern "C"
