/*
 * Turns a time value into per-draw material state: a packed scalar colour with moving alpha, a
 * texture matrix built from waveforms, or one tile of a texture grid. The setters only store
 * parameters; the apply calls compute the result afresh from those parameters and the time, so no
 * animation progress is kept between calls. The texture controllers share one matrix writer and
 * can also run without a render context, at a fixed validation time. One further controller leaves
 * the device alone and posts a message when applied. Hashing and equality work on stored
 * parameters, not on the animated result, and the functions at the end create the controllers and
 * report their class IDs.
 */
#include "scenegraph/materials/VXSGAnimationControllers.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "numerics/VXNumericsHash.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tMatrix3 = nVXNumerics::cSqMatrix3f;

// The time the texture animations are validated with.
constexpr float kValidationTime = 10.0f;

// Weight 0 gives exactly `from` and weight 1 exactly `to`. The weight is not clamped, so callers
// rely on WaveformValue staying within 0 to 1.
float Lerp(float from, float to, float weight) {
    return from * (1.0f - weight) + to * weight;
}

// 1 / v, or 0 for a zero scale, which would otherwise store an infinity that the matrix spreads as NaN.
float Reciprocal(float v) {
    return v == 0.0f ? 0.0f : 1.0f / v;
}

// The fixed-function stage gets the matrix embedded in a 4 x 4 identity with two coordinates; the constant
// targets get its first two rows as two registers (x, y, z, 0).
void WriteTextureMatrix(nVXGraphic4::cIDeviceState* state, tAnimatedTextureMatrixTarget target, uint32_t data,
                        const tMatrix3& m) {
    const float* e = m.Elements();
    if (target == kFixedFunction) {
        nVXGraphic4::cFFTextureTransformTypeState type(data);
        type.count = 2;
        type.projected = 0;
        state->SetStateObject(type);
        nVXGraphic4::cFFTextureMatrixState matrix(data);
        float* out = matrix.matrix.Elements();
        // The source has three floats per row and the destination four, so the third-column offset
        // e[5] lands in out[6]. The fourth row and column keep the values the state object was
        // constructed with.
        for (int g = 0; g < 3; ++g) {
            for (int k = 0; k < 3; ++k) {
                out[g * 4 + k] = e[g * 3 + k];
            }
        }
        state->SetStateObject(matrix);
        return;
    }
    float* registers = nullptr;
    if (target == kVSConstants) {
        registers = state->SetVertexProgramFloatConstants(data, 2);
    } else if (target == kPSConstants) {
        registers = state->SetPixelProgramFloatConstants(data, 2);
    }
    // No pointer: an unknown target, or a range the device state refused.
    if (registers == nullptr) {
        return;
    }
    // The third matrix row is dropped. The matrices built here are affine with a last row of 0, 0,
    // 1, so it carries no information. The zeros pad each row to a full four-float register.
    const float rows[8] = {e[0], e[1], e[2], 0.0f, e[3], e[4], e[5], 0.0f};
    std::memcpy(registers, rows, sizeof(rows));
}

tMatrix3 Identity() {
    return nVXNumerics::cSqMatrixCreate<3>::Identity();
}

// Elements are in row order, with the offsets at indices 2 and 5. Taking a reference to an array
// of nine keeps sizeof at the full 36 bytes; a pointer parameter would copy only a pointer's
// worth.
tMatrix3 FromElements(const float (&elements)[9]) {
    tMatrix3 m;
    std::memcpy(m.Elements(), elements, sizeof(elements));
    return m;
}

} // namespace

// Maps time to a weight from 0 to 1. Rate is cycles per time unit and phase is a fraction of a
// cycle. Using floor rather than truncation keeps negative times in step: x = -0.25 gives fraction
// 0.75. The triangle starts at 1, reaches 0 at half a cycle and climbs back, so at x = 0 it
// selects the `to` end; the sine starts at 0.5 and peaks at x = 0.25.
float WaveformValue(tWaveformType waveform, float rate, float phase, float t) {
    const float x = rate * t + phase;
    const float fraction = x - std::floor(x);
    switch (waveform) {
    case kSawtooth:
        return fraction;
    case kTriangular:
        return 2.0f * std::fabs(fraction - 0.5f);
    case kSine:
        return 0.5f * (1.0f + std::sin(2.0f * std::numbers::pi_v<float> * x));
    }
    // Reached for a waveform value outside the three cases; weight 0 then holds the animation at
    // its `from` end.
    return 0.0f;
}

// ---------------------------------------------------------------------------------------------------------
// cAnimColorScalarAlpha

cAnimColorScalarAlpha::cAnimColorScalarAlpha() {
    // Clearing the whole block also clears any padding, which matters because HashState and
    // IsEqualToT read raw bytes. With rate and phase 0 the triangle yields weight 1, so an
    // unconfigured object uses alphaTo, 1.0.
    std::memset(static_cast<void*>(&mFields), 0, sizeof(mFields));
    mFields.alphaTo = 1.0f;
    mFields.waveform = kTriangular;
}

// Leaves the colour untouched; only the alpha range and its timing change.
void cAnimColorScalarAlpha::SetAnim(float rate, float phase, float alphaFrom, float alphaTo,
                                    tWaveformType waveform) {
    mFields.rate = rate;
    mFields.phase = phase;
    mFields.alphaFrom = alphaFrom;
    mFields.alphaTo = alphaTo;
    mFields.waveform = waveform;
}

void cAnimColorScalarAlpha::ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo&) const {
    const float w = WaveformValue(mFields.waveform, mFields.rate, mFields.phase, context.frameValue);
    const uint8_t alpha = nControllerDetail::PackChannel(Lerp(mFields.alphaFrom, mFields.alphaTo, w));
    const nVXGraphic4::cColorARGBPacked& c = mFields.color;
    nVXGraphic4::cColorScalarState scalar;
    // Red goes in the top byte and the animated alpha in the lowest: r 0x12, g 0x34, b 0x56 with
    // alpha 0x80 gives 0x12345680. The alpha stored in the colour itself is not used. Widening
    // before the shift keeps a red of 128 or more from shifting into the sign bit of an int.
    scalar.color = uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | alpha;
    context.deviceState->SetStateObject(scalar);
}

uint32_t cAnimColorScalarAlpha::HashState() const {
    return nVXNumerics::Hash32(&mFields, sizeof(mFields), 0);
}

bool cAnimColorScalarAlpha::IsEqualToT(const cIAnimColorScalarAlpha* other) const {
    // The cast is unchecked, so the argument must really be a cAnimColorScalarAlpha. Comparing
    // bytes keeps equality consistent with HashState: equal objects hash alike, while 0.0 and -0.0
    // count as different.
    return std::memcmp(&static_cast<const cAnimColorScalarAlpha*>(other)->mFields, &mFields, sizeof(mFields)) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// cAnimatedTextureMatrix

cAnimatedTextureMatrix::cAnimatedTextureMatrix() {
    // All three rates start at 0, so DoApplyDynState skips every part and writes the identity. The
    // non-zero defaults below take effect only once a rate is set. The inverse scales 1 and 2
    // stand for scales of 1 and 0.5.
    std::memset(static_cast<void*>(&mFields), 0, sizeof(mFields));
    mFields.rotationTo = 1.0f;
    mFields.rotationWaveform = kTriangular;
    mFields.inverseScaleFrom[0] = mFields.inverseScaleFrom[1] = 1.0f;
    mFields.inverseScaleTo[0] = mFields.inverseScaleTo[1] = 2.0f;
    mFields.scaleWaveform = kTriangular;
    mFields.translationWaveform = kTriangular;
    mFields.origin[0] = mFields.origin[1] = 0.5f;
}

void cAnimatedTextureMatrix::SetTargetTypeAndData(tAnimatedTextureMatrixTarget target, unsigned long data) {
    mFields.target = target;
    // Only the low 32 bits are kept, which matters where unsigned long is 64 bits wide.
    mFields.targetData = static_cast<uint32_t>(data);
}

// The angles are in full turns, so 0.25 means 90 degrees. A rate of 0 switches rotation off
// altogether instead of holding it at the angle the phase would select.
void cAnimatedTextureMatrix::SetRotation(float rate, float phase, float from, float to, tWaveformType waveform) {
    mFields.rotationRate = rate;
    mFields.rotationPhase = phase;
    mFields.rotationFrom = from;
    mFields.rotationTo = to;
    mFields.rotationWaveform = waveform;
}

void cAnimatedTextureMatrix::SetTranslation(float rate, float phase, const tAnimVector2& from,
                                            const tAnimVector2& to, tWaveformType waveform) {
    mFields.translationRate = rate;
    mFields.translationPhase = phase;
    mFields.translationFrom[0] = from[0];
    mFields.translationFrom[1] = from[1];
    mFields.translationTo[0] = to[0];
    mFields.translationTo[1] = to[1];
    mFields.translationWaveform = waveform;
}

void cAnimatedTextureMatrix::SetScale(float rate, float phase, const tAnimVector2& from, const tAnimVector2& to,
                                      tWaveformType waveform) {
    mFields.scaleRate = rate;
    mFields.scalePhase = phase;
    // Reciprocals are stored because a texture appears larger when its coordinates shrink. The
    // blend therefore runs over the inverses: going from scale 1 to 4, the halfway inverse is
    // 0.625, a scale of 1.6 and not 2.5.
    mFields.inverseScaleFrom[0] = Reciprocal(from[0]);
    mFields.inverseScaleFrom[1] = Reciprocal(from[1]);
    mFields.inverseScaleTo[0] = Reciprocal(to[0]);
    mFields.inverseScaleTo[1] = Reciprocal(to[1]);
    mFields.scaleWaveform = waveform;
}

void cAnimatedTextureMatrix::SetOrigin(const tAnimVector2& origin) {
    mFields.origin[0] = origin[0];
    mFields.origin[1] = origin[1];
}

// Builds translation, then rotation, then scale by multiplying on the right. With offsets in the
// third column, a coordinate is scaled first, then rotated, then moved. Changing the order of the
// blocks changes the result, since the translation would then be rotated or scaled too.
void cAnimatedTextureMatrix::DoApplyDynState(nVXGraphic4::cIDeviceState* state, float t) const {
    const tFields& f = mFields;
    const float ox = f.origin[0];
    const float oy = f.origin[1];
    tMatrix3 m = Identity();
    if (f.translationRate != 0.0f) {
        const float w = WaveformValue(f.translationWaveform, f.translationRate, f.translationPhase, t);
        // Writing the offsets directly is valid only because m is still the identity here.
        m.Elements()[2] = Lerp(f.translationFrom[0], f.translationTo[0], w);
        m.Elements()[5] = Lerp(f.translationFrom[1], f.translationTo[1], w);
    }
    if (f.rotationRate != 0.0f) {
        const float w = WaveformValue(f.rotationWaveform, f.rotationRate, f.rotationPhase, t);
        const float angle = 2.0f * std::numbers::pi_v<float> * Lerp(f.rotationFrom, f.rotationTo, w);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // The third column keeps the origin fixed. For a quarter turn about (0.5, 0.5), c = 0 and
        // s = 1 give offsets 1 and 0, so (0.5, 0.5) maps to itself.
        m *= FromElements({c, -s, (1.0f - c) * ox + s * oy, s, c, (1.0f - c) * oy - s * ox, 0.0f, 0.0f, 1.0f});
    }
    if (f.scaleRate != 0.0f) {
        const float w = WaveformValue(f.scaleWaveform, f.scaleRate, f.scalePhase, t);
        const float sx = Lerp(f.inverseScaleFrom[0], f.inverseScaleTo[0], w);
        const float sy = Lerp(f.inverseScaleFrom[1], f.inverseScaleTo[1], w);
        // The offset pins the origin here as well: sx = 2 with ox = 0.5 gives -0.5, so u = 0.5
        // stays put while u = 0 moves to -0.5.
        m *= FromElements({sx, 0.0f, ox * (1.0f - sx), 0.0f, sy, oy * (1.0f - sy), 0.0f, 0.0f, 1.0f});
    }
    WriteTextureMatrix(state, f.target, f.targetData, m);
}

void cAnimatedTextureMatrix::ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo&) const {
    DoApplyDynState(context.deviceState, context.frameValue);
}

void cAnimatedTextureMatrix::ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                                            const cRenderShaderContext&) const {
    // A constant time makes validation repeatable and sends it through the same code as real
    // drawing.
    DoApplyDynState(state, kValidationTime);
}

uint32_t cAnimatedTextureMatrix::HashState() const {
    return nVXNumerics::Hash32(&mFields, sizeof(mFields), 0);
}

bool cAnimatedTextureMatrix::IsEqualToT(const cIAnimatedTextureMatrix* other) const {
    // Target and target data are part of the compared block, so the same animation aimed at two
    // stages counts as two different states.
    return std::memcmp(&static_cast<const cAnimatedTextureMatrix*>(other)->mFields, &mFields, sizeof(mFields)) ==
           0;
}

// ---------------------------------------------------------------------------------------------------------
// cAnimatedTiledTexture

cAnimatedTiledTexture::cAnimatedTiledTexture() {
    std::memset(static_cast<void*>(&mFields), 0, sizeof(mFields));
    mFields.tilesX = 4;
    mFields.tilesY = 4;
    mFields.flipSpeed = 1.0f;
}

void cAnimatedTiledTexture::SetTargetTypeAndData(tAnimatedTextureMatrixTarget target, unsigned long data) {
    mFields.target = target;
    mFields.targetData = static_cast<uint32_t>(data);
}

void cAnimatedTiledTexture::SetTiles(int x, int y) {
    // Counts are stored as given and limited only when applied. A count of 0 thus draws like 1 but
    // still hashes and compares as different.
    mFields.tilesX = x;
    mFields.tilesY = y;
}

void cAnimatedTiledTexture::DoApplyDynState(nVXGraphic4::cIDeviceState* state, float t) const {
    // Counts come from scripts unchecked; a count of 0 would divide by zero below.
    const uint32_t tilesX = mFields.tilesX < 1 ? 1u : static_cast<uint32_t>(mFields.tilesX);
    const uint32_t tilesY = mFields.tilesY < 1 ? 1u : static_cast<uint32_t>(mFields.tilesY);
    // A frame outside the 32-bit range (a non-finite or huge time) would be undefined to convert.
    const float frameValue = std::floor(t * mFields.flipSpeed);
    // NaN fails both comparisons and falls back to frame 0. The upper bound is strict because
    // 2147483648 itself does not fit in an int32_t.
    const int32_t frame = frameValue >= -2147483648.0f && frameValue < 2147483648.0f
                              ? static_cast<int32_t>(frameValue)
                              : 0;
    const uint32_t n = tilesX * tilesY;
    // The product can wrap to 0, as 65536 x 65536 does, hence the guard on the divisor. The
    // unsigned conversion keeps the remainder non-negative: with 16 tiles, frame -1 becomes tile
    // 15.
    const uint32_t k = static_cast<uint32_t>(frame) % (n == 0 ? 1u : n);
    // Tiles run along a row before moving to the next. On a 4 x 4 grid, frame 10 is column 2, row
    // 2, giving a scale of 0.25 and offsets of 0.5 and 0.5.
    const uint32_t column = k % tilesX;
    const uint32_t row = k / tilesX;
    const float fx = static_cast<float>(tilesX);
    const float fy = static_cast<float>(tilesY);
    const tMatrix3 m = FromElements({1.0f / fx, 0.0f, static_cast<float>(column) / fx, 0.0f, 1.0f / fy,
                                     static_cast<float>(row) / fy, 0.0f, 0.0f, 1.0f});
    WriteTextureMatrix(state, mFields.target, mFields.targetData, m);
}

void cAnimatedTiledTexture::ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo&) const {
    DoApplyDynState(context.deviceState, context.frameValue);
}

void cAnimatedTiledTexture::ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                                           const cRenderShaderContext&) const {
    DoApplyDynState(state, kValidationTime);
}

uint32_t cAnimatedTiledTexture::HashState() const {
    return nVXNumerics::Hash32(&mFields, sizeof(mFields), 0);
}

bool cAnimatedTiledTexture::IsEqualToT(const cIAnimatedTiledTexture* other) const {
    return std::memcmp(&static_cast<const cAnimatedTiledTexture*>(other)->mFields, &mFields, sizeof(mFields)) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// cShaderControllerNotify

cShaderControllerNotify::cShaderControllerNotify() : mMessageServer(KJ::MS2()) {}

cShaderControllerNotify::~cShaderControllerNotify() = default;

void cShaderControllerNotify::SetNotifyString(const char* text) {
    // Builds a new string object on each call. Setting it is also what makes DynamicStateFlags
    // report dynamic state.
    mNotifyString = static_cast<cIVXString*>(new cKJString(text));
}

uint32_t cShaderControllerNotify::DynamicStateFlags() const {
    return mNotifyString != nullptr ? kDynamicState : 0u;
}

// Each call posts a new message; nothing here merges repeats. The server pointer is fetched in the
// constructor, so if it was null then, this call quietly does nothing.
void cShaderControllerNotify::ApplyDynamicState(const cRenderContext&, const cGeomPartRenderInfo&) const {
    if (mNotifyString == nullptr || mMessageServer == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXMessage2Standard> message;
    // If creation fails the notification is dropped without a report, as the method has no way to
    // return an error.
    if (!mMessageServer->CreateMessage(cKJMessage2Standard::kCLSID, cIVXMessage2Standard::kIID,
                                       message.AsPPVoidParam())) {
        return;
    }
    message->SetType(kNotifyMessageType);
    message->SetString(mNotifyString);
    mMessageServer->MessagePost(message, false);
}

uint32_t cShaderControllerNotify::HashState() const {
    // A missing string and an empty one both hash to 0, although IsEqualToT tells them apart. That
    // is allowed: equal objects must share a hash, but unequal ones may collide.
    if (mNotifyString == nullptr || mNotifyString->Strlen() == 0) {
        return 0;
    }
    return nVXNumerics::Hash32(mNotifyString->ToChar(), mNotifyString->Strlen(), 0);
}

bool cShaderControllerNotify::IsEqualToT(const cIShaderControllerNotify* other) const {
    const cIVXString* theirs = static_cast<const cShaderControllerNotify*>(other)->mNotifyString;
    // Handles null before dereferencing: two missing strings are equal, and one missing string
    // never equals a present one.
    if (mNotifyString == nullptr || theirs == nullptr) {
        return mNotifyString == nullptr && theirs == nullptr;
    }
    return mNotifyString->IsEqual(*theirs, true);
}

} // namespace nVXSceneGraph

// ---------------------------------------------------------------------------------------------------------
// Factory pairs.

#define VX_ANIMATION_CONTROLLER_FACTORY(Class)                                                               \
    cIVXUnknown* VXCOM_nVXSceneGraph_Create##Class() {                                                       \
        return static_cast<nVXSceneGraph::cIShaderController*>(new nVXSceneGraph::Class());                  \
    }                                                                                                        \
    uint32_t VXCOM_nVXSceneGraph_##Class##CLSID() {                                                          \
        return nVXSceneGraph::Class::kCLSID;                                                                 \
    }

// Each use defines two global functions, one returning a new object and one returning its class
// ID. The factory itself takes no reference on the object. The cast through cIShaderController
// fixes which base the returned cIVXUnknown pointer is reached by.
VX_ANIMATION_CONTROLLER_FACTORY(cAnimColorScalarAlpha)
VX_ANIMATION_CONTROLLER_FACTORY(cAnimatedTextureMatrix)
VX_ANIMATION_CONTROLLER_FACTORY(cAnimatedTiledTexture)
VX_ANIMATION_CONTROLLER_FACTORY(cShaderControllerNotify)
