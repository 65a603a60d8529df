// The pool's node and shapes: the surface grid of each style and the layer quads below it.

#include <cstdio>

#include "family/cameras/QVCommonPoolWater.h"
#include "family/cameras/QVPoolWaterGeometryNode.h"
#include "framework/VXCOM.h"
#include "scenegraph/geometry/VXSGBoundingVolumeBuilder.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"

namespace {

using nVXSceneGraph::cIBoundingVolumeBuilder;
using nVXSceneGraph::cIGeometryNode;
using nVXSceneGraph::cIIndexedMeshBuilder;
using nVXSceneGraph::cIShape;
using nVXSceneGraph::cIShapeRefNode;
using tVector2 = nVXNumerics::cVector2f;
using tVector3 = nVXNumerics::cVector3f;

constexpr uint32_t kShapeRefNodeCLSID = 0x65245517;
constexpr uint32_t kShapeCLSID = 0xFC6EB1F7;
constexpr uint32_t kGeometryNodeCLSID = 0x7BA3838C;
constexpr uint32_t kIndexedMeshBuilderCLSID = 0x9BFFC10D;
constexpr uint32_t kBoundingVolumeBuilderCLSID = 0x1CFECEB8;

// Element masks: position, normal and texture coordinate; position and texture coordinate.
constexpr uint32_t kPositionNormalTexCoord = 7;
// The layer quads add no normals, so their indices must leave that element out.
constexpr uint32_t kPositionTexCoord = 5;

// Answers null both when there is no component system and when it refuses the class, so callers
// test the result before use.
template <typename tInterface> cKJAutoRefCount<tInterface> Create(uint32_t clsid) {
    cKJAutoRefCount<tInterface> object;
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(clsid, tInterface::kIID, object.AsPPVoidParam())) {
        return nullptr;
    }
    return object;
}

struct tGrid {
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    float cellSize = 1.0f;
};

// Adds the corner vertex (i, j) of the grid.
void AddCorner(cIIndexedMeshBuilder* mesh, const tGrid& grid, int32_t i, int32_t j) {
    // The vertex is flat at z 0; heights come at draw time. Position, normal and texture
    // coordinate are added once each, which keeps the three lists in step so that a single index
    // serves them all. v runs against y: with 4 by 4 cells, corner (1, 1) gets u 0.25 and v 0.75.
    mesh->AddPosition(tVector3(static_cast<float>(i) * grid.cellSize, static_cast<float>(j) * grid.cellSize, 0.0f));
    mesh->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
    mesh->AddTexCoord(tVector2(static_cast<float>(i) / static_cast<float>(grid.cellsX),
                               1.0f - static_cast<float>(j) / static_cast<float>(grid.cellsY)),
                      0);
}

void AddTriangle(cIIndexedMeshBuilder* mesh, int32_t a, int32_t b, int32_t c) {
    mesh->BeginPolygon();
    mesh->AddElementIndex(kPositionNormalTexCoord, a);
    mesh->AddElementIndex(kPositionNormalTexCoord, b);
    mesh->AddElementIndex(kPositionNormalTexCoord, c);
    mesh->EndPolygon();
}

void AddRelativeTriangle(cIIndexedMeshBuilder* mesh, int32_t base, int32_t a, int32_t b, int32_t c) {
    const int32_t indices[3] = {a, b, c};
    mesh->BeginPolygon();
    mesh->AddElementIndices(kPositionNormalTexCoord, 3, indices, base);
    mesh->EndPolygon();
}

// A surface node of the copy mode over the field, with a mesh builder; null when one cannot be made.
cKJAutoRefCount<cPoolWaterGeometryNode> SurfaceNode(cHeightField* field, int32_t copyMode,
                                                    cKJAutoRefCount<cIIndexedMeshBuilder>& mesh) {
    mesh = Create<cIIndexedMeshBuilder>(kIndexedMeshBuilderCLSID);
    if (mesh == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cPoolWaterGeometryNode> node(new cPoolWaterGeometryNode(field, copyMode));
    // The builder is attached while still empty. The caller fills it through the out-parameter and
    // returns only the node, so without this link the vertices would have no way into it.
    node->AddGeometryBuilder(mesh);
    return node;
}

// One vertex per sample; two triangles per cell.
cKJAutoRefCount<cIGeometryNode> TwoTriangleGrid(const tGrid& grid, cHeightField* field) {
    cKJAutoRefCount<cIIndexedMeshBuilder> mesh;
    cKJAutoRefCount<cPoolWaterGeometryNode> node = SurfaceNode(field, cPoolWaterGeometryNode::kCopyMode2X, mesh);
    if (node == nullptr) {
        return nullptr;
    }
    mesh->Begin(false);
    // Vertices go in row by row, so corner (i, j) has index i + j * w. The triangles below rely on
    // that order, and so does the copy mode, which pairs one vertex with one sample.
    for (int32_t j = 0; j <= grid.cellsY; ++j) {
        for (int32_t i = 0; i <= grid.cellsX; ++i) {
            AddCorner(mesh, grid, i, j);
        }
    }
    mesh->SetSubset("subset0");
    const int32_t w = grid.cellsX + 1;
    for (int32_t j = 0; j < grid.cellsY; ++j) {
        for (int32_t i = 0; i < grid.cellsX; ++i) {
            const int32_t b = i + j * w;
            // Both triangles share the diagonal from b + 1 to b + w and wind counter-clockwise
            // seen from +z, in line with the normals. With 3 cells across, w is 4 and cell (1, 2)
            // has b = 9: triangles 9, 10, 13 and 13, 10, 14.
            AddTriangle(mesh, b, b + 1, b + w);
            AddTriangle(mesh, b + w, b + 1, b + w + 1);
        }
    }
    mesh->End();
    return cKJAutoRefCount<cIGeometryNode>(node.operator->());
}

// Corners with a centre vertex in every cell; four triangles per cell meeting at the centre.
cKJAutoRefCount<cIGeometryNode> CentreSplitGrid(const tGrid& grid, cHeightField* field) {
    cKJAutoRefCount<cIIndexedMeshBuilder> mesh;
    cKJAutoRefCount<cPoolWaterGeometryNode> node = SurfaceNode(field, cPoolWaterGeometryNode::kCopyMode4X, mesh);
    if (node == nullptr) {
        return nullptr;
    }
    const float cellsX = static_cast<float>(grid.cellsX);
    const float cellsY = static_cast<float>(grid.cellsY);
    mesh->Begin(false);
    for (int32_t j = 0; j <= grid.cellsY; ++j) {
        for (int32_t i = 0; i <= grid.cellsX; ++i) {
            AddCorner(mesh, grid, i, j);
            // Corners on the last column and last row start no cell and get no centre. With 2 by 2
            // cells the rows hold 5, 5 and 3 vertices, 13 in all.
            if (i == grid.cellsX || j == grid.cellsY) {
                continue;
            }
            mesh->AddPosition(tVector3((static_cast<float>(i) + 0.5f) * grid.cellSize,
                                       (static_cast<float>(j) + 0.5f) * grid.cellSize, 0.0f));
            mesh->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
            mesh->AddTexCoord(tVector2(static_cast<float>(i) / cellsX + 0.5f / cellsX,
                                       1.0f - static_cast<float>(j) / cellsY - 0.5f / cellsY),
                              0);
        }
    }
    mesh->SetSubset("subset0");
    // Vertices in a full row: cellsX + 1 corners and cellsX centres, alternating. From corner b, b
    // + 1 is the cell's centre, b + 2 the next corner and b + s the corner one row on.
    const int32_t s = 2 * grid.cellsX + 1;
    // Stops before the last row of cells: the corners that close it lie one index apart, not two,
    // so the offset s + 2 would miss there.
    for (int32_t j = 0; j + 1 < grid.cellsY; ++j) {
        for (int32_t i = 0; i < grid.cellsX; ++i) {
            const int32_t b = 2 * i + j * s;
            // With 2 cells across, s is 5 and cell (1, 0) has b = 2, giving 7, 2, 3, then 3, 2, 4,
            // then 4, 9, 3 and 3, 9, 7, all around centre 3.
            AddRelativeTriangle(mesh, b, s, 0, 1);
            AddRelativeTriangle(mesh, b, 1, 0, 2);
            AddRelativeTriangle(mesh, b, 2, s + 2, 1);
            AddRelativeTriangle(mesh, b, 1, s + 2, s);
        }
    }
    if (grid.cellsY > 0) {
        // The last row of cells reaches down into the row of corners only.
        for (int32_t i = 0; i < grid.cellsX; ++i) {
            // t steps by two along the row with centres, u by one along the closing corners. For 2
            // by 2 cells and i = 1, t is 7 and u is 11, so the triangles use corners 7, 9, 11, 12
            // and centre 8.
            const int32_t t = s * (grid.cellsY - 1) + 2 * i;
            const int32_t u = s * grid.cellsY + i;
            AddTriangle(mesh, u, t, t + 1);
            AddTriangle(mesh, t + 1, t, t + 2);
            AddTriangle(mesh, t + 2, u + 1, t + 1);
            AddTriangle(mesh, t + 1, u + 1, u);
        }
    }
    mesh->End();
    return cKJAutoRefCount<cIGeometryNode>(node.operator->());
}

// `layers` quads over the pool, stacked downwards from the surface, one subset each.
cKJAutoRefCount<cIGeometryNode> LayerQuads(const tGrid& grid, int32_t layers) {
    cKJAutoRefCount<cIGeometryNode> node = Create<cIGeometryNode>(kGeometryNodeCLSID);
    cKJAutoRefCount<cIIndexedMeshBuilder> mesh = Create<cIIndexedMeshBuilder>(kIndexedMeshBuilderCLSID);
    cKJAutoRefCount<cIBoundingVolumeBuilder> bounds = Create<cIBoundingVolumeBuilder>(kBoundingVolumeBuilderCLSID);
    if (node == nullptr || mesh == nullptr || bounds == nullptr) {
        return nullptr;
    }
    // The bounds are to be taken from layer_0 alone, which lies at z 0; the lower quads do not
    // count towards them.
    bounds->UseExplicitlyAddedSubsetsOnly(true);
    bounds->AddSubsetToProcess("layer_0");
    node->AddGeometryBuilder(mesh);
    node->AddGeometryBuilder(bounds);
    const float width = static_cast<float>(grid.cellsX) * grid.cellSize;
    const float height = static_cast<float>(grid.cellsY) * grid.cellSize;
    const tVector2 coordinates[4] = {tVector2(0.0f, 0.0f), tVector2(1.0f, 0.0f), tVector2(0.0f, 1.0f),
                                     tVector2(1.0f, 1.0f)};
    mesh->Begin(false);
    for (int32_t l = 0; l < layers; ++l) {
        // Dividing by layers + 1 keeps the lowest quad above -3: four layers lie at 0, -0.6, -1.2
        // and -1.8, a single one at 0.
        const float z = -static_cast<float>(l) * 3.0f / static_cast<float>(layers + 1);
        const tVector3 corners[4] = {tVector3(0.0f, 0.0f, z), tVector3(width, 0.0f, z), tVector3(0.0f, height, z),
                                     tVector3(width, height, z)};
        mesh->AddPositions(4, corners);
        mesh->AddTexCoords(4, coordinates, 0);
    }
    // Corners are stored row by row, so the outline runs 0, 1, 3, 2; plain order would cross over
    // itself.
    static const int32_t kQuad[4] = {0, 1, 3, 2};
    char subset[32];
    for (int32_t l = 0; l < layers; ++l) {
        std::snprintf(subset, sizeof subset, "layer_%d", l);
        mesh->SetSubset(subset);
        mesh->BeginPolygon();
        mesh->AddElementIndices(kPositionTexCoord, 4, kQuad, 4 * l);
        mesh->EndPolygon();
    }
    mesh->End();
    return node;
}

} // namespace

void cQVCommonPoolWater::BuildShapes() {
    if (mPoolNode == nullptr) {
        mPoolNode = Create<cIShapeRefNode>(kShapeRefNodeCLSID);
        if (mPoolNode == nullptr) {
            return;
        }
    } else {
        // The count is taken once, and each pass asks for Shapes() afresh, so no iteration is
        // carried over a removal.
        for (uint32_t left = mPoolNode->NumShapes(); left > 0; --left) {
            mPoolNode->RemoveShape(mPoolNode->Shapes().Current());
        }
    }
    // By now the node is empty, so a failure here leaves the pool with a node but no shapes.
    cKJAutoRefCount<cIShape> surface = Create<cIShape>(kShapeCLSID);
    cKJAutoRefCount<cIShape> layer = Create<cIShape>(kShapeCLSID);
    if (surface == nullptr || layer == nullptr) {
        return;
    }
    const tGrid grid{mResolution * mSizeX, mResolution * mSizeY, mCellSize};
    cKJAutoRefCount<cIGeometryNode> geometry;
    int32_t layers = 0;
    switch (mStyle) {
    case 0:
        geometry = nKJSceneGraph::BuildTessellatedRectMesh(grid.cellsX, grid.cellsY, 0, true, false, true,
                                                           nKJSceneGraph::kTileSplitForward);
        layers = 1;
        break;
    case 1:
        geometry = TwoTriangleGrid(grid, mCurrent);
        layers = 4;
        break;
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
        geometry = TwoTriangleGrid(grid, mCurrent);
        break;
    case 3:
        geometry = CentreSplitGrid(grid, mCurrent);
        break;
    // Other styles get no geometry and no layers; the surface shape is still added below, empty.
    default:
        break;
    }
    cKJAutoRefCount<cIGeometryNode> layerGeometry;
    if (layers > 0) {
        layerGeometry = LayerQuads(grid, layers);
    }
    if (geometry != nullptr) {
        surface->AddGeometry(geometry, 0);
    }
    if (layerGeometry != nullptr) {
        layer->AddGeometry(layerGeometry, 0);
    }
    char name[48];
    // The style picks the material, so style 3 binds poolWater-3. The subset name has to match the
    // one the grid builders set.
    std::snprintf(name, sizeof name, "poolWater-%d", mStyle);
    surface->SetMaterialBinding(name, "subset0");
    char subset[32];
    for (int32_t l = 0; l < layers; ++l) {
        std::snprintf(name, sizeof name, "poolWaterLayer-%d", l);
        // These names have to be spelled as LayerQuads spells them, or the binding finds no quad.
        std::snprintf(subset, sizeof subset, "layer_%d", l);
        layer->SetMaterialBinding(name, subset);
    }
    mPoolNode->AddShape(surface);
    if (layers > 0) {
        mPoolNode->AddShape(layer);
    }
}
