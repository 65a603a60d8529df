#pragma once

// What the tests of the indexed-mesh builder share: the vector and index-list names they build with, and
// the builder fixture that makes fresh builders.

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace nVXSGGeometryTest {

using tVector3 = nVXNumerics::cVector3f;
using tVector2 = nVXNumerics::cVector2f;
using tList = std::vector<int32_t>;

class cIndexedMeshFixture : public cBuilderFixture {
protected:
    // A new builder with a build begun and nothing in it.
    static cKJAutoRefCount<nVXSceneGraph::cIndexedMeshBuilder> NewBuilder() {
        cKJAutoRefCount<nVXSceneGraph::cIndexedMeshBuilder> builder(new nVXSceneGraph::cIndexedMeshBuilder());
        builder->Begin(false);
        return builder;
    }
};

} // namespace nVXSGGeometryTest
