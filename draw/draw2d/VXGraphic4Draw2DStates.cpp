/*
 * Records the device states that 2D drawing starts from as reusable state blocks: a default, one
 * per blit mode and an engine base. Each recording takes the same path:
 * SetDefaultStateForBrushInit puts the live device into a known base, a few settings go on top,
 * and CaptureState stores the result in a member block. MakeStateBlocks keeps default and blit
 * blocks that are still initialized, so a repeated call records just what is missing besides the
 * engine base. Recording goes through the device's current state and leaves it changed.
 */
#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"

// The Draw2D object's recorded device states.
namespace nVXGraphic4 {
namespace {

// Goes to both the reset and the captures, so a block covers the same categories that were put
// back to defaults before it was recorded.
constexpr uint32_t kCategories = 3;
// Zero-based codes of the device layer.
constexpr uint8_t kBlendZero = 0;
constexpr uint8_t kBlendOne = 1;
constexpr uint8_t kBlendSourceAlpha = 4;
constexpr uint8_t kBlendInverseSourceAlpha = 5;
constexpr uint8_t kCompareGreater = 4;
constexpr uint8_t kCompareGreaterEqual = 6;
constexpr uint8_t kAddressWrap = 0;
constexpr uint8_t kAddressClamp = 2;
constexpr uint8_t kFilterPoint = 0;
constexpr uint8_t kFilterLinear = 1;
constexpr uint8_t kSelectArg1 = 1;
constexpr uint8_t kModulate = 3;
constexpr uint8_t kArgTexture = 2;
constexpr uint8_t kArgFactor = 5;

void Blending(cIDeviceState& state, bool on, uint8_t source, uint8_t destination) {
    cAlphaBlendState blend;
    blend.enabled = on;
    blend.source = source;
    blend.destination = destination;
    state.SetStateObject(blend);
}

// A negative comparison leaves the function as the base state has it; hence the signed parameter,
// wider than the stored uint8_t.
void AlphaTest(cIDeviceState& state, bool on, uint8_t reference, int32_t comparison) {
    cAlphaTestState test;
    test.enabled = on;
    test.reference = reference;
    state.SetStateObject(test);
    if (comparison >= 0) {
        cAlphaTestFunction function;
        function.comparison = static_cast<uint8_t>(comparison);
        state.SetStateObject(function);
    }
}

void Filter(cIDeviceState& state, uint8_t filter) {
    cTextureFilterState filtering(0);
    filtering.magnification = filter;
    filtering.minification = filter;
    filtering.maxAnisotropy = 1;
    state.SetStateObject(filtering);
}

// A block can exist without being initialized; MakeStateBlocks then treats it like a missing one.
bool Usable(cIStateBlock* block) { return block != nullptr && block->IsInitialized(); }

// Takes the pointer by reference and nulls it, so a second release does nothing and CaptureState
// gets an empty slot.
void ReleaseBlock(cIStateBlock*& block) {
    if (block != nullptr) {
        block->Release();
        block = nullptr;
    }
}

} // namespace

void cDraw2D::SetDefaultStateForBrushInit() {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state == nullptr) {
        return;
    }
    // Has to come first: a reset after the settings below would undo them.
    state->ResetToDefaultState(kCategories);
    cDepthTestState depth;
    depth.test = false;
    depth.write = false;
    state->SetStateObject(depth);
    cCullModeState cull;
    cull.mode = 0;
    state->SetStateObject(cull);
    // With a source alpha of 0.25 a pixel becomes a quarter new colour and three quarters old.
    Blending(*state, true, kBlendSourceAlpha, kBlendInverseSourceAlpha);
    state->SetVertexProgram(mVertexProgram);
    state->SetVertexDeclaration(mDeclaration);
    state->SetVertexComponentArray(0, mVertexArray, kVertexSize, 0);
    state->SetVertexIndexArray(mIndexArray);
}

void cDraw2D::MakeStateBlocks() {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state == nullptr) {
        return;
    }
    if (!Usable(mDefaultBlock)) {
        ReleaseBlock(mDefaultBlock);
        SetDefaultStateForBrushInit();
        state->CaptureState(kCategories, &mDefaultBlock);
    }
    // The mode doubles as the array index, so the blit mode values must stay contiguous and within
    // mBlitBlocks.
    for (uint32_t mode = kBlitOpaque; mode <= kBlitPremultiplied; ++mode) {
        if (Usable(mBlitBlocks[mode])) {
            continue;
        }
        ReleaseBlock(mBlitBlocks[mode]);
        // Back to the base for each mode, so that nothing carries over from the one recorded
        // before.
        SetDefaultStateForBrushInit();
        cTextureAddressingState addressing(0);
        // Clamping keeps linear filtering at an image's border from mixing in texels of the
        // opposite edge.
        addressing.u = kAddressClamp;
        addressing.v = kAddressClamp;
        addressing.w = kAddressWrap;
        state->SetStateObject(addressing);
        Filter(*state, kFilterLinear);
        cTextureMipFilterState mip(0);
        mip.filter = 0;
        state->SetStateObject(mip);
        switch (mode) {
        case kBlitOpaque:
            Blending(*state, false, kBlendOne, kBlendZero);
            AlphaTest(*state, false, 0, -1);
            state->SetStateObject(cTextureBlendState::TwoArgBlend(0, kSelectArg1, kArgTexture, kArgTexture, kSelectArg1,
                                                                  kArgTexture, kArgTexture));
            break;
        case kBlitAlphaTest:
            Blending(*state, false, kBlendOne, kBlendZero);
            // Alpha 128 is drawn and 127 is dropped; without blending, a pixel is kept whole or
            // not at all.
            AlphaTest(*state, true, 128, kCompareGreaterEqual);
            state->SetStateObject(cTextureBlendState::TwoArgBlend(0, kSelectArg1, kArgTexture, kArgTexture, kSelectArg1,
                                                                  kArgTexture, kArgTexture));
            break;
        case kBlitAlphaBlend:
            // The factor scales alpha alone: texture alpha 0.5 with factor alpha 0.5 blends at
            // 0.25. Pixels that end at alpha 0 fail the test, and they would not have changed the
            // target anyway.
            Blending(*state, true, kBlendSourceAlpha, kBlendInverseSourceAlpha);
            AlphaTest(*state, true, 0, kCompareGreater);
            state->SetStateObject(cTextureBlendState::TwoArgBlend(0, kSelectArg1, kArgTexture, kArgTexture, kModulate,
                                                                  kArgTexture, kArgFactor));
            break;
        default:
            // Colour counts as already multiplied by alpha, hence the source factor of one. A fade
            // must then scale colour and alpha together, so both are modulated by the factor.
            Blending(*state, true, kBlendOne, kBlendInverseSourceAlpha);
            AlphaTest(*state, true, 0, kCompareGreater);
            state->SetStateObject(cTextureBlendState::TwoArgBlend(0, kModulate, kArgTexture, kArgFactor, kModulate,
                                                                  kArgTexture, kArgFactor));
            break;
        }
        state->CaptureState(kCategories, &mBlitBlocks[mode]);
    }
    // The engine's base is always recorded anew.
    ReleaseBlock(mEngineBlock);
    // Recorded last, so these are the settings the device is left with when MakeStateBlocks
    // returns.
    SetDefaultStateForBrushInit();
    Blending(*state, false, kBlendOne, kBlendZero);
    AlphaTest(*state, true, 0, kCompareGreater);
    Filter(*state, kFilterPoint);
    state->CaptureState(kCategories, &mEngineBlock);
}

void cDraw2D::ReleaseStateBlocks() {
    ReleaseBlock(mDefaultBlock);
    ReleaseBlock(mEngineBlock);
    for (cIStateBlock*& block : mBlitBlocks) {
        ReleaseBlock(block);
    }
}

} // namespace nVXGraphic4
