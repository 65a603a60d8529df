#pragma once

#include <cstdint>

#include "anim/resources/VXAnimRuntime.h"
#include "resdb/VXPersistSerializable.h"

namespace nVXSceneDBAnim {

class cIAnimResource;
class cISharedChannel;

// The channels and IK chains of one animated object of an animation resource. The classes come with the
// animation resource; lookups are linear scans in index order, the first match wins.
class cIAnimTarget : public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kIID = 0xA9DE45AE;

    // Borrowed back pointer; null when detached.
    virtual void SetAnimResource(cIAnimResource* resource) = 0;
    virtual void SetTargetTag(const char* tag) = 0;
    virtual void SetAnimType(uint32_t type) = 0;
    // Holds the channel and makes this its target.
    virtual void AddSharedChannel(cISharedChannel* channel) = 0;
    virtual void RemoveSharedChannel(uint32_t index) = 0;
    virtual cISharedChannel* SharedChannel(uint32_t index) = 0;
    virtual cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name, uint32_t attributeGUID) = 0;
    virtual cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID, uint32_t attributeGUID) = 0;
    virtual void AddIKChain(cIIKChain* chain) = 0;
    virtual void RemoveIKChain(uint32_t index) = 0;
    virtual cIIKChain* IKChain(uint32_t index) = 0;
    virtual cIIKChain* IKChainByName(const char* name) = 0;
    virtual cIIKChain* IKChainByHashID(uint32_t hashID) = 0;
    virtual cIAnimResource* AnimResource() const = 0;
    virtual const char* TargetTag() const = 0;
    virtual uint32_t AnimType() const = 0;
    // 1 to 6.
    virtual bool IsSkeletalAnimType() const = 0;
    virtual const cISharedChannel* SharedChannel(uint32_t index) const = 0;
    virtual const cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name,
                                                                       uint32_t attributeGUID) const = 0;
    virtual const cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID,
                                                                         uint32_t attributeGUID) const = 0;
    virtual int32_t IndexOfSharedChannel(const cISharedChannel* channel) const = 0;
    virtual uint32_t NumSharedChannels() const = 0;
    virtual bool IsSharedChannelForwardKinematics(uint32_t index) const = 0;
    virtual bool UsesIKTranslationSharedChannelWithoutIKTargetBone(uint32_t index) const = 0;
    virtual bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const = 0;
    virtual const cIIKChain* IKChain(uint32_t index) const = 0;
    virtual const cIIKChain* IKChainByName(const char* name) const = 0;
    virtual const cIIKChain* IKChainByHashID(uint32_t hashID) const = 0;
    virtual int32_t IndexOfIKChain(const cIIKChain* chain) const = 0;
    virtual uint32_t NumIKChains() const = 0;

protected:
    ~cIAnimTarget() = default;
};

} // namespace nVXSceneDBAnim
