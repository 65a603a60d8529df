/*
 * Checks that looking up a key through the hashed index gives the same position as scanning the
 * list. Each way works on its own copy of one list and appends unknown keys to it, so positions
 * and final lists must agree.
 */
#include "family/charcore/outfits/QVOutfitHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

TEST(QVOutfitHelpers, KeyPositionsAreTheFirstEqualKeyOrANewOne) {
    // Keys that differ in one word only, one listed twice, and enough keys to make the index grow.
    std::vector<Key> asked;
    for (uint32_t i = 0; i < 100; ++i) {
        // Instances repeat every 40 and the last word every 3, so no key repeats before 120: 0
        // gives (0, 1) and 40 gives (0, 0).
        asked.emplace_back(0xEBCF3E27, 0x7F00C001, i % 40, i % 3 == 0 ? 1 : 0);
    }
    asked.emplace_back(0, 0, 0, 0);
    asked.emplace_back(0, 0, 0, 1);
    asked.emplace_back(1, 0, 0, 0);
    const tResourceKeyList listed{Key(5, 5, 5), Key(0xEBCF3E27, 0x7F00C001, 7), Key(5, 5, 5)};

    tResourceKeyList scanned = listed;
    tResourceKeyList hashed = listed;
    cQVKeyIndex index(&hashed);
    for (const Key& key : asked) {
        SCOPED_TRACE(key.instance);
        EXPECT_EQ(index.IndexOf(key), GetKeyIndex(key, &scanned));
    }
    EXPECT_EQ(hashed, scanned);
    EXPECT_EQ(index.IndexOf(Key(5, 5, 5)), 0u) << "a key listed twice keeps its first position";
    EXPECT_EQ(GetKeyIndex(Key(0xEBCF3E27, 0x7F00C001, 7), &scanned), 1u);

    cQVKeyIndex none(nullptr);
    // Without a list the answer is 0.
    EXPECT_EQ(none.IndexOf(Key(1, 2, 3)), 0u);
    EXPECT_EQ(GetKeyIndex(Key(1, 2, 3), nullptr), 0u);
}

} // namespace
