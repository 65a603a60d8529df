#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "numerics/VXCompGeomShape.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXVector.h"
#include "resdb/VXPersistSerializable.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXSceneGraph {

// The value type of an element array.
enum tGDDataType : uint32_t {
    kGDFloat = 0,
    kGDVector2f = 1,
    kGDVector3f = 2,
    kGDVector4f = 3,
    // One 32-bit word: a packed colour (red in the most significant byte) or four bytes.
    kGDUInt32 = 4,
};

// How a vertex finds its element in an array: through the component's class list of that class (an
// empty list means the identity), or directly for the vertex class.
enum tGDElementClass : uint32_t {
    kGDPositionClass = 0,
    kGDSurfaceClass = 1,
    kGDMaterialClass = 2,
    kGDVertexClass = 3,
};

// Primitive kinds; value 1 is stored and copied like the others and never drawn.
enum tGDPrimType : uint32_t {
    kGDLineList = 0,
    kGDTriangleList = 2,
};

struct cGDElementArrayInfo {
    uint32_t index = 0;
    uint32_t numElements = 0;
    uint32_t identifier = 0;
    uint32_t setIndex = 0;
    tGDDataType dataType = kGDFloat;
    tGDElementClass elementClass = kGDPositionClass;
};

struct cGDMeshComponentInfo {
    uint32_t index = 0;
    uint32_t numVertexFormatComponents = 0;
    uint32_t numVertices = 0;
};

struct cGDPrimitiveInfo {
    uint32_t index = 0;
    tGDPrimType primType = kGDLineList;
    uint32_t numVertexIndices = 0;
    uint32_t meshComponentIndex = 0;
    // -1 for none.
    int32_t alphaSortHint = -1;
    // The subset name, valid while the primitive exists; null in the empty info of a missing primitive.
    const char* name = nullptr;
    uint32_t numRemappedBoneIndices = 0;
};

template <typename T> using tGDSequence = cVXSequence<cIVXIteratorTraits<cIVXRandomAccessIterator<T>>>;
using tGDFloatSequence = tGDSequence<float>;
using tGDVector2fSequence = tGDSequence<nVXNumerics::cVector2f>;
using tGDVector3fSequence = tGDSequence<nVXNumerics::cVector3f>;
using tGDVector4fSequence = tGDSequence<nVXNumerics::cVector4f>;
using tGDIntSequence = tGDSequence<uint32_t>;
using tGDIndexSequence = tGDSequence<uint16_t>;

// Device-independent mesh data: typed element arrays, mesh components that group arrays into one vertex
// layout with per-vertex class lists, primitives (16-bit index lists with a subset name), bone pose
// transforms, morph target names, and optional triangle-set bounds for the whole mesh and per bone.
//
// Indices are positions in the container's lists. A getter given an index past the end answers an empty
// info or an empty sequence; a setter given one changes nothing. Returned sequences read the container's
// own storage and stay valid until the list they cover changes or the container is destroyed.
class cIGeometryDataContainer : public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kIID = 0x5BAFB147;
    // The vertex colour, whose words are stored alpha first.
    static constexpr uint32_t kColourIdentifier = 0xDB830795;

    virtual cISGResource* AsISGResource() = 0;
    // Appends an empty array; its index.
    virtual uint32_t AddElementArray(uint32_t identifier, uint32_t setIndex, tGDDataType type,
                                     tGDElementClass elementClass) = 0;
    // Removes every array matching all three, renumbers the rest and the components' layouts.
    virtual void RemoveElementArraysOfType(uint32_t identifier, tGDDataType type, tGDElementClass elementClass) = 0;
    virtual void SetElementArrayClass(uint32_t array, tGDElementClass elementClass) = 0;
    // Sets the element count and replaces the data (bytes, in host order) and element indices (none when
    // `indices` is null).
    virtual void SetElementArrayData(uint32_t array, uint32_t numElements, const void* data, uint32_t byteCount,
                                     const uint16_t* indices, uint32_t indexCount) = 0;
    virtual uint32_t AddMeshComponent() = 0;
    virtual void AddVertexFormatComponent(uint32_t component, uint32_t array) = 0;
    virtual void SetVertexFormatElementArrayIndex(uint32_t component, uint32_t position, uint32_t array) = 0;
    // Sets the vertex count and empties the three class lists.
    virtual void SetMeshComponentNumVertices(uint32_t component, uint32_t count) = 0;
    // Classes 0 to 2 only; any other class is ignored.
    virtual void SetVertexElementIndices(uint32_t component, tGDElementClass elementClass, const uint16_t* indices,
                                         uint32_t count) = 0;
    virtual void ClearVertexElementIndices(uint32_t component, tGDElementClass elementClass) = 0;
    virtual void ReservePrimitives(uint32_t count) = 0;
    virtual uint32_t AddPrimitive(tGDPrimType type, const char* name, uint32_t component, int32_t alphaSortHint) = 0;
    virtual void SetPrimitiveVertexIndices(uint32_t primitive, const uint16_t* indices, uint32_t count) = 0;
    virtual void SetPrimitiveVertexIndicesWithAlphaSortHint(uint32_t primitive, const uint16_t* indices,
                                                            uint32_t count, int32_t alphaSortHint) = 0;
    virtual void SetPrimitiveVertexIndicesWithRemappedBoneIndices(uint32_t primitive, const uint16_t* indices,
                                                                  uint32_t count, const uint16_t* bones,
                                                                  uint32_t boneCount) = 0;
    virtual void AddPoseTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    virtual void AddMorphTargetInfo(const char* groupName, const char* channelName) = 0;
    // Holds a reference to the new shape and releases the old one.
    virtual void SetRigidBound(nVXCompGeom::cITriangleSetShape* shape) = 0;
    // Grows the slots with nulls up to bone + 1, then replaces the slot. Bones of 65,536 and up are refused.
    virtual void SetBoneBound(uint32_t bone, nVXCompGeom::cITriangleSetShape* shape) = 0;
    virtual void RemoveAllMeshComponents() = 0;
    virtual void RemoveAllElementArrays() = 0;
    virtual void RemoveAllPrimitives() = 0;

    virtual const cISGResource* AsISGResource() const = 0;
    virtual uint32_t NumElementArrays() const = 0;
    virtual cGDElementArrayInfo ElementArrayInfo(uint32_t array) const = 0;
    // The array's data read with a fixed stride, whatever its data type; byte count / stride elements.
    virtual tGDFloatSequence FloatElements(uint32_t array) const = 0;
    virtual tGDVector2fSequence Vector2fElements(uint32_t array) const = 0;
    virtual tGDVector3fSequence Vector3fElements(uint32_t array) const = 0;
    virtual tGDVector4fSequence Vector4fElements(uint32_t array) const = 0;
    virtual tGDIntSequence IntElements(uint32_t array) const = 0;
    virtual tGDIndexSequence ElementArrayIndices(uint32_t array) const = 0;
    virtual uint32_t NumMeshComponents() const = 0;
    virtual cGDMeshComponentInfo MeshComponentInfo(uint32_t component) const = 0;
    virtual tGDIndexSequence VertexFormatElementArrayIndices(uint32_t component) const = 0;
    // The class list when it is not empty, otherwise 0 .. numVertices - 1.
    virtual tGDIndexSequence VertexElementIndices(uint32_t component, tGDElementClass elementClass) const = 0;
    virtual bool HasVertexElementIndices(uint32_t component, tGDElementClass elementClass) const = 0;
    virtual uint32_t NumPrimitives() const = 0;
    virtual cGDPrimitiveInfo PrimitiveInfo(uint32_t primitive) const = 0;
    virtual tGDIndexSequence PrimitiveVertexIndices(uint32_t primitive) const = 0;
    virtual tGDIndexSequence PrimitiveBoneRemappingIndices(uint32_t primitive) const = 0;
    virtual uint32_t NumPoseTransforms() const = 0;
    virtual nVXCompGeom::cOrthogonalTransform PoseTransform(uint32_t index) const = 0;
    virtual uint32_t NumMorphTargets() const = 0;
    virtual const char* MorphTargetGroupName(uint32_t index) const = 0;
    virtual const char* MorphTargetChannelName(uint32_t index) const = 0;
    // Borrowed; null when none.
    virtual nVXCompGeom::cITriangleSetShape* RigidBound() const = 0;
    virtual nVXCompGeom::cITriangleSetShape* BoneBound(uint32_t bone) const = 0;
    // A hook for integrity checks; checks and changes nothing.
    virtual void CheckIntegrity() const = 0;
    // A copy of everything but the resource identity under `iid`; the rigid bound is cloned, bone bounds are
    // shared.
    virtual bool Clone(uint32_t iid, void** out) const = 0;
    // The destination must be a cGeometryDataContainer; any other does nothing.
    virtual void CopyMeshComponentData(uint32_t component, cIGeometryDataContainer* destination,
                                       uint32_t destinationComponent) const = 0;
    virtual void CopyAndAddPrimitive(uint32_t primitive, cIGeometryDataContainer* destination,
                                     uint32_t component) const = 0;

protected:
    ~cIGeometryDataContainer() = default;
};

// The identity index sequence: its value is its position.
class cUnitIterator : public cIVXRandomAccessIterator<uint16_t> {
public:
    using tBase = cIVXIterator<uint16_t>;

    explicit cUnitIterator(uint32_t position = 0) : mPosition(position) {}
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    cUnitIterator* Clone() const override { return new cUnitIterator(mPosition); }
    bool Equal(const tBase* other) const override;
    uint16_t Current() const override { return static_cast<uint16_t>(mPosition); }
    void Next() override { ++mPosition; }
    void Prev() override { --mPosition; }
    void Advance(int32_t count) override { mPosition += static_cast<uint32_t>(count); }
    uint16_t Element(int32_t offset) const override {
        return static_cast<uint16_t>(mPosition + static_cast<uint32_t>(offset));
    }
    virtual ~cUnitIterator() = default;

private:
    uint32_t mRefCount = 0;
    uint32_t mPosition;
};

// The mesh-data resource ("_gmdc", "5gd"). Its block is the type info ("cGeometryDataContainer", kCLSID,
// 4), the resource block, then arrays, components, primitives, pose transforms, morph targets and bounds;
// blocks of versions 0 to 3 are read too. A block that ends early or holds a count its bytes cannot carry
// leaves the container empty; a stored bound that is not a valid triangle set is not built.
class cGeometryDataContainer : public cSGResource, public cIGeometryDataContainer {
public:
    static constexpr uint32_t kCLSID = 0xAC4F8687;
    static constexpr uint32_t kVersion = 4;

    struct cGDElementArrayInfoEx : cGDElementArrayInfo {
        std::vector<uint8_t> data;
        std::vector<uint16_t> elementIndices;
    };
    struct cGDMeshComponentInfoEx : cGDMeshComponentInfo {
        std::vector<uint16_t> eltArrayIndices;
        std::vector<uint16_t> positionClassIndices;
        std::vector<uint16_t> surfaceClassIndices;
        std::vector<uint16_t> materialClassIndices;
    };
    struct cGDPrimitiveInfoEx {
        uint32_t index = 0;
        tGDPrimType primType = kGDLineList;
        uint32_t numVertexIndices = 0;
        uint32_t meshComponentIndex = 0;
        int32_t alphaSortHint = -1;
        uint32_t reserved = 0;
        uint32_t numRemappedBoneIndices = 0;
        std::string name;
        std::vector<uint16_t> vertexIndices;
        std::vector<uint16_t> remappedBoneIndices;
    };
    struct cMorphTargetInfo {
        std::string groupName;
        std::string channelName;
    };

    cGeometryDataContainer() = default;

    // cIGeometryDataContainer's id gives that face; every other id goes to the resource.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    const char* NameSuffix() const override { return "_gmdc"; }
    const char* NameExtension() const override { return "5gd"; }

    cISGResource* AsISGResource() override { return this; }
    uint32_t AddElementArray(uint32_t identifier, uint32_t setIndex, tGDDataType type,
                             tGDElementClass elementClass) override;
    void RemoveElementArraysOfType(uint32_t identifier, tGDDataType type, tGDElementClass elementClass) override;
    void SetElementArrayClass(uint32_t array, tGDElementClass elementClass) override;
    void SetElementArrayData(uint32_t array, uint32_t numElements, const void* data, uint32_t byteCount,
                             const uint16_t* indices, uint32_t indexCount) override;
    uint32_t AddMeshComponent() override;
    void AddVertexFormatComponent(uint32_t component, uint32_t array) override;
    void SetVertexFormatElementArrayIndex(uint32_t component, uint32_t position, uint32_t array) override;
    void SetMeshComponentNumVertices(uint32_t component, uint32_t count) override;
    void SetVertexElementIndices(uint32_t component, tGDElementClass elementClass, const uint16_t* indices,
                                 uint32_t count) override;
    void ClearVertexElementIndices(uint32_t component, tGDElementClass elementClass) override;
    void ReservePrimitives(uint32_t count) override;
    uint32_t AddPrimitive(tGDPrimType type, const char* name, uint32_t component, int32_t alphaSortHint) override;
    void SetPrimitiveVertexIndices(uint32_t primitive, const uint16_t* indices, uint32_t count) override;
    void SetPrimitiveVertexIndicesWithAlphaSortHint(uint32_t primitive, const uint16_t* indices, uint32_t count,
                                                    int32_t alphaSortHint) override;
    void SetPrimitiveVertexIndicesWithRemappedBoneIndices(uint32_t primitive, const uint16_t* indices,
                                                          uint32_t count, const uint16_t* bones,
                                                          uint32_t boneCount) override;
    void AddPoseTransform(const nVXCompGeom::cOrthogonalTransform& transform) override;
    void AddMorphTargetInfo(const char* groupName, const char* channelName) override;
    void SetRigidBound(nVXCompGeom::cITriangleSetShape* shape) override;
    void SetBoneBound(uint32_t bone, nVXCompGeom::cITriangleSetShape* shape) override;
    void RemoveAllMeshComponents() override;
    void RemoveAllElementArrays() override;
    void RemoveAllPrimitives() override;

    const cISGResource* AsISGResource() const override { return this; }
    uint32_t NumElementArrays() const override;
    cGDElementArrayInfo ElementArrayInfo(uint32_t array) const override;
    tGDFloatSequence FloatElements(uint32_t array) const override;
    tGDVector2fSequence Vector2fElements(uint32_t array) const override;
    tGDVector3fSequence Vector3fElements(uint32_t array) const override;
    tGDVector4fSequence Vector4fElements(uint32_t array) const override;
    tGDIntSequence IntElements(uint32_t array) const override;
    tGDIndexSequence ElementArrayIndices(uint32_t array) const override;
    uint32_t NumMeshComponents() const override;
    cGDMeshComponentInfo MeshComponentInfo(uint32_t component) const override;
    tGDIndexSequence VertexFormatElementArrayIndices(uint32_t component) const override;
    tGDIndexSequence VertexElementIndices(uint32_t component, tGDElementClass elementClass) const override;
    bool HasVertexElementIndices(uint32_t component, tGDElementClass elementClass) const override;
    uint32_t NumPrimitives() const override;
    cGDPrimitiveInfo PrimitiveInfo(uint32_t primitive) const override;
    tGDIndexSequence PrimitiveVertexIndices(uint32_t primitive) const override;
    tGDIndexSequence PrimitiveBoneRemappingIndices(uint32_t primitive) const override;
    uint32_t NumPoseTransforms() const override;
    nVXCompGeom::cOrthogonalTransform PoseTransform(uint32_t index) const override;
    uint32_t NumMorphTargets() const override;
    const char* MorphTargetGroupName(uint32_t index) const override;
    const char* MorphTargetChannelName(uint32_t index) const override;
    nVXCompGeom::cITriangleSetShape* RigidBound() const override;
    nVXCompGeom::cITriangleSetShape* BoneBound(uint32_t bone) const override;
    void CheckIntegrity() const override {}
    bool Clone(uint32_t iid, void** out) const override;
    void CopyMeshComponentData(uint32_t component, cIGeometryDataContainer* destination,
                               uint32_t destinationComponent) const override;
    void CopyAndAddPrimitive(uint32_t primitive, cIGeometryDataContainer* destination,
                             uint32_t component) const override;

    // Direct views of the stored lists for the builders' bulk work; null for a missing record or class.
    const std::vector<uint16_t>* ClassList(uint32_t component, tGDElementClass elementClass) const;
    const std::vector<uint16_t>* VertexIndexList(uint32_t primitive) const {
        return primitive < mPrimitives.size() ? &mPrimitives[primitive].vertexIndices : nullptr;
    }
    // The stored bytes of an element array (its elements packed, as its data type lays them out).
    const std::vector<uint8_t>* ElementArrayData(uint32_t array) const {
        return array < mElementArrays.size() ? &mElementArrays[array].data : nullptr;
    }

protected:
    ~cGeometryDataContainer() override = default;

private:
    // Empties every list and drops the bounds.
    void ClearAll();
    bool ReadFields(cIVXPersistReader* reader, uint32_t version);
    std::vector<uint16_t>* ClassList(uint32_t component, tGDElementClass elementClass);

    std::vector<cGDElementArrayInfoEx> mElementArrays;
    std::vector<cGDMeshComponentInfoEx> mMeshComponents;
    std::vector<cGDPrimitiveInfoEx> mPrimitives;
    std::vector<nVXCompGeom::cOrthogonalTransform> mPoseTransforms;
    std::vector<cMorphTargetInfo> mMorphTargets;
    cKJAutoRefCount<nVXCompGeom::cITriangleSetShape> mRigidBound;
    std::vector<cKJAutoRefCount<nVXCompGeom::cITriangleSetShape>> mBoneBounds;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecGeometryDataContainer();
uint32_t VXCOM_nVXSceneGraph_cGeometryDataContainerCLSID();
