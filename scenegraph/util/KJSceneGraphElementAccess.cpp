/*
 * Finds element arrays and primitives in a geometry container by their descriptions, and resolves
 * the values of a vertex-format component for each vertex. The selection sets scan the container
 * once and store only matching indices, reading descriptions back on request. The per-vertex
 * readers go from a format component to its array, then from each vertex through the class list to
 * an element of that array. Dense arrays come back as lazy indexed sequences, whereas sparse
 * arrays are copied into vectors of vertices and values.
 */
#include "scenegraph/util/KJSceneGraphElementAccess.h"

#include <algorithm>

#include "framework/KJIndexedIterator.h"
#include "framework/KJUnknownImplT.h"

namespace nKJSceneGraph {

using nVXSceneGraph::cGDElementArrayInfo;
using nVXSceneGraph::cGDPrimitiveInfo;
using nVXSceneGraph::cIGeometryDataContainer;
using nVXSceneGraph::tGDIndexSequence;
using nVXSceneGraph::tGDSequence;

namespace {

// The wildcard is a parameter because element type ids use a different one from the other
// criteria.
bool Matches(uint32_t criterion, uint32_t value, uint32_t wildcard) {
    return criterion == wildcard || criterion == value;
}

// Subset names compare as the rest of the scene graph's names do: ASCII letters folded, other bytes as
// they are.
bool SameNameIgnoringCase(const char* left, const char* right) {
    // Two null names are equal, and a null name differs from a string, even an empty one.
    if (left == nullptr || right == nullptr) {
        return left == right;
    }
    for (;; ++left, ++right) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(*left) != fold(*right)) {
            return false;
        }
        // Both characters are equal at this point, so a terminator on the left means that both
        // names have ended. "hat" against "hats" has already failed on the terminator against 's'.
        if (*left == '\0') {
            return true;
        }
    }
}

template <typename Traits> uint32_t SequenceLength(cVXSequence<Traits> sequence) {
    return static_cast<uint32_t>(KJSeqLength(sequence));
}

// The values of an array as the indexed iterators read them: never moved, and an element at or past the
// array's count reads as zero, so a class list that names a missing element cannot read past the data.
template <typename T> class cBoundedElements : public cKJUnknownImplT<cIVXRandomAccessIterator<T>> {
public:
    using tBase = cIVXIterator<T>;
    using tData = cIVXRandomAccessIterator<T>;

    // The count is the caller's bound, which may be lower than the number of values behind the
    // iterator but must not be higher.
    cBoundedElements(tData* data, uint32_t count) : mData(data), mCount(count) {}

    // There is no position to copy, so a clone needs just the same data and bound.
    cBoundedElements* Clone() const override { return new cBoundedElements(mData, mCount); }
    // Equality is identity, so a clone does not compare equal to its source.
    bool Equal(const tBase* other) const override { return other == this; }
    T Current() const override { return Element(0); }
    // Movement is ignored so that the offset given to Element stays an absolute index into the
    // array, whoever shares this object.
    void Next() override {}
    void Prev() override {}
    void Advance(int32_t) override {}
    T Element(int32_t offset) const override {
        // With a count of 4, offset 3 is read from the data, while 4 and -1 give T{} without
        // touching it.
        return offset >= 0 && static_cast<uint32_t>(offset) < mCount ? mData->Element(offset) : T{};
    }

private:
    // The reference keeps the data iterator alive after the sequence it was taken from, a local of
    // VertexElements, has gone.
    cKJAutoRefCount<tData> mData;
    uint32_t mCount;
};

// Pairs the array's values with the class list that picks one for each vertex, without copying
// either. With values {a, b, c} and a class list {2, 0, 2}, the sequence reads c, a, c. The
// accessor is passed as a member function pointer so that one body serves every value type.
template <typename T, typename Values>
tGDSequence<T> VertexElements(const cIGeometryDataContainer* container, uint32_t meshComponent,
                              uint32_t formatComponent, Values values) {
    const cGDElementArrayInfo info = VertexFormatElementArrayInfo(container, meshComponent, formatComponent);
    const tGDSequence<T> data = (container->*values)(info.index);
    // An array whose stored values are fewer than its element count reads as long as its values.
    const uint32_t count = std::min(info.numElements, SequenceLength(data));
    // The list belongs to the element class, not to the array, so arrays of the same class in a
    // mesh component are read through the same indices.
    const tGDIndexSequence indices = container->VertexElementIndices(meshComponent, info.elementClass);
    // Both ends of the sequence share this one object and differ only in their index iterators.
    auto* elements = new cBoundedElements<T>(data.BeginIterator(), count);
    auto* begin = new cIndexedIterator<T>(elements, indices.BeginIterator());
    auto* end = new cIndexedIterator<T>(elements, indices.EndIterator());
    return tGDSequence<T>(begin, end);
}

// Works in two passes: the array's own index list is turned into a table from element to value
// position, and then each vertex looks its element up there. With own indices {5, 2} and a class
// list {2, 2, 5, 0}, the table has 5 at position 0 and 2 at position 1, so vertices 0, 1, 2 are
// listed with the values at 1, 1, 0, and vertex 3 is left out.
template <typename T, typename Values>
void VertexSparseElements(const cIGeometryDataContainer* container, uint32_t meshComponent,
                          uint32_t formatComponent, Values values, std::vector<uint16_t>* vertices,
                          std::vector<T>* out) {
    const cGDElementArrayInfo info = VertexFormatElementArrayInfo(container, meshComponent, formatComponent);
    // Cleared before the test for a missing array, so that the early return leaves empty lists and
    // not the results of an earlier call.
    vertices->clear();
    out->clear();
    if (info.index == kNoElementArray) {
        return;
    }
    const uint32_t count = container->ElementArrayInfo(info.index).numElements;
    tGDSequence<T> data = (container->*values)(info.index);
    const uint32_t stored = SequenceLength(data);

    // Position in the array's values of each element; -1 for elements without a value. Entries that name
    // an element past the count, or a value past the stored ones, are skipped.
    std::vector<int32_t> positions(count, -1);
    // Advances for skipped entries too, because the n-th index belongs to the n-th stored value;
    // counting only accepted entries would shift the later ones.
    int32_t position = 0;
    for (tGDIndexSequence own = container->ElementArrayIndices(info.index); !own.AtEnd();
         own.Next(), ++position) {
        const uint16_t element = own.Current();
        if (element < count && static_cast<uint32_t>(position) < stored) {
            // If an element is listed twice, the later position replaces the earlier one.
            positions[element] = position;
        }
    }

    // Counts every entry of the class list, with or without a value, so it stays the vertex's
    // number within the mesh component.
    uint32_t vertex = 0;
    for (tGDIndexSequence perVertex = container->VertexElementIndices(meshComponent, info.elementClass);
         !perVertex.AtEnd(); perVertex.Next(), ++vertex) {
        const uint16_t element = perVertex.Current();
        // The range test has to come first, since it guards the subscript into the table.
        if (element < count && positions[element] != -1) {
            vertices->push_back(static_cast<uint16_t>(vertex));
            out->push_back(data.Element(positions[element]));
        }
    }
}

// Only the index marks the description as empty, so callers must test it before using another
// field.
cGDElementArrayInfo NoElementArray() {
    cGDElementArrayInfo info;
    info.index = kNoElementArray;
    return info;
}

} // namespace

cElementArraySelectionSet::cElementArraySelectionSet(cIGeometryDataContainer* container, uint32_t elementType,
                                                     uint32_t dataType, uint32_t elementClass,
                                                     uint32_t setIndex) {
    Select(container, elementType, dataType, elementClass, setIndex);
}

void cElementArraySelectionSet::Select(cIGeometryDataContainer* container, uint32_t elementType,
                                       uint32_t dataType, uint32_t elementClass, uint32_t setIndex) {
    // Set even when null, so selecting on a null container releases the previous one and leaves an
    // empty set.
    mContainer = container;
    mSelected.clear();
    if (container == nullptr) {
        return;
    }
    const uint32_t arrays = container->NumElementArrays();
    for (uint32_t i = 0; i < arrays; ++i) {
        const cGDElementArrayInfo info = container->ElementArrayInfo(i);
        if (Matches(elementType, info.identifier, kAnyElementType) &&
            Matches(dataType, info.dataType, kAnyValue) &&
            Matches(elementClass, info.elementClass, kAnyValue) &&
            Matches(setIndex, info.setIndex, kAnyValue)) {
            // Just the index is stored. The container's arrays must therefore keep their order
            // while the selection is in use.
            mSelected.push_back(i);
        }
    }
}

cGDElementArrayInfo cElementArraySelectionSet::ElementArrayInfo(uint32_t k) const {
    // This also covers a null container: nothing is selected then, so the container is not
    // dereferenced below.
    if (k >= mSelected.size()) {
        return NoElementArray();
    }
    return mContainer->ElementArrayInfo(mSelected[k]);
}

cPrimitiveSelectionSet::cPrimitiveSelectionSet(cIGeometryDataContainer* container, uint32_t meshComponent,
                                               const char* subsetName, uint32_t primitiveType) {
    Select(container, meshComponent, subsetName, primitiveType);
}

void cPrimitiveSelectionSet::Select(cIGeometryDataContainer* container, uint32_t meshComponent,
                                    const char* subsetName, uint32_t primitiveType) {
    // As in the element-array set, the new container replaces the old one before the null test,
    // and the old selection goes with it.
    mContainer = container;
    mSelected.clear();
    if (container == nullptr) {
        return;
    }
    const uint32_t primitives = container->NumPrimitives();
    for (uint32_t i = 0; i < primitives; ++i) {
        const cGDPrimitiveInfo info = container->PrimitiveInfo(i);
        // The null test on the subset name comes before the comparison, so null acts as the
        // wildcard; otherwise it would match only primitives without a name.
        if (Matches(meshComponent, info.meshComponentIndex, kAnyValue) &&
            (subsetName == nullptr || SameNameIgnoringCase(subsetName, info.name)) &&
            Matches(primitiveType, info.primType, kAnyValue)) {
            mSelected.push_back(i);
        }
    }
}

cGDPrimitiveInfo cPrimitiveSelectionSet::PrimitiveInfo(uint32_t k) const {
    // An empty selection, including that of a null container, ends here before the container is
    // used.
    if (k >= mSelected.size()) {
        cGDPrimitiveInfo info;
        info.index = 0xFFFFFFFF;
        return info;
    }
    return mContainer->PrimitiveInfo(mSelected[k]);
}

// Checks two ranges in turn: the component's position against the mesh component's layout, and the
// array index found there against the container's arrays. For a layout {0, 3}, component 1 gives
// array 3 if the container has at least four arrays, and component 2 gives the empty description.
cGDElementArrayInfo VertexFormatElementArrayInfo(const cIGeometryDataContainer* container,
                                                 uint32_t meshComponent, uint32_t formatComponent) {
    const tGDIndexSequence layout = container->VertexFormatElementArrayIndices(meshComponent);
    if (formatComponent >= SequenceLength(layout)) {
        return NoElementArray();
    }
    const uint32_t array = layout.Element(static_cast<int32_t>(formatComponent));
    if (array >= container->NumElementArrays()) {
        return NoElementArray();
    }
    return container->ElementArrayInfo(array);
}

uint32_t VertexFormatComponentIndexByType(const cIGeometryDataContainer* container, uint32_t meshComponent,
                                          uint32_t elementType, uint32_t setIndex, uint32_t dataType) {
    const uint32_t components = container->MeshComponentInfo(meshComponent).numVertexFormatComponents;
    for (uint32_t i = 0; i < components; ++i) {
        const cGDElementArrayInfo info = VertexFormatElementArrayInfo(container, meshComponent, i);
        // The index is tested first because the other fields of an empty description mean nothing
        // and could match by chance.
        if (info.index != kNoElementArray && info.identifier == elementType && info.setIndex == setIndex &&
            info.dataType == dataType) {
            return i;
        }
    }
    return kNoComponent;
}

// Searches for the component and then resolves it again, so the result is the same description
// that a caller would get from the component's index.
cGDElementArrayInfo ElementArrayInfoByVertexFormatComponent(const cIGeometryDataContainer* container,
                                                            uint32_t meshComponent, uint32_t elementType,
                                                            uint32_t setIndex, uint32_t dataType) {
    const uint32_t component =
        VertexFormatComponentIndexByType(container, meshComponent, elementType, setIndex, dataType);
    if (component == kNoComponent) {
        return NoElementArray();
    }
    return VertexFormatElementArrayInfo(container, meshComponent, component);
}

// This and the four readers below fix the value type and the matching container accessor. They do
// not compare the array's data type with it, so the caller must choose the reader that fits the
// component.
nVXSceneGraph::tGDFloatSequence VertexFloatElements(const cIGeometryDataContainer* container,
                                                    uint32_t meshComponent, uint32_t formatComponent) {
    return VertexElements<float>(container, meshComponent, formatComponent,
                                 &cIGeometryDataContainer::FloatElements);
}

nVXSceneGraph::tGDVector2fSequence VertexVector2fElements(const cIGeometryDataContainer* container,
                                                          uint32_t meshComponent, uint32_t formatComponent) {
    return VertexElements<nVXNumerics::cVector2f>(container, meshComponent, formatComponent,
                                                  &cIGeometryDataContainer::Vector2fElements);
}

nVXSceneGraph::tGDVector3fSequence VertexVector3fElements(const cIGeometryDataContainer* container,
                                                          uint32_t meshComponent, uint32_t formatComponent) {
    return VertexElements<nVXNumerics::cVector3f>(container, meshComponent, formatComponent,
                                                  &cIGeometryDataContainer::Vector3fElements);
}

nVXSceneGraph::tGDVector4fSequence VertexVector4fElements(const cIGeometryDataContainer* container,
                                                          uint32_t meshComponent, uint32_t formatComponent) {
    return VertexElements<nVXNumerics::cVector4f>(container, meshComponent, formatComponent,
                                                  &cIGeometryDataContainer::Vector4fElements);
}

nVXSceneGraph::tGDIntSequence VertexIntElements(const cIGeometryDataContainer* container,
                                                uint32_t meshComponent, uint32_t formatComponent) {
    return VertexElements<uint32_t>(container, meshComponent, formatComponent,
                                    &cIGeometryDataContainer::IntElements);
}

// The two sparse readers differ only in value type and accessor; entry i of one list belongs to
// entry i of the other.
void VertexSparseFloatElements(const cIGeometryDataContainer* container, uint32_t meshComponent,
                               uint32_t formatComponent, std::vector<uint16_t>* vertices,
                               std::vector<float>* values) {
    VertexSparseElements<float>(container, meshComponent, formatComponent,
                                &cIGeometryDataContainer::FloatElements, vertices, values);
}

void VertexSparseVector3fElements(const cIGeometryDataContainer* container, uint32_t meshComponent,
                                  uint32_t formatComponent, std::vector<uint16_t>* vertices,
                                  std::vector<nVXNumerics::cVector3f>* values) {
    VertexSparseElements<nVXNumerics::cVector3f>(container, meshComponent, formatComponent,
                                                 &cIGeometryDataContainer::Vector3fElements, vertices,
                                                 values);
}

} // namespace nKJSceneGraph
