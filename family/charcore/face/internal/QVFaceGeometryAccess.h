/*
 * Turns a geometry container's typed arrays into plain vectors and maps a primitive's vertices to
 * entries in them. ContainerOf yields the container, a cArrayReader wraps it, and
 * cElementLookup::Find picks the array and the index list for one element id. IndexOf then
 * converts a vertex number and At fetches the value, so a vertex without an entry ends as zero
 * instead of reading out of bounds. Lookups point into the reader's caches, and the reader borrows
 * the container, so the container must outlive the reader and the reader its lookups.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXVector.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"

// Reading the face system's geometry data containers: the element arrays of a primitive's mesh
// component, looked up by id in its vertex format, each array and class list read once.
namespace nQVMKRCore::nFaceGeometry {

using nVXNumerics::cVector2f;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cGDElementArrayInfo;
using nVXSceneGraph::cIGeometryDataContainer;

constexpr uint32_t kTexCoordId = 0xBB8307AB;
constexpr uint32_t kPositionId = 0x5B830781;
constexpr uint32_t kNormalId = 0x3B83078B;
constexpr uint32_t kColourId = 0xDB830795;

// Drains a container sequence into a vector, rewinding first so that the copy starts at the first
// element wherever the sequence stood.
template <typename Sequence> auto ReadAll(Sequence sequence) {
    std::vector<std::decay_t<decltype(sequence.Current())>> out;
    sequence.Rewind();
    while (!sequence.AtEnd()) {
        out.push_back(sequence.ReadNext());
    }
    return out;
}

// One element array of a primitive's mesh component, with the per-vertex indices into it.
class cArrayReader;

// IndexOf is meaningful only after Find has returned true. With a class list of {4, 4, 7}, vertex
// 2 gives 7 and vertex 3 gives 0xFFFFFFFF, which At turns into zero.
struct cElementLookup {
    cGDElementArrayInfo info;
    const std::vector<uint16_t>* classList = nullptr;

    bool Find(cArrayReader& reader, uint32_t component, uint32_t id, uint32_t type);
    uint32_t IndexOf(uint16_t vertex) const {
        return classList == nullptr ? vertex
                                    : (vertex < classList->size() ? (*classList)[vertex] : 0xFFFFFFFFu);
    }
};

// The elements of a stored array in one copy.
template <typename T> std::vector<T> CopyElements(const std::vector<uint8_t>& data) {
    // The division keeps whole elements only: 30 bytes of a 12-byte T give two elements and the
    // last 6 bytes are dropped.
    std::vector<T> out(data.size() / sizeof(T));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!out.empty()) {
        std::memcpy(static_cast<void*>(out.data()), data.data(), out.size() * sizeof(T));
    }
    return out;
}

// The container's arrays and class lists, each read once however many primitives use it; the geometry
// library's own container is read from its stored lists directly.
class cArrayReader {
public:
    // The cast gives null for any other container implementation, and the readers below then go
    // through the container's sequences. No reference is added here.
    explicit cArrayReader(const cIGeometryDataContainer* container)
        : mContainer(container),
          mStored(dynamic_cast<const nVXSceneGraph::cGeometryDataContainer*>(container)) {}

    const std::vector<cVector2f>& Vector2f(uint32_t array) {
        // An array that turns out empty is cached too, so it is not read again. Map nodes do not
        // move, so references returned earlier stay valid as more arrays are added; later changes
        // to the container's array are not seen.
        auto [found, added] = mVector2f.try_emplace(array);
        if (added) {
            const std::vector<uint8_t>* data =
                mStored != nullptr ? mStored->ElementArrayData(array) : nullptr;
            found->second = data != nullptr ? CopyElements<cVector2f>(*data)
                                            : ReadAll(mContainer->Vector2fElements(array));
        }
        return found->second;
    }
    const std::vector<cVector3f>& Vector3f(uint32_t array) {
        auto [found, added] = mVector3f.try_emplace(array);
        if (added) {
            const std::vector<uint8_t>* data =
                mStored != nullptr ? mStored->ElementArrayData(array) : nullptr;
            found->second = data != nullptr ? CopyElements<cVector3f>(*data)
                                            : ReadAll(mContainer->Vector3fElements(array));
        }
        return found->second;
    }
    // The primitive's vertex indices: the stored list, or else a copy in `copy`.
    const std::vector<uint16_t>& Indices(uint32_t primitive, std::vector<uint16_t>& copy) const {
        // Not cached: the result may refer to `copy`, so it lasts only as long as that vector and
        // changes if the same vector is passed for another primitive.
        if (const std::vector<uint16_t>* stored =
                mStored != nullptr ? mStored->VertexIndexList(primitive) : nullptr) {
            return *stored;
        }
        copy = ReadAll(mContainer->PrimitiveVertexIndices(primitive));
        return copy;
    }
    const std::vector<uint32_t>& Ints(uint32_t array) {
        auto [found, added] = mInts.try_emplace(array);
        if (added) {
            found->second = ReadAll(mContainer->IntElements(array));
        }
        return found->second;
    }
    const std::vector<uint16_t>& ClassList(uint32_t component, nVXSceneGraph::tGDElementClass elementClass) {
        // The component sits above the low 8 bits and the class within them, so component 3 with
        // class 2 has key 0x302. The 64-bit widening keeps the component's top bits from being
        // shifted out.
        auto [found, added] = mClassLists.try_emplace((uint64_t(component) << 8) | uint32_t(elementClass));
        if (added) {
            const std::vector<uint16_t>* stored =
                mStored != nullptr ? mStored->ClassList(component, elementClass) : nullptr;
            found->second = stored != nullptr
                                ? *stored
                                : ReadAll(mContainer->VertexElementIndices(component, elementClass));
        }
        return found->second;
    }
    const cIGeometryDataContainer* Container() const { return mContainer; }

private:
    const cIGeometryDataContainer* mContainer;
    const nVXSceneGraph::cGeometryDataContainer* mStored;
    std::map<uint32_t, std::vector<cVector2f>> mVector2f;
    std::map<uint32_t, std::vector<cVector3f>> mVector3f;
    std::map<uint32_t, std::vector<uint32_t>> mInts;
    std::map<uint64_t, std::vector<uint16_t>> mClassLists;
};

inline bool cElementLookup::Find(cArrayReader& reader, uint32_t component, uint32_t id, uint32_t type) {
    info = nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(reader.Container(), component, id, 0, type);
    if (info.index == nKJSceneGraph::kNoElementArray) {
        return false;
    }
    classList = nullptr;
    // Vertex-class elements are indexed by the vertex number itself, so they need no list.
    if (info.elementClass != nVXSceneGraph::kGDVertexClass) {
        classList = &reader.ClassList(component, info.elementClass);
        // Left in place, an empty list would make IndexOf answer 0xFFFFFFFF for every vertex.
        if (classList->empty()) {
            classList = nullptr; // an empty list is the identity
        }
    }
    return true;
}

template <typename T> T At(const std::vector<T>& values, uint32_t index) {
    return index < values.size() ? values[index] : T(0.0F);
}

inline cKJAutoRefCount<cIGeometryDataContainer> ContainerOf(nVXSceneGraph::cIGeometryNode* node) {
    cKJAutoRefCount<cIGeometryDataContainer> container;
    cIGeometryDataContainer* raw = nullptr;
    if (node != nullptr && node->GeometryDataContainer(&raw) && raw != nullptr) {
        // The smart pointer takes its own reference before the one handed out by the getter is
        // released; the other order could destroy the container in between. The result is null
        // when the node is null or has no container.
        container = raw;
        raw->Release();
    }
    return container;
}

} // namespace nQVMKRCore::nFaceGeometry
