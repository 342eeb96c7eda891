// The file model's orderings against plain references: the joined comparison and the
// children's key order against QString::compare on the built texts, the nearly-sorted
// ordering against std::stable_sort, the galloping bound against std::upper_bound, and the
// row list with its removal gap against a std::vector.

#include "filemodel/filemodelordering_p.h"
#include "filemodel/visiblerows_p.h"
#include "support/usersandbox.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace VelmoraQT;

namespace {

// A static object, so the sandbox is set up before the first test runs and lasts until the program
// ends.
static const UserSandbox sandbox;

// Reduces a comparison result to -1, 0 or 1, since compare functions only promise a sign; for
// example, Sign(-7) = 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

class TestFileModelOrdering : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void joinedComparison_data();
    void joinedComparison();
    void keysBreakTiesOnTheExactName();
    void nearlySorted_data();
    void nearlySorted();
    void upperBoundFrom();
    void rowsWithAGap_data();
    void rowsWithAGap();
};

// Each row gives two texts, each as a head and a tail. The reference joins them, so the place
// where a text is split must not change the order; for example, "/r/" + "beta" is compared with
// "/r/Alpha" + "".
void TestFileModelOrdering::joinedComparison_data()
{
    QTest::addColumn<QString>("head1");
    QTest::addColumn<QString>("tail1");
    QTest::addColumn<QString>("head2");
    QTest::addColumn<QString>("tail2");
    // Turns each row's UTF-8 byte strings into QString, so the escaped rows compare as non-ASCII
    // text rather than as bytes.
    auto row = [](const char *name, const char *h1, const char *t1, const char *h2, const char *t2) {
        QTest::newRow(name) << QString::fromUtf8(h1) << QString::fromUtf8(t1) << QString::fromUtf8(h2) << QString::fromUtf8(t2);
    };
    row("siblings", "/r/", "alpha", "/r/", "Beta");
    row("siblings, case only", "/r/", "a.txt", "/r/", "A.txt");
    row("full paths alone", "/r/alpha", "", "/r/ALPHA", "");
    row("a full path against path + name", "/r/", "beta", "/r/Alpha", "");
    row("path + name against a full path", "/r/alpha", "", "/r/", "alpha");
    row("prefix of the other", "/r/", "ab", "/r/", "abc");
    row("paths of different case", "/R/", "x", "/r/", "y");
    row("no shared head", "/a/", "z", "/b/", "a");
    row("empty tails", "/r", "", "/r", "");
    row("accents", "/r/", "\xc3\xa9t\xc3\xa9", "/r/", "\xc3\x89T\xc3\x89");
    row("sharp s against ss", "/r/", "stra\xc3\x9f" "e", "/r/", "STRASSE");
    row("beyond the BMP", "/r/", "\xf0\x90\x90\x80", "/r/", "\xf0\x90\x90\xa8");
}

void TestFileModelOrdering::joinedComparison()
{
    QFETCH(QString, head1);
    QFETCH(QString, tail1);
    QFETCH(QString, head2);
    QFETCH(QString, tail2);
    const int expected = Sign(QString(head1 + tail1).compare(QString(head2 + tail2), Qt::CaseInsensitive));
    QCOMPARE(Sign(Ordering::CompareJoined(head1, tail1, head2, tail2)), expected);
    // With the pairs swapped the sign must flip, so CompareJoined stays antisymmetric; for equal
    // joined texts both calls must give 0.
    QCOMPARE(Sign(Ordering::CompareJoined(head2, tail2, head1, tail1)), -expected);
}

void TestFileModelOrdering::keysBreakTiesOnTheExactName()
{
    const QString path = QStringLiteral("/r/");
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("A.txt"), QStringLiteral("b"), QStringLiteral("B"),
                            QStringLiteral("\u00E9"), QStringLiteral("\u00C9"), QStringLiteral("ab")};
    for (const QString &a : names) {
        for (const QString &b : names) {
            // Each key holds the shared path and the name twice. Every ordered pair is checked,
            // each name against itself included.
            const Ordering::Key ka{path, a, a}, kb{path, b, b};
            const int folded = Sign(a.compare(b, Qt::CaseInsensitive));
            QCOMPARE(Sign(Ordering::CompareFolded(ka, kb)), folded);
            // CompareKeys must follow the case-insensitive order and fall back to the
            // case-sensitive compare only on a folded tie; for example, a.txt against A.txt folds
            // to 0 and then takes the exact result.
            const int exact = folded != 0 ? folded : Sign(a.compare(b, Qt::CaseSensitive));
            QCOMPARE(Sign(Ordering::CompareKeys(ka, kb)), exact);
            QCOMPARE(Ordering::CompareKeys(ka, kb) == 0, a == b);   // equal keys: the same item
        }
    }
}

void TestFileModelOrdering::nearlySorted_data()
{
    QTest::addColumn<QVector<int>>("values");   // sorted by value; ties keep delivery order
    QTest::newRow("empty") << QVector<int>{};
    QTest::newRow("in order") << QVector<int>{1, 2, 2, 3, 5};
    QTest::newRow("reversed") << QVector<int>{5, 4, 3, 2, 1};
    QTest::newRow("one out of place") << QVector<int>{1, 2, 9, 3, 4, 5};
    QTest::newRow("ties across the break") << QVector<int>{1, 3, 3, 2, 3, 1, 3};
    QTest::newRow("all equal") << QVector<int>{7, 7, 7, 7};
    QVector<int> random;
    QRandomGenerator generator(5);
    // Every tenth element gets a random value below 50, and the rest rise as i / 10, so the list
    // is mostly ascending, with ties in runs of ten and scattered elements out of place; for
    // example, i = 23 gives 2, while i = 30 gets a random value.
    for (int i = 0; i < 500; ++i)
        random << (i % 10 == 0 ? int(generator.bounded(50)) : i / 10);
    QTest::newRow("mostly in order, with ties") << random;
}

void TestFileModelOrdering::nearlySorted()
{
    QFETCH(QVector<int>, values);
    // Items are indexes into `values`: the comparison reads through them, as the model's
    // reads positions into its children.
    std::vector<int> items(std::size_t(values.size()));
    for (int i = 0; i < values.size(); ++i)
        items[std::size_t(i)] = i;
    std::vector<int> expected = items;
    auto less = [&](int a, int b) { return values[a] < values[b]; };
    // std::stable_sort is the reference, so equal values must come out in index order, which is
    // delivery order; QCOMPARE compares the indexes and so also catches a tie that ends up
    // swapped.
    std::stable_sort(expected.begin(), expected.end(), less);
    Ordering::SortNearlySorted(items, less);
    QCOMPARE(items, expected);
}

void TestFileModelOrdering::upperBoundFrom()
{
    QRandomGenerator random(9);
    std::vector<int> list;
    // 300 values from 0 to 99, so duplicates are certain and the search meets runs of equal
    // values.
    for (int i = 0; i < 300; ++i)
        list.push_back(int(random.bounded(100)));
    std::sort(list.begin(), list.end());
    auto less = [](int a, int b) { return a < b; };
    // Start positions step by 7 through the list, and items from -1 to 101 fall below, inside and
    // above the stored values.
    for (std::size_t start = 0; start <= list.size(); start += 7) {
        for (int item = -1; item <= 101; ++item) {
            // The reference searches only from start onwards but reports the index counted from
            // the front of the list, the same form that UpperBoundFrom returns.
            const auto expected = std::size_t(std::upper_bound(list.begin() + std::ptrdiff_t(start), list.end(), item) - list.begin());
            QCOMPARE(Ordering::UpperBoundFrom(list, start, item, less), expected);
        }
    }
}

void TestFileModelOrdering::rowsWithAGap_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u})
        QTest::newRow(QByteArray::number(seed).constData()) << seed;
}

// Batches of runs removed and inserted from the back, with reads between the runs, against
// a vector.
void TestFileModelOrdering::rowsWithAGap()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const int children = 200;
    VisibleRows rows;
    std::vector<int> reference;
    // Compares the row list with the reference entry by entry. EntryOf is then asked about every
    // child position and must give the entry that holds it, or -1 when no row does.
    auto check = [&](const char *when) {
        QVERIFY2(rows.size() == reference.size(), when);
        for (std::size_t entry = 0; entry < reference.size(); ++entry)
            QVERIFY2(rows[entry] == reference[entry], when);
        for (int position = 0; position < children; ++position) {
            const auto at = std::find(reference.begin(), reference.end(), position);
            const int expected = at == reference.end() ? -1 : int(at - reference.begin());
            QVERIFY2(rows.EntryOf(position, std::size_t(children)) == expected, when);
        }
    };
    for (int round = 0; round < 40; ++round) {
        // Refill: every child position once, shuffled, some left out.
        std::vector<int> fill;
        for (int p = 0; p < children; ++p) {
            // About three in four positions get a row; the rest stay without one, and the
            // insertion batch below draws on them.
            if (random.bounded(4) != 0)
                fill.push_back(p);
        }
        // Shuffled with a std::mt19937 seeded from the test's generator, so the seed fixes the
        // shuffle too.
        std::shuffle(fill.begin(), fill.end(), std::mt19937(random.generate()));
        reference = fill;
        rows.Assign(std::move(fill));
        if (random.bounded(2))
            rows.EntryOf(0, std::size_t(children));   // with and without the inverse built
        // A batch: runs chosen from the back to the front.
        std::size_t end = reference.size();
        // Each pass ends the batch with a one-in-five chance. end marks where the previous run
        // began, so each new run lies wholly before it and runs come from the back to the front.
        while (end > 0 && random.bounded(5) != 0) {
            // last lies at most 9 below end - 1, and length runs from 1 to 6 but never past last +
            // 1, so first never drops below 0. For example, end = 20 with a draw of 3 gives last =
            // 16; a draw of 2 then gives length 3 and first = 14.
            const std::size_t last = end - 1 - random.bounded(quint32(std::min<std::size_t>(end, 10)));
            const std::size_t length = 1 + random.bounded(quint32(std::min<std::size_t>(last + 1, 6)));
            const std::size_t first = last + 1 - length;
            rows.RemoveRun(first, length);
            reference.erase(reference.begin() + std::ptrdiff_t(first), reference.begin() + std::ptrdiff_t(first + length));
            check("between runs");
            end = first;
        }
        // The removals may leave a gap open inside the list; after CloseGap it must be shut, and
        // the list must still match the reference.
        rows.CloseGap();
        QVERIFY(!rows.GapOpen());
        check("after the batch");
        // Positions move as when children are rebuilt.
        rows.RemapPositions([](int p) { return p; });
        // An insertion batch: the positions without a row, in runs at random places, put
        // from the last run to the first.
        std::vector<int> missing;
        for (int p = 0; p < children; ++p) {
            // Each position without a row is taken with even chance, in ascending order.
            if (std::find(reference.begin(), reference.end(), p) == reference.end() && random.bounded(2))
                missing.push_back(p);
        }
        std::vector<std::pair<std::size_t, std::vector<int>>> runs;   // (place in the list before, positions)
        // Splits the missing positions into consecutive runs of 1 to 4 positions; the last run may
        // be shorter.
        for (std::size_t i = 0; i < missing.size();) {
            const std::size_t length = std::min<std::size_t>(missing.size() - i, 1 + random.bounded(4u));
            runs.push_back({0, std::vector<int>(missing.begin() + std::ptrdiff_t(i), missing.begin() + std::ptrdiff_t(i + length))});
            i += length;
        }
        std::vector<std::size_t> places;
        for (std::size_t r = 0; r < runs.size(); ++r)
            places.push_back(random.bounded(quint32(reference.size() + 1)));
        std::sort(places.begin(), places.end());   // places never go back
        for (std::size_t r = 0; r < runs.size(); ++r)
            runs[r].first = places[r];
        // The gap is opened for the whole count at once, and the runs are then put from the last
        // to the first. The places were drawn on the list before any insertion, so inserting at
        // the back first keeps every earlier place valid for both the rows and the reference.
        rows.OpenInsertGap(missing.size());
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            rows.InsertRun(run->first, run->second.data(), run->second.size());
            reference.insert(reference.begin() + std::ptrdiff_t(run->first), run->second.begin(), run->second.end());
            check("between inserted runs");
        }
        // Once every opened slot is filled, the gap must have closed without any further call.
        QVERIFY(!rows.GapOpen());
        check("after the insertions");
    }
}

QTEST_MAIN(TestFileModelOrdering)
#include "tst_filemodelordering.moc"
