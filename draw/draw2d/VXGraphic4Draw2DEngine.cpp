/*
 * Puts the engine's state, transform, image and vertices onto the device. HWSetImage turns a pixel
 * buffer into a current image through the buffer's hardware cache; HWGetImageFragments then
 * describes that image's tiles, HWSetTexture selects one of its pages and the draw calls send
 * vertices for it. The methods share mBlitImage and the device's change counter: each method that
 * sets device state records the counter at its end, and drawing compares it to find out whether
 * other code has touched the device in between.
 */
#include <algorithm>
#include <cstring>

#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "draw/draw2d/VXGraphic4Draw2DBufferHardwareCache.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"

// The Draw2D object as the device layer of the hardware engine.
namespace nVXGraphic4 {
namespace {

// Texture-stage codes (zero-based): operations, arguments.
constexpr uint8_t kSelectArg1 = 1;
constexpr uint8_t kModulate = 3;
constexpr uint8_t kArgTexture = 2;
constexpr uint8_t kArgDiffuse = 3;
// Blend factors (zero-based).
constexpr uint8_t kBlendZero = 0;
constexpr uint8_t kBlendOne = 1;
constexpr uint8_t kBlendSourceAlpha = 4;
constexpr uint8_t kBlendInverseSourceAlpha = 5;
constexpr uint8_t kFilterLinear = 1;

// The reference is given back at once, so the result is borrowed and relies on the framework to
// keep the service alive. Use it right away and do not store or release it.
cIVXDrawSystem* DrawSystem() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    auto* system = static_cast<cIVXDrawSystem*>(out);
    system->Release();
    return system;
}

} // namespace

// Serves back buffers only. The engine handed out is this same object with one more reference,
// which the caller must release.
bool cDraw2D::CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) {
    void* out = nullptr;
    if (target == nullptr || engine == nullptr || !target->QueryInterface(cIVXRawBuffer::kIID, &out) ||
        out == nullptr) {
        return false;
    }
    auto* raw = static_cast<cIVXRawBuffer*>(out);
    const bool backBuffer = raw->IsBackBuffer();
    raw->Release();
    if (!backBuffer) {
        return false;
    }
    *engine = static_cast<cIVXDrawContextEngine*>(this);
    AddRef();
    return true;
}

// Call this after each change the engine makes to device state. Otherwise the next draw would take
// the engine's own change for a foreign one and reset the hardware state.
void cDraw2D::RecordChangeCounter() {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state != nullptr) {
        mLastChangeCounter = state->ChangeCounter();
    }
}

// The blend preference is read afresh here, and the counter as it stands now becomes the new base
// for detecting foreign changes.
void cDraw2D::Resume() {
    cIVXDrawSystem* system = DrawSystem();
    mAlphaBlendPreferred = system != nullptr && system->IsAlphaBlendPreferred();
    RecordChangeCounter();
}

bool cDraw2D::HWInit() {
    MarkStateDirty();
    MarkTransformDirty();
    return true;
}

void cDraw2D::HWUpdateState() {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state == nullptr) {
        return;
    }
    // The block goes first so that the single state objects set after it override what it holds.
    if (mEngineBlock != nullptr) {
        state->SetStateBlock(mEngineBlock);
    }
    cClippingState clipping;
    clipping.enabled = true;
    state->SetStateObject(clipping);
    cDepthRangeState range;
    state->SetStateObject(range);
    // Without a source image the stage passes on the vertex colour alone, so no texture is needed.
    if (!HasBltSource()) {
        state->SetStateObject(
            cTextureBlendState::TwoArgBlend(0, kSelectArg1, kArgDiffuse, kArgDiffuse, kSelectArg1, kArgDiffuse, kArgDiffuse));
    } else {
        // Linear filtering is set for scaled images only; otherwise this method leaves the filter
        // alone.
        if (IsScaled()) {
            cTextureFilterState filter(0);
            filter.magnification = kFilterLinear;
            filter.minification = kFilterLinear;
            filter.maxAnisotropy = 1;
            state->SetStateObject(filter);
        }
        // Modulation multiplies the texture by the vertex colour. Otherwise the first argument is
        // selected, which is the texture, and the diffuse argument has no effect.
        const uint8_t op = IsModulated() ? kModulate : kSelectArg1;
        state->SetStateObject(cTextureBlendState::TwoArgBlend(0, op, kArgTexture, kArgDiffuse, op, kArgTexture, kArgDiffuse));
    }
    cAlphaBlendState blend;
    cAlphaTestState test;
    test.enabled = true;
    // The order of these cases matters: an alpha tested image is cut at 128 even if it is also
    // marked as blended, and premultiplied colour is recognised before the straight alpha case.
    if (IsAlphaTested()) {
        test.reference = 128;
    } else if (!IsBlended()) {
        test.reference = 0;
    } else if (IsPremultiplied()) {
        // Premultiplied colour already contains its alpha, so it is added as it is. Half
        // transparent white is stored as 128, 128, 128, 128 and goes on top of about half of the
        // destination.
        blend.enabled = true;
        blend.source = kBlendOne;
        blend.destination = kBlendInverseSourceAlpha;
    } else if (IsForcedBlend() || mAlphaBlendPreferred != 0) {
        // Straight alpha scales the source during blending: white with alpha 128 contributes 255 *
        // 128 / 255 = 128.
        blend.enabled = true;
        blend.source = kBlendSourceAlpha;
        blend.destination = kBlendInverseSourceAlpha;
    } else {
        // Blending was asked for but is neither forced nor preferred, so the image falls back to a
        // hard cut at half alpha.
        test.reference = 128;
    }
    if (!blend.enabled) {
        blend.source = kBlendOne;
        blend.destination = kBlendZero;
    }
    state->SetStateObject(blend);
    state->SetStateObject(test);
    RecordChangeCounter();
}

void cDraw2D::HWSetViewport(const cKJRect& r) {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state == nullptr) {
        return;
    }
    const cKJSize size = mDevice->RenderTargetDimensions();
    // The viewport is given in fractions of the render target, so an empty target would divide by
    // zero.
    if (size.cx <= 0 || size.cy <= 0) {
        return;
    }
    const auto w = static_cast<float>(size.cx);
    const auto h = static_cast<float>(size.cy);
    cViewportState viewport;
    viewport.left = static_cast<float>(r.left) / w;
    viewport.top = static_cast<float>(r.top) / h;
    viewport.width = static_cast<float>(r.right) / w;
    viewport.height = static_cast<float>(r.bottom) / h;
    state->SetStateObject(viewport);
    RecordChangeCounter();
}

void cDraw2D::HWSetTransform(const float* m) {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state == nullptr) {
        return;
    }
    // Only the scale in m[0] and m[5] and the translation in m[12] and m[13] are used, so a
    // rotation or skew in the matrix is lost. On a target 800 wide with m[0] = 2 / 800 = 0.0025,
    // the shift below is 0.000025.
    if (float* c = state->SetVertexProgramFloatConstants(0, 2)) {
        c[0] = m[0];
        c[1] = m[5];
        c[2] = 0.0f;
        c[3] = 0.0f;
        // Every engine vertex lands a hundredth of a pixel left of and above its exact place.
        c[4] = m[12] - m[0] / 100.0f;
        c[5] = m[13] - m[5] / 100.0f;
        // The innermost coordinate space supplies the depth, with 0.5 when there is none.
        c[6] = mCoordSpaces.empty() ? 0.5f : mCoordSpaces.back().depth;
        c[7] = 1.0f;
    }
    RecordChangeCounter();
}

bool cDraw2D::HWSetImage(cIVXBuffer* buffer) {
    // Cleared first, so that each early return leaves no current image behind.
    mBlitImage = kNullImage;
    if (buffer == nullptr) {
        return false;
    }
    cIVXBufferHardwareCache* cache = nullptr;
    if (cIVXBufferHardwareCache* attached = buffer->GetHardwareCache()) {
        void* out = nullptr;
        if (!attached->QueryInterface(cIVXBufferHardwareCache::kIID, &out) || out == nullptr) {
            return false;
        }
        cache = static_cast<cIVXBufferHardwareCache*>(out);
        // The buffer still holds the cache, so the reference from the query can go at once.
        cache->Release();
    } else {
        auto* made = new cDraw2DBufferHardwareCache(this);
        // A new cache starts with a count of 0. This reference keeps it alive during
        // SetHardwareCache; the Release after it leaves the buffer as owner, or deletes the cache
        // if the buffer refused it.
        made->AddRef();
        const bool installed = buffer->SetHardwareCache(made);
        made->Release();
        if (!installed) {
            return false;
        }
        cache = made;
    }
    cIVXDrawSystem* system = DrawSystem();
    if (!cache->Refresh(system != nullptr ? system->GetBufferCacheClock() : 0)) {
        return false;
    }
    void* own = nullptr;
    // Only a cache that answers to kCLSID may be cast down. Any other kind yields no image and the
    // call returns false.
    if (cache->QueryInterface(cDraw2DBufferHardwareCache::kCLSID, &own) && own != nullptr) {
        auto* ours = static_cast<cDraw2DBufferHardwareCache*>(static_cast<cIVXBufferHardwareCache*>(own));
        mBlitImage = ours->Image();
        ours->Release();
    }
    return mBlitImage != kNullImage;
}

// Each tile adds one entry to both lists, so equal indices belong together. A fragment pairs the
// tile's place in the image with its place on the page, without borders. Tiles on the same page
// repeat that page's texture entry.
void cDraw2D::HWGetImageFragments(std::vector<cImageTexture>& textures, std::vector<cImageFragment>& fragments) {
    textures.clear();
    fragments.clear();
    const cImageInfo* record = ImageRecord(mBlitImage);
    if (record == nullptr || record->pageClass < 0 || record->pageClass >= kNoTiles) {
        return;
    }
    const cImagePages& set = mPages[record->pageClass];
    int32_t y = 0;
    for (uint32_t row = 0; row < record->tilesDown; ++row) {
        int32_t x = 0;
        int32_t rowHeight = 0;
        for (uint32_t column = 0; column < record->tilesAcross; ++column) {
            const size_t index = static_cast<size_t>(row) * record->tilesAcross + column;
            // A tile that does not fit the page set ends the walk, and the entries collected so
            // far stay in the lists.
            if (index >= record->tiles.size() || record->tiles[index].page >= set.pages.size()) {
                return;
            }
            const cTile& tile = record->tiles[index];
            const nKJGraphic4::cPage& page = set.pages[tile.page];
            const auto& node = page.Nodes()[static_cast<size_t>(tile.slot)];
            const auto& whole = page.Nodes().front();
            const cKJRect inner{static_cast<int32_t>(node.left) + record->borderX,
                                static_cast<int32_t>(node.top) + record->borderY,
                                static_cast<int32_t>(node.right) - record->borderX,
                                static_cast<int32_t>(node.bottom) - record->borderY};
            textures.push_back({tile.page, 1, static_cast<int32_t>(whole.right - whole.left),
                                static_cast<int32_t>(whole.bottom - whole.top)});
            fragments.push_back({cKJRect{x, y, x + inner.Width(), y + inner.Height()}, inner});
            x += inner.Width();
            rowHeight = inner.Height();
        }
        y += rowHeight;
    }
}

void cDraw2D::HWSetTexture(uint32_t index, bool, bool) {
    const cImageInfo* record = ImageRecord(mBlitImage);
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (record == nullptr || state == nullptr || record->pageClass < 0 || record->pageClass >= kNoTiles) {
        return;
    }
    const cImagePages& set = mPages[record->pageClass];
    // The index is a page number in the image's page class, the first value of the entries from
    // HWGetImageFragments, and not a position in that list.
    if (index < set.textures.size()) {
        state->SetTexture(0, set.textures[index]);
    }
    RecordChangeCounter();
}

void cDraw2D::HWDrawTriangleList(const cVertex* vertices, uint32_t count) { DrawEngineVertices(vertices, count, false); }

void cDraw2D::HWDrawQuadList(const cVertex* vertices, uint32_t count) { DrawEngineVertices(vertices, count, true); }

void cDraw2D::DrawEngineVertices(const cVertex* vertices, uint32_t count, bool quads) {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    if (state != nullptr && state->ChangeCounter() != mLastChangeCounter) {
        // Someone else changed the device state since the engine last set it.
        ResetHardwareState();
    }
    while (count > 0) {
        // Long lists are sent in pieces. A cut falls between two shapes only if
        // kMaxReserveVertices is a multiple of 4 for quads and of 3 for triangles.
        const uint32_t chunk = std::min(count, kMaxReserveVertices);
        const uint32_t indexCount = quads ? chunk / 4 * 6 : chunk;
        float* positions = nullptr;
        cColorARGBPacked* colors = nullptr;
        float* uvs = nullptr;
        uint16_t* indices = nullptr;
        if (!ReserveVertexData(chunk, indexCount, &positions, &colors, &uvs, &indices)) {
            return;
        }
        constexpr uint32_t kStride = kVertexSize / sizeof(float);
        for (uint32_t i = 0; i < chunk; ++i) {
            const cVertex& v = vertices[i];
            positions[i * kStride] = v.x;
            positions[i * kStride + 1] = v.y;
            uvs[i * kStride] = v.u;
            uvs[i * kStride + 1] = v.v;
            // A R G B in the word becomes the bytes R G B A.
            const cColorARGBPacked rgba{static_cast<uint8_t>(v.color >> 16), static_cast<uint8_t>(v.color >> 8),
                                        static_cast<uint8_t>(v.color), static_cast<uint8_t>(v.color >> 24)};
            // For example, the word 0x80FF4020 is stored as the bytes FF 40 20 80.
            std::memcpy(reinterpret_cast<uint8_t*>(colors) + i * kVertexSize, &rgba, 4);
        }
        if (quads) {
            for (uint32_t q = 0; q < chunk / 4; ++q) {
                // Indices count from the start of the piece, which keeps them within 16 bits. The
                // second quad has b = 4 and gives 4, 5, 6, 4, 6, 7.
                const auto b = static_cast<uint16_t>(q * 4);
                const uint16_t six[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                         static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
                std::memcpy(indices + q * 6, six, sizeof(six));
            }
        } else {
            for (uint32_t i = 0; i < chunk; ++i) {
                indices[i] = static_cast<uint16_t>(i);
            }
        }
        DrawTriangleList();
        vertices += chunk;
        count -= chunk;
    }
}

} // namespace nVXGraphic4
