#pragma once

// The rows of a node: for each row (in the sorter's order) the position of its child in the
// node's `children`, with the inverse (the row of each child position) built when first
// asked for. Costs one pointer until the node has a row: most nodes are files.
//
// Removing or inserting many runs of rows one by one would move the rest of the list each
// time (quadratic on a large folder). A batch goes from the last run to the first and keeps
// a gap: RemoveRun leaves one where its rows were, InsertRun fills the one OpenInsertGap
// made at the end. Each run moves only the rows between it and the previous run, so a whole
// batch moves every row at most once. While the gap is open the list reads as if it were
// closed (a view may ask for rows between two runs); CloseGap ends a removal, and the last
// InsertRun fills the gap up.
//
//   cells:  [ 0 .. gapBegin ) [ gap ] [ gapBegin + gapSize .. end )
//   row r:  cells[r] when r < gapBegin, else cells[r + gapSize]

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace VelmoraQT {

class VisibleRows
{
public:
    std::size_t size() const { return d ? d->cells.size() - d->gapSize : 0; }
    bool empty() const { return size() == 0; }

    // The child position shown at row `entry` (ascending order).
    int operator[](std::size_t entry) const { return d->cells[Cell(entry)]; }
    int back() const { return (*this)[size() - 1]; }

    // The row (ascending) of child `position`, -1 when that child has none. O(1) once the
    // inverse is built; building it is O(children), after a change of the list.
    int EntryOf(int position, std::size_t childCount) const
    {
        if (!d || position < 0 || std::size_t(position) >= childCount)
            return -1;
        if (!d->inverseValid) {
            d->inverse.assign(childCount, -1);
            for (std::size_t cell = 0; cell < d->cells.size(); ++cell) {
                if (!InGap(cell))
                    d->inverse[std::size_t(d->cells[cell])] = int(cell);
            }
            d->inverseValid = true;
        }
        const int cell = d->inverse[std::size_t(position)];
        return cell < 0 ? -1 : int(std::size_t(cell) < d->gapBegin ? std::size_t(cell) : std::size_t(cell) - d->gapSize);
    }

    void Assign(std::vector<int> &&positions)
    {
        if (positions.empty()) {
            d.reset();
            return;
        }
        Data().cells = std::move(positions);
        d->gapBegin = d->gapSize = 0;
        d->inverseValid = false;
    }

    // Takes rows [first, first + count) out. Runs go from the last to the first: the run
    // must lie before every run taken since the last CloseGap. O(rows between this run and
    // the previous one).
    void RemoveRun(std::size_t first, std::size_t count)
    {
        auto &cells = d->cells;
        if (d->gapSize == 0)
            d->gapBegin = cells.size();
        Q_ASSERT(first + count <= d->gapBegin);
        if (d->inverseValid) {
            for (std::size_t cell = first; cell < first + count; ++cell)
                d->inverse[std::size_t(cells[cell])] = -1;
        }
        // The rows between the run and the gap move up against the gap's far end.
        const std::size_t moveBegin = first + count, moveEnd = d->gapBegin, shift = d->gapSize + count;
        std::move_backward(cells.begin() + std::ptrdiff_t(moveBegin), cells.begin() + std::ptrdiff_t(moveEnd),
                           cells.begin() + std::ptrdiff_t(moveEnd + d->gapSize));
        if (d->inverseValid) {
            for (std::size_t cell = moveBegin + d->gapSize; cell < moveEnd + d->gapSize; ++cell)
                d->inverse[std::size_t(cells[cell])] = int(cell);
        }
        d->gapBegin = first;
        d->gapSize = shift;
    }

    // Makes room for `extra` rows at the end, for InsertRun. Not while a gap is open.
    void OpenInsertGap(std::size_t extra)
    {
        Q_ASSERT(!d || d->gapSize == 0);
        auto &cells = Data().cells;
        d->gapBegin = cells.size();
        d->gapSize = extra;
        cells.resize(cells.size() + extra);
    }

    // Puts `count` positions before row `entry`. Runs go from the last to the first: `entry`
    // must not lie after a run put since OpenInsertGap. O(rows between this run and the
    // previous one).
    void InsertRun(std::size_t entry, const int *first, std::size_t count)
    {
        auto &cells = d->cells;
        Q_ASSERT(entry <= d->gapBegin && count <= d->gapSize);
        // The rows from `entry` to the gap move to the gap's far end; the run goes before them.
        const std::size_t moveBegin = entry, moveEnd = d->gapBegin, shift = d->gapSize;
        std::move_backward(cells.begin() + std::ptrdiff_t(moveBegin), cells.begin() + std::ptrdiff_t(moveEnd),
                           cells.begin() + std::ptrdiff_t(moveEnd + shift));
        const std::size_t runBegin = entry + shift - count;
        std::copy(first, first + count, cells.begin() + std::ptrdiff_t(runBegin));
        if (d->inverseValid) {
            for (std::size_t cell = runBegin; cell < moveEnd + shift; ++cell) {
                const auto position = std::size_t(cells[cell]);
                if (position >= d->inverse.size())
                    d->inverse.resize(position + 1, -1);
                d->inverse[position] = int(cell);
            }
        }
        d->gapBegin = entry;
        d->gapSize = shift - count;
        if (d->gapSize == 0)
            d->gapBegin = 0;
    }

    // Ends a batch of RemoveRun: O(rows after the gap).
    void CloseGap()
    {
        if (!d || d->gapSize == 0)
            return;
        auto &cells = d->cells;
        const auto begin = cells.begin() + std::ptrdiff_t(d->gapBegin);
        cells.erase(begin, begin + std::ptrdiff_t(d->gapSize));
        if (d->inverseValid) {
            for (std::size_t cell = d->gapBegin; cell < cells.size(); ++cell)
                d->inverse[std::size_t(cells[cell])] = int(cell);
        }
        d->gapBegin = d->gapSize = 0;
        if (cells.empty())
            d.reset();
    }

    // Rewrites every child position (after `children` changed), and drops the inverse. Not
    // while a gap is open. `map` gives the new position of an old one.
    template <typename Map>
    void RemapPositions(Map map)
    {
        if (!d)
            return;
        Q_ASSERT(d->gapSize == 0);
        for (int &position : d->cells)
            position = map(position);
        d->inverseValid = false;
    }

    // The inverse must be rebuilt: `children` changed size or order.
    void ForgetInverse() const
    {
        if (d)
            d->inverseValid = false;
    }

    bool GapOpen() const { return d && d->gapSize != 0; }

private:
    struct Storage
    {
        std::vector<int> cells;
        std::vector<int> inverse;   // child position -> cell, -1 for a child without a row
        std::size_t gapBegin = 0;
        std::size_t gapSize = 0;
        bool inverseValid = false;
    };

    Storage &Data()
    {
        if (!d)
            d = std::make_unique<Storage>();
        return *d;
    }
    std::size_t Cell(std::size_t entry) const { return entry < d->gapBegin ? entry : entry + d->gapSize; }
    bool InGap(std::size_t cell) const { return cell >= d->gapBegin && cell < d->gapBegin + d->gapSize; }

    // The inverse in it is a cache that const lookups fill.
    std::unique_ptr<Storage> d;
};

} // namespace VelmoraQT
