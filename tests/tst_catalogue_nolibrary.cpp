// Without the resource library every lookup answers with the built-in English texts, and
// the library is not tried again on every lookup: rows of a large folder look up texts on
// every paint. Only lookups before the first subscription try it, so this check has a
// process of its own.

#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "os/lazylibrary.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <cerrno>

#include <dlfcn.h>

using namespace VelmoraQT;

static const UserSandbox sandbox;

namespace {
bool IsLoaded(const QString &library)
{
    void *handle = dlopen(QFile::encodeName(library).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle;
}
} // namespace

class TestCatalogueNoLibrary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookupsTryTheLibraryOnce();
    void languageChangeTriesAgain();

private:
    QTemporaryDir dir;
};

void TestCatalogueNoLibrary::lookupsTryTheLibraryOnce()
{
    Os::LazyLibrary &rescat = Os::LazyLibrary::Named(QStringLiteral("rescat"));
    const QString real = rescat.FileName();
    QVERIFY(!IsLoaded(real));
    rescat.SetFileName(dir.filePath(QStringLiteral("librescat.so")));   // no such file
    errno = 5;
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("Size"));
    QCOMPARE(errno, 5);

    // The library is there again, but the failure is remembered: a lookup that tried again
    // would load it now.
    rescat.SetFileName(QString());
    for (int i = 0; i < 1000; ++i) {
        errno = EACCES;
        if (MessageText(Msg::ColumnSize) != QLatin1String("Size") || errno != EACCES)
            QFAIL(qPrintable(QStringLiteral("lookup %1: a text other than the built-in one, or errno changed").arg(i)));
    }
    QCOMPARE(QByteArray(MessageText8(Msg::LocaleName)), QByteArray("en_US"));
    QVERIFY(!IsLoaded(real));
}

void TestCatalogueNoLibrary::languageChangeTriesAgain()
{
    // The build's German catalogue lies in the resource folder beside the library.
    ResourceApi::SetLanguage(QStringLiteral("de"));
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("Größe"));
}

QTEST_GUILESS_MAIN(TestCatalogueNoLibrary)
#include "tst_catalogue_nolibrary.moc"
