#pragma once

#include <cstdint>

#include "event/VXSharedAttributes.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"

namespace nVXSceneGraph {

// An object-graph node that is not itself in a composition tree but is shared by the reference nodes
// that are (shapes, lights). It keeps the reference nodes that currently use it, its managers, and hands
// each notification it sends and each request it forwards to them first, in the order they were added.
class cIReferentNode : public cIObjectGraphNode {
public:
    static constexpr uint32_t kIID = 0x9C6AB984;

    // The object-graph node's attributes, plus the bounds notification a referent sends to its users.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIObjectGraphNode> {
    public:
        VX_EVENT_ATTRIBUTE(BoundsUpdated, nVXEvent::nAttributes::kBoundsUpdated);
    };

    // Appends a manager. The list holds no reference: a manager takes itself off before it is destroyed.
    // The same manager may stand in the list more than once.
    virtual void AddReferentNodeManager(cIObjectGraphNode* manager) = 0;
    // Removes the first entry equal to the manager; one that is not in the list changes nothing.
    virtual void RemoveReferentNodeManager(cIObjectGraphNode* manager) = 0;
    virtual uint32_t NumReferentNodeManagers() const = 0;

protected:
    ~cIReferentNode() = default;
};

} // namespace nVXSceneGraph
