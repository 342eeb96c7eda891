// The cost of icons and type names: the demo's local facade loading a folder into a FileModel
// shown in a QTreeView, with every record's type name and icon through IconProvider, against
// the same facade without them, in the same run.
//
//   bench_icons [--quick] [--rounds N] [--fixtures DIR] [--cases many,cold,users]
//
// many:  100,000 files of 20 extensions (and a sub-folder every 500 entries); the icons and
//        type names are asked for once per extension, so the target is at most 1.15 times
//        the load without them.
// cold:  a first-level load of 1,000 files of 200 extensions in a fresh process: every
//        extension costs its type name, its icons from the theme and their conversion.
// users: 100,000 names as users have them (bench/benchutil.h), one in eight without
//        extension: those are named one by one (their name, and their first bytes where the
//        name says nothing), for context.
//
// Each measurement runs in a process of its own (a cold provider, no shared caches), the
// contenders alternate, figures are median, min and max. --quick: small folders, one round.
//   bench_icons --child with|without FOLDER     one measurement: "ms shellCalls"

#include "benchutil.h"
#include "filemodel/filemodel.h"
#include "localfilefacade.h"
#include "shell/shellcalls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeDatabase>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VelmoraQT;

namespace {

const char *const twentyExtensions[] = {"txt", "jpg", "png", "pdf", "docx", "xlsx", "pptx", "mp3", "mp4", "zip",
                                        "gz", "html", "css", "json", "csv", "py", "cpp", "h", "md", "odt"};

void Touch(const QString &path)
{
    ::close(::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644));
}

// `count` entries named as users name them with one of `extensions` (cycled, so each is
// about equally common), and a sub-folder holding one file every `folderEvery` entries.
void MakeFolder(const QString &folder, int count, const QStringList &extensions, int folderEvery)
{
    QDir().mkpath(folder);
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        QString name = SampleName(random, i);
        name = name.left(name.indexOf(QLatin1Char('-'))) + QLatin1Char('-') + QString::number(i);
        const QString path = folder + QLatin1Char('/') + name;
        if (folderEvery > 0 && i % folderEvery == 0) {
            QDir().mkpath(path);
            Touch(path + QLatin1String("/inside.txt"));
        } else {
            Touch(path + QLatin1Char('.') + extensions.at(i % extensions.size()));
        }
    }
}

// As users have them: SampleName's own extensions, one in eight names without.
void MakeUserFolder(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator random(9);
    for (int i = 0; i < count; ++i)
        Touch(folder + QLatin1Char('/') + SampleName(random, i));
}

int RunChild(bool with, const QString &folder)
{
    QTreeView view;
    view.setUniformRowHeights(true);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    const std::uint64_t callsBefore = Shell::CallCount(Shell::ShellCall::SHGetFileInfo)
        + Shell::CallCount(Shell::ShellCall::ImageListGetIcon);
    QElapsedTimer clock;
    clock.start();
    auto facade = std::make_shared<LocalFileFacade>(folder, with);
    FileModel model(facade);
    view.setModel(&model);
    bool done = false;
    // Queued after the model's own handling of the deliveries before it.
    QObject::connect(facade.get(), &FileFacade::setPopulated, &model, [&](const FileInfoPtr &record, bool) {
        if (record == facade->GetRoot()) {
            done = true;
            QCoreApplication::quit();
        }
    }, Qt::QueuedConnection);
    model.fetchMore(QModelIndex());
    QCoreApplication::exec();
    // The rows shown are painted once more, icons and all, before the clock stops.
    view.viewport()->repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    const std::uint64_t calls = Shell::CallCount(Shell::ShellCall::SHGetFileInfo) + Shell::CallCount(Shell::ShellCall::ImageListGetIcon)
        - callsBefore;
    const QString type = model.index(model.rowCount() - 1, FileModel::TypeColumn).data().toString();
    if (!done || model.rowCount() == 0 || (with && type.isEmpty()) || (!with && !type.isEmpty()))
        return 1;
    std::printf("%.2f %llu\n", ms, static_cast<unsigned long long>(calls));
    return 0;
}

int failures = 0;

bool Measure(bool with, const QString &folder, std::vector<double> &ms, std::vector<double> &calls)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), with ? QStringLiteral("with") : QStringLiteral("without"), folder});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "measurement %s %s failed\n", with ? "with" : "without", qPrintable(folder));
        ++failures;
        return false;
    }
    const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
    ms.push_back(values.value(0).toDouble());
    calls.push_back(values.value(1).toDouble());
    return true;
}

void Case(const char *title, const QString &folder, int rounds, double target)
{
    std::vector<double> with, without, withCalls, withoutCalls;
    for (int r = 0; r < rounds; ++r) {
        // Which goes first alternates: a warm page cache then falls on both alike.
        if (r % 2 == 0) {
            Measure(true, folder, with, withCalls);
            Measure(false, folder, without, withoutCalls);
        } else {
            Measure(false, folder, without, withoutCalls);
            Measure(true, folder, with, withCalls);
        }
    }
    std::printf("%s\n", title);
    if (with.empty() || without.empty()) {
        std::printf("    no figure: the measurements failed\n");
        return;
    }
    const auto [withLow, withHigh] = std::minmax_element(with.begin(), with.end());
    const auto [withoutLow, withoutHigh] = std::minmax_element(without.begin(), without.end());
    std::printf("    with icons and type names      median %9.1f ms  (min %.1f, max %.1f); shell calls %.0f\n", Median(with),
                *withLow, *withHigh, Median(withCalls));
    std::printf("    without                        median %9.1f ms  (min %.1f, max %.1f); shell calls %.0f\n", Median(without),
                *withoutLow, *withoutHigh, Median(withoutCalls));
    const double ratio = Median(with) / Median(without);
    if (target > 0)
        std::printf("    ratio with/without %.2f (target: at most %.2f) %s\n", ratio, target, ratio <= target ? "met" : "MISSED");
    else
        std::printf("    ratio with/without %.2f\n", ratio);
}

} // namespace

int main(int argc, char **argv)
{
    PinBenchEnvironment();   // both contenders alike
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child"))
        return RunChild(args.value(1) == QLatin1String("with"), args.value(2));

    const bool quick = args.contains(QStringLiteral("--quick"));
    const int roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt >= 0 ? args.value(roundsAt + 1).toInt() : quick ? 1 : 5;
    const int casesAt = args.indexOf(QStringLiteral("--cases"));
    const QStringList cases = casesAt >= 0 ? args.value(casesAt + 1).split(QLatin1Char(','))
                                           : QStringList{QStringLiteral("many"), QStringLiteral("cold"), QStringLiteral("users")};
    const int many = quick ? 2000 : 100000, cold = quick ? 100 : 1000, coldExtensions = quick ? 20 : 200;

    QTemporaryDir scratch;
    const int fixturesAt = args.indexOf(QStringLiteral("--fixtures"));
    const QDir temp(fixturesAt >= 0 ? args.value(fixturesAt + 1) : scratch.path());
    const QString manyFolder = temp.filePath(QStringLiteral("many-%1").arg(many));
    const QString coldFolder = temp.filePath(QStringLiteral("cold-%1").arg(cold));
    const QString usersFolder = temp.filePath(QStringLiteral("users-%1").arg(many));
    QStringList twenty;
    for (const char *extension : twentyExtensions)
        twenty << QLatin1String(extension);
    // 200 extensions the MIME database mostly knows (from its own patterns), and some it does not.
    QStringList known;
    {
        QSet<QString> seen;
        const QList<QMimeType> all = QMimeDatabase().allMimeTypes();
        for (const QMimeType &type : all) {
            for (const QString &suffix : type.suffixes()) {
                if (known.size() < coldExtensions - coldExtensions / 10 && !suffix.contains(QLatin1Char('.'))
                    && !seen.contains(suffix.toLower())) {
                    seen.insert(suffix.toLower());
                    known << suffix;
                }
            }
        }
        for (int i = 0; known.size() < coldExtensions; ++i)
            known << QStringLiteral("unknown%1").arg(i);
    }
    if (cases.contains(QStringLiteral("many")) && !QFileInfo::exists(manyFolder))
        MakeFolder(manyFolder, many, twenty, 500);
    if (cases.contains(QStringLiteral("cold")) && !QFileInfo::exists(coldFolder))
        MakeFolder(coldFolder, cold, known, 0);
    if (cases.contains(QStringLiteral("users")) && !QFileInfo::exists(usersFolder))
        MakeUserFolder(usersFolder, many);

    std::printf("%d rounds, contenders alternating, one process per measurement; icon theme from the desktop\n", rounds);
    if (cases.contains(QStringLiteral("many")))
        Case(qPrintable(QStringLiteral("%1 files of 20 extensions, loaded and shown").arg(many)), manyFolder, rounds, 1.15);
    if (cases.contains(QStringLiteral("cold")))
        Case(qPrintable(QStringLiteral("cold first level: %1 files of %2 extensions").arg(cold).arg(coldExtensions)), coldFolder,
             rounds, 0);
    if (cases.contains(QStringLiteral("users")))
        Case(qPrintable(QStringLiteral("%1 names as users have them, one in eight without extension").arg(many)), usersFolder,
             rounds, 0);
    return failures == 0 ? 0 : 1;
}
