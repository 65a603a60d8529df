/*
 * Builds the objects that animation resource tests need and moves whole resources through the
 * scene-graph factory. RegisterAnimResourceClasses puts the IK chain class and the animation
 * classes in the component registry and the binary reader's list, so it has to run before a record
 * holding them is read back. The small builders return counted objects ready to be assembled into
 * a resource. FactoryRecord turns a resource into bytes, and FactoryRead fills a freshly created
 * instance from such bytes, so a test can compare the two ends or feed in altered bytes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXSharedChannelUniformFrames.h"
#include "anim/resources/tests/AnimTestSupport.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace animtest {

// Attribute ids. UsesSharedChannel below answers only for the translation and IK weight ones; a
// query with any other attribute is false whatever its hash.
constexpr uint32_t kBoneTranslation = 0xFB5B3383;
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr uint32_t kMorphWeight = 0x69C7EB40;
constexpr uint32_t kIKWeight = 0xE9C7F1AD;

// An IK chain standing in for the runtime's (not built yet), under its class id: a name, a twist-vector
// channel hash, an optional twist-vector bone and an IK weight hash, answering the chain questions the
// targets ask by the runtime's rules, and persisted as those four values.
class cIKChainStandIn final : public nVXSceneDBAnim::cIIKChain, public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kCLSID = nVXSceneDBAnim::cIIKChain::kCLSID;

    // `out` is untyped, so each cast must pick the base whose id was asked for: the two bases are
    // separate subobjects and may have different addresses. cIVXUnknown goes through the chain
    // base, the same path Create uses. An unknown id returns false, takes no reference and leaves
    // `*out` as it was.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXUnknown::kIID || iid == nVXSceneDBAnim::cIIKChain::kIID) {
            *out = static_cast<nVXSceneDBAnim::cIIKChain*>(this);
        } else if (iid == cIVXPersistSerializable2::kIID || iid == cIVXPersistSerializableReferent::kIID) {
            *out = static_cast<cIVXPersistSerializableReferent*>(this);
        } else {
            return false;
        }
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        // The new count is kept in a local because mCount no longer exists once the object has
        // deleted itself.
        const uint32_t count = --mCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    // Reads in the order WriteTo writes: type info, name, twist-vector hash, bone hash, weight
    // hash. The type info is not used here but must be consumed, or the name would be read from
    // the wrong place.
    bool ReadFrom(cIVXPersistReader* reader) override {
        reader->ReadTypeInfo();
        // Emptied first, so a name set before the read does not linger.
        mName.FromChar("");
        reader->SReadString(mName);
        mTwistVectorHashID = reader->SReadUint32();
        mTwistVectorBoneHashID = reader->SReadUint32();
        mIKWeightHashID = reader->SReadUint32();
        return true;
    }
    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cIKChain")), kCLSID, 1};
    }
    // Stops at the first write that fails. Only the weight's hash is stored, not its text, and
    // neither the strategy nor the targets are, so a chain read into a new object answers
    // IKWeightHashID but has an empty IKWeightName and no IK targets. A field added here needs the
    // same place in ReadFrom.
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return writer->WriteTypeInfo(TypeInfo()) && writer->SWriteString(mName) &&
               writer->SWriteUint32(mTwistVectorHashID) && writer->SWriteUint32(mTwistVectorBoneHashID) &&
               writer->SWriteUint32(mIKWeightHashID);
    }
    // A chain has no resource of its own; it reports its target's, and null while it has no
    // target.
    cIVXPersistResource2* Resource() override { return mTarget == nullptr ? nullptr : mTarget->Resource(); }

    void SetAnimTarget(nVXSceneDBAnim::cIAnimTarget* target) override { mTarget = target; }
    void SetName(const char* name) override { mName.FromChar(name); }
    void SetBeginBoneName(const char*) override {}
    void SetEndBoneName(const char*) override {}
    // Keeps the hash only, so TwistVectorBoneName stays empty. A hash of 0 is what the chain
    // questions below take as having no bone.
    void SetTwistVectorBoneName(const char* name) override {
        mTwistVectorBoneHashID = nKJSceneDBAnim::ComputeHashID(name);
    }
    void SetIKWeightName(const char* name) override {
        mIKWeightName.FromChar(name);
        mIKWeightHashID = nKJSceneDBAnim::ComputeHashID(name);
    }
    // `index` must be below NumIKTargets and is not checked, unlike in IKTarget, which gives null
    // past the end. Later targets move down by one.
    void RemoveIKTarget(uint32_t index) override { mIKTargets.erase(mIKTargets.begin() + index); }
    nVXSceneDBAnim::cIAnimTarget* AnimTarget() const override { return mTarget; }
    int32_t IndexOfIKTarget(const nVXSceneDBAnim::cIIKTarget*) const override { return -1; }
    void SetTwistVectorName(const char* name) override {
        mTwistVectorHashID = nKJSceneDBAnim::ComputeHashID(name);
    }
    void SetNameHashID(uint32_t) override {}
    void SetNameMirrorHashID(uint32_t) override {}
    void SetBeginBoneHashID(uint32_t) override {}
    void SetEndBoneHashID(uint32_t) override {}
    void SetBeginBoneMirrorHashID(uint32_t) override {}
    void SetEndBoneMirrorHashID(uint32_t) override {}
    void SetIKStrategy(nVXSceneDBAnim::cIIKStrategy* strategy) override { mStrategy = strategy; }
    void AddIKTarget(nVXSceneDBAnim::cIIKTarget* target) override { mIKTargets.emplace_back(target); }
    const char* Name() const override { return mName.ToChar(); }
    const char* NameMirror() const override { return ""; }
    const char* BeginBoneName() const override { return ""; }
    const char* BeginBoneNameMirror() const override { return ""; }
    const char* EndBoneName() const override { return ""; }
    const char* EndBoneNameMirror() const override { return ""; }
    const char* TwistVectorName() const override { return ""; }
    const char* TwistVectorBoneName() const override { return ""; }
    const char* IKWeightName() const override { return mIKWeightName.ToChar(); }
    // Computed from the current name at each call, so it also follows a name that came from
    // ReadFrom; SetNameHashID has no effect on it.
    uint32_t NameHashID() const override { return nKJSceneDBAnim::ComputeHashID(mName.ToChar()); }
    uint32_t NameMirrorHashID() const override { return 0; }
    uint32_t BeginBoneHashID() const override { return 0; }
    uint32_t EndBoneHashID() const override { return 0; }
    uint32_t BeginBoneMirrorHashID() const override { return 0; }
    uint32_t EndBoneMirrorHashID() const override { return 0; }
    uint32_t TwistVectorHashID() const override { return mTwistVectorHashID; }
    uint32_t TwistVectorBoneHashID() const override { return mTwistVectorBoneHashID; }
    uint32_t TwistVectorMirrorBoneHashID() const override { return 0; }
    uint32_t IKWeightHashID() const override { return mIKWeightHashID; }
    nVXSceneDBAnim::cIIKStrategy* IKStrategy() const override { return mStrategy; }
    nVXSceneDBAnim::cIIKTarget* IKTarget(uint32_t index) const override {
        return index < mIKTargets.size() ? static_cast<nVXSceneDBAnim::cIIKTarget*>(mIKTargets[index]) : nullptr;
    }
    uint32_t NumIKTargets() const override { return static_cast<uint32_t>(mIKTargets.size()); }
    // Only an object-node target can be required, and only while a twist-vector bone is set.
    bool DoesIKRequireTarget(nVXSceneDBAnim::cIIKTarget::tTargetType type) const override {
        return type == nVXSceneDBAnim::cIIKTarget::kObjectNode && mTwistVectorBoneHashID != 0;
    }
    // Hash and attribute must match as a pair. With twist hash 0x10 and weight hash 0x20, (0x10,
    // kBoneTranslation) is true, but (0x10, kIKWeight) is false.
    bool UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const override {
        return (attributeGUID == kBoneTranslation && hashID == mTwistVectorHashID) ||
               (attributeGUID == kIKWeight && hashID == mIKWeightHashID);
    }
    // True only while no bone is set. With twist hash 0x10 and bone hash 0, a query for 0x10 is
    // true; once the bone hash is 0x30 it is false, and DoesIKRequireTarget becomes true for
    // object nodes instead.
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const override {
        return mTwistVectorBoneHashID == 0 && hashID == mTwistVectorHashID;
    }

    // Sets the hash without a name, which also allows going back to 0, meaning no bone.
    void SetTwistVectorBoneHashID(uint32_t hashID) { mTwistVectorBoneHashID = hashID; }
    nVXSceneDBAnim::cIAnimTarget* Target() const { return mTarget; }

    // The object returned has a count of 0; the caller has to take the first reference.
    static cIVXUnknown* Create() { return static_cast<nVXSceneDBAnim::cIIKChain*>(new cIKChainStandIn()); }

private:
    // Starts at 0, so the first holder makes it 1 and that holder's Release deletes the object.
    uint32_t mCount = 0;
    cKJString mName;
    cKJString mIKWeightName;
    uint32_t mTwistVectorHashID = 0;
    uint32_t mTwistVectorBoneHashID = 0;
    uint32_t mIKWeightHashID = 0;
    // Borrowed and not counted: the target has to outlive the chain's use of it, or be reset
    // through SetAnimTarget.
    nVXSceneDBAnim::cIAnimTarget* mTarget = nullptr;
    cKJAutoRefCount<nVXSceneDBAnim::cIIKStrategy> mStrategy;
    std::vector<cKJAutoRefCount<nVXSceneDBAnim::cIIKTarget>> mIKTargets;
};

// Maps the chain's class id to Create, which lets the component registry make a chain when a
// record names that class.
class cIKChainStandInDirector : public cKJCOMDllDirector {
public:
    cIKChainStandInDirector() { AddCls(cIKChainStandIn::kCLSID, cIKChainStandIn::Create); }
    uint32_t GetDirectorID() override { return 0x7E57A1C0; }
};

// The animation classes and the chain stand-in, creatable and persistable, and the animation resource
// type known to the scene-graph factory (the animation system does that once it exists).
inline void RegisterAnimResourceClasses() {
    RegisterAnimClasses();
    // The initializer of a function-local static runs once per process, so repeated calls from
    // many fixtures add the director only once.
    static const bool sRegistered = [] {
        // Static because its address is handed to the registry and must stay valid after the
        // lambda returns.
        static cIKChainStandInDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        for (uint32_t clsid :
             {nVXSceneDBAnim::cSharedChannelUniformFrames::kCLSID, nVXSceneDBAnim::cAnimTarget::kCLSID,
              nVXSceneDBAnim::cAnimResource::kCLSID, cIKChainStandIn::kCLSID}) {
            cVXPersistBinaryReader::RegisterPersistableClass(clsid);
        }
        return true;
    }();
    (void)sRegistered;
}

// Only the name is set. The twist-vector, bone and weight hashes are still 0, so the chain
// requires no object-node target until a bone is given.
inline cKJAutoRefCount<cIKChainStandIn> Chain(const char* name) {
    cKJAutoRefCount<cIKChainStandIn> chain(new cIKChainStandIn());
    chain->SetName(name);
    return chain;
}

// A cubic-key channel of a type, name and attribute.
inline cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys>
KeyedChannel(nVXSceneDBAnim::cIChannelType* type, const char* name, uint32_t attribute) {
    cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys> channel(
        new nVXSceneDBAnim::cSharedChannelCubicKeys());
    channel->Init(type, attribute);
    channel->SetName(name);
    return channel;
}

// The target gets its type and tag but no channels or chains from here; the caller adds them.
inline cKJAutoRefCount<nVXSceneDBAnim::cAnimTarget> Target(uint32_t animType, const char* tag = "") {
    cKJAutoRefCount<nVXSceneDBAnim::cAnimTarget> target(new nVXSceneDBAnim::cAnimTarget());
    target->SetAnimType(animType);
    target->SetTargetTag(tag);
    return target;
}

// The record bytes the scene-graph factory writes for `resource`.
inline std::vector<uint8_t> FactoryRecord(cVXPersistResource* resource) {
    // The record takes the resource's own key and starts without bytes. A refused write fails the
    // test but does not stop it, so the bytes returned may then be incomplete.
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(resource->GetKey(), nullptr, {}));
    EXPECT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Write(resource, record));
    return record->GetBytes();
}

// A new resource of the class read back from `bytes` through the scene-graph factory; null when refused.
template <class Interface>
cKJAutoRefCount<Interface> FactoryRead(uint32_t clsid, const cVXPersistResourceKey& key,
                                       const std::vector<uint8_t>& bytes) {
    nVXSceneGraph::cSceneGraphFactory* factory = nVXSceneGraph::cSceneGraphFactory::Instance();
    cKJAutoRefCount<Interface> back;
    // EXPECT_TRUE records a failure and carries on, which is why `back` is still checked for null
    // before it is used.
    EXPECT_TRUE(factory->CreateInstance(clsid, Interface::kIID, back.AsPPVoidParam()));
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(key, nullptr, bytes));
    if (back == nullptr || !factory->Read(back->AsIVXPersistResource(), record)) {
        // Returning an empty pointer drops the partly read instance, so a caller never sees one
        // that the factory refused.
        return {};
    }
    return back;
}

} // namespace animtest
