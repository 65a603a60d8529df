#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXEventKey.h"

namespace nVXSceneDBAnim {

class cIAnimResource;

// The event keys of one animation in ascending order of ticks (equal ticks in the order added), with
// the searches a running event animation makes. Time searches answer a position from 0 to the count;
// type searches a position or -1.
class cIEventChannel : public cIEventKeyList {
public:
    static constexpr uint32_t kIID = 0xFB426C63;

    // Null for a channel that is not a referent of a resource.
    virtual cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() = 0;
    // The owner, held without a reference.
    virtual void SetAnimResource(cIAnimResource* resource) = 0;
    virtual const cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() const = 0;
    virtual cIAnimResource* AnimResource() const = 0;
    // The first position at or after `start` whose key lies after `ticks`; the count when none does.
    virtual uint32_t IndexOfEventKeyGreaterThanTime(float ticks, uint32_t start) const = 0;
    // The first position at or after `start` whose key lies at or after `ticks`; the count when none does.
    virtual uint32_t IndexOfEventKeyGreaterThanOrEqualToTime(float ticks, uint32_t start) const = 0;
    // Forward from `start` to the end, or backward from `start` (the last key when start is past it) to
    // 0; a negative start finds nothing either way.
    virtual int32_t IndexOfEventKeyByType(uint32_t type, int32_t start, bool backward) const = 0;
    // As IndexOfEventKeyByType, also requiring the field to equal `value` without regard to case.
    virtual int32_t IndexOfEventKeyByTypeAndFieldValue(uint32_t type, const char* name, const char* value,
                                                       int32_t start, bool backward) const = 0;
    // As IndexOfEventKeyByType, also requiring the field read as a decimal integer (0 for none, as
    // atoi reads it) to equal `value`.
    virtual int32_t IndexOfEventKeyByTypeAndIntegerField(uint32_t type, const char* name, int32_t value,
                                                         int32_t start, bool backward) const = 0;

protected:
    ~cIEventChannel() = default;
};

// The editable channel. AddEventKey places a key after every key with the same or an earlier time;
// PushEventKeyList and InsertEventKeyList place it where the caller says. Its block is its type
// information followed by the key list's block, so stored keys come back in time order.
class cEventChannel final : public cEventKeyList, public cIEventChannel, public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kCLSID = 0xBB426C5D;
    static constexpr uint32_t kVersion = 1;

    cEventChannel() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cEventKeyList::AddRef(); }
    uint32_t Release() override { return cEventKeyList::Release(); }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIEventKey* EventKey(uint32_t index) override { return cEventKeyList::EventKey(index); }
    void AddEventKey(cIEventKey* key) override;
    void RemoveEventKey(uint32_t index) override { cEventKeyList::RemoveEventKey(index); }
    void RemoveTailEventKeys(uint32_t index) override { cEventKeyList::RemoveTailEventKeys(index); }
    void RemoveAllEventKeys() override { cEventKeyList::RemoveAllEventKeys(); }
    const cIEventKey* EventKey(uint32_t index) const override { return cEventKeyList::EventKey(index); }
    int32_t IndexOfEventKey(const cIEventKey* key, uint32_t start) const override {
        return cEventKeyList::IndexOfEventKey(key, start);
    }
    uint32_t NumEventKeys() const override { return cEventKeyList::NumEventKeys(); }
    ~cEventChannel() override = default;
    // The owner's persist resource; null while no owner is set.
    cIVXPersistResource2* Resource() override;
    cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() override { return this; }
    void SetAnimResource(cIAnimResource* resource) override { mAnimResource = resource; }
    const cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() const override { return this; }
    cIAnimResource* AnimResource() const override { return mAnimResource; }
    uint32_t IndexOfEventKeyGreaterThanTime(float ticks, uint32_t start) const override;
    uint32_t IndexOfEventKeyGreaterThanOrEqualToTime(float ticks, uint32_t start) const override;
    int32_t IndexOfEventKeyByType(uint32_t type, int32_t start, bool backward) const override;
    int32_t IndexOfEventKeyByTypeAndFieldValue(uint32_t type, const char* name, const char* value,
                                               int32_t start, bool backward) const override;
    int32_t IndexOfEventKeyByTypeAndIntegerField(uint32_t type, const char* name, int32_t value, int32_t start,
                                                 bool backward) const override;

private:
    cIAnimResource* mAnimResource = nullptr;
};

// The channel of a compact animation, over the read-only key records of its data block. It lives inside
// its resource: counting does nothing and answers 1, and every change (adding, removing, setting the
// owner, reading) is ignored.
class cEventChannelConstProxy final : public cIEventChannel {
public:
    static constexpr uint32_t kTypeID = 0xBB426C5E;
    static constexpr uint32_t kVersion = 1;

    cEventChannelConstProxy() = default;
    cEventChannelConstProxy(const cEventChannelConstProxy&) = delete;
    cEventChannelConstProxy& operator=(const cEventChannelConstProxy&) = delete;

    // Views `count` records of cEventKeyConst::kRecordSize bytes each, back to back, with `texts[i]` the
    // text of record i; both must outlive the proxy. Done once by the owning resource as it loads.
    void Bind(const uint8_t* records, uint32_t count, const char* const* texts);
    // The owner as its two interfaces (either may be null); set by the owning resource.
    void SetOwner(cIAnimResource* owner, cIVXPersistResource2* resource);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter*) const override { return true; }
    cIEventKey* EventKey(uint32_t index) override { return &mKeys[index]; }
    void AddEventKey(cIEventKey*) override {}
    void RemoveEventKey(uint32_t) override {}
    void RemoveTailEventKeys(uint32_t) override {}
    void RemoveAllEventKeys() override {}
    const cIEventKey* EventKey(uint32_t index) const override { return &mKeys[index]; }
    int32_t IndexOfEventKey(const cIEventKey* key, uint32_t start) const override;
    uint32_t NumEventKeys() const override { return static_cast<uint32_t>(mKeys.size()); }
    cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() override { return nullptr; }
    void SetAnimResource(cIAnimResource*) override {}
    const cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() const override { return nullptr; }
    cIAnimResource* AnimResource() const override { return mOwner; }
    uint32_t IndexOfEventKeyGreaterThanTime(float ticks, uint32_t start) const override;
    uint32_t IndexOfEventKeyGreaterThanOrEqualToTime(float ticks, uint32_t start) const override;
    int32_t IndexOfEventKeyByType(uint32_t type, int32_t start, bool backward) const override;
    int32_t IndexOfEventKeyByTypeAndFieldValue(uint32_t type, const char* name, const char* value,
                                               int32_t start, bool backward) const override;
    int32_t IndexOfEventKeyByTypeAndIntegerField(uint32_t type, const char* name, int32_t value, int32_t start,
                                                 bool backward) const override;
    cIVXPersistResource2* Resource() { return mResource; }

private:
    std::vector<cEventKeyConst> mKeys;
    cIAnimResource* mOwner = nullptr;
    cIVXPersistResource2* mResource = nullptr;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventChannel();
uint32_t VXCOM_nVXSceneDBAnim_cEventChannelCLSID();
