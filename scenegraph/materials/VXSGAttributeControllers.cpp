/*
 * Turns controller parameters, each either a constant or a value read from the drawn part's
 * attribute block, into fixed-function device state: a colour scalar, a scaled model transform, a
 * material and a texture matrix. Constant parameters can go out once through
 * ApplyStateForStateBlock, while values that vary with the part or the camera are worked out in
 * ApplyDynamicState for each part. Two controllers keep derived data beside their fields, the
 * material a flat constant table with a copy list and the texture matrix a cached matrix, and both
 * must be refreshed after a setter. Hashing and equality see only the raw bytes of the fields, so
 * each constructor zeroes them before it sets defaults.
 */
#include "scenegraph/materials/VXSGAttributeControllers.h"

#include <cmath>
#include <numbers>

#include "event/VXEventHeader.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXNumericsHash.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/internal/VXSGControllerSupport.h"

namespace nVXSceneGraph {

using namespace nControllerDetail;

namespace {

constexpr uint32_t kShapeColorAttribute = 0x8C798726;

// The "ShapeColor" element `index` of the part's renderable node as (a, r, g, b), starting at
// (1, 1, 1, 1) so that a node without the attribute leaves a colour unchanged. A part without a
// renderable node gives (1, 1, 1, 1).
nVXNumerics::cVector4f ShapeColor(const cGeomPartRenderInfo& part, int32_t index) {
    nVXEvent::cVector4fEvent body(nVXNumerics::cVector4f(1.0f, 1.0f, 1.0f, 1.0f));
    const cIRenderableNode* node = part.renderable != nullptr ? part.renderable->node : nullptr;
    if (node != nullptr) {
        node->ReadAttribute(&body, kShapeColorAttribute, static_cast<uint32_t>(index));
    }
    return body.value;
}

tTextureMatrix3 Identity3() {
    return nVXNumerics::cSqMatrixCreate<3>::Identity();
}

// The rotation of angle `turns` (1 = a full turn) about the unit axis.
tTextureMatrix3 Rotation(float turns, float x, float y, float z) {
    // A quaternion holds the half angle, so a full turn of 2 pi becomes pi times `turns`. A
    // quarter turn about z gives half = pi/4 and the quaternion (0, 0, 0.7071, 0.7071), which is
    // 90 degrees.
    const float half = static_cast<float>(std::numbers::pi) * turns;
    const float s = std::sin(half);
    return nVXNumerics::QuaternionToMatrix(
        nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(x * s, y * s, z * s, std::cos(half))));
}

// M = identity with elements 0 to 2, 4 to 6 and 8 to 10 from P's 0 to 2, 3 to 5 and 6 to 8.
nVXNumerics::cSqMatrix4f Embed(const tTextureMatrix3& p) {
    nVXNumerics::cSqMatrix4f m = nVXNumerics::cSqMatrixCreate<4>::Identity();
    float* e = m.Elements();
    const float* q = p.Elements();
    // P's third column lands in the third element of each group, not the fourth: a translation in
    // P's elements 2 and 5 ends up in M's elements 2 and 6. The fourth group stays (0, 0, 0, 1).
    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < 3; ++k) {
            e[g * 4 + k] = q[g * 3 + k];
        }
    }
    return m;
}

// The new group i is the old group of the i-th selector, most significant first.
void Reorder(nVXNumerics::cSqMatrix4f& m, uint16_t order) {
    if (order == 0x0123) {
        return;
    }
    // The groups are overwritten in place, so they are read from a copy; otherwise a swap would
    // read a group that has already been replaced.
    const nVXNumerics::cSqMatrix4f old = m;
    for (int i = 0; i < 4; ++i) {
        // Each hex digit of `order` selects one group. For 0x0213 the digits give sources 0, 2, 1,
        // 3, which swaps groups 1 and 2. The mask keeps only the low two bits of a digit, so the
        // index stays within the matrix.
        const int source = (order >> (12 - 4 * i)) & 0x3;
        for (int k = 0; k < 4; ++k) {
            m.Elements()[i * 4 + k] = old.Elements()[source * 4 + k];
        }
    }
}

// Combines M's groups with P's elements.
void ApplyParameters(nVXNumerics::cSqMatrix4f& m, const tTextureMatrix3& p, bool useRotationAxis) {
    // Each new group is a weighted sum of old ones, so all sixteen elements are saved in `g`
    // before any is written.
    const float* q = p.Elements();
    float g[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
            g[i][k] = m.Elements()[i * 4 + k];
        }
    }
    // Without an axis P is a 2D transform: its third column is a translation, so it weights group
    // 3, and only groups 0 and 1 are rewritten. With an axis P is a full 3x3 matrix over groups 0
    // to 2. For example, a 2D P that is the identity but for q[2] = 0.5 gives new group 0 = group
    // 0 + 0.5 x group 3.
    const int third = useRotationAxis ? 2 : 3;
    const int rows = useRotationAxis ? 3 : 2;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < 4; ++k) {
            m.Elements()[r * 4 + k] =
                q[r * 3] * g[0][k] + q[r * 3 + 1] * g[1][k] + q[r * 3 + 2] * g[third][k];
        }
    }
}

// The comparison has no tolerance, so a matrix that is off by rounding counts as a real transform
// and is still written. The diagonal elements are 0, 4 and 8, the multiples of 4.
bool IsExactIdentity(const tTextureMatrix3& p) {
    const float* e = p.Elements();
    for (int i = 0; i < 9; ++i) {
        if (e[i] != (i % 4 == 0 ? 1.0f : 0.0f)) {
            return false;
        }
    }
    return true;
}

// Sets the coordinate count and the matrix of one stage together, so that a count left by an
// earlier draw is never paired with the new matrix.
void SetTextureMatrix(nVXGraphic4::cIDeviceState* state, uint32_t stage, const nVXNumerics::cSqMatrix4f& m,
                      uint8_t count, bool projected) {
    nVXGraphic4::cFFTextureTransformTypeState type(stage);
    type.count = count;
    type.projected = projected ? 1 : 0;
    state->SetStateObject(type);
    nVXGraphic4::cFFTextureMatrixState matrix(stage);
    matrix.matrix = m;
    state->SetStateObject(matrix);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// cAttributeColorScalar

cAttributeColorScalar::cAttributeColorScalar() {
    // HashState and IsEqualToT read the record as bytes, padding included, so it has to start from
    // a known pattern.
    std::memset(static_cast<void*>(&mFields), 0, sizeof(mFields));
    // Offset 0 is a valid place in the attribute block, so -1 is what marks a parameter as
    // constant. The bindings follow the same rule: they are tested with >= 0, and -1 switches them
    // off. The colour and alpha values stay 0 until SetColorAlpha is called.
    mFields.color.offset = -1;
    mFields.alpha.offset = -1;
    mFields.shapeColorBinding = -1;
    mFields.textureLightColorBinding = -1;
    mFields.textureLightIndex = 0;
}

void cAttributeColorScalar::SetColorAlpha(const cVector3Param& color, const cFloatParam& alpha) {
    mFields.color = color;
    mFields.alpha = alpha;
}

// Takes effect only when both numbers are 0 or above; a negative one leaves the light out of the
// product in ApplyDynamicState.
void cAttributeColorScalar::SetTextureLightColorBinding(int lightIndex, int colorBinding) {
    mFields.textureLightIndex = lightIndex;
    mFields.textureLightColorBinding = colorBinding;
}

// Any one source that can differ between parts is enough to ask for the dynamic pass. With
// constants alone the scalar written by ApplyStateForStateBlock is final.
uint32_t cAttributeColorScalar::DynamicStateFlags() const {
    return mFields.shapeColorBinding >= 0 || mFields.textureLightColorBinding >= 0 ||
                   mFields.color.IsAttribute() || mFields.alpha.IsAttribute()
               ? 1u
               : 0u;
}

void cAttributeColorScalar::ApplyStateForStateBlock(nVXGraphic4::cIDeviceState* state,
                                                    const cRenderShaderContext&) const {
    // Only attribute parameters stop the constant scalar. With just a ShapeColor or light binding
    // it is still written here, and ApplyDynamicState later replaces it with the same constants
    // times the bound colours.
    if (mFields.color.IsAttribute() || mFields.alpha.IsAttribute()) {
        return;
    }
    nVXGraphic4::cColorScalarState scalar;
    const tParamVector3& c = mFields.color.value;
    scalar.color = PackColorScalar(c[0], c[1], c[2], mFields.alpha.value);
    state->SetStateObject(scalar);
}

void cAttributeColorScalar::ApplyDynamicState(const cRenderContext& context,
                                              const cGeomPartRenderInfo& part) const {
    const tParamVector3 rgb = mFields.color.Read(part.partData);
    // Alpha comes first to match the (a, r, g, b) order of ShapeColor, so the two can be
    // multiplied index by index.
    float colour[4] = {mFields.alpha.Read(part.partData), rgb[0], rgb[1], rgb[2]};
    if (mFields.shapeColorBinding >= 0) {
        const nVXNumerics::cVector4f shape = ShapeColor(part, mFields.shapeColorBinding);
        for (int k = 0; k < 4; ++k) {
            colour[k] *= shape[k];
        }
    }
    if (mFields.textureLightColorBinding >= 0 && mFields.textureLightIndex >= 0) {
        const cLightInfo* entry =
            LightEntry(part, cILight::kEnvironmentCube, static_cast<uint32_t>(mFields.textureLightIndex));
        // The type is tested on the light itself because the static_cast below has no check of its
        // own. A missing entry, a missing light or another type leaves the colour as it is.
        if (entry != nullptr && entry->light != nullptr &&
            entry->light->Type() == cILight::kEnvironmentCube) {
            const nVXGraphic4::cColorARGB constant = static_cast<const cITextureLight*>(entry->light)
                                                         ->ColorConstant(mFields.textureLightColorBinding);
            colour[0] *= constant.a;
            colour[1] *= constant.r;
            colour[2] *= constant.g;
            colour[3] *= constant.b;
        }
    }
    nVXGraphic4::cColorScalarState scalar;
    // PackColorScalar takes red, green, blue and then alpha, so index 0 goes last.
    scalar.color = PackColorScalar(colour[1], colour[2], colour[3], colour[0]);
    context.deviceState->SetStateObject(scalar);
}

uint32_t cAttributeColorScalar::HashState() const {
    return nVXNumerics::Hash32(&mFields, sizeof(mFields), 0);
}

// The downcast relies on the caller passing a controller of this same class. The comparison is by
// bytes, so 0.0 and -0.0 count as different, in step with HashState.
bool cAttributeColorScalar::IsEqualToT(const cIAttributeColorScalar* other) const {
    return std::memcmp(&static_cast<const cAttributeColorScalar*>(other)->mFields, &mFields,
                       sizeof(mFields)) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// cAttributeFFScaleModelToViewTransform

cAttributeFFScaleModelToViewTransform::cAttributeFFScaleModelToViewTransform() {
    std::memset(static_cast<void*>(&mScale), 0, sizeof(mScale));
    // Marks the scale as a constant. Its value is still 0, which would collapse the model to a
    // point, so a scale has to be set before drawing.
    mScale.offset = -1;
}

// Replaces the device's model transform with the uniform scale combined with the part's own
// transform. A part without a transform gets the scale alone.
void cAttributeFFScaleModelToViewTransform::ApplyDynamicState(const cRenderContext& context,
                                                              const cGeomPartRenderInfo& part) const {
    const float s = mScale.Read(part.partData);
    nVXCompGeom::cAffineTransform transform;
    transform.SetScale(s, s, s);
    if (part.transform != nullptr) {
        transform *= *part.transform;
    }
    context.deviceState->SetFFModelTransform(transform);
}

uint32_t cAttributeFFScaleModelToViewTransform::HashState() const {
    return nVXNumerics::Hash32(&mScale, sizeof(mScale), 0);
}

bool cAttributeFFScaleModelToViewTransform::IsEqualToT(
    const cIAttributeFFScaleModelToViewTransform* other) const {
    return std::memcmp(&static_cast<const cAttributeFFScaleModelToViewTransform*>(other)->mScale, &mScale,
                       sizeof(mScale)) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// cAttributeFFMaterial

cAttributeFFMaterial::cAttributeFFMaterial() {
    std::memset(static_cast<void*>(&mFields), 0, sizeof(mFields));
    // The defaults are opaque, with white ambient and diffuse, black specular and emission, and a
    // power of 0. They are assigned after the memset, which would otherwise wipe them.
    mFields.ambient = cVector3Param(tParamVector3(1.0f, 1.0f, 1.0f));
    mFields.ambientAlpha = cFloatParam(1.0f);
    mFields.diffuse = cVector3Param(tParamVector3(1.0f, 1.0f, 1.0f));
    mFields.diffuseAlpha = cFloatParam(1.0f);
    mFields.specular = cVector3Param(tParamVector3(0.0f, 0.0f, 0.0f));
    mFields.specularAlpha = cFloatParam(1.0f);
    mFields.emission = cVector3Param(tParamVector3(0.0f, 0.0f, 0.0f));
    mFields.emissionAlpha = cFloatParam(1.0f);
    mFields.specularPower = cFloatParam(0.0f);
    mFields.shapeColorBinding = -1;
    // Fills the constant table and copy list at once, so a controller that is drawn before any
    // setter runs uses the defaults.
    Update();
}

void cAttributeFFMaterial::SetAmbient(const cVector3Param& color, const cFloatParam& alpha) {
    mFields.ambient = color;
    mFields.ambientAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetAmbientAlpha(const cFloatParam& alpha) {
    mFields.ambientAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetDiffuse(const cVector3Param& color, const cFloatParam& alpha) {
    mFields.diffuse = color;
    mFields.diffuseAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetDiffuseAlpha(const cFloatParam& alpha) {
    mFields.diffuseAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetSpecular(const cVector3Param& color, const cFloatParam& alpha) {
    mFields.specular = color;
    mFields.specularAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetSpecularAlpha(const cFloatParam& alpha) {
    mFields.specularAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetEmission(const cVector3Param& color, const cFloatParam& alpha) {
    mFields.emission = color;
    mFields.emissionAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetEmissionAlpha(const cFloatParam& alpha) {
    mFields.emissionAlpha = alpha;
    Update();
}

void cAttributeFFMaterial::SetSpecularPower(const cFloatParam& power) {
    mFields.specularPower = power;
    Update();
}

// Flattens the nine parameters into mConstants, seventeen floats in the order ambient, diffuse,
// specular, emission, power, and lists in mCopies the ones to overwrite from the attribute block.
// ApplyDynamicState takes the parameters from these two alone, so a setter that skips this call
// would leave the drawn material stale. The list starts again from empty and needs room for nine
// entries: two for each colour and one for the power.
void cAttributeFFMaterial::Update() {
    mNumCopies = 0;
    // Writes one colour as alpha, red, green, blue from slot `first` on. Alpha and rgb are
    // separate parameters, so each may add its own copy, of one or three floats. The destination
    // stays 0 until the loop at the end fills it.
    const auto colour = [&](uint8_t first, const cVector3Param& color, const cFloatParam& alpha) {
        mConstants[first] = alpha.value;
        mConstants[first + 1] = color.value[0];
        mConstants[first + 2] = color.value[1];
        mConstants[first + 3] = color.value[2];
        if (alpha.IsAttribute()) {
            mCopies[mNumCopies++] = {alpha.offset, 0, first, 1};
        }
        if (color.IsAttribute()) {
            mCopies[mNumCopies++] = {color.offset, 0, static_cast<uint8_t>(first + 1), 3};
        }
    };
    // Where each float of the seventeen lies in a material record.
    nVXGraphic4::cFFMaterial layout;
    // The byte offsets are measured on a real record, so they hold whatever order or padding
    // cFFMaterial gives its members.
    const auto* start = reinterpret_cast<const uint8_t*>(&layout);
    const float* const slots[5] = {layout.ambient, layout.diffuse, layout.specular, layout.emissive,
                                   &layout.power};
    colour(0, mFields.ambient, mFields.ambientAlpha);
    colour(4, mFields.diffuse, mFields.diffuseAlpha);
    colour(8, mFields.specular, mFields.specularAlpha);
    colour(12, mFields.emission, mFields.emissionAlpha);
    mConstants[16] = mFields.specularPower.value;
    if (mFields.specularPower.IsAttribute()) {
        mCopies[mNumCopies++] = {mFields.specularPower.offset, 0, 16, 1};
    }
    for (uint32_t i = 0; i < mNumCopies; ++i) {
        tCopy& copy = mCopies[i];
        // The upper bits of `first` choose the member and the low two the float in it. Slot 13,
        // the red of the emission, gives member 3 and element 1; slot 16 gives member 4, the
        // power, and element 0.
        copy.destination = static_cast<uint16_t>(
            reinterpret_cast<const uint8_t*>(slots[copy.first >> 2] + (copy.first & 3)) - start);
    }
}

// A ShapeColor binding counts as well, though it is no attribute offset, because it also changes
// the material from part to part.
bool cAttributeFFMaterial::IsAttributeDriven() const {
    const tFields& f = mFields;
    return f.shapeColorBinding >= 0 || f.ambient.IsAttribute() || f.ambientAlpha.IsAttribute() ||
           f.diffuse.IsAttribute() || f.diffuseAlpha.IsAttribute() || f.specular.IsAttribute() ||
           f.specularAlpha.IsAttribute() || f.emission.IsAttribute() || f.emissionAlpha.IsAttribute() ||
           f.specularPower.IsAttribute();
}

namespace {

// Writes alpha first, the same order Update uses for the constant table, so both ways of applying
// the material fill the record alike.
void FillColour(float* out, const cVector3Param& color, const cFloatParam& alpha, const void* data) {
    const tParamVector3 rgb = color.Read(data);
    out[0] = alpha.Read(data);
    out[1] = rgb[0];
    out[2] = rgb[1];
    out[3] = rgb[2];
}

} // namespace

void cAttributeFFMaterial::ApplyStateForStateBlock(nVXGraphic4::cIDeviceState* state,
                                                   const cRenderShaderContext&) const {
    // Unlike the colour scalar, the material is left entirely to the dynamic pass as soon as one
    // input varies. Past this test no parameter refers to the attribute block, which is why null
    // can be passed as the data.
    if (IsAttributeDriven()) {
        return;
    }
    nVXGraphic4::cFFMaterial material;
    FillColour(material.ambient, mFields.ambient, mFields.ambientAlpha, nullptr);
    FillColour(material.diffuse, mFields.diffuse, mFields.diffuseAlpha, nullptr);
    FillColour(material.specular, mFields.specular, mFields.specularAlpha, nullptr);
    FillColour(material.emissive, mFields.emission, mFields.emissionAlpha, nullptr);
    material.power = mFields.specularPower.value;
    state->SetStateObject(material);
}

void cAttributeFFMaterial::ApplyDynamicState(const cRenderContext& context,
                                             const cGeomPartRenderInfo& part) const {
    // The constants, then the attribute-driven values read straight from the block by offset, each
    // written in place (no staging copy, whose wide reloads would stall on the narrow stores).
    nVXGraphic4::cFFMaterial material;
    std::memcpy(material.ambient, mConstants, 4 * sizeof(float));
    std::memcpy(material.diffuse, mConstants + 4, 4 * sizeof(float));
    std::memcpy(material.specular, mConstants + 8, 4 * sizeof(float));
    std::memcpy(material.emissive, mConstants + 12, 4 * sizeof(float));
    material.power = mConstants[16];
    // Without a block the record keeps what Update stored, also in the slots an attribute would
    // fill.
    if (const auto* data = static_cast<const uint8_t*>(part.partData); data != nullptr) {
        auto* record = reinterpret_cast<uint8_t*>(&material);
        for (uint32_t i = 0; i < mNumCopies; ++i) {
            const tCopy& copy = mCopies[i];
            // Update creates only counts of 1 and 3. The offsets are not checked against the size
            // of the block, so the block must reach at least to offset + 4 x count bytes. memcpy
            // places no alignment demand on the offset.
            if (copy.count == 3) {
                std::memcpy(record + copy.destination, data + copy.offset, 3 * sizeof(float));
            } else {
                std::memcpy(record + copy.destination, data + copy.offset, sizeof(float));
            }
        }
    }
    // ShapeColor tints ambient and diffuse only, alpha included; specular, emission and power stay
    // untouched. Both sides are in (a, r, g, b) order.
    if (mFields.shapeColorBinding >= 0) {
        const nVXNumerics::cVector4f shape = ShapeColor(part, mFields.shapeColorBinding);
        for (int k = 0; k < 4; ++k) {
            material.ambient[k] *= shape[k];
            material.diffuse[k] *= shape[k];
        }
    }
    context.deviceState->SetStateObject(material);
}

uint32_t cAttributeFFMaterial::HashState() const {
    return nVXNumerics::Hash32(&mFields, sizeof(mFields), 0);
}

bool cAttributeFFMaterial::IsEqualToT(const cIAttributeFFMaterial* other) const {
    return std::memcmp(&static_cast<const cAttributeFFMaterial*>(other)->mFields, &mFields,
                       sizeof(mFields)) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// cAttributeFFTextureMatrix

cAttributeFFTextureMatrix::cAttributeFFTextureMatrix() : mCachedMatrix(Identity3()) {
    std::memset(static_cast<void*>(&mFields), 0, sizeof(mFields));
    // This order leaves the groups in place. The 0 left by the memset would instead make every
    // group a copy of group 0.
    mFields.sourceComponentOrder = 0x0123;
    mFields.rotation = cFloatParam(0.0f);
    mFields.rotationAxis = cVector3Param(tParamVector3(1.0f, 0.0f, 0.0f));
    mFields.scale = cFloatParam(1.0f);
    mFields.scaleVector = cVector2Param(tParamVector2(1.0f, 1.0f));
    mFields.translation = cVector2Param(tParamVector2(0.0f, 0.0f));
    mFields.origin = cVector2Param(tParamVector2(0.0f, 0.0f));
}

// hasParameters tells ApplyDynamicState to combine P with a camera or part matrix, so each setter
// of a parameter has to raise it; without it those matrices go out without P. Source 0 uses P
// either way.
void cAttributeFFTextureMatrix::SetRot(const cFloatParam& angle) {
    mFields.rotation = angle;
    mFields.hasParameters = true;
}

// Switches Eval to its 3D form, in which the scale vector, translation and origin have no effect.
// SetRot does not switch it back.
void cAttributeFFTextureMatrix::SetRot3(const cFloatParam& angle, const cVector3Param& axis) {
    mFields.rotation = angle;
    mFields.rotationAxis = axis;
    mFields.useRotationAxis = true;
    mFields.hasParameters = true;
}

void cAttributeFFTextureMatrix::SetScale(const cFloatParam& scale) {
    mFields.scale = scale;
    mFields.hasParameters = true;
}

void cAttributeFFTextureMatrix::SetScalev(const cVector2Param& scale) {
    mFields.scaleVector = scale;
    mFields.hasParameters = true;
}

void cAttributeFFTextureMatrix::SetTranslation(const cVector2Param& translation) {
    mFields.translation = translation;
    mFields.hasParameters = true;
}

void cAttributeFFTextureMatrix::SetOrigin(const cVector2Param& origin) {
    mFields.origin = origin;
    mFields.hasParameters = true;
}

void cAttributeFFTextureMatrix::SetInverse(bool inverse) {
    mFields.inverse = inverse;
    mFields.hasParameters = true;
}

bool cAttributeFFTextureMatrix::IsAttributeDriven() const {
    const tFields& f = mFields;
    return f.rotation.IsAttribute() || f.rotationAxis.IsAttribute() || f.scale.IsAttribute() ||
           f.scaleVector.IsAttribute() || f.translation.IsAttribute() || f.origin.IsAttribute();
}

// Builds P from the parameters, reading attribute-driven ones from `attributeData`. Null is passed
// only by callers that have ruled out attributes with IsAttributeDriven.
void cAttributeFFTextureMatrix::Eval(tTextureMatrix3& result, const void* attributeData) const {
    const float angle = mFields.rotation.Read(attributeData);
    const float scale = mFields.scale.Read(attributeData);
    if (mFields.useRotationAxis) {
        const tParamVector3 axis = mFields.rotationAxis.Read(attributeData);
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        // The axis may have any length: (0, 0, 2) is divided by 2 to give (0, 0, 1). A zero axis
        // has no direction, so it gives no rotation instead of a division by zero.
        result = length > 0.0f ? Rotation(angle, axis[0] / length, axis[1] / length, axis[2] / length)
                               : Identity3();
        float* e = result.Elements();
        for (int i = 0; i < 9; ++i) {
            e[i] *= scale;
        }
    } else {
        const tParamVector2 scaleVector = mFields.scaleVector.Read(attributeData);
        const tParamVector2 translation = mFields.translation.Read(attributeData);
        const tParamVector2 origin = mFields.origin.Read(attributeData);
        tTextureMatrix3 s = Identity3();
        // The uniform and the per-axis scale multiply: a scale of 2 with the vector (1, 0.5) gives
        // 2 and 1.
        s.Elements()[0] = scale * scaleVector[0];
        s.Elements()[4] = scale * scaleVector[1];
        const tTextureMatrix3 r = Rotation(angle, 0.0f, 0.0f, 1.0f);
        tTextureMatrix3 t = Identity3();
        t.Elements()[2] = translation[0];
        t.Elements()[5] = translation[1];
        tTextureMatrix3 toOrigin = Identity3();
        toOrigin.Elements()[2] = -origin[0];
        toOrigin.Elements()[5] = -origin[1];
        tTextureMatrix3 fromOrigin = Identity3();
        fromOrigin.Elements()[2] = origin[0];
        fromOrigin.Elements()[5] = origin[1];
        // Scale and rotation sit between the two opposite origin shifts, and matrix products do
        // not commute, so the order must stay. With neither scale nor rotation the shifts cancel:
        // origin (0.5, 0.5) and translation (0.25, 0) give element 2 = -0.5 + 0.25 + 0.5 = 0.25.
        result = toOrigin * s * r * t * fromOrigin;
    }
    // Inverts the finished product, not the single parameters. A scale of 0 makes that product
    // singular, so an inverse needs scales other than 0.
    if (mFields.inverse) {
        result = nVXNumerics::Inverse(result);
    }
}

// Also decides, through mutable members, where ApplyDynamicState takes P from, so call it after
// the last setter and before drawing. Attribute-driven parameters mean P is evaluated for every
// part. Constant ones with a camera or part source are evaluated once here and cached. Constant
// ones with source 0 need no dynamic pass, as the state block holds the result.
uint32_t cAttributeFFTextureMatrix::DynamicStateFlags() const {
    if (IsAttributeDriven()) {
        mUseCachedMatrix = false;
        return 1;
    }
    if (mFields.sourceTransform == 0) {
        return 0;
    }
    Eval(mCachedMatrix, nullptr);
    mUseCachedMatrix = true;
    return 1;
}

void cAttributeFFTextureMatrix::ApplyStateForStateBlock(nVXGraphic4::cIDeviceState* state,
                                                        const cRenderShaderContext&) const {
    // The exact opposite of the cases in which DynamicStateFlags returns 1, so a texture matrix is
    // set by one path or the other.
    if (mFields.sourceTransform != 0 || IsAttributeDriven()) {
        return;
    }
    tTextureMatrix3 p;
    Eval(p, nullptr);
    // An identity P with another component order must still be written, because Reorder moves its
    // groups: 0x1023 swaps the first two. When both are neutral, neither the matrix nor the
    // coordinate count is set.
    if (IsExactIdentity(p) && mFields.sourceComponentOrder == 0x0123) {
        return;
    }
    nVXNumerics::cSqMatrix4f m = Embed(p);
    Reorder(m, mFields.sourceComponentOrder);
    nVXGraphic4::cFFTextureMatrixState matrix(mFields.stage);
    matrix.matrix = m;
    state->SetStateObject(matrix);
    nVXGraphic4::cFFTextureTransformTypeState type(mFields.stage);
    type.count = 2;
    type.projected = 0;
    state->SetStateObject(type);
}

// Builds the stage's matrix from the chosen source and combines it with P. The count tells how
// many coordinates the matrix yields: two for a plain 2D transform, three for a direction or
// position, four for a projection.
void cAttributeFFTextureMatrix::ApplyDynamicState(const cRenderContext& context,
                                                  const cGeomPartRenderInfo& part) const {
    tTextureMatrix3 p;
    if (mUseCachedMatrix) {
        p = mCachedMatrix;
    } else {
        Eval(p, part.partData);
    }
    nVXNumerics::cSqMatrix4f m;
    uint8_t count = 0;
    bool projected = false;
    switch (mFields.sourceTransform) {
    case 0:
        m = Embed(p);
        count = 2;
        break;
    case 1:
        m = context.cameraToGlobal.AsMatrix();
        // The groups are reordered before P is applied, so P acts on the coordinates in their
        // selected order.
        Reorder(m, mFields.sourceComponentOrder);
        if (mFields.hasParameters) {
            ApplyParameters(m, p, mFields.useRotationAxis);
        }
        count = 3;
        break;
    case 2: {
        // Uses only the 3x3 basis, so the camera's position has no influence. The component order
        // is not consulted for this source.
        tTextureMatrix3 q = context.cameraToGlobal.Basis();
        if (mFields.hasParameters) {
            q = q * p;
        }
        m = Embed(q);
        count = 3;
        break;
    }
    case 3: {
        // The direction comes from the translation of the part's transform. Without a transform,
        // or with a zero translation, d stays zero and so do the first three groups built from it.
        nVXNumerics::cVector3f d(0.0f, 0.0f, 0.0f);
        if (part.transform != nullptr) {
            d = nVXNumerics::cVector3f(part.transform->Translation());
        }
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > 0.0f) {
            d = nVXNumerics::cVector3f(d[0] / length, d[1] / length, d[2] / length);
        }
        // d x z with z = (0, 0, 1), then (d x z) x d.
        const nVXNumerics::cVector3f dz(d[1], -d[0], 0.0f);
        // For d = (0, 1, 0), dz is (1, 0, 0) and up is (0, 0, 1), so the matrix is the identity.
        // Neither is normalised: for d = (0, 0.6, 0.8) both have length 0.6, and both vanish when
        // d lies along z.
        const nVXNumerics::cVector3f up(dz[1] * d[2] - dz[2] * d[1], dz[2] * d[0] - dz[0] * d[2],
                                        dz[0] * d[1] - dz[1] * d[0]);
        m = nVXNumerics::cSqMatrixCreate<4>::Identity();
        for (int k = 0; k < 3; ++k) {
            m.Elements()[k] = dz[k];
            m.Elements()[4 + k] = d[k];
            m.Elements()[8 + k] = up[k];
        }
        Reorder(m, mFields.sourceComponentOrder);
        if (mFields.hasParameters) {
            ApplyParameters(m, p, mFields.useRotationAxis);
        }
        count = 3;
        break;
    }
    case 4:
        m = context.cameraToClip;
        Reorder(m, mFields.sourceComponentOrder);
        if (mFields.hasParameters) {
            ApplyParameters(m, p, mFields.useRotationAxis);
        }
        // A projection needs its fourth coordinate, so all four are passed on and the projected
        // flag asks for the division by the last one.
        count = 4;
        projected = true;
        break;
    default:
        m = nVXNumerics::cSqMatrixCreate<4>::Identity();
        count = 0;
        break;
    }
    SetTextureMatrix(context.deviceState, mFields.stage, m, count, projected);
}

// There is no render context or part here, so fixed matrices stand in for the real ones. What must
// agree with ApplyDynamicState is the count and projected flag of each source; change them in both
// places.
void cAttributeFFTextureMatrix::ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                                               const cRenderShaderContext&) const {
    switch (mFields.sourceTransform) {
    case 0:
        SetTextureMatrix(state, mFields.stage, nVXNumerics::cSqMatrixCreate<4>::Identity(), 2, false);
        break;
    case 1:
    case 2:
    case 3:
        SetTextureMatrix(
            state, mFields.stage,
            Embed(nVXNumerics::cSqMatrixCreate<3>::RotateXYZ(1.5707964f, 3.1415927f, 0.78539819f)), 3, false);
        break;
    case 4: {
        // The last group is (0, 1, 0, 0) rather than the (0, 0, 0, 1) that Embed leaves, so the
        // fourth coordinate varies as it does under a projection.
        nVXNumerics::cSqMatrix4f m = nVXNumerics::cSqMatrixCreate<4>::Zero();
        m.Elements()[0] = m.Elements()[6] = m.Elements()[9] = m.Elements()[13] = 1.0f;
        m.Elements()[11] = -0.1f;
        SetTextureMatrix(state, mFields.stage, m, 4, true);
        break;
    }
    default:
        SetTextureMatrix(state, mFields.stage, nVXNumerics::cSqMatrixCreate<4>::Identity(), 0, false);
        break;
    }
}

// The cached matrix and its flag lie outside mFields, so a call to DynamicStateFlags does not
// alter the hash or equality.
uint32_t cAttributeFFTextureMatrix::HashState() const {
    return nVXNumerics::Hash32(&mFields, sizeof(mFields), 0);
}

bool cAttributeFFTextureMatrix::IsEqualToT(const cIAttributeFFTextureMatrix* other) const {
    return std::memcmp(&static_cast<const cAttributeFFTextureMatrix*>(other)->mFields, &mFields,
                       sizeof(mFields)) == 0;
}

} // namespace nVXSceneGraph

// Defines the creation function and the class ID function of one controller. `Class` is pasted
// into the function names, so it has to be the bare name; the namespace is added inside the macro.
#define VX_ATTRIBUTE_CONTROLLER_FACTORY(Class)                                                               \
    cIVXUnknown* VXCOM_nVXSceneGraph_Create##Class() {                                                       \
        return static_cast<nVXSceneGraph::cIShaderController*>(new nVXSceneGraph::Class());                  \
    }                                                                                                        \
    uint32_t VXCOM_nVXSceneGraph_##Class##CLSID() {                                                          \
        return nVXSceneGraph::Class::kCLSID;                                                                 \
    }

// The expansions stand outside the namespace because the functions are global. A further
// controller in this group needs a line of its own here.
VX_ATTRIBUTE_CONTROLLER_FACTORY(cAttributeColorScalar)
VX_ATTRIBUTE_CONTROLLER_FACTORY(cAttributeFFScaleModelToViewTransform)
VX_ATTRIBUTE_CONTROLLER_FACTORY(cAttributeFFMaterial)
VX_ATTRIBUTE_CONTROLLER_FACTORY(cAttributeFFTextureMatrix)
