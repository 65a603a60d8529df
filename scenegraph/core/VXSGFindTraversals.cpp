/*
 * Collects nodes of a composition tree, either those carrying an attribute or the transform nodes
 * that count as bones. TraverseOver hands the traversal to a node, whose TraverseNode calls back
 * the operation for its kind; that operation lists a fitting node before going on to its children,
 * so parents precede their descendants. A run does not empty the list first, so results add up
 * until the caller clears them.
 */
#include "scenegraph/core/VXSGFindTraversals.h"

#include <new>

namespace nVXSceneGraph {

namespace {

// Whether a child passes the mask test of a finder.
bool Walked(const cICompositionTreeNode* child, int32_t maskBitPosition) {
    // A set bit shuts out the child and, with it, the walk into everything below it; a negative
    // position turns the test off. The root handed in by the caller is not tested.
    return maskBitPosition < 0 || !child->TestMaskBit(static_cast<uint32_t>(maskBitPosition));
}

} // namespace

bool cFindAttributeNodesTraversal::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIFindAttributeNodesTraversal::kIID) {
        *out = static_cast<cIFindAttributeNodesTraversal*>(this);
        AddRef();
        return true;
    }
    return cCompositionTreeTraversalT::QueryInterface(iid, out);
}

void cFindAttributeNodesTraversal::TraverseOver(cICompositionTreeNode* root) {
    if (root != nullptr) {
        root->TraverseNode(this);
    }
}

void cFindAttributeNodesTraversal::TraverseComposition(cICompositionTreeNode* node) {
    if (node->AttributeInfo(mAttribute).count != 0) {
        mNodes.emplace_back(node);
    }
    for (cICompositionTreeNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (Walked(child, mMaskBitPosition)) {
            TraverseOver(child);
        }
    }
}

cICompositionTreeNode* cFindAttributeNodesTraversal::AttributeNode(int32_t index) const {
    if (index < 0 || index >= NumAttributeNodes()) {
        return nullptr;
    }
    return mNodes[static_cast<size_t>(index)];
}

bool cFindBonesTraversal::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIFindBonesTraversal::kIID) {
        *out = static_cast<cIFindBonesTraversal*>(this);
        AddRef();
        return true;
    }
    return cCompositionTreeTraversalT::QueryInterface(iid, out);
}

void cFindBonesTraversal::TraverseOver(cICompositionTreeNode* root) {
    if (root != nullptr) {
        root->TraverseNode(this);
    }
}

void cFindBonesTraversal::TraverseComposition(cICompositionTreeNode* node) {
    for (cICompositionTreeNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (Walked(child, MaskBitPosition())) {
            TraverseOver(child);
        }
    }
}

void cFindBonesTraversal::TraverseTransform(cITransformNode* node) {
    // Only a null tag string makes a node untagged; an empty one still counts as a tag.
    if (node->TagString() != nullptr || mUntaggedBones) {
        mBones.emplace_back(node);
    }
    // The base operation goes on to the children; without this call, bones below another bone
    // would not be reached.
    cCompositionTreeTraversalT::TraverseTransform(node);
}

cITransformNode* cFindBonesTraversal::Bone(int32_t index) const {
    // Valid indices run from 0 to NumBones() - 1, so with an empty list every index gives null.
    if (index < 0 || index >= NumBones()) {
        return nullptr;
    }
    return mBones[static_cast<size_t>(index)];
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFindAttributeNodesTraversal() {
    // A failed allocation gives null, which the cast passes on, so the caller has to check the
    // result before taking the first reference.
    return static_cast<nVXSceneGraph::cICompositionTreeTraversal*>(
        new (std::nothrow) nVXSceneGraph::cFindAttributeNodesTraversal());
}

uint32_t VXCOM_nVXSceneGraph_cFindAttributeNodesTraversalCLSID() {
    return nVXSceneGraph::cFindAttributeNodesTraversal::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFindBonesTraversal() {
    return static_cast<nVXSceneGraph::cICompositionTreeTraversal*>(new (std::nothrow)
                                                                       nVXSceneGraph::cFindBonesTraversal());
}

uint32_t VXCOM_nVXSceneGraph_cFindBonesTraversalCLSID() {
    return nVXSceneGraph::cFindBonesTraversal::kCLSID;
}
