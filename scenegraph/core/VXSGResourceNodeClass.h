#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXSceneGraph {

// The resource node (class and type id 0xE519C933; names end in "_cres", extension "5cr"): the root of a
// piece of scene graph kept in its own record. A local node holds its own name and children; a referring
// node holds a counted reference to another resource node and stores only its object-graph data, the
// reference and the skin type, getting clones of the target's children (whole branches, in the target's
// order) when it is read. A clone always refers: to the source's target, or to the source itself. Giving
// a referring node a segment makes it local.
//
// The block (version 7) is the type information ("cResourceNode", 0xE519C933, 7), the local flag, then
// the resource and composition-tree blocks (local) or the object-graph block (referring), the reference
// to the target's resource part (null when local) and the skin type; blocks of version 6 and below end
// in one more string, which is skipped. A reference to the node itself or to one of its ancestors leaves
// it local, with no clones. A new node has count 0, mask bit 3 and skin type 0. Main thread only.
class cResourceNode : public cCompositionTreeNodeT<cIResourceNode, cCompositionTreeNodeImpl>, public cSGResource {
public:
    static constexpr uint32_t kCLSID = 0xE519C933;
    static constexpr uint32_t kVersion = 7;

    using tNodeBase = cCompositionTreeNodeT<cIResourceNode, cCompositionTreeNodeImpl>;

    cResourceNode();
    ~cResourceNode() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetRefCount() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    bool Supports(uint32_t iid) const override;
    void TraverseNode(cICompositionTreeTraversal* traversal) override;
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override;

    cISGResource* AsISGResource() override { return this; }
    void SetSkinType(uint32_t skinType) override { mSkinType = skinType; }
    const cISGResource* AsISGResource() const override { return this; }
    uint32_t SkinType() const override { return mSkinType; }

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    bool SetSegment(cIVXPersistDBSegment* segment) override;
    const char* NameSuffix() const override { return "_cres"; }
    const char* NameExtension() const override { return "5cr"; }

    // The node this one refers to; null when local. No reference added.
    cIResourceNode* ReferencedNode() const { return mReferenced.operator->(); }

    // The composition-tree copy, then the reference (the source's target, or the source) and the skin type.
    void InitClone(cResourceNode* clone, uint32_t mode, cINodeCloneContext* context) const;

private:
    cKJAutoRefCount<cIResourceNode> mReferenced;
    uint32_t mSkinType = 0;
};

} // namespace nVXSceneGraph

// A new resource node with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecResourceNode();
uint32_t VXCOM_nVXSceneGraph_cResourceNodeCLSID();
