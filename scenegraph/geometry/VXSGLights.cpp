/*
 * Implements the behaviour of seven scene-graph lights: interface lookup, change handling,
 * irradiance estimates, cloning and persistence, plus the factory functions that create them. For
 * the four standard lights a radiant setter stores its value and then runs a virtual hook, which
 * refreshes the cached irradiance, range and bound before listeners are notified. Reading a block
 * runs the same hook, while cloning copies the cached values directly. The environment cube, fog
 * and draw-state lights cache nothing and send no notification from here. Each writer must keep
 * the field order its reader expects.
 */
#include "scenegraph/geometry/VXSGLightsClass.h"

#include <cmath>

#include "event/VXEventHeader.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

// Serves as the starting value, as the preset handed to the property lookup and as the replacement
// for an unusable setting.
constexpr float kDefaultCutoff = 0.5f;
// Equals the range the ambient and directional lights report, so a light without falloff counts as
// equally far-reaching.
constexpr float kNoFalloffRange = 10000.0f;

// The name is wrapped in a new string object owned by the returned record, so callers may pass a
// literal.
cVXPersistTypeInfo MakeTypeInfo(const char* name, uint32_t type, uint32_t version) {
    return {cKJAutoRefCount<cIVXString>(new cKJString(name)), type, version};
}

float Length(const nVXGraphic4::cColorRGB& c) {
    return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b);
}

// Hands out the new light through the asked interface; a refused id leaves it to die with the holder.
template <class Light> void HandOut(Light* made, uint32_t iid, void** out) {
    // The holder's reference ends on return, so the light lives on only through the reference
    // QueryInterface adds for the caller.
    cKJAutoRefCount<cILight> held(static_cast<cILight*>(made));
    held->QueryInterface(iid, out);
}

// Alpha comes first, as in cEnvironmentCubeLight::WriteTo. The reads are separate statements
// because their order is the stream order.
bool ReadColorARGB(cIVXPersistReader* reader, nVXGraphic4::cColorARGB* color) {
    color->a = reader->SReadFloat32();
    color->r = reader->SReadFloat32();
    color->g = reader->SReadFloat32();
    color->b = reader->SReadFloat32();
    return true;
}

} // namespace

float LightRadianceRangeCutoff() {
    float cutoff = kDefaultCutoff;
    // The property service may be absent; the pointer is then null and the default stands.
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>
        properties;
    if (properties != nullptr) {
        AnyFloat32 value(kDefaultCutoff);
        // The fetched value counts only when the lookup reports success, so a missing property
        // also leaves the default.
        if (properties->Value(ibasic_string<char>("lightRadianceRangeCutoff"), &value)) {
            cutoff = value.Get();
        }
    }
    // Zero would give an infinite range and a negative one none at all.
    if (!(cutoff > 0.0f) || !std::isfinite(cutoff)) {
        // NaN ends up here too, since its comparison with zero is false and the negation turns
        // that into true.
        cutoff = kDefaultCutoff;
    }
    return cutoff;
}

// Solves length / (1 + falloff * d^2) = cut-off for d. With scale 1, colour (3, 4, 0), falloff 1
// and cut-off 0.5 the length is 5, h is 10, q is 9 and the range is 3; check: 5 / (1 + 9) = 0.5.
float LightRangeFromCutoff(float diffuseScale, const nVXGraphic4::cColorRGB& color, float falloffRate) {
    const nVXGraphic4::cColorRGB scaled{diffuseScale * color.r, diffuseScale * color.g, diffuseScale * color.b};
    const float h = Length(scaled) / LightRadianceRangeCutoff();
    // Tested before the falloff, so a light too dim to pass the cut-off gets range 0 even when it
    // has no falloff.
    if (h <= 1.0f) {
        return 0.0f;
    }
    // Keeps a zero rate out of the division below; a negative rate is treated as no falloff as
    // well.
    if (falloffRate <= 0.0f) {
        return kNoFalloffRange;
    }
    const float q = (h - 1.0f) / falloffRate;
    // A NaN scale, colour or rate slips past both tests above and makes q NaN; this comparison is
    // then false, so the range becomes 0 and NaN does not spread into the bound.
    return q > 0.0f ? std::sqrt(q) : 0.0f;
}

// ---- cStandardLightBase ----

bool cStandardLightBase::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The light's own interface is answered here because the template base is asked only about the
    // ids left over. The cast selects the matching base pointer before it is stored as void*.
    if (iid == cIStandardLight::kIID) {
        *out = static_cast<cIStandardLight*>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return true;
    }
    return tLightBase::QueryInterface(iid, out);
}

// Must accept the same ids as QueryInterface; unlike that method it hands out no pointer and takes
// no reference.
bool cStandardLightBase::Supports(uint32_t iid) const {
    return iid == cIStandardLight::kIID || tLightBase::Supports(iid);
}

void cStandardLightBase::SetLightName(const char* name) {
    // There is no comparison with the old name, so each call notifies. Send is used instead of the
    // hook because no cached value depends on the name, and a range installed by SetRange
    // therefore survives a rename.
    mName = nKJSceneGraph::cStringHandleRef(name, nKJSceneGraph::kPoolFolded);
    Send(nVXEvent::nAttributes::kLightDependentAttributesChanged.id);
}

void cStandardLightBase::SetColor(const nVXGraphic4::cColorRGB& color) {
    if (color.AsVector3() == mColor.AsVector3()) {
        return;
    }
    // The colour has to be stored before the hook runs, because the overrides compute irradiance
    // and range from mColor.
    mColor = color;
    OnLightRadiantPropertiesChanged();
}

void cStandardLightBase::SetDiffuseScale(float scale) {
    if (scale == mDiffuseScale) {
        return;
    }
    mDiffuseScale = scale;
    OnLightRadiantPropertiesChanged();
}

void cStandardLightBase::SetRelSpecularScale(float scale) {
    if (scale == mRelSpecularScale) {
        return;
    }
    // No cached value depends on this scale, yet the full hook runs. On a point or spot light a
    // change here therefore also replaces a range installed by SetRange with the computed one.
    mRelSpecularScale = scale;
    OnLightRadiantPropertiesChanged();
}

const char* cStandardLightBase::LightName() const {
    // Callers must be ready for null; WriteStandardBlock turns it into an empty string.
    return mName.IsNullHandle() ? nullptr : mName.String();
}

void cStandardLightBase::OnLightRadiantPropertiesChanged() {
    Send(nVXEvent::nAttributes::kLightDependentAttributesChanged.id);
}

void cStandardLightBase::Send(uint32_t attribute) {
    SendNotification(attribute, 0, nVXEvent::cNullEvent());
}

float cStandardLightBase::ScaledColorLength() const {
    return Length({mDiffuseScale * mColor.r, mDiffuseScale * mColor.g, mDiffuseScale * mColor.b});
}

bool cStandardLightBase::ReadStandardBlock(cIVXPersistReader* reader) {
    // Read to move past the block's own header; its version is not consulted, so one layout is
    // expected.
    reader->ReadTypeInfo();
    // A failure here or at the name returns early without a notification, and whatever was read up
    // to then stays in the light.
    if (!cSGResource::ReadFrom(reader) || !tLightBase::ReadFrom(reader)) {
        return false;
    }
    cKJString name;
    if (!reader->SReadString(name)) {
        return false;
    }
    // Sets the handle directly instead of calling SetLightName, so that no notification goes out
    // while the scales and colour are still the old ones.
    mName = nKJSceneGraph::cStringHandleRef(name.c_str(), nKJSceneGraph::kPoolFolded);
    mDiffuseScale = reader->SReadFloat32();
    mRelSpecularScale = reader->SReadFloat32();
    mColor.r = reader->SReadFloat32();
    mColor.g = reader->SReadFloat32();
    mColor.b = reader->SReadFloat32();
    // This call is virtual: for a point or spot light it runs the override while falloff and cone
    // angles still hold their values from before the read. Those kinds run the hook again once
    // their own fields are in.
    OnLightRadiantPropertiesChanged();
    return true;
}

bool cStandardLightBase::WriteStandardBlock(cIVXPersistWriter* writer) const {
    const char* name = LightName();
    // kVersion here is the shared block's 11, not the version of the concrete light. The chain
    // stops at the first failed write, and what was written before it is not taken back.
    return writer->WriteTypeInfo(MakeTypeInfo("cStandardLightBase", 0, kVersion)) &&
           cSGResource::WriteTo(writer) && tLightBase::WriteTo(writer) &&
           writer->SWriteString(name != nullptr ? name : "") && writer->SWriteFloat32(mDiffuseScale) &&
           writer->SWriteFloat32(mRelSpecularScale) && writer->SWriteFloat32(mColor.r) &&
           writer->SWriteFloat32(mColor.g) && writer->SWriteFloat32(mColor.b);
}

void cStandardLightBase::InitStandardClone(cStandardLightBase* clone, uint32_t mode) const {
    InitClone(clone, mode);
    // Fields are assigned without the setters, so the hook does not run on the clone. Each kind's
    // Clone must therefore copy its own cached values after this call.
    clone->mDiffuseScale = mDiffuseScale;
    clone->mRelSpecularScale = mRelSpecularScale;
    clone->mColor = mColor;
    clone->mName = mName;
}

// ---- cAmbientLight ----

void cAmbientLight::RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo&) {
    *info = cRadianceInfo();
    // Only the radiance is filled in; the specular scale stays at the 0 the reset gave it,
    // whatever mRelSpecularScale holds.
    info->radiance = {mColor.r * mDiffuseScale, mColor.g * mDiffuseScale, mColor.b * mDiffuseScale};
}

void cAmbientLight::OnLightRadiantPropertiesChanged() {
    // Unlike the other standard lights there is no factor 0.25: scale 2 and colour (3, 4, 0) give
    // 10 here, but 2.5 for a directional light.
    mIrradiance = mDiffuseScale * Length(mColor);
    cStandardLightBase::OnLightRadiantPropertiesChanged();
}

void cAmbientLight::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    auto* clone = new cAmbientLight();
    InitStandardClone(clone, mode);
    // Without this copy the clone would report irradiance 0 until its next radiant change.
    clone->mIrradiance = mIrradiance;
    HandOut(clone, iid, out);
}

bool cAmbientLight::ReadFrom(cIVXPersistReader* reader) {
    // Two headers follow each other in the stream: this one belongs to the ambient light, the next
    // is read by ReadStandardBlock.
    reader->ReadTypeInfo();
    return ReadStandardBlock(reader);
}

cVXPersistTypeInfo cAmbientLight::TypeInfo() const {
    return MakeTypeInfo("cAmbientLight", kCLSID, kVersion);
}

bool cAmbientLight::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && WriteStandardBlock(writer);
}

// ---- cDirectionalLight ----

void cDirectionalLight::RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo&) {
    *info = cRadianceInfo();
    // The record's falloff, range and cone fields stay 0, although Range() answers 10000 for this
    // light; code reading the record must not take that 0 for the light's reach.
    info->radiance = {mColor.r * mDiffuseScale, mColor.g * mDiffuseScale, mColor.b * mDiffuseScale};
    info->relSpecularScale = mRelSpecularScale;
}

void cDirectionalLight::OnLightRadiantPropertiesChanged() {
    // Set before the base call, so a listener that asks for the irradiance during the notification
    // gets the new value.
    mIrradiance = 0.25f * mDiffuseScale * Length(mColor);
    cStandardLightBase::OnLightRadiantPropertiesChanged();
}

void cDirectionalLight::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    auto* clone = new cDirectionalLight();
    InitStandardClone(clone, mode);
    clone->mIrradiance = mIrradiance;
    HandOut(clone, iid, out);
}

bool cDirectionalLight::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return ReadStandardBlock(reader);
}

cVXPersistTypeInfo cDirectionalLight::TypeInfo() const {
    return MakeTypeInfo("cDirectionalLight", kCLSID, kVersion);
}

// Writes the light's own header and then the shared block, the order ReadFrom consumes them in;
// the kind has no further fields.
bool cDirectionalLight::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && WriteStandardBlock(writer);
}

// ---- cPointLight ----

float cPointLight::RepresentativeIrradiance(const nVXNumerics::cVector3f& p) const {
    // The point is given in the light's frame, with the light at the origin. Comparing squares
    // avoids a square root, and a point exactly at the range already gets 0, so with range 0 even
    // the origin is dark.
    const float d2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    if (d2 >= mRange * mRange) {
        return 0.0f;
    }
    // With irradiance 8, falloff 1 and range 3, a point at distance 1 gets 8 / (1 + 1) = 4.
    return mIrradiance / (mFalloffRate * d2 + 1.0f);
}

float cPointLight::RepresentativeIrradiance(const nVXCompGeom::cBoundingBox& box,
                                            const nVXCompGeom::cAffineTransform& transform) const {
    float best = 0.0f;
    for (uint32_t corner = 0; corner < 8; ++corner) {
        // The transform must lead into the light's frame, since the point overload measures from
        // the origin. Starting from 0 means a box whose corners all lie at or beyond the range
        // gives 0.
        const float value = RepresentativeIrradiance(transform.TransformH1(box.Corner(corner)));
        best = value > best ? value : best;
    }
    return best;
}

void cPointLight::SetFalloffRate(float rate) {
    if (rate == mFalloffRate) {
        return;
    }
    // The new rate changes the computed range, so the hook runs and overwrites a range installed
    // by SetRange.
    mFalloffRate = rate;
    OnLightRadiantPropertiesChanged();
}

void cPointLight::SetRange(float range) {
    if (range == mRange) {
        return;
    }
    // Does not go through the hook, which would at once replace this range with the computed one.
    // The irradiance at the light does not depend on the range and stays valid.
    mRange = range;
    // The bound's radius has to equal mRange, or intersection tests and irradiance would disagree
    // about the light's reach.
    mBound.DataRef().Solid().Radius() = range;
    Send(nVXEvent::nAttributes::kBoundsUpdated.id);
    Send(nVXEvent::nAttributes::kLightDependentAttributesChanged.id);
}

void cPointLight::RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo&) {
    *info = cRadianceInfo();
    info->radiance = {mColor.r * mDiffuseScale, mColor.g * mDiffuseScale, mColor.b * mDiffuseScale};
    info->relSpecularScale = mRelSpecularScale;
    info->falloffRate = mFalloffRate;
    info->range = mRange;
}

void cPointLight::OnLightRadiantPropertiesChanged() {
    // Comes first because the bound below takes its radius from it. The range uses the full colour
    // length while the irradiance uses a quarter: for scale 1, colour (3, 4, 0), falloff 1 and
    // cut-off 0.5 the range is 3, the irradiance 1.25, and just inside the edge about 0.125 is
    // left.
    mRange = LightRangeFromCutoff(mDiffuseScale, mColor, mFalloffRate);
    mIrradiance = 0.25f * mDiffuseScale * Length(mColor);
    mBound.DataRef().Solid().Radius() = mRange;
    Send(nVXEvent::nAttributes::kBoundsUpdated.id);
    cStandardLightBase::OnLightRadiantPropertiesChanged();
}

void cPointLight::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    auto* clone = new cPointLight();
    InitStandardClone(clone, mode);
    clone->mFalloffRate = mFalloffRate;
    // Range and bound are copied as a pair instead of being recomputed, so a range installed by
    // SetRange carries over to the clone.
    clone->mRange = mRange;
    clone->mIrradiance = mIrradiance;
    clone->mBound = mBound;
    HandOut(clone, iid, out);
}

bool cPointLight::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!ReadStandardBlock(reader)) {
        return false;
    }
    mFalloffRate = reader->SReadFloat32();
    // Must be read to keep the stream in step, but the next call replaces it with a range computed
    // from the current cut-off setting. A range installed by SetRange thus does not survive saving
    // and loading.
    mRange = reader->SReadFloat32();
    OnLightRadiantPropertiesChanged();
    return true;
}

cVXPersistTypeInfo cPointLight::TypeInfo() const {
    return MakeTypeInfo("cPointLight", kCLSID, kVersion);
}

bool cPointLight::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && WriteStandardBlock(writer) && writer->SWriteFloat32(mFalloffRate) &&
           writer->SWriteFloat32(mRange);
}

// ---- cSpotLight ----

float cSpotLight::RepresentativeIrradiance(const nVXNumerics::cVector3f& p) const {
    const float d2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    // A point at the light itself has no direction, and s / d below would divide by zero; it gets
    // 0, whereas a point light gives its full irradiance there.
    if (d2 <= 0.0f || d2 >= mRange * mRange) {
        return 0.0f;
    }
    const float d = std::sqrt(d2);
    // The distance along the -z axis the light shines along; s / d is the cosine of the angle
    // between that axis and the point.
    const float s = -p[2];
    // Multiplying by d instead of dividing s gives the same test. The limit on the angles keeps
    // the outer cosine positive, so points behind the light, where s is negative, are rejected
    // here too.
    if (s <= d * mCosOuter) {
        return 0.0f;
    }
    const float irradiance = mIrradiance / (mFalloffRate * d2 + 1.0f);
    // Also covers a penumbra of 0: both cosines are then equal, any point past the outer test
    // returns here, and the division by their difference is not reached.
    if (s >= d * mCosInner) {
        return irradiance;
    }
    // Fades linearly in the cosine, not in the angle. With cone and penumbra of 60 degrees each,
    // the half angles are 30 and 60 degrees; a point at 45 degrees gets (0.707 - 0.5) / (0.866 -
    // 0.5), about 0.57 of the irradiance.
    return irradiance * ((s / d - mCosOuter) / (mCosInner - mCosOuter));
}

float cSpotLight::RepresentativeIrradiance(const nVXCompGeom::cBoundingBox& box,
                                           const nVXCompGeom::cAffineTransform& transform) const {
    float best = 0.0f;
    for (uint32_t corner = 0; corner < 8; ++corner) {
        const float value = RepresentativeIrradiance(transform.TransformH1(box.Corner(corner)));
        best = value > best ? value : best;
    }
    // A narrow cone can pass between all eight corners of a large box; testing the centre still
    // finds the light when it shines through the middle.
    const nVXCompGeom::cPoint centre((box.Minimum() + box.Maximum()) * 0.5f);
    const float value = RepresentativeIrradiance(transform.TransformH1(centre));
    return value > best ? value : best;
}

void cSpotLight::SetFalloffRate(float rate) {
    if (rate == mFalloffRate) {
        return;
    }
    mFalloffRate = rate;
    OnLightRadiantPropertiesChanged();
}

void cSpotLight::SetConeAngle(float angle) {
    if (angle == mConeAngle) {
        return;
    }
    // Stored as given; the hook takes the absolute value and applies the upper limit. Like the
    // other radiant setters, this also recomputes the range.
    mConeAngle = angle;
    OnLightRadiantPropertiesChanged();
}

void cSpotLight::SetConePenumbra(float angle) {
    if (angle == mConePenumbra) {
        return;
    }
    // The hook may set this back to 0 when cone and penumbra together exceed the limit, so
    // ConePenumbra() can differ from the angle passed in.
    mConePenumbra = angle;
    OnLightRadiantPropertiesChanged();
}

void cSpotLight::SetRange(float range) {
    if (range == mRange) {
        return;
    }
    mRange = range;
    // The cone's height, base radius and centre all depend on the range; the cached cosines do not
    // and are left alone.
    RebuildCone();
    Send(nVXEvent::nAttributes::kBoundsUpdated.id);
    Send(nVXEvent::nAttributes::kLightDependentAttributesChanged.id);
}

void cSpotLight::RebuildCone() {
    nVXCompGeom::cTranslatedCone& cone = mBound.DataRef();
    cone.Solid().HalfHeightRef() = 0.5f * mRange;
    // With range 10 and a combined angle of 90 degrees, the half height is 5, the radius 10 *
    // tan(45 degrees) = 10 and the centre z -5, so the cone spans z from 0 to -10. The tangent
    // grows without bound towards a half angle of 90 degrees, so the angles must be limited before
    // this runs.
    cone.Solid().RadiusRef() = mRange * std::tan(0.5f * (mConeAngle + mConePenumbra));
    cone.Transform().Translation() = nVXNumerics::cVector3f(0.0f, 0.0f, -0.5f * mRange);
}

void cSpotLight::RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo&) {
    *info = cRadianceInfo();
    info->radiance = {mColor.r * mDiffuseScale, mColor.g * mDiffuseScale, mColor.b * mDiffuseScale};
    info->relSpecularScale = mRelSpecularScale;
    info->falloffRate = mFalloffRate;
    info->range = mRange;
    info->coneAngle = mConeAngle;
    info->conePenumbra = mConePenumbra;
}

void cSpotLight::OnLightRadiantPropertiesChanged() {
    // The angles are normalised first, because the cosines and the cone below are built from them.
    mConeAngle = std::fabs(mConeAngle);
    mConePenumbra = std::fabs(mConePenumbra);
    // An excessive sum gives up the penumbra: cone 3.0 and penumbra 0.2 add up to 3.2, so the cone
    // becomes 3.1101768 and the penumbra 0. Narrowing the cone later does not bring the penumbra
    // back.
    if (mConeAngle + mConePenumbra > kMaxConeAngle) {
        mConeAngle = kMaxConeAngle;
        mConePenumbra = 0.0f;
    }
    mRange = LightRangeFromCutoff(mDiffuseScale, mColor, mFalloffRate);
    mCosOuter = std::cos(0.5f * (mConeAngle + mConePenumbra));
    mCosInner = std::cos(0.5f * mConeAngle);
    mIrradiance = 0.25f * mDiffuseScale * Length(mColor);
    RebuildCone();
    Send(nVXEvent::nAttributes::kBoundsUpdated.id);
    cStandardLightBase::OnLightRadiantPropertiesChanged();
}

void cSpotLight::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    auto* clone = new cSpotLight();
    InitStandardClone(clone, mode);
    clone->mFalloffRate = mFalloffRate;
    clone->mRange = mRange;
    clone->mConeAngle = mConeAngle;
    clone->mConePenumbra = mConePenumbra;
    clone->mIrradiance = mIrradiance;
    // The cosines are cached apart from the angles, so they must be copied too; otherwise the
    // clone's irradiance would follow a different cone than its angles describe.
    clone->mCosOuter = mCosOuter;
    clone->mCosInner = mCosInner;
    clone->mBound = mBound;
    HandOut(clone, iid, out);
}

bool cSpotLight::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!ReadStandardBlock(reader)) {
        return false;
    }
    mFalloffRate = reader->SReadFloat32();
    mConeAngle = reader->SReadFloat32();
    mConePenumbra = reader->SReadFloat32();
    mRange = reader->SReadFloat32();
    // Second run of the hook for this read: only now are the falloff and both angles in, and raw
    // angles from the stream get normalised here. The stored range is replaced by the computed
    // one.
    OnLightRadiantPropertiesChanged();
    return true;
}

cVXPersistTypeInfo cSpotLight::TypeInfo() const {
    return MakeTypeInfo("cSpotLight", kCLSID, kVersion);
}

bool cSpotLight::WriteTo(cIVXPersistWriter* writer) const {
    // The range goes last, after both angles, matching the order in ReadFrom.
    return writer->WriteTypeInfo(TypeInfo()) && WriteStandardBlock(writer) && writer->SWriteFloat32(mFalloffRate) &&
           writer->SWriteFloat32(mConeAngle) && writer->SWriteFloat32(mConePenumbra) &&
           writer->SWriteFloat32(mRange);
}

// ---- cEnvironmentCubeLight ----

bool cEnvironmentCubeLight::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cITextureLight::kIID) {
        *out = static_cast<cITextureLight*>(this);
        AddRef();
        return true;
    }
    return tLightBase::QueryInterface(iid, out);
}

bool cEnvironmentCubeLight::Supports(uint32_t iid) const {
    return iid == cITextureLight::kIID || tLightBase::Supports(iid);
}

void cEnvironmentCubeLight::SetTextureName(const char* name) {
    // Only the handle changes; no notification is sent from here.
    mCubeTexture = nKJSceneGraph::cTextureHandleRef(name);
}

void cEnvironmentCubeLight::SetColorConstant(int32_t index, const nVXGraphic4::cColorARGB& color) {
    if (index >= 0 && index < 4) {
        mColorConstants[index] = color;
    }
}

nVXGraphic4::cColorARGB cEnvironmentCubeLight::ColorConstant(int32_t index) const {
    return index >= 0 && index < 4 ? mColorConstants[index] : kWhite;
}

void cEnvironmentCubeLight::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    auto* clone = new cEnvironmentCubeLight();
    InitClone(clone, mode);
    clone->mCubeTexture = mCubeTexture;
    HandOut(clone, iid, out);
}

bool cEnvironmentCubeLight::ReadFrom(cIVXPersistReader* reader) {
    // The version is kept because it decides below whether colour constants follow the name.
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!tLightBase::ReadFrom(reader)) {
        return false;
    }
    cKJString name;
    if (!reader->SReadString(name)) {
        return false;
    }
    // An empty name leaves the texture handle as it was, so reading into a light that already has
    // a texture keeps it.
    if (!name.empty()) {
        SetTextureName(name.c_str());
    }
    // A version 1 block ends with the name; reading on would consume data that belongs to whatever
    // follows. The constants then keep their values, white on a new light.
    if (version > 1) {
        for (nVXGraphic4::cColorARGB& color : mColorConstants) {
            ReadColorARGB(reader, &color);
        }
    }
    return true;
}

cVXPersistTypeInfo cEnvironmentCubeLight::TypeInfo() const {
    return MakeTypeInfo("cEnvironmentCubeLight", kCLSID, kVersion);
}

bool cEnvironmentCubeLight::WriteTo(cIVXPersistWriter* writer) const {
    const char* name = nullptr;
    // The light holds only a handle, so the name has to come from the texture manager. Without a
    // texture or without a manager it stays null and an empty string is written.
    if (!mCubeTexture.IsNullHandle()) {
        if (cITextureManager* manager = nKJSceneGraph::TextureManager()) {
            name = manager->TextureInfoFromHandle(mCubeTexture.Handle()).name;
        }
    }
    if (!writer->WriteTypeInfo(TypeInfo()) || !tLightBase::WriteTo(writer) ||
        !writer->SWriteString(name != nullptr ? name : "")) {
        return false;
    }
    // Writes sixteen floats, four per constant, and stops at the first failure.
    for (const nVXGraphic4::cColorARGB& color : mColorConstants) {
        if (!writer->SWriteFloat32(color.a) || !writer->SWriteFloat32(color.r) || !writer->SWriteFloat32(color.g) ||
            !writer->SWriteFloat32(color.b)) {
            return false;
        }
    }
    return true;
}

// ---- cLinearFogLight ----

bool cLinearFogLight::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cILinearFogLight::kIID) {
        *out = static_cast<cILinearFogLight*>(this);
        AddRef();
        return true;
    }
    return tLightBase::QueryInterface(iid, out);
}

bool cLinearFogLight::Supports(uint32_t iid) const {
    return iid == cILinearFogLight::kIID || tLightBase::Supports(iid);
}

void cLinearFogLight::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    auto* clone = new cLinearFogLight();
    InitClone(clone, mode);
    // The fog state is not persisted, but a clone does receive it.
    clone->mState = mState;
    HandOut(clone, iid, out);
}

bool cLinearFogLight::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    // Leaves the fog state untouched: a newly created light keeps start 10, end 100 and white
    // after reading.
    return tLightBase::ReadFrom(reader);
}

cVXPersistTypeInfo cLinearFogLight::TypeInfo() const {
    return MakeTypeInfo("cLinearFogLight", kCLSID, kVersion);
}

bool cLinearFogLight::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && tLightBase::WriteTo(writer);
}

// ---- cDrawStateLight ----

bool cDrawStateLight::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIDrawStateLight::kIID) {
        *out = static_cast<cIDrawStateLight*>(this);
        AddRef();
        return true;
    }
    return tLightBase::QueryInterface(iid, out);
}

bool cDrawStateLight::Supports(uint32_t iid) const {
    return iid == cIDrawStateLight::kIID || tLightBase::Supports(iid);
}

void cDrawStateLight::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    auto* clone = new cDrawStateLight();
    InitClone(clone, mode);
    // Carries both modes over to the clone, which a write and read of the block would not do.
    clone->mState = mState;
    HandOut(clone, iid, out);
}

bool cDrawStateLight::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    // The modes keep their current values, which are 1 and 1 on a new light.
    return tLightBase::ReadFrom(reader);
}

cVXPersistTypeInfo cDrawStateLight::TypeInfo() const {
    return MakeTypeInfo("cDrawStateLight", kCLSID, kVersion);
}

bool cDrawStateLight::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && tLightBase::WriteTo(writer);
}

} // namespace nVXSceneGraph

using namespace nVXSceneGraph;

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAmbientLight() {
    // Returned through cILight, the same base HandOut uses, with the reference left for the caller
    // to take.
    return static_cast<cILight*>(new cAmbientLight());
}
uint32_t VXCOM_nVXSceneGraph_cAmbientLightCLSID() {
    return cAmbientLight::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDirectionalLight() {
    return static_cast<cILight*>(new cDirectionalLight());
}
uint32_t VXCOM_nVXSceneGraph_cDirectionalLightCLSID() {
    return cDirectionalLight::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecPointLight() {
    // A new standard light has diffuse scale 0, so setting only a colour leaves its irradiance and
    // range at 0; the scale must be set as well.
    return static_cast<cILight*>(new cPointLight());
}
uint32_t VXCOM_nVXSceneGraph_cPointLightCLSID() {
    return cPointLight::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSpotLight() {
    // Both cone angles also start at 0, so besides a scale and a colour this light needs a cone
    // angle before it lights anything.
    return static_cast<cILight*>(new cSpotLight());
}
uint32_t VXCOM_nVXSceneGraph_cSpotLightCLSID() {
    return cSpotLight::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecEnvironmentCubeLight() {
    return static_cast<cILight*>(new cEnvironmentCubeLight());
}
uint32_t VXCOM_nVXSceneGraph_cEnvironmentCubeLightCLSID() {
    return cEnvironmentCubeLight::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLinearFogLight() {
    return static_cast<cILight*>(new cLinearFogLight());
}
uint32_t VXCOM_nVXSceneGraph_cLinearFogLightCLSID() {
    return cLinearFogLight::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDrawStateLight() {
    return static_cast<cILight*>(new cDrawStateLight());
}
uint32_t VXCOM_nVXSceneGraph_cDrawStateLightCLSID() {
    return cDrawStateLight::kCLSID;
}
