#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/core/VXSGLightT.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

// The seven light kinds over the light template: the four standard lights (ambient, directional, point,
// spot) on cStandardLightBase, and the environment cube, linear fog and draw-state lights. Every kind is
// created by class id (its class id is also its block's type id) and persists as its type information,
// then the standard-light block or the light block, then its own fields.
namespace nVXSceneGraph {

// The range a point or spot light gets from its diffuse scale, colour and falloff under the cut-off
// setting "lightRadianceRangeCutoff" (default 0.5, read at every call): 0 when the scaled colour does not
// rise above the cut-off, 10000 without falloff, otherwise the distance at which the light falls to it.
// A cut-off that is not a positive finite number counts as 0.5.
float LightRangeFromCutoff(float diffuseScale, const nVXGraphic4::cColorRGB& color, float falloffRate);
// The cut-off as that rule reads it.
float LightRadianceRangeCutoff();

// The state every standard light shares: a name, a colour and two scales. A change of a radiant property
// runs OnLightRadiantPropertiesChanged, which the kinds override to recompute their derived values before
// the base sends "LightDependentAttributesChanged". Ambient and directional lights keep the base's answers
// for falloff (0), range (10000) and cone (0, 0) and ignore their setters.
//
// The standard-light block: type information ("cStandardLightBase", 0, 11), the resource block, the light
// block (which holds the resource block a second time), the name ("" without one), diffuse scale,
// relative specular scale, red, green, blue.
class cStandardLightBase : public cLightT<cIStandardLight, 0> {
public:
    using tLightBase = cLightT<cIStandardLight, 0>;
    static constexpr uint32_t kVersion = 11;

    // The standard-light id first, then the light template's answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    bool Supports(uint32_t iid) const override;

    cIStandardLight* AsIStandardLight() override { return this; }
    const cIStandardLight* AsIStandardLight() const override { return this; }

    void SetLightName(const char* name) override;
    void SetColor(const nVXGraphic4::cColorRGB& color) override;
    void SetDiffuseScale(float scale) override;
    void SetRelSpecularScale(float scale) override;
    void SetFalloffRate(float) override {}
    void SetRange(float) override {}
    void ComputeRange() override {}
    void SetConeAngle(float) override {}
    void SetConePenumbra(float) override {}
    const char* LightName() const override;
    nVXGraphic4::cColorRGB Color() const override { return mColor; }
    float DiffuseScale() const override { return mDiffuseScale; }
    float RelSpecularScale() const override { return mRelSpecularScale; }
    float FalloffRate() const override { return 0.0f; }
    float Range() const override { return 10000.0f; }
    float ConeAngle() const override { return 0.0f; }
    float ConePenumbra() const override { return 0.0f; }

    // Runs after any change of a radiant property: sends "LightDependentAttributesChanged".
    virtual void OnLightRadiantPropertiesChanged();

protected:
    cStandardLightBase() = default;
    ~cStandardLightBase() override = default;

    // The standard-light block, without the kind's type information; reading runs
    // OnLightRadiantPropertiesChanged once the five floats are in.
    bool ReadStandardBlock(cIVXPersistReader* reader);
    bool WriteStandardBlock(cIVXPersistWriter* writer) const;
    // The template part, the scales, the colour and the name; nothing is recomputed or sent.
    void InitStandardClone(cStandardLightBase* clone, uint32_t mode) const;
    // Sends the notification with an empty body.
    void Send(uint32_t attribute);
    // |D x c|, the length of the colour scaled by the diffuse scale.
    float ScaledColorLength() const;

    float mDiffuseScale = 0.0f;
    float mRelSpecularScale = 1.0f;
    nVXGraphic4::cColorRGB mColor;
    nKJSceneGraph::cStringHandleRef mName;
};

// Reaches everywhere with the same irradiance D x |c|.
class cAmbientLight final : public cStandardLightBase {
public:
    static constexpr uint32_t kCLSID = 0xC9C81B9B;
    static constexpr uint32_t kVersion = 1;

    uint32_t Type() const override { return kAmbient; }
    float RepresentativeIrradiance(const nVXNumerics::cVector3f&) const override { return mIrradiance; }
    float RepresentativeIrradiance(const nVXCompGeom::cBoundingBox&,
                                   const nVXCompGeom::cAffineTransform&) const override {
        return mIrradiance;
    }
    void RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo& part) override;
    void OnLightRadiantPropertiesChanged() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    const char* NameExtension() const override { return "5al"; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

private:
    float mIrradiance = 0.0f;
};

// Reaches everywhere with the same irradiance 0.25 x D x |c|.
class cDirectionalLight final : public cStandardLightBase {
public:
    static constexpr uint32_t kCLSID = 0xC9C81BA3;
    static constexpr uint32_t kVersion = 1;

    uint32_t Type() const override { return kDirectional; }
    float RepresentativeIrradiance(const nVXNumerics::cVector3f&) const override { return mIrradiance; }
    float RepresentativeIrradiance(const nVXCompGeom::cBoundingBox&,
                                   const nVXCompGeom::cAffineTransform&) const override {
        return mIrradiance;
    }
    void RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo& part) override;
    void OnLightRadiantPropertiesChanged() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    const char* NameExtension() const override { return "5dl"; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

private:
    float mIrradiance = 0.0f;
};

// A light at its origin whose irradiance I0 / (1 + falloff x d^2) ends at its range; its bound is the ball
// of that radius.
class cPointLight final : public cStandardLightBase {
public:
    static constexpr uint32_t kCLSID = 0xC9C81BA9;
    static constexpr uint32_t kVersion = 5;

    uint32_t Type() const override { return kPoint; }
    const nVXCompGeom::cIBound* IntersectionBound() const override { return &mBound; }
    float RepresentativeIrradiance(const nVXNumerics::cVector3f& point) const override;
    // The largest of the eight corners, carried into the light's frame.
    float RepresentativeIrradiance(const nVXCompGeom::cBoundingBox& box,
                                   const nVXCompGeom::cAffineTransform& transform) const override;
    void SetFalloffRate(float rate) override;
    void SetRange(float range) override;
    void ComputeRange() override { OnLightRadiantPropertiesChanged(); }
    float FalloffRate() const override { return mFalloffRate; }
    float Range() const override { return mRange; }
    void RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo& part) override;
    void OnLightRadiantPropertiesChanged() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    const char* NameExtension() const override { return "5pl"; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    // The irradiance at the light, 0.25 x D x |c|.
    float IrradianceAtLight() const { return mIrradiance; }

private:
    float mFalloffRate = 0.4f;
    float mRange = 0.0f;
    float mIrradiance = 0.0f;
    nVXCompGeom::cTranslatedSphereShape mBound;
};

// A point light that shines along its -z axis inside a cone (full angle coneAngle) with a penumbra around
// it; its bound is the cone solid from the light to -range on that axis.
class cSpotLight final : public cStandardLightBase {
public:
    static constexpr uint32_t kCLSID = 0xC9C81BAD;
    static constexpr uint32_t kVersion = 5;
    // 0.99 pi: the largest cone angle plus penumbra.
    static constexpr float kMaxConeAngle = 3.1101768f;

    uint32_t Type() const override { return kSpot; }
    const nVXCompGeom::cIBound* IntersectionBound() const override { return &mBound; }
    float RepresentativeIrradiance(const nVXNumerics::cVector3f& point) const override;
    // The largest of the eight corners and the centre, carried into the light's frame.
    float RepresentativeIrradiance(const nVXCompGeom::cBoundingBox& box,
                                   const nVXCompGeom::cAffineTransform& transform) const override;
    void SetFalloffRate(float rate) override;
    void SetRange(float range) override;
    void ComputeRange() override { OnLightRadiantPropertiesChanged(); }
    void SetConeAngle(float angle) override;
    void SetConePenumbra(float angle) override;
    float FalloffRate() const override { return mFalloffRate; }
    float Range() const override { return mRange; }
    float ConeAngle() const override { return mConeAngle; }
    float ConePenumbra() const override { return mConePenumbra; }
    void RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo& part) override;
    void OnLightRadiantPropertiesChanged() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    const char* NameExtension() const override { return "5sl"; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    float IrradianceAtLight() const { return mIrradiance; }
    float CosOuter() const { return mCosOuter; }
    float CosInner() const { return mCosInner; }

private:
    // Half height 0.5 x range, radius range x tan(half the outer angle), centred at (0, 0, -0.5 x range).
    void RebuildCone();

    float mFalloffRate = 0.4f;
    float mRange = 0.0f;
    float mConeAngle = 0.0f;
    float mConePenumbra = 0.0f;
    float mIrradiance = 0.0f;
    float mCosOuter = 0.0f;
    float mCosInner = 0.0f;
    nVXCompGeom::cTranslatedConeShape mBound;
};

// A cube texture and four colour constants, applied by the shaders; reaches everywhere.
// Block: type information ("cEnvironmentCubeLight", 0x6A97042F, 2), the light block, the texture name
// ("" without one) and, from version 2, the four constants as a, r, g, b floats each.
class cEnvironmentCubeLight final : public cLightT<cITextureLight, 1000> {
public:
    using tLightBase = cLightT<cITextureLight, 1000>;
    static constexpr uint32_t kCLSID = 0x6A97042F;
    static constexpr uint32_t kVersion = 2;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool Supports(uint32_t iid) const override;
    uint32_t Type() const override { return kEnvironmentCube; }
    void SetTextureName(const char* name) override;
    // An index outside 0..3 changes nothing.
    void SetColorConstant(int32_t index, const nVXGraphic4::cColorARGB& color) override;
    // (1, 1, 1, 1) for an index outside 0..3.
    nVXGraphic4::cColorARGB ColorConstant(int32_t index) const override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    const char* NameExtension() const override { return "5el"; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    const nKJSceneGraph::cTextureHandleRef& CubeTexture() const { return mCubeTexture; }

private:
    static constexpr nVXGraphic4::cColorARGB kWhite{1.0f, 1.0f, 1.0f, 1.0f};

    nKJSceneGraph::cTextureHandleRef mCubeTexture;
    nVXGraphic4::cColorARGB mColorConstants[4] = {kWhite, kWhite, kWhite, kWhite};
};

// The device's linear fog as a light. Block: type information ("cLinearFogLight", 0xAC06A66F, 1) and the
// light block; the state is not stored.
class cLinearFogLight final : public cLightT<cILinearFogLight, 2000> {
public:
    using tLightBase = cLightT<cILinearFogLight, 2000>;
    static constexpr uint32_t kCLSID = 0xAC06A66F;
    static constexpr uint32_t kVersion = 1;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool Supports(uint32_t iid) const override;
    uint32_t Type() const override { return kLinearFog; }
    void SetFogRange(float start, float end) override {
        mState.start = start;
        mState.end = end;
    }
    void SetFogColor(const nVXGraphic4::cColorRGB& color) override { mState.color = color; }
    const cLinearFogLightState* LinearFogLightState() const override { return &mState; }
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    const char* NameExtension() const override { return "5lf"; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

private:
    cLinearFogLightState mState;
};

// The device's cull and fill modes as a light. Block: type information ("cDrawStateLight", 0xAC06A676,
// 1) and the light block; the modes are not stored.
class cDrawStateLight final : public cLightT<cIDrawStateLight, 3000> {
public:
    using tLightBase = cLightT<cIDrawStateLight, 3000>;
    static constexpr uint32_t kCLSID = 0xAC06A676;
    static constexpr uint32_t kVersion = 1;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool Supports(uint32_t iid) const override;
    uint32_t Type() const override { return kDrawState; }
    void SetCullMode(uint8_t mode) override { mState.cullMode = mode; }
    void SetFillMode(uint8_t mode) override { mState.fillMode = mode; }
    const cDrawStateLightState* DrawStateLightState() const override { return &mState; }
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    const char* NameExtension() const override { return "5ds"; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

private:
    cDrawStateLightState mState;
};

} // namespace nVXSceneGraph

// The factory pairs: a new light through its light interface, no reference taken yet; the class id.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAmbientLight();
uint32_t VXCOM_nVXSceneGraph_cAmbientLightCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDirectionalLight();
uint32_t VXCOM_nVXSceneGraph_cDirectionalLightCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecPointLight();
uint32_t VXCOM_nVXSceneGraph_cPointLightCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSpotLight();
uint32_t VXCOM_nVXSceneGraph_cSpotLightCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecEnvironmentCubeLight();
uint32_t VXCOM_nVXSceneGraph_cEnvironmentCubeLightCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLinearFogLight();
uint32_t VXCOM_nVXSceneGraph_cLinearFogLightCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDrawStateLight();
uint32_t VXCOM_nVXSceneGraph_cDrawStateLightCLSID();
