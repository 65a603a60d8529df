// Locked objects: mesh overlays (glasses, face jewellery) anchored to a face mesh and moved with it.

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/internal/QVFaceCatalogAccess.h"
#include "family/charcore/face/internal/QVFaceGeometryAccess.h"
#include "family/charcore/face/internal/QVFaceMaterialAccess.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"

namespace nQVMKRCore {

using nVXNumerics::cVector3f;
using nVXSceneGraph::cIGeometryDataContainer;
using nVXSceneGraph::cIShape;
using namespace nFaceGeometry;

namespace {

// Compared with a squared distance, so it stands for a length of 0.001.
constexpr float kExactMatch = 0.000001F;
// Applies to each axis separately and is a plain length, not a square.
constexpr float kMaskTolerance = 0.0001F;
// With at most 65,535 vertices the highest number is 65,534, which fits the 16-bit corners and the
// upper half of an anchor code.
constexpr size_t kMaxObjectVertices = 0xFFFF;
// An anchor code has its kind in bits 0 and 1, the face group in bits 2 to 9 and the record in
// bits 16 to 31. Group 3, record 10 gives 12 + 655,360 = 0xA000C before the kind is added. For an
// anchor on a locked vertex, the upper half is that vertex's number instead.
constexpr uint32_t kMaxAnchorGroup = 0xFF;
constexpr uint32_t kMaxAnchorRecord = 0xFFFF;

float DistanceSquared(const cVector3f& a, const cVector3f& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The shape's geometry for the level, or for its highest level when that is missing.
nVXSceneGraph::cIGeometryNode* GeometryForLevel(cIShape* shape, uint32_t lod) {
    nVXSceneGraph::cIGeometryNode* node = shape->GeometryRepresentationForLOD(int32_t(lod));
    return node != nullptr ? node : shape->GeometryRepresentationForHighestLOD();
}

// Success is judged by the pointer alone: without a persist system, or when no shape is delivered,
// the result is null and callers must test for it.
cKJAutoRefCount<cIShape> LoadShape(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIShape> shape;
    if (cIQVPersistSystem* persist = QV::PersistSystem()) {
        persist->GetResource(key, cIShape::kIID, shape.AsPPVoidParam(), 0, nullptr);
    }
    if (shape != nullptr) {
        shape->LoadAllGeometries();
    }
    return shape;
}

// The positions the mask selects: those whose colour's low byte is above half (÷ 255 > 0.5).
std::vector<cVector3f> MaskPositions(const cIGeometryDataContainer* container) {
    std::vector<cVector3f> out;
    cArrayReader reader(container);
    const uint32_t primitives = container->NumPrimitives();
    for (uint32_t p = 0; p < primitives; ++p) {
        const nVXSceneGraph::cGDPrimitiveInfo info = container->PrimitiveInfo(p);
        if (info.numVertexIndices == 0) {
            continue;
        }
        cElementLookup col, pos;
        // A primitive lacking either colours or positions adds nothing to the mask.
        if (!col.Find(reader, info.meshComponentIndex, kColourId, nVXSceneGraph::kGDUInt32) ||
            !pos.Find(reader, info.meshComponentIndex, kPositionId, nVXSceneGraph::kGDVector3f)) {
            continue;
        }
        const std::vector<uint32_t>& colours = reader.Ints(col.info.index);
        const std::vector<cVector3f>& positions = reader.Vector3f(pos.info.index);
        std::vector<uint16_t> copied;
        // Corners are visited, not distinct vertices, so a shared vertex can be listed several
        // times. That does no harm, as OnMask only asks whether some entry matches.
        for (const uint16_t vertex : reader.Indices(p, copied)) {
            const uint32_t c = col.IndexOf(vertex);
            // A colour index past the array counts as 0 and leaves the position unselected. The
            // threshold falls between 127 (0.498) and 128 (0.502).
            const uint32_t colour = c < colours.size() ? colours[c] : 0;
            if (float(colour & 0xFF) / 255.0F > 0.5F) {
                out.push_back(At(positions, pos.IndexOf(vertex)));
            }
        }
    }
    return out;
}

// An empty mask matches nothing, so a caller that takes "no mask" to mean "everything" has to test
// for that first.
bool OnMask(const std::vector<cVector3f>& mask, const cVector3f& p) {
    return std::any_of(mask.begin(), mask.end(), [&](const cVector3f& m) {
        return std::fabs(m[0] - p[0]) < kMaskTolerance && std::fabs(m[1] - p[1]) < kMaskTolerance &&
               std::fabs(m[2] - p[2]) < kMaskTolerance;
    });
}

// The nearest `Count` candidates so far, nearest first; a candidate replaces only a strictly farther one,
// so that among equal distances the earlier stays first.
template <size_t Count> struct cNearest {
    float distance[Count];
    uint32_t code[Count];
    // Only the first `size` slots hold values; the rest are uninitialised.
    size_t size = 0;

    void Offer(float d, uint32_t c) {
        if (size == Count && d >= distance[Count - 1]) {
            return;
        }
        // A new candidate starts in the next free slot, or in the last slot once full, which drops
        // the farthest. Farther entries then shift back one place: 1, 4, 9 offered 2 becomes 1, 2,
        // 4.
        size_t at = size < Count ? size++ : Count - 1;
        while (at > 0 && distance[at - 1] > d) {
            distance[at] = distance[at - 1];
            code[at] = code[at - 1];
            --at;
        }
        distance[at] = d;
        code[at] = c;
    }
};

// The distinct face positions of the mesh, each at its first record: base position and anchor code
// without its kind. Groups above 255 and records above 65,535 cannot be coded and are left out.
struct cFacePositions {
    // Three floats for each entry of `codes`: position f starts at 3 * f.
    std::vector<float> xyz;
    std::vector<uint32_t> codes;
};

cFacePositions DistinctFacePositions(const cMeshEntry& mesh) {
    cFacePositions out;
    std::unordered_map<uint32_t, bool> seen;
    for (size_t g = 0; g < mesh.vertices.size() && g <= kMaxAnchorGroup; ++g) {
        const tFVector<cVertexInfo>& group = mesh.vertices[g];
        for (size_t i = 0; i < group.size() && i <= kMaxAnchorRecord; ++i) {
            const cVertexInfo& vertex = group[i];
            // Several vertex records can refer to the same position element. Array and index
            // together identify it, and keeping only its first record stops one point from filling
            // several of the nearest slots in AnchorLockedObject.
            const uint32_t key = (uint32_t(vertex.positionArray) << 16) | vertex.positionIndex;
            if (!seen.emplace(key, true).second) {
                continue;
            }
            out.xyz.insert(out.xyz.end(),
                           {vertex.basePosition[0], vertex.basePosition[1], vertex.basePosition[2]});
            out.codes.push_back(uint32_t(g << 2) | uint32_t(i << 16));
        }
    }
    return out;
}

// Takes apart the code made by DistinctFacePositions, ignoring the kind bits. The result is null
// when the mesh has no such group or record, so codes can be tried against a mesh whose groups
// have changed.
const cVertexInfo* FaceVertex(const cMeshEntry& mesh, uint32_t code) {
    const uint32_t g = (code >> 2) & 0xFF;
    const uint32_t i = code >> 16;
    if (g >= mesh.vertices.size() || i >= mesh.vertices[g].size()) {
        return nullptr;
    }
    return &mesh.vertices[g][i];
}

} // namespace

// Looks up overlays for the op's family and the mesh's age and gender, takes the first one found,
// and turns its geometry into an object with its own vertex list, locked flags and anchors. The
// returns inside the lambda end only the lambda.
void cQVMKRFaceSystem::StartLockedObject(const cMeshOp& op, cMeshEntry& mesh) {
    cQVLID family;
    family.FromString(op.name.c_str());
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        ivector<const cIQVMeshOverlayEntry*> entries;
        catalog.QueryMeshOverlays(&entries, FaceAgeFlag(mesh.age), FaceGenderFlag(mesh.gender), 1, &mSkinTone,
                                  &mHairTone, &family, 0xFFFF);
        if (entries.empty()) {
            return;
        }
        const cIQVMeshOverlayEntry* entry = entries.front();
        cKJAutoRefCount<cIShape> shape = LoadShape(entry->ShapeResourceKey());
        if (shape == nullptr || shape->Info().numLODs == 0) {
            return;
        }
        // Stays empty when there is no mask shape, or when the mask selects nothing; in both cases
        // every vertex becomes locked. A mask shape without a geometry container ends the start
        // instead.
        std::vector<cVector3f> mask;
        if (cKJAutoRefCount<cIShape> maskShape = LoadShape(entry->MaskShapeResourceKey());
            maskShape != nullptr) {
            nVXSceneGraph::cIGeometryNode* maskNode = GeometryForLevel(maskShape, mesh.lod);
            const cKJAutoRefCount<cIGeometryDataContainer> maskContainer = ContainerOf(maskNode);
            if (maskContainer == nullptr) {
                return;
            }
            mask = MaskPositions(maskContainer);
        }
        const cKJAutoRefCount<cIGeometryDataContainer> live = ContainerOf(GeometryForLevel(shape, mesh.lod));
        if (live == nullptr || live->AsISGResource() == nullptr) {
            return;
        }
        // Rest positions are read from this container and not from the live one, because
        // UpdateLockedObject writes moved positions into the live one. Reading those back would
        // make a deformed state the new rest state.
        cIGeometryDataContainer* copy = GetGDC(live->AsISGResource()->ResourceKey());
        if (copy == nullptr) {
            return;
        }

        // The corners' position keys, and each key's position and locked flag the first time it is met.
        struct cKeyed {
            cVector3f position;
            bool locked = false;
            uint32_t vertex = 0xFFFFFFFF;
        };
        std::vector<uint32_t> cornerKeys;
        std::unordered_map<uint32_t, cKeyed> keyed;
        cArrayReader reader(copy);
        const uint32_t primitives = copy->NumPrimitives();
        for (uint32_t p = 0; p < primitives; ++p) {
            const nVXSceneGraph::cGDPrimitiveInfo info = copy->PrimitiveInfo(p);
            cElementLookup pos;
            if (info.numVertexIndices == 0 ||
                !pos.Find(reader, info.meshComponentIndex, kPositionId, nVXSceneGraph::kGDVector3f)) {
                continue;
            }
            const std::vector<cVector3f>& positions = reader.Vector3f(pos.info.index);
            std::vector<uint16_t> copied;
            for (const uint16_t vertex : reader.Indices(p, copied)) {
                const uint32_t index = pos.IndexOf(vertex);
                if (index >= positions.size()) {
                    continue; // no element to stand for
                }
                // Element index in the upper half, array number in the lower: element 7 of array 3
                // gives 0x70003. UpdateLockedObject splits the key the same way to find where to
                // write.
                const uint32_t key = (index << 16) | (pos.info.index & 0xFFFF);
                cornerKeys.push_back(key);
                auto [found, added] = keyed.try_emplace(key);
                // The mask is scanned only when a key is new, so a position shared by many corners
                // is tested once.
                if (added) {
                    found->second.position = positions[index];
                    found->second.locked = mask.empty() || OnMask(mask, positions[index]);
                }
            }
        }
        // Object vertices and corners are 16-bit.
        if (keyed.size() > kMaxObjectVertices) {
            return;
        }

        // Every early return lies above this line, so a start that fails leaves no half-filled
        // object in the mesh.
        cLockedObject& object = mesh.lockedObjects.emplace_back();
        object.category = entry->Category();
        object.shape = shape;

        tMaterialOverrideList overrides;
        entry->MaterialOverrides(&overrides);
        for (const cIQVSkinMaterialOverride* binding : overrides) {
            const std::string name = LayerNameOf(binding->ResourceKey());
            shape->SetMaterialBinding(name.c_str(), binding->Subset());
        }

        // Numbers the vertices by first appearance among the corners: keys A, B, A, C give
        // vertices 0, 1, 2 and corners 0, 1, 0, 2. The four vertex arrays grow together and must
        // keep the same length and order, since one number indexes them all.
        for (const uint32_t key : cornerKeys) {
            cKeyed& found = keyed[key];
            // This value marks a key without a number yet; real numbers stay below 65,535.
            if (found.vertex == 0xFFFFFFFF) {
                found.vertex = uint32_t(object.restPositions.size());
                object.restPositions.push_back(found.position);
                object.currentPositions.push_back(found.position);
                object.vertexKeys.push_back(key);
                object.locked.push_back(found.locked);
            }
            object.corners.push_back(uint16_t(found.vertex));
        }

        // Comes last because anchoring reads the rest positions and locked flags filled in above.
        AnchorLockedObject(mesh, object);
    });
}

// Ties locked vertices to the face and free vertices to locked ones. Old anchors are dropped and
// only rest and base positions are compared, so the result does not depend on how far the face has
// been moved already.
void cQVMKRFaceSystem::AnchorLockedObject(const cMeshEntry& mesh, cLockedObject& object) {
    object.anchors.clear();
    const size_t count = std::min({object.restPositions.size(), object.locked.size(), kMaxObjectVertices});
    const cFacePositions face = DistinctFacePositions(mesh);
    const size_t faceCount = face.codes.size();
    bool anyFree = false;
    for (size_t v = 0; v < count; ++v) {
        if (!object.locked[v]) {
            anyFree = true;
            continue;
        }
        const cVector3f& rest = object.restPositions[v];
        const uint32_t vertexCode = uint32_t(v);
        cNearest<3> nearest;
        bool exact = false;
        for (size_t f = 0; f < faceCount; ++f) {
            const float dx = rest[0] - face.xyz[3 * f];
            const float dy = rest[1] - face.xyz[3 * f + 1];
            const float dz = rest[2] - face.xyz[3 * f + 2];
            const float d = dx * dx + dy * dy + dz * dz;
            // The first face position within the tolerance wins, even if a later one is closer,
            // and the neighbours gathered so far are discarded. Such a vertex gets a single
            // anchor.
            if (d < kExactMatch) {
                object.anchors.emplace_back(uint16_t(vertexCode), face.codes[f] | kAnchorOnFace);
                exact = true;
                break;
            }
            nearest.Offer(d, face.codes[f]);
        }
        if (!exact) {
            // Up to three anchors, or fewer when the face has fewer distinct positions. With none
            // at all, the vertex gets no anchor and keeps its current position on update.
            for (size_t k = 0; k < nearest.size; ++k) {
                object.anchors.emplace_back(uint16_t(vertexCode), nearest.code[k] | kAnchorNearFace);
            }
        }
    }
    if (!anyFree) {
        return;
    }
    for (size_t v = 0; v < count; ++v) {
        if (object.locked[v]) {
            continue;
        }
        // Free vertices are tied only to locked ones, never to each other, so one further pass
        // after the locked vertices can place them all. This compares each free vertex with each
        // locked one, which makes it costly for large objects.
        cNearest<5> nearest;
        for (size_t u = 0; u < count; ++u) {
            if (u != v && object.locked[u]) {
                nearest.Offer(DistanceSquared(object.restPositions[u], object.restPositions[v]),
                              uint32_t(u << 16) | kAnchorNearLocked);
            }
        }
        for (size_t k = 0; k < nearest.size; ++k) {
            object.anchors.emplace_back(uint16_t(v), nearest.code[k]);
        }
    }
}

// Places locked vertices from the face, then free vertices from the locked ones, and finally
// writes the positions into the shape's container. Anchored positions are computed from the rest
// state each time, so repeated updates do not add up.
void cQVMKRFaceSystem::UpdateLockedObject(cMeshEntry& mesh, cLockedObject& object) {
    const size_t count = object.currentPositions.size();
    std::vector<cVector3f> sums(count, cVector3f(0.0F, 0.0F, 0.0F));
    std::vector<uint32_t> counts(count, 0);
    // Turns the sums into averages and clears them for the next pass. A vertex without
    // contributions is left where it is, which also protects those that were set directly.
    const auto settle = [&] {
        for (size_t v = 0; v < count; ++v) {
            if (counts[v] != 0) {
                object.currentPositions[v] = sums[v] * (1.0F / float(counts[v]));
                sums[v] = cVector3f(0.0F, 0.0F, 0.0F);
                counts[v] = 0;
            }
        }
    };
    for (const auto& [v, code] : object.anchors) {
        const uint32_t kind = code & 3;
        if (v >= count || (kind != kAnchorOnFace && kind != kAnchorNearFace)) {
            continue;
        }
        const cVertexInfo* face = FaceVertex(mesh, code);
        if (face == nullptr) {
            continue;
        }
        if (kind == kAnchorOnFace) {
            // The vertex takes the face position itself, so the small gap allowed by the exact
            // match is closed.
            object.currentPositions[v] = face->position;
        } else {
            // Adds the rest position plus how far this face point has moved. With rest 5 and moves
            // of 1, 3 and 2 the sum is 6 + 8 + 7 = 21, and the average of 7 is the rest position
            // plus the mean move.
            sums[v] = sums[v] + object.restPositions[v] + (face->position - face->basePosition);
            ++counts[v];
        }
    }
    // Must run before the next loop, which reads the new positions of the locked vertices.
    settle();
    for (const auto& [v, code] : object.anchors) {
        const uint32_t u = code >> 16;
        if ((code & 3) != kAnchorNearLocked || v >= count || u >= count) {
            continue;
        }
        // The same averaging, now with the movement of the locked neighbour in place of the
        // face's.
        sums[v] = sums[v] + object.restPositions[v] + (object.currentPositions[u] - object.restPositions[u]);
        ++counts[v];
    }
    settle();

    // Without a shape the current positions are still brought up to date; there is just nothing to
    // write them to.
    if (object.shape == nullptr) {
        return;
    }
    nVXSceneGraph::cIGeometryNode* node = GeometryForLevel(object.shape, mesh.lod);
    const cKJAutoRefCount<cIGeometryDataContainer> container = ContainerOf(node);
    if (container == nullptr) {
        return;
    }
    // The arrays are written back one at a time, in the order the object's vertices meet them.
    std::vector<cVector3f> elements;
    std::vector<uint16_t> indices;
    uint32_t array = 0xFFFFFFFF;
    const auto store = [&] {
        // Skips the first call, when no array has been chosen, and arrays that came back empty.
        // The 12 is the byte size of one vector of three floats, and the indices go back as they
        // were read.
        if (array != 0xFFFFFFFF && !elements.empty()) {
            container->SetElementArrayData(array, uint32_t(elements.size()), elements.data(),
                                           uint32_t(elements.size() * 12), indices.data(),
                                           uint32_t(indices.size()));
        }
    };
    for (size_t v = 0; v < count && v < object.vertexKeys.size(); ++v) {
        const uint32_t key = object.vertexKeys[v];
        // The finished array is stored before the next is read. If the keys return to an array
        // later, it is read again from the container, so earlier changes have to be there by then.
        if ((key & 0xFFFF) != array) {
            store();
            array = key & 0xFFFF;
            indices = ReadAll(container->ElementArrayIndices(array));
            elements = ReadAll(container->Vector3fElements(array));
        }
        // The keys come from the private copy: an index past the live array is skipped.
        const uint32_t index = key >> 16;
        if (index < elements.size()) {
            elements[index] = object.currentPositions[v];
        }
    }
    // The loop stores an array only when the next one begins, so the last is written here.
    store();
    node->SetGeometryDataContainer(container);
}

// Uses the anchors as they stand; they are not worked out again for the moved face.
void cQVMKRFaceSystem::UpdateLockedObjects(cMeshEntry& mesh) {
    for (cLockedObject& object : mesh.lockedObjects) {
        UpdateLockedObject(mesh, object);
    }
}

// Appends to the lists without clearing them. With `categories` given, each added shape gets its
// category at the same step, so lists that start out equally long stay parallel.
void cQVMKRFaceSystem::LockedShapes(uint32_t age, uint32_t gender, ivector<cKJAutoRefCount<cIShape>>* shapes,
                                    ivector<uint32_t>* categories) {
    cIShape* neutral = NeutralShape(age, gender);
    if (neutral == nullptr || shapes == nullptr) {
        return;
    }
    ivector<int32_t> levels;
    neutral->LODsInUse(levels);
    // Only the objects of one level are listed: the last that LODsInUse reports, or level 0 when
    // there is none or the last is negative.
    const uint32_t lod = levels.empty() || levels.back() < 0 ? 0 : uint32_t(levels.back());
    for (const cLockedObject& object : GetMesh(age, gender, lod)->lockedObjects) {
        if (object.shape == nullptr) {
            continue;
        }
        shapes->push_back(object.shape);
        if (categories != nullptr) {
            categories->push_back(object.category);
        }
    }
}

} // namespace nQVMKRCore
