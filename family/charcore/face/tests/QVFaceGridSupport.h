#pragma once

// Geometry data containers and nodes of the sample game's grid faces, built in memory (the grid of
// nQVSampleGame::FaceGridContainer).

#include <cstdint>
#include <functional>

#include "family/charcore/tools/QVSampleFaceShapes.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXVector.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"

namespace nQVFaceTest {

using nVXNumerics::cVector3f;

struct cGridLayout {
    int n = 5;
    float xScale = 1.0F;
    // Per vertex (i, j): the position (given the grid's own) and the colour word, when set.
    std::function<cVector3f(int, int, cVector3f)> position;
    std::function<uint32_t(int, int)> colour;
};

// The grid's container, built as the sample game's writer builds its faces.
inline cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> GridContainer(const cGridLayout& layout) {
    nQVSampleGame::tFaceGrid grid;
    grid.n = layout.n;
    grid.xScale = layout.xScale;
    grid.position = layout.position;
    grid.colour = layout.colour;
    return nQVSampleGame::FaceGridContainer(grid);
}

inline cKJAutoRefCount<nVXSceneGraph::cGeometryNode> GridNode(const cGridLayout& layout) {
    cKJAutoRefCount<nVXSceneGraph::cGeometryNode> node(new nVXSceneGraph::cGeometryNode());
    node->SetGeometryDataContainer(GridContainer(layout));
    return node;
}

// The region masks of the sample: low byte 255 on the named row, column or point.
inline cGridLayout RegionGrid(std::function<uint32_t(int, int)> colour) {
    cGridLayout layout;
    layout.colour = std::move(colour);
    return layout;
}

} // namespace nQVFaceTest
