#include "scenegraph/util/KJSceneGraphQueries.h"

#include <strings.h>

#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGFindTraversals.h"

namespace nKJSceneGraph {
namespace {

// A null name matches nothing, not even another null name.
bool SameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

} // namespace

bool IsAncestorOf(const nVXSceneGraph::cICompositionTreeNode* ancestor,
                  const nVXSceneGraph::cICompositionTreeNode* node) {
    if (node == nullptr) {
        return ancestor == nullptr;
    }
    const nVXSceneGraph::cICompositionTreeNode* parent = node->Parent();
    while (parent != nullptr && parent != ancestor) {
        parent = parent->Parent();
    }
    return parent == ancestor;
}

const char* NodeTypeMaskBitDisplayName(uint32_t bit) {
    static constexpr const char* kNames[] = {
        "TransformNode",  "BoundedNode",   "LightRefNode", "ResourceNode",      "ShapeRefNode",
        "RenderableNode", "PartitionNode", "SceneNode",    "ViewerRefNodeBase", "ExplicitBoundNode"};
    return bit < sizeof kNames / sizeof kNames[0] ? kNames[bit] : "UNKNOWN";
}

int32_t AttributeIndexByName(const nVXSceneGraph::cICompositionTreeNode& node, uint32_t attribute,
                             const char* firstName, const char* secondName) {
    auto names = node.ArrayAttributeNames(attribute);
    for (int32_t index = 0; !names.AtEnd(); ++index) {
        const nVXSceneGraph::cArrayAttributeEntryName entry = names.ReadNext();
        if (SameName(secondName, entry.second) && SameName(firstName, entry.first)) {
            return index;
        }
    }
    return -1;
}

bool SetAttributesInBranch(nVXSceneGraph::cICompositionTreeNode* root, uint32_t maskBitPosition,
                           uint32_t attribute, const char* firstName, const char* secondName,
                           const nVXEvent::cIEventHeader& value,
                           nVXSceneGraph::cIFindAttributeNodesTraversal** finder) {
    if (finder == nullptr) {
        return false;
    }
    if (*finder == nullptr) {
        cIVXCOM* com = VXCOM();
        void* made = nullptr;
        if (com == nullptr ||
            !com->GetClassObject(nVXSceneGraph::cFindAttributeNodesTraversal::kCLSID,
                                 nVXSceneGraph::cIFindAttributeNodesTraversal::kIID, &made) ||
            made == nullptr) {
            return false;
        }
        *finder = static_cast<nVXSceneGraph::cIFindAttributeNodesTraversal*>(made);
        (*finder)->SetMaskBitPosition(static_cast<int32_t>(maskBitPosition));
    }
    nVXSceneGraph::cIFindAttributeNodesTraversal* nodes = *finder;
    if (nodes->AttributeGUID() != attribute) {
        nodes->ClearAttributeNodeList();
        nodes->SetAttributeGUID(attribute);
        if (root != nullptr) {
            nodes->TraverseOver(root);
        }
    }
    bool written = false;
    for (int32_t i = 0; i < nodes->NumAttributeNodes(); ++i) {
        nVXSceneGraph::cICompositionTreeNode* node = nodes->AttributeNode(i);
        const int32_t index =
            node != nullptr ? AttributeIndexByName(*node, attribute, firstName, secondName) : -1;
        if (index != -1) {
            node->WriteAttribute(attribute, static_cast<uint32_t>(index), value);
            written = true;
        }
    }
    return written;
}

} // namespace nKJSceneGraph
