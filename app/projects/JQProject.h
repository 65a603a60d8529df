#pragma once

#include <cstdint>

#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistResource.h"
#include "system/KJDateTime.h"
#include "text/KJString.h"
#include "text/VXPropertySet.h"

namespace nPendra {

// The record types of the seven project kinds: the type of a project record is the class id of its kind.
constexpr uint32_t kProjectTypePlain = 0xECA3A0A8;
constexpr uint32_t kProjectTypeSkin = 0x6CC631BF;
constexpr uint32_t kProjectTypeSkinTone = 0x6CC603F8;
constexpr uint32_t kProjectTypeEyeColor = 0x6D1BA05D;
constexpr uint32_t kProjectTypeHair = 0xECC6313D;
constexpr uint32_t kProjectTypeTextureOverlay = 0x8CC631E2;
constexpr uint32_t kProjectTypeMeshOverlay = 0xACC63204;
constexpr uint32_t kProjectTypes[] = {kProjectTypePlain,      kProjectTypeSkin, kProjectTypeSkinTone,
                                      kProjectTypeEyeColor,   kProjectTypeHair, kProjectTypeTextureOverlay,
                                      kProjectTypeMeshOverlay};

// True for the seven project record types.
bool IsProjectType(uint32_t type);

// Results of the working operations.
constexpr int32_t kProgressDone = 100;
constexpr int32_t kProgressFailed = -1;

// A project: a named, persistent record made from one game item. Export, Import and Package work in steps:
// each call does the next step and returns the progress (0 to 100, 100 when finished); a negative result
// ends the job with an error (-1 general, -2 and -5 as the kinds state). Main thread only.
class cIJQProject : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0xECA3A0A5;

    // Never null.
    virtual const char* Name() = 0;
    // Copies the text; null empties the name.
    virtual void SetName(const char* name) = 0;
    virtual const char* ToolTipText() = 0;
    virtual void SetToolTipText(const char* text) = 0;
    virtual const KJDateTime& LastModified() = 0;
    virtual void SetLastModified(KJDateTime time) = 0;
    virtual uint32_t ProjectType() = 0;
    virtual void SetProjectType(uint32_t type) = 0;
    // Writes the record's properties into the set.
    virtual void FillProperties(cIVXPropertySetString& set) = 0;
    // Takes the record's properties from the set; absent keys, and keys of another value type, leave the
    // field as it was.
    virtual void ReadProperties(cIVXPropertySetString& set) = 0;
    virtual int32_t Export() = 0;
    virtual int32_t Import() = 0;
    virtual int32_t Package() = 0;
    virtual void SetupPreview() = 0;

protected:
    ~cIJQProject() = default;
};

// The base of every project kind, and the plain project (class 0xECA3A0A8), which has no working
// operations. The count is plain and starts at 0; Release destroys the object when it finds the count
// below 2. The hash group and prefix are not persisted.
class cJQProject : public virtual cIJQProject {
public:
    static constexpr uint32_t kCLSID = kProjectTypePlain;

    // The last-modified time is the current time.
    cJQProject();
    cJQProject(const cJQProject&) = delete;
    cJQProject& operator=(const cJQProject&) = delete;
    virtual ~cJQProject();

    // Makes a fresh hash group (0x7F000000 to 0x7FFFFFFF) from a new 128-bit id and the absolute prefix
    // "##0x<group>!" of resource names in that group. The kinds call it before they make resources.
    virtual void CreateHashValues();

    // Answers 1, cIVXPersistResource::kIID and cIJQProject::kIID with the cIJQProject.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cVXPersistResourceKey GetKey() override;
    bool SetKey(const cVXPersistResourceKey& key) override;
    uint32_t GetType() override;
    uint32_t GetGroup() override;
    uint32_t GetInstance() override;
    bool SetType(uint32_t type) override;
    bool SetGroup(uint32_t group) override;
    bool SetInstance(uint32_t instance) override;
    uint32_t GetRefCount() override;
    const char* Name() override;
    void SetName(const char* name) override;
    const char* ToolTipText() override;
    void SetToolTipText(const char* text) override;
    const KJDateTime& LastModified() override;
    void SetLastModified(KJDateTime time) override;
    uint32_t ProjectType() override;
    void SetProjectType(uint32_t type) override;
    void FillProperties(cIVXPropertySetString& set) override;
    void ReadProperties(cIVXPropertySetString& set) override;
    // -1.
    int32_t Export() override;
    int32_t Import() override;
    int32_t Package() override;
    // Does nothing.
    void SetupPreview() override;

    uint32_t HashGroup() const { return mHashGroup; }
    const cKJString& HashPrefix() const { return mHashPrefix; }

protected:
    uint32_t mHashGroup = 0;
    cKJString mHashPrefix;
    uint32_t mRefCount = 0;
    cVXPersistResourceKey mKey;
    cKJString mName;
    cKJString mToolTipText;
    KJDateTime mLastModified;
    uint32_t mProjectType = 0;
};

// Stores a resource key among a kind's properties: its type, group and instance as AnyUint32 values under
// "<prefix>restypeid", "<prefix>groupid" and "<prefix>id". The second instance is not stored. True.
bool SetPersistenceKeyInPropertySet(const cVXPersistResourceKey& key, const char* prefix,
                                    cIVXPropertySetString& set);
// Reads the three values back: each one present as an AnyUint32 replaces its id of the key; absent ones,
// and ones of another value type, leave it. The second instance is never touched. True.
bool ReadPersistenceKeyFromPropertySet(cVXPersistResourceKey& key, const char* prefix,
                                       cIVXPropertySetString& set);
// Reads a key stored so under `prefix` and fetches its resource as `Interface` into `out` (left null when
// the persistence system has no such resource). False, and `out` untouched, when no key is stored (its
// instance is 0): a kind then keeps what it has.
template <class Interface>
bool ReadResourceFromPropertySet(cKJAutoRefCount<Interface>& out, const char* prefix, cIVXPropertySetString& set) {
    cVXPersistResourceKey key(0, 0, 0, 0);
    ReadPersistenceKeyFromPropertySet(key, prefix, set);
    if (key.instance == 0) {
        return false;
    }
    if (cIQVPersistSystem* persist = QV::PersistSystem()) {
        persist->GetResource(key, Interface::kIID, out.AsPPVoidParam(), 0, nullptr);
    }
    return true;
}

} // namespace nPendra

// The plain project's factory pair: a new project with count 0, as its cIJQProject.
cIVXUnknown* VXCOM_nPendra_CreatecJQProject();
uint32_t VXCOM_nPendra_cJQProjectCLSID();
