// The Kivo-bin brush on the sample character: the fragments it adds as the slot array grows, the default
// category, and the anim flag of ready slots.

#include "app/core/shared/JQKivoBinBrush.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/shared/tests/JQFragmentTestSupport.h"

namespace {

using namespace nJQFragmentTest;
using nPendra::cFragmentObjects;
using nPendra::cKivoBinBrush;
using nPendra::cSharedResourcesFragment;

// These tests put one outfit into a brush's slots and look at the fragments behind them. cBinBrush
// fixes the constructor arguments and makes Slot public, so a test can reach a fragment directly.
// The fixture supplies the outfit and the helpers. SetSlot creates the fragments, updates carry a
// filled slot to ready, and only then does the anim flag take hold.
class cBinBrush : public cKivoBinBrush {
public:
    cBinBrush() : cKivoBinBrush(64, 64, 2, 2, 0, 0) {}
    using cJQBrush::Slot;
};

using KivoBinBrush = Fragments;

TEST_F(KivoBinBrush, SlotsUpToTheOneSetAreAddedPlainWithoutARootAndSharedWithOne) {
    GiveSkeleton();
    for (bool root : {false, true}) {
        SCOPED_TRACE(root ? "global root" : "no global root");
        cKJAutoRefCount<cBinBrush> brush(new cBinBrush());
        if (root) {
            cKJAutoRefCount<cTransformNode> node(new cTransformNode());
            // The root is set before the first SetSlot, so the fragments that call creates are
            // already of the shared kind.
            brush->SetGlobalRoot(node);
        }
        // Setting index 3 on an empty array grows it to four slots, 0 to 3. Only slot 3 gets the
        // outfit, while 0 to 2 receive fragments that stay empty.
        brush->SetSlot(3, mKivo, cIJQBrush::kCameraSavedKivo, 0xFFFFFFFF);
        ASSERT_EQ(brush->SlotCount(), 4u);
        for (uint32_t slot = 0; slot < 4; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(brush->GetSlotState(slot), slot == 3 ? cIJQBrush::kSlotSetUp : cIJQBrush::kSlotEmpty);
            const bool shared = dynamic_cast<cSharedResourcesFragment*>(brush->Slot(slot)) != nullptr;
            EXPECT_EQ(shared, root);
            EXPECT_EQ(brush->Slot(slot)->Parent(), static_cast<cIJQBrush*>(brush.operator->()));
        }
        auto* filled = static_cast<cFragmentObjects*>(brush->Slot(3));
        EXPECT_EQ(filled->Category(), 1u) << "the catalog's default clothing category";
        EXPECT_EQ(filled->Scene() != nullptr, !root) << "plain fragments have scenes of their own";
        // Updating the empty slots renders nothing and leaves them empty.
        brush->UpdateSlot(1);
        EXPECT_EQ(brush->GetSlotState(1), cIJQBrush::kSlotEmpty);
    }
}

TEST_F(KivoBinBrush, TheAnimFlagIsSetOnlyOnReadySlots) {
    cKJAutoRefCount<cBinBrush> brush(new cBinBrush());
    EXPECT_FALSE(brush->GetSlotAnimActive(0)) << "no slot yet";
    brush->SetSlot(0, mKivo, cIJQBrush::kCameraEntireKivo, 1);
    brush->SetSlotAnim(0, true);
    EXPECT_FALSE(brush->Slot(0)->AnimFlag()) << "the slot is not ready";
    // The states seen are 2 and then 4. After them the slot is ready, so the same SetSlotAnim call
    // that had no effect above now sets the flag.
    EXPECT_EQ(States(brush, 2), (std::vector<int32_t>{2, 4}));
    brush->SetSlotAnim(0, true);
    EXPECT_TRUE(brush->Slot(0)->AnimFlag());
    // Unlike SetSlot, setting the anim flag past the end does not grow the array, so the count
    // stays at 1.
    brush->SetSlotAnim(5, true);
    EXPECT_EQ(brush->SlotCount(), 1u);
    EXPECT_TRUE(brush->GetSlotAnimActive(0));
    EXPECT_FALSE(brush->GetSlotAnimActive(1)) << "past the last slot";
}

TEST_F(KivoBinBrush, AnswersItsOwnInterfaceAndPassesTheOthersOn) {
    cKJAutoRefCount<cBinBrush> brush(new cBinBrush());
    EXPECT_FALSE(brush->GetUseMKRFace());
    void* out = nullptr;
    ASSERT_TRUE(brush->QueryInterface(nPendra::cIKivoBinBrush::kIID, &out));
    EXPECT_EQ(out, static_cast<nPendra::cIKivoBinBrush*>(brush.operator->()));
    // The successful query added a reference to a raw pointer, which has to be given back by hand.
    brush->Release();
    ASSERT_TRUE(brush->QueryInterface(cIJQBrush::kIID, &out));
    EXPECT_EQ(out, static_cast<cIJQBrush*>(brush.operator->()));
    brush->Release();
    EXPECT_FALSE(brush->QueryInterface(0x2C9F935B, &out)) << "the face-operation interface";
}

} // namespace
