#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "family/common/QVPersistSystem.h"
#include "files/VXStream.h"
#include "framework/KJUnknown.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"

// A resource that is a stored list of resource keys (its type is its class id). In a database record the
// keys are stored in the local form of the record's segment and read back in the global form.
//
// Stored form (32-bit words in the stream's byte order): 0xDEADBEEF, version 2, N, then N keys of four
// words. Also read: N alone first with three words a key, and the marker with a version below 2 (three
// words a key).
class cIQVPersistResKeyList : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6CD04176;

    virtual void Unload() = 0;
    virtual bool Save() = 0;
    // Borrowed.
    virtual cIVXPersistResource* AsIVXPersistResource() = 0;
    virtual std::vector<cVXPersistResourceKey>& Data() = 0;
    virtual const std::vector<cVXPersistResourceKey>& Data() const = 0;

protected:
    ~cIQVPersistResKeyList() = default;
};

class cQVPersistResKeyList : public cIQVPersistResKeyList, public cIVXPersistResource, public cIVXSerializable {
public:
    static constexpr uint32_t kCLSID = 0xAC506764;
    static constexpr uint32_t kMarker = 0xDEADBEEF;
    static constexpr int32_t kVersion = 2;
    static constexpr uint32_t kRecordIID = 0xE56B8F03;

    cQVPersistResKeyList() = default;
    virtual ~cQVPersistResKeyList() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void Unload() override;
    // Saves through the persistence system and flushes the preferred game segment of the key.
    bool Save() override;
    cIVXPersistResource* AsIVXPersistResource() override;
    std::vector<cVXPersistResourceKey>& Data() override { return mKeys; }
    const std::vector<cVXPersistResourceKey>& Data() const override { return mKeys; }

    cVXPersistResourceKey GetKey() override { return mKey; }
    bool SetKey(const cVXPersistResourceKey& key) override;
    uint32_t GetType() override { return mKey.type; }
    uint32_t GetGroup() override { return mKey.group; }
    uint32_t GetInstance() override { return mKey.instance; }
    bool SetType(uint32_t type) override;
    bool SetGroup(uint32_t group) override;
    bool SetInstance(uint32_t instance) override;
    uint32_t GetRefCount() override { return mRefCount; }

    bool Write(cIVXOStream& stream) const override;
    // Keys are read one by one as the stream holds them: the stored count is never used to allocate.
    bool Read(cIVXIStream& stream) override;
    uint32_t GetVXCLSID() const override { return kCLSID; }

    static cIVXUnknown* Create() { return static_cast<cIQVPersistResKeyList*>(new cQVPersistResKeyList()); }

private:
    uint32_t mRefCount = 0;
    std::vector<cVXPersistResourceKey> mKeys;
    cVXPersistResourceKey mKey{};
};

// Maps group ids to group ids, and groups not in the map to one target when it is set.
class cIQVPersistGroupIDTranslation : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0DBF32CA;

    // Borrowed.
    virtual cIQVPersistKeyTranslation* AsPersistKeyTranslation() = 0;
    virtual void AddGroupTranslation(uint32_t from, uint32_t to) = 0;
    // 0: none.
    virtual void SetUnmappedGroupTranslation(uint32_t to) = 0;

protected:
    ~cIQVPersistGroupIDTranslation() = default;
};

class cQVPersistGroupIDTranslation : public cKJUnknown,
                                     public cIQVPersistGroupIDTranslation,
                                     public cIQVPersistKeyTranslation {
public:
    static constexpr uint32_t kCLSID = 0xEDBF32A7;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    cIQVPersistKeyTranslation* AsPersistKeyTranslation() override { return this; }
    void AddGroupTranslation(uint32_t from, uint32_t to) override { mGroups[from] = to; }
    void SetUnmappedGroupTranslation(uint32_t to) override { mUnmapped = to; }
    bool Translate(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) override;

    static cIVXUnknown* Create() {
        return static_cast<cIQVPersistGroupIDTranslation*>(new cQVPersistGroupIDTranslation());
    }

private:
    std::unordered_map<uint32_t, uint32_t> mGroups;
    uint32_t mUnmapped = 0;
};
