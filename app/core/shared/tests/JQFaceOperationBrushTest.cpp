// The face-operation brush on the sample character: its slots need the brush's global root, take an
// archetype or overlays, and a slot that ClearSlot filled gets a face-operation fragment when set.

#include "app/core/shared/JQFaceOperationBrush.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/shared/tests/JQFragmentTestSupport.h"

namespace {

using namespace nJQFragmentTest;
using nPendra::cFaceOperationBrush;
using nPendra::cFaceOpFragment;

// Drives a face-operation brush through its slot setters and reads back the fragment and the state
// of its slots. The derived class makes Slot public, and Face gives null for a fragment of another
// type, which is how the tests tell plain fragments from face-operation ones. The global root that
// BrushWithRoot sets, or leaves out, decides whether a slot gets past state 0. Tests that fill a
// slot call GiveSkeleton first, since shared slots expect a character that already has its
// skeleton.
class cFaceBrush : public cFaceOperationBrush {
public:
    cFaceBrush() : cFaceOperationBrush(64, 64, 1, 1, 0, 0) {}
    using cJQBrush::Slot;
    cFaceOpFragment* Face(uint32_t slot) const { return dynamic_cast<cFaceOpFragment*>(Slot(slot)); }
};

using FaceOperationBrush = Fragments;

cKJAutoRefCount<cFaceBrush> BrushWithRoot(bool root) {
    cKJAutoRefCount<cFaceBrush> brush(new cFaceBrush());
    if (root) {
        cKJAutoRefCount<cTransformNode> node(new cTransformNode());
        // The local reference to the node ends with this block, so from here on the root lives
        // through what the brush holds.
        brush->SetGlobalRoot(node);
    }
    return brush;
}

TEST_F(FaceOperationBrush, FaceSlotsAreBuiltOnlyOnTheGlobalRoot) {
    GiveSkeleton();
    cQVLID archetype;
    archetype.FromString("7f00c001-0000-0000-0000-000000000025");
    struct Case {
        const char* name;
        bool root;
        bool overlays;
        // The first entry is the state right after the setter, the other two follow one update
        // each.
        std::vector<int32_t> states;
    };
    const std::vector<Case> cases = {
        {"archetype with a root", true, false, {1, 2, 4}},
        {"overlays with a root", true, true, {1, 2, 4}},
        {"archetype without a root", false, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cFaceBrush> brush = BrushWithRoot(c.root);
        if (c.overlays) {
            brush->SetSlotOverlays(0, mKivo, {archetype}, cIJQBrush::kCameraFaceFullFace);
        } else {
            brush->SetSlotArchetype(0, mKivo, archetype, "eyes", cIJQBrush::kCameraFaceFullFace);
        }
        // This holds without a root as well: the fragment and its operation type are in place
        // although the state stays 0.
        ASSERT_NE(brush->Face(0), nullptr);
        EXPECT_EQ(brush->Face(0)->OpType(),
                  c.overlays ? cFaceOpFragment::kOverlays : cFaceOpFragment::kArchetype);
        std::vector<int32_t> states{brush->GetSlotState(0)};
        for (int32_t state : States(brush, 2)) {
            states.push_back(state);
        }
        EXPECT_EQ(states, c.states);
    }
}

TEST_F(FaceOperationBrush, AClearedSlotTakesAFaceOperationFragmentWhenSet) {
    GiveSkeleton();
    cKJAutoRefCount<cFaceBrush> brush = BrushWithRoot(true);
    // The brush has no slots yet, so clearing slot 2 creates slots 0 to 2, hence the count of 3.
    brush->ClearSlot(2);
    ASSERT_EQ(brush->SlotCount(), 3u);
    for (uint32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(brush->GetSlotState(slot), cIJQBrush::kSlotEmpty);
        EXPECT_EQ(brush->Face(slot), nullptr) << "ClearSlot adds plain fragments";
    }
    cQVLID overlay;
    overlay.FromString("7f00c001-0000-0000-0000-000000000014");
    // A middle slot is set so that both mistakes would show: appending a fragment would raise the
    // count, and touching a neighbour would give slot 0 a face fragment.
    brush->SetSlotOverlays(1, mKivo, {overlay}, cIJQBrush::kCameraFaceFullFace);
    ASSERT_NE(brush->Face(1), nullptr);
    EXPECT_EQ(brush->SlotCount(), 3u);
    EXPECT_EQ(brush->Face(1)->Parent(), static_cast<cIJQBrush*>(brush.operator->()));
    EXPECT_EQ(brush->GetSlotState(1), cIJQBrush::kSlotSetUp);
    EXPECT_EQ(brush->Face(0), nullptr);
}

TEST_F(FaceOperationBrush, BuildsFacesThroughTheFaceSystemAndAnswersItsInterface) {
    cKJAutoRefCount<cFaceBrush> brush(new cFaceBrush());
    EXPECT_TRUE(brush->GetUseMKRFace());
    void* out = nullptr;
    // ASSERT and not EXPECT, because the Release that follows balances the reference a successful
    // query adds; after a failed query it would drop the test's own reference.
    ASSERT_TRUE(brush->QueryInterface(nPendra::cIFaceOperationBrush::kIID, &out));
    EXPECT_EQ(out, static_cast<nPendra::cIFaceOperationBrush*>(brush.operator->()));
    brush->Release();
    ASSERT_TRUE(brush->QueryInterface(cIJQBrush::kIID, &out));
    brush->Release();
    // No Release here, as a refused query adds no reference.
    EXPECT_FALSE(brush->QueryInterface(0x8C9F92B5, &out)) << "the Kivo-bin interface";
}

} // namespace
