#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXSceneGraph {

// A composition-tree node that is also a named resource: the root of a piece of scene graph stored in its
// own record. It is local, holding its own children, or refers to another resource node whose children
// are cloned under it when it is loaded. It answers the composition-tree node's attributes.
class cIResourceNode : public cICompositionTreeNode {
public:
    static constexpr uint32_t kIID = 0xE519C92C;

    // The node's resource part, no reference added.
    virtual cISGResource* AsISGResource() = 0;
    // The skin type the skinning code reads; 0 at construction.
    virtual void SetSkinType(uint32_t skinType) = 0;
    virtual const cISGResource* AsISGResource() const = 0;
    virtual uint32_t SkinType() const = 0;

protected:
    ~cIResourceNode() = default;
};

} // namespace nVXSceneGraph
