#pragma once

// The orderings of the file model, apart from the nodes they order, so that each can be
// tested against a plain reference (QString::compare, std::stable_sort, std::upper_bound).
//
// Two orders are at work on a node's children:
//  - the key order of `children`: full path, then file name, both without regard to letter
//    case, and last the exact file name, so that "a.txt" and "A.txt" (two files here) are
//    two keys next to each other;
//  - the sorter's order of the rows, which the model keeps while rows arrive.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace VelmoraQT {
namespace Ordering {

// head1 + tail1 against head2 + tail2, without regard to letter case, building no text in
// the usual cases: siblings share their path, and a record's full path starts with the
// node's path. (An identical prefix leaves the comparison to what follows it.)
inline int CompareJoined(const QString &head1, const QString &tail1, const QString &head2, const QString &tail2)
{
    if (tail1.isEmpty() && tail2.isEmpty())
        return head1.compare(head2, Qt::CaseInsensitive);
    if (head1 == head2)   // siblings: usually one shared text
        return QStringView(tail1).compare(QStringView(tail2), Qt::CaseInsensitive);
    if (tail2.isEmpty() && head2.startsWith(head1))
        return QStringView(tail1).compare(QStringView(head2).mid(head1.size()), Qt::CaseInsensitive);
    if (tail1.isEmpty() && head1.startsWith(head2))
        return QStringView(head1).mid(head2.size()).compare(QStringView(tail2), Qt::CaseInsensitive);
    return QString(head1 + tail1).compare(QString(head2 + tail2), Qt::CaseInsensitive);
}

// A key of the children's order: the full path (head followed by tail) and the file name.
// A node that composes its full path gives (path, file name); a record's full path is the
// head alone. The texts are borrowed: a key lives no longer than what it names.
struct Key
{
    const QString &head;
    const QString &tail;
    const QString &name;
};

// Full path, then file name, without regard to letter case: the order a facade delivers in.
// Names that differ only in letter case compare equal here.
inline int CompareFolded(const Key &a, const Key &b)
{
    const int byPath = CompareJoined(a.head, a.tail, b.head, b.tail);
    return byPath != 0 ? byPath : a.name.compare(b.name, Qt::CaseInsensitive);
}

// The children's order: the folded order, ties broken on the exact name (UTF-16 code
// units). Equal keys name the same item.
inline int CompareKeys(const Key &a, const Key &b)
{
    const int folded = CompareFolded(a, b);
    return folded != 0 ? folded : a.name.compare(b.name, Qt::CaseSensitive);
}

// Sorts `items` stably by `less` in about n comparisons when they are nearly in order, as
// deliveries are (the children's order is close to the sorter's): the items that keep the
// order stay where they are, the few that break it are sorted apart and each is placed by
// bisection, ties going to the item delivered first. Otherwise n log n, as stable_sort.
template <typename Less>
void SortNearlySorted(std::vector<int> &items, Less less)
{
    std::vector<std::size_t> kept, apart;   // indexes into `items`, each list in delivery order
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (kept.empty() || !less(items[i], items[kept.back()]))
            kept.push_back(i);
        else
            apart.push_back(i);
    }
    if (apart.empty())
        return;
    std::stable_sort(apart.begin(), apart.end(), [&](std::size_t a, std::size_t b) { return less(items[a], items[b]); });
    std::vector<int> sorted;
    sorted.reserve(items.size());
    auto from = kept.begin();
    for (std::size_t a : apart) {
        // Before the first kept item that sorts after it, or that ties with it but was
        // delivered later; over `kept` that is false, then true.
        const auto place = std::partition_point(from, kept.end(), [&](std::size_t k) {
            return !less(items[a], items[k]) && (less(items[k], items[a]) || k < a);
        });
        for (; from != place; ++from)
            sorted.push_back(items[*from]);
        sorted.push_back(items[a]);
    }
    for (; from != kept.end(); ++from)
        sorted.push_back(items[*from]);
    items.swap(sorted);
}

// The first entry of `list` from `start` on that sorts after `item` (std::upper_bound over
// [start, end)), galloping from `start`: an item that belongs near the previous one costs a
// few comparisons, not log n. `list` needs size() and operator[].
template <typename List, typename Less>
std::size_t UpperBoundFrom(const List &list, std::size_t start, int item, Less less)
{
    const std::size_t size = list.size();
    std::size_t low = start, step = 1, high = start;
    while (high < size && !less(item, list[high])) {
        low = high + 1;
        high = start + step;
        step *= 2;
    }
    high = std::min(high, size);
    // Bisection over [low, high): the answer lies there.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (less(item, list[mid]))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

} // namespace Ordering
} // namespace VelmoraQT
