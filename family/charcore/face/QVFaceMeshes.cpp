// Face geometry matching and face mesh building.

#include <cmath>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/internal/QVFaceCatalogAccess.h"
#include "family/charcore/face/internal/QVFaceGeometryAccess.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"

namespace nQVMKRCore {

using nVXNumerics::cVector2f;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cGDElementArrayInfo;
using nVXSceneGraph::cIGeometryDataContainer;
using nVXSceneGraph::cIShape;

using namespace nFaceGeometry;

namespace {

// Compared with a strict less-than on each axis separately. The cell width in cUVCells is derived
// from the same value, so the two must change together.
constexpr float kUVTolerance = 0.0001F;

// The walk: every primitive with indices and the arrays asked for, vertex by vertex.
struct cWalkedVertex {
    cVector2f uv;
    // Position, normal and colour are filled only when the walk was asked for them; otherwise they
    // keep their defaults and must not be read.
    cVector3f position;
    cVector3f normal;
    uint32_t colour = 0;
};

// Calls `visit` once for each index, so a vertex shared by several triangles is visited several
// times and visitors must bear repeats. Texture coordinates are needed in every case. A primitive
// that lacks one of the requested arrays is skipped as a whole.
template <typename Visit>
void WalkContainer(const cIGeometryDataContainer* container, bool positions, bool normals, bool colours,
                   Visit&& visit) {
    cArrayReader reader(container);
    // Empty vectors with static lifetime, so the references below have something to bind to when
    // an array was not asked for.
    static const std::vector<cVector3f> kNoVectors;
    static const std::vector<uint32_t> kNoInts;
    const uint32_t primitives = container->NumPrimitives();
    for (uint32_t p = 0; p < primitives; ++p) {
        const nVXSceneGraph::cGDPrimitiveInfo info = container->PrimitiveInfo(p);
        if (info.numVertexIndices == 0) {
            continue;
        }
        const uint32_t component = info.meshComponentIndex;
        cElementLookup tc, pos, norm, col;
        if (!tc.Find(reader, component, kTexCoordId, nVXSceneGraph::kGDVector2f) ||
            (positions && !pos.Find(reader, component, kPositionId, nVXSceneGraph::kGDVector3f)) ||
            (normals && !norm.Find(reader, component, kNormalId, nVXSceneGraph::kGDVector3f)) ||
            (colours && !col.Find(reader, component, kColourId, nVXSceneGraph::kGDUInt32))) {
            continue;
        }
        const std::vector<cVector2f>& uvs = reader.Vector2f(tc.info.index);
        const std::vector<cVector3f>& positionValues =
            positions ? reader.Vector3f(pos.info.index) : kNoVectors;
        const std::vector<cVector3f>& normalValues = normals ? reader.Vector3f(norm.info.index) : kNoVectors;
        const std::vector<uint32_t>& colourValues = colours ? reader.Ints(col.info.index) : kNoInts;
        std::vector<uint16_t> copied;
        const std::vector<uint16_t>& indices = reader.Indices(p, copied);
        for (const uint16_t vertex : indices) {
            cWalkedVertex walked;
            walked.uv = At(uvs, tc.IndexOf(vertex));
            if (positions) {
                walked.position = At(positionValues, pos.IndexOf(vertex));
            }
            if (normals) {
                walked.normal = At(normalValues, norm.IndexOf(vertex));
            }
            if (colours) {
                const uint32_t i = col.IndexOf(vertex);
                // A vertex whose colour lies beyond the array counts as colour 0, which
                // AddRegionMask treats as having no weight.
                walked.colour = i < colourValues.size() ? colourValues[i] : 0;
            }
            visit(walked);
        }
    }
}

// Mesh vertices by uv, for matching with the tolerance (both components closer than
// 0.0001): cells 2.5 tolerances wide, a query looks at its cell and the nearer neighbour per axis.
class cUVCells {
public:
    // The vertex number must equal the count of vertices added so far, that is 0, 1, 2 and so on,
    // because Matches uses it as an index into mUVs.
    void Add(float u, float v, uint32_t vertex) {
        int64_t cu, cv;
        int su, sv;
        Cell(u, v, cu, cv, su, sv);
        mCells[Key(cu, cv)].push_back(vertex);
        mUVs.push_back({u, v});
    }
    // At most four cells have to be searched. With a width of 0.00025, u = 0.00051 lies at 2.04
    // cells, so cells 2 and 1 are searched. Cell 3 starts more than half a cell away, which is
    // 1.25 tolerances, so it cannot hold a match.
    template <typename Visit> void Matches(float u, float v, Visit&& visit) const {
        int64_t cu, cv;
        int su, sv;
        Cell(u, v, cu, cv, su, sv);
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of `corner` steps to the neighbour in u and bit 1 to the one in v, so the
            // values 0 to 3 cover the own cell, both side neighbours and the diagonal one.
            const auto found = mCells.find(Key(cu + ((corner & 1) ? su : 0), cv + ((corner & 2) ? sv : 0)));
            if (found == mCells.end()) {
                continue;
            }
            for (const uint32_t vertex : found->second) {
                const auto& uv = mUVs[vertex];
                // The cells only narrow the search; this test decides. It also throws out vertices
                // of an unrelated cell whose key happens to be the same.
                if (std::fabs(uv[0] - u) < kUVTolerance && std::fabs(uv[1] - v) < kUVTolerance) {
                    visit(vertex);
                }
            }
        }
    }

private:
    static constexpr double kWidth = 2.5 * 0.0001;
    static void Cell(float u, float v, int64_t& cu, int64_t& cv, int& su, int& sv) {
        const double du = double(u) / kWidth;
        const double dv = double(v) / kWidth;
        const double fu = std::floor(du);
        const double fv = std::floor(dv);
        // Converting a NaN or an infinity to an integer is undefined, so such a coordinate goes to
        // cell 0. It never matches there, as the comparison in Matches fails for it.
        cu = std::isfinite(fu) ? int64_t(fu) : 0;
        cv = std::isfinite(fv) ? int64_t(fv) : 0;
        // Points to the neighbour on the side of the cell where the coordinate lies: the lower one
        // in the first half, the upper one in the second.
        su = du - fu < 0.5 ? -1 : 1;
        sv = dv - fv < 0.5 ? -1 : 1;
    }
    static uint64_t Key(int64_t cu, int64_t cv) {
        // The multiplication wraps around in unsigned arithmetic, which is well defined, and
        // negative cell numbers are converted the same way when storing and when searching.
        return (uint64_t(cu) * 0x9E3779B97F4A7C15ULL) ^ uint64_t(cv);
    }
    std::unordered_map<uint64_t, std::vector<uint32_t>> mCells;
    std::vector<std::array<float, 2>> mUVs;
};

// The tolerant UV index of BuildArchetype and BuildModifier.
using tUVIndex = tFMap<float, tFMap<float, tFVector<size_t>, cLessFloatEsp>, cLessFloatEsp>;

const tFVector<size_t>* FindUV(const tUVIndex& index, float u, float v) {
    // u selects a row and v a cell within it. The tolerance lies wholly in the maps' comparator,
    // so there is no distance test here as there is in cUVCells.
    const auto row = index.find(u);
    if (row == index.end()) {
        return nullptr;
    }
    const auto cell = row->second.find(v);
    return cell != row->second.end() ? &cell->second : nullptr;
}

// Tests for groups and not for vertices: a mesh whose groups are all empty still passes, and the
// loops over it then simply do nothing.
bool HasPrimitives(const cMeshEntry* mesh) {
    return mesh != nullptr && !mesh->vertices.empty();
}

// The geometry node of the entry's shape for the level of detail, with the shape that keeps it.
nVXSceneGraph::cIGeometryNode* ShapeGeometry(const cVXPersistResourceKey& key, uint32_t lod,
                                             cKJAutoRefCount<cIShape>& shape) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return nullptr;
    }
    // The caller owns the reference in `shape` and must keep it for as long as it uses the
    // returned node, which is a plain pointer.
    persist->GetResource(key, cIShape::kIID, shape.AsPPVoidParam(), 0, nullptr);
    if (shape == nullptr) {
        return nullptr;
    }
    shape->LoadAllGeometries();
    return shape->GeometryRepresentationForLOD(int32_t(lod));
}

} // namespace

// ---- Matching ----

void cQVMKRFaceSystem::AddRegionMask(uint32_t age, uint32_t gender, uint32_t lod, const char* name,
                                     nVXSceneGraph::cIGeometryNode* node) {
    const cKJAutoRefCount<cIGeometryDataContainer> container = ContainerOf(node);
    cFloatNameMap* map = GetRegionMap(age, gender, lod);
    if (container == nullptr || map == nullptr || name == nullptr) {
        return;
    }
    tFVector<float>& weights = (*map)[name];
    cMeshEntry* mesh = GetMesh(age, gender, lod);
    if (!HasPrimitives(mesh)) {
        return;
    }
    // The weights of this mask are appended behind what the name already holds, so the vertex
    // numbers from the cells are offset by the old size.
    const size_t first = weights.size();
    cUVCells cells;
    uint32_t count = 0;
    for (const auto& group : mesh->vertices) {
        for (const cVertexInfo& vertex : group) {
            // Vertices are numbered straight through all groups. Region weights, archetypes and
            // modifiers share this order, which lets other methods walk the mesh with one running
            // counter.
            cells.Add(vertex.u, vertex.v, count++);
        }
    }
    // Vertices that no mask vertex matches keep weight 0.
    weights.resize(first + count, 0.0F);
    WalkContainer(container, false, false, true, [&](const cWalkedVertex& walked) {
        // The weight is the lowest byte of the colour: 51 gives 0.2 and 255 gives exactly 1.0, the
        // value RegionMaskOffset tests for equality.
        const float weight = float(walked.colour & 0xFF) / 255.0F;
        // The smallest byte above zero gives about 0.0039, so only zero is filtered out here. A
        // black mask vertex therefore never erases a weight that another vertex at the same
        // coordinates has set.
        if (weight >= 0.0001F) {
            cells.Matches(walked.uv[0], walked.uv[1], [&](uint32_t i) { weights[first + i] = weight; });
        }
    });
}

void cQVMKRFaceSystem::BuildArchetype(cArchCache& cache, tFVector<cVector3f>& out) {
    cMeshEntry* mesh = GetMesh(cache.age, cache.gender, cache.lod);
    const cKJAutoRefCount<cIGeometryDataContainer> container = ContainerOf(cache.node);
    // Returning here leaves `out` as it came in. For the map entry that BlendArchetypeFrom has
    // just created this means an empty vector, which moves no vertex.
    if (!HasPrimitives(mesh) || container == nullptr) {
        return;
    }
    out.clear();
    tUVIndex index;
    for (const auto& group : mesh->vertices) {
        for (const cVertexInfo& vertex : group) {
            // Stores the slot of the position, with the normal in the slot behind it. Vertex i
            // thus has its data at 2 i and 2 i + 1, the layout that BlendArchetypeFrom reads.
            index[vertex.u][vertex.v].push_back(out.size());
            // The mesh's own values are the starting content, so a vertex without a counterpart in
            // the archetype keeps a target taken from the mesh itself.
            out.push_back(vertex.position);
            out.push_back(vertex.normal);
        }
    }
    WalkContainer(container, true, true, false, [&](const cWalkedVertex& walked) {
        if (const tFVector<size_t>* found = FindUV(index, walked.uv[0], walked.uv[1])) {
            // Corners are not shared in the mesh, so several vertices usually have the same
            // coordinates, and all of them must receive the value or the surface would tear.
            for (const size_t k : *found) {
                out[k] = walked.position;
                out[k + 1] = walked.normal;
            }
        }
    });
}

void cQVMKRFaceSystem::BuildModifier(cModCache& cache, tFVector<cVector3f>& out) {
    // Two meshes take part: offsets are measured against the compare mesh but stored in the vertex
    // order of the target mesh. Texture coordinates are the only link between the two and the
    // modifier's shape.
    cMeshEntry* compare = GetMesh(cache.compareAge, cache.compareGender, cache.lod);
    cMeshEntry* target = GetMesh(cache.targetAge, cache.targetGender, cache.lod);
    const cKJAutoRefCount<cIGeometryDataContainer> container = ContainerOf(cache.node);
    if (!HasPrimitives(compare) || !HasPrimitives(target) || container == nullptr) {
        return;
    }
    out.clear();
    tUVIndex index;
    for (const auto& group : target->vertices) {
        for (const cVertexInfo& vertex : group) {
            index[vertex.u][vertex.v].push_back(out.size());
            // One vector for each vertex, unlike the pairs of an archetype. Zero is the offset of
            // every vertex that the modifier does not move.
            out.push_back(cVector3f(0.0F, 0.0F, 0.0F));
        }
    }
    tFMap<float, tFMap<float, cVector3f, cLessFloatEsp>, cLessFloatEsp> bases;
    for (const auto& group : compare->vertices) {
        for (const cVertexInfo& vertex : group) {
            // Uses the base position, so operations already applied to the compare mesh do not
            // leak into the offsets. Vertices at the same coordinates share one entry and the last
            // one stored stays.
            bases[vertex.u][vertex.v] = vertex.basePosition;
        }
    }
    WalkContainer(container, true, false, false, [&](const cWalkedVertex& walked) {
        const auto row = bases.find(walked.uv[0]);
        if (row == bases.end()) {
            return;
        }
        const auto base = row->second.find(walked.uv[1]);
        if (base == row->second.end()) {
            return;
        }
        // A shape vertex at (1.0, 2.0, 0.5) over a base of (1.0, 1.5, 0.5) gives the offset (0,
        // 0.5, 0).
        cVector3f d = walked.position - base->second;
        for (int c = 0; c < 3; ++c) {
            // Rounding noise is cleared axis by axis, so parts of the face that the modifier
            // leaves alone do not drift when it is applied.
            if (std::fabs(d[c]) < 0.0001F) {
                d[c] = 0.0F;
            }
        }
        // After the clearing above this drops the offsets with nothing left in them. Returning,
        // instead of storing a zero, keeps an offset that an earlier vertex at the same
        // coordinates may have written.
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < 0.0001F) {
            return;
        }
        if (const tFVector<size_t>* found = FindUV(index, walked.uv[0], walked.uv[1])) {
            for (const size_t k : *found) {
                out[k] = d;
            }
        }
    });
}

bool cQVMKRFaceSystem::RegionMaskOffset(uint32_t age, uint32_t gender, const char* name, cVector3f& out) {
    if (name == nullptr) {
        return false;
    }
    // Reads the mesh of level 0 as it stands; pending operations are not applied here, so the
    // answer reflects the last update.
    cMeshEntry* mesh = GetMesh(age, gender, 0);
    const tFVector<float>* weights = GetRegionData(age, gender, 0, name);
    if (weights == nullptr) {
        return false;
    }
    cVector3f sum(0.0F, 0.0F, 0.0F);
    uint32_t count = 0;
    size_t i = 0;
    for (const auto& group : mesh->vertices) {
        for (const cVertexInfo& vertex : group) {
            // Only vertices wholly inside the region count; those on its soft border, with weights
            // below 1, would dilute the average.
            if (i < weights->size() && (*weights)[i] == 1.0F) {
                sum += vertex.position - vertex.basePosition;
                ++count;
            }
            // Advances for every vertex, counted or not, to stay in step with the order in which
            // the weights were stored.
            ++i;
        }
    }
    // With no vertex at full weight there is nothing to average. `out` is left untouched and the
    // division by zero is avoided.
    if (count == 0) {
        return false;
    }
    out = cVector3f(sum[0] / float(count), sum[1] / float(count), sum[2] / float(count));
    return true;
}

// ---- Mesh building ----

void cQVMKRFaceSystem::BuildBaseMesh(cMeshEntry& mesh) {
    const auto test = mTestContainers.find(BuildFacialDataKey(mesh.age, mesh.gender, mesh.lod));
    // A test container registered for this age, gender and level takes precedence over the neutral
    // shape.
    if (test != mTestContainers.end()) {
        BuildMeshFromContainer(mesh, test->second);
        return;
    }
    cIShape* shape = NeutralShape(mesh.age, mesh.gender);
    if (shape == nullptr) {
        return;
    }
    nVXSceneGraph::cIGeometryNode* node = shape->GeometryRepresentationForLOD(int32_t(mesh.lod));
    const cKJAutoRefCount<cIGeometryDataContainer> container = ContainerOf(node);
    if (container == nullptr || container->AsISGResource() == nullptr) {
        return;
    }
    // The mesh is built from the container that GetGDC returns for the resource key, not from the
    // live one. BuildPositionValues writes the deformed face into the live container, so building
    // from that would start from a face that is already altered.
    cIGeometryDataContainer* copy = GetGDC(container->AsISGResource()->ResourceKey());
    if (copy == nullptr) {
        return;
    }
    BuildMeshFromContainer(mesh, copy);
}

// Splits the geometry into unshared corners: each index yields a vertex of its own, which
// remembers the array places it came from. That way corners can be changed one by one and
// BuildPositionValues can still write them back.
void cQVMKRFaceSystem::BuildMeshFromContainer(cMeshEntry& mesh, const cIGeometryDataContainer* container) {
    cArrayReader reader(container);
    const uint32_t primitives = container->NumPrimitives();
    // A rebuild keeps the groups' storage: they are refilled to the same sizes.
    mesh.vertices.resize(primitives);
    mesh.triangles.resize(primitives);
    for (uint32_t p = 0; p < primitives; ++p) {
        mesh.vertices[p].clear();
        mesh.triangles[p].clear();
    }
    for (uint32_t p = 0; p < primitives; ++p) {
        const nVXSceneGraph::cGDPrimitiveInfo info = container->PrimitiveInfo(p);
        if (info.numVertexIndices == 0) {
            continue;
        }
        const uint32_t component = info.meshComponentIndex;
        cElementLookup tc, pos, norm;
        if (!tc.Find(reader, component, kTexCoordId, nVXSceneGraph::kGDVector2f) ||
            !pos.Find(reader, component, kPositionId, nVXSceneGraph::kGDVector3f) ||
            !norm.Find(reader, component, kNormalId, nVXSceneGraph::kGDVector3f)) {
            continue;
        }
        std::vector<uint16_t> copied;
        const std::vector<uint16_t>& indices = reader.Indices(p, copied);
        const std::vector<cVector3f>& positions = reader.Vector3f(pos.info.index);
        const std::vector<cVector3f>& normals = reader.Vector3f(norm.info.index);
        const std::vector<cVector2f>& uvs = reader.Vector2f(tc.info.index);
        tFVector<cVertexInfo>& group = mesh.vertices[p];
        tFVector<cTriangleInfo>& triangles = mesh.triangles[p];
        // Indices that do not fill a triangle are left off, so 8 indices give 6 corners and 2
        // triangles.
        const size_t corners = indices.size() - indices.size() % 3;
        group.reserve(corners);
        triangles.reserve(corners / 3);
        const uint8_t positionArray = uint8_t(pos.info.index);
        const uint8_t normalArray = uint8_t(norm.info.index);
        for (size_t t = 0; t < corners; t += 3) {
            cTriangleInfo& triangle = triangles.emplace_back();
            for (int k = 0; k < 3; ++k) {
                const uint16_t v = indices[t + k];
                const uint32_t pi = pos.IndexOf(v);
                const uint32_t ni = norm.IndexOf(v);
                const uint32_t ti = tc.IndexOf(v);
                // Taken before the vertex is added, so the size is the new vertex's number: the
                // first triangle gets corners 0, 1, 2 and the second 3, 4, 5.
                triangle.corners[k] = uint16_t(group.size());
                cVertexInfo& vertex = group.emplace_back();
                // The base position is the reference that BuildModifier and RegionMaskOffset
                // measure from, so the operations change only `position`.
                vertex.position = vertex.basePosition = At(positions, pi);
                vertex.preArchetypePosition = cVector3f(0.0F, 0.0F, 0.0F);
                vertex.normal = At(normals, ni);
                const cVector2f uv = At(uvs, ti);
                vertex.u = uv[0];
                vertex.v = uv[1];
                vertex.positionArray = positionArray;
                // The index within the element array, not the one from the index list: it is the
                // place where BuildPositionValues stores the changed position.
                vertex.positionIndex = uint16_t(pi);
                vertex.normalArray = normalArray;
                vertex.normalIndex = uint16_t(ni);
            }
            triangle.normal = cVector3f(0.0F, 0.0F, 0.0F);
        }
    }
}

void cQVMKRFaceSystem::BuildNormals(cMeshEntry& mesh) {
    if (mesh.vertices.empty()) {
        return;
    }
    // Corners with a weight above zero in the "normals" region keep the normal they have. The
    // others get one computed from the deformed triangles.
    const tFVector<float>* keep = GetRegionData(mesh.age, mesh.gender, mesh.lod, "normals");
    // Counts corners over all groups. As the mesh holds one vertex for each corner in the same
    // order, the number is also the vertex's index into the region weights.
    size_t c = 0;
    for (size_t g = 0; g < mesh.triangles.size() && g < mesh.vertices.size(); ++g) {
        tFVector<cVertexInfo>& group = mesh.vertices[g];
        // The sums of the corner normals that share a normal index, in corner order.
        std::vector<cVector3f> sums;
        for (cTriangleInfo& triangle : mesh.triangles[g]) {
            cVertexInfo* corners[3];
            for (int k = 0; k < 3; ++k) {
                corners[k] = &group[triangle.corners[k]];
            }
            const cVector3f& p0 = corners[0]->position;
            const cVector3f e1 = corners[1]->position - p0;
            const cVector3f e2 = corners[2]->position - p0;
            // The cross product of the two edges: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). The
            // winding of the corners therefore decides which way the normal points.
            cVector3f n(e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]);
            const float length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            // A triangle without area has no direction. It gets a zero normal and axis 255, which
            // is outside the valid 0 to 2, and the division by its length is avoided.
            if (length2 == 0.0F) {
                triangle.normal = cVector3f(0.0F, 0.0F, 0.0F);
                triangle.planeDistance = 0.0F;
                triangle.axis = 255;
            } else {
                const float scale = 1.0F / std::sqrt(length2);
                n = cVector3f(n[0] * scale, n[1] * scale, n[2] * scale);
                const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
                // The axis along which the normal is longest: (0.6, 0, 0.8) gives 2. On a tie the
                // later axis wins, so equal x and y with z at 0 give 1.
                triangle.axis = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);
                // The dot product of the unit normal and a corner, so a point q lies in the
                // triangle's plane when the dot product of the normal and q equals this value.
                triangle.planeDistance = n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2];
                triangle.normal = n;
            }
            for (int k = 0; k < 3; ++k) {
                const bool kept = keep != nullptr && c + k < keep->size() && (*keep)[c + k] > 0.0F;
                if (kept) {
                    corners[k]->normalFlag = 0;
                } else {
                    // The triangle's normal already has unit length, so each triangle counts the
                    // same in the shared sum, whatever its size.
                    corners[k]->normal = triangle.normal;
                    corners[k]->normalFlag = 1;
                }
                const uint16_t index = corners[k]->normalIndex;
                // Grown to the largest normal index met, so the second pass can look up each
                // corner's sum without a check of its own.
                if (index >= sums.size()) {
                    sums.resize(size_t(index) + 1, cVector3f(0.0F, 0.0F, 0.0F));
                }
                cVector3f& sum = sums[index];
                // Kept corners add their own normal as well, so recomputed corners that share the
                // index lean towards them and the border stays smooth.
                const cVector3f& normal = corners[k]->normal;
                sum = cVector3f(sum[0] + normal[0], sum[1] + normal[1], sum[2] + normal[2]);
            }
            c += 3;
        }
        for (cVector3f& s : sums) {
            const float length2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
            if (length2 > 0.0F) {
                const float scale = 1.0F / std::sqrt(length2);
                s = cVector3f(s[0] * scale, s[1] * scale, s[2] * scale);
            } else {
                s = cVector3f(0.0F, 0.0F, 0.0F);
            }
        }
        // Only the corners whose normal came from their triangle take the shared normal; a zero sum
        // leaves them as they are.
        for (cTriangleInfo& triangle : mesh.triangles[g]) {
            for (int k = 0; k < 3; ++k) {
                cVertexInfo& vertex = group[triangle.corners[k]];
                const cVector3f& s = sums[vertex.normalIndex];
                if (vertex.normalFlag == 1 && (s[0] != 0.0F || s[1] != 0.0F || s[2] != 0.0F)) {
                    vertex.normal = s;
                }
            }
        }
    }
}

// Starts from the current positions and records them, which is what UpdateMesh needs when it plays
// the stack forward.
void cQVMKRFaceSystem::BlendArchetype(cMeshOp& op, cMeshEntry& mesh) {
    BlendArchetypeFrom(op, mesh, false);
}

// Moves each vertex from its start towards the archetype by the operation's amount times the mask
// weight. With `fromPreArchetype` the start is the position saved by an earlier blend, so an
// amount can be changed without the earlier blend adding up.
void cQVMKRFaceSystem::BlendArchetypeFrom(cMeshOp& op, cMeshEntry& mesh, bool fromPreArchetype) {
    // Blending again from the pre-archetype positions: what a set-back followed by a blend gives, in one
    // pass over the mesh.
    const auto setBack = [&mesh, fromPreArchetype] {
        if (!fromPreArchetype) {
            return;
        }
        for (auto& group : mesh.vertices) {
            for (cVertexInfo& vertex : group) {
                vertex.position = vertex.preArchetypePosition;
            }
        }
    };
    if (mesh.vertices.empty()) {
        return;
    }
    mesh.blended = 1;
    cVec3NameMap* map = GetArchetypeMap(mesh.age, mesh.gender);
    if (map == nullptr) {
        return;
    }
    // The data is cached by operation name and then by level of detail, inside the map for this
    // age and gender, so catalog and shape are consulted only while the level has no entry.
    cVec3MapEntry& entry = (*map)[op.name];
    auto data = entry.find(int(mesh.lod));
    bool matched = data != entry.end();
    if (!matched) {
        // The two flags separate the outcomes of the search. If no archetypes were available, or
        // the matching one has no geometry, the method leaves early. If there were archetypes but
        // none of this name, the positions are still recorded as the pre-archetype ones.
        bool queried = false;
        bool stop = false;
        WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
            ivector<const cIQVFaceArchetypeEntry*> entries;
            catalog.QueryFaceArchetypes(&entries, FaceAgeFlag(mesh.age), FaceGenderFlag(mesh.gender), 255);
            if (entries.empty()) {
                return;
            }
            queried = true;
            for (const cIQVFaceArchetypeEntry* candidate : entries) {
                if (!SameTextNoCase(candidate->FamilyId().ToString(), op.name)) {
                    continue;
                }
                // Declared here so that the shape stays referenced until BuildArchetype has
                // finished with its node.
                cKJAutoRefCount<cIShape> shape;
                nVXSceneGraph::cIGeometryNode* node =
                    ShapeGeometry(candidate->ShapeResourceKey(), mesh.lod, shape);
                if (node == nullptr) {
                    stop = true;
                    return;
                }
                cArchCache cache;
                cache.age = mesh.age;
                cache.gender = mesh.gender;
                cache.lod = mesh.lod;
                cache.node = node;
                BuildArchetype(cache, entry[int(mesh.lod)]);
                matched = true;
                return;
            }
        });
        if (!queried || stop) {
            setBack();
            return;
        }
        // The first lookup gave end(), and the entry may have been added since, so it has to be
        // looked up again.
        data = entry.find(int(mesh.lod));
    }
    if (!matched || data == entry.end()) {
        setBack();
        for (auto& group : mesh.vertices) {
            for (cVertexInfo& vertex : group) {
                // Recording the position although nothing moves keeps a later blend from the
                // pre-archetype positions from starting at outdated values.
                vertex.preArchetypePosition = vertex.position;
            }
        }
        return;
    }
    const tFVector<cVector3f>& archetype = data->second;
    const tFVector<float>* masking = GetCurrentMasking(mesh.age, mesh.gender, mesh.lod);
    // Vertices with any weight in the "hairneck" region are held at their start by every
    // archetype, whatever the current mask says.
    const tFVector<float>* hairneck = GetRegionData(mesh.age, mesh.gender, mesh.lod, "hairneck");
    const float* fixedWeights = hairneck != nullptr ? hairneck->data() : nullptr;
    const size_t fixedCount = hairneck != nullptr ? hairneck->size() : 0;
    const float* maskWeights = masking->data();
    const size_t maskCount = masking->size();
    const cVector3f* target = archetype.data();
    // Vertex i has archetype data when 2 i is below the data's size; the vertices beyond are left alone.
    const size_t targetCount = (archetype.size() + 1) / 2;
    // The amount applies to the whole mesh and the mask scales it for each vertex. Amount 0.5 and
    // weight 0.5 move a coordinate from 1.0 a quarter of the way to a goal of 3.0, which is 1.5.
    const float amount = op.amount;
    size_t i = 0;
    for (auto& group : mesh.vertices) {
        for (cVertexInfo& vertex : group) {
            const cVector3f start = fromPreArchetype ? vertex.preArchetypePosition : vertex.position;
            if (!fromPreArchetype) {
                vertex.preArchetypePosition = start;
            }
            cVector3f position = start;
            if (!(i < fixedCount && fixedWeights[i] > 0.0F)) {
                // A vertex without a mask value counts as fully weighted, so an empty mask lets
                // the archetype act on the whole face.
                const float w = i < maskCount ? maskWeights[i] : 1.0F;
                if (w != 0.0F && i < targetCount) {
                    const float f = amount * w;
                    // Only the position of the pair is blended. The normals are recomputed from
                    // the deformed triangles by BuildNormals.
                    const cVector3f& goal = target[2 * i];
                    position = cVector3f(start[0] + (goal[0] - start[0]) * f, start[1] + (goal[1] - start[1]) * f,
                                         start[2] + (goal[2] - start[2]) * f);
                }
            }
            vertex.position = position;
            ++i;
        }
    }
}

// Adds the modifier's stored offsets, scaled by the amount for the mesh's age. The region mask
// plays no part here, and when no offsets can be found the mesh is left unchanged.
void cQVMKRFaceSystem::ApplyModifier(cMeshOp& op, cMeshEntry& mesh) {
    if (mesh.vertices.empty()) {
        return;
    }
    cVec3NameMap* map = GetModifierMap(mesh.age, mesh.gender);
    if (map == nullptr) {
        return;
    }
    cVec3MapEntry& entry = (*map)[op.name];
    auto data = entry.find(int(mesh.lod));
    if (data == entry.end()) {
        WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
            ivector<const cIQVFaceModifierEntry*> entries;
            catalog.QueryFaceModifiers(&entries, FaceAgeFlag(mesh.age), FaceGenderFlag(mesh.gender), 255);
            for (const cIQVFaceModifierEntry* candidate : entries) {
                if (!SameTextNoCase(candidate->FamilyId().ToString(), op.name)) {
                    continue;
                }
                cKJAutoRefCount<cIShape> shape;
                nVXSceneGraph::cIGeometryNode* node =
                    ShapeGeometry(candidate->ShapeResourceKey(), mesh.lod, shape);
                if (node == nullptr) {
                    return;
                }
                cModCache cache;
                // Translates an age flag into an age number: flag 1 is age 0, 2 is 1, 4 is 2, 16
                // is 4 and 32 is 5. Anything else, 8 included, becomes age 3.
                switch (candidate->CompareAge()) {
                case 1:
                    cache.compareAge = 0;
                    break;
                case 2:
                    cache.compareAge = 1;
                    break;
                case 4:
                    cache.compareAge = 2;
                    break;
                case 16:
                    cache.compareAge = 4;
                    break;
                case 32:
                    cache.compareAge = 5;
                    break;
                default:
                    cache.compareAge = 3;
                    break;
                }
                cache.targetAge = mesh.age;
                cache.lod = mesh.lod;
                cache.compareGender = candidate->CompareGender() == 1 ? 1 : 0;
                cache.targetGender = mesh.gender;
                cache.node = node;
                BuildModifier(cache, entry[int(mesh.lod)]);
                return;
            }
        });
        // An entry is still missing when the catalog has no modifier of this name or its shape has
        // no geometry. Nothing is cached then, so the next call searches again.
        data = entry.find(int(mesh.lod));
        if (data == entry.end()) {
            return;
        }
    }
    const tFVector<cVector3f>& offsets = data->second;
    // Each age has its own amount, and an age beyond the list gets 0, which leaves the positions
    // as they are.
    const float m = mesh.age < op.ageAmounts.size() ? op.ageAmounts[mesh.age] : 0.0F;
    size_t i = 0;
    for (auto& group : mesh.vertices) {
        for (cVertexInfo& vertex : group) {
            if (i < offsets.size()) {
                vertex.position = vertex.position + offsets[i] * m;
            }
            // The result becomes the new starting point for archetypes; blending again from the
            // old one would lose the modifier.
            vertex.preArchetypePosition = vertex.position;
            ++i;
        }
    }
}

// Brings the mesh up to date by applying only what is new on the stack. With 3 operations applied
// and 5 on the stack, operations 3 and 4 run. A count of -1 stands for a mesh to be built anew,
// after which the whole stack is played on it.
void cQVMKRFaceSystem::UpdateMesh(cMeshEntry& mesh) {
    if (mesh.appliedOperations == -1) {
        BuildBaseMesh(mesh);
        mesh.appliedOperations = 0;
    }
    if (mesh.vertices.empty()) {
        return;
    }
    while (mesh.appliedOperations >= 0 && size_t(mesh.appliedOperations) < mOperations->size()) {
        cMeshOp& op = (*mOperations)[size_t(mesh.appliedOperations)];
        switch (op.kind) {
        case kMeshOpArchetype:
            BlendArchetype(op, mesh);
            break;
        case kMeshOpModifier:
            ApplyModifier(op, mesh);
            break;
        // Does not move vertices itself: it replaces the mask that the archetype operations after
        // it read, so its place in the stack matters.
        case kMeshOpRegionMask: {
            tFVector<float>* masking = GetCurrentMasking(mesh.age, mesh.gender, mesh.lod);
            // Cleared before the regions are read, so nothing of the previous mask remains. If
            // none of the named regions has data the mask stays empty, and archetypes then act on
            // the whole face.
            masking->clear();
            mCurrentRegionMask = op.name;
            size_t start = 0;
            for (;;) {
                // Each region has to end with a semicolon: "a;b;" names both regions, while "a;b"
                // names only a. An empty part, as between two semicolons, ends the list.
                const size_t end = op.name.find(';', start);
                if (end == std::string::npos || end == start) {
                    break;
                }
                const std::string region = op.name.substr(start, end - start);
                start = end + 1;
                const tFVector<float>* values =
                    GetRegionData(mesh.age, mesh.gender, mesh.lod, region.c_str());
                if (values == nullptr) {
                    continue;
                }
                if (masking->empty()) {
                    masking->assign(values->begin(), values->end());
                } else {
                    // Further regions are added and capped at 1, so overlapping weights of 0.7 and
                    // 0.6 give 1 and the blend cannot overshoot its goal because of the mask.
                    for (size_t i = 0; i < masking->size() && i < values->size(); ++i) {
                        const float sum = (*masking)[i] + (*values)[i];
                        (*masking)[i] = sum < 1.0F ? sum : 1.0F;
                    }
                }
            }
            break;
        }
        default:
            break;
        }
        // Kinds that do nothing to the mesh, such as overlays, are counted too, because the count
        // is also the index of the next operation.
        ++mesh.appliedOperations;
    }
}

} // namespace nQVMKRCore

namespace nQVMKRCore {

// ---- Write-back ----

void cQVMKRFaceSystem::UpdateGeometry(uint32_t age, uint32_t gender, bool allMeshes) {
    cIShape* shape = NeutralShape(age, gender);
    if (shape == nullptr) {
        return;
    }
    ivector<int32_t> levels;
    if (allMeshes) {
        shape->LODsInUse(levels);
    } else {
        shape->LODToRender(levels);
    }
    for (const int32_t level : levels) {
        if (level < 0 || shape->GeometryRepresentationForLOD(level) == nullptr) {
            continue;
        }
        const uint32_t lod = uint32_t(level);
        const uint32_t first = allMeshes ? 0 : AgeGenderIndex(age, gender);
        // Six ages with two genders make 12 slots. Slot 7, for example, is age 3 and gender 1.
        const uint32_t last = allMeshes ? 12 : first + 1;
        for (uint32_t slot = first; slot < last; ++slot) {
            const uint32_t slotAge = slot / 2;
            const uint32_t slotGender = slot % 2;
            cMeshEntry* mesh = GetMesh(slotAge, slotGender, lod);
            // The order matters: positions first, then the normals computed from them, then both
            // written to the geometry, and last the locked objects that belong to the mesh.
            UpdateMesh(*mesh);
            BuildNormals(*mesh);
            BuildPositionValues(slotAge, slotGender, lod);
            UpdateLockedObjects(*mesh);
        }
        mCurrentAge = age;
        mCurrentGender = gender;
        mCurrentLOD = lod;
        // A single update handles the first usable level only; the remaining rendered levels are
        // left alone.
        if (!allMeshes) {
            break;
        }
    }
}

// Reverses BuildMeshFromContainer: each corner's position and normal go back to the array places
// it was read from, this time in the live container of the neutral shape.
void cQVMKRFaceSystem::BuildPositionValues(uint32_t age, uint32_t gender, uint32_t lod) {
    cIShape* shape = NeutralShape(age, gender);
    if (shape == nullptr) {
        return;
    }
    const cMeshEntry* mesh = GetMesh(age, gender, lod);
    nVXSceneGraph::cIGeometryNode* node = shape->GeometryRepresentationForLOD(int32_t(lod));
    const cKJAutoRefCount<cIGeometryDataContainer> container = ContainerOf(node);
    if (container == nullptr) {
        return;
    }
    cArrayReader reader(container);
    // Each array is read once and written once, with what every primitive that uses it stored into it.
    struct cWritten {
        std::vector<cVector3f> values;
        std::vector<uint16_t> indices;
    };
    std::map<uint32_t, cWritten> arrays;
    const auto array = [&](uint32_t index) -> cWritten& {
        // The first request for an array loads its present content, so values that no corner
        // refers to are written back unchanged. std::map does not move its elements when it grows,
        // so the reference to the positions stays valid while the normals are added.
        auto [found, added] = arrays.try_emplace(index);
        if (added) {
            found->second.values = reader.Vector3f(index);
            // The array's own indices are not altered; they are fetched because the call that
            // stores the values takes them along.
            found->second.indices = ReadAll(container->ElementArrayIndices(index));
        }
        return found->second;
    };
    const uint32_t primitives = container->NumPrimitives();
    for (uint32_t p = 0; p < primitives && p < mesh->vertices.size(); ++p) {
        const nVXSceneGraph::cGDPrimitiveInfo info = container->PrimitiveInfo(p);
        if (info.numVertexIndices == 0) {
            continue;
        }
        const uint32_t component = info.meshComponentIndex;
        cElementLookup pos, norm;
        if (!pos.Find(reader, component, kPositionId, nVXSceneGraph::kGDVector3f) ||
            !norm.Find(reader, component, kNormalId, nVXSceneGraph::kGDVector3f)) {
            continue;
        }
        std::vector<cVector3f>& positions = array(pos.info.index).values;
        std::vector<cVector3f>& normals = array(norm.info.index).values;
        std::vector<uint16_t> copied;
        const std::vector<uint16_t>& indices = reader.Indices(p, copied);
        const tFVector<cVertexInfo>& group = mesh->vertices[p];
        // The mesh's indexes come from the private copy of the geometry: one past the live arrays is
        // skipped rather than written.
        for (size_t j = 0; j < indices.size() && j < group.size(); ++j) {
            const cVertexInfo& vertex = group[j];
            if (vertex.positionIndex < positions.size()) {
                positions[vertex.positionIndex] = vertex.position;
            }
            if (vertex.normalIndex < normals.size()) {
                normals[vertex.normalIndex] = vertex.normal;
            }
        }
    }
    for (auto& [index, written] : arrays) {
        // The byte count is 12 for each vector, three floats of 4 bytes.
        container->SetElementArrayData(index, uint32_t(written.values.size()), written.values.data(),
                                       uint32_t(written.values.size() * 12), written.indices.data(),
                                       uint32_t(written.indices.size()));
    }
    node->SetGeometryDataContainer(container);
}

// Replaces the contents of `data` with the finished face of each age, gender and level in use. The
// meshes are brought up to date on the way, but the scene's geometry is not written.
void cQVMKRFaceSystem::BuildFacialData(cIQVFacialData* data) {
    if (data == nullptr) {
        return;
    }
    data->ClearAllData();
    for (uint32_t gender = 0; gender <= 1; ++gender) {
        for (uint32_t age = 0; age <= 5; ++age) {
            cIShape* shape = NeutralShape(age, gender);
            if (shape == nullptr) {
                continue;
            }
            ivector<int32_t> levels;
            shape->LODsInUse(levels);
            for (const int32_t level : levels) {
                if (level < 0) {
                    continue;
                }
                const uint32_t key = data->BuildDataKey(age, gender, uint32_t(level));
                cMeshEntry* mesh = GetMesh(age, gender, uint32_t(level));
                // Update and normals come before copying, or the data would miss operations that
                // are still pending for this mesh.
                UpdateMesh(*mesh);
                BuildNormals(*mesh);
                tFacialVector vectors;
                // Position and normal alternate, hence two entries for each vertex. This is the
                // same pairing that BuildArchetype uses.
                vectors.reserve(mesh->VertexCount() * 2);
                for (const auto& group : mesh->vertices) {
                    for (const cVertexInfo& vertex : group) {
                        vectors.push_back(vertex.position);
                        vectors.push_back(vertex.normal);
                    }
                }
                data->SetFacialData(key, &vectors);
            }
        }
    }
}

} // namespace nQVMKRCore
