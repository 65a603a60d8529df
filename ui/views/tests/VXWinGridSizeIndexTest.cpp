/*
 * Runs a size index and a plain std::map through the same random inserts, overwrites and erasures,
 * then demands equal counts and equal sums over half-open ranges. The map is added up entry by
 * entry and so serves as the slow reference. The generator has a fixed seed, which makes a failing
 * step repeat on the next run.
 */
#include "ui/views/internal/VXWinGridSizeIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

// The sum and count of a plain map's entries from `first` up to, not including, `end`.
void ModelSum(const std::map<int32_t, int32_t>& model, int64_t first, int64_t end, int64_t& sum,
              int64_t& count) {
    sum = 0;
    count = 0;
    for (const auto& [index, size] : model) {
        if (index >= first && index < end) {
            sum += size;
            ++count;
        }
    }
}

TEST(VXWinGridSizeIndex, SumsRunsOfIndexesAsAPlainMapDoes) {
    cVXWinGridSizeIndex index;
    std::map<int32_t, int32_t> model;
    std::mt19937 random(7);
    // Indexes bunched near 0 and spread to both ends of 32 bits.
    auto pick = [&]() -> int32_t {
        // A third of the picks fall in -100 to 99, so that indexes repeat and Set and Erase meet
        // entries that already exist.
        switch (random() % 3) {
        case 0:
            return int32_t(random() % 200) - 100;
        case 1:
            return int32_t(random());
        default:
            return random() % 2 ? INT32_MAX - int32_t(random() % 4) : INT32_MIN + int32_t(random() % 4);
        }
    };
    for (int step = 0; step < 4000; ++step) {
        const int32_t at = pick();
        if (random() % 4 == 0) {
            index.Erase(at);
            model.erase(at);
        } else {
            const int32_t size = int32_t(random() % 32768);
            index.Set(at, size);
            model[at] = size;
        }
        if (step % 40 != 0) {
            continue;
        }
        SCOPED_TRACE(step);
        ASSERT_EQ(index.Count(), int64_t(model.size()));
        for (int query = 0; query < 20; ++query) {
            int64_t first = pick();
            // An exclusive end of INT32_MAX + 1 is the one way to include the last index, hence
            // the 64-bit bounds.
            int64_t end = query == 0 ? int64_t(INT32_MAX) + 1 : pick();
            if (end < first) {
                std::swap(first, end);
            }
            // Starting at -1 shows that Sum writes both results even for an empty range.
            int64_t sum = -1;
            int64_t count = -1;
            int64_t modelSum = 0;
            int64_t modelCount = 0;
            index.Sum(first, end, sum, count);
            ModelSum(model, first, end, modelSum, modelCount);
            EXPECT_EQ(sum, modelSum);
            EXPECT_EQ(count, modelCount);
        }
    }
    index.Clear();
    int64_t sum = -1;
    int64_t count = -1;
    index.Sum(INT32_MIN, int64_t(INT32_MAX) + 1, sum, count);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(count, 0);
}

} // namespace
