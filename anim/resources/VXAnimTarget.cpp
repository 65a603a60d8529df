/*
 * Implements the two forms of an animation target: an editable one that holds reference-counted
 * channels and chains in vectors, and a read-only one that looks through a bound record and
 * borrowed pointer arrays. Both forward their searches and kinematics queries to the same free
 * functions, which use just the interface's counts and indexed accessors. The editable form sets a
 * child's back pointer as it is added and clears it on removal, and reading a stored target goes
 * through the same add methods. The read-only form needs Bind first; until then its counts are 0
 * and the scans find nothing.
 */
#include "anim/resources/VXAnimTarget.h"

#include <cstring>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXEventKey.h"
#include "anim/resources/internal/VXAnimNameCompare.h"

namespace nVXSceneDBAnim {

namespace {

// The lookups, shared by both target forms through the interface.
const cISharedChannel* ChannelByName(const cIAnimTarget& target, const char* name, uint32_t attributeGUID) {
    for (uint32_t i = 0; i < target.NumSharedChannels(); ++i) {
        const cISharedChannel* channel = target.SharedChannel(i);
        // Both keys are needed, since channels of different attributes may share a name. The
        // integer test comes first, so names are compared just for channels of the wanted
        // attribute.
        if (channel->AttributeGUID() == attributeGUID && EqualNoCase(channel->Name(), name)) {
            return channel;
        }
    }
    return nullptr;
}

// Compares numbers alone, so two names that hash alike cannot be told apart here; the lower index
// is returned.
const cISharedChannel* ChannelByHashID(const cIAnimTarget& target, uint32_t hashID, uint32_t attributeGUID) {
    for (uint32_t i = 0; i < target.NumSharedChannels(); ++i) {
        const cISharedChannel* channel = target.SharedChannel(i);
        if (channel->HashID() == hashID && channel->AttributeGUID() == attributeGUID) {
            return channel;
        }
    }
    return nullptr;
}

// Compares addresses, not contents: a channel with the same name and attribute held by another
// target gives -1.
int32_t IndexOfChannel(const cIAnimTarget& target, const cISharedChannel* channel) {
    for (uint32_t i = 0; i < target.NumSharedChannels(); ++i) {
        if (target.SharedChannel(i) == channel) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Chains have no second key, so of two chains with equal names the later one can be reached only
// by index or by a differing hash.
const cIIKChain* ChainByName(const cIAnimTarget& target, const char* name) {
    for (uint32_t i = 0; i < target.NumIKChains(); ++i) {
        const cIIKChain* chain = target.IKChain(i);
        if (EqualNoCase(chain->Name(), name)) {
            return chain;
        }
    }
    return nullptr;
}

const cIIKChain* ChainByHashID(const cIAnimTarget& target, uint32_t hashID) {
    for (uint32_t i = 0; i < target.NumIKChains(); ++i) {
        const cIIKChain* chain = target.IKChain(i);
        if (chain->NameHashID() == hashID) {
            return chain;
        }
    }
    return nullptr;
}

int32_t IndexOfChain(const cIAnimTarget& target, const cIIKChain* chain) {
    for (uint32_t i = 0; i < target.NumIKChains(); ++i) {
        if (target.IKChain(i) == chain) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A channel is forward kinematics when no chain claims its hash and attribute together, so without
// chains the answer is true. With three chains of which the second uses the channel, the scan ends
// at i = 1 with false. The index must be below the channel count, because the channel is called
// unchecked.
bool IsForwardKinematics(const cIAnimTarget& target, uint32_t index) {
    const cISharedChannel* channel = target.SharedChannel(index);
    for (uint32_t i = 0; i < target.NumIKChains(); ++i) {
        if (target.IKChain(i)->UsesSharedChannel(channel->HashID(), channel->AttributeGUID())) {
            return false;
        }
    }
    return true;
}

bool UsesTranslationWithoutBone(const cIAnimTarget& target, uint32_t index) {
    // Only the hash is handed to the chains, so channels that share a hash get the same answer
    // whatever their attribute.
    const uint32_t hashID = target.SharedChannel(index)->HashID();
    for (uint32_t i = 0; i < target.NumIKChains(); ++i) {
        if (target.IKChain(i)->UsesTranslationSharedChannelWithoutIKTargetBone(hashID)) {
            return true;
        }
    }
    return false;
}

// One chain needing the type is enough; a target without chains requires nothing.
bool RequiresTarget(const cIAnimTarget& target, cIIKTarget::tTargetType type) {
    for (uint32_t i = 0; i < target.NumIKChains(); ++i) {
        if (target.IKChain(i)->DoesIKRequireTarget(type)) {
            return true;
        }
    }
    return false;
}

// The range is closed at both ends: 0, the type of a fresh editable target, and 7 both give false.
bool IsSkeletal(uint32_t animType) {
    return animType >= 1 && animType <= 6;
}

// The ids both forms accept. Each of them is answered with the same cIAnimTarget pointer, and for
// other ids the caller's pointer is left untouched.
bool AnswersTarget(uint32_t iid) {
    return iid == cIVXUnknown::kIID || iid == cIVXPersistSerializable2::kIID || iid == cIAnimTarget::kIID ||
           iid == cIVXPersistSerializableReferent::kIID;
}

// The mutable answers of lookups over objects the target holds as mutable.
template <class T> T* Mutable(const T* object) {
    // Lets the const and non-const lookups share one scan, which returns const pointers.
    return const_cast<T*>(object);
}

} // namespace

// Private, so outside code cannot delete a target or place one on the stack; its life ends through
// Release. The vectors then let go of their references.
cAnimTarget::~cAnimTarget() = default;

bool cAnimTarget::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || !AnswersTarget(iid)) {
        return false;
    }
    *out = static_cast<cIAnimTarget*>(this);
    // The reference belongs to the caller, who has to match it with a Release.
    AddRef();
    return true;
}

uint32_t cAnimTarget::Release() {
    // The new count is kept in a local because mCount no longer exists after the delete. It is a
    // plain integer, so references must not be changed from several threads at once.
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

cVXPersistTypeInfo cAnimTarget::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cAnimTarget")), kCLSID, kVersion};
}

cIVXPersistResource2* cAnimTarget::Resource() {
    return mAnimResource == nullptr ? nullptr : mAnimResource->Resource();
}

// The order is the stored format and must match ReadFrom. Two channels and one chain give type
// info, tag, anim type, 2, two references, 1, one reference. After a failed write the && chain
// skips the remaining ones, and the result is false.
bool cAnimTarget::WriteTo(cIVXPersistWriter* writer) const {
    bool written = writer->WriteTypeInfo(TypeInfo()) && writer->SWriteString(mTargetTag) &&
                   writer->SWriteUint32(mAnimType) && writer->SWriteUint32(NumSharedChannels());
    for (const cKJAutoRefCount<cISharedChannel>& channel : mSharedChannels) {
        written = written && writer->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(channel));
    }
    written = written && writer->SWriteUint32(NumIKChains());
    for (const cKJAutoRefCount<cIIKChain>& chain : mIKChains) {
        written = written && writer->SWriteObjectRef(static_cast<cIVXUnknown*>(chain));
    }
    return written;
}

bool cAnimTarget::ReadFrom(cIVXPersistReader* reader) {
    // Moves past the type info that WriteTo puts first; its result is not used, so the fields
    // below are read alike whatever version it names.
    reader->ReadTypeInfo();
    if (!reader->SReadString(mTargetTag)) {
        return false;
    }
    mAnimType = reader->SReadUint32();
    // The counts are outside data: walked, never reserved. A reference to nothing is skipped rather than
    // handed on, since the channel or chain would be called.
    const uint32_t channels = reader->SReadUint32();
    // The failure test bounds a false count: if it says 1000 and the third reference fails to
    // read, the loop ends before a fourth. It also keeps the loop from starting when reading the
    // count itself failed.
    for (uint32_t i = 0; i < channels && !ReadFailed(reader); ++i) {
        // A new holder for each pass starts empty, so a null after the read means nothing was
        // resolved. It drops its own reference at the end of the pass, while the vector entry
        // keeps the channel alive.
        cKJAutoRefCount<cISharedChannel> channel;
        reader->SReadObjectRef(cISharedChannel::kIID, channel.AsPPVoidParam());
        if (channel != nullptr) {
            AddSharedChannel(channel);
        }
    }
    // Stops before a chain count is taken from a failed reader. Channels added so far stay, so
    // after false the target may be partly filled.
    if (ReadFailed(reader)) {
        return false;
    }
    const uint32_t chains = reader->SReadUint32();
    for (uint32_t i = 0; i < chains && !ReadFailed(reader); ++i) {
        cKJAutoRefCount<cIIKChain> chain;
        reader->SReadObjectRef(cIIKChain::kIID, chain.AsPPVoidParam());
        if (chain != nullptr) {
            AddIKChain(chain);
        }
    }
    // The loop ends in the same way on failure as on completion, so the reader is asked once more,
    // which also covers the last reference.
    return !ReadFailed(reader);
}

void cAnimTarget::AddSharedChannel(cISharedChannel* channel) {
    // The reference is taken before the channel is called. Duplicates are not looked for: a
    // channel added twice takes two indices. Null is not accepted, as the next line calls the
    // channel.
    mSharedChannels.emplace_back(channel);
    channel->SetAnimTarget(this);
}

void cAnimTarget::RemoveSharedChannel(uint32_t index) {
    mSharedChannels[index]->SetAnimTarget(nullptr);
    // Later channels move down by one, so indices taken earlier go stale: after removing 1, the
    // former channel 2 answers to 1. The index must be below the count.
    mSharedChannels.erase(mSharedChannels.begin() + index);
}

void cAnimTarget::AddIKChain(cIIKChain* chain) {
    mIKChains.emplace_back(chain);
    chain->SetAnimTarget(this);
}

void cAnimTarget::RemoveIKChain(uint32_t index) {
    // Comes before the erase, which may drop the last reference and destroy the chain.
    mIKChains[index]->SetAnimTarget(nullptr);
    mIKChains.erase(mIKChains.begin() + index);
}

cISharedChannel* cAnimTarget::SharedChannelByNameAndAttributeGUID(const char* name, uint32_t attributeGUID) {
    return Mutable(ChannelByName(*this, name, attributeGUID));
}

cISharedChannel* cAnimTarget::SharedChannelByHashIDAndAttributeGUID(uint32_t hashID, uint32_t attributeGUID) {
    return Mutable(ChannelByHashID(*this, hashID, attributeGUID));
}

cIIKChain* cAnimTarget::IKChainByName(const char* name) {
    return Mutable(ChainByName(*this, name));
}

cIIKChain* cAnimTarget::IKChainByHashID(uint32_t hashID) {
    return Mutable(ChainByHashID(*this, hashID));
}

bool cAnimTarget::IsSkeletalAnimType() const {
    return IsSkeletal(mAnimType);
}

const cISharedChannel* cAnimTarget::SharedChannelByNameAndAttributeGUID(const char* name,
                                                                        uint32_t attributeGUID) const {
    return ChannelByName(*this, name, attributeGUID);
}

const cISharedChannel* cAnimTarget::SharedChannelByHashIDAndAttributeGUID(uint32_t hashID,
                                                                          uint32_t attributeGUID) const {
    return ChannelByHashID(*this, hashID, attributeGUID);
}

int32_t cAnimTarget::IndexOfSharedChannel(const cISharedChannel* channel) const {
    return IndexOfChannel(*this, channel);
}

bool cAnimTarget::IsSharedChannelForwardKinematics(uint32_t index) const {
    return IsForwardKinematics(*this, index);
}

bool cAnimTarget::UsesIKTranslationSharedChannelWithoutIKTargetBone(uint32_t index) const {
    return UsesTranslationWithoutBone(*this, index);
}

bool cAnimTarget::DoesIKRequireTarget(cIIKTarget::tTargetType type) const {
    return RequiresTarget(*this, type);
}

const cIIKChain* cAnimTarget::IKChainByName(const char* name) const {
    return ChainByName(*this, name);
}

const cIIKChain* cAnimTarget::IKChainByHashID(uint32_t hashID) const {
    return ChainByHashID(*this, hashID);
}

int32_t cAnimTarget::IndexOfIKChain(const cIIKChain* chain) const {
    return IndexOfChain(*this, chain);
}

namespace {

// Offsets of the 28-byte record.
constexpr uint32_t kAnimTypeOffset = 8;
// The anim type and channel count are two-byte fields, the chain count and form flag single bytes,
// so a record can announce at most 65535 channels and 255 chains.
constexpr uint32_t kChannelCountOffset = 10;
constexpr uint32_t kChainCountOffset = 12;
constexpr uint32_t kFormFlagOffset = 13;

uint16_t RecordWord(const uint8_t* record, uint32_t offset) {
    uint16_t value = 0;
    if (record != nullptr) {
        // Copied bytewise because the record may lie at an odd address, where reading through a
        // uint16_t pointer would be undefined. A null record leaves the value 0.
        std::memcpy(&value, record + offset, sizeof value);
    }
    return value;
}

uint8_t RecordByte(const uint8_t* record, uint32_t offset) {
    return record == nullptr ? 0 : record[offset];
}

} // namespace

// Stores the pointers without copying what they refer to. The owner is set separately and is not
// changed by binding.
void cAnimTargetConstProxy::Bind(const uint8_t* record, const char* tag, cISharedChannel* const* channels,
                                 cIIKChain* const* chains) {
    mRecord = record;
    // Keeps TargetTag from returning null, as the member's initial value does before binding.
    mTag = tag == nullptr ? "" : tag;
    mChannels = channels;
    mChains = chains;
}

// Any non-zero flag selects the packed size. The fourth record thus starts 72 bytes after the
// first when packed and 180 otherwise. An unbound proxy answers 60.
uint32_t cAnimTargetConstProxy::ChannelRecordStride() const {
    return RecordByte(mRecord, kFormFlagOffset) != 0 ? kPackedChannelRecordSize : kChannelRecordSize;
}

bool cAnimTargetConstProxy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || !AnswersTarget(iid)) {
        return false;
    }
    *out = static_cast<cIAnimTarget*>(this);
    // No reference is taken, since counting has no effect here: the pointer is good only while the
    // owning resource lives.
    return true;
}

cVXPersistTypeInfo cAnimTargetConstProxy::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cAnimTargetConstProxy")), kTypeID, kVersion};
}

cIVXPersistResource2* cAnimTargetConstProxy::Resource() {
    return mOwner == nullptr ? nullptr : mOwner->Resource();
}

cISharedChannel* cAnimTargetConstProxy::SharedChannelByNameAndAttributeGUID(const char* name,
                                                                            uint32_t attributeGUID) {
    return Mutable(ChannelByName(*this, name, attributeGUID));
}

cISharedChannel* cAnimTargetConstProxy::SharedChannelByHashIDAndAttributeGUID(uint32_t hashID,
                                                                              uint32_t attributeGUID) {
    return Mutable(ChannelByHashID(*this, hashID, attributeGUID));
}

cIIKChain* cAnimTargetConstProxy::IKChainByName(const char* name) {
    return Mutable(ChainByName(*this, name));
}

cIIKChain* cAnimTargetConstProxy::IKChainByHashID(uint32_t hashID) {
    return Mutable(ChainByHashID(*this, hashID));
}

uint32_t cAnimTargetConstProxy::AnimType() const {
    return RecordWord(mRecord, kAnimTypeOffset);
}

bool cAnimTargetConstProxy::IsSkeletalAnimType() const {
    return IsSkeletal(AnimType());
}

const cISharedChannel*
cAnimTargetConstProxy::SharedChannelByNameAndAttributeGUID(const char* name, uint32_t attributeGUID) const {
    return ChannelByName(*this, name, attributeGUID);
}

const cISharedChannel*
cAnimTargetConstProxy::SharedChannelByHashIDAndAttributeGUID(uint32_t hashID, uint32_t attributeGUID) const {
    return ChannelByHashID(*this, hashID, attributeGUID);
}

int32_t cAnimTargetConstProxy::IndexOfSharedChannel(const cISharedChannel* channel) const {
    return IndexOfChannel(*this, channel);
}

uint32_t cAnimTargetConstProxy::NumSharedChannels() const {
    // A missing array counts as no channels whatever the record says, so the shared scans never
    // index a null array.
    return mChannels == nullptr ? 0 : RecordWord(mRecord, kChannelCountOffset);
}

bool cAnimTargetConstProxy::IsSharedChannelForwardKinematics(uint32_t index) const {
    return IsForwardKinematics(*this, index);
}

bool cAnimTargetConstProxy::UsesIKTranslationSharedChannelWithoutIKTargetBone(uint32_t index) const {
    return UsesTranslationWithoutBone(*this, index);
}

bool cAnimTargetConstProxy::DoesIKRequireTarget(cIIKTarget::tTargetType type) const {
    return RequiresTarget(*this, type);
}

const cIIKChain* cAnimTargetConstProxy::IKChainByName(const char* name) const {
    return ChainByName(*this, name);
}

const cIIKChain* cAnimTargetConstProxy::IKChainByHashID(uint32_t hashID) const {
    return ChainByHashID(*this, hashID);
}

int32_t cAnimTargetConstProxy::IndexOfIKChain(const cIIKChain* chain) const {
    return IndexOfChain(*this, chain);
}

uint32_t cAnimTargetConstProxy::NumIKChains() const {
    // Guards the chain array in the same way, with a one-byte count.
    return mChains == nullptr ? 0 : RecordByte(mRecord, kChainCountOffset);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimTarget() {
    // The new target starts with a count of 0, so the caller has to take the first reference; the
    // Release that matches it deletes the object.
    return static_cast<nVXSceneDBAnim::cIAnimTarget*>(new nVXSceneDBAnim::cAnimTarget());
}

// The same id that TypeInfo reports for the editable form.
uint32_t VXCOM_nVXSceneDBAnim_cAnimTargetCLSID() {
    return nVXSceneDBAnim::cAnimTarget::kCLSID;
}
