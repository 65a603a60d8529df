#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace nQVMKRCore::nFaceInternal {

// Finds, among numbered points of N coordinates, the lowest-numbered one that a test accepts, for tests that
// accept only points closer than `cell` in every coordinate. Points are kept in cells of that size, so only
// the cells around a query are looked at; points too large (or not finite) for a cell are always looked at.
// The answer is the point a scan in number order would find first.
template <int N> class cToleranceGrid {
public:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    explicit cToleranceGrid(double cell) : mCell(cell) {}

    // Points must be added in increasing number order.
    void Add(size_t number, const std::array<float, N>& point) {
        std::array<int64_t, N> cell{};
        if (CellOf(point, cell)) {
            mCells[Hash(cell)].push_back(number);
        } else {
            mUncelled.push_back(number);
        }
    }

    // The lowest number whose point `accepts` takes, or kNone.
    template <typename Accepts> size_t FirstMatch(const std::array<float, N>& point, const Accepts& accepts) const {
        size_t found = kNone;
        std::array<int64_t, N> cell{};
        if (CellOf(point, cell)) {
            std::array<int64_t, N> around{};
            Visit(cell, around, 0, [&](const std::array<int64_t, N>& neighbour) {
                const auto bucket = mCells.find(Hash(neighbour));
                if (bucket == mCells.end()) {
                    return;
                }
                for (const size_t number : bucket->second) {
                    if (number >= found) {
                        break;
                    }
                    if (accepts(number)) {
                        found = number;
                        break;
                    }
                }
            });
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
    bool CellOf(const std::array<float, N>& point, std::array<int64_t, N>& cell) const {
        constexpr double kLimit = 1.0e9;
        for (int i = 0; i < N; ++i) {
            const double value = point[i];
            if (!(std::fabs(value) < kLimit)) {
                return false;
            }
            cell[i] = static_cast<int64_t>(std::floor(value / mCell));
        }
        return true;
    }

    template <typename Use>
    static void Visit(const std::array<int64_t, N>& centre, std::array<int64_t, N>& around, int axis, const Use& use) {
        if (axis == N) {
            use(around);
            return;
        }
        for (int64_t d = -1; d <= 1; ++d) {
            around[axis] = centre[axis] + d;
            Visit(centre, around, axis + 1, use);
        }
    }

    // Cells are found by hash; a collision only adds points to test, never a wrong answer.
    static uint64_t Hash(const std::array<int64_t, N>& cell) {
        uint64_t hash = 1469598103934665603ULL;
        for (const int64_t part : cell) {
            hash ^= static_cast<uint64_t>(part);
            hash *= 1099511628211ULL;
        }
        return hash;
    }

    double mCell;
    // Each list is in number order.
    std::unordered_map<uint64_t, std::vector<size_t>> mCells;
    std::vector<size_t> mUncelled;
};

} // namespace nQVMKRCore::nFaceInternal
