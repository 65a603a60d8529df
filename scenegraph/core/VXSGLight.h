#pragma once

#include <cstdint>

#include "numerics/VXNumericsForward.h"
#include "scenegraph/core/VXSGReferentNode.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXCompGeom {
class cIBound;
class cBoundingBox;
class cAffineTransform;
} // namespace nVXCompGeom

namespace nVXSceneGraph {

class cIStandardLight;

// A light: a named scene-graph resource that the light-reference nodes of a scene point at. It has no
// place of its own; points, boxes and bounds below are in the light's own frame. Lights declare no
// attributes of their own and answer with the referent node's.
class cILight : public cIReferentNode {
public:
    static constexpr uint32_t kIID = 0x9C5ED164;

    // The values of Type.
    enum tLightType : uint32_t {
        kAmbient = 0,
        kDirectional = 1,
        kPoint = 2,
        kSpot = 3,
        kEnvironmentCube = 4,
        kLinearFog = 5,
        kDrawState = 6,
        // Types 7 to 11 are left to users.
        kFirstUserType = 7,
        kLastUserType = 11
    };

    // The light's resource face (name, key, segment); borrowed.
    virtual cISGResource* AsISGResource() = 0;
    // The standard-light face, or null for the texture, fog and draw-state lights; borrowed.
    virtual cIStandardLight* AsIStandardLight() = 0;
    virtual const cISGResource* AsISGResource() const = 0;
    virtual const cIStandardLight* AsIStandardLight() const = 0;
    // One of tLightType.
    virtual uint32_t Type() const = 0;
    // The light's spatial bound, or null for a light that reaches everywhere; borrowed.
    virtual const nVXCompGeom::cIBound* IntersectionBound() const = 0;
    // The irradiance the display list ranks the lights reaching a piece of geometry by: at a point, or
    // the largest over a box carried into the light's frame by the transform.
    virtual float RepresentativeIrradiance(const nVXNumerics::cVector3f& point) const = 0;
    virtual float RepresentativeIrradiance(const nVXCompGeom::cBoundingBox& box,
                                           const nVXCompGeom::cAffineTransform& transform) const = 0;

protected:
    ~cILight() = default;
};

} // namespace nVXSceneGraph
