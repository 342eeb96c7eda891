#include "fuzzsupport.h"

#include "support/usersandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Fuzz {

namespace {

// Built on first use; its folder goes when the process exits (the fuzzer ends with exit()).
UserSandbox &Sandbox()
{
    static UserSandbox sandbox;
    return sandbox;
}

} // namespace

void Start(int *argc, char ***argv, App app)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Targets write every input to a file: in memory, that costs microseconds; on a disk
    // file system the truncation before each write flushes the file, milliseconds.
    if (!qEnvironmentVariableIsSet("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    Sandbox();
    // The application object keeps argc by reference: it must outlive every input, and is
    // never destroyed (the fuzzer ends the process from inside its loop).
    static int count = 1;
    static char *arguments[] = {(*argv)[0], nullptr};
    (void)argc;
    if (app == App::Gui)
        new QGuiApplication(count, arguments);
    else
        new QCoreApplication(count, arguments);
}

QString Scratch()
{
    return Sandbox().Home();
}

void WriteFile(const QString &path, const std::uint8_t *data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

void Fail(const char *property, const QString &detail, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n  %s\n", file, line, property,
                 qPrintable(detail));
    std::abort();
}

} // namespace Fuzz
