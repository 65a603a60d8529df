// The shape reference node's attributes: the morph channel arrays, the attribute value block,
// the attribute operations and the element-name iterator.

#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <typeinfo>

#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kMorphWeightID = 0x69C7EB40;
// The position in this array is the type number t used throughout. It also indexes kTypeIDs,
// mTypeCounts and mTypeEntries, and a value of type t has t + 1 floats, so the order must not
// change. The array is constexpr because its elements serve as case labels in ImplWriteAttribute.
constexpr uint32_t kMaterialFloatIDs[4] = {0x09F5FDB0, 0x09F5FDB6, 0x09F5FDBC, 0x09F5FDC0};
constexpr uint32_t kShapeColorID = 0x8C798726;

// 0 to 3 for MaterialFloat1 to MaterialFloat4, else -1.
int MaterialFloatType(uint32_t attribute) {
    for (int t = 0; t < 4; ++t) {
        if (kMaterialFloatIDs[t] == attribute) {
            return t;
        }
    }
    return -1;
}

// The floats of a body known to be of the type of type table t.
inline const float* UncheckedFloatsOf(const nVXEvent::cIEventHeader& body, int t) {
    // Nothing is checked here: the casts are valid only if the caller has already matched the body
    // to type t, as FloatsOf and WriteMaterialFloats do. Numbers outside 0 to 2 all end in the
    // four-float case.
    switch (t) {
    case 0:
        return &static_cast<const nVXEvent::cScalarEventFloat&>(body).value;
    case 1:
        return static_cast<const nVXEvent::cVector2fEvent&>(body).value.Elements();
    case 2:
        return static_cast<const nVXEvent::cVector3fEvent&>(body).value.Elements();
    default:
        return static_cast<const nVXEvent::cVector4fEvent&>(body).value.Elements();
    }
}
// The body's floats when it is of the type (and size) of type table t; null otherwise.
const float* FloatsOf(const nVXEvent::cIEventHeader& body, int t) {
    // The type number fixes the expected size: type 2 has three floats, so MemberDataSize() must
    // be 12.
    if (body.TypeID() != cShapeRefNodeImpl::kTypeIDs[t] || body.MemberDataSize() != 4u * static_cast<uint32_t>(t + 1)) {
        return nullptr;
    }
    return UncheckedFloatsOf(body, t);
}
float* FloatsOf(nVXEvent::cIEventHeader& body, int t) {
    // The cast only takes back the const added for the call; the body itself was passed in as
    // writable.
    return const_cast<float*>(FloatsOf(static_cast<const nVXEvent::cIEventHeader&>(body), t));
}

// The material attributes of a handle: null when there are none or when they declare nothing.
cIMaterialAttributes* OverridableAttributes(cIMaterialManager* manager, uint32_t handle) {
    if (manager == nullptr) {
        return nullptr;
    }
    // An attributes object that declares nothing is treated like a missing one, so callers need
    // only the null test and such a material gets no slice in the value block.
    cIMaterialAttributes* attributes = manager->MaterialInfoFromHandle(handle).attributes;
    return attributes != nullptr && !attributes->Empty() ? attributes : nullptr;
}

// Default value of attribute j of type t, copied to `slot`.
void CopyDefault(const cIMaterialAttributes* attributes, int t, uint32_t j, uint8_t* slot) {
    // Each case fetches the default through the body class of its type and writes 4 * (t + 1)
    // bytes, for example 12 for type 2. `slot` must have that much room. Copying bytes means it
    // needs no float alignment.
    switch (t) {
    case 0: {
        nVXEvent::cScalarEventFloat body;
        attributes->DefaultMaterialAttributeValue(body, j);
        std::memcpy(slot, &body.value, sizeof(body.value));
        break;
    }
    case 1: {
        nVXEvent::cVector2fEvent body;
        attributes->DefaultMaterialAttributeValue(body, j);
        std::memcpy(slot, body.value.Elements(), 8);
        break;
    }
    case 2: {
        nVXEvent::cVector3fEvent body;
        attributes->DefaultMaterialAttributeValue(body, j);
        std::memcpy(slot, body.value.Elements(), 12);
        break;
    }
    default: {
        nVXEvent::cVector4fEvent body;
        attributes->DefaultMaterialAttributeValue(body, j);
        std::memcpy(slot, body.value.Elements(), 16);
        break;
    }
    }
}

nKJSceneGraph::cStringHandleRef ChannelName(const cIShape::tMorphTargetName& name) {
    // Joins both halves of the name, with null read as empty: "face" and "smile" give
    // "face::smile", and "face" with null gives "face::". snprintf cuts the text at 511 characters
    // plus the terminator. The resulting handle is the key under which weights survive a rebuild.
    char text[512];
    std::snprintf(text, sizeof(text), "%s::%s", name.first != nullptr ? name.first : "",
                  name.second != nullptr ? name.second : "");
    return nKJSceneGraph::MorphTargetChannelNameToHandle(text);
}

// Reads a 32-bit field of the block.
uint32_t Read32(const uint8_t* at) {
    uint32_t value;
    // Copying through memcpy keeps the read valid at any address, as sections of the block need
    // not start on an 8-byte boundary.
    std::memcpy(&value, at, sizeof(value));
    return value;
}
void Write32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

} // namespace

// ---- Name table and iterator -----------------------------------------------------------------------------

void cShapeRefAttributeNameTable::Append(const char* group, const char* element) {
    // The entry keeps raw pointers into `texts`, so the strings must stay where they are while
    // later ones are added. Copying the names here frees the caller from keeping its own strings
    // alive; null becomes an empty string.
    texts.emplace_back(group != nullptr ? group : "");
    const char* first = texts.back().c_str();
    texts.emplace_back(element != nullptr ? element : "");
    entries.push_back(cArrayAttributeEntryName{first, texts.back().c_str()});
}

// `position` points into the table's entries, so the entries must be complete before the first
// iterator is made: a later append could move them.
cShapeRefAttributeNameIterator::cShapeRefAttributeNameIterator(tTable* table, const cArrayAttributeEntryName* position)
    : mTable(table), mPosition(position) {}

cShapeRefAttributeNameIterator::~cShapeRefAttributeNameIterator() = default;

// Answers only for cIVXUnknown. On success the caller owns the added reference; on failure `out`
// is left untouched.
bool cShapeRefAttributeNameIterator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

uint32_t cShapeRefAttributeNameIterator::Release() {
    // Testing for 1 or less, instead of counting down first, also deletes an object whose count is
    // still 0 and keeps the count from wrapping below zero.
    if (mCount <= 1) {
        mCount = 0;
        delete this;
        return 0;
    }
    return --mCount;
}

cShapeRefAttributeNameIterator* cShapeRefAttributeNameIterator::Clone() const {
    // The copy shares the table but has its own position, so advancing one iterator leaves the
    // other where it was.
    return new cShapeRefAttributeNameIterator(mTable.operator->(), mPosition);
}

bool cShapeRefAttributeNameIterator::Equal(const tBase* other) const {
    // Only the positions are compared. Since they are addresses inside a table's entries,
    // iterators over two different filled tables do not compare equal. A null or differently typed
    // `other` makes the cast yield null and the result false.
    const auto* same = dynamic_cast<const cShapeRefAttributeNameIterator*>(other);
    return same != nullptr && same->mPosition == mPosition;
}

// ---- Block layout --------------------------------------------------------------------------------------------

uint32_t cShapeRefNodeImpl::BlockSize(uint32_t bones, uint32_t parts, uint32_t valueBytes,
                                      const uint32_t typeCounts[4]) {
    // Must add up the same sections as AllocateBlock, which lays them out and uses this sum as the
    // size of its storage. A section added to one has to be added to the other. The part table and
    // the type tables count only when there are value bytes.
    uint32_t size = kHeaderSize;
    if (bones > 0) {
        size += 4 + kBoneTransformSize * bones;
    }
    if (valueBytes > 0) {
        size += 4 + kPartEntrySize * parts + valueBytes;
        for (int t = 0; t < 4; ++t) {
            if (typeCounts[t] > 0) {
                size += 4 + 4 * typeCounts[t];
            }
        }
    }
    return size;
}

uint64_t cShapeRefNodeImpl::HeaderWord(uint32_t word) const {
    // Without a block each word reads as 0. The accessors below rely on this: they take 0 for an
    // absent section and return null or a count of 0, so they can be called at any time.
    if (mBlock == nullptr || word >= 9) {
        return 0;
    }
    uint64_t value;
    // The block may start 4 bytes into its 8-byte-aligned storage (see AllocateBlock), so the
    // 64-bit words are copied instead of being read through a pointer.
    std::memcpy(&value, mBlock + kHeaderWordSize * word, sizeof(value));
    return value;
}

void cShapeRefNodeImpl::SetHeaderWord(uint32_t word, uint64_t value) {
    // Unlike HeaderWord this checks nothing: the block must exist and `word` must lie inside the
    // header.
    std::memcpy(mBlock + kHeaderWordSize * word, &value, sizeof(value));
}

uint32_t cShapeRefNodeImpl::BoneCount() const {
    // The bone section is a 32-bit count followed directly by the transforms, which is why
    // BoneTransforms skips 4 bytes.
    const auto* bones = reinterpret_cast<const uint8_t*>(HeaderWord(kBoneSectionWord));
    return bones != nullptr ? Read32(bones) : 0;
}

cShapeRefNodeImpl::tTransform* cShapeRefNodeImpl::BoneTransforms() const {
    auto* bones = reinterpret_cast<uint8_t*>(HeaderWord(kBoneSectionWord));
    return bones != nullptr ? reinterpret_cast<tTransform*>(bones + 4) : nullptr;
}

uint8_t* cShapeRefNodeImpl::ValueSection() const {
    return reinterpret_cast<uint8_t*>(HeaderWord(kValueSectionWord));
}

uint32_t cShapeRefNodeImpl::ValueSize() const {
    return static_cast<uint32_t>(HeaderWord(kValueSizeWord));
}

uint32_t cShapeRefNodeImpl::TypeCount(uint32_t type) const {
    return type < 4 ? mTypeCounts[type] : 0;
}

float* cShapeRefNodeImpl::ValueSlot(uint32_t type, uint32_t index) const {
    // The counts are all 0 while there is no block, so this test also keeps null mValues and
    // mTypeEntries from being used.
    if (type >= 4 || index >= mTypeCounts[type]) {
        return nullptr;
    }
    // Table entries are byte offsets from the start of the value section, not float indices: an
    // entry of 24 names the seventh float.
    return reinterpret_cast<float*>(mValues + mTypeEntries[type][index]);
}

uint32_t cShapeRefNodeImpl::PartCount() const {
    const auto* table = reinterpret_cast<const uint8_t*>(HeaderWord(kPartTableWord));
    return table != nullptr ? Read32(table) : 0;
}

const void* const* cShapeRefNodeImpl::PartEntries() const {
    const auto* table = reinterpret_cast<const uint8_t*>(HeaderWord(kPartTableWord));
    return table != nullptr ? reinterpret_cast<const void* const*>(table + 4) : nullptr;
}

void cShapeRefNodeImpl::FreeBlock() {
    // Clears everything that points into or describes the storage along with it. The morph names
    // and weights live outside the block and are not affected.
    mStorage.reset();
    mBlock = nullptr;
    mValues = nullptr;
    mDefaultValues.clear();
    for (uint32_t t = 0; t < 4; ++t) {
        mTypeCounts[t] = 0;
        mTypeEntries[t] = nullptr;
    }
}

void cShapeRefNodeImpl::AllocateBlock(uint32_t bones, uint32_t parts, uint32_t valueBytes,
                                      const uint32_t typeCounts[4]) {
    // Frees first, so counts and table pointers of types the new block lacks do not survive from
    // the old one. Any value written into the old block is lost with it.
    FreeBlock();
    const uint32_t total = BlockSize(bones, parts, valueBytes, typeCounts);
    // From here `offset` walks the sections in their order in memory: header, bones, values, part
    // table, then one offset table for each type in use. An offset of 0 is never used for a
    // present section, as the header comes first.
    uint32_t offset = kHeaderSize;
    uint32_t boneOffset = 0;
    if (bones > 0) {
        boneOffset = offset;
        offset += 4 + kBoneTransformSize * bones;
    }
    uint32_t valueOffset = 0;
    uint32_t partOffset = 0;
    uint32_t tableOffsets[4] = {0, 0, 0, 0};
    if (valueBytes > 0) {
        valueOffset = offset;
        offset += valueBytes;
        partOffset = offset;
        offset += 4 + kPartEntrySize * parts;
        for (int t = 0; t < 4; ++t) {
            if (typeCounts[t] > 0) {
                tableOffsets[t] = offset;
                offset += 4 + 4 * typeCounts[t];
            }
        }
    }
    // The part entries land on 8-byte boundaries.
    const uint32_t shift = valueBytes > 0 && (partOffset + 4) % 8 != 0 ? 4 : 0;
    // Rounds up to whole 64-bit words: 100 bytes plus a shift of 4 take 13 words, or 104 bytes.
    // The trailing parentheses zero the storage, so header words of absent sections read as 0
    // without being written.
    mStorage.reset(new uint64_t[(total + shift + 7) / 8]());
    mBlock = reinterpret_cast<uint8_t*>(mStorage.get()) + shift;
    // The header holds absolute addresses, not offsets, so the block cannot be copied or moved
    // elsewhere without writing these words again.
    const auto address = [this](uint32_t at) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(mBlock + at)); };
    SetHeaderWord(kTotalSizeWord, total);
    if (bones > 0) {
        SetHeaderWord(kBoneSectionWord, address(boneOffset));
        Write32(mBlock + boneOffset, bones);
    }
    if (valueBytes > 0) {
        SetHeaderWord(kValueSizeWord, valueBytes);
        SetHeaderWord(kValueSectionWord, address(valueOffset));
        SetHeaderWord(kPartTableWord, address(partOffset));
        Write32(mBlock + partOffset, parts);
        mValues = mBlock + valueOffset;
        for (uint32_t t = 0; t < 4; ++t) {
            if (typeCounts[t] > 0) {
                SetHeaderWord(kFirstTypeTableWord + t, address(tableOffsets[t]));
                Write32(mBlock + tableOffsets[t], typeCounts[t]);
                mTypeCounts[t] = typeCounts[t];
                // 4-aligned: every section size is a multiple of 4 and the block starts on 4 bytes.
                mTypeEntries[t] = reinterpret_cast<const uint32_t*>(mBlock + tableOffsets[t] + 4);
            }
        }
    }
}

// ---- Rebuilding -------------------------------------------------------------------------------------------------

void cShapeRefNodeImpl::RecreateMorphChannelNameAndWeightArrays() {
    // Weights are carried over by channel name, not by index, since adding or removing a shape
    // shifts the indices of the shapes after it.
    std::map<nKJSceneGraph::cStringHandleRef, float, cLessStringHandleRef> kept;
    for (size_t i = 0; i < mMorphChannelNames.size() && i < mMorphWeights.size(); ++i) {
        kept[mMorphChannelNames[i]] = mMorphWeights[i];
    }
    mMorphChannelNames.clear();
    mMorphWeights.clear();
    mProvidedChannels = 0;
    for (const cIShape* shape : mShapes) {
        const uint32_t targets = shape->Info().numMorphTargets;
        mProvidedChannels += targets;
        for (uint32_t j = 0; j < targets; ++j) {
            nKJSceneGraph::cStringHandleRef name = ChannelName(shape->MorphTargetChannelName(j));
            float weight = 0.0f;
            const auto found = kept.find(name);
            if (found != kept.end()) {
                weight = found->second;
                // What is left in `kept` after the loop is exactly the set of weights whose
                // channel no shape provides now.
                kept.erase(found);
            }
            mMorphChannelNames.push_back(name);
            mMorphWeights.push_back(weight);
        }
    }
    // The 8-bit count saturates; every provided channel stays in the vectors before the parked
    // ones, so the shapes' weight cursors stay right.
    mMorphChannelCount = static_cast<uint8_t>(std::min(mProvidedChannels, kMaxChannelCount));
    // Parks the weights without a channel, so a shape that comes back finds its old values. With A
    // = 0.5 and B = 0.2, removing the shape that provides A leaves B, A with one provided channel;
    // adding it again after B's shape yields B, A with A still 0.5.
    for (const auto& [name, weight] : kept) {
        mMorphChannelNames.push_back(name);
        mMorphWeights.push_back(weight);
    }
}

void cShapeRefNodeImpl::UpdateMorphFlag() {
    // Parked weights are left out: a large weight of a channel that no shape provides must not
    // switch morphing on.
    const uint32_t live = std::min<uint32_t>(mProvidedChannels, static_cast<uint32_t>(mMorphWeights.size()));
    const bool any = std::any_of(mMorphWeights.begin(), mMorphWeights.begin() + live,
                                 [](float w) { return std::fabs(w) >= kNegligibleWeight; });
    if (mMorphChannelCount != 0 && any) {
        mGeomDisplayListFlags |= kMorphWeightsFlag;
    } else {
        mGeomDisplayListFlags &= static_cast<uint16_t>(~kMorphWeightsFlag);
    }
}

void cShapeRefNodeImpl::UpdateAttributeValuesAndFlags(cIShapeRefNode* node) {
    // Each shape's info once, for the bones and the parts below; the room is kept from call to call.
    std::vector<cShapeInfo>& infos = mRebuildInfos;
    infos.clear();
    uint32_t bones = 0;
    for (const cIShape* shape : mShapes) {
        infos.push_back(shape->Info());
        // All shapes share one bone array, so it is sized for the largest need: shapes with 20 and
        // 35 pose transforms give 35, not 55.
        bones = std::max(bones, infos.back().numPoseTransforms);
    }
    // Runs before the early return below because the morph arrays do not depend on the block: a
    // node without bones or material values still needs them.
    RecreateMorphChannelNameAndWeightArrays();

    // Per call (settled here): the collected materials with their slice offsets and the parts' slices.
    struct cCollected {
        cIMaterialAttributes* attributes;
        uint32_t offset;
    };
    std::vector<cCollected> collected;
    uint32_t valueBytes = 0;
    uint32_t typeCounts[4] = {0, 0, 0, 0};
    cIMaterialManager* manager = nKJSceneGraph::MaterialManager();
    for (size_t i = 0; i < mShapes.size(); ++i) {
        for (uint32_t handle : BindingMaterials(i)) {
            cIMaterialAttributes* attributes = OverridableAttributes(manager, handle);
            // Materials are told apart by their attributes object, so several bindings or shapes
            // that use the same one share a single slice, and writing a value changes it for all
            // of them.
            if (attributes == nullptr ||
                std::any_of(collected.begin(), collected.end(),
                            [attributes](const cCollected& c) { return c.attributes == attributes; })) {
                continue;
            }
            // The slice starts where the previous one ended. Two materials with 20 and 12 bytes
            // get offsets 0 and 20, and valueBytes ends at 32.
            collected.push_back({attributes, valueBytes});
            valueBytes += attributes->MaterialAttributesDataSize();
            for (int t = 0; t < 4; ++t) {
                typeCounts[t] += attributes->NumMaterialAttributes(kTypeIDs[t]);
            }
        }
    }
    // Each part's slice offset, or -1 for none.
    std::vector<int64_t>& partSlices = mRebuildSlices;
    partSlices.clear();
    for (const cShapeInfo& info : infos) {
        // Such a shape adds no entries at all, not even null ones, so positions in the part table
        // count only the parts of shapes that pass this test.
        if (info.numParts == 0 || info.partMaterials == nullptr) {
            continue;
        }
        for (uint32_t p = 0; p < info.numParts; ++p) {
            // The slice is kept as a signed 64-bit number because 0 is a valid offset, that of the
            // first collected material, and cannot stand for "none".
            int64_t slice = -1;
            if (cIMaterialAttributes* attributes = OverridableAttributes(manager, info.partMaterials[p].Handle())) {
                for (const cCollected& c : collected) {
                    if (c.attributes == attributes) {
                        slice = c.offset;
                        break;
                    }
                }
            }
            partSlices.push_back(slice);
        }
    }

    // Nothing needs a block. The notification goes out only if there was one to drop, so repeated
    // calls on a plain node stay silent here.
    if (bones == 0 && collected.empty()) {
        if (mBlock != nullptr) {
            FreeBlock();
            node->SendNotification(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID, 0, nVXEvent::cNullEvent());
        }
        return;
    }
    // Parts count only when there are value bytes; without them the part table is absent.
    const uint32_t parts = static_cast<uint32_t>(partSlices.size());
    AllocateBlock(bones, parts, valueBytes, typeCounts);

    // The bone count is read back from the block, so this has to follow AllocateBlock.
    if (bones > 0) {
        FillBoneTransforms(node);
    }

    if (valueBytes > 0) {
        uint8_t* values = ValueSection();
        auto* entries = const_cast<const void**>(PartEntries());
        for (uint32_t p = 0; p < parts; ++p) {
            // The part table holds addresses into the value section, so a part sees a written
            // value without further copying. A part whose material has no slice gets null.
            entries[p] = partSlices[p] >= 0 ? values + partSlices[p] : nullptr;
        }
        // Counts the entries already written for each type across all materials, so the second
        // material's values continue the first one's. If the first has two values of type 0, the
        // second's start at index 2.
        uint32_t filled[4] = {0, 0, 0, 0};
        for (const cCollected& c : collected) {
            for (int t = 0; t < 4; ++t) {
                // For a type without values the header word is 0 and `table` is null; the count is
                // then 0 for each material and the loop below never touches it.
                auto* table = reinterpret_cast<uint8_t*>(HeaderWord(kFirstTypeTableWord + static_cast<uint32_t>(t)));
                const uint32_t count = c.attributes->NumMaterialAttributes(kTypeIDs[t]);
                for (uint32_t j = 0; j < count; ++j) {
                    const tMaterialAttributeInfo info = c.attributes->MaterialAttributeInfo(j, kTypeIDs[t]);
                    // info.offset is relative to the material's own slice: offset 4 in a slice
                    // that starts at 20 gives 24 from the start of the value section.
                    const uint32_t at = c.offset + info.offset;
                    if (at + 4u * static_cast<uint32_t>(t + 1) <= valueBytes) {
                        CopyDefault(c.attributes, t, j, values + at);
                    }
                    Write32(table + 4 + 4 * filled[t]++, at);
                }
            }
        }
    }
    // Taken once all defaults are in place and before any write can reach the new block.
    // RefreshAttributeValues restores from this copy without asking the materials again.
    mDefaultValues.assign(mValues, mValues + (mValues != nullptr ? valueBytes : 0));
    ResetLastModifiedFrame();
    node->SendNotification(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID, 0, nVXEvent::cNullEvent());
}

const std::vector<uint32_t>& cShapeRefNodeImpl::BindingMaterials(size_t index) {
    cShapeRefInfo& info = mShapeInfos[index];
    // The handles are fetched from the shape once and reused until ForgetBindingMaterials.
    // mShapeInfos and mShapes must therefore stay in step, with the same index naming the same
    // shape in both. Repeated handles are kept; the caller drops the duplicates.
    if (!info.bindingsKnown) {
        info.bindingMaterials.clear();
        for (cIShape::tSubsetBindingSequence bindings = mShapes[index]->SubsetBindings(nullptr); !bindings.AtEnd();
             bindings.Next()) {
            info.bindingMaterials.push_back(bindings.Current().materialHandle);
        }
        info.bindingsKnown = true;
    }
    return info.bindingMaterials;
}

void cShapeRefNodeImpl::ForgetBindingMaterials() {
    // Only marks the lists as out of date; they are read again at the next BindingMaterials call.
    // Call this before a rebuild when the shapes' bindings have changed, or the rebuild works from
    // the old handles.
    for (cShapeRefInfo& info : mShapeInfos) {
        info.bindingsKnown = false;
    }
}

void cShapeRefNodeImpl::RefreshAttributeValues(cIShapeRefNode* node) {
    // Puts the values back to their defaults and recomputes the bones inside the existing block.
    // Layout and addresses stay the same, so this suits only changes that leave the shapes,
    // materials and counts as they are. Written material values are discarded; morph weights and
    // the shape colour are kept.
    if (mBlock == nullptr) {
        return;
    }
    if (mValues != nullptr && mDefaultValues.size() == ValueSize()) {
        std::memcpy(mValues, mDefaultValues.data(), mDefaultValues.size());
    }
    if (BoneCount() > 0) {
        FillBoneTransforms(node);
    }
    ResetLastModifiedFrame();
    node->SendNotification(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID, 0, nVXEvent::cNullEvent());
}

void cShapeRefNodeImpl::FillBoneTransforms(const cIShapeRefNode* node) {
    // Needs a block with a bone section, which both callers ensure by checking for a bone count
    // above 0.
    const uint32_t bones = BoneCount();
    tTransform* transforms = BoneTransforms();
    const cICompositionTreeNode* root = nKJSceneGraph::BoneNamespaceRoot(static_cast<const cICompositionTreeNode*>(node));
    if (root != nullptr) {
        const tTransform global = root->GlobalTransform();
        // Fills each slot with the root's global transform first, so a bone that the accumulation
        // does not write keeps the root's placement.
        std::fill(transforms, transforms + bones, global);
        nKJSceneGraph::AccumulateBoneNamespaceTransforms(transforms, bones, root, global);
    } else {
        std::fill(transforms, transforms + bones, tTransform());
    }
}

// ---- Attribute operations ----------------------------------------------------------------------------------------

// The body class of each material-float type.
template <int N> struct tMaterialFloatBody;
template <> struct tMaterialFloatBody<1> { using tBody = nVXEvent::cScalarEventFloat; };
template <> struct tMaterialFloatBody<2> { using tBody = nVXEvent::cVector2fEvent; };
template <> struct tMaterialFloatBody<3> { using tBody = nVXEvent::cVector3fEvent; };
template <> struct tMaterialFloatBody<4> { using tBody = nVXEvent::cVector4fEvent; };

template <int N>
void cShapeRefNodeImpl::WriteMaterialFloats(uint32_t index, const nVXEvent::cIEventHeader& body) {
    constexpr int t = N - 1;
    // This test comes first because the counts are 0 when there is no block; past it, mValues and
    // the type's table are known to exist.
    if (index >= mTypeCounts[t]) {
        return;
    }
    // A body of another type or size is ignored; settled: so is an index past the table. The body
    // class of the type is recognised by its dynamic type without asking the body.
    if (typeid(body) != typeid(typename tMaterialFloatBody<N>::tBody) &&
        (body.TypeID() != kTypeIDs[t] || body.MemberDataSize() != 4u * N)) {
        return;
    }
    // The type id names the body class (checked above), so the cast needs no second look.
    const float* value = UncheckedFloatsOf(body, t);
    float* slot = reinterpret_cast<float*>(mValues + mTypeEntries[t][index]);
    float largest = 0.0f;
    for (int k = 0; k < N; ++k) {
        largest = std::max(largest, std::fabs(slot[k] - value[k]));
    }
    // The largest change of any one component decides: going from (0.2, 0.5) to (0.2, 0.9) counts
    // as 0.4. A change within the tolerance does not reset the frame, but the new value is stored
    // all the same.
    if (largest > kMaterialValueTolerance) {
        ResetLastModifiedFrame();
    }
    std::memcpy(slot, value, 4u * N);
}

void cShapeRefNodeImpl::ImplWriteAttribute(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                                           const nVXEvent::cIEventHeader& body) {
    switch (attribute) {
    case kMaterialFloatIDs[0]:
        WriteMaterialFloats<1>(index, body);
        return;
    case kMaterialFloatIDs[1]:
        WriteMaterialFloats<2>(index, body);
        return;
    case kMaterialFloatIDs[2]:
        WriteMaterialFloats<3>(index, body);
        return;
    case kMaterialFloatIDs[3]:
        WriteMaterialFloats<4>(index, body);
        return;
    default:
        break;
    }
    if (attribute == kMorphWeightID) {
        const float* value = FloatsOf(body, 0);
        // Indices are checked against the saturated channel count, so parked weights cannot be
        // written from outside.
        if (value == nullptr || index >= mMorphChannelCount) {
            return;
        }
        ResetLastModifiedFrame();
        mMorphWeights[index] = *value;
        // One weight above the threshold is enough to set the flag. Otherwise the other weights
        // must be looked at, since this may have been the last one that kept it set. A weight
        // exactly at the threshold also goes that way, and UpdateMorphFlag counts it.
        if (std::fabs(*value) > kNegligibleWeight) {
            mGeomDisplayListFlags |= kMorphWeightsFlag;
        } else {
            UpdateMorphFlag();
        }
        return;
    }
    if (attribute == kShapeColorID) {
        const float* value = FloatsOf(body, 3);
        if (value == nullptr || index != 0) {
            return;
        }
        uint8_t colour[4];
        for (int k = 0; k < 4; ++k) {
            // Scales by 256 and then clamps to a byte: 0.25 becomes 64, 0.5 becomes 128, 1.0
            // becomes 256 and is cut to 255. Negative components become 0.
            const float scaled = std::nearbyint(256.0f * value[k]);
            colour[k] = static_cast<uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
        }
        // Compared as bytes, so a change too small to alter the stored colour does not reset the
        // frame.
        if (std::memcmp(colour, mShapeColor, sizeof(colour)) != 0) {
            ResetLastModifiedFrame();
        }
        std::memcpy(mShapeColor, colour, sizeof(colour));
        return;
    }
    cTransformNodeImpl::ImplWriteAttribute(node, attribute, index, body);
}

void cShapeRefNodeImpl::ImplReadAttribute(const cIShapeRefNode*, nVXEvent::cIEventHeader* body, uint32_t attribute,
                                          uint32_t index) const {
    if (body == nullptr) {
        return;
    }
    const int type = MaterialFloatType(attribute);
    if (type >= 0) {
        float* out = FloatsOf(*body, type);
        // A body of the wrong type is left as it was, whereas a right one with an index out of
        // range is filled with zeros. The same holds for the morph weight and the shape colour
        // below.
        if (out == nullptr) {
            return;
        }
        const float* slot = ValueSlot(static_cast<uint32_t>(type), index);
        for (int k = 0; k <= type; ++k) {
            out[k] = slot != nullptr ? slot[k] : 0.0f;
        }
        return;
    }
    if (attribute == kMorphWeightID) {
        if (float* out = FloatsOf(*body, 0)) {
            *out = index < mMorphChannelCount ? mMorphWeights[index] : 0.0f;
        }
        return;
    }
    if (attribute == kShapeColorID) {
        if (float* out = FloatsOf(*body, 3)) {
            for (int k = 0; k < 4; ++k) {
                out[k] = index == 0 ? static_cast<float>(mShapeColor[k]) / 255.0f : 0.0f;
            }
        }
        return;
    }
    cTransformNodeImpl::ImplReadAttribute(body, attribute, index);
}

nVXEvent::cAttributeInfo cShapeRefNodeImpl::ImplAttributeInfo(const cIShapeRefNode*, uint32_t attribute) const {
    const nVXEvent::tAttributeMap& map = cIShapeRefNode::cAttributes::Map();
    const auto found = map.find(attribute);
    if (found == map.end()) {
        return nVXEvent::cAttributeInfo();
    }
    nVXEvent::cAttributeInfo info = found->second;
    if (attribute == kMorphWeightID) {
        // The map is shared by all nodes, so the node's own count goes into the copy. Without a
        // block the material floats keep the count given in the map.
        info.count = mMorphChannelCount;
    } else if (const int type = MaterialFloatType(attribute); type >= 0 && mBlock != nullptr) {
        info.count = TypeCount(static_cast<uint32_t>(type));
    }
    return info;
}

cICompositionTreeNode::tArrayAttributeNameSequence
cShapeRefNodeImpl::ImplArrayAttributeNames(const cIShapeRefNode*, uint32_t attribute) const {
    const int type = MaterialFloatType(attribute);
    // Only the attributes this class stores itself are named here; the rest go to the composition
    // tree node.
    if (attribute != kMorphWeightID && attribute != kShapeColorID && type < 0) {
        return cCompositionTreeNodeImpl::ImplArrayAttributeNames(attribute);
    }
    cKJAutoRefCount<cShapeRefAttributeNameIterator::tTable> table(new cShapeRefAttributeNameIterator::tTable());
    if (attribute == kMorphWeightID) {
        // Walks shapes and targets in the same order as RecreateMorphChannelNameAndWeightArrays,
        // so name i belongs to weight i. Parked channels are not listed.
        for (const cIShape* shape : mShapes) {
            const uint32_t targets = shape->Info().numMorphTargets;
            for (uint32_t j = 0; j < targets; ++j) {
                const cIShape::tMorphTargetName name = shape->MorphTargetChannelName(j);
                table->Append(name.first, name.second);
            }
        }
    } else if (attribute == kShapeColorID) {
        table->Append("shapeRefGroup", "shapeColor");
    } else {
        // Per call (settled here): the materials already named.
        std::vector<const cIMaterialAttributes*> named;
        cIMaterialManager* manager = nKJSceneGraph::MaterialManager();
        const uint32_t typeID = kTypeIDs[type];
        for (const cIShape* shape : mShapes) {
            for (cIShape::tSubsetBindingSequence bindings = shape->SubsetBindings(nullptr); !bindings.AtEnd();
                 bindings.Next()) {
                const cIMaterialAttributes* attributes =
                    OverridableAttributes(manager, bindings.Current().materialHandle);
                // Each attributes object is named once and in binding order, as when the values
                // are collected. That keeps name j in line with entry j of the type's table, so a
                // change to one walk needs the same change in the other.
                if (attributes == nullptr || attributes->NumMaterialAttributes(typeID) == 0 ||
                    std::find(named.begin(), named.end(), attributes) != named.end()) {
                    continue;
                }
                named.push_back(attributes);
                for (uint32_t j = 0; j < attributes->NumMaterialAttributes(typeID); ++j) {
                    table->Append(attributes->Name(), attributes->MaterialAttributeInfo(j, typeID).name);
                }
            }
        }
    }
    // Taken after the last append, because growing the entries could move them. An empty table
    // gives two equal positions, and so an empty sequence.
    const cArrayAttributeEntryName* begin = table->entries.data();
    const cArrayAttributeEntryName* end = begin + table->entries.size();
    return cICompositionTreeNode::tArrayAttributeNameSequence(new cShapeRefAttributeNameIterator(table, begin),
                                                              new cShapeRefAttributeNameIterator(table, end));
}

} // namespace nVXSceneGraph
