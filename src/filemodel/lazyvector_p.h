#pragma once

// A vector that costs one pointer until it holds something: the child lists of the model's
// nodes, where most nodes are files that never get a child, and three empty std::vectors
// would cost 72 bytes on each of them. The storage is a std::vector made on the first
// change; iterators are plain pointers into it, so the usual algorithms apply. Every change
// may invalidate them, as with std::vector.

#include <iterator>
#include <memory>
#include <vector>

namespace VelmoraQT {

template <typename T>
class LazyVector
{
public:
    LazyVector &operator=(std::vector<T> &&from)
    {
        if (from.empty())
            items.reset();
        else
            Items() = std::move(from);
        return *this;
    }

    std::size_t size() const { return items ? items->size() : 0; }
    bool empty() const { return size() == 0; }

    T *begin() { return items ? items->data() : nullptr; }
    T *end() { return begin() + size(); }
    const T *begin() const { return items ? items->data() : nullptr; }
    const T *end() const { return begin() + size(); }
    T &operator[](std::size_t i) { return (*items)[i]; }
    const T &operator[](std::size_t i) const { return (*items)[i]; }
    T &back() { return items->back(); }
    const T &back() const { return items->back(); }

    void insert(const T *at, const T &value)
    {
        const auto offset = at - begin();
        Items().insert(items->begin() + offset, value);
    }
    template <typename Iterator>
    void insert(const T *at, Iterator first, Iterator last)
    {
        const auto offset = at - begin();
        Items().insert(items->begin() + offset, first, last);
    }
    // Moves [first, last) to the end: amortized O(count), as std::vector.
    template <typename Iterator>
    void append(Iterator first, Iterator last)
    {
        auto &all = Items();
        all.insert(all.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    }
    void erase(const T *at)
    {
        const auto offset = at - begin();
        items->erase(items->begin() + offset);
    }
    void assign(std::size_t count, const T &value) { Items().assign(count, value); }

    // A copy to walk while the list itself may change.
    std::vector<T> Snapshot() const { return std::vector<T>(begin(), end()); }

private:
    std::vector<T> &Items()
    {
        if (!items)
            items = std::make_unique<std::vector<T>>();
        return *items;
    }

    std::unique_ptr<std::vector<T>> items;
};

} // namespace VelmoraQT
