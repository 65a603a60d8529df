/*
 * Tests the render-state objects and the array that stores states of different kinds one after
 * another in a single buffer. Each state knows its kind and size and can copy itself into memory
 * supplied by the caller, which is what such mixed storage relies on. The array tests use a
 * counting state to prove that each copy is a properly constructed object and is destroyed once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/device/KJGraphic4StateObjectsArray.h"
#include "graphics/device/VXGraphic4StateObjects.h"

using namespace nVXGraphic4;
using nKJGraphic4::cStateObjectsArray;

namespace {

// A state kind that counts its live copies, to show that growth copies and destroys rather than moving
// bytes, and that Flush destroys each object once. It keeps a pointer to itself, which a bytewise move
// would leave pointing at the old storage.
int gLive = 0;
struct cCountedState : cStateBase<cCountedState> {
    // Uses the id of the alpha-test kind, by which the last test tells it from the
    // cAlphaBlendState it replaces.
    cCountedState() : cStateBase(kAlphaTestState), self(this) { ++gLive; }
    // Points self at the new object and does not take the other's pointer, so self == this holds
    // for each properly made copy.
    cCountedState(const cCountedState& other) : cStateBase(other), value(other.value), self(this) { ++gLive; }
    ~cCountedState() override { --gLive; }
    int value = 0;
    const cCountedState* self;
};

} // namespace

TEST(StateObjects, KindsCarryTheirIdSizeAndDefaults) {
    EXPECT_EQ(cRenderTargetsState().KindID(), 0);
    EXPECT_EQ(cScissorTestState().KindID(), 32);
    EXPECT_EQ(cTextureMipFilterState(3).KindID(), 31);
    // The size must be that of the complete derived type, or the next object in a buffer would
    // overlap this one.
    EXPECT_EQ(cFogState().Size(), sizeof(cFogState));
    EXPECT_EQ(cFFTextureMatrixState().Size(), sizeof(cFFTextureMatrixState));
    EXPECT_EQ(cFFMaterial().Size(), sizeof(cFFMaterial));
    EXPECT_EQ(cFFTextureCoordsSourceState(5).source, 5u);
    // The default matrix has 1 on this diagonal element and 0 beside it, as an identity matrix
    // does.
    EXPECT_EQ(cFFTextureMatrixState().matrix(2, 2), 1.0f);
    EXPECT_EQ(cFFTextureMatrixState().matrix(2, 1), 0.0f);
    EXPECT_EQ(cAlphaBlendState().source, 1);
    EXPECT_EQ(cDepthTestFunction().comparison, 3);
    EXPECT_EQ(cStencilState().writeMask, 0xFFFFFFFFu);
    EXPECT_EQ(cFFLight().direction[2], -1.0f);
}

TEST(StateObjects, CopyToBuildsAnEqualObjectAndNullDoesNothing) {
    cTextureFilterState filter(7);
    filter.magnification = 1;
    filter.maxAnisotropy = 4;
    // Raw bytes have no alignment of their own beyond 1, so it is set here for the object built in
    // them.
    alignas(16) unsigned char storage[sizeof(cTextureFilterState)];
    filter.CopyTo(storage);
    auto* copy = reinterpret_cast<cTextureFilterState*>(storage);
    EXPECT_EQ(copy->KindID(), kTextureFilterState);
    EXPECT_EQ(copy->Size(), filter.Size());
    EXPECT_EQ(copy->sampler, 7u);
    EXPECT_EQ(copy->magnification, 1);
    EXPECT_EQ(copy->maxAnisotropy, 4u);
    // The object was built in plain bytes, so no destructor runs by itself and it is called by
    // hand.
    copy->~cTextureFilterState();
    filter.CopyTo(nullptr);
}

TEST(StateObjects, TwoArgBlend) {
    // The arguments are the stage, then operation and two arguments for colour, then the same
    // three for alpha. The fields this form does not take stay 0, as checked at the end.
    const cTextureBlendState blend = cTextureBlendState::TwoArgBlend(1, 3, 2, 3, 3, 2, 3);
    EXPECT_EQ(blend.stage, 1u);
    EXPECT_EQ(blend.KindID(), kTextureBlendState);
    EXPECT_EQ(blend.colorOp, 3);
    EXPECT_EQ(blend.colorArg1, 2);
    EXPECT_EQ(blend.colorArg2, 3);
    EXPECT_EQ(blend.alphaOp, 3);
    EXPECT_EQ(blend.alphaArg1, 2);
    EXPECT_EQ(blend.alphaArg2, 3);
    EXPECT_EQ(blend.resultArg, 0);
    EXPECT_EQ(blend.colorArg0, 0);
    EXPECT_EQ(blend.alphaArg0, 0);
}

TEST(StateObjectsArray, ObjectsLieBackToBackAtTheirOffsets) {
    cStateObjectsArray array;
    cAlphaTestState test; // 16 bytes
    cStencilFunctionState stencil; // 24 bytes
    // The offsets below rest on these sizes: the second object starts at 16 and the storage ends
    // at 16 + 24 = 40.
    ASSERT_EQ(sizeof(cAlphaTestState), 16u);
    ASSERT_EQ(sizeof(cStencilFunctionState), 24u);
    stencil.reference = 9;
    array.PushStateObject(test);
    array.PushStateObject(stencil);
    EXPECT_EQ(array.Offset(0), 0u);
    EXPECT_EQ(array.Offset(1), 16u);
    EXPECT_EQ(array.StorageSize(), 40u);
    EXPECT_EQ(array.StateObject(1).KindID(), kStencilFunctionState);
    // The cast is valid because the kind was checked on the line before.
    EXPECT_EQ(static_cast<const cStencilFunctionState&>(array.StateObject(1)).reference, 9u);
}

TEST(StateObjectsArray, GrowthCopiesObjectsAndFlushDestroysEachOnce) {
    gLive = 0;
    {
        cStateObjectsArray array;
        cCountedState state;
        for (int i = 0; i < 100; ++i) {
            state.value = i;
            array.PushStateObject(state);
        }
        // 100 objects in the array and the local one. Copies left behind in outgrown storage would
        // raise the number.
        EXPECT_EQ(gLive, 101);
        for (uint32_t i = 0; i < array.NumStateObjects(); ++i) {
            const auto& held = static_cast<const cCountedState&>(array.StateObject(i));
            EXPECT_EQ(held.value, static_cast<int>(i));
            // Fails if growth moved the bytes, since self would still point into the old storage.
            EXPECT_EQ(held.self, &held);
        }
        array.Flush();
        EXPECT_EQ(gLive, 1);
        EXPECT_EQ(array.NumStateObjects(), 0u);
        // The array is usable again after Flush, and this object is left for the array's
        // destructor, without which the final count would not be 0.
        array.PushStateObject(state);
    }
    EXPECT_EQ(gLive, 0);
}

TEST(StateObjectsArray, CopiesAreIndependent) {
    gLive = 0;
    cStateObjectsArray array;
    cCountedState state;
    state.value = 5;
    array.PushStateObject(state);
    cStateObjectsArray copy(array);
    // Self-assignment must not empty the array before copying from it.
    array = array;
    EXPECT_EQ(array.NumStateObjects(), 1u);
    const auto& original = static_cast<const cCountedState&>(array.StateObject(0));
    const auto& copied = static_cast<const cCountedState&>(copy.StateObject(0));
    EXPECT_NE(&original, &copied);
    EXPECT_EQ(copied.value, 5);
    EXPECT_EQ(copied.self, &copied);
    cStateObjectsArray assigned;
    // Gives the target a state of another kind, so the assignment has old contents to replace.
    assigned.PushStateObject(cAlphaBlendState());
    assigned = copy;
    EXPECT_EQ(assigned.NumStateObjects(), 1u);
    EXPECT_EQ(assigned.StateObject(0).KindID(), kAlphaTestState);
    // One local object and one in each of the three arrays.
    EXPECT_EQ(gLive, 4);
}
