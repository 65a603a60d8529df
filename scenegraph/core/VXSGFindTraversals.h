#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeTraversalT.h"

namespace nVXSceneGraph {

// The attribute finder (class id 0x9D054F52). Its lists hold a reference to every node listed until the
// list is cleared or the traversal destroyed. Settings persist across runs.
class cFindAttributeNodesTraversal : public cCompositionTreeTraversalT<cIFindAttributeNodesTraversal> {
public:
    static constexpr uint32_t kCLSID = 0x9D054F52;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Visits the node alone; the node's kind operation walks its children.
    void TraverseOver(cICompositionTreeNode* root) override;
    // Lists the node when it carries the attribute, then walks the children the mask test lets through.
    void TraverseComposition(cICompositionTreeNode* node) override;

    void SetMaskBitPosition(int32_t position) override { mMaskBitPosition = position; }
    void SetAttributeGUID(uint32_t attribute) override { mAttribute = attribute; }
    void ClearAttributeNodeList() override { mNodes.clear(); }
    uint32_t AttributeGUID() const override { return mAttribute; }
    int32_t NumAttributeNodes() const override { return static_cast<int32_t>(mNodes.size()); }
    cICompositionTreeNode* AttributeNode(int32_t index) const override;

private:
    int32_t mMaskBitPosition = -1;
    uint32_t mAttribute = 0;
    std::vector<cKJAutoRefCount<cICompositionTreeNode>> mNodes;
};

// The bone finder (class id 0x5CA10CA7).
class cFindBonesTraversal : public cCompositionTreeTraversalT<cIFindBonesTraversal> {
public:
    static constexpr uint32_t kCLSID = 0x5CA10CA7;

    bool QueryInterface(uint32_t iid, void** out) override;
    void TraverseOver(cICompositionTreeNode* root) override;
    // Walks the children the mask test lets through; lists nothing.
    void TraverseComposition(cICompositionTreeNode* node) override;
    // Lists the node when it has a tag or untagged bones are enabled, then walks its children.
    void TraverseTransform(cITransformNode* node) override;

    void SetMaskBitPosition(int32_t position) override { mMaskBitPosition = position; }
    void SetUntaggedBonesEnabled(bool enabled) override { mUntaggedBones = enabled; }
    void ClearBoneList() override { mBones.clear(); }
    int32_t MaskBitPosition() const override { return mMaskBitPosition; }
    bool IsUntaggedBonesEnabled() const override { return mUntaggedBones; }
    cITransformNode* Bone(int32_t index) const override;
    int32_t NumBones() const override { return static_cast<int32_t>(mBones.size()); }

private:
    int32_t mMaskBitPosition = -1;
    bool mUntaggedBones = false;
    std::vector<cKJAutoRefCount<cITransformNode>> mBones;
};

} // namespace nVXSceneGraph

// New traversals with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFindAttributeNodesTraversal();
uint32_t VXCOM_nVXSceneGraph_cFindAttributeNodesTraversalCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFindBonesTraversal();
uint32_t VXCOM_nVXSceneGraph_cFindBonesTraversalCLSID();
