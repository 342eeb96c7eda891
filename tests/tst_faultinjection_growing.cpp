// A folder of many entries that grows while the demo's data source lists it: the picker's
// model ends with one row per entry and none twice, without a refresh and after one, and
// the user's choice stays as it was.
//
// 200,000 entries; FAULT_INJECTION_ENTRIES sets another count (the sanitizer builds run
// 20,000: each change of the model has its tester walk every row).
#include "support/faultfixture.h"
#include "support/usersandbox.h"

#include <QtTest>

using Faults::Fixture;

namespace {

static const UserSandbox sandbox;

int EntryCount()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("FAULT_INJECTION_ENTRIES", &ok);
    return ok && wanted > 0 ? wanted : 200000;
}

QByteArray Name(int i) { return 'e' + QByteArray::number(i).rightJustified(7, '0'); }

} // namespace

class TestFaultInjectionGrowing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void growsWhileListed();
};

void TestFaultInjectionGrowing::growsWhileListed()
{
    const int count = EntryCount();
    Fixture f(Faults::Kind::Selector, false);
    QVERIFY(f.Ok());
    QVERIFY(Faults::MakeFolder(f.Bytes("big")));
    QVERIFY(Faults::MakeFolder(f.Bytes("other")));
    QVERIFY(Faults::Touch(f.Bytes("other/file.txt")));
    for (int i = 0; i < count; ++i)
        QVERIFY(Faults::Touch(f.Bytes("big/" + Name(i))));

    // Between two batches, a hundred entries more, spread among the others by name: each
    // sorts right after an entry listed already, or yet to be.
    constexpr int perGrowth = 100;
    std::atomic<int> grown{0};
    auto grow = [&] {
        const QByteArray round = QByteArray::number(grown++);
        for (int i = 0; i < perGrowth; ++i)
            Faults::Touch(f.Bytes("big/" + Name(int(qint64(count) * i / perGrowth)) + 'g' + round));
    };
    f.ArmBetweenBatches("big", grow);
    // Two batches: every batch has the tester walk all rows, twice.
    f.Start(count / 2 + 1, 1 << 20);
    QVERIFY2(f.Settle(120000), qPrintable(f.Problem()));
    QCOMPARE(grown.load(), 1);
    QCOMPARE(f.model->rowCount(f.model->index(f.Path("big"))), count + perGrowth);

    const std::vector<QString> includes{f.Path("big")}, excludes{f.Path("big/" + Name(count / 2))};
    f.selector->SetSelectedItems(includes, excludes);
    QCOMPARE(f.selector->GetIncludedPaths(), includes);
    QCOMPARE(f.selector->GetExcludedPaths(), excludes);

    // It grows again while a refresh lists it again.
    f.ArmBetweenBatches("big", grow);
    f.model->Refresh();
    QTRY_VERIFY(f.HookFired());
    QVERIFY2(f.Settle(120000), qPrintable(f.Problem()));
    QCOMPARE(f.model->rowCount(f.model->index(f.Path("big"))), count + 2 * perGrowth);
    QCOMPARE(f.Reported(), QString());
    QCOMPARE(f.ReportedByModel(), 0);
    QCOMPARE(f.selector->GetIncludedPaths(), includes);
    QCOMPARE(f.selector->GetExcludedPaths(), excludes);
    QCOMPARE(f.selector->data(f.selector->GetIndexByPath(excludes.front(), 0), Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
    QCOMPARE(f.selector->data(f.selector->GetIndexByPath(f.Path("big/" + Name(0)), 0), Qt::CheckStateRole).toInt(),
             int(Qt::Checked));
}

QTEST_MAIN(TestFaultInjectionGrowing)
#include "tst_faultinjection_growing.moc"
