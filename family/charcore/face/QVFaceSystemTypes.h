#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXVector.h"
#include "scenegraph/geometry/VXSGShape.h"

namespace nVXSceneGraph {
class cIGeometryNode;
}

// The face system's records and containers: the counting allocator every face container
// allocates through, the containers over it, the name maps, the mesh records, and the face operation
// record of the operation stack.
namespace nQVMKRCore {

class cIQVMKRFaceSystem;

struct cFaceSysAllocHelper {
    // The face system every cFaceSysAlloc counts against: set by the face system's constructor, else
    // looked up through the framework at the first allocation (kept without a reference).
    static cIQVMKRFaceSystem* g_pFS;
    // AllocateBytes and FreeBytes of the face system in g_pFS (looked up when null); without a face
    // system the C heap is used uncounted.
    static void* Allocate(size_t bytes);
    static void Free(void* block, size_t bytes);
};

// Allocates through the face system's AllocateBytes and FreeBytes, so that its bytes are counted. A
// request above 2^32 / sizeof(T) elements raises std::length_error; an exhausted heap std::bad_alloc.
template <typename T> class cFaceSysAlloc {
public:
    using value_type = T;

    cFaceSysAlloc() noexcept = default;
    template <typename U> cFaceSysAlloc(const cFaceSysAlloc<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > max_size()) {
            throw std::length_error("cFaceSysAlloc: too many elements");
        }
        void* block = cFaceSysAllocHelper::Allocate(n * sizeof(T));
        if (block == nullptr && n != 0) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) noexcept { cFaceSysAllocHelper::Free(block, n * sizeof(T)); }
    static constexpr size_t max_size() noexcept { return size_t(0xFFFFFFFFu) / sizeof(T); }

    template <typename U> bool operator==(const cFaceSysAlloc<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const cFaceSysAlloc<U>&) const noexcept { return false; }
};

template <typename T> using tFVector = std::vector<T, cFaceSysAlloc<T>>;
template <typename K, typename V, typename Order = std::less<K>>
using tFMap = std::map<K, V, Order, cFaceSysAlloc<std::pair<const K, V>>>;

// Orders strings without regard to case (ASCII).
struct cLessStringNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};

// a < b exactly when |a − b| ≥ 0.0001 and a < b: values closer than 0.0001 are one key.
struct cLessFloatEsp {
    bool operator()(float a, float b) const {
        const float d = a - b;
        return (d <= -0.0001F || d >= 0.0001F) && a < b;
    }
};

class cNameMap {
public:
    virtual ~cNameMap() = default;
};

// Per-vertex weights (mesh order) by region-mask name.
class cFloatNameMap : public cNameMap, public tFMap<std::string, tFVector<float>, cLessStringNoCase> {};

// Archetype geometry (position and normal per mesh vertex) or modifier geometry (one offset per vertex)
// by level of detail.
using cVec3MapEntry = tFMap<int, tFVector<nVXNumerics::cVector3f>>;
class cVec3NameMap : public cNameMap, public tFMap<std::string, cVec3MapEntry, cLessStringNoCase> {};

// One vertex (triangle corner) of a face mesh.
struct cVertexInfo {
    nVXNumerics::cVector3f position;
    nVXNumerics::cVector3f basePosition;
    nVXNumerics::cVector3f preArchetypePosition;
    nVXNumerics::cVector3f normal;
    float u = 0.0F;
    float v = 0.0F;
    uint8_t positionArray = 0;
    uint16_t positionIndex = 0;
    uint8_t normalArray = 0;
    uint16_t normalIndex = 0;
    uint32_t normalFlag = 0;
};

// One triangle of a primitive: unit normal, plane distance, corners into the primitive's vertex group,
// dominant axis (0 x, 1 y, 2 z, 255 degenerate).
struct cTriangleInfo {
    nVXNumerics::cVector3f normal;
    float planeDistance = 0.0F;
    float reserved = 0.0F;
    uint16_t corners[3] = {0, 0, 0};
    uint16_t reservedWord = 0;
    uint8_t axis = 0;
};

// Anchor codes of a locked object: bits 0-1 the kind; kinds 1 and 0 carry the face vertex's group in
// bits 2-9 and its record in bits 16-31, kind 2 another vertex of the object in bits 16-31.
enum eLockedAnchorKind : uint32_t {
    kAnchorNearFace = 0,   // one of up to three nearest face vertices: follows their mean displacement
    kAnchorOnFace = 1,     // sits exactly on a face vertex and takes its position
    kAnchorNearLocked = 2, // one of up to five nearest locked vertices of the object
};

// A mesh overlay locked to one face mesh: per object vertex its rest and current positions, the
// geometry position it stands for (element array in bits 0-15, position index in bits 16-31) and
// whether it rests on the face; per index of the overlay's primitives the object vertex it uses; the
// anchors (object vertex, anchor code). Copies are deep and hold their own reference to the shape.
struct cLockedObject {
    cKJAutoRefCount<nVXSceneGraph::cIShape> shape;
    tFVector<nVXNumerics::cVector3f> restPositions;
    tFVector<nVXNumerics::cVector3f> currentPositions;
    tFVector<uint16_t> corners;
    tFVector<uint32_t> vertexKeys;
    tFVector<std::pair<uint16_t, uint32_t>> anchors;
    tFVector<bool> locked;
    uint32_t category = 0;
};

// The editable mesh of one age, gender and level of detail.
struct cMeshEntry {
    tFVector<tFVector<cVertexInfo>> vertices;
    tFVector<tFVector<cTriangleInfo>> triangles;
    // Operations of the stack already applied; −1 asks UpdateMesh for a rebuild.
    int32_t appliedOperations = 0;
    uint8_t blended = 0;
    uint32_t age = 0;
    uint32_t gender = 0;
    uint32_t lod = 0;
    tFVector<cLockedObject> lockedObjects;

    size_t VertexCount() const {
        size_t count = 0;
        for (const auto& group : vertices) {
            count += group.size();
        }
        return count;
    }
};

enum eMeshOpKind : int32_t {
    kMeshOpRegionMask = 0,
    kMeshOpArchetype = 1,
    kMeshOpModifier = 2,
    kMeshOpOverlay = 3,
    kMeshOpNull = 5,
};

// One operation of the face operation stack. Copies are deep.
struct cMeshOp {
    std::string name;
    int32_t kind = kMeshOpNull;
    float amount = 0.0F;
    // Modifier operations: the scaled amount of each age 0 to 5; otherwise empty.
    tFVector<float> ageAmounts;
};

// A blend step of the face configuration.
struct cBlendStep {
    std::string first;
    std::string second;
    std::string nearCorrection;
    std::string farCorrection;
};

// Parameters of BuildArchetype.
struct cArchCache {
    uint32_t age = 0;
    uint32_t gender = 1;
    uint32_t lod = 0;
    nVXSceneGraph::cIGeometryNode* node = nullptr;
};

// Parameters of BuildModifier: the compare age and gender are those whose neutral mesh the
// modifier was modelled on, the target ones those of the mesh that receives it.
struct cModCache {
    uint32_t compareAge = 0;
    uint32_t targetAge = 0;
    uint32_t lod = 0;
    uint32_t compareGender = 1;
    uint32_t targetGender = 1;
    nVXSceneGraph::cIGeometryNode* node = nullptr;
};

} // namespace nQVMKRCore
