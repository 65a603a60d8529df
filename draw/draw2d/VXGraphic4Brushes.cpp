/*
 * Turns convex shapes into coloured or textured triangles for the Draw2D object: one brush blends
 * a list of colours, one adds a border to a flat fill and one maps an image onto the shape. Each
 * Draw reserves vertex and index space, writes the points and a triangle fan into it, and submits
 * it with DrawTriangleList. The colour brushes need no device state of their own, whereas the
 * pattern brush builds its texture and state block when it is selected, and its texture
 * coordinates rely on that having happened before Draw.
 */
#include "draw/draw2d/VXGraphic4Brushes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nVXGraphic4 {
namespace {

constexpr uint32_t kCategories = 3;
constexpr uint8_t kFilterLinear = 1;
constexpr uint8_t kMipNone = 0;
constexpr uint8_t kSelectArg1 = 1;
constexpr uint8_t kArgTexture = 2;
constexpr uint8_t kArgDiffuse = 3;

// A brush answers the base questions and its own interface with itself.
template <class I> bool Answer(I* self, uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIBrush::kIID && iid != I::kIID)) {
        return false;
    }
    *out = self;
    self->AddRef();
    return true;
}

// Access to one reserved stretch of the Draw2D object's vertex and index data. Take fills the
// pointers and the other methods check nothing, so use them only after Take has answered true and
// within the counts asked for.
struct Reservation {
    float* positions = nullptr;
    cColorARGBPacked* colors = nullptr;
    float* uvs = nullptr;
    uint16_t* indices = nullptr;

    bool Take(cIDraw2D* draw, uint32_t vertices, uint32_t count) {
        return draw != nullptr && draw->ReserveVertexData(vertices, count, &positions, &colors, &uvs, &indices);
    }
    // Vertices are cIDraw2D::kVertexSize bytes apart in every array.
    float* Position(uint32_t i) const {
        return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(positions) + i * cIDraw2D::kVertexSize);
    }
    cColorARGBPacked& Color(uint32_t i) const {
        return *reinterpret_cast<cColorARGBPacked*>(reinterpret_cast<uint8_t*>(colors) + i * cIDraw2D::kVertexSize);
    }
    float* UV(uint32_t i) const {
        return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(uvs) + i * cIDraw2D::kVertexSize);
    }
    void Vertex(uint32_t i, float x, float y, const cColorARGBPacked& c, float u, float v) const {
        float* p = Position(i);
        p[0] = x;
        p[1] = y;
        Color(i) = c;
        float* t = UV(i);
        t[0] = u;
        t[1] = v;
    }
    // Joins point 0 to each following pair, which covers the shape only if it is convex. Five
    // points give 0 1 2, 0 2 3 and 0 3 4, the nine indices that FanIndices(5) reserves.
    void Fan(int32_t count) const {
        for (int32_t i = 0; i + 2 < count; ++i) {
            indices[3 * i] = 0;
            indices[3 * i + 1] = static_cast<uint16_t>(i + 1);
            indices[3 * i + 2] = static_cast<uint16_t>(i + 2);
        }
    }
};

// The count is tested before the subtraction becomes unsigned, since a count of 1 would otherwise
// wrap to a huge number.
uint32_t FanIndices(int32_t count) { return count >= 3 ? 3u * static_cast<uint32_t>(count - 2) : 0u; }

// A channel 0..1 as a byte: the nearest integer to 256 times it, ties to even, clamped.
uint8_t ToByte(float value) {
    const float scaled = std::nearbyint(value * 256.0f);
    return static_cast<uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

// The byte of each channel value when a point falls exactly on a list entry (t = 0): the same
// conversion as Mix, worked out once.
struct ExactBytes {
    uint8_t of[256];
    // Scaling by 256 after dividing by 255 lifts the upper half by one: 127 gives 127.498 and
    // stays 127, while 128 gives 128.502 and becomes 129. A change to ToByte reaches this table
    // and Mix alike, which keeps exact and blended colours consistent.
    ExactBytes() {
        for (int a = 0; a < 256; ++a) {
            of[a] = ToByte(static_cast<float>(a) / 255.0f);
        }
    }
};
const ExactBytes kExact;

uint8_t Mix(uint8_t a, uint8_t b, float t) {
    const float fa = static_cast<float>(a) / 255.0f;
    const float fb = static_cast<float>(b) / 255.0f;
    return ToByte(fa + (fb - fa) * t);
}

void ReleaseInto(cIStateBlock*& block) {
    if (block != nullptr) {
        block->Release();
        block = nullptr;
    }
}

void ReleaseInto(cITexture*& texture) {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
}

// The texture comes back with the reference QueryInterface added, which the caller has to release,
// and it still needs its Init.
cITexture* NewTexture() {
    cIVXUnknown* object = VXCOM_nVXGraphic4_CreatecTextureDX();
    if (object == nullptr) {
        return nullptr;
    }
    void* out = nullptr;
    if (!object->QueryInterface(cITexture::kIID, &out) || out == nullptr) {
        object->AddRef();
        object->Release();
        return nullptr;
    }
    return static_cast<cITexture*>(out);
}

} // namespace

// Colour brush.

bool cColorBrush::QueryInterface(uint32_t iid, void** out) {
    return Answer<cIColorBrush>(this, iid, out);
}

uint32_t cColorBrush::Release() {
    // The count is copied first because no member may be read after the delete.
    const uint32_t left = --mRefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

cIStateBlock* cColorBrush::OnBrushSelected(cIDraw2D*, cIDevice*) { return nullptr; }

void cColorBrush::SetNumColors(int32_t n) { mColors.resize(static_cast<size_t>(std::max(n, 0)), kPackedBlack255); }

void cColorBrush::SetColor(int32_t index, const cColorARGBPacked& color) {
    if (index >= 0 && index < NumColors()) {
        mColors[static_cast<size_t>(index)] = color;
    }
}

cColorARGBPacked cColorBrush::Color(int32_t index) const {
    if (index < 0 || index >= NumColors()) {
        return kPackedBlack255;
    }
    return mColors[static_cast<size_t>(index)];
}

// Reads the list as a closed ring: the whole part picks an entry and the fraction blends towards
// the next. With three colours, 2.25 takes entry 2 and moves a quarter of the way to entry 0,
// because 3 % 3 is 0.
cColorARGBPacked cColorBrush::ColorAt(float value) const {
    if (mColors.empty()) {
        return kPackedBlack255;
    }
    const auto n = static_cast<uint32_t>(mColors.size());
    // Clamping lets NaN through, and converting it to an integer is undefined, so it counts as 0.
    if (std::isnan(value)) {
        value = 0.0f;
    }
    // Truncated toward zero; values outside the int range are brought into it first.
    const float whole = std::trunc(std::clamp(value, -2147483648.0f, 2147483520.0f));
    // The upper bound used above is the largest float below 2^31; 2147483647 itself would round up
    // to 2^31 and overflow this cast.
    const auto k = static_cast<int32_t>(whole);
    const float t = value - whole;
    const auto uk = static_cast<uint32_t>(k);
    const cColorARGBPacked& a = mColors[uk % n];
    if (t == 0.0f) {
        return cColorARGBPacked{kExact.of[a.r], kExact.of[a.g], kExact.of[a.b], kExact.of[a.a]};
    }
    const cColorARGBPacked& b = mColors[(uk + 1u) % n];
    return cColorARGBPacked{Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

// Both arrays must hold count elements, as each point takes its colour from the value at the same
// index.
bool cColorBrush::Draw(cIDraw2D* draw2D, tShapeType, int32_t count, const nVXNumerics::cVector2f* points,
                       const float* values) {
    if (count < 0) {
        return false;
    }
    Reservation r;
    if (!r.Take(draw2D, static_cast<uint32_t>(count), FanIndices(count))) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        r.Vertex(static_cast<uint32_t>(i), points[i][0], points[i][1], ColorAt(values[i]), 0.0f, 0.0f);
    }
    r.Fan(count);
    return draw2D->DrawTriangleList();
}

// Outline colour brush.

bool cOutlineColorBrush::QueryInterface(uint32_t iid, void** out) {
    return Answer<cIOutlineColorBrush>(this, iid, out);
}

uint32_t cOutlineColorBrush::Release() {
    const uint32_t left = --mRefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

cIStateBlock* cOutlineColorBrush::OnBrushSelected(cIDraw2D*, cIDevice*) { return nullptr; }

// Draws in two batches, the fill first and then the border over it. A line is already a thin quad,
// so it takes the border colour as a whole and gets no second batch.
bool cOutlineColorBrush::Draw(cIDraw2D* draw2D, tShapeType shape, int32_t count,
                              const nVXNumerics::cVector2f* points, const float*) {
    cIDraw2D* draw = draw2D;
    if (count < 0 || draw == nullptr) {
        return false;
    }
    bool drawn = false;
    Reservation fan;
    if (fan.Take(draw, static_cast<uint32_t>(count), FanIndices(count))) {
        const cColorARGBPacked& c = shape == kShapeLine ? mBorder : mFill;
        for (int32_t i = 0; i < count; ++i) {
            fan.Vertex(static_cast<uint32_t>(i), points[i][0], points[i][1], c, 0.0f, 0.0f);
        }
        fan.Fan(count);
        drawn = draw->DrawTriangleList();
    }
    if (shape == kShapeLine) {
        return drawn;
    }
    // The border: one quad per edge of non-zero length, on the side its normal points to.
    uint32_t edges = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % count];
        // Repeated points make an edge without direction. This test has to pick the same edges as
        // the skip in the drawing loop, or the reservation would not match what is written.
        if (p[0] != q[0] || p[1] != q[1]) {
            ++edges;
        }
    }
    if (edges == 0) {
        return drawn;
    }
    Reservation band;
    if (!band.Take(draw, 4 * edges, 6 * edges)) {
        return false;
    }
    uint32_t e = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % count];
        const float dx = q[0] - p[0];
        const float dy = q[1] - p[1];
        if (dx == 0.0f && dy == 0.0f) {
            continue;
        }
        // Dividing by the length gives a normal one unit long, so the border is one unit thick.
        // For the corners (0,0), (10,0), (10,10), (0,10) the first edge has the normal (0,1) and
        // its band runs from y = 0 to y = 1, inside the shape; the reverse order would put the
        // border outside.
        const float length = std::sqrt(dx * dx + dy * dy);
        const float nx = -dy / length;
        const float ny = dx / length;
        const uint32_t v = 4 * e;
        band.Vertex(v, p[0], p[1], mBorder, 0.0f, 0.0f);
        band.Vertex(v + 1, q[0], q[1], mBorder, 0.0f, 0.0f);
        band.Vertex(v + 2, q[0] + nx, q[1] + ny, mBorder, 0.0f, 0.0f);
        band.Vertex(v + 3, p[0] + nx, p[1] + ny, mBorder, 0.0f, 0.0f);
        uint16_t* idx = band.indices + 6 * e;
        idx[0] = static_cast<uint16_t>(v);
        idx[1] = static_cast<uint16_t>(v + 1);
        idx[2] = static_cast<uint16_t>(v + 2);
        idx[3] = static_cast<uint16_t>(v);
        idx[4] = static_cast<uint16_t>(v + 2);
        idx[5] = static_cast<uint16_t>(v + 3);
        ++e;
    }
    return draw->DrawTriangleList();
}

// Pattern brush.

cPatternBrush::~cPatternBrush() { Shutdown(); }

bool cPatternBrush::QueryInterface(uint32_t iid, void** out) {
    return Answer<cIPatternBrush>(this, iid, out);
}

uint32_t cPatternBrush::Release() {
    const uint32_t left = --mRefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Copies height times pitch bytes, so the source must be that long, last row included, and may be
// freed afterwards. No device is at hand here, so the texture waits until the brush is selected.
// Rotation and offset set earlier stay in force.
void cPatternBrush::Init(const void* pixels, const cIPixelFormat* format, uint32_t width, uint32_t height,
                         uint32_t pitch) {
    Shutdown();
    mFormat = format;
    mWidth = width;
    mHeight = height;
    mPitch = pitch;
    const size_t bytes = static_cast<size_t>(height) * pitch;
    if (pixels != nullptr && bytes > 0) {
        mPixels.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + bytes);
    }
}

void cPatternBrush::Shutdown() {
    mPixels.clear();
    mPixels.shrink_to_fit();
    ReleaseInto(mTexture);
    ReleaseInto(mStateBlock);
}

// A texture can exist and yet be uninitialised; the next selection then builds it again from the
// kept pixels.
bool cPatternBrush::TextureReady() const { return mTexture != nullptr && mTexture->IsInitialized(); }

// The factors divide by the texture's size, so without a texture only the angle, in radians, is
// stored and MakeTexture calls this again later. At angle 0 on a 64 by 32 texture, mM00 is 1/64
// and mM11 is 1/32, so 64 units of x span the texture once.
void cPatternBrush::SetRotation(float angle) {
    mRotation = angle;
    if (!TextureReady()) {
        return;
    }
    const auto w = static_cast<float>(mTexture->Width(0));
    const auto h = static_cast<float>(mTexture->Height(0));
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    mM00 = c / w;
    mM01 = -s / h;
    mM10 = s / w;
    mM11 = c / h;
}

void cPatternBrush::SetOffset(float x, float y) {
    mOffsetX = x;
    mOffsetY = y;
    if (!TextureReady()) {
        return;
    }
    const double w = mTexture->Width(0);
    const double h = mTexture->Height(0);
    // Whole textures are taken out of the offset, leaving less than one: 70 on a width of 64
    // leaves 6, and 6/64 is 0.09375. The remainder keeps the sign of the offset.
    mUOffset = static_cast<float>(std::fmod(static_cast<double>(x), w) / w);
    mVOffset = static_cast<float>(std::fmod(static_cast<double>(y), h) / h);
}

nVXNumerics::cVector2f cPatternBrush::Offset() const {
    nVXNumerics::cVector2f offset;
    offset[0] = mOffsetX;
    offset[1] = mOffsetY;
    return offset;
}

// Works from the drawing position and not from the shape's own corner, so neighbouring shapes show
// one continuous pattern.
void cPatternBrush::TexCoords(float x, float y, float* u, float* v) const {
    *u = mM00 * x + mM01 * y + mUOffset;
    *v = mM10 * x + mM11 * y + mVOffset;
}

// Builds the texture in two steps: the pixels are written to a system-memory texture, whose top
// level is then copied to the managed one the brush keeps. The system-memory texture is released
// whether or not the copying succeeds.
bool cPatternBrush::MakeTexture(cIDevice* device) {
    cIDeviceEnum* enumeration = device != nullptr ? device->AsIDeviceEnum() : nullptr;
    // The graphic system's image manipulator, or the process's own when the graphic system has none.
    const cIImageManip* manip = nKJGraphic4::ImageManipulation();
    if (manip == nullptr) {
        manip = &cImageManipDX::Instance();
    }
    if (enumeration == nullptr || manip == nullptr || mFormat == nullptr || mPixels.empty()) {
        return false;
    }
    cIPixelFormat* format =
        nKJGraphic4::ValidatePixelFormat(enumeration->PixelFormats(cIDeviceEnum::kTexture, mFormat->TypeIID()), mFormat);
    if (format == nullptr) {
        return false;
    }
    // The validation may change these sizes, so the texture need not match mWidth and mHeight,
    // which go on describing the source pixels.
    auto width = static_cast<int32_t>(mWidth);
    auto height = static_cast<int32_t>(mHeight);
    int32_t levels = 1;
    nKJGraphic4::ValidateTextureDimensions(device, format, &width, &height, &levels, false);
    cITexture* staging = NewTexture();
    if (staging == nullptr) {
        return false;
    }
    bool ok = staging->Init(device, width, height, format, levels, 1.0f, cITexture::kSystemMemory) &&
              staging->MipSurface(0) != nullptr &&
              manip->CopyMemoryToSurface(mPixels.data(), mFormat, static_cast<int32_t>(mWidth),
                                         static_cast<int32_t>(mHeight), static_cast<int32_t>(mPitch),
                                         staging->MipSurface(0));
    if (ok) {
        ReleaseInto(mTexture);
        mTexture = NewTexture();
        ok = mTexture != nullptr && mTexture->Init(device, width, height, format, levels, 1.0f, cITexture::kManaged) &&
             mTexture->MipSurface(0) != nullptr && mTexture->MipSurface(0)->CopyPixelsFrom(staging->MipSurface(0));
        if (!ok) {
            ReleaseInto(mTexture);
        }
    }
    staging->Release();
    if (!ok) {
        return false;
    }
    SetRotation(mRotation);
    SetOffset(mOffsetX, mOffsetY);
    return true;
}

cIStateBlock* cPatternBrush::OnBrushSelected(cIDraw2D* draw2D, cIDevice* device) {
    cIDraw2D* draw = draw2D;
    if (!TextureReady() && !MakeTexture(device)) {
        return nullptr;
    }
    if (mStateBlock != nullptr && mStateBlock->IsInitialized()) {
        return mStateBlock;
    }
    cIDeviceState* state = device->AsIDeviceState();
    if (state == nullptr || draw == nullptr) {
        return nullptr;
    }
    // The block is captured from the live device state, so the defaults go in first and the
    // pattern's filter, blend and texture settings over them; anything set after CaptureState
    // would be missing from the block.
    draw->SetDefaultStateForBrushInit();
    cTextureFilterState filter(0);
    filter.minification = kFilterLinear;
    filter.magnification = kFilterLinear;
    filter.maxAnisotropy = 1;
    state->SetStateObject(filter);
    cTextureMipFilterState mip(0);
    mip.filter = kMipNone;
    mip.lodBias = 0.0f;
    state->SetStateObject(mip);
    state->SetStateObject(cTextureBlendState::TwoArgBlend(0, kSelectArg1, kArgTexture, kArgDiffuse, kSelectArg1,
                                                          kArgTexture, kArgDiffuse));
    state->SetTexture(0, mTexture);
    ReleaseInto(mStateBlock);
    state->CaptureState(kCategories, &mStateBlock);
    return mStateBlock;
}

bool cPatternBrush::Draw(cIDraw2D* draw2D, tShapeType, int32_t count, const nVXNumerics::cVector2f* points,
                         const float*) {
    if (count < 0) {
        return false;
    }
    Reservation r;
    if (!r.Take(draw2D, static_cast<uint32_t>(count), FanIndices(count))) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        float u = 0.0f;
        float v = 0.0f;
        TexCoords(points[i][0], points[i][1], &u, &v);
        // The blend state set on selection takes both colour and alpha from the texture, so the
        // vertex colour is left at its default.
        r.Vertex(static_cast<uint32_t>(i), points[i][0], points[i][1], cColorARGBPacked{}, u, v);
    }
    r.Fan(count);
    return draw2D->DrawTriangleList();
}

} // namespace nVXGraphic4

// Adds no reference to the new brush; the caller takes the first one through AddRef or
// QueryInterface.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecColorBrush() {
    return static_cast<nVXGraphic4::cIColorBrush*>(new nVXGraphic4::cColorBrush());
}
uint32_t VXCOM_nVXGraphic4_cColorBrushCLSID() { return nVXGraphic4::cColorBrush::kCLSID; }
cIVXUnknown* VXCOM_nVXGraphic4_CreatecOutlineColorBrush() {
    return static_cast<nVXGraphic4::cIOutlineColorBrush*>(new nVXGraphic4::cOutlineColorBrush());
}
uint32_t VXCOM_nVXGraphic4_cOutlineColorBrushCLSID() { return nVXGraphic4::cOutlineColorBrush::kCLSID; }
cIVXUnknown* VXCOM_nVXGraphic4_CreatecPatternBrush() {
    return static_cast<nVXGraphic4::cIPatternBrush*>(new nVXGraphic4::cPatternBrush());
}
uint32_t VXCOM_nVXGraphic4_cPatternBrushCLSID() { return nVXGraphic4::cPatternBrush::kCLSID; }
