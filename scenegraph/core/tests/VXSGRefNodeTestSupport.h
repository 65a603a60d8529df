#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "event/tests/VXEventTestSupport.h"
#include "framework/KJUnknownImplT.h"
#include "scenegraph/core/VXSGShapeRefNodeT.h"
#include "scenegraph/core/tests/VXSGReferentTestSupport.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"

// Shape-reference nodes over a mix-in that offers what the shape-reference level asks of one and notes
// each shape it takes or drops, each notification and request and each display-list call in a trace.
// Shapes are tokens here: the mix-in keeps their addresses and never calls them.
namespace nVXSGRefNodeTest {

using nVXSceneGraph::cIShape;
using nVXSceneGraph::cIShapeRefNode;
using vx::testing::EventTrace;
using vx::testing::Hex;

// Distinct shape addresses with names for the traces.
class cShapeTokens {
public:
    cIShape* Make(const char* name) {
        mNames.push_back(name);
        return reinterpret_cast<cIShape*>(&mNames.back());
    }
    static std::string NameOf(const cIShape* shape) {
        return shape == nullptr ? "null" : *reinterpret_cast<const std::string*>(shape);
    }

private:
    // Stable addresses for the lifetime of the tokens.
    std::vector<std::string> mNames = std::vector<std::string>();

public:
    cShapeTokens() { mNames.reserve(64); }
};

class cTestShapeRefNode;

class cRecordingShapeRefImpl : public nVXSceneGraph::cRenderableNodeImpl {
public:
    using tNode = cTestShapeRefNode;

    void Note(const std::string& entry) const {
        if (trace != nullptr) {
            trace->push_back(entry);
        }
    }

    void ImplAddShape(cIShapeRefNode*, cIShape* shape) {
        if (shape != nullptr) {
            mShapes.push_back(shape);
            Note("add " + cShapeTokens::NameOf(shape));
        }
    }
    void ImplRemoveShape(cIShapeRefNode*, cIShape* shape) {
        const auto found = std::find(mShapes.begin(), mShapes.end(), shape);
        if (found != mShapes.end()) {
            mShapes.erase(found);
            Note("remove " + cShapeTokens::NameOf(shape));
        }
    }
    bool ImplHasGeometries(const cIShapeRefNode*) const { return !mShapes.empty(); }

    void ImplHandleNotification(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                                const nVXEvent::cIEventHeader& body, nVXEvent::cIAbstractBehaviorType* sender) {
        if (attribute != nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
            Note("N " + Hex(attribute) + " from " + nVXSGReferentTest::NameOf(sender));
        }
        cCompositionTreeNodeImpl::ImplHandleNotification(node, attribute, index, body, sender);
    }
    bool ImplHandleRequest(cIShapeRefNode*, uint32_t attribute, uint32_t, const nVXEvent::cIEventHeader&) {
        Note("R " + Hex(attribute));
        return requestAnswer;
    }
    void ImplWriteAttribute(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                            const nVXEvent::cIEventHeader& body) {
        cTransformNodeImpl::ImplWriteAttribute(node, attribute, index, body);
    }
    void ImplReadAttribute(const cIShapeRefNode*, nVXEvent::cIEventHeader* body, uint32_t attribute,
                           uint32_t index) const {
        cTransformNodeImpl::ImplReadAttribute(body, attribute, index);
    }
    nVXEvent::cAttributeInfo ImplAttributeInfo(const cIShapeRefNode*, uint32_t attribute) const {
        const nVXEvent::tAttributeMap& map = cIShapeRefNode::cAttributes::Map();
        const auto found = map.find(attribute);
        return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
    }
    bool ImplSupports(uint32_t iid) const {
        return iid == cIShapeRefNode::kIID || cRenderableNodeImpl::ImplSupports(iid);
    }
    void ImplUpdateCachedSpatialData(const cIShapeRefNode*, const nVXCompGeom::cOrthogonalTransform& global,
                                     const nVXSceneGraph::cICompositionTreeNode::tBoneTransform*, uint32_t) {
        cRenderableNodeImpl::ImplUpdateCachedSpatialData(global);
    }
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIShapeRefNode* node) const {
        return cBoundedNodeImpl::ImplNodeBoundingBox(node);
    }
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIShapeRefNode* node,
                                                  const nVXCompGeom::cAffineTransform& m) const {
        return cBoundedNodeImpl::ImplNodeBoundingBox(node, m);
    }
    bool ImplIntersect(const cIShapeRefNode*, const nVXCompGeom::cILinear3&) const { return false; }
    bool ImplIntersect(const cIShapeRefNode*, const nVXCompGeom::cIBound&, const nVXCompGeom::cAffineTransform&) const {
        return false;
    }
    bool ImplNearerIntersection(const cIShapeRefNode*, float*, const nVXCompGeom::cILinear3&) const { return false; }
    void ImplAddSelfToDisplayList(cIShapeRefNode*, const nVXSceneGraph::cRenderQueryContext&, uint8_t) {
        Note("self");
    }
    void ImplAddElementsToDisplayList(cIShapeRefNode*, const nVXSceneGraph::cRenderQueryContext&, uint8_t) {
        Note("elements");
    }

    bool ImplReadFrom(cIShapeRefNode* node, cIVXPersistReader* reader) {
        return cRenderableNodeImpl::ImplReadFrom(node, reader);
    }
    cVXPersistTypeInfo ImplTypeInfo() const { return cRenderableNodeImpl::ImplTypeInfo(); }
    bool ImplWriteTo(const cIShapeRefNode* node, cIVXPersistWriter* writer) const {
        return cRenderableNodeImpl::ImplWriteTo(node, writer);
    }

    // The renderable copy, then the shapes, through the clone's own AddShape.
    void InitClone(const cIShapeRefNode* source, cIShapeRefNode* clone, cRecordingShapeRefImpl* cloneImpl,
                   uint32_t mode, nVXSceneGraph::cINodeCloneContext* context) const {
        cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
        Note("init clone");
        for (cIShape* shape : mShapes) {
            clone->AddShape(shape);
        }
    }

    std::vector<cIShape*> mShapes;
    uint16_t mGeomDisplayListFlags = 0;
    EventTrace* trace = nullptr;
    bool requestAnswer = false;
};

class cTestShapeRefNode : public nVXSceneGraph::cShapeRefNodeT<cIShapeRefNode, cRecordingShapeRefImpl> {
public:
    cTestShapeRefNode() = default;
    explicit cTestShapeRefNode(EventTrace* trace) { mImpl.trace = trace; }
    uint32_t AddRef() override { return cShapeRefNodeT::AddRef(); }
    uint32_t Release() override { return cShapeRefNodeT::Release(); }

    cRecordingShapeRefImpl& Recording() { return mImpl; }
};

} // namespace nVXSGRefNodeTest

namespace nVXSGRefNodeTest {

// A clone context that notes the interface each node asks for and hands out one counterpart.
class cAskingCloneContext : public cKJUnknownImplT<nVXSceneGraph::cINodeCloneContext> {
public:
    bool GetClonedPointerReference(const nVXSceneGraph::cICompositionTreeNode*, uint32_t iid,
                                   void** out) override {
        asked.push_back(iid);
        if (counterpart == nullptr) {
            *out = nullptr;
            return false;
        }
        return counterpart->QueryInterface(iid, out);
    }

    nVXSceneGraph::cICompositionTreeNode* counterpart = nullptr;
    std::vector<uint32_t> asked;
};

// The bits set in a mask, lowest first.
inline std::vector<uint32_t> BitsOf(uint32_t mask) {
    std::vector<uint32_t> bits;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        if ((mask & (1u << bit)) != 0) {
            bits.push_back(bit);
        }
    }
    return bits;
}

} // namespace nVXSGRefNodeTest
