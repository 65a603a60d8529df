#include "resdb/VXResourceKeyTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using Key = cVXPersistResourceKey;

// The table never looks at what a resource pointer points to, so numbers stand in for resources.
cIVXPersistResource* Fake(uintptr_t number) {
    return reinterpret_cast<cIVXPersistResource*>(number * 16 + 16);
}

// Runs random insertions, erasures and look-ups against std::unordered_map. Drawing keys from a small
// pool keeps the table busy with long runs, runs that wrap past the end of the array, and erasures in
// the middle of runs, whose later slots must move back.
void CompareWithMap(uint32_t poolSize, uint32_t steps, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Key> pool;
    for (uint32_t i = 0; i < poolSize; ++i) {
        // Keys that differ in one field only, in every field.
        pool.emplace_back(0x10 + i % 3, 0x7F000000 | (i % 5), i / 15, i % 2);
    }
    cVXResourceKeyTable table;
    std::unordered_map<Key, cIVXPersistResource*, cVXPersistResourceKeyHash> reference;
    for (uint32_t step = 0; step < steps; ++step) {
        const Key& key = pool[random() % pool.size()];
        switch (random() % 3) {
        case 0: {
            cIVXPersistResource* resource = Fake(step);
            const bool added = reference.emplace(key, resource).second;
            ASSERT_EQ(table.Insert(key, resource), added);
            break;
        }
        case 1: {
            auto at = reference.find(key);
            cIVXPersistResource* expected = at == reference.end() ? nullptr : at->second;
            if (at != reference.end()) {
                reference.erase(at);
            }
            ASSERT_EQ(table.Erase(key), expected);
            break;
        }
        default:
            break;
        }
        ASSERT_EQ(table.Size(), reference.size());
        // Every key of the pool answers as the map does (after every step while the pool is small).
        if (poolSize > 200 && step % 50 != 0) {
            continue;
        }
        for (const Key& probe : pool) {
            auto at = reference.find(probe);
            ASSERT_EQ(table.Find(probe), at == reference.end() ? nullptr : at->second) << "step " << step;
        }
    }
    std::unordered_map<Key, cIVXPersistResource*, cVXPersistResourceKeyHash> walked;
    table.ForEach([&](const Key& key, cIVXPersistResource* resource) { walked.emplace(key, resource); });
    EXPECT_EQ(walked, reference);
}

TEST(VXResourceKeyTable, AgreesWithAMapThroughRandomInsertionsAndErasures) {
    const struct {
        uint32_t pool;
        uint32_t steps;
    } kCases[] = {{3, 200}, {20, 2000}, {200, 4000}, {1500, 6000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pool);
        CompareWithMap(c.pool, c.steps, c.pool * 31 + 7);
    }
}

TEST(VXResourceKeyTable, RefusesNullAndPresentKeysAndEmptiesBySwap) {
    cVXResourceKeyTable table;
    EXPECT_EQ(table.Find(Key(1, 2, 3)), nullptr);
    EXPECT_EQ(table.Erase(Key(1, 2, 3)), nullptr);
    EXPECT_FALSE(table.Insert(Key(1, 2, 3), nullptr));
    EXPECT_TRUE(table.Insert(Key(1, 2, 3), Fake(1)));
    EXPECT_FALSE(table.Insert(Key(1, 2, 3), Fake(2)));
    EXPECT_EQ(table.Find(Key(1, 2, 3)), Fake(1));
    EXPECT_EQ(table.Find(Key(1, 2, 3, 1)), nullptr);

    cVXResourceKeyTable detached;
    detached.Swap(table);
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(Key(1, 2, 3)), nullptr);
    EXPECT_EQ(detached.Find(Key(1, 2, 3)), Fake(1));
    EXPECT_TRUE(table.Insert(Key(4, 5, 6), Fake(3)));
    EXPECT_EQ(table.Size(), 1u);
}

// Many thousand keys: the table grows and keeps at most half of its slots in use.
TEST(VXResourceKeyTable, GrowsAndStaysAtMostHalfFull) {
    cVXResourceKeyTable table;
    for (uint32_t i = 0; i < 20000; ++i) {
        ASSERT_TRUE(table.Insert(Key(0x10000 + i % 23, i % 101, i * 2654435761u), Fake(i)));
    }
    EXPECT_EQ(table.Size(), 20000u);
    EXPECT_GE(table.StorageBytes(), 2 * 20000 * sizeof(cVXResourceKeyTable::tSlot));
    EXPECT_LE(table.StorageBytes(), 4 * 20000 * sizeof(cVXResourceKeyTable::tSlot));
    for (uint32_t i = 0; i < 20000; i += 2) {
        ASSERT_EQ(table.Erase(Key(0x10000 + i % 23, i % 101, i * 2654435761u)), Fake(i));
    }
    for (uint32_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(table.Find(Key(0x10000 + i % 23, i % 101, i * 2654435761u)), i % 2 == 0 ? nullptr : Fake(i));
    }
}

} // namespace
