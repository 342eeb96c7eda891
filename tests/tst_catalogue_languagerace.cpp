// The first lookup of a process subscribes, and the resource library runs the handler at
// once on the lookup's thread, while another thread may be changing the language and
// running it too. Whatever the timing, the catalogue in use at the end must be the one of
// the language set last. Only the first lookup subscribes, so this has a process of its own.
//
// The subscription's run is held in the middle of its load: its language's catalogue is a
// named pipe, which the resource library's read waits on until the test writes it.

#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VelmoraQT;

static const UserSandbox sandbox;

class TestCatalogueLanguageRace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void lastLanguageWinsOverTheFirstLookup();

private:
    QString Folder(const QString &language) const;
    QTemporaryDir root;
    QByteArray german;
};

QString TestCatalogueLanguageRace::Folder(const QString &language) const
{
    const QString folder = root.filePath(QStringLiteral("libuikit_ext/") + language);
    QDir().mkpath(folder);
    return folder;
}

void TestCatalogueLanguageRace::initTestCase()
{
    QVERIFY(root.isValid());
    ResourceApi::SetResourceRoot(root.path());
    QFile file(QStringLiteral(UIKIT_EXT_RESOURCE_DIR "/de/uikit_ext.msg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    german = file.readAll();
    QFile installed(Folder(QStringLiteral("de")) + QStringLiteral("/uikit_ext.msg"));
    QVERIFY(installed.open(QIODevice::WriteOnly));
    QCOMPARE(installed.write(german), qint64(german.size()));
    const QByteArray pipe = QFile::encodeName(Folder(QStringLiteral("held")) + QStringLiteral("/uikit_ext.msg"));
    QVERIFY(mkfifo(pipe.constData(), 0600) == 0);
    ResourceApi::SetLanguage(QStringLiteral("held"));   // nothing subscribed yet
}

void TestCatalogueLanguageRace::lastLanguageWinsOverTheFirstLookup()
{
    // The held catalogue: German with one text changed, "Größe" becomes "größe".
    QByteArray held = german;
    const int slot = int(static_cast<quint32>(Msg::ColumnSize));
    quint32 distance;
    memcpy(&distance, held.constData() + slot, 4);
    held[slot + int(distance)] = 'g';

    std::atomic<bool> stop{false}, changed{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!stop) {   // the first lookup subscribes and is held
            const QString text = MessageText(Msg::ColumnSize);
            if (text != QLatin1String("Size") && text != QStringLiteral("Größe") && text != QStringLiteral("größe"))
                ++wrong;
        }
    });

    // Opening the pipe for writing succeeds once the subscription's load has it open.
    const QByteArray pipe = QFile::encodeName(Folder(QStringLiteral("held")) + QStringLiteral("/uikit_ext.msg"));
    int fd = -1;
    if (!QTest::qWaitFor([&] { return (fd = open(pipe.constData(), O_WRONLY | O_NONBLOCK)) != -1; }, 10000)) {
        stop = true;
        reader.detach();
        QFAIL("the first lookup did not reach the held catalogue");
    }

    std::thread changer([&] {
        for (const char *language : {"en_US", "de", "en_US", "de"})
            ResourceApi::SetLanguage(QString::fromLatin1(language));
        changed = true;
    });
    // A handler run that does not wait for the held one finishes the changes at once; one
    // that waits is let go after this.
    (void)QTest::qWaitFor([&] { return changed.load(); }, 300);

    const bool blocking = fcntl(fd, F_SETFL, 0) == 0;
    const ssize_t written = write(fd, held.constData(), size_t(held.size()));
    close(fd);   // end of file: the held load goes on
    changer.join();
    stop = true;
    reader.join();

    QVERIFY(blocking);
    QCOMPARE(written, ssize_t(held.size()));
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(ResourceApi::GetLanguage(), QStringLiteral("de"));
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("Größe"));
}

QTEST_GUILESS_MAIN(TestCatalogueLanguageRace)
#include "tst_catalogue_languagerace.moc"
