// A program of its own: it lowers its own descriptor limit, which would skew every other test.

#include "app/siblings.h"
#include "filemodel/filefacade.h"
#include "localfilefacade.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <dirent.h>
#include <sys/resource.h>

using namespace VelmoraQT;

namespace {

static const UserSandbox sandbox;

constexpr rlim_t DescriptorLimit = 64;
constexpr int Folders = 2000;

int OpenDescriptors()
{
    int count = 0;
    if (DIR *fds = opendir("/proc/self/fd")) {
        while (const dirent *e = readdir(fds))
            count += e->d_name[0] != '.';
        closedir(fds);
    }
    return count - 1;   // the listing's own
}

void LogLine(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Logging_LogWithTag(0, 3, Logging_BuildLineTag(__FILE__, __func__, __LINE__), format, arguments);
    va_end(arguments);
}

} // namespace

class TestDescriptors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void manyFoldersUnderALowLimit();
};

// Every listed folder's records stay alive; the folders' descriptors must not.
void TestDescriptors::manyFoldersUnderALowLimit()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path() + QStringLiteral("/tree");
    for (int i = 0; i < Folders; ++i) {
        const QString folder = root + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(QDir().mkpath(folder));
        for (const char *name : {"/a.txt", "/b.txt"}) {
            QFile file(folder + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    struct rlimit limit;
    QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
    QVERIFY(OpenDescriptors() < int(DescriptorLimit) / 2);
    limit.rlim_cur = DescriptorLimit;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);

    // The data source alone, with every record it delivers kept alive, as a model keeps them.
    LocalFileFacade facade(root);
    QHash<QString, QList<FileInfoPtr>> complete;   // the complete list of each folder
    QSet<QString> populated;
    QList<FileInfoPtr> kept;
    connect(&facade, &FileFacade::newListOfFiles, this, [&](const FileInfoWeakPtr &, const FileInfoPtr &parent,
                                                            const QList<FileInfoPtr> &items) {
        facade.OpenDelivery();
        complete.insert(parent->GetFullPath(), items);
        kept += items;
    });
    connect(&facade, &FileFacade::setPopulated, this, [&](const FileInfoPtr &parent, bool done) {
        facade.OpenDelivery();
        if (done)
            populated.insert(parent->GetFullPath());
    });
    int failures = 0;
    connect(&facade, &FileFacade::criticalError, this, [&](const Common::Error &) { facade.OpenDelivery(); ++failures; });
    facade.RetrieveChildren(facade.GetRoot(), {}, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(populated.contains(root), 30000);
    const QList<FileInfoPtr> folders = complete.value(root);
    QCOMPARE(folders.size(), Folders);
    for (const FileInfoPtr &folder : folders)
        facade.RetrieveChildren(folder, {}, nullptr);
    // (Not busy means every answer has left; the last ones may still be in the queue.)
    QTRY_VERIFY_WITH_TIMEOUT(!facade.IsBusy() && populated.size() + failures == Folders + 1, 60000);
    QCOMPARE(failures, 0);
    for (const FileInfoPtr &folder : folders)
        QCOMPARE(complete.value(folder->GetFullPath()).size(), 2);
    QVERIFY(OpenDescriptors() < int(DescriptorLimit) / 2);
    // Records that outlived their folders' descriptors still answer from their directory.
    QVERIFY(kept.last()->IsNative());
    QVERIFY(kept.last()->GetPIDL());

    // The log, which opens its file as it writes, still gets every line.
    const QString log = temp.path() + QStringLiteral("/logs/descriptors.log");
    Logging_SetLogFile(log);
    for (int i = 0; i < 3; ++i)
        LogLine("line %d after %d folders", i, Folders);
    Logging_SetLogFile(QString());
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll().count('\n'), 3);
}

QTEST_MAIN(TestDescriptors)
#include "tst_descriptors.moc"
