#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace nQVMKRCore::nFaceInternal {

// Finds, among points of N coordinates numbered 0, 1, 2, ... in the order they are added, the lowest-numbered
// one that a test accepts, for tests that accept only points closer than `tolerance` in every coordinate.
// Points are kept in cells 2.5 tolerances wide, so a query looks at the cell it falls in and, per axis,
// the one neighbour on the side it lies nearer to; points too large (or not finite) for a cell are always
// looked at. The answer is the point a scan in number order would find first.
template <int N> class cToleranceGrid {
public:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    explicit cToleranceGrid(double tolerance) : mWidth(2.5 * tolerance) {}

    // `number` must be the count of points added so far.
    void Add(size_t number, const std::array<float, N>& point) {
        std::array<int64_t, N> cell{};
        std::array<int64_t, N> side{};
        if (!CellOf(point, cell, side)) {
            mUncelled.push_back(number);
            mNext.push_back(kNone);
            return;
        }
        auto [head, added] = mHeads.try_emplace(Hash(cell), number);
        mNext.push_back(added ? kNone : head->second);
        head->second = number;
    }

    // The lowest number whose point `accepts` takes, or kNone.
    template <typename Accepts> size_t FirstMatch(const std::array<float, N>& point, const Accepts& accepts) const {
        size_t found = kNone;
        std::array<int64_t, N> cell{};
        std::array<int64_t, N> side{};
        if (CellOf(point, cell, side)) {
            for (uint32_t corner = 0; corner < (1u << N); ++corner) {
                std::array<int64_t, N> neighbour = cell;
                for (int axis = 0; axis < N; ++axis) {
                    if ((corner >> axis) & 1u) {
                        neighbour[axis] += side[axis];
                    }
                }
                const auto head = mHeads.find(Hash(neighbour));
                // Each chain runs from the newest point to the oldest.
                for (size_t number = head != mHeads.end() ? head->second : kNone; number != kNone;
                     number = mNext[number]) {
                    if (number < found && accepts(number)) {
                        found = number;
                    }
                }
            }
        }
        for (const size_t number : mUncelled) {
            if (number >= found) {
                break;
            }
            if (accepts(number)) {
                found = number;
                break;
            }
        }
        return found;
    }

private:
    // The cell of the point and, per axis, -1 or 1 for the neighbour nearer to it.
    bool CellOf(const std::array<float, N>& point, std::array<int64_t, N>& cell, std::array<int64_t, N>& side) const {
        constexpr double kLimit = 1.0e9;
        for (int i = 0; i < N; ++i) {
            const double value = point[i];
            if (!(std::fabs(value) < kLimit)) {
                return false;
            }
            const double scaled = value / mWidth;
            const double floor = std::floor(scaled);
            cell[i] = static_cast<int64_t>(floor);
            side[i] = scaled - floor < 0.5 ? -1 : 1;
        }
        return true;
    }

    // Cells are found by hash; a collision only adds points to test, never a wrong answer.
    static uint64_t Hash(const std::array<int64_t, N>& cell) {
        uint64_t hash = 1469598103934665603ULL;
        for (const int64_t part : cell) {
            hash ^= static_cast<uint64_t>(part);
            hash *= 1099511628211ULL;
        }
        return hash ^ (hash >> 29);
    }

    double mWidth;
    // The newest point of each cell, and for every point the next older one of its cell.
    std::unordered_map<uint64_t, size_t> mHeads;
    std::vector<size_t> mNext;
    // In number order.
    std::vector<size_t> mUncelled;
};

} // namespace nQVMKRCore::nFaceInternal
