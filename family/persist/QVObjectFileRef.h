#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "family/common/QVPersistSystem.h"
#include "framework/VXCOMFactory.h"
#include "text/KJString.h"

class cIQVPersistDBRecord;

// One pooled name: its bytes and the references of the pool and of the handles that hold it.
struct cQVPoolString {
    std::string text;
};

// A reference to a pooled string; empty by default. Copies hold a further reference.
class cQVPoolStringHandle {
public:
    cQVPoolStringHandle() = default;
    bool Empty() const { return mString == nullptr; }
    std::string_view View() const { return mString == nullptr ? std::string_view() : mString->text; }
    const cQVPoolString* Get() const { return mString.get(); }

private:
    friend class cQVStringPool;
    std::shared_ptr<cQVPoolString> mString;
};

// The process-wide pool of names that the object files' name maps share: one copy of each distinct
// byte sequence (compared case-sensitively, hashed with Times33). Safe on any thread.
class cQVStringPool {
public:
    // A handle to the pooled copy of `text`, adding one when there is none. An empty handle when there
    // is no pool.
    static cQVPoolStringHandle GetHandle(std::string_view text);
    // Removes the pooled string when only the pool and this handle hold it, then empties the handle.
    // Works also after the pool is gone (only the handle's reference is dropped then).
    static void ReleaseHandle(cQVPoolStringHandle& handle);
    // Strings in the pool (0 when there is none).
    static size_t Size();
};

// The game family's view of one group as an object file: records by type and 16-bit id (the low half
// of the instance), each with its name in a 64-byte header before its data.
//
// Results of the int32_t operations: 0 success, -1 the file existed already (Create), -94 no writable
// segment for the key, -96 not writable or no record could be made, -98 group, file or record not found.
class cIQVObjectFileRef : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEB54E473;

    // Open flags.
    static constexpr uint32_t kOpenCreate = 1;
    static constexpr uint32_t kOpenWithoutSegment = 2;

    virtual int32_t Create(const cIVXString& path) = 0;
    virtual int32_t Delete(const cIVXString& path) = 0;
    virtual int32_t Open(const cIVXString& path, uint32_t flags) = 0;
    virtual int32_t Open(uint32_t group, uint32_t flags) = 0;
    virtual int32_t Reopen() = 0;
    virtual int32_t QVClose(bool reopen) = 0;
    virtual bool Writable() = 0;
    virtual uint32_t GetLocation_DEPRECATED() = 0;
    virtual uint32_t GetGroupId() = 0;
    virtual int32_t GetFileName(cIVXString& out) = 0;
    virtual int32_t GetCommonFileName(cIVXString& out) = 0;
    virtual int32_t GetShortFileName(cIVXString& out) = 0;
    virtual void OverrideShortFileName(const cIVXString& name) = 0;
    virtual bool ValidFile() = 0;
    // `*record` receives a new reference.
    virtual bool GetByID(uint32_t type, uint16_t id, cIQVPersistDBRecord** record) = 0;
    virtual bool GetNameByID(uint32_t type, uint16_t id, cIVXString& name) = 0;
    virtual bool GetByName(uint32_t type, const cIVXString& name, cIQVPersistDBRecord** record) = 0;
    virtual bool GetIDByName(uint32_t type, const cIVXString& name, uint16_t& id) = 0;
    virtual bool GetName(cIQVPersistDBRecord* record, cIVXString& name) = 0;
    virtual bool GetID(cIQVPersistDBRecord* record, uint16_t& id) = 0;
    virtual bool GetType(cIQVPersistDBRecord* record, uint32_t& type) = 0;
    virtual void FindUniqueName(uint32_t type, cIVXString& name) = 0;
    virtual int32_t Add(cIQVPersistDBRecord* record, uint32_t type, uint16_t id, const cIVXString& name,
                        bool flag) = 0;
    virtual int32_t Write(cIQVPersistDBRecord* record) = 0;
    virtual int32_t Remove(cIQVPersistDBRecord* record) = 0;
    virtual int32_t SetInfo(cIQVPersistDBRecord* record, uint32_t type, uint16_t id, const cIVXString& name,
                            char character, bool write) = 0;
    int32_t SetInfo(cIQVPersistDBRecord* record, uint32_t type, uint16_t id, const cIVXString& name,
                    char character) {
        return SetInfo(record, type, id, name, character, true);
    }

protected:
    ~cIQVObjectFileRef() = default;
};

class cQVObjectFileRef : public cIQVObjectFileRef {
public:
    static constexpr uint32_t kCLSID = 0x0B54E37D;
    static constexpr uint32_t kNameSize = 64;
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kExists = -1;
    static constexpr int32_t kNoWritableSegment = -94;
    static constexpr int32_t kNotWritable = -96;
    static constexpr int32_t kNotFound = -98;

    cQVObjectFileRef() = default;
    virtual ~cQVObjectFileRef();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // `path` is a host path. Create and Delete act only inside the user-data folder (-98 elsewhere).
    int32_t Create(const cIVXString& path) override;
    int32_t Delete(const cIVXString& path) override;
    int32_t Open(const cIVXString& path, uint32_t flags) override;
    int32_t Open(uint32_t group, uint32_t flags) override;
    int32_t Reopen() override;
    int32_t QVClose(bool reopen) override;
    bool Writable() override;
    uint32_t GetLocation_DEPRECATED() override { return mLocation; }
    uint32_t GetGroupId() override { return mGroup; }
    int32_t GetFileName(cIVXString& out) override;
    int32_t GetCommonFileName(cIVXString& out) override;
    int32_t GetShortFileName(cIVXString& out) override;
    void OverrideShortFileName(const cIVXString& name) override;
    bool ValidFile() override { return mValid; }
    bool GetByID(uint32_t type, uint16_t id, cIQVPersistDBRecord** record) override;
    bool GetNameByID(uint32_t type, uint16_t id, cIVXString& name) override;
    bool GetByName(uint32_t type, const cIVXString& name, cIQVPersistDBRecord** record) override;
    bool GetIDByName(uint32_t type, const cIVXString& name, uint16_t& id) override;
    bool GetName(cIQVPersistDBRecord* record, cIVXString& name) override;
    bool GetID(cIQVPersistDBRecord* record, uint16_t& id) override;
    bool GetType(cIQVPersistDBRecord* record, uint32_t& type) override;
    void FindUniqueName(uint32_t type, cIVXString& name) override;
    int32_t Add(cIQVPersistDBRecord* record, uint32_t type, uint16_t id, const cIVXString& name,
                bool flag) override;
    int32_t Write(cIQVPersistDBRecord* record) override;
    int32_t Remove(cIQVPersistDBRecord* record) override;
    using cIQVObjectFileRef::SetInfo;
    int32_t SetInfo(cIQVPersistDBRecord* record, uint32_t type, uint16_t id, const cIVXString& name,
                    char character, bool write) override;

    // The process-wide map cache and string pool: made by the persistence system's construction and
    // destroyed with it.
    static void InitCache();
    static void ShutdownCache();
    // Drops the cached name map of a group.
    static void DropGroupMap(uint32_t group);
    // Whether the map cache holds the group's map (for tests).
    static bool HasGroupMap(uint32_t group);

    static cIVXUnknown* Create() { return static_cast<cIQVObjectFileRef*>(new cQVObjectFileRef()); }

private:
    bool OpenGroup(uint32_t group, uint32_t flags);
    bool FirstComponentPath(std::string& path);
    cVXPersistResourceKey KeyOf(uint32_t type, uint16_t id) const;

    uint32_t mGroup = 0;
    cQVPoolStringHandle mShortName;
    bool mValid = false;
    uint32_t mFlags = 4;
    uint32_t mLocation = 0;
    uint16_t mRefCount = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cQVObjectFileRef);
