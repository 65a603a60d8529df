#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXVector.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

// Reading the raw geometry of a mesh: selections of element arrays and primitives by their descriptions,
// the element array behind a vertex-format component, and the values of one component per vertex.
//
// The free functions read the container they are given and keep nothing of it. An element index at or
// above its array's element count (in a mesh component's class list or in a sparse array's own index
// list) stands for no element: the per-vertex sequences give a zero value for it and the sparse readers
// leave its vertex out. Main thread.
namespace nKJSceneGraph {

// The criteria that match everything: the element type id's, and that of every unsigned criterion.
constexpr uint32_t kAnyElementType = 0xBC530258;
constexpr uint32_t kAnyValue = 0x7FFFFFFF;
// The array index of a description that names no array.
constexpr uint32_t kNoElementArray = 0xFFFFFFFF;
constexpr uint32_t kNoComponent = 0xFFFFFFFF;

// The arrays of a container that match an element type id, data type, element class and set index. The set
// holds one reference to its container until the next Select with another container, or its end.
class cElementArraySelectionSet {
public:
    cElementArraySelectionSet(nVXSceneGraph::cIGeometryDataContainer* container, uint32_t elementType,
                              uint32_t dataType, uint32_t elementClass, uint32_t setIndex);

    // Selects, in array order, every array whose four criteria match (each criterion may be its wildcard).
    void Select(nVXSceneGraph::cIGeometryDataContainer* container, uint32_t elementType, uint32_t dataType,
                uint32_t elementClass, uint32_t setIndex);
    uint32_t NumSelected() const { return static_cast<uint32_t>(mSelected.size()); }
    // The description of the k-th selected array; at or past NumSelected, one whose index is
    // kNoElementArray.
    nVXSceneGraph::cGDElementArrayInfo ElementArrayInfo(uint32_t k) const;

private:
    cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> mContainer;
    std::vector<uint32_t> mSelected;
};

// The primitives of a container that match a mesh-component index, a subset name (without regard to case;
// null matches every name) and a primitive type, with the container held as above.
class cPrimitiveSelectionSet {
public:
    cPrimitiveSelectionSet(nVXSceneGraph::cIGeometryDataContainer* container, uint32_t meshComponent,
                           const char* subsetName, uint32_t primitiveType);

    void Select(nVXSceneGraph::cIGeometryDataContainer* container, uint32_t meshComponent,
                const char* subsetName, uint32_t primitiveType);
    uint32_t NumSelected() const { return static_cast<uint32_t>(mSelected.size()); }
    // The description of the k-th selected primitive; at or past NumSelected, one whose index is
    // 0xFFFFFFFF and whose name is null.
    nVXSceneGraph::cGDPrimitiveInfo PrimitiveInfo(uint32_t k) const;

private:
    cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> mContainer;
    std::vector<uint32_t> mSelected;
};

// The description of the array that vertex-format component `formatComponent` of the mesh component refers
// to; its index is kNoElementArray when the component has no such position.
nVXSceneGraph::cGDElementArrayInfo
VertexFormatElementArrayInfo(const nVXSceneGraph::cIGeometryDataContainer* container, uint32_t meshComponent,
                             uint32_t formatComponent);

// The first vertex-format component whose array has exactly this element type id, set index and data type
// (no wildcards), or kNoComponent.
uint32_t VertexFormatComponentIndexByType(const nVXSceneGraph::cIGeometryDataContainer* container,
                                          uint32_t meshComponent, uint32_t elementType, uint32_t setIndex,
                                          uint32_t dataType);
// The description of that component's array; its index is kNoElementArray when none matches.
nVXSceneGraph::cGDElementArrayInfo
ElementArrayInfoByVertexFormatComponent(const nVXSceneGraph::cIGeometryDataContainer* container,
                                        uint32_t meshComponent, uint32_t elementType, uint32_t setIndex,
                                        uint32_t dataType);

// One value per vertex of the mesh component, in vertex order: the element of the component's array that
// the vertex refers to through the class list of the array's element class. The sequence reads the
// container's storage and is valid as long as the container's sequences are.
nVXSceneGraph::tGDFloatSequence VertexFloatElements(const nVXSceneGraph::cIGeometryDataContainer* container,
                                                    uint32_t meshComponent, uint32_t formatComponent);
nVXSceneGraph::tGDVector2fSequence
VertexVector2fElements(const nVXSceneGraph::cIGeometryDataContainer* container, uint32_t meshComponent,
                       uint32_t formatComponent);
nVXSceneGraph::tGDVector3fSequence
VertexVector3fElements(const nVXSceneGraph::cIGeometryDataContainer* container, uint32_t meshComponent,
                       uint32_t formatComponent);
nVXSceneGraph::tGDVector4fSequence
VertexVector4fElements(const nVXSceneGraph::cIGeometryDataContainer* container, uint32_t meshComponent,
                       uint32_t formatComponent);
nVXSceneGraph::tGDIntSequence VertexIntElements(const nVXSceneGraph::cIGeometryDataContainer* container,
                                                uint32_t meshComponent, uint32_t formatComponent);

// For a sparse array (one with its own index list, as morph deltas are): the vertices, in order, whose
// element has a value in the array, and those values. Both lists are emptied first.
void VertexSparseFloatElements(const nVXSceneGraph::cIGeometryDataContainer* container,
                               uint32_t meshComponent, uint32_t formatComponent,
                               std::vector<uint16_t>* vertices, std::vector<float>* values);
void VertexSparseVector3fElements(const nVXSceneGraph::cIGeometryDataContainer* container,
                                  uint32_t meshComponent, uint32_t formatComponent,
                                  std::vector<uint16_t>* vertices,
                                  std::vector<nVXNumerics::cVector3f>* values);

} // namespace nKJSceneGraph
