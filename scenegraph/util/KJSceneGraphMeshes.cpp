/*
 * Each mesh function follows the same path: cMeshStart creates a geometry node and an indexed-mesh
 * builder, further builders are added to the node, and vertex data and polygons are written into
 * the mesh builder between its Begin and End. The functions number vertices by the order of their
 * Add calls, so the index arithmetic in the polygon loops depends on the order of the vertex loops
 * and the two must change together. The subset is set before the first polygon in every function.
 * When creation fails, the function returns an empty reference before anything has been fed to the
 * mesh builder.
 */
#include "scenegraph/util/KJSceneGraphMeshes.h"

#include <cmath>
#include <cstdio>

#include "framework/VXCOM.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGBoundingVolumeBuilder.h"
#include "scenegraph/geometry/VXSGCompactorBuilder.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/VXSGTangentSpaceBuilder.h"

namespace nKJSceneGraph {

using nVXSceneGraph::cIGeometryBuilder;
using nVXSceneGraph::cIGeometryNode;
using nVXSceneGraph::cIIndexedMeshBuilder;
using tGeometryNodeRef = cKJAutoRefCount<cIGeometryNode>;
using tVector2 = nVXNumerics::cVector2f;
using tVector3 = nVXNumerics::cVector3f;

namespace {

// The class ids the meshes are made of; the tests put their own builders under these ids.
constexpr uint32_t kGeometryNodeCLSID = 0x7BA3838C;
constexpr uint32_t kIndexedMeshBuilderCLSID = 0x9BFFC10D;
constexpr uint32_t kTangentSpaceBuilderCLSID = 0x5D054225;
constexpr uint32_t kCompactorBuilderCLSID = 0xDCDDA078;
constexpr uint32_t kBoundingVolumeBuilderCLSID = 0x1CFECEB8;
constexpr uint32_t kProcessDeformationsBuilderCLSID = 0x5CE7E026;

constexpr float kTwoPi = 6.2831855f;

// Element masks of AddElementIndex: position, normal and texture-coordinate set 0 at once, or position and
// texture coordinate.
constexpr uint32_t kPositionNormalTexCoord = 7;
// The normal bit, 2, is left out here; such polygons either name one normal for themselves through
// AddNormalIndex or have none.
constexpr uint32_t kPositionTexCoord = 5;

float Sin(float angle) {
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}
float Cos(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}
float Sqrt(float value) {
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}

// Asks the class-object registry for clsid under the interface id of tInterface, so the pointer
// written through AsPPVoidParam already has the template's type. A failed request becomes an empty
// reference, which callers test instead of a result code.
template <typename tInterface> cKJAutoRefCount<tInterface> Create(uint32_t clsid) {
    cKJAutoRefCount<tInterface> object;
    if (!VXCOM()->GetClassObject(clsid, tInterface::kIID, object.AsPPVoidParam())) {
        return nullptr;
    }
    return object;
}

// The node and its mesh builder, which every mesh starts with.
struct cMeshStart {
    tGeometryNodeRef node;
    // A reference of its own beside the one handed to the node; the mesh functions borrow a raw
    // pointer from it, which is good as long as the cMeshStart lives.
    cKJAutoRefCount<cIIndexedMeshBuilder> mesh;

    bool Begin() {
        node = Create<cIGeometryNode>(kGeometryNodeCLSID);
        mesh = Create<cIIndexedMeshBuilder>(kIndexedMeshBuilderCLSID);
        // Both objects are checked before they are joined, so a node never gets a null builder.
        // The caller must give up on false, since one of the two members may still be set.
        if (node == nullptr || mesh == nullptr) {
            return false;
        }
        node->AddGeometryBuilder(mesh);
        return true;
    }
    // Adds a further builder of the class after those already on the node; false when it cannot be made.
    template <typename tInterface> bool Add(uint32_t clsid, tInterface** added = nullptr) {
        // Begin must have succeeded first, because the node is used without a test.
        cKJAutoRefCount<tInterface> builder = Create<tInterface>(clsid);
        if (builder == nullptr) {
            return false;
        }
        node->AddGeometryBuilder(builder);
        if (added != nullptr) {
            // Borrowed: the node holds the builder.
            *added = builder;
        }
        return true;
    }
};

// Normalises in single precision with a double-precision square root.
tVector3 Normalized(const tVector3& v) {
    // A zero vector would divide by zero. The one caller passes z = 1, so the length is at least
    // 1.
    const float length = Sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return tVector3(v[0] / length, v[1] / length, v[2] / length);
}

} // namespace

tGeometryNodeRef BuildSphereMesh(float radius, uint32_t segments, const char* subsetName, bool tangentSpace) {
    // The texture coordinates divide by the segment count and one segment makes no band.
    if (segments < 2) {
        return nullptr;
    }
    cMeshStart start;
    if (!start.Begin()) {
        return nullptr;
    }
    // The tangent-space builder goes on the node after the mesh builder and is told the same
    // subset name that SetSubset receives below; with differing names it would be asked for a
    // subset this mesh does not have.
    if (tangentSpace) {
        nVXSceneGraph::cITangentSpaceBuilder* tangents = nullptr;
        if (!start.Add(kTangentSpaceBuilderCLSID, &tangents)) {
            return nullptr;
        }
        tangents->AddSubsetToProcess(subsetName);
    }
    cIIndexedMeshBuilder* mesh = start.mesh;
    mesh->Begin(false);
    mesh->SetSubset(subsetName);

    const uint32_t n = segments;
    const uint32_t bands = n / 2;
    // The count is converted once so that the ring and step fractions are float divisions; in
    // integers i / n would be 0 for every ring here.
    const auto count = static_cast<float>(n);
    // The polar angle advances by the same step as the angle around, so half as many bands as
    // segments reach from pole to pole. With n = 8 there are 4 bands and 5 rings, at 0, 45, 90,
    // 135 and 180 degrees.
    for (uint32_t i = 0; i <= bands; ++i) {
        const float theta = static_cast<float>(i) / count * kTwoPi;
        const float sinTheta = Sin(theta);
        const float cosTheta = Cos(theta);
        // Each ring has n + 1 vertices: the last repeats the position of the first, apart from
        // rounding, but has u = 1 instead of 0, so the last segment does not run its texture
        // backwards across the whole image.
        for (uint32_t j = 0; j <= n; ++j) {
            const float phi = static_cast<float>(j) / count * kTwoPi;
            // The direction has unit length, so it serves as the normal unchanged and, scaled by
            // the radius, as the position.
            const tVector3 direction(Cos(phi) * sinTheta, Sin(phi) * sinTheta, cosTheta);
            mesh->AddPosition(tVector3(radius * direction[0], radius * direction[1], radius * direction[2]));
            mesh->AddNormal(direction);
            mesh->AddTexCoord(tVector2(static_cast<float>(j) / count, static_cast<float>(2 * i) / count), 0);
        }
    }
    for (uint32_t i = 0; i < bands; ++i) {
        for (uint32_t k = 0; k < n; ++k) {
            // a is on the upper ring and b directly below it, one ring of n + 1 vertices further
            // on. With n = 8, i = 1 and k = 0, a is 9 and b is 18, and the corners are 9, 18, 19,
            // 10, counter-clockwise seen from outside.
            const auto a = static_cast<int32_t>(i * (n + 1) + k);
            const auto b = static_cast<int32_t>(a + n + 1);
            mesh->BeginPolygon();
            mesh->AddElementIndex(kPositionNormalTexCoord, a);
            mesh->AddElementIndex(kPositionNormalTexCoord, b);
            // In the last band b and b + 1 both lie on the lower pole, so one of them is dropped;
            // in the first band a and a + 1 both lie on the upper pole and a + 1 is dropped below.
            // Keeping them would give those polygons an edge of no length.
            if (i != bands - 1) {
                mesh->AddElementIndex(kPositionNormalTexCoord, b + 1);
            }
            if (i != 0) {
                mesh->AddElementIndex(kPositionNormalTexCoord, a + 1);
            }
            mesh->EndPolygon();
        }
    }
    mesh->End();
    return start.node;
}

tGeometryNodeRef BuildTessellatedRectMesh(int32_t columns, int32_t rows, int32_t morphTargets,
                                          bool vertexNormals, bool unitSize, bool centred,
                                          tTileType tileType) {
    // The texture coordinates divide by columns − 1 and rows − 1.
    if (columns < 2 || rows < 2) {
        return nullptr;
    }
    const int32_t m = morphTargets > 0 ? morphTargets : 0;
    cMeshStart start;
    // The chain stops at the first failure and fixes the order of the builders on the node, so
    // reordering the terms reorders the builders.
    if (!start.Begin() || !start.Add<nVXSceneGraph::cICompactorBuilder>(kCompactorBuilderCLSID) ||
        !start.Add<nVXSceneGraph::cIBoundingVolumeBuilder>(kBoundingVolumeBuilderCLSID) ||
        !start.Add<nVXSceneGraph::cIProcessDeformationsBuilder>(kProcessDeformationsBuilderCLSID)) {
        return nullptr;
    }
    cIIndexedMeshBuilder* mesh = start.mesh;
    mesh->Begin(false);
    mesh->SetNumMorphTargets(static_cast<uint32_t>(m));

    const int32_t nx = columns;
    const int32_t ny = rows;
    // Vertex c lies at c / dx: the divisor is 1 for unit spacing, or the number of cells to fit
    // the unit square. The offsets below are half the resulting extent: 5 columns one unit apart
    // run from 0 to 4, get ox = 2 and end up from -2 to 2.
    const float dx = unitSize ? static_cast<float>(nx - 1) : 1.0f;
    const float dy = unitSize ? static_cast<float>(ny - 1) : 1.0f;
    const float ox = centred ? 0.5f * (unitSize ? 1.0f : static_cast<float>(nx - 1)) : 0.0f;
    const float oy = centred ? 0.5f * (unitSize ? 1.0f : static_cast<float>(ny - 1)) : 0.0f;

    int32_t grid = 0;
    // Finds the smallest grid whose square holds all targets, so 5 targets give 3. With no targets
    // it stays 0, which is harmless because the divisions by grid are only in the target loop.
    while (grid * grid < m) {
        ++grid;
    }
    // Grows with the grid, so that more targets make narrower bumps.
    const float sharpness = static_cast<float>(std::sqrt(30.0 * grid));
    char channel[32];
    for (int32_t r = 0; r < ny; ++r) {
        for (int32_t c = 0; c < nx; ++c) {
            const int32_t vertex = r * nx + c;
            const float a = static_cast<float>(c) / dx;
            const float b = static_cast<float>(r) / dy;
            const tVector3 position(a - ox, b - oy, 0.0f);
            mesh->AddPosition(position);
            mesh->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
            mesh->AddTexCoord(tVector2(static_cast<float>(c) / static_cast<float>(nx - 1),
                                       1.0f - static_cast<float>(r) / static_cast<float>(ny - 1)),
                              0);
            // Target t takes column t % grid and row t / grid of the layout. With grid = 3, target
            // 4 is in column 1, row 1, and its centre is (0.5, 0.5). The height w is 0.5 at the
            // centre and falls off with the squared distance.
            for (int32_t t = 0; t < m; ++t) {
                // The bump centres lie on the uncentred grid.
                const auto cx = static_cast<float>((t % grid + 0.5) / grid);
                const auto cy = static_cast<float>((t / grid + 0.5) / grid);
                const float p = sharpness * (a - cx);
                const float q = sharpness * (b - cy);
                const float w = 0.5f / (p * p + 1.0f + q * q);
                std::snprintf(channel, sizeof channel, "bump_%d", t);
                const auto target = static_cast<uint32_t>(t);
                mesh->SetMorphTargetName(target, "rectMesh", channel);
                // The target receives the full displaced position, not the difference from the
                // base; the normal below is likewise a complete one.
                mesh->AddMorphTargetPosition(target, vertex,
                                             tVector3(position[0], position[1], position[2] + w));
                if (vertexNormals) {
                    // The normal of the height field z = w.
                    const float slope = 2.0f * sharpness * w * w / 0.5f;
                    // The slopes of w are -slope * p and -slope * q, and the normal of a height
                    // field is (-dw/dx, -dw/dy, 1), hence the positive signs here.
                    mesh->AddMorphTargetNormal(target, vertex,
                                               Normalized(tVector3(slope * p, slope * q, 1.0f)));
                }
            }
        }
    }
    mesh->SetSubset("subset0");

    const uint32_t elements = vertexNormals ? kPositionNormalTexCoord : kPositionTexCoord;
    // One index serves position, texture coordinate and, when wanted, normal, because the vertex
    // loop added exactly one of each per vertex. Without vertex normals the whole polygon takes
    // normal 0, which equals all the other base normals.
    auto polygon = [&](std::initializer_list<int32_t> corners) {
        mesh->BeginPolygon();
        for (int32_t corner : corners) {
            mesh->AddElementIndex(elements, corner);
        }
        if (!vertexNormals) {
            mesh->AddNormalIndex(0);
        }
        mesh->EndPolygon();
    };
    for (int32_t r = 0; r + 1 < ny; ++r) {
        for (int32_t c = 0; c + 1 < nx; ++c) {
            const int32_t v = r * nx + c;
            // The parity of r ^ c picks the split: cell (0, 0) gives 1, (0, 1) gives 2 and (1, 1)
            // gives 1 again, so neighbouring cells have opposite diagonals. A tile type outside
            // the enum falls through to the four-sided polygon.
            const int32_t cell = tileType == kTileCheckerboard ? ((r ^ c) & 1) + 1 : tileType;
            if (cell == kTileSplitForward) {
                // All splits run counter-clockwise seen from +z, in agreement with the base
                // normal. With nx = 4, r = 1 and c = 2, v is 6 and the cell's corners are 6, 7, 11
                // and 10.
                polygon({v, v + 1, v + nx});
                polygon({v + nx, v + 1, v + nx + 1});
            } else if (cell == kTileSplitBackward) {
                polygon({v, v + 1, v + nx + 1});
                polygon({v + nx + 1, v + nx, v});
            } else {
                polygon({v, v + 1, v + nx + 1, v + nx});
            }
        }
    }
    mesh->End();
    return start.node;
}

tGeometryNodeRef BuildBoxMesh(const nVXCompGeom::cPoint& p, const nVXCompGeom::cPoint& q) {
    cMeshStart start;
    if (!start.Begin()) {
        return nullptr;
    }
    cIIndexedMeshBuilder* mesh = start.mesh;
    mesh->Begin(false);
    // The bits of k choose the corner, so k = 5 is (q.x, p.y, q.z). The face table below relies on
    // this numbering.
    for (uint32_t k = 0; k < 8; ++k) {
        mesh->AddPosition(
            tVector3((k & 1) != 0 ? q[0] : p[0], (k & 2) != 0 ? q[1] : p[1], (k & 4) != 0 ? q[2] : p[2]));
    }
    static const tVector3 kNormals[6] = {{1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                         {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, -1.0f}};
    for (const tVector3& normal : kNormals) {
        mesh->AddNormal(normal);
    }
    mesh->SetSubset("subset0");
    // Row f must match normal f. Row 0 lists the four corners with bit 0 set, the x = q side, for
    // normal (1, 0, 0). With p the minimum corner each row runs counter-clockwise seen from
    // outside.
    static const int32_t kFaces[6][4] = {{1, 3, 7, 5}, {2, 0, 4, 6}, {3, 2, 6, 7},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {2, 3, 1, 0}};
    for (int32_t face = 0; face < 6; ++face) {
        mesh->BeginPolygon();
        mesh->AddNormalIndex(face);
        mesh->AddPositionIndices(4, kFaces[face], 0);
        mesh->EndPolygon();
    }
    mesh->End();
    return start.node;
}

tGeometryNodeRef BuildTexturedQuadMesh(float halfSize, float height, float textureScale, float offsetU,
                                       float offsetV) {
    cMeshStart start;
    if (!start.Begin()) {
        return nullptr;
    }
    cIIndexedMeshBuilder* mesh = start.mesh;
    mesh->Begin(false);
    const float h = halfSize;
    mesh->AddPosition(tVector3(-h, height, -h));
    mesh->AddPosition(tVector3(h, height, -h));
    mesh->AddPosition(tVector3(h, height, h));
    mesh->AddPosition(tVector3(-h, height, h));
    const float s = textureScale;
    // The offset is added before scaling, so it counts in whole quads: offsetU = 1 with scale 0.25
    // gives u from 0.25 to 0.5, continuing where the quad at offset 0 ends. v falls as z rises.
    // The four coordinates follow the order of the positions, so one index per corner addresses
    // both.
    mesh->AddTexCoord(tVector2(offsetU * s, (offsetV + 1.0f) * s), 0);
    mesh->AddTexCoord(tVector2((offsetU + 1.0f) * s, (offsetV + 1.0f) * s), 0);
    mesh->AddTexCoord(tVector2((offsetU + 1.0f) * s, offsetV * s), 0);
    mesh->AddTexCoord(tVector2(offsetU * s, offsetV * s), 0);
    mesh->SetSubset("layer");
    mesh->BeginPolygon();
    for (int32_t corner = 0; corner < 4; ++corner) {
        mesh->AddElementIndex(kPositionTexCoord, corner);
    }
    mesh->EndPolygon();
    mesh->End();
    return start.node;
}

} // namespace nKJSceneGraph
