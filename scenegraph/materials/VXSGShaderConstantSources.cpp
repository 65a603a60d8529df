// The fills of the program-constant bindings: for each kind, what is read from the render context and the
// part, and what is written into which registers. The float and the integer register files share one
// fill; integer registers receive every value truncated toward zero.

#include <cmath>
#include <cstring>
#include <limits>

#include "event/VXEventHeader.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXSqMatrix.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"

namespace nVXSceneGraph {

namespace {

using tBinding = cIApplyShaderProgramConstants::cRegisterBindingDefinition;
using tMatrix4 = nVXNumerics::cSqMatrix4f;
using tAffine = nVXCompGeom::cAffineTransform;

// The attribute id that the kShapeColorIndex0 fill passes to the node's ReadAttribute; no other
// fill uses it.
constexpr uint32_t kShapeColorAttribute = 0x8C798726;

// Maps a computed float to the element type of a register file. Definitions exist for float and
// int32_t alone, so using cRegisters with another element type would need its own specialisation.
template <class E> E Convert(float v);

template <> inline float Convert<float>(float v) {
    return v;
}

// Truncation toward zero; values outside the 32-bit range saturate and NaN gives 0, where a plain
// conversion would be undefined.
template <> inline int32_t Convert<int32_t>(float v) {
    // NaN is the one value unequal to itself. It has to be caught first, since both range tests
    // below are false for NaN and it would reach the cast.
    if (!(v == v)) {
        return 0;
    }
    // The limit is 2^31, not the int32_t maximum 2147483647, which has no exact float. The next
    // lower float, 2147483520, still converts normally.
    if (v >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    // In range by now, so the cast is defined: 2.9 gives 2 and -1.75 gives -1.
    return static_cast<int32_t>(v);
}

// The binding's registers: register i of `count`, four components each. Writes past the count are
// dropped, so no kind writes outside the registers bound to it; a kind that has checked the count for all
// it writes uses the unchecked form.
template <class E, bool kChecked = true> class cRegisters {
public:
    cRegisters(E* first, uint32_t count) : mFirst(first), mCount(count) {}

    uint32_t Count() const { return mCount; }
    void Set(uint32_t i, float x, float y, float z, float w) const {
        // With kChecked false the test folds away at compile time, and the caller answers for i
        // being below the count.
        if (!kChecked || i < mCount) {
            // The index is widened before the multiplication, so the offset is computed in size_t
            // rather than in 32 bits.
            E* r = mFirst + size_t{i} * 4;
            r[0] = Convert<E>(x);
            r[1] = Convert<E>(y);
            r[2] = Convert<E>(z);
            r[3] = Convert<E>(w);
        }
    }
    void Set(uint32_t i, const float* xyz, float w) const { Set(i, xyz[0], xyz[1], xyz[2], w); }
    void SetComponent(uint32_t i, uint32_t component, float v) const {
        // The component is tested in the unchecked form too. It can come straight from a binding's
        // start channel, and a value of 4 or more would land in the next register.
        if ((!kChecked || i < mCount) && component < 4) {
            mFirst[size_t{i} * 4 + component] = Convert<E>(v);
        }
    }
    // Float number s of the registers read as 4 x count consecutive values.
    void SetPacked(uint32_t s, float v) const { SetComponent(s / 4, s % 4, v); }
    // Registers `from` to n - 1 (at most to the count) set to 0.
    void Zero(uint32_t n, uint32_t from = 0) const {
        // Clamped in the unchecked form as well. With a count of 5, Zero(8) clears registers 0 to
        // 4; with a count of 24, Zero(32, 24) clears nothing.
        const uint32_t end = n < mCount ? n : mCount;
        if (from < end) {
            // All-zero bytes are the value 0 for both element types, so no conversion is needed.
            std::memset(static_cast<void*>(mFirst + size_t{from} * 4), 0, size_t{end - from} * 4 * sizeof(E));
        }
    }
    // Lets a fill that has checked the count wrap the same registers again in the unchecked form.
    E* First() const { return mFirst; }
    // Rows i < count of a 4 x 4 matrix, as stored.
    void MatrixRows(const tMatrix4& m, uint32_t rows) const {
        const float* e = m.Elements();
        for (uint32_t i = 0; i < rows; ++i) {
            Set(i, e[4 * i], e[4 * i + 1], e[4 * i + 2], e[4 * i + 3]);
        }
    }
    // Rows i < count of an affine transform: (basis row i, translation i).
    void AffineRows(const tAffine& a, uint32_t rows, uint32_t first = 0) const {
        const float* basis = a.BasisElements();
        const auto& t = a.Translation();
        for (uint32_t i = 0; i < rows; ++i) {
            // The translation goes into w, so a shader gets coordinate i as the dot product of
            // this register with (x, y, z, 1). An identity basis with translation (5, 6, 7) gives
            // (0, 1, 0, 6) for row 1.
            Set(first + i, basis[3 * i], basis[3 * i + 1], basis[3 * i + 2], t[static_cast<int>(i)]);
        }
    }

private:
    // Borrowed from the caller. At least 4 x mCount elements must lie behind it for as long as
    // this view is used.
    E* mFirst;
    uint32_t mCount;
};

uint32_t Min(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

// The values of one standard light a fill reads.
struct tStandardLight {
    uint32_t type;
    // Its index in the part's light list.
    uint32_t slot;
    // Direction and position are in camera space, both taken from the light's lightToCamera
    // transform.
    float direction[3];
    float position[3];
    // Filled anew by RadianceInfo for each light visited, with the part as input, so it holds for
    // this light and part only.
    cIStandardLight::cRadianceInfo info;

    float RangeSquared() const { return info.range * info.range; }
    // cos((cone angle + penumbra) / 2), the cosine at the outer edge of the cone.
    float CosOuter() const { return std::cos((info.coneAngle + info.conePenumbra) * 0.5f); }
    // The cone angle is a full angle in radians, hence the half. For a cone of 60 degrees and a
    // penumbra of 30, this is cos 30 = 0.866 and CosOuter is cos 45 = 0.707, so the helper 1 /
    // (inner - outer) used below is about 6.29.
    float CosInner() const { return std::cos(info.coneAngle * 0.5f); }
};

// Calls visit(light) for every standard light of the part, directional, then point, then spot lights,
// each in list order, until it returns false.
template <class F> void ForEachStandardLight(const cGeomPartRenderInfo& part, F&& visit) {
    if (part.lightList == nullptr) {
        return;
    }
    // The standard lights lie together in the list: directional, then point, then spot lights.
    const cRenderShaderContext& context = part.renderShaderContext;
    // The three start indices double as type boundaries: an entry's type follows from where it
    // lies in the list, not from asking the light.
    const uint32_t first = context.LightInfoArrayIndex(cILight::kDirectional, 0);
    const uint32_t pointStart = context.LightInfoArrayIndex(cILight::kPoint, 0);
    const uint32_t spotStart = context.LightInfoArrayIndex(cILight::kSpot, 0);
    const uint32_t end = spotStart + context.NumLightsOfType(cILight::kSpot);
    tStandardLight light;
    for (uint32_t index = first; index < end; ++index) {
        const cLightInfo* entry = part.lightList[index];
        cIStandardLight* standard =
            entry != nullptr && entry->light != nullptr ? entry->light->AsIStandardLight() : nullptr;
        // A skipped entry still uses up its index. Fills that place data by slot therefore leave a
        // gap for it, while fills that keep their own counter close up.
        if (standard == nullptr) {
            continue;
        }
        light.type = index < pointStart ? cILight::kDirectional : index < spotStart ? cILight::kPoint : cILight::kSpot;
        light.slot = index;
        const float* basis = entry->lightToCamera.BasisElements();
        // Elements 2, 5 and 8 are the third column of the row-stored basis, which is the light's z
        // axis expressed in camera space.
        light.direction[0] = basis[2];
        light.direction[1] = basis[5];
        light.direction[2] = basis[8];
        const auto& position = entry->lightToCamera.Translation();
        light.position[0] = position[0];
        light.position[1] = position[1];
        light.position[2] = position[2];
        // Has to run before the visit, because colours, range, falloff and cone angles are all
        // read from info.
        standard->RadianceInfo(&light.info, part);
        // The same tStandardLight is overwritten for the next entry, so a visitor must copy what
        // it wants to keep.
        if (!visit(static_cast<const tStandardLight&>(light))) {
            return;
        }
    }
}

// The part's light entry `index` of `type` when it is a light of that type; null otherwise.
const cLightInfo* LightOfType(const cGeomPartRenderInfo& part, uint32_t type, uint32_t index) {
    const cRenderShaderContext& context = part.renderShaderContext;
    // The count is compared before the list is indexed, so an index past the lights of this type
    // gives null instead of an entry of the following type.
    if (part.lightList == nullptr || index >= context.NumLightsOfType(type)) {
        return nullptr;
    }
    const cLightInfo* entry = part.lightList[context.LightInfoArrayIndex(type, index)];
    // The light's own type is compared as well, because the fog and texture-light fills
    // static_cast the result to the concrete light class on the strength of it.
    return entry != nullptr && entry->light != nullptr && entry->light->Type() == type ? entry : nullptr;
}

uint32_t HasLights(uint32_t n) {
    return n > 0 ? 1u : 0u;
}

// The six loop registers of kinds 36 and 37: (iteration count, first light slot, step 1, 0) pairs per
// light type.
template <class E>
void LoopRegisters(const cRegisters<E>& r, const cGeomPartRenderInfo& part, bool perPixel) {
    const bool hasList = part.lightList != nullptr;
    const cRenderShaderContext& context = part.renderShaderContext;
    // Without a light list the counts are taken as 0, whatever the context says, so the loops do
    // not run over lights that are not there.
    const uint32_t nDir = hasList ? context.NumLightsOfType(cILight::kDirectional) : 0;
    const uint32_t nPoint = hasList ? context.NumLightsOfType(cILight::kPoint) : 0;
    const uint32_t nSpot = hasList ? context.NumLightsOfType(cILight::kSpot) : 0;
    const auto f = [](uint32_t v) { return static_cast<float>(v); };
    // Clears the whole binding first, so registers past the sixth read 0.
    r.Zero(r.Count());
    if (perPixel) {
        // Per pixel, each type is split in two: a loop of at most one iteration for its first
        // light and a loop for the rest. With 2 directional, 1 point and 0 spot lights the
        // registers are (1,0,1,0), (1,1,1,0), (1,2,1,0), (0,3,1,0), (0,0,1,0), (0,0,1,0).
        r.Set(0, f(HasLights(nDir)), 0, 1, 0);
        // The counts are unsigned, so nDir - 1 needs the test; at 0 it would wrap to a huge
        // iteration count.
        r.Set(1, nDir > 0 ? f(nDir - 1) : 0.0f, 1, 1, 0);
        r.Set(2, f(HasLights(nPoint)), nPoint > 0 ? f(nDir) : 0.0f, 1, 0);
        r.Set(3, nPoint > 0 ? f(nPoint - 1) : 0.0f, nPoint > 0 ? f(nDir + 1) : 0.0f, 1, 0);
        r.Set(4, f(HasLights(nSpot)), nSpot > 0 ? f(nDir + nPoint) : 0.0f, 1, 0);
        r.Set(5, nSpot > 0 ? f(nSpot - 1) : 0.0f, nSpot > 0 ? f(nDir + nPoint + 1) : 0.0f, 1, 0);
    } else {
        // Per vertex, the first loop of each pair has no iterations and the second takes all
        // lights of the type. The same 2, 1 and 0 lights give (2,0,1,0), (1,2,1,0) and (0,3,1,0)
        // in registers 1, 3 and 5.
        r.Set(0, 0, 0, 1, 0);
        r.Set(1, f(nDir), 0, 1, 0);
        r.Set(2, 0, 0, 1, 0);
        r.Set(3, f(nPoint), f(nDir), 1, 0);
        r.Set(4, 0, 0, 1, 0);
        r.Set(5, f(nSpot), f(nDir + nPoint), 1, 0);
    }
}

// Kind 26: by light slot s, R[s] directions, R[8 + s] colours and specular scales, R[16 + s] positions,
// and four packed groups of eight floats from R[24] (falloff, squared range, the two spot helpers).
template <class tWriter> void StandardLightData2(const tWriter& r, const cGeomPartRenderInfo& part) {
    // Clears only the packed groups, registers 24 to 31. A slot without a light keeps what
    // registers s, 8 + s and 16 + s held before.
    r.Zero(32, 24);
    ForEachStandardLight(part, [&](const tStandardLight& l) {
        const uint32_t s = l.slot;
        // Each group has room for eight slots. Slots rise during the walk, so the first one past
        // the end can stop it.
        if (s >= 8) {
            return false;
        }
        if (l.type == cILight::kPoint) {
            r.Set(s, 0.0f, 0.0f, 0.0f, 0.0f);
        } else {
            r.Set(s, l.direction, 0.0f);
        }
        // Reads three floats starting at r, so the colour's r, g and b must lie next to one
        // another in that order.
        r.Set(8 + s, &l.info.radiance.r, l.info.relSpecularScale);
        if (l.type == cILight::kDirectional) {
            r.Set(16 + s, 0.0f, 0.0f, 0.0f, 0.0f);
            return true;
        }
        r.Set(16 + s, l.position, 0.0f);
        // A packed group of eight floats takes two registers. Slot 5 puts its falloff at float 24
        // * 4 + 5 = 101, which is register 25, component 1.
        r.SetPacked(24 * 4 + s, l.info.falloffRate);
        r.SetPacked(26 * 4 + s, l.RangeSquared());
        if (l.type == cILight::kSpot) {
            const float outer = l.CosOuter();
            r.SetPacked(28 * 4 + s, outer);
            // The highest float written is 30 * 4 + 7 = 127, the last component of register 31.
            // That is why a count of 32 is enough for the unchecked writer.
            r.SetPacked(30 * 4 + s, 1.0f / (l.CosInner() - outer));
        }
        return true;
    });
}

// Kind 9: row i of AsMatrix(T) x P is the sum over k of P[i][k] times row k of AsMatrix(T), whose last row
// is (0, 0, 0, 1); this skips the product's multiplications by the constant row.
template <class E> void GeomToClip(const cRegisters<E>& r, const tAffine& t, const tMatrix4& projection, uint32_t rows) {
    const float* b = t.BasisElements();
    const auto& translation = t.Translation();
    // The upper three rows of AsMatrix(T), with the translation as the last column.
    const float a[3][4] = {{b[0], b[1], b[2], translation[0]},
                           {b[3], b[4], b[5], translation[1]},
                           {b[6], b[7], b[8], translation[2]}};
    const float* p = projection.Elements();
    for (uint32_t i = 0; i < rows; ++i) {
        const float* c = p + 4 * i;
        // The constant row (0, 0, 0, 1) contributes just the final + c[3]. With T a pure
        // translation by (1, 2, 3) and a projection row (0, 0, 2, 5), the result is (0, 0, 2, 2 *
        // 3 + 5 = 11).
        r.Set(i, c[0] * a[0][0] + c[1] * a[1][0] + c[2] * a[2][0], c[0] * a[0][1] + c[1] * a[1][1] + c[2] * a[2][1],
              c[0] * a[0][2] + c[1] * a[1][2] + c[2] * a[2][2],
              c[0] * a[0][3] + c[1] * a[1][3] + c[2] * a[2][3] + c[3]);
    }
}

// Dispatches on the binding's id. A case that lacks a needed input, such as a null part transform,
// returns without writing and the registers keep their contents; cases that must give a defined
// value write zeros or a default themselves. In the transform products the left operand is applied
// first.
template <class E>
void Fill(const cRegisters<E>& r, const tBinding& binding, const cRenderContext& context,
          const cGeomPartRenderInfo& part) {
    using B = cIApplyShaderProgramConstants;
    const uint32_t count = r.Count();
    const tAffine* t0 = part.transform;
    switch (binding.bindingID) {
    case B::kGeomToCamera:
        if (t0 != nullptr) {
            r.AffineRows(*t0, Min(count, 3));
        }
        return;
    case B::kCameraToGeom:
        if (t0 != nullptr) {
            // Inverts a copy, since the part's transform is shared with the other bindings of the
            // draw.
            tAffine inverse(*t0);
            r.AffineRows(inverse.Invert(), Min(count, 3));
        }
        return;
    case B::kGlobalToCamera:
        r.AffineRows(context.globalToCamera, Min(count, 3));
        return;
    case B::kCameraToGlobal:
        r.AffineRows(context.cameraToGlobal, Min(count, 3));
        return;
    case B::kGeomToGlobal:
        if (t0 != nullptr) {
            // Goes through camera space: geometry to camera by the part's transform, then camera
            // to global by the context.
            tAffine geomToGlobal(*t0);
            geomToGlobal *= context.cameraToGlobal;
            r.AffineRows(geomToGlobal, Min(count, 3));
        }
        return;
    case B::kGlobalToGeom:
        if (t0 != nullptr) {
            // Holds geometry to global until Invert on the next line turns it round.
            tAffine globalToGeom = *t0 * context.cameraToGlobal;
            r.AffineRows(globalToGeom.Invert(), Min(count, 3));
        }
        return;
    case B::kClipToCamera:
        r.MatrixRows(nVXNumerics::Inverse(context.cameraToClip), Min(count, 4));
        return;
    case B::kCameraToClip:
        r.MatrixRows(context.cameraToClip, Min(count, 4));
        return;
    case B::kClipToViewTarget:
        r.MatrixRows(context.clipToViewTarget, Min(count, 4));
        return;
    case B::kGeomToClip:
        if (t0 != nullptr) {
            GeomToClip(r, *t0, context.cameraToClip, Min(count, 4));
        }
        return;
    case B::kGeomToClipFromParentView: {
        // Looks one level up only. A context without a parent uses its own globalToClip, so the
        // binding still gets a usable matrix.
        const tMatrix4& globalToClip = context.parent != nullptr ? context.parent->globalToClip : context.globalToClip;
        const cIRenderableNode* node = part.renderable != nullptr ? part.renderable->node : nullptr;
        // Without a renderable node the geometry is taken to sit at the origin of the global space.
        r.MatrixRows(node != nullptr ? node->GlobalTransform().AsMatrix() * globalToClip : globalToClip,
                     Min(count, 4));
        return;
    }
    case B::kClipToGeom:
        if (t0 != nullptr) {
            // Composes geometry to clip first and inverts the product once, rather than inverting
            // two matrices and multiplying them in reverse order.
            r.MatrixRows(nVXNumerics::Inverse(t0->AsMatrix() * context.cameraToClip), Min(count, 4));
        }
        return;
    case B::kGlobalToClip:
        r.MatrixRows(context.globalToClip, Min(count, 4));
        return;
    case B::kClipToGlobal:
        r.MatrixRows(nVXNumerics::Inverse(context.globalToClip), Min(count, 4));
        return;
    case B::kCameraToClipWithDepthOffset: {
        tMatrix4 m = context.cameraToClip;
        float* e = m.Elements();
        e[9] -= (binding.data[0] / 32768.0f) * e[13];
        r.MatrixRows(m, Min(count, 4));
        return;
    }
    case B::kPosesToCamera:
    case B::kPosesToCameraPacked: {
        // The context's transform count is the part's palette size; the palette names bones of the whole
        // mesh, whose pose transforms T holds.
        const uint32_t n = Min(count / 3, part.renderShaderContext.NumTransforms());
        const cGeomPartInfo* info = part.geometry != nullptr ? part.geometry->PartInfo(part.partIndex) : nullptr;
        const cGeomInfo* mesh = part.geometry != nullptr ? part.geometry->Info() : nullptr;
        // For these kinds t0 is the start of an array of pose transforms, not a single transform,
        // so the mesh information is needed to bound the index into it.
        if (t0 == nullptr || info == nullptr || info->boneIndices == nullptr || mesh == nullptr) {
            return;
        }
        const uint32_t poses = mesh->numPoseTransforms;
        const bool packed = binding.bindingID == B::kPosesToCameraPacked;
        // b is the palette position and decides the registers; boneIndices[b] decides which
        // transform goes there. If entry 4 names bone 17, registers 12 to 14 receive t0[17].
        for (uint32_t b = 0; b < n && b < info->numBoneIndices; ++b) {
            const uint32_t bone = info->boneIndices[b];
            // Bone lists come from mesh files: a bone past the mesh's pose transforms keeps its registers.
            if (bone >= poses) {
                continue;
            }
            const tAffine& a = t0[bone];
            if (!packed) {
                r.AffineRows(a, 3, 3 * b);
                continue;
            }
            const float* basis = a.BasisElements();
            const auto& translation = a.Translation();
            for (uint32_t c = 0; c < 3; ++c) {
                // The packed form stores basis rows 0 and 1 and then the translation. Basis row 2
                // is left out, and the w component of all three registers is not touched.
                r.SetComponent(3 * b, c, basis[c]);
                r.SetComponent(3 * b + 1, c, basis[3 + c]);
                r.SetComponent(3 * b + 2, c, translation[static_cast<int>(c)]);
            }
        }
        return;
    }
    case B::kMorphWeights: {
        if (part.morphWeights == nullptr) {
            return;
        }
        const uint32_t n = Min(count, part.renderShaderContext.NumMorphTargets());
        for (uint32_t i = 0; i < n; ++i) {
            // One weight per register, all in the same component. The other three components stay
            // as they were, so bindings with different start channels can share the registers.
            r.SetComponent(i, binding.startChannel, part.morphWeights[i]);
        }
        return;
    }
    case B::kFrameInfo: {
        const float time = context.frameValue;
        // Subtracting the floor keeps the fraction in 0 to 1 for negative times too: 12.25 gives
        // 0.25 and -0.25 gives 0.75.
        r.Set(0, 0.0f, time - std::floor(time), static_cast<float>(context.frameNumber), time);
        return;
    }
    case B::kAmbientLight: {
        float ambient[3];
        part.AmbientIllumination(ambient);
        r.Set(0, ambient, 0.0f);
        return;
    }
    case B::kImmediateData:
        r.Set(0, binding.data, binding.data[3]);
        return;
    case B::kMaterialAttribute: {
        // Without part data, or with a negative offset, the binding's own four values are the
        // fallback. They fill the whole register, whatever the start channel and dimension say.
        if (part.partData == nullptr || binding.attributeDataOffset < 0) {
            r.Set(0, binding.data, binding.data[3]);
            return;
        }
        const uint32_t d = binding.dataDimension;
        // Checked before the copy below: d bounds the write into v[4], and startChannel + d keeps
        // the value inside one register.
        if (d < 1 || d > 4 || binding.startChannel + d > 4) {
            return;
        }
        float v[4];
        // memcpy because the offset is in bytes and need not be aligned for a float.
        std::memcpy(v, static_cast<const uint8_t*>(part.partData) + binding.attributeDataOffset, d * sizeof(float));
        for (uint32_t k = 0; k < d; ++k) {
            // Touches only the attribute's own components. A start channel of 1 and a dimension of
            // 2 write y and z and keep x and w.
            r.SetComponent(0, binding.startChannel + k, v[k]);
        }
        return;
    }
    case B::kShapeColorIndex0: {
        // White is the default and is what gets written when the part has no renderable node.
        nVXEvent::cVector4fEvent body(nVXNumerics::cVector4f(1.0f, 1.0f, 1.0f, 1.0f));
        const cIRenderableNode* node = part.renderable != nullptr ? part.renderable->node : nullptr;
        if (node != nullptr) {
            node->ReadAttribute(&body, kShapeColorAttribute, 0);
        }
        const nVXNumerics::cVector4f& c = body.value;
        // Element 0 moves to the end: a stored (a, b, c, d) is written as (b, c, d, a).
        r.Set(0, c[1], c[2], c[3], c[0]);
        return;
    }
    case B::kLinearFog: {
        float x = 0.0f;
        float y = 0.0f;
        // Only the first linear fog light counts. Without one the register becomes (0, 0, 0, 1).
        if (const cLightInfo* fog = LightOfType(part, cILight::kLinearFog, 0)) {
            const cLinearFogLightState* state = static_cast<const cILinearFogLight*>(fog->light)->LinearFogLightState();
            const float span = state->end - state->start;
            // Chosen so that x * distance + y is (end - distance) / span, which is 1 at the start
            // of the fog and 0 at its end. Start 10 and end 50 give x = -0.025 and y = 1.25, so
            // distance 30 yields 0.5.
            x = -1.0f / span;
            y = state->end / span;
        }
        r.Set(0, x, y, 0.0f, 1.0f);
        return;
    }
    case B::kAllTextureLights: {
        const uint32_t lights =
            part.lightList != nullptr ? part.renderShaderContext.NumLightsOfType(cILight::kEnvironmentCube) : 0;
        uint32_t next = 0;
        // i walks the lights and next walks the registers. An entry that is skipped takes no
        // registers, so the following light moves up.
        for (uint32_t i = 0; i < lights && next < count; ++i) {
            const cLightInfo* entry = LightOfType(part, cILight::kEnvironmentCube, i);
            if (entry == nullptr) {
                continue;
            }
            const auto* light = static_cast<const cITextureLight*>(entry->light);
            // Four colour constants per light. The count is tested here again because it can run
            // out in the middle of a light: 6 registers hold one light and half of the second.
            for (int32_t j = 0; j < 4 && next < count; ++j) {
                const nVXGraphic4::cColorARGB c = light->ColorConstant(j);
                r.Set(next++, c.r, c.g, c.b, c.a);
            }
        }
        return;
    }
    case B::kAllStandardLightData: {
        uint32_t k = 0;
        ForEachStandardLight(part, [&](const tStandardLight& l) {
            // Accepts a light only if its whole group of four registers fits, so a count of 10
            // takes two lights and leaves registers 8 and 9 alone.
            if (4 * k + 4 > count) {
                return false;
            }
            const float* c = &l.info.radiance.r;
            const float specular = l.info.relSpecularScale;
            const uint32_t at = 4 * k;
            // Register at + 3 is not written for a directional light, nor register at for a point
            // light; both keep their previous contents.
            if (l.type == cILight::kDirectional) {
                r.Set(at, l.direction, 0.0f);
                r.Set(at + 1, c, 1.0f);
                r.Set(at + 2, c[0] * specular, c[1] * specular, c[2] * specular, 1.0f);
            } else {
                if (l.type == cILight::kSpot) {
                    r.Set(at, l.direction, std::cos(l.info.conePenumbra * 0.5f));
                    r.Set(at + 1, c, 1.0f / (l.CosOuter() - l.CosInner()));
                } else {
                    r.Set(at + 1, c, 1.0f);
                }
                r.Set(at + 2, c[0] * specular, c[1] * specular, c[2] * specular, l.RangeSquared());
                r.Set(at + 3, l.position, l.info.falloffRate);
            }
            ++k;
            return true;
        });
        return;
    }
    case B::kAllStandardLightData2:
        // One comparison here replaces a bounds test on each write, since this fill never goes
        // past register 31.
        if (count >= 32) {
            StandardLightData2(cRegisters<E, false>(r.First(), count), part);
        } else {
            StandardLightData2(r, part);
        }
        return;
    case B::kAllStandardLightCameraSpaceDirections:
    case B::kAllStandardLightCameraSpacePositions:
    case B::kAllStandardLightColors:
    case B::kAllStandardLightColorsHalf: {
        // Registers are handed out in visiting order, not by slot. The four kinds advance the
        // counter alike, so register n of each describes the same light.
        uint32_t next = 0;
        const uint32_t kind = binding.bindingID;
        ForEachStandardLight(part, [&](const tStandardLight& l) {
            if (next >= count) {
                return false;
            }
            const uint32_t at = next++;
            if (kind == B::kAllStandardLightCameraSpaceDirections) {
                if (l.type == cILight::kPoint) {
                    // A point light has no direction but still takes its register, which keeps the
                    // indices of the parallel arrays in step.
                    r.Set(at, 0.0f, 0.0f, 0.0f, 0.0f);
                } else {
                    r.Set(at, l.direction, 0.0f);
                }
            } else if (kind == B::kAllStandardLightCameraSpacePositions) {
                if (l.type == cILight::kDirectional) {
                    r.Set(at, 0.0f, 0.0f, 0.0f, 0.0f);
                } else {
                    r.Set(at, l.position, 0.0f);
                }
            } else {
                const float scale = kind == B::kAllStandardLightColorsHalf ? 0.5f : 1.0f;
                const auto& c = l.info.radiance;
                r.Set(at, c.r * scale, c.g * scale, c.b * scale, 1.0f);
            }
            return true;
        });
        return;
    }
    case B::kAllStandardLightSquaredRangesPacked:
    case B::kAllStandardLightFalloffRatesPacked:
    case B::kAllStandardLightSpotHelper1Packed:
    case B::kAllStandardLightSpotHelper2Packed: {
        // Slots that are skipped below, such as those of directional lights, must read 0 instead
        // of values from an earlier draw.
        r.Zero(count);
        const uint32_t kind = binding.bindingID;
        const bool spotOnly = kind == B::kAllStandardLightSpotHelper1Packed || kind == B::kAllStandardLightSpotHelper2Packed;
        ForEachStandardLight(part, [&](const tStandardLight& l) {
            if (l.type == cILight::kDirectional || (spotOnly && l.type != cILight::kSpot)) {
                return true;
            }
            // Four slots share a register, so a count of 2 holds slots 0 to 7. Later slots are
            // higher still, so the walk can end.
            if (l.slot >= count * 4) {
                return false;
            }
            float v;
            if (kind == B::kAllStandardLightSquaredRangesPacked) {
                v = l.RangeSquared();
            } else if (kind == B::kAllStandardLightFalloffRatesPacked) {
                v = l.info.falloffRate;
            } else if (kind == B::kAllStandardLightSpotHelper1Packed) {
                v = l.CosOuter();
            } else {
                v = 1.0f / (l.CosInner() - l.CosOuter());
            }
            r.SetPacked(l.slot, v);
            return true;
        });
        return;
    }
    case B::kAllStandardLightExtraData:
        // Directional lights match neither branch below, so this is what gives their slots zeros.
        r.Zero(8);
        ForEachStandardLight(part, [&](const tStandardLight& l) {
            if (l.slot >= 8) {
                return false;
            }
            if (l.type == cILight::kPoint) {
                r.Set(l.slot, 0.0f, 0.0f, l.info.falloffRate, l.RangeSquared());
            } else if (l.type == cILight::kSpot) {
                const float outer = l.CosOuter();
                // The same four quantities that the packed kinds spread over separate arrays, here
                // gathered in one register per slot.
                r.Set(l.slot, outer, 1.0f / (l.CosInner() - outer), l.info.falloffRate, l.RangeSquared());
            }
            return true;
        });
        return;
    case B::kAllStandardLightLoopDataPerPixel:
    case B::kAllStandardLightLoopDataPerVertex:
        LoopRegisters(r, part, binding.bindingID == B::kAllStandardLightLoopDataPerPixel);
        return;
    case B::kPerPixelLightColors: {
        static constexpr uint32_t kTypes[3] = {cILight::kDirectional, cILight::kPoint, cILight::kSpot};
        for (uint32_t i = 0; i < 3; ++i) {
            // Register i always belongs to type i, and only the first light of that type is read.
            const cLightInfo* entry = LightOfType(part, kTypes[i], 0);
            cIStandardLight* standard = entry != nullptr ? entry->light->AsIStandardLight() : nullptr;
            if (standard == nullptr) {
                // Clears the register when the type has no usable light. Its w is then 0, while a
                // light that is present writes 1.
                r.Set(i, 0.0f, 0.0f, 0.0f, 0.0f);
                continue;
            }
            cIStandardLight::cRadianceInfo info;
            standard->RadianceInfo(&info, part);
            r.Set(i, &info.radiance.r, 1.0f);
        }
        return;
    }
    default:
        // An id this fill does not handle leaves the registers unchanged.
        return;
    }
}

} // namespace

template <class tRegister>
void cApplyShaderProgramConstants::ApplyDynamicShaderConstantBinding(tRegister* registers,
                                                                     const cRegisterBindingDefinition& binding,
                                                                     const cRenderContext& context,
                                                                     const cGeomPartRenderInfo& part) {
    using E = typename tRegister::tType;
    // The fill walks the registers as one run of E values, four to a register, which is valid only
    // if the register type has no padding or extra members.
    static_assert(sizeof(tRegister) == 4 * sizeof(E));
    if (registers == nullptr || binding.constantCount == 0) {
        return;
    }
    // The address of component 0 of the first register becomes the base of that run; E then
    // selects the conversion for the values.
    Fill(cRegisters<E>(&registers[0](0), binding.constantCount), binding, context, part);
}

// The template body is visible only in this source file, so the two register files that callers
// may use are instantiated here.
template void cApplyShaderProgramConstants::ApplyDynamicShaderConstantBinding<
    cApplyShaderProgramConstants::tFloatRegister>(tFloatRegister*, const cRegisterBindingDefinition&,
                                                  const cRenderContext&, const cGeomPartRenderInfo&);
template void cApplyShaderProgramConstants::ApplyDynamicShaderConstantBinding<
    cApplyShaderProgramConstants::tIntegerRegister>(tIntegerRegister*, const cRegisterBindingDefinition&,
                                                    const cRenderContext&, const cGeomPartRenderInfo&);

} // namespace nVXSceneGraph
