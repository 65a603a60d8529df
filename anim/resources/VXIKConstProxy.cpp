/*
 * Presents packed records of a compact animation as read-only IK chains and targets. Numbers are
 * read from the record on each call, while the four-byte names are copied out once at
 * construction. Records refer to other objects by index, so a target finds its chain through the
 * resource and the animation target, while a chain reaches its targets through an array given to
 * it. For shared channels and required targets, a chain checks its own hashes first and then asks
 * its targets in turn.
 */
#include "anim/resources/VXIKConstProxy.h"

#include <cstring>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXCompactKeys.h"

namespace nVXSceneDBAnim {

namespace {

constexpr uint32_t kBoneTranslation = 0xFB5B3383;
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr uint32_t kIKWeight = 0xE9C7F1AD;
constexpr uint32_t kIKContact = 0xE9C7F1A6;

constexpr uint32_t kChainTargetIndexOffset = 8;
constexpr uint32_t kChainTargetCountOffset = 10;
// Listed one by one because the spacing is uneven: most steps are 5 bytes, but 17 to 26 is 9 and
// 51 to 61 is 10.
constexpr uint32_t kChainNameOffsets[9] = {12, 17, 26, 31, 36, 41, 46, 51, 61};
constexpr uint32_t kTargetTargetIndexOffset = 8;
constexpr uint32_t kTargetChainIndexOffset = 10;
constexpr uint32_t kTargetTypeOffset = 12;
constexpr uint32_t kTargetNameOffsets[6] = {13, 18, 23, 28, 33, 38};

// The editable classes' type ids and versions.
constexpr uint32_t kChainTypeID = 0x7D55B13E;
constexpr uint32_t kChainVersion = 8;
constexpr uint32_t kTargetTypeID = 0xEB2A8E03;
constexpr uint32_t kTargetVersion = 2;

// The four stored bytes need not hold a terminator, so one is added; the bytes 'a', 'b', 0, 0 read
// as "ab".
void CopyName(const uint8_t* record, uint32_t offset, char (&name)[5]) {
    std::memcpy(name, record + offset, 4);
    name[4] = '\0';
}

} // namespace

cIKTargetConstProxy::cIKTargetConstProxy(const uint8_t* record, cIAnimResource* resource)
    : mRecord(record), mResource(resource) {
    for (uint32_t i = 0; i < 6; ++i) {
        CopyName(record, kTargetNameOffsets[i], mNames[i]);
    }
}

// Takes no reference, as the owning resource decides how long the proxy lives. Each branch casts
// to a matching base because the bases can lie at different addresses.
bool cIKTargetConstProxy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIIKTarget::kIID) {
        *out = static_cast<cIIKTarget*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID || iid == cIVXPersistSerializableReferent::kIID) {
        *out = static_cast<cIVXPersistSerializableReferent*>(this);
    } else {
        return false;
    }
    return true;
}

cVXPersistTypeInfo cIKTargetConstProxy::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cIKTargetConstProxy")), kTargetTypeID, kTargetVersion};
}

cIVXPersistResource2* cIKTargetConstProxy::Resource() {
    if (mResource == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIVXPersistResource2> resource;
    if (!mResource->QueryInterface(cIVXPersistResource2::kIID, resource.AsPPVoidParam())) {
        return nullptr;
    }
    return resource; // Borrowed: the resource owns this proxy.
}

// Follows two stored indices on each call: with 2 at offset 8 and 1 at offset 10, the result is
// chain 1 of animation target 2. Null when the resource or the animation target is missing.
cIIKChain* cIKTargetConstProxy::IKChain() const {
    if (mResource == nullptr) {
        return nullptr;
    }
    cIAnimTarget* target = mResource->AnimTarget(nCompactKeys::LoadU16(mRecord + kTargetTargetIndexOffset));
    return target == nullptr ? nullptr
                             : target->IKChain(nCompactKeys::LoadU16(mRecord + kTargetChainIndexOffset));
}

cIIKTarget::tTargetType cIKTargetConstProxy::TargetType() const {
    return static_cast<tTargetType>(mRecord[kTargetTypeOffset]);
}

uint32_t cIKTargetConstProxy::Hash(uint32_t offset) const {
    return nCompactKeys::LoadU32(mRecord + offset);
}

// Both the attribute and its hash must match: the translation hash asked with the orientation
// attribute gives false unless it also equals a rotation hash.
bool cIKTargetConstProxy::UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const {
    return (attributeGUID == kBoneOrientation &&
            (hashID == RotationHashID() || hashID == RotationHashID2())) ||
           (attributeGUID == kBoneTranslation && hashID == TranslationHashID()) ||
           (attributeGUID == kIKContact && hashID == ContactHashID());
}

bool cIKTargetConstProxy::UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const {
    return TargetType() == kNone && hashID == TranslationHashID();
}

// The target array is kept by pointer, not copied, so it must outlive the chain. A null array
// counts as no targets.
cIKChainConstProxy::cIKChainConstProxy(const uint8_t* record, cIAnimResource* resource,
                                       cIKTargetConstProxy* const* targets, cIIKStrategy* strategy)
    : mRecord(record), mResource(resource), mTargets(targets), mStrategy(strategy) {
    for (uint32_t i = 0; i < 9; ++i) {
        CopyName(record, kChainNameOffsets[i], mNames[i]);
    }
}

bool cIKChainConstProxy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIIKChain::kIID) {
        *out = static_cast<cIIKChain*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID) {
        *out = static_cast<cIVXPersistSerializable2*>(this);
    } else {
        return false;
    }
    return true;
}

cVXPersistTypeInfo cIKChainConstProxy::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cIKChainConstProxy")), kChainTypeID, kChainVersion};
}

cIVXUnknown* cIKChainConstProxy::Resource() const {
    return mResource;
}

cIAnimTarget* cIKChainConstProxy::AnimTarget() const {
    return mResource == nullptr
               ? nullptr
               : mResource->AnimTarget(nCompactKeys::LoadU16(mRecord + kChainTargetIndexOffset));
}

uint32_t cIKChainConstProxy::Hash(uint32_t offset) const {
    return nCompactKeys::LoadU32(mRecord + offset);
}

// The bound for every loop over the targets below. Nothing compares it with the array, which must
// hold at least this many non-null entries.
uint32_t cIKChainConstProxy::NumIKTargets() const {
    return mTargets == nullptr ? 0u : nCompactKeys::LoadU16(mRecord + kChainTargetCountOffset);
}

cIIKTarget* cIKChainConstProxy::IKTarget(uint32_t index) const {
    return index < NumIKTargets() ? mTargets[index] : nullptr;
}

int32_t cIKChainConstProxy::IndexOfIKTarget(const cIIKTarget* target) const {
    for (uint32_t i = 0; i < NumIKTargets(); ++i) {
        if (static_cast<const cIIKTarget*>(mTargets[i]) == target) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A twist vector bone needs an object node by itself, so this can be true for a chain with no
// targets.
bool cIKChainConstProxy::DoesIKRequireTarget(cIIKTarget::tTargetType type) const {
    if (type == cIIKTarget::kObjectNode && TwistVectorBoneHashID() != 0) {
        return true;
    }
    for (uint32_t i = 0; i < NumIKTargets(); ++i) {
        if (mTargets[i]->TargetType() == type) {
            return true;
        }
    }
    return false;
}

// IK weight is settled by the chain alone, as targets do not match it; a translation hash may
// match the chain's twist vector or a target.
bool cIKChainConstProxy::UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const {
    if ((attributeGUID == kBoneTranslation && hashID == TwistVectorHashID()) ||
        (attributeGUID == kIKWeight && hashID == IKWeightHashID())) {
        return true;
    }
    for (uint32_t i = 0; i < NumIKTargets(); ++i) {
        if (mTargets[i]->UsesSharedChannel(hashID, attributeGUID)) {
            return true;
        }
    }
    return false;
}

// A bone hash of 0 means the twist vector has no bone. With bone hash 7 the chain's own test
// fails, yet a kNone target with the same translation hash still gives true.
bool cIKChainConstProxy::UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const {
    if (TwistVectorBoneHashID() == 0 && hashID == TwistVectorHashID()) {
        return true;
    }
    for (uint32_t i = 0; i < NumIKTargets(); ++i) {
        if (mTargets[i]->UsesTranslationSharedChannelWithoutIKTargetBone(hashID)) {
            return true;
        }
    }
    return false;
}

// Gives 0 both for no strategy and for one without the persist interface. The holder keeps the
// interface referenced until the id is read.
uint32_t cIKChainConstProxy::StrategyClassID() const {
    cKJAutoRefCount<cIVXPersistSerializable2> persisted;
    if (mStrategy == nullptr ||
        !mStrategy->QueryInterface(cIVXPersistSerializable2::kIID, persisted.AsPPVoidParam())) {
        return 0;
    }
    return persisted->TypeInfo().typeId;
}

} // namespace nVXSceneDBAnim
