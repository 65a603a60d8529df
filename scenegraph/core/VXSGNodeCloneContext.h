#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

class cICompositionTreeNode;

// The clone modes of cIObjectGraphNode::Clone; every value other than kCloneDeep and kCloneBlank behaves
// as kCloneShallow.
inline constexpr uint32_t kCloneShallow = 0; // the node's own state, without children
inline constexpr uint32_t kCloneDeep = 1;    // the node's own state and a deep clone of every child
inline constexpr uint32_t kCloneBlank = 2;   // a new node of the same class, nothing copied

// Pairs the nodes of a branch being cloned with their copies, so that a node of the branch that refers to
// another one can refer to that node's copy. A deep clone makes one context at its top and passes it down
// the branch; a node's Clone asks it for the node's own counterpart and fills that.
class cINodeCloneContext : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xECCE4C52;

    // The copy of `source` as the interface `iid`, with a reference added. A node of the branch met for
    // the first time gets a blank counterpart of its class at once, which its own Clone fills later; a
    // node outside the branch has none. False, with `*out` set to null, when the node has no counterpart
    // or the counterpart lacks the interface.
    virtual bool GetClonedPointerReference(const cICompositionTreeNode* source, uint32_t iid, void** out) = 0;

protected:
    ~cINodeCloneContext() = default;
};

} // namespace nVXSceneGraph
