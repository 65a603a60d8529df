/*
 * Holds the editable description of an IK chain and its targets, and moves both to and from a
 * persistence stream. Names and hash ids are kept side by side: a name setter recomputes the ids,
 * while a hash-id setter overwrites the name with raw bytes. The chain holds counted references to
 * its targets and each target points back without one, so adding, removing and destroying must
 * keep that back pointer in step. Channel queries start at the chain, which checks its own
 * channels and then asks each target in turn.
 */
#include "anim/runtime/VXIKChain.h"

#include <cstring>

#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXEventKey.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace nVXSceneDBAnim {

namespace {

// Attribute ids that go with a channel's hash id in the UsesSharedChannel queries. Both must
// match: a target's translation hash id asked for with the orientation attribute is no match,
// unless a rotation channel has the same hash id.
constexpr uint32_t kBoneTranslation = 0xFB5B3383;
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr uint32_t kIKContact = 0xE9C7F1A6;
constexpr uint32_t kIKWeight = 0xE9C7F1AD;

// The name and its hash id.
void SetNamed(const char* text, cKJString& name, uint32_t& hashID) {
    // A null text is stored as the empty name, and the id is computed from the stored copy, so
    // name and id agree.
    name.FromChar(text == nullptr ? "" : text);
    hashID = nKJSceneDBAnim::ComputeHashID(name.ToChar());
}

// The name, its mirror and both hash ids.
void SetMirrored(const char* text, cKJString& name, cKJString& mirror, uint32_t& hashID,
                 uint32_t& mirrorHashID) {
    SetNamed(text, name, hashID);
    // The mirror is built from the stored name, so a null text has already become the empty string
    // here.
    nKJSceneDBAnim::ComputeMirrorName(name.ToChar(), mirror);
    mirrorHashID = nKJSceneDBAnim::ComputeHashID(mirror.ToChar());
}

// The hash id, and as name its four bytes in host order.
void SetHashed(uint32_t value, cKJString& name, uint32_t& hashID) {
    char bytes[4];
    // With the low byte first in memory, 0x64636261 becomes the name "abcd". The length is passed
    // explicitly because the four bytes have no terminator, and the id is stored as given and not
    // computed from this name.
    std::memcpy(bytes, &value, sizeof bytes);
    name.FromChar(bytes, 4);
    hashID = value;
}

bool ReadString(cIVXPersistReader* reader, cKJString& text) {
    // Emptied first, so that text from before the read does not remain if the reader leaves the
    // string alone.
    text.FromChar("");
    return reader->SReadString(text);
}

} // namespace

// cIKTarget

bool cIKTarget::QueryInterface(uint32_t iid, void** out) {
    // An unknown id or a null out returns false before anything is written or counted; a
    // successful query adds one reference, which the caller has to release.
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
    AddRef();
    return true;
}

// The count starts at 0, so a holder must call AddRef before its Release. A Release on a count of
// 0 would wrap to 0xFFFFFFFF and delete nothing.
uint32_t cIKTarget::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

cVXPersistTypeInfo cIKTarget::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cIKTarget")), kCLSID, kVersion};
}

// The order of the fields is the stream format and must stay the same as in ReadFrom. The first
// write that fails ends the sequence. The mirror bone name is left out because ReadFrom derives it
// again, and the chain is left out because the chain sets itself when it adds the target.
bool cIKTarget::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && writer->SWriteSint32(static_cast<int32_t>(mTargetType)) &&
           writer->SWriteString(mBoneName) && writer->SWriteString(mRotationName) &&
           writer->SWriteString(mRotationName2) && writer->SWriteString(mTranslationName) &&
           writer->SWriteString(mContactName) && writer->SWriteUint32(mBoneHashID) &&
           writer->SWriteUint32(mMirrorBoneHashID) && writer->SWriteUint32(mRotationHashID) &&
           writer->SWriteUint32(mRotationHashID2) && writer->SWriteUint32(mTranslationHashID) &&
           writer->SWriteUint32(mContactHashID);
}

bool cIKTarget::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    mTargetType = static_cast<tTargetType>(reader->SReadSint32());
    bool read = !ReadFailed(reader) && ReadString(reader, mBoneName);
    // Computed from whatever name is now stored, even after a failed read, so name and mirror stay
    // a pair.
    nKJSceneDBAnim::ComputeMirrorName(mBoneName.ToChar(), mBoneNameMirror);
    read = read && ReadString(reader, mRotationName) && ReadString(reader, mRotationName2) &&
           ReadString(reader, mTranslationName) && ReadString(reader, mContactName);
    // The ids are read without a check after each one; the ReadFailed call at the end covers them
    // all. On failure the fields read so far keep their new values, so a target whose read
    // returned false is partly overwritten.
    mBoneHashID = reader->SReadUint32();
    mMirrorBoneHashID = reader->SReadUint32();
    mRotationHashID = reader->SReadUint32();
    mRotationHashID2 = reader->SReadUint32();
    mTranslationHashID = reader->SReadUint32();
    mContactHashID = reader->SReadUint32();
    return read && !ReadFailed(reader);
}

cIVXPersistResource2* cIKTarget::Resource() {
    cKJAutoRefCount<cIVXPersistSerializableReferent> chain;
    // The chain is known here only as cIIKChain, which is why its persistence side has to be
    // queried. The counted pointer gives that extra reference back on return.
    if (mChain == nullptr ||
        !mChain->QueryInterface(cIVXPersistSerializableReferent::kIID, chain.AsPPVoidParam())) {
        return nullptr;
    }
    return chain->Resource();
}

void cIKTarget::SetBoneName(const char* name) {
    SetMirrored(name, mBoneName, mBoneNameMirror, mBoneHashID, mMirrorBoneHashID);
}

void cIKTarget::SetRotationName(const char* name) {
    SetNamed(name, mRotationName, mRotationHashID);
}

void cIKTarget::SetRotationName2(const char* name) {
    SetNamed(name, mRotationName2, mRotationHashID2);
}

void cIKTarget::SetTranslationName(const char* name) {
    SetNamed(name, mTranslationName, mTranslationHashID);
}

void cIKTarget::SetContactName(const char* name) {
    SetNamed(name, mContactName, mContactHashID);
}

// The hash id and the attribute must belong to the same channel. Either of the two rotation ids
// satisfies the orientation attribute; the bone's own hash id plays no part.
bool cIKTarget::UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const {
    return (attributeGUID == kBoneOrientation && (hashID == mRotationHashID || hashID == mRotationHashID2)) ||
           (attributeGUID == kBoneTranslation && hashID == mTranslationHashID) ||
           (attributeGUID == kIKContact && hashID == mContactHashID);
}

bool cIKTarget::UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const {
    // A target of any type other than kNone has something its goal is relative to, so its
    // translation channel does not count here.
    return mTargetType == kNone && hashID == mTranslationHashID;
}

// cIKChain

cIKChain::~cIKChain() {
    mAnimTarget = nullptr;
    mStrategy = nullptr;
    // Going through RemoveIKTarget clears each back pointer; a target still held elsewhere would
    // otherwise keep pointing at the destroyed chain. Index 0 stays valid until the list is empty,
    // because each removal moves the rest down.
    while (!mTargets.empty()) {
        RemoveIKTarget(0);
    }
}

bool cIKChain::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIIKChain::kIID) {
        *out = static_cast<cIIKChain*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID || iid == cIVXPersistSerializableReferent::kIID) {
        *out = static_cast<cIVXPersistSerializableReferent*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

// Deleting here runs the private destructor, so a chain has to live on the heap and end through
// its last Release.
uint32_t cIKChain::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

cVXPersistTypeInfo cIKChain::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cIKChain")), kCLSID, kVersion};
}

bool cIKChain::WriteTo(cIVXPersistWriter* writer) const {
    cKJAutoRefCount<cIVXPersistSerializable2> strategy;
    // Without a strategy the local pointer stays null, and the null object is written in its place
    // so that the fields after it keep their position.
    if (mStrategy != nullptr) {
        mStrategy->QueryInterface(cIVXPersistSerializable2::kIID, strategy.AsPPVoidParam());
    }
    // The chain's own name hash ids, the mirror names and the mirror ids of the begin and end
    // bones are not written, since ReadFrom recomputes them. The mirror id of the twist-vector
    // bone is written, as the chain keeps no mirror name for it.
    bool written = writer->WriteTypeInfo(TypeInfo()) && writer->SWriteObject(strategy) &&
                   writer->SWriteString(mName) && writer->SWriteString(mBeginBoneName) &&
                   writer->SWriteString(mEndBoneName) && writer->SWriteString(mTwistVectorName) &&
                   writer->SWriteString(mTwistVectorBoneName) && writer->SWriteString(mIKWeightName) &&
                   writer->SWriteUint32(mBeginBoneHashID) && writer->SWriteUint32(mEndBoneHashID) &&
                   writer->SWriteUint32(mTwistVectorHashID) && writer->SWriteUint32(mTwistVectorBoneHashID) &&
                   writer->SWriteUint32(mTwistVectorMirrorBoneHashID) &&
                   writer->SWriteUint32(mIKWeightHashID) && writer->SWriteUint32(NumIKTargets());
    // The targets follow their count as references, in list order. After a failed write the loop
    // still runs but writes nothing more.
    for (const cKJAutoRefCount<cIIKTarget>& target : mTargets) {
        cKJAutoRefCount<cIVXPersistSerializableReferent> referent;
        target->QueryInterface(cIVXPersistSerializableReferent::kIID, referent.AsPPVoidParam());
        written = written && writer->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(referent));
    }
    return written;
}

bool cIKChain::ReadFrom(cIVXPersistReader* reader) {
    // The version decides below whether the twist-vector bone's name and ids are in the stream.
    const uint32_t version = reader->ReadTypeInfo().version;
    // A chain without a strategy stores the null object, which reads as no object.
    mStrategy = nullptr;
    cKJAutoRefCount<cIIKStrategy> strategy;
    reader->SReadObject(cIIKStrategy::kIID, strategy.AsPPVoidParam());
    mStrategy = strategy;
    bool read = !ReadFailed(reader) && ReadString(reader, mName);
    // Each mirror is derived right after its name. Once a read has failed, the later strings are
    // not read and keep their old values.
    nKJSceneDBAnim::ComputeMirrorName(mName.ToChar(), mNameMirror);
    read = read && ReadString(reader, mBeginBoneName);
    nKJSceneDBAnim::ComputeMirrorName(mBeginBoneName.ToChar(), mBeginBoneNameMirror);
    read = read && ReadString(reader, mEndBoneName);
    nKJSceneDBAnim::ComputeMirrorName(mEndBoneName.ToChar(), mEndBoneNameMirror);
    read = read && ReadString(reader, mTwistVectorName);
    // A version 7 stream has no such string; reading one would consume the IK weight name instead.
    // The bone's name and ids then keep what the chain held before, which is empty and 0 on a new
    // chain.
    if (version > 7) {
        read = read && ReadString(reader, mTwistVectorBoneName);
    }
    read = read && ReadString(reader, mIKWeightName);
    // Returning here leaves the hash ids and the targets as they were, though the strategy and
    // some names may already be replaced.
    if (!read) {
        return false;
    }
    // These two ids are not in the stream, so they are computed from the name just read and its
    // mirror.
    mNameHashID = nKJSceneDBAnim::ComputeHashID(mName.ToChar());
    mNameMirrorHashID = nKJSceneDBAnim::ComputeHashID(mNameMirror.ToChar());
    mBeginBoneHashID = reader->SReadUint32();
    mEndBoneHashID = reader->SReadUint32();
    // The begin and end ids come from the stream, but their mirror ids have to be computed from
    // the mirror names.
    mBeginBoneMirrorHashID = nKJSceneDBAnim::ComputeHashID(mBeginBoneNameMirror.ToChar());
    mEndBoneMirrorHashID = nKJSceneDBAnim::ComputeHashID(mEndBoneNameMirror.ToChar());
    mTwistVectorHashID = reader->SReadUint32();
    if (version > 7) {
        mTwistVectorBoneHashID = reader->SReadUint32();
        mTwistVectorMirrorBoneHashID = reader->SReadUint32();
    }
    mIKWeightHashID = reader->SReadUint32();

    // The count is outside data: the targets are read one by one, each taking bytes of the stream, so the
    // loop ends with the stream at the latest; they are kept aside until all have been read, so a stream
    // that ends early adds nothing. A reference that reads as null is skipped.
    const uint32_t count = reader->SReadUint32();
    std::vector<cKJAutoRefCount<cIIKTarget>> targets;
    for (uint32_t i = 0; i < count && !ReadFailed(reader); ++i) {
        cKJAutoRefCount<cIIKTarget> target;
        reader->SReadObjectRef(cIIKTarget::kIID, target.AsPPVoidParam());
        if (target != nullptr) {
            targets.push_back(std::move(target));
        }
    }
    if (ReadFailed(reader)) {
        return false;
    }
    // AddIKTarget makes each target point back at this chain, which pushing into the list directly
    // would not do.
    for (const cKJAutoRefCount<cIIKTarget>& target : targets) {
        AddIKTarget(target);
    }
    return true;
}

cIVXPersistResource2* cIKChain::Resource() {
    return mAnimTarget == nullptr ? nullptr : mAnimTarget->Resource();
}

void cIKChain::SetName(const char* name) {
    SetMirrored(name, mName, mNameMirror, mNameHashID, mNameMirrorHashID);
}

void cIKChain::SetBeginBoneName(const char* name) {
    SetMirrored(name, mBeginBoneName, mBeginBoneNameMirror, mBeginBoneHashID, mBeginBoneMirrorHashID);
}

void cIKChain::SetEndBoneName(const char* name) {
    SetMirrored(name, mEndBoneName, mEndBoneNameMirror, mEndBoneHashID, mEndBoneMirrorHashID);
}

void cIKChain::SetTwistVectorName(const char* name) {
    SetNamed(name, mTwistVectorName, mTwistVectorHashID);
}

void cIKChain::SetTwistVectorBoneName(const char* name) {
    // The id setters for the other bones have a mirror name to fill; here the mirror name is a
    // local, needed just long enough to compute its hash id.
    SetNamed(name, mTwistVectorBoneName, mTwistVectorBoneHashID);
    cKJString mirror;
    nKJSceneDBAnim::ComputeMirrorName(mTwistVectorBoneName.ToChar(), mirror);
    mTwistVectorMirrorBoneHashID = nKJSceneDBAnim::ComputeHashID(mirror.ToChar());
}

void cIKChain::SetIKWeightName(const char* name) {
    SetNamed(name, mIKWeightName, mIKWeightHashID);
}

// The setters from here on change one name and its own id. The mirror is not derived from a raw
// hash id, so a caller that needs it must set the mirror id as well.
void cIKChain::SetNameHashID(uint32_t hashID) {
    SetHashed(hashID, mName, mNameHashID);
}

void cIKChain::SetNameMirrorHashID(uint32_t hashID) {
    SetHashed(hashID, mNameMirror, mNameMirrorHashID);
}

void cIKChain::SetBeginBoneHashID(uint32_t hashID) {
    SetHashed(hashID, mBeginBoneName, mBeginBoneHashID);
}

void cIKChain::SetEndBoneHashID(uint32_t hashID) {
    SetHashed(hashID, mEndBoneName, mEndBoneHashID);
}

void cIKChain::SetBeginBoneMirrorHashID(uint32_t hashID) {
    SetHashed(hashID, mBeginBoneNameMirror, mBeginBoneMirrorHashID);
}

void cIKChain::SetEndBoneMirrorHashID(uint32_t hashID) {
    SetHashed(hashID, mEndBoneNameMirror, mEndBoneMirrorHashID);
}

void cIKChain::SetIKStrategy(cIIKStrategy* strategy) {
    // Setting the strategy already held changes nothing; null drops the one held.
    if (strategy != mStrategy) {
        mStrategy = strategy;
    }
}

void cIKChain::AddIKTarget(cIIKTarget* target) {
    if (target == nullptr) {
        return;
    }
    // The list takes its reference before the target learns of the chain. Duplicates are not
    // filtered: a target added twice has two entries, and IndexOfIKTarget gives the first.
    mTargets.emplace_back(target);
    target->SetIKChain(this);
}

void cIKChain::RemoveIKTarget(uint32_t index) {
    if (index >= mTargets.size()) {
        return;
    }
    // The back pointer is cleared before the erase, because the erase may release the last
    // reference and destroy the target. Later targets move down by one: after removing index 1 of
    // three, the former index 2 is index 1.
    mTargets[index]->SetIKChain(nullptr);
    mTargets.erase(mTargets.begin() + index);
}

cIIKTarget* cIKChain::IKTarget(uint32_t index) const {
    // The pointer is handed out without an added reference, and an index past the end gives null.
    return index < mTargets.size() ? static_cast<cIIKTarget*>(mTargets[index]) : nullptr;
}

int32_t cIKChain::IndexOfIKTarget(const cIIKTarget* target) const {
    for (size_t i = 0; i < mTargets.size(); ++i) {
        // Compares object addresses, so another target with equal names is not found.
        if (static_cast<const cIIKTarget*>(mTargets[i]) == target) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool cIKChain::DoesIKRequireTarget(cIIKTarget::tTargetType type) const {
    // A twist-vector bone needs an object node just as a target of that type does, so a chain with
    // such a bone answers true even without targets.
    if (type == cIIKTarget::kObjectNode && mTwistVectorBoneHashID != 0) {
        return true;
    }
    for (const cKJAutoRefCount<cIIKTarget>& target : mTargets) {
        if (target->TargetType() == type) {
            return true;
        }
    }
    return false;
}

bool cIKChain::UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const {
    // The chain's own channels come first: the twist vector is a translation channel and the
    // weight has its own attribute. Anything else is left to the targets.
    if ((attributeGUID == kBoneTranslation && hashID == mTwistVectorHashID) ||
        (attributeGUID == kIKWeight && hashID == mIKWeightHashID)) {
        return true;
    }
    for (const cKJAutoRefCount<cIIKTarget>& target : mTargets) {
        if (target->UsesSharedChannel(hashID, attributeGUID)) {
            return true;
        }
    }
    return false;
}

bool cIKChain::UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const {
    // A twist vector with a bone id is relative to that bone and does not count; with id 0 it is
    // treated like a kNone target's translation.
    if (mTwistVectorBoneHashID == 0 && hashID == mTwistVectorHashID) {
        return true;
    }
    for (const cKJAutoRefCount<cIIKTarget>& target : mTargets) {
        if (target->UsesTranslationSharedChannelWithoutIKTargetBone(hashID)) {
            return true;
        }
    }
    return false;
}

} // namespace nVXSceneDBAnim

// The chain is returned with count 0, so the caller has to take the first reference. The cast goes
// through cIIKChain, the base with which QueryInterface also answers the unknown id.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKChain() {
    return static_cast<nVXSceneDBAnim::cIIKChain*>(new nVXSceneDBAnim::cIKChain());
}

uint32_t VXCOM_nVXSceneDBAnim_cIKChainCLSID() {
    return nVXSceneDBAnim::cIIKChain::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKTarget() {
    return static_cast<nVXSceneDBAnim::cIIKTarget*>(new nVXSceneDBAnim::cIKTarget());
}

uint32_t VXCOM_nVXSceneDBAnim_cIKTargetCLSID() {
    return nVXSceneDBAnim::cIIKTarget::kCLSID;
}
