#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <deque>
#include <vector>

#include "event/VXAttributeInfo.h"
#include "event/VXEventHeader.h"
#include "framework/KJRefCountedT.h"
#include "framework/KJUnknownImplT.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGShapeRefNodeT.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

class cShapeRefNode;

// The element names of one ArrayAttributeNames call: the entries, and the texts they point at (copied, so
// that the names outlive the shapes and materials they came from).
struct cShapeRefAttributeNameTable {
    std::vector<cArrayAttributeEntryName> entries;
    std::deque<std::string> texts;

    // Appends (group, element), copying both texts; null texts become empty ones.
    void Append(const char* group, const char* element);
};

// An iterator over a shared name table: a plain counter (0 after construction), a counted reference on the
// table and the position. QueryInterface answers id 1 only.
class cShapeRefAttributeNameIterator final : public cIVXRandomAccessIterator<cArrayAttributeEntryName> {
public:
    using tTable = cKJRefCountedT<cShapeRefAttributeNameTable>;
    using tBase = cIVXIterator<cArrayAttributeEntryName>;

    cShapeRefAttributeNameIterator(tTable* table, const cArrayAttributeEntryName* position);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    cShapeRefAttributeNameIterator* Clone() const override;
    bool Equal(const tBase* other) const override;
    cArrayAttributeEntryName Current() const override { return *mPosition; }
    void Next() override { ++mPosition; }
    void Prev() override { --mPosition; }
    void Advance(int32_t count) override { mPosition += count; }
    cArrayAttributeEntryName Element(int32_t offset) const override { return mPosition[offset]; }

private:
    ~cShapeRefAttributeNameIterator();

    uint32_t mCount = 0;
    cKJAutoRefCount<tTable> mTable;
    const cArrayAttributeEntryName* mPosition;
};

// The state and behaviour of the shape reference node, a mix-in under
// cShapeRefNodeT.
//
// The attribute value block on this host: the nine header words and the part-table entries hold host
// addresses and are 8 bytes each; every other field (bone count and transforms, value section, part
// count, type-table counts and byte offsets) keeps its stored 32-bit layout. Its total size is 72, plus
// 4 + 28 x bones with bones, plus 4 + 8 x parts + value bytes + (4 + 4 x count) per type with attributes
// when there are value bytes. The block starts 4 bytes into its 8-aligned allocation when that puts the
// part-table entries on 8-byte boundaries (the display list reads them as pointers); the header words are
// read and written bytewise.
class cShapeRefNodeImpl : public cRenderableNodeImpl {
public:
    using tNode = cShapeRefNode;
    using tTransform = nVXCompGeom::cOrthogonalTransform;
    using tBoneTransform = cICompositionTreeNode::tBoneTransform;

    static constexpr uint32_t kTypeID = 0x65245517;
    static constexpr uint32_t kVersion = 21;
    static constexpr uint16_t kBonesMayDeformFlag = 0x0010;
    static constexpr uint16_t kMorphWeightsFlag = 0x0020;
    static constexpr uint16_t kInfiniteExtentFlag = 0x0100;
    static constexpr uint8_t kPoseCountdownStart = 10;
    static constexpr uint8_t kPoseCountdownDone = 11;
    static constexpr uint32_t kMaxChannelCount = 255;
    static constexpr float kNegligibleWeight = 0.001f;
    // The bit pattern 0x2F03126F.
    static constexpr float kMaterialValueTolerance = 1.1920929e-10f;

    // The material-float types, in table order.
    static constexpr uint32_t kTypeIDs[4] = {nVXEvent::cScalarEventFloat::kTypeID,
                                             nVXEvent::cVector2fEvent::kTypeID,
                                             nVXEvent::cVector3fEvent::kTypeID,
                                             nVXEvent::cVector4fEvent::kTypeID};

    // Header words (8 bytes each), by position.
    enum tHeaderWord : uint32_t {
        kTotalSizeWord = 0,
        kBoneSectionWord = 1,
        kValueSizeWord = 2,
        kValueSectionWord = 3,
        kPartTableWord = 4,
        kFirstTypeTableWord = 5,
    };
    static constexpr uint32_t kHeaderWordSize = 8;
    static constexpr uint32_t kHeaderSize = 9 * kHeaderWordSize;
    static constexpr uint32_t kPartEntrySize = 8;
    static constexpr uint32_t kBoneTransformSize = 28;

    struct cShapeRefInfo {
        uint32_t handle = 0;
        uint32_t count = 0;
        // The material handles of the shape's subset bindings, in binding order, as last asked; asked
        // again after the shape tells of a change to its bindings or geometry.
        std::vector<uint32_t> bindingMaterials;
        bool bindingsKnown = false;
    };

    // The block's size for a bone count, a part count, value bytes and the four type counts.
    static uint32_t BlockSize(uint32_t bones, uint32_t parts, uint32_t valueBytes, const uint32_t typeCounts[4]);

    cShapeRefNodeImpl();
    ~cShapeRefNodeImpl();
    cShapeRefNodeImpl(const cShapeRefNodeImpl&) = delete;
    cShapeRefNodeImpl& operator=(const cShapeRefNodeImpl&) = delete;

    // Shapes, bounds and the display list.
    void ImplAddShape(cIShapeRefNode* node, cIShape* shape);
    // Nothing for a shape the node does not hold; the first of two equal entries goes first.
    void ImplRemoveShape(cIShapeRefNode* node, cIShape* shape);
    bool ImplHasGeometries(const cIShapeRefNode* node) const;
    bool ImplReadFrom(cIShapeRefNode* node, cIVXPersistReader* reader);
    bool ImplWriteTo(const cIShapeRefNode* node, cIVXPersistWriter* writer) const;
    cVXPersistTypeInfo ImplTypeInfo() const;
    void ImplHandleNotification(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                                const nVXEvent::cIEventHeader& body, nVXEvent::cIAbstractBehaviorType* sender);
    bool ImplHandleRequest(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                           const nVXEvent::cIEventHeader& body);
    bool ImplSupports(uint32_t iid) const;
    void ImplUpdateCachedSpatialData(const cIShapeRefNode* node, const tTransform& global,
                                     const tBoneTransform* bones, uint32_t count);
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIShapeRefNode* node) const;
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIShapeRefNode* node,
                                                  const nVXCompGeom::cAffineTransform& m) const;
    bool ImplIntersect(const cIShapeRefNode* node, const nVXCompGeom::cILinear3& linear) const;
    bool ImplIntersect(const cIShapeRefNode* node, const nVXCompGeom::cIBound& bound,
                       const nVXCompGeom::cAffineTransform& m) const;
    bool ImplNearerIntersection(const cIShapeRefNode* node, float* best, const nVXCompGeom::cILinear3& linear) const;
    void ImplAddSelfToDisplayList(cIShapeRefNode* node, const cRenderQueryContext& context, uint8_t clipMask);
    void ImplAddElementsToDisplayList(cIShapeRefNode* node, const cRenderQueryContext& context, uint8_t clipMask);
    void InitClone(const cIShapeRefNode* source, cIShapeRefNode* clone, cShapeRefNodeImpl* cloneImpl, uint32_t mode,
                   cINodeCloneContext* context) const;
    void UpdatePartIndexArrays(cIShapeRefNode* node);

    // Attributes.
    void RecreateMorphChannelNameAndWeightArrays();
    void UpdateAttributeValuesAndFlags(cIShapeRefNode* node);
    // What UpdateAttributeValuesAndFlags makes of the shapes the block was laid out for, without laying it
    // out again: the values back at their defaults, the bones from the skeleton, the frame reset and the
    // notification; nothing without a block.
    void RefreshAttributeValues(cIShapeRefNode* node);
    // The binding material handles of shape `index` (see cShapeRefInfo), and forgetting all of them.
    const std::vector<uint32_t>& BindingMaterials(size_t index);
    void ForgetBindingMaterials();
    void ImplWriteAttribute(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                            const nVXEvent::cIEventHeader& body);
    void ImplReadAttribute(const cIShapeRefNode* node, nVXEvent::cIEventHeader* body, uint32_t attribute,
                           uint32_t index) const;
    nVXEvent::cAttributeInfo ImplAttributeInfo(const cIShapeRefNode* node, uint32_t attribute) const;
    cICompositionTreeNode::tArrayAttributeNameSequence ImplArrayAttributeNames(const cIShapeRefNode* node,
                                                                               uint32_t attribute) const;

    // The block (null without one) and the value of one of its header words.
    const uint8_t* AttributeBlock() const { return mBlock; }
    uint64_t HeaderWord(uint32_t word) const;
    // The block's bone count and transforms; 0 and null without a bone section.
    uint32_t BoneCount() const;
    tTransform* BoneTransforms() const;
    // The value section (null without one) and its size; the slot of element `index` of type table `type`
    // (0 to 3), null when the index is not below the table's count.
    uint8_t* ValueSection() const;
    uint32_t ValueSize() const;
    float* ValueSlot(uint32_t type, uint32_t index) const;
    uint32_t TypeCount(uint32_t type) const;
    // The part table's count and its first entry.
    uint32_t PartCount() const;
    const void* const* PartEntries() const;
    // Every channel the shapes provide, the parked ones not included.
    uint32_t ProvidedChannelCount() const { return mProvidedChannels; }
    // Recomputes flag 0x0020 from the weights of the provided channels.
    void UpdateMorphFlag();

    std::vector<cIShape*> mShapes;
    std::vector<cShapeRefInfo> mShapeInfos;
    nVXNumerics::cVector3f mHalfExtents;
    nVXNumerics::cVector3f mCentre;
    uint16_t mGeomDisplayListFlags = 0;
    uint8_t mPoseCountdown = kPoseCountdownStart;
    uint8_t mMorphChannelCount = 0;
    std::vector<nKJSceneGraph::cStringHandleRef> mMorphChannelNames;
    std::vector<float> mMorphWeights;
    uint8_t mShapeColor[4] = {255, 255, 255, 255};

private:
    // One MaterialFloat1 to MaterialFloat4 write (N floats).
    template <int N> void WriteMaterialFloats(uint32_t index, const nVXEvent::cIEventHeader& body);
    void FreeBlock();
    // Allocates a zero-filled block laid out for the counts and fills its header.
    void AllocateBlock(uint32_t bones, uint32_t parts, uint32_t valueBytes, const uint32_t typeCounts[4]);
    void SetHeaderWord(uint32_t word, uint64_t value);
    // The bone section's transforms from the bone namespace's skeleton (identities without one).
    void FillBoneTransforms(const cIShapeRefNode* node);
    void BringUpToDate(const cIShapeRefNode* node) const;
    // The cached box and its placement under a transform (the translation moved to the transformed centre).
    nVXCompGeom::cCuboid CachedCuboid() const { return nVXCompGeom::cCuboid(mHalfExtents); }
    nVXCompGeom::cAffineTransform PlacedBy(const nVXCompGeom::cAffineTransform& m) const;

    std::unique_ptr<uint64_t[]> mStorage;
    uint8_t* mBlock = nullptr;
    // Host-side copies of what the header holds, for the attribute operations: the value section and, per
    // type, the table's count and its first entry (null without a table).
    uint8_t* mValues = nullptr;
    uint32_t mTypeCounts[4] = {0, 0, 0, 0};
    const uint32_t* mTypeEntries[4] = {nullptr, nullptr, nullptr, nullptr};
    // The value section as the last layout filled it (the defaults), for RefreshAttributeValues.
    std::vector<uint8_t> mDefaultValues;
    // UpdateAttributeValuesAndFlags's working lists, kept for their room.
    std::vector<cShapeInfo> mRebuildInfos;
    std::vector<int64_t> mRebuildSlices;
    // The channels of all shapes (the live ones; the count saturates at 255, these do not).
    uint32_t mProvidedChannels = 0;
};

// The creatable shape reference node (class id 0x65245517): the template over the mix-in, with the element
// names of its array attributes.
class cShapeRefNode final : public cShapeRefNodeT<cIShapeRefNode, cShapeRefNodeImpl> {
public:
    static constexpr uint32_t kCLSID = 0x65245517;

    cShapeRefNode() = default;
    uint32_t AddRef() override { return cShapeRefNodeT::AddRef(); }
    uint32_t Release() override { return cShapeRefNodeT::Release(); }
    cICompositionTreeNode::tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override {
        return mImpl.ImplArrayAttributeNames(this, attribute);
    }
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShapeRefNode();
uint32_t VXCOM_nVXSceneGraph_cShapeRefNodeCLSID();
