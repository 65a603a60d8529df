/*
 * Lets the shape- and light-reference node templates be tested without real shapes or rendering. A
 * test node passes calls through its template level to a recording mix-in, which keeps the little
 * state needed and writes a line to the trace the test supplied. The part common to both mix-ins
 * forwards most other work to the renderable levels below. Shape tokens are addresses of strings,
 * so the trace can print a shape's name without a shape object. A separate clone context records
 * which interfaces are asked for and answers with one chosen counterpart.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "event/tests/VXEventTestSupport.h"
#include "framework/KJUnknownImplT.h"
#include "scenegraph/core/VXSGLightRefNodeT.h"
#include "scenegraph/core/VXSGShapeRefNodeT.h"
#include "scenegraph/core/tests/VXSGReferentTestSupport.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"

// Shape- and light-reference nodes over mix-ins that offer what their template levels ask of one and note
// in a trace each shape taken or dropped, each light set, each notification and request and each
// display-list call. Shapes are tokens here: the mix-in keeps their addresses and never calls them.
namespace nVXSGRefNodeTest {

using nVXSceneGraph::cIShape;
using nVXSceneGraph::cILight;
using nVXSceneGraph::cILightRefNode;
using nVXSceneGraph::cIShapeRefNode;
using vx::testing::EventTrace;
using vx::testing::Hex;

// Distinct shape addresses with names for the traces.
class cShapeTokens {
public:
    // The token is the address of the stored name. Names must not move once handed out, so one
    // object can make at most the 64 tokens reserved in the constructor; a further one would
    // reallocate the vector and leave earlier tokens dangling.
    cIShape* Make(const char* name) {
        mNames.push_back(name);
        return reinterpret_cast<cIShape*>(&mNames.back());
    }
    // Turns the address back into the string it came from, so it may be given null or a pointer
    // from Make whose token object is still alive, but not a real shape.
    static std::string NameOf(const cIShape* shape) {
        return shape == nullptr ? "null" : *reinterpret_cast<const std::string*>(shape);
    }

private:
    // Stable addresses for the lifetime of the tokens.
    std::vector<std::string> mNames = std::vector<std::string>();

public:
    cShapeTokens() { mNames.reserve(64); }
};

// What the shape- and light-reference mix-ins have in common here: the renderable mix-in's behaviour, the
// attributes of tInterface, and a trace of the notifications, requests and display-list calls.
template <class tInterface> class cRecordingRefImplT : public nVXSceneGraph::cRenderableNodeImpl {
public:
    using tNodePointer = nVXSceneGraph::cIRenderableNode*;
    using tConstNodePointer = const nVXSceneGraph::cIRenderableNode*;

    // A node without a trace stays silent, so tests that do not care about the calls can use the
    // default constructor.
    void Note(const std::string& entry) const {
        if (trace != nullptr) {
            trace->push_back(entry);
        }
    }

    void ImplHandleNotification(tNodePointer node, uint32_t attribute, uint32_t index,
                                const nVXEvent::cIEventHeader& body, nVXEvent::cIAbstractBehaviorType* sender) {
        // Connection changes are left out of the trace, so that linking nodes does not add lines
        // between the entries a test compares. They are still handed to the composition-tree level
        // below.
        if (attribute != nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
            Note("N " + Hex(attribute) + " from " + nVXSGReferentTest::NameOf(sender));
        }
        cCompositionTreeNodeImpl::ImplHandleNotification(node, attribute, index, body, sender);
    }
    // The request goes no further than this: the test picks the answer through requestAnswer,
    // which is false unless set.
    bool ImplHandleRequest(tNodePointer, uint32_t attribute, uint32_t, const nVXEvent::cIEventHeader&) {
        Note("R " + Hex(attribute));
        return requestAnswer;
    }
    void ImplWriteAttribute(tNodePointer node, uint32_t attribute, uint32_t index,
                            const nVXEvent::cIEventHeader& body) {
        cTransformNodeImpl::ImplWriteAttribute(node, attribute, index, body);
    }
    void ImplReadAttribute(tConstNodePointer, nVXEvent::cIEventHeader* body, uint32_t attribute,
                           uint32_t index) const {
        cTransformNodeImpl::ImplReadAttribute(body, attribute, index);
    }
    // The map comes from tInterface, so the shape and light mix-ins answer for different
    // attributes with the same code. An attribute not in the map gives default information.
    nVXEvent::cAttributeInfo ImplAttributeInfo(tConstNodePointer, uint32_t attribute) const {
        const nVXEvent::tAttributeMap& map = tInterface::cAttributes::Map();
        const auto found = map.find(attribute);
        return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
    }
    bool ImplSupports(uint32_t iid) const { return iid == tInterface::kIID || cRenderableNodeImpl::ImplSupports(iid); }
    void ImplUpdateCachedSpatialData(tConstNodePointer, const nVXCompGeom::cOrthogonalTransform& global,
                                     const nVXSceneGraph::cICompositionTreeNode::tBoneTransform*, uint32_t) {
        // Only the global transform is passed on; the bone transforms and their count are dropped.
        cRenderableNodeImpl::ImplUpdateCachedSpatialData(global);
    }
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(tConstNodePointer node) const {
        return cBoundedNodeImpl::ImplNodeBoundingBox(node);
    }
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(tConstNodePointer node, const nVXCompGeom::cAffineTransform& m) const {
        return cBoundedNodeImpl::ImplNodeBoundingBox(node, m);
    }
    // Tokens have no geometry to hit, so each of the three intersection queries answers false
    // without looking at its arguments.
    bool ImplIntersect(tConstNodePointer, const nVXCompGeom::cILinear3&) const { return false; }
    bool ImplIntersect(tConstNodePointer, const nVXCompGeom::cIBound&, const nVXCompGeom::cAffineTransform&) const {
        return false;
    }
    bool ImplNearerIntersection(tConstNodePointer, float*, const nVXCompGeom::cILinear3&) const { return false; }
    // Nothing is put on a display list. The entries self and elements show which of the two steps
    // the template level asked for, and in what order.
    void ImplAddSelfToDisplayList(tNodePointer, const nVXSceneGraph::cRenderQueryContext&, uint8_t) { Note("self"); }
    void ImplAddElementsToDisplayList(tNodePointer, const nVXSceneGraph::cRenderQueryContext&, uint8_t) {
        Note("elements");
    }

    bool ImplReadFrom(tNodePointer node, cIVXPersistReader* reader) {
        return cRenderableNodeImpl::ImplReadFrom(node, reader);
    }
    cVXPersistTypeInfo ImplTypeInfo() const { return cRenderableNodeImpl::ImplTypeInfo(); }
    bool ImplWriteTo(tConstNodePointer node, cIVXPersistWriter* writer) const {
        return cRenderableNodeImpl::ImplWriteTo(node, writer);
    }

    // Not owned: the trace must outlive the node, or be reset to null before it goes.
    EventTrace* trace = nullptr;
    bool requestAnswer = false;
};

// Declared ahead because the mix-in names its node type, while the node class can only be defined
// once the mix-in is complete.
class cTestShapeRefNode;

class cRecordingShapeRefImpl : public cRecordingRefImplT<cIShapeRefNode> {
public:
    using tNode = cTestShapeRefNode;

    // Null is ignored without a trace entry. A shape given twice is kept twice and needs two
    // removals.
    void ImplAddShape(cIShapeRefNode*, cIShape* shape) {
        if (shape != nullptr) {
            mShapes.push_back(shape);
            Note("add " + cShapeTokens::NameOf(shape));
        }
    }
    void ImplRemoveShape(cIShapeRefNode*, cIShape* shape) {
        // Takes out the first match only. A shape that is not held changes nothing and leaves no
        // entry, so a remove line proves the shape was there.
        const auto found = std::find(mShapes.begin(), mShapes.end(), shape);
        if (found != mShapes.end()) {
            mShapes.erase(found);
            Note("remove " + cShapeTokens::NameOf(shape));
        }
    }
    bool ImplHasGeometries(const cIShapeRefNode*) const { return !mShapes.empty(); }

    // The renderable copy, then the shapes, through the clone's own AddShape.
    void InitClone(const cIShapeRefNode* source, cIShapeRefNode* clone, cRecordingShapeRefImpl* cloneImpl,
                   uint32_t mode, nVXSceneGraph::cINodeCloneContext* context) const {
        cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
        // Shapes are added in the order held here, so the clone's list has the same order and the
        // same duplicates.
        for (cIShape* shape : mShapes) {
            clone->AddShape(shape);
        }
    }

    // Plain addresses without references; the token object must live as long as a node that may
    // still name its shapes.
    std::vector<cIShape*> mShapes;
    uint16_t mGeomDisplayListFlags = 0;
};

class cTestShapeRefNode : public nVXSceneGraph::cShapeRefNodeT<cIShapeRefNode, cRecordingShapeRefImpl> {
public:
    cTestShapeRefNode() = default;
    // Set in the constructor body, after the base level is built, so calls made during that
    // construction are not traced.
    explicit cTestShapeRefNode(EventTrace* trace) { mImpl.trace = trace; }
    uint32_t AddRef() override { return cShapeRefNodeT::AddRef(); }
    uint32_t Release() override { return cShapeRefNodeT::Release(); }

    // Opens the mix-in to the test, to read the shapes held or to set requestAnswer.
    cRecordingShapeRefImpl& Recording() { return mImpl; }
};


class cTestLightRefNode;

// Setting a light moves the node from the old light's managers to the new one's and holds the new light.
class cRecordingLightRefImpl : public cRecordingRefImplT<cILightRefNode> {
public:
    using tNode = cTestLightRefNode;

    void ImplSetLight(cILightRefNode* node, cILight* light) {
        Note(std::string("set light ") + (light != nullptr ? nVXSGReferentTest::NameOf(light) : "null"));
        if (mLight != nullptr) {
            // The old light is told before mLight changes, because the assignment may drop the
            // last reference to it. Setting the same light again removes the node and adds it
            // back, so it is not registered twice; null leaves the node with no light.
            mLight->RemoveReferentNodeManager(node);
        }
        mLight = light;
        if (mLight != nullptr) {
            mLight->AddReferentNodeManager(node);
        }
    }

    // The renderable copy, then the light, through the clone's own SetLight.
    void InitClone(const cILightRefNode* source, cILightRefNode* clone, cRecordingLightRefImpl* cloneImpl,
                   uint32_t mode, nVXSceneGraph::cINodeCloneContext* context) const {
        cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
        // Going through SetLight registers the clone with the light as a node of its own. A source
        // without a light passes null, which still counts as a set on the clone.
        clone->SetLight(mLight);
    }

    cKJAutoRefCount<cILight> mLight;
    cKJAutoRefCount<cILight> mLightAttributes;
    uint32_t mLightRenderIndex = 0xFFFFFFFF;
    uint8_t mRenderGroupIDCompareMode = 0;
};

class cTestLightRefNode : public nVXSceneGraph::cLightRefNodeT<cILightRefNode, cRecordingLightRefImpl> {
public:
    cTestLightRefNode() = default;
    explicit cTestLightRefNode(EventTrace* trace) { mImpl.trace = trace; }
    uint32_t AddRef() override { return cLightRefNodeT::AddRef(); }
    uint32_t Release() override { return cLightRefNodeT::Release(); }

    cRecordingLightRefImpl& Recording() { return mImpl; }
};

} // namespace nVXSGRefNodeTest

namespace nVXSGRefNodeTest {

// A clone context that notes the interface each node asks for and hands out one counterpart.
class cAskingCloneContext : public cKJUnknownImplT<nVXSceneGraph::cINodeCloneContext> {
public:
    bool GetClonedPointerReference(const nVXSceneGraph::cICompositionTreeNode*, uint32_t iid,
                                   void** out) override {
        // Noted before the answer is decided, so refused requests are listed too. The source node
        // is not looked at: whichever node is asked about, the answer is the same counterpart, or
        // null and false when there is none.
        asked.push_back(iid);
        if (counterpart == nullptr) {
            *out = nullptr;
            return false;
        }
        return counterpart->QueryInterface(iid, out);
    }

    // Not owned, so the test keeps it alive while cloning; a successful answer carries the
    // reference taken by its QueryInterface.
    nVXSceneGraph::cICompositionTreeNode* counterpart = nullptr;
    std::vector<uint32_t> asked;
};

// The bits set in a mask, lowest first.
inline std::vector<uint32_t> BitsOf(uint32_t mask) {
    std::vector<uint32_t> bits;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        // The unsigned 1 keeps the shift valid up to bit 31. A mask of 0x15 gives 0, 2, 4, and a
        // mask of 0 gives an empty list.
        if ((mask & (1u << bit)) != 0) {
            bits.push_back(bit);
        }
    }
    return bits;
}

} // namespace nVXSGRefNodeTest
