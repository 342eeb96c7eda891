// The registry of live nodes against a standard set: insertions, removals in random order
// (which exercise the backward shift across the table's wrap-around), growth, and absent
// addresses. Every difference names the step.

#include "filemodel/noderegistry_p.h"
#include "support/usersandbox.h"

#include <QRandomGenerator>
#include <QtTest>

#include <unordered_set>

using VelmoraQT::NodeRegistry;

static const UserSandbox sandbox;

class TestNodeRegistry : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithAStandardSet_data();
    void agreesWithAStandardSet();
    void absentAndNull();
};

void TestNodeRegistry::agreesWithAStandardSet_data()
{
    QTest::addColumn<int>("pool");    // distinct addresses used
    QTest::addColumn<int>("steps");
    QTest::newRow("small table, dense") << 40 << 4000;
    QTest::newRow("growing past 100,000") << 150000 << 400000;
}

void TestNodeRegistry::agreesWithAStandardSet()
{
    QFETCH(int, pool);
    QFETCH(int, steps);
    // Addresses spaced like heap objects: clustered, 16-byte aligned.
    std::vector<char> arena(std::size_t(pool) * 16 + 16);
    auto address = [&](int i) { return static_cast<const void *>(arena.data() + std::size_t(i) * 16); };

    QRandomGenerator random(20261212);
    NodeRegistry registry;
    std::unordered_set<const void *> expected;
    for (int step = 0; step < steps; ++step) {
        const void *a = address(int(random.bounded(pool)));
        // Grow for the first half, then mostly shrink.
        const bool add = random.bounded(100) < (step < steps / 2 ? 70 : 30);
        if (add) {
            registry.insert(a);
            expected.insert(a);
        } else {
            registry.remove(a);
            expected.erase(a);
        }
        QVERIFY2(registry.size() == expected.size(), qPrintable(QStringLiteral("size after step %1").arg(step)));
        if (step % (steps / 12) == 0 || step == steps - 1) {
            for (int i = 0; i < pool; ++i)
                QVERIFY2(registry.contains(address(i)) == bool(expected.count(address(i))),
                         qPrintable(QStringLiteral("address %1 after step %2").arg(i).arg(step)));
        }
    }
}

void TestNodeRegistry::absentAndNull()
{
    NodeRegistry registry;
    int a = 0, b = 0;
    QVERIFY(!registry.contains(&a));
    QVERIFY(!registry.contains(nullptr));
    registry.remove(&a);   // not there: nothing happens
    registry.insert(&a);
    registry.insert(&a);   // once only
    QCOMPARE(registry.size(), std::size_t(1));
    QVERIFY(registry.contains(&a));
    QVERIFY(!registry.contains(&b));
    registry.remove(&a);
    QVERIFY(!registry.contains(&a));
    QCOMPARE(registry.size(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestNodeRegistry)
#include "tst_noderegistry.moc"
