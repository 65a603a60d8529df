#pragma once

#include <cstdint>

#include "event/VXSharedAttributes.h"
#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGRenderableNode.h"

namespace nVXSceneGraph {

// Puts one light resource into a scene: a renderable node that holds a light and reports the light's
// bound, placed at its global transform, as its own. The seven light values written on the node go into a
// private copy of the light, made on the first such write, so that a shared light is overridden for this
// node alone; from then on the node lights the scene with the copy.
class cILightRefNode : public cIRenderableNode {
public:
    static constexpr uint32_t kIID = 0x053D200A;

    // The transform node's attributes, the two notifications the node receives from its light, and the
    // seven light values. The values have one element while a light is set and none without.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIRenderableNode> {
    public:
        VX_EVENT_ATTRIBUTE(BoundsUpdated, nVXEvent::WithFlags(nVXEvent::nAttributes::kBoundsUpdated,
                                                              nVXEvent::cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(LightDependentAttributesChanged,
                           nVXEvent::WithFlags(nVXEvent::nAttributes::kLightDependentAttributesChanged,
                                               nVXEvent::cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(LightDiffuseScale, nVXEvent::nAttributes::kLightDiffuseScale);
        VX_EVENT_ATTRIBUTE(LightRelSpecularScale, nVXEvent::nAttributes::kLightRelSpecularScale);
        VX_EVENT_ATTRIBUTE(LightColor, nVXEvent::nAttributes::kLightColor);
        VX_EVENT_ATTRIBUTE(LightFalloffRate, nVXEvent::nAttributes::kLightFalloffRate);
        VX_EVENT_ATTRIBUTE(LightRange, nVXEvent::nAttributes::kLightRange);
        VX_EVENT_ATTRIBUTE(LightConeAngle, nVXEvent::nAttributes::kLightConeAngle);
        VX_EVENT_ATTRIBUTE(LightConePenumbra, nVXEvent::nAttributes::kLightConePenumbra);
    };

    // The node keeps its own compare mode (cIRenderableNode::tRenderGroupIDCompareMode), 0 at first;
    // setting it sends nothing.
    virtual void SetRenderGroupIDCompareMode(uint8_t mode) = 0;
    // Drops the private light copy, if any, so that the node shows its shared light again, and marks the
    // node's spatial extent as changed in every case.
    virtual void ResetLightAttributes() = 0;
    // Replaces the light (null: none). The node becomes a referent-node manager of the new light and
    // receives its notifications; the old light loses it.
    virtual void SetLight(cILight* light) = 0;
    // The shared light (not the copy), borrowed; null without one.
    virtual cILight* Light() = 0;
    // The index of the node's light entry in the current view, set by the display list (0xFFFFFFFF: none).
    virtual void SetLightRenderIndex(uint32_t index) = 0;
    virtual const cILight* Light() const = 0;
    virtual uint32_t LightRenderIndex() const = 0;

protected:
    ~cILightRefNode() = default;
};

} // namespace nVXSceneGraph
