#pragma once

// Geometry data containers and nodes of the sample game's grid faces, built in memory: an n × n grid,
// vertex (i, j) at ((0.05 i − 0.1) × xScale, 0.05 j − 0.1, 0) with normal (0, 0, 1) and uv (i / (n − 1),
// j / (n − 1)); per cell, row by row, the triangles (a, b, c) and (b, d, c) as one indexed triangle list.

#include <cstdint>
#include <functional>
#include <vector>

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

inline cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> GridContainer(const cGridLayout& layout) {
    using namespace nVXSceneGraph;
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    const int n = layout.n;
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> colours;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            cVector3f p((0.05F * float(i) - 0.1F) * layout.xScale, 0.05F * float(j) - 0.1F, 0.0F);
            if (layout.position) {
                p = layout.position(i, j, p);
            }
            positions.insert(positions.end(), {p[0], p[1], p[2]});
            normals.insert(normals.end(), {0.0F, 0.0F, 1.0F});
            uvs.insert(uvs.end(), {float(i) / float(n - 1), float(j) / float(n - 1)});
            if (layout.colour) {
                colours.push_back(layout.colour(i, j));
            }
        }
    }
    const uint32_t count = uint32_t(n * n);
    const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
    container->SetElementArrayData(pos, count, positions.data(), uint32_t(positions.size() * 4), nullptr, 0);
    const uint32_t norm = container->AddElementArray(0x3B83078B, 0, kGDVector3f, kGDSurfaceClass);
    container->SetElementArrayData(norm, count, normals.data(), uint32_t(normals.size() * 4), nullptr, 0);
    const uint32_t tc = container->AddElementArray(0xBB8307AB, 0, kGDVector2f, kGDMaterialClass);
    container->SetElementArrayData(tc, count, uvs.data(), uint32_t(uvs.size() * 4), nullptr, 0);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, pos);
    container->AddVertexFormatComponent(component, norm);
    container->AddVertexFormatComponent(component, tc);
    if (layout.colour) {
        const uint32_t col = container->AddElementArray(0xDB830795, 0, kGDUInt32, kGDPositionClass);
        container->SetElementArrayData(col, count, colours.data(), uint32_t(colours.size() * 4), nullptr, 0);
        container->AddVertexFormatComponent(component, col);
    }
    container->SetMeshComponentNumVertices(component, count);
    std::vector<uint16_t> indices;
    const auto at = [n](int i, int j) { return uint16_t(j * n + i); };
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const uint16_t a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    }
    const uint32_t primitive = container->AddPrimitive(kGDTriangleList, "face", component, -1);
    container->SetPrimitiveVertexIndices(primitive, indices.data(), uint32_t(indices.size()));
    return container;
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
