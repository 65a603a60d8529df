#pragma once

#include <cstdint>

#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "scenegraph/core/VXSGLight.h"

// The light kinds: the standard lights (ambient, directional, point, spot) and the environment cube,
// linear fog and draw-state lights.
namespace nVXSceneGraph {

class cGeomPartRenderInfo;

// A standard light: a name, a colour and two scales; point and spot lights add a falloff law, a range
// derived from the colour and a cut-off setting, and a spatial bound (and the spot light its cone).
// Setters that receive the stored value do nothing; a new radiant value recomputes the derived values and
// sends "LightDependentAttributesChanged" (point and spot lights "BoundsUpdated" first).
class cIStandardLight : public cILight {
public:
    static constexpr uint32_t kIID = 0xEA932E72;

    // The light's attributes, plus the notification its users hear when a radiant property changed.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cILight> {
    public:
        VX_EVENT_ATTRIBUTE(LightDependentAttributesChanged,
                           nVXEvent::nAttributes::kLightDependentAttributesChanged);
    };

    // What the shaders read of a standard light. Values a kind does not have are 0.
    struct cRadianceInfo {
        // The colour multiplied component by component by the diffuse scale.
        nVXGraphic4::cColorRGB radiance;
        float relSpecularScale = 0.0f;
        float falloffRate = 0.0f;
        float range = 0.0f;
        // Full cone and penumbra angles in radians.
        float coneAngle = 0.0f;
        float conePenumbra = 0.0f;
    };

    // Null or empty text gives no name.
    virtual void SetLightName(const char* name) = 0;
    virtual void SetColor(const nVXGraphic4::cColorRGB& color) = 0;
    virtual void SetDiffuseScale(float scale) = 0;
    virtual void SetRelSpecularScale(float scale) = 0;
    // Point and spot lights only; the others ignore them.
    virtual void SetFalloffRate(float rate) = 0;
    // Installs a range of its own until the next recomputation.
    virtual void SetRange(float range) = 0;
    // Recomputes the range from the colour, the scales and the cut-off setting.
    virtual void ComputeRange() = 0;
    // Spot lights only; angles in radians.
    virtual void SetConeAngle(float angle) = 0;
    virtual void SetConePenumbra(float angle) = 0;
    // The name, or null.
    virtual const char* LightName() const = 0;
    // Fills the record; the part is accepted for every kind and read by none.
    virtual void RadianceInfo(cRadianceInfo* info, const cGeomPartRenderInfo& part) = 0;
    virtual nVXGraphic4::cColorRGB Color() const = 0;
    virtual float DiffuseScale() const = 0;
    virtual float RelSpecularScale() const = 0;
    // Ambient and directional lights report falloff 0, range 10000 and no cone.
    virtual float FalloffRate() const = 0;
    virtual float Range() const = 0;
    virtual float ConeAngle() const = 0;
    virtual float ConePenumbra() const = 0;

protected:
    ~cIStandardLight() = default;
};

// A light lit by a texture: the environment cube light, with a cube texture and four colour constants.
class cITextureLight : public cILight {
public:
    static constexpr uint32_t kIID = 0x6A970429;

    // The cube texture of that name; the previous one is released.
    virtual void SetTextureName(const char* name) = 0;
    // Constants 0 to 3; the caller keeps to that range.
    virtual void SetColorConstant(int32_t index, const nVXGraphic4::cColorARGB& color) = 0;
    virtual nVXGraphic4::cColorARGB ColorConstant(int32_t index) const = 0;

protected:
    ~cITextureLight() = default;
};

// The device's linear fog as a light: the shader controller of non-standard lights applies it.
struct cLinearFogLightState {
    float start = 10.0f;
    float end = 100.0f;
    nVXGraphic4::cColorRGB color{1.0f, 1.0f, 1.0f};
};

class cILinearFogLight : public cILight {
public:
    static constexpr uint32_t kIID = 0x0C069ED0;

    // Stored unchanged.
    virtual void SetFogRange(float start, float end) = 0;
    virtual void SetFogColor(const nVXGraphic4::cColorRGB& color) = 0;
    // Valid while the light lives.
    virtual const cLinearFogLightState* LinearFogLightState() const = 0;

protected:
    ~cILinearFogLight() = default;
};

// The device's cull and fill modes as a light: the shader controller of non-standard lights applies them.
struct cDrawStateLightState {
    uint8_t cullMode = 1;
    uint8_t fillMode = 1;
};

class cIDrawStateLight : public cILight {
public:
    static constexpr uint32_t kIID = 0x0C069ECB;

    // Stored unchanged.
    virtual void SetCullMode(uint8_t mode) = 0;
    virtual void SetFillMode(uint8_t mode) = 0;
    // Valid while the light lives.
    virtual const cDrawStateLightState* DrawStateLightState() const = 0;

protected:
    ~cIDrawStateLight() = default;
};

} // namespace nVXSceneGraph
