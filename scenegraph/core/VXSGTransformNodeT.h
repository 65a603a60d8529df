#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGTransformNode.h"

namespace nVXSceneGraph {

// The transform state on top of the composition-tree level: the bone id (0x7FFFFFFF, no bone) and the
// local transform (the identity). Every spatial node's mix-in derives from it.
//
// The block is the type information ("cTransformNode", 0x65246462, 7), the composition-tree block, the
// seven floats of the local transform (translation x, y, z, quaternion x, y, z, w) and the bone id. Reading
// stores both as read, without the setters, so it marks nothing beyond what the composition tree does.
class cTransformNodeImpl : public cCompositionTreeNodeImpl {
public:
    using tTransform = nVXCompGeom::cOrthogonalTransform;

    static constexpr uint32_t kTypeID = 0x65246462;
    static constexpr uint32_t kVersion = 7;
    static constexpr uint32_t kNoBoneID = 0x7FFFFFFF;

    // The composition-tree copy first (with the children in mode 1), then the bone id and the transform,
    // straight into the clone's mix-in.
    void InitClone(const cICompositionTreeNode* source, cICompositionTreeNode* clone,
                   cTransformNodeImpl* cloneImpl, uint32_t mode, cINodeCloneContext* context) const;

    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplReadFrom(cITransformNode* node, cIVXPersistReader* reader);
    bool ImplWriteTo(const cITransformNode* node, cIVXPersistWriter* writer) const;

    // The four bone attributes; other ids, and a body of another type than the attribute's, are ignored.
    void ImplWriteAttribute(cITransformNode* node, uint32_t attribute, uint32_t index,
                            const nVXEvent::cIEventHeader& body);
    void ImplReadAttribute(nVXEvent::cIEventHeader* body, uint32_t attribute, uint32_t index) const;
    bool ImplSupports(uint32_t iid) const;

    // The local transform followed by the parent's global transform, computed on each call.
    tTransform ImplGlobalTransform() const;
    void ImplPreMultNodeTransform(tTransform* out, const tTransform& in) const;
    void ImplPreMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                                  const nVXCompGeom::cAffineTransform& in) const;
    void ImplPostMultNodeTransform(tTransform* out, const tTransform& in) const;
    void ImplPostMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                                   const nVXCompGeom::cAffineTransform& in) const;

    // Nothing for the current id; a scene node only stores it; any other node has its spatial extent
    // marked modified before and after the change, for the branches the old and the new id select.
    void ImplSetBoneID(cITransformNode* node, uint32_t boneID);
    // Stores the transform as given and marks the branch modified, even when the value is the same.
    void ImplSetTransform(cITransformNode* node, const tTransform& transform);

    uint32_t mBoneID = kNoBoneID;
    tTransform mTransform;
};

// The transform level of a node class, over Interface (cITransformNode or an interface derived from it)
// and Impl (cTransformNodeImpl or a mix-in derived from it). It always calls the transform operations of
// the mix-in and answers attributes from the map of cITransformNode. Its constructor sets mask bit 0.
template <class Interface, class Impl> class cTransformNodeT : public cCompositionTreeNodeT<Interface, Impl> {
public:
    using tCompositionBase = cCompositionTreeNodeT<Interface, Impl>;
    using tTransform = nVXCompGeom::cOrthogonalTransform;

    cTransformNodeT() { this->SetMaskBit(cICompositionTreeNode::kTransformNodeMaskBit, true); }
    ~cTransformNodeT() override = default;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cITransformNode::kIID) {
            *out = static_cast<cITransformNode*>(this);
            this->AddRef();
            return true;
        }
        return tCompositionBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.cTransformNodeImpl::ImplSupports(iid); }
    void WriteAttribute(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        this->mImpl.cTransformNodeImpl::ImplWriteAttribute(this, attribute, index, body);
    }
    void ReadAttribute(nVXEvent::cIEventHeader* body, uint32_t attribute, uint32_t index) const override {
        this->mImpl.cTransformNodeImpl::ImplReadAttribute(body, attribute, index);
    }
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseTransform(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseTransform(this);
    }

    tTransform Transform() const override { return this->mImpl.mTransform; }
    tTransform GlobalTransform() const override {
        return this->mImpl.cTransformNodeImpl::ImplGlobalTransform();
    }
    uint32_t BoneID() const override { return this->mImpl.mBoneID; }
    void PreMultNodeTransform(tTransform* out, const tTransform& in) const override {
        this->mImpl.cTransformNodeImpl::ImplPreMultNodeTransform(out, in);
    }
    void PreMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                              const nVXCompGeom::cAffineTransform& in) const override {
        this->mImpl.cTransformNodeImpl::ImplPreMultNodeTransform(out, in);
    }
    void PostMultNodeTransform(tTransform* out, const tTransform& in) const override {
        this->mImpl.cTransformNodeImpl::ImplPostMultNodeTransform(out, in);
    }
    void PostMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                               const nVXCompGeom::cAffineTransform& in) const override {
        this->mImpl.cTransformNodeImpl::ImplPostMultNodeTransform(out, in);
    }
    void SetBoneID(uint32_t boneID) override { this->mImpl.cTransformNodeImpl::ImplSetBoneID(this, boneID); }
    void SetTransform(const tTransform& transform) override {
        this->mImpl.cTransformNodeImpl::ImplSetTransform(this, transform);
    }
    void SetTransform(const nVXNumerics::cVector3f& translation,
                      const nVXNumerics::cQuaternionf& orientation) override {
        this->mImpl.cTransformNodeImpl::ImplSetTransform(this, tTransform(translation, orientation));
    }
    void SetTranslation(const nVXNumerics::cVector3f& translation) override {
        this->mImpl.cTransformNodeImpl::ImplSetTransform(
            this, tTransform(translation, this->mImpl.mTransform.Rotation()));
    }
    void SetOrientation(const nVXNumerics::cQuaternionf& orientation) override {
        this->mImpl.cTransformNodeImpl::ImplSetTransform(
            this, tTransform(this->mImpl.mTransform.Translation(), orientation));
    }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return this->mImpl.cTransformNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.cTransformNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return this->mImpl.cTransformNodeImpl::ImplWriteTo(this, writer);
    }
};

// The transform node (class and type id 0x65246462): a bone of a skeleton or any node that places its
// branch. A new node has count 0, mask 1, the identity transform and bone id 0x7FFFFFFF. Clone makes a
// transform node in the three modes, filling the context's counterpart when given a context; a node
// outside the context's branch makes nothing and leaves `out` untouched.
class cTransformNode : public cTransformNodeT<cITransformNode, cTransformNodeImpl> {
public:
    static constexpr uint32_t kCLSID = cTransformNodeImpl::kTypeID;

    cTransformNode() = default;
    ~cTransformNode() override = default;

    uint32_t AddRef() override;
    uint32_t Release() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
};

} // namespace nVXSceneGraph

// A new transform node with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTransformNode();
uint32_t VXCOM_nVXSceneGraph_cTransformNodeCLSID();
