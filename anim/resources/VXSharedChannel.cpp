/*
 * Supplies what the kinds of shared channel have in common: interface lookup, reference counting,
 * the stored fields and the search for the channel's IK chain. A read ends in the virtual Init, so
 * a derived class can size its own data before it reads the rest of its record. The chain search
 * goes from the channel to its target, on to the owning resource and over that resource's chains,
 * comparing names. Its result is not cached, so it follows later changes to the targets or chains.
 */
#include "anim/resources/VXSharedChannel.h"

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/internal/VXAnimNameCompare.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace nVXSceneDBAnim {

cSharedChannel::~cSharedChannel() = default;

bool cSharedChannel::QueryInterface(uint32_t iid, void** out) {
    // The four ids share one pointer, and success adds a reference that the caller must release.
    // On failure the output is left as it was.
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistSerializable2::kIID &&
                           iid != cIVXPersistSerializableReferent::kIID && iid != cISharedChannel::kIID)) {
        return false;
    }
    *out = static_cast<cISharedChannel*>(this);
    AddRef();
    return true;
}

uint32_t cSharedChannel::Release() {
    // The count starts at 0 and the first AddRef makes it 1. The new value is kept in a local
    // because the member no longer exists after the delete.
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

cVXPersistTypeInfo cSharedChannel::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cSharedChannel")), kTypeID, kVersion};
}

void cSharedChannel::Init(cIChannelType* type, uint32_t attributeGUID) {
    mChannelType = type;
    mAttributeGUID = attributeGUID;
}

void cSharedChannel::SetName(const char* name) {
    mName.FromChar(name == nullptr ? "" : name);
    // The mirror name has to be computed before the mirror id, which is hashed from it.
    nKJSceneDBAnim::ComputeMirrorName(mName.ToChar(), mNameMirror);
    mHashID = nKJSceneDBAnim::ComputeHashID(mName.ToChar());
    mMirrorHashID = nKJSceneDBAnim::ComputeHashID(mNameMirror.ToChar());
}

cIVXPersistResource2* cSharedChannel::Resource() {
    if (mAnimTarget == nullptr) {
        return nullptr;
    }
    return mAnimTarget->Resource();
}

bool cSharedChannel::WriteTo(cIVXPersistWriter* writer) const {
    // The qualified call writes this base class's own type id and version even when the object is
    // a derived kind. The field order here must match ReadFrom.
    return writer->WriteTypeInfo(cSharedChannel::TypeInfo()) && writer->SWriteString(mName) &&
           writer->SWriteUint32(HashID()) && writer->SWriteUint32(MirrorHashID()) &&
           writer->SWriteObject(mChannelType.operator->()) && writer->SWriteUint32(AttributeGUID()) &&
           writer->SWriteString(mIKChainName) && writer->SWriteUint32(IsDataStatic() ? 1 : 0);
}

bool cSharedChannel::ReadFrom(cIVXPersistReader* reader) {
    // The result is not needed, but the call must stay: it moves the reader past the type header.
    reader->ReadTypeInfo();
    if (!reader->SReadString(mName)) {
        return false;
    }
    nKJSceneDBAnim::ComputeMirrorName(mName.ToChar(), mNameMirror);
    // The stored ids are kept: they are what the resource's players were matched by.
    mHashID = reader->SReadUint32();
    mMirrorHashID = reader->SReadUint32();
    cKJAutoRefCount<cIChannelType> type;
    // False for a stored null as well; a failed read has already failed the graph.
    reader->SReadObject(cIChannelType::kIID, type.AsPPVoidParam());
    // Read even when the type is null, so that the chain name and the flag after it are read from
    // the right place.
    const uint32_t attributeGUID = reader->SReadUint32();
    if (!reader->SReadString(mIKChainName)) {
        return false;
    }
    mIsDataStatic = reader->SReadUint32() != 0;
    if (type != nullptr) {
        Init(type, attributeGUID);
    }
    return true;
}

int32_t cSharedChannel::FindIKChain(cIIKChain** chain) const {
    if (mIKChainName.ToChar()[0] == '\0' || mAnimTarget == nullptr) {
        return -1;
    }
    cIVXPersistResource2* resource = mAnimTarget->Resource();
    cKJAutoRefCount<cIAnimResource> animation;
    if (resource == nullptr || !resource->QueryInterface(cIAnimResource::kIID, animation.AsPPVoidParam())) {
        return -1;
    }
    // Chains are numbered over the resource's targets in order, then over each target's chains.
    int32_t position = 0;
    // The position keeps counting across targets. With 2 chains on the first target and 3 on the
    // second, a match on the second target's second chain gives 2 + 1 = 3. If names repeat, the
    // first match wins.
    for (uint32_t i = 0; i < animation->NumAnimTargets(); ++i) {
        cIAnimTarget* target = animation->AnimTarget(i);
        for (uint32_t j = 0; j < target->NumIKChains(); ++j, ++position) {
            cIIKChain* candidate = target->IKChain(j);
            if (EqualNoCase(candidate->Name(), mIKChainName.ToChar())) {
                if (chain != nullptr) {
                    *chain = candidate;
                }
                return position;
            }
        }
    }
    return -1;
}

int32_t cSharedChannel::IKChainIndex() const {
    return FindIKChain(nullptr);
}

cIIKChain* cSharedChannel::IKChain() const {
    cIIKChain* chain = nullptr;
    FindIKChain(&chain);
    return chain;
}

} // namespace nVXSceneDBAnim
