#pragma once

#include <cstdint>

#include "anim/resources/VXChannelStrategy.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

class cIAnimTarget;
class cIChannelData;
class cIChannelType;
class cIIKChain;

// The data of one animated channel of an animation resource (a bone's rotation or translation, a node's
// scalar attribute), shared by every running animation that plays the resource; they keep their
// evaluation state (key-search hints, coherency records) outside it and never change it while playing.
class cISharedChannel : public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kIID = 0xFB01A840;

    // Holds the type and stores the attribute the channel animates.
    virtual void Init(cIChannelType* type, uint32_t attributeGUID) = 0;
    // Borrowed: the target owns its channels.
    virtual void SetAnimTarget(cIAnimTarget* target) = 0;
    // Also sets the mirror name and both hash ids.
    virtual void SetName(const char* name) = 0;
    virtual void SetIKChainName(const char* name) = 0;
    // Does nothing: the index is always computed.
    virtual void SetIKChainIndex(int32_t index) = 0;
    virtual bool ComputeIsDataStatic() = 0;
    virtual void OptimizeStaticData() = 0;
    virtual void ClampToZero(float start, float end, float duration, bool flag) = 0;
    // Borrowed.
    virtual cIChannelType* ChannelType() const = 0;
    virtual uint32_t AttributeGUID() const = 0;
    // The value at `ticks`; `hints` holds one key-search hint per source component.
    virtual bool ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const = 0;
    // The rotation at `ticks` (x, y, z, w), keeping its trigonometry in `coherency`; false for kinds that
    // cannot evaluate rotations this way.
    virtual bool ChannelData(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                             float* quaternion) const = 0;
    virtual const char* Name() const = 0;
    virtual void NameMirror(cIVXString& mirror) const = 0;
    virtual uint32_t HashID() const = 0;
    virtual uint32_t MirrorHashID() const = 0;
    virtual const char* IKChainName() const = 0;
    // The position of the channel's IK chain among all chains of its resource's targets; -1 for none.
    virtual int32_t IKChainIndex() const = 0;
    // That chain, borrowed, or null.
    virtual cIIKChain* IKChain() const = 0;
    virtual float DurationTicks() const = 0;
    virtual bool IsBaseDataReturned() const = 0;
    virtual bool IsDataStatic() const = 0;

protected:
    ~cISharedChannel() = default;
};

// What every kind of shared channel has: names, hash ids, type, attribute, target, IK chain name and the
// data-static flag. The kinds supply the evaluation.
class cSharedChannel : public virtual cISharedChannel {
public:
    static constexpr uint32_t kTypeID = 0xDB01A847;
    static constexpr uint32_t kVersion = 8;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Keeps the stored hash ids; a block without a type keeps neither type nor attribute.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    void Init(cIChannelType* type, uint32_t attributeGUID) override;
    void SetAnimTarget(cIAnimTarget* target) override { mAnimTarget = target; }
    void SetName(const char* name) override;
    void SetIKChainName(const char* name) override { mIKChainName.FromChar(name == nullptr ? "" : name); }
    void SetIKChainIndex(int32_t) override {}
    cIChannelType* ChannelType() const override { return mChannelType; }
    uint32_t AttributeGUID() const override { return mAttributeGUID; }
    const char* Name() const override { return mName.ToChar(); }
    void NameMirror(cIVXString& mirror) const override { mirror.FromChar(mNameMirror.ToChar()); }
    uint32_t HashID() const override { return mHashID; }
    uint32_t MirrorHashID() const override { return mMirrorHashID; }
    const char* IKChainName() const override { return mIKChainName.ToChar(); }
    int32_t IKChainIndex() const override;
    cIIKChain* IKChain() const override;
    bool IsDataStatic() const override { return mIsDataStatic; }
    virtual ~cSharedChannel();
    virtual cIAnimTarget* AnimTarget() const { return mAnimTarget; }
    virtual void SetIsDataStatic(bool isStatic) { mIsDataStatic = isStatic; }

protected:
    cSharedChannel() = default;

private:
    // The walk behind IKChainIndex and IKChain.
    int32_t FindIKChain(cIIKChain** chain) const;

    uint32_t mCount = 0;
    cKJString mName;
    cKJString mNameMirror;
    uint32_t mHashID = 0;
    uint32_t mMirrorHashID = 0;
    cKJAutoRefCount<cIChannelType> mChannelType;
    cIAnimTarget* mAnimTarget = nullptr;
    uint32_t mAttributeGUID = 0;
    cKJString mIKChainName;
    bool mIsDataStatic = false;
};

} // namespace nVXSceneDBAnim
