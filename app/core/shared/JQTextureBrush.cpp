/*
 * Paints shapes with a texture through Draw2D, keeping device settings apart from geometry. Init
 * takes the texture and records its binding, filtering and blending into one state block, which
 * OnBrushSelected hands out. Draw then only builds vertices: the opacity travels in the vertex
 * alpha, so changing it needs no new recording. Init has to come first, since the state block and
 * the size DrawFan divides by both depend on the held texture. A derived brush can reuse
 * RecordStateBlock and DrawFan with other blend factors and colours.
 */
#include "app/core/shared/JQTextureBrush.h"

#include <algorithm>

#include "app/core/shared/internal/JQTexturedFan.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nPendra {
namespace {

// Codes of the device layer's state objects.
constexpr uint32_t kCategories = 3;
constexpr uint8_t kMipNone = 0;
constexpr uint8_t kSelectArg1 = 1;
constexpr uint8_t kModulate = 3;
constexpr uint8_t kArgTexture = 2;
constexpr uint8_t kArgDiffuse = 3;
constexpr uint8_t kBlendOne = 1;
constexpr uint8_t kBlendSourceAlpha = 4;
constexpr uint8_t kBlendInverseSourceAlpha = 5;
constexpr uint8_t kBlendAdd = 0;

// A power of two has a single bit set, so clearing its lowest bit leaves zero: 64 & 63 is 0, while
// 96 & 95 is 64. Zero would pass the bit test, hence the first condition.
bool PowerOfTwo(int32_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

cTextureBrush::~cTextureBrush() = default;

bool cTextureBrush::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != nVXGraphic4::cIBrush::kIID)) {
        return false;
    }
    *out = static_cast<nVXGraphic4::cIBrush*>(this);
    AddRef();
    return true;
}

uint32_t cTextureBrush::Release() {
    // The count is copied out because the member is gone once the object deletes itself.
    const uint32_t left = --mRefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

nVXGraphic4::cIStateBlock* cTextureBrush::OnBrushSelected(nVXGraphic4::cIDraw2D*, nVXGraphic4::cIDevice*) {
    return mStateBlock;
}

bool cTextureBrush::Init(nVXGraphic4::cITexture* texture) {
    mTexture = texture;
    if (mTexture == nullptr) {
        mStateBlock = nullptr;
        return false;
    }
    // The result can be ignored here: a failed recording leaves the state block null, which the
    // check below reports.
    RecordStateBlock(kSelectArg1, kBlendSourceAlpha, kBlendInverseSourceAlpha);
    return DeviceResourcesInitializedOK();
}

bool cTextureBrush::DeviceResourcesInitializedOK() {
    return mTexture != nullptr && mTexture->IsInitialized() && mStateBlock != nullptr &&
           mStateBlock->IsInitialized();
}

bool cTextureBrush::RecordStateBlock(uint8_t colorOperation, uint8_t alphaSourceFactor,
                                     uint8_t alphaDestinationFactor) {
    using namespace nVXGraphic4;
    // The old block goes first, so an early return leaves none rather than one bound to an earlier
    // texture.
    mStateBlock = nullptr;
    cIDevice* device = nKJGraphic4::CurrentDevice();
    cIDeviceState* state = device != nullptr ? device->AsIDeviceState() : nullptr;
    if (state == nullptr) {
        return false;
    }
    // Starting from defaults keeps settings left by earlier drawing out of the capture.
    state->ResetToDefaultState(kCategories);
    if (cIDraw2D* draw = nKJGraphic4::Draw2D()) {
        draw->SetDefaultStateForBrushInit();
    }
    cTextureMipFilterState mip(0);
    mip.filter = kMipNone;
    state->SetStateObject(mip);
    // The colour is the texture's (alone, or scaled by the vertex colour); the alpha the vertex's alone.
    state->SetStateObject(cTextureBlendState::TwoArgBlend(0, colorOperation, kArgTexture, kArgDiffuse,
                                                          kSelectArg1, kArgDiffuse, kArgTexture));
    cAlphaBlendState blend;
    blend.enabled = true;
    blend.source = alphaSourceFactor;
    blend.destination = alphaDestinationFactor;
    blend.operation = kBlendAdd;
    state->SetStateObject(blend);
    state->SetTexture(0, mTexture);
    // The capture comes last because it takes the state as it stands now; a setting made later
    // would be missing from the block.
    state->CaptureState(kCategories, mStateBlock.AsPPTypeParam());
    return mStateBlock != nullptr;
}

int32_t cTextureBrush::Width() const {
    return mTexture != nullptr ? mTexture->Width(0) : 0;
}

int32_t cTextureBrush::Height() const {
    return mTexture != nullptr ? mTexture->Height(0) : 0;
}

void cTextureBrush::SetAlpha(long alpha) {
    // The vertex colour takes the low byte, so 256 would draw transparent: values above 255 are opaque.
    mAlpha = static_cast<int32_t>(std::clamp<long>(alpha, 0, 255));
}

bool cTextureBrush::Draw(nVXGraphic4::cIDraw2D* draw2D, tShapeType, int32_t count,
                         const nVXNumerics::cVector2f* points, const float*) {
    nVXGraphic4::cColorARGBPacked color{0xFF, 0xFF, 0xFF, static_cast<uint8_t>(mAlpha)};
    return DrawFan(draw2D, count, points, color, PowerOfTwo(Width()) && PowerOfTwo(Height()));
}

// With a 128 x 64 texture the point (64, 32) becomes (0.5, 0.5) when normalised and stays (64, 32)
// otherwise.
bool cTextureBrush::DrawFan(nVXGraphic4::cIDraw2D* draw2D, int32_t count,
                            const nVXNumerics::cVector2f* points, const nVXGraphic4::cColorARGBPacked& color,
                            bool normalised) {
    // Fewer than three points would wrap the index count; without a texture there is no size to divide by.
    const int32_t width = Width();
    const int32_t height = Height();
    if (draw2D == nullptr || points == nullptr || count < 3 || width <= 0 || height <= 0) {
        return false;
    }
    // Normalised coordinates come only with sizes that are powers of two, which divide exactly.
    const float divisorU = normalised ? static_cast<float>(width) : 1.0f;
    const float divisorV = normalised ? static_cast<float>(height) : 1.0f;
    return DrawTexturedFan(draw2D, count, points, color, divisorU, divisorV);
}

} // namespace nPendra
