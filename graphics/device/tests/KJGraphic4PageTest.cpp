/*
 * Tests a page that hands out rectangles by cutting itself into a binary tree of nodes.
 * AllocateRect returns the index of the leaf it gives away, or -1 when nothing fits, and FreeRect
 * takes that index back and merges free neighbours. Initialize has to come first, since it creates
 * the root that gets split. The last test compares the page with a simple record of live
 * rectangles over random runs.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "graphics/device/KJGraphic4Page.h"

using nKJGraphic4::cPage;

TEST(Page, WholePageTakesTheRoot) {
    cPage page;
    page.Initialize(256, 256);
    // An exact fit needs no cut, so the root itself, index 0, is given out.
    EXPECT_EQ(page.AllocateRect(256, 256), 0);
    EXPECT_EQ(page.AllocateRect(1, 1), -1);
    EXPECT_EQ(page.FreeArea(), 0);
}

TEST(Page, SplitsThenMergesBackToTheRoot) {
    cPage page;
    page.Initialize(256, 256);
    const int32_t index = page.AllocateRect(64, 32);
    ASSERT_NE(index, -1);
    // Two cuts add two nodes each to the root: first the page into 256 x 32 and 256 x 224, then
    // the strip into 64 x 32 and 192 x 32.
    EXPECT_EQ(page.Nodes().size(), 5u);
    const cPage::cNode& node = page.Nodes()[index];
    EXPECT_EQ(node.left, 0u);
    EXPECT_EQ(node.top, 0u);
    EXPECT_EQ(node.right, 64u);
    EXPECT_EQ(node.bottom, 32u);
    // Root cut horizontally into 256 × 32 and 256 × 224.
    const cPage::cNode& second = page.Nodes()[page.Nodes()[0].second];
    EXPECT_EQ(second.top, 32u);
    EXPECT_EQ(second.right - second.left, 256u);
    EXPECT_EQ(page.NumAllocated(), 1);

    // The merge climbs the tree: 64 x 32 joins its free sibling to form the 256 x 32 strip, which
    // joins the 256 x 224 part to form the root.
    page.FreeRect(index);
    EXPECT_TRUE(page.Nodes()[0].IsLeaf());
    EXPECT_EQ(page.FreeArea(), 256 * 256);
    EXPECT_EQ(page.NumAllocated(), 0);
    // Merged nodes stay in storage and their four indices wait for reuse; the root keeps its own.
    EXPECT_EQ(page.FreeIndices().size(), 4u);
    // The most recently freed index is reused first.
    const uint32_t last = page.FreeIndices().back();
    ASSERT_NE(page.AllocateRect(8, 8), -1);
    EXPECT_EQ(static_cast<uint32_t>(page.Nodes()[0].first), last);
    // The 8 x 8 request also needs two cuts, so the four waiting indices cover it and the storage
    // does not grow.
    EXPECT_EQ(page.Nodes().size(), 5u);
}

TEST(Page, SideBySideHalves) {
    cPage page;
    page.Initialize(256, 256);
    // The full height is used, so one vertical cut is enough, and the second request fits the
    // other half exactly.
    const int32_t left = page.AllocateRect(128, 256);
    const int32_t right = page.AllocateRect(128, 256);
    ASSERT_NE(left, -1);
    ASSERT_NE(right, -1);
    EXPECT_EQ(page.Nodes()[right].left, 128u);
    // The sibling is still in use, so the halves cannot merge and only 128 * 256 = 32768 becomes
    // free.
    page.FreeRect(left);
    EXPECT_EQ(page.FreeArea(), 32768);
    EXPECT_EQ(page.Nodes()[right].used, 1);
}

TEST(Page, FreeingAnythingButAUsedLeafChangesNothing) {
    cPage page;
    page.Initialize(256, 256);
    const int32_t index = page.AllocateRect(64, 32);
    const auto nodes = page.Nodes().size();
    // -1 is what a failed AllocateRect returns and 99 lies past the nodes. 0 is the split root,
    // and the last entry is whichever of 3 and 4 was not given out.
    for (int32_t bad : {-1, 0, 1, 99, index == 4 ? 3 : 4}) {
        page.FreeRect(bad);
        EXPECT_EQ(page.NumAllocated(), 1) << bad;
        EXPECT_EQ(page.FreeArea(), 256 * 256 - 64 * 32) << bad;
        EXPECT_EQ(page.Nodes().size(), nodes);
    }
    page.FreeRect(index);
    page.FreeRect(index); // a second free of the same rectangle
    EXPECT_EQ(page.NumAllocated(), 0);
    EXPECT_EQ(page.FreeArea(), 256 * 256);
}

TEST(Page, InitializeEmptiesThePageFirst) {
    cPage page;
    page.Initialize(64, 64);
    page.AllocateRect(16, 16);
    // The 16 x 16 rectangle is still allocated here, so this call has to discard the old tree and
    // its counts.
    page.Initialize(128, 128);
    EXPECT_EQ(page.Nodes().size(), 1u);
    EXPECT_EQ(page.NumAllocated(), 0);
    EXPECT_EQ(page.FreeArea(), 128 * 128);
    EXPECT_EQ(page.AllocateRect(128, 128), 0);
    page.Shutdown();
    EXPECT_TRUE(page.Nodes().empty());
    // With no root left after Shutdown, a request finds nothing to split and fails.
    EXPECT_EQ(page.AllocateRect(1, 1), -1);
}

TEST(Page, RandomRunsKeepTheFreeAreaAndNoOverlap) {
    // The fixed seed makes a failing run repeat exactly.
    std::mt19937 random(1234);
    for (int run = 0; run < 20; ++run) {
        cPage page;
        page.Initialize(512, 256);
        // Maps the index of each live rectangle to its area, as the model the page is checked
        // against.
        std::map<int32_t, int64_t> live;
        for (int step = 0; step < 400; ++step) {
            if (!live.empty() && random() % 3 == 0) {
                auto victim = live.begin();
                std::advance(victim, random() % live.size());
                page.FreeRect(victim->first);
                live.erase(victim);
            } else {
                const uint32_t w = 1 + random() % 64;
                const uint32_t h = 1 + random() % 64;
                const int32_t index = page.AllocateRect(w, h);
                // A crowded page may refuse a request; that is no error, and the totals below must
                // then be unchanged.
                if (index != -1) {
                    // An index still in use must not be handed out a second time.
                    ASSERT_EQ(live.count(index), 0u);
                    live[index] = int64_t{w} * h;
                }
            }
            int64_t used = 0;
            for (const auto& entry : live) {
                used += entry.second;
            }
            ASSERT_EQ(page.FreeArea(), 512 * 256 - used);
            ASSERT_EQ(page.NumAllocated(), static_cast<int32_t>(live.size()));
        }
        // No two live rectangles overlap, and each lies on the page.
        for (auto a = live.begin(); a != live.end(); ++a) {
            const auto& na = page.Nodes()[a->first];
            EXPECT_LE(na.right, 512u);
            EXPECT_LE(na.bottom, 256u);
            for (auto b = std::next(a); b != live.end(); ++b) {
                const auto& nb = page.Nodes()[b->first];
                // Right and bottom edges are exclusive, so rectangles that only touch pass. Two
                // rectangles are apart when at least one of the four comparisons holds.
                EXPECT_TRUE(na.right <= nb.left || nb.right <= na.left || na.bottom <= nb.top || nb.bottom <= na.top);
            }
        }
    }
}
