#pragma once

// The addresses of a model's live nodes, asked for every index a view hands back (the
// internal pointer of a stale index may name a node that is gone). Open addressing with
// linear probing over a power-of-two table at most seven eighths full: 9 to 18 bytes a
// node where a node-based set takes 40. Lookups are of live nodes nearly always, which
// find their address within a few neighbouring slots even when the table is full; only a
// stale index pays for a longer run. Removal moves the rest of the probe run back, so no
// tombstones pile up.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VelmoraQT {

class NodeRegistry
{
public:
    void insert(const void *address)
    {
        if (8 * (count + 1) > 7 * table.size())
            Grow();
        std::size_t at = Home(address);
        while (table[at] && table[at] != address)
            at = (at + 1) & mask;
        if (!table[at]) {
            table[at] = address;
            ++count;
        }
    }

    bool contains(const void *address) const
    {
        if (!address || table.empty())
            return false;
        for (std::size_t at = Home(address);; at = (at + 1) & mask) {
            if (table[at] == address)
                return true;
            if (!table[at])
                return false;
        }
    }

    void remove(const void *address)
    {
        if (!contains(address))
            return;
        std::size_t hole = Home(address);
        while (table[hole] != address)
            hole = (hole + 1) & mask;
        // Backward shift: an entry after the hole moves into it unless its home lies
        // cyclically in (hole, entry], where the hole does not cut its probe run.
        for (std::size_t at = (hole + 1) & mask; table[at]; at = (at + 1) & mask) {
            const std::size_t home = Home(table[at]);
            const bool reachable = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
            if (!reachable) {
                table[hole] = table[at];
                hole = at;
            }
        }
        table[hole] = nullptr;
        --count;
    }

    std::size_t size() const { return count; }

private:
    std::size_t Home(const void *address) const
    {
        // Fibonacci hashing of the address without its alignment bits.
        const auto value = std::uint64_t(reinterpret_cast<std::uintptr_t>(address) >> 4);
        return std::size_t((value * 0x9E3779B97F4A7C15ull) >> shift);
    }

    void Grow()
    {
        std::vector<const void *> old(table.size() ? 2 * table.size() : 64, nullptr);
        old.swap(table);
        mask = table.size() - 1;
        shift = 64;
        for (std::size_t size = table.size(); size > 1; size >>= 1)
            --shift;
        count = 0;
        for (const void *address : old) {
            if (address)
                insert(address);
        }
    }

    std::vector<const void *> table;   // null: empty
    std::size_t count = 0;
    std::size_t mask = 0;
    unsigned shift = 64;
};

} // namespace VelmoraQT
