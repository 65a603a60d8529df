#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "scenegraph/core/VXSGShapeRefNodeT.h"
#include "scenegraph/core/tests/VXSGRefNodeTestSupport.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"

// A shape-reference node for tests that hold real shapes.
namespace nVXSGShapeTest {

class cShapeHolder;

// A shape-reference node over the recording mix-in that holds real shapes (the recording one takes its
// shapes for name tokens) and runs the test's callback when asked for its elements.
class cShapeHolderImpl : public nVXSGRefNodeTest::cRecordingShapeRefImpl {
public:
    using tNode = cShapeHolder;

    void ImplAddShape(nVXSceneGraph::cIShapeRefNode*, nVXSceneGraph::cIShape* shape) {
        if (shape != nullptr) {
            mShapes.push_back(shape);
        }
    }
    void ImplRemoveShape(nVXSceneGraph::cIShapeRefNode*, nVXSceneGraph::cIShape* shape) {
        const auto found = std::find(mShapes.begin(), mShapes.end(), shape);
        if (found != mShapes.end()) {
            mShapes.erase(found);
        }
    }
    void ImplAddElementsToDisplayList(tNodePointer, const nVXSceneGraph::cRenderQueryContext& context,
                                      uint8_t) {
        if (elements) {
            elements(context);
        }
    }

    std::function<void(const nVXSceneGraph::cRenderQueryContext&)> elements;
};

class cShapeHolder : public nVXSceneGraph::cShapeRefNodeT<nVXSceneGraph::cIShapeRefNode, cShapeHolderImpl> {
public:
    uint32_t AddRef() override { return cShapeRefNodeT::AddRef(); }
    uint32_t Release() override { return cShapeRefNodeT::Release(); }
    cShapeHolderImpl& Impl() { return mImpl; }
};

} // namespace nVXSGShapeTest
