// Size formatting and parsing against QLocale::formattedDataSize, and sorting directory
// records with FileModelSorter against std::sort over QCollator sort keys, in one run.
//
//   bench_sizes_sorting [--quick]
//
// Runs under en_US collation and number formats (pinned below) whatever the environment.

#include "benchutil.h"

#include "dir/native_dir.h"
#include "dirinfo/dirfileinfo.h"
#include "filemodel/filemodelsorter.h"
#include "util/sizeformat.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace VelmoraQT;

namespace {

std::vector<double> SampleSizes(int count)
{
    // The seed is fixed, so every run formats the same sizes.
    QRandomGenerator random(42);
    std::vector<double> sizes(static_cast<std::size_t>(count));
    for (double &s : sizes)
        s = std::ldexp(random.generateDouble(), int(random.bounded(0, 44)));   // bytes up to ~16 TB
    return sizes;
}

void BenchSizes(int count, int rounds)
{
    const std::vector<double> sizes = SampleSizes(count);
    const QLocale locale;
    // The summed lengths are printed as a checksum, which keeps every formatted result in use.
    std::size_t sink = 0;

    auto ours = TimeRounds(rounds, [&] {
        for (double s : sizes)
            sink += std::size_t(CreateDataSize(s, -1, DataSize::ZeroAsNumber)->ToString(0).size());
    });
    auto peer = TimeRounds(rounds, [&] {
        for (double s : sizes)
            sink += std::size_t(locale.formattedDataSize(qint64(s), 2, QLocale::DataSizeTraditionalFormat).size());
    });
    PrintRow("format: CreateDataSize()->ToString", ours, peer);

    std::unique_ptr<SizeFormat> formatter(CreateSizeFormat());
    QString out;
    auto reused = TimeRounds(rounds, [&] {
        for (double s : sizes)
            sink += std::size_t(formatter->Format(out, s, SizeFormat::AutoUnit, -1, 0));
    });
    PrintRow("format: one SizeFormat, Format", reused, peer);

    // The parse input is built outside the timed loop from the formatter's own output, so parsing
    // reads exactly the texts that Format writes.
    std::vector<QString> texts;
    texts.reserve(sizes.size());
    for (double s : sizes) {
        formatter->Format(out, s, SizeFormat::AutoUnit, -1, 0);
        texts.push_back(out);
    }
    double total = 0;
    auto parse = TimeRounds(rounds, [&] {
        for (const QString &t : texts)
            total += formatter->Parse(t);
    });
    PrintRow("parse: SizeFormat::Parse (peer: formatting)", parse, peer);
    std::printf("(checksum %zu %.0f)\n", sink, total);
}

void BenchSorting(int count, int rounds)
{
    QTemporaryDir temp;
    QRandomGenerator random(7);
    const QByteArray folder = QFile::encodeName(temp.path()) + '/';
    // Files are created empty with SampleName's names, and a failed open is skipped. The printed
    // count is what the directory actually holds.
    for (int i = 0; i < count; ++i) {
        const QByteArray path = folder + QFile::encodeName(SampleName(random, i));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    auto dir = native_dir::Open(temp.path());
    std::vector<FileInfoPtr> records;
    // Records are read back through the directory enumeration, so they are real DirFileInfo
    // records rather than synthetic ones.
    for (auto it = dir->Enumerate(); it->IsValid(); it->Next())
        records.push_back(std::make_shared<DirFileInfo>(it, dir, dir->GetPath()));
    std::printf("sorting %zu real DirFileInfo records\n", records.size());

    FileModelSorter sorter;
    auto ours = TimeRounds(rounds, [&] {
        // Each round sorts a fresh copy, so no round starts from input that is already sorted. The
        // copy falls inside the timing.
        std::vector<FileInfoPtr> copy = records;
        std::sort(copy.begin(), copy.end(), [&](const FileInfoPtr &a, const FileInfoPtr &b) { return sorter.Compare(0, a, b); });
    });
    auto peer = TimeRounds(rounds, [&] {
        // The peer's timing includes building one collator and one sort key per name. It then
        // sorts by comparing keys only.
        QCollator collator;
        std::vector<std::pair<QCollatorSortKey, FileInfoPtr>> keyed;
        keyed.reserve(records.size());
        for (const FileInfoPtr &r : records)
            keyed.emplace_back(collator.sortKey(r->GetFileName()), r);
        std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    });
    PrintRow("sort by name: FileModelSorter::Compare", ours, peer);
}

} // namespace

int main(int argc, char **argv)
{
    // This is set before the application starts, so QLocale() and a default QCollator use en_US
    // whatever the environment says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    std::printf("locale: %s (collation and numbers)\n", qPrintable(QLocale().name()));
    // --quick shrinks the run to 1,000 sizes and 200 files, with one round each.
    BenchSizes(quick ? 1000 : 1000000, quick ? 1 : 5);
    BenchSorting(quick ? 200 : 100000, quick ? 1 : 5);
    return 0;
}
