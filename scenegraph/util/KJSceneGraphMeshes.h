#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"

namespace nVXCompGeom {
class cPoint;
} // namespace nVXCompGeom

namespace nVXSceneGraph {
class cIGeometryNode;
} // namespace nVXSceneGraph

// Simple meshes made in code. Each function returns a new geometry node, created by class id, holding an
// indexed-mesh builder (and the further builders named below) that produces the mesh when the node builds
// its geometry; the caller holds the one reference. The builders are fed in a fixed order, so vertex,
// normal and texture-coordinate numbers, polygon order and winding are as described here. Arithmetic is
// single precision, with sine, cosine and square root taken in double precision and rounded back; 2π is
// the single-precision 6.2831855.
//
// A mesh with fewer than 2 columns, rows or segments is refused: the reference is empty. So is every mesh
// when one of its objects cannot be created. Main thread.
namespace nKJSceneGraph {

// How each grid cell of a tessellated rectangle with corners v, v + 1, v + nx + 1 and v + nx is split.
enum tTileType : int32_t {
    // One four-sided polygon (v, v + 1, v + nx + 1, v + nx).
    kTileQuad = 0,
    // Triangles (v, v + 1, v + nx) and (v + nx, v + 1, v + nx + 1).
    kTileSplitForward = 1,
    // Triangles (v, v + 1, v + nx + 1) and (v + nx + 1, v + nx, v).
    kTileSplitBackward = 2,
    // Split 1 where the cell's row and column are both even or both odd, split 2 elsewhere.
    kTileCheckerboard = 3,
};

// A UV sphere of `segments` steps around and segments / 2 bands from +z to −z, the seam vertex repeated:
// vertex (ring i, step j) is number i · (segments + 1) + j with texture coordinate (j / n, 2i / n). The
// first and last bands are triangles, the others four-sided. With `tangentSpace` a tangent-space builder
// processes the subset too.
cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> BuildSphereMesh(float radius, uint32_t segments,
                                                               const char* subsetName, bool tangentSpace);

// A grid of `columns` × `rows` vertices in the plane z = 0, row by row, subset "subset0": one unit apart,
// or spanning the unit square with `unitSize`; moved so its middle is the origin with `centred`. Texture
// coordinates run from (0, 1) at the first vertex to (1, 0) at the last. Each of `morphTargets` targets
// (group "rectMesh", channel "bump_<t>"; a negative count is 0) raises one smooth bump centred in its cell
// of a g × g layout of the unit square (g = ⌈√m⌉), with matching normals when `vertexNormals`. Without
// vertex normals every polygon uses the single normal (0, 0, 1). Compactor, bounding-volume and
// process-deformations builders follow the mesh builder.
cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> BuildTessellatedRectMesh(int32_t columns, int32_t rows,
                                                                        int32_t morphTargets,
                                                                        bool vertexNormals, bool unitSize,
                                                                        bool centred, tTileType tileType);

// The axis-aligned box between corners p and q, subset "subset0": position k takes x, y and z from q where
// bit 0, 1 and 2 of k are set and from p elsewhere; normals (1, 0, 0), (−1, 0, 0), (0, 1, 0), (0, −1, 0),
// (0, 0, 1), (0, 0, −1); face f uses normal f and, with p the minimum corner, lies on the side it points
// to. No texture coordinates.
cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> BuildBoxMesh(const nVXCompGeom::cPoint& p,
                                                            const nVXCompGeom::cPoint& q);

// A square of half size `halfSize` in the plane of constant `height`, subset "layer", corners (−h, −h),
// (h, −h), (h, h), (−h, h) in x and z, with texture coordinates ((offsetU + 0 or 1) · scale,
// (offsetV + 1 or 0) · scale) from (0, 1) round to (0, 0). No normals.
cKJAutoRefCount<nVXSceneGraph::cIGeometryNode>
BuildTexturedQuadMesh(float halfSize, float height, float textureScale, float offsetU, float offsetV);

} // namespace nKJSceneGraph
