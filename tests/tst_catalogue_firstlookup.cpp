// The first catalogue lookup of a process subscribes to language changes, which loads the
// resource library and looks for a translated catalogue: file operations that set errno on
// their way. Only the first lookup does that, so this check has a process of its own; in a
// program with other lookups it would pass whichever came first.

#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <cerrno>

using namespace VelmoraQT;

static const UserSandbox sandbox;

class TestCatalogueFirstLookup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void firstLookupKeepsErrno();

private:
    QTemporaryDir root;
};

void TestCatalogueFirstLookup::initTestCase()
{
    // A resource folder with a German catalogue but none for the current language: the
    // subscription's load fails on a missing file, the path that sets errno.
    QVERIFY(root.isValid());
    ResourceApi::SetResourceRoot(root.path());
    QFile german(QStringLiteral(UIKIT_EXT_RESOURCE_DIR "/de/uikit_ext.msg"));
    QVERIFY(german.open(QIODevice::ReadOnly));
    const QString folder = root.filePath(QStringLiteral("libuikit_ext/de"));
    QVERIFY(QDir().mkpath(folder));
    QFile installed(folder + QStringLiteral("/uikit_ext.msg"));
    QVERIFY(installed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(installed.write(german.readAll()), german.size());
}

void TestCatalogueFirstLookup::firstLookupKeepsErrno()
{
    errno = 5;
    QVERIFY(Catalogue::Lookup(Msg::ColumnName));   // subscribes: loads the resource library
    QCOMPARE(errno, 5);
    errno = EACCES;
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    errno = EACCES;
    QCOMPARE(MessageText(Msg::ColumnName), QStringLiteral("Name"));
    QCOMPARE(errno, EACCES);
}

QTEST_GUILESS_MAIN(TestCatalogueFirstLookup)
#include "tst_catalogue_firstlookup.moc"
