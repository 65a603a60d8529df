/*
 * Declares the material entries, the key filter and factory that connect them to the resource
 * system, and the catalog that indexes them. An entry has two faces on one object with one
 * reference count: the persistence resource with key, name and creator, and the model-material
 * interface with object, model and subset. The catalog owns its entries through counted references
 * in mObjectIndex; its other two indexes are plain pointers into that one and must be kept in step
 * with it.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "framework/KJMessageAutoNotification.h"
#include "framework/KJSystemService.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessage2.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/VXPropertySet.h"

class cIVXPersistDBSegment;
class cIVXPersistDBRecord;

// 36-character GUID text of an id: lower-case hexadecimal in the 8-4-4-4-12 form.
std::string QVLIDToGUIDText(const cQVLID& id);
// Reads GUID text: '-', '{' and '}' are skipped and the remaining characters must be exactly 32
// hexadecimal digits (either case), which give the four words. False, `id` unchanged, otherwise.
bool QVLIDFromGUIDText(const char* text, cQVLID& id);

// A material catalog entry; its base is a persistence resource. Plain reference count, main thread.
class cIQVModelMaterialEntryBase : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0x2C696643;
    enum eMEEntryTypes : uint32_t { kEntryNone = 0, kEntryModelMaterial = 1 };

    virtual eMEEntryTypes EntryType() const = 0;
    // Points into the entry's own string, so it holds only until the entry is renamed or
    // destroyed. Copy the text to keep it longer.
    virtual const char* Name() const = 0;
    // Points to a member of the entry and is read without a null check by CopyData and the
    // queries, so an implementation must not return null.
    virtual const cQVLID* CreatorId() const = 0;
    virtual uint32_t Flags() const = 0;
    virtual void FillProperties(cIVXPropertySetString& set) const = 0;
    virtual void ReadProperties(const cIVXPropertySetString& set) = 0;
    // Virtual so that `delete this` in cQVMaterialBase::Release destroys the whole derived entry.
    virtual ~cIQVModelMaterialEntryBase() = default;
    virtual void CopyData(const cIQVModelMaterialEntryBase* other) = 0;
};

// The model-material side of an entry. It is not a persistence resource itself; the key, name and
// creator are reached through AsIQVMaterialEntryBase.
class cIQVModelMaterialEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C697E55;

    virtual cIQVModelMaterialEntryBase* AsIQVMaterialEntryBase() = 0;
    virtual uint32_t ObjectGUID() const = 0;
    virtual std::string ModelName() const = 0;
    virtual std::string SubsetName() const = 0;
    virtual bool DefaultMaterial() const = 0;
    virtual uint32_t MaterialStateFlags() const = 0;
    virtual int32_t ObjectStateIndex() const = 0;
    virtual const cQVLID* FamilyId() const = 0;
    virtual bool IsEqual(cIQVModelMaterialEntry* other) = 0;
    virtual void FillProperties(cIVXPropertySetString& set) const = 0;
    virtual void ReadProperties(const cIVXPropertySetString& set) = 0;

protected:
    // Protected, so an entry cannot be deleted through this interface; holders give it up with
    // Release.
    ~cIQVModelMaterialEntry() = default;
};

// Holds the reference count, the resource key and the fields that do not depend on the kind of
// entry. Derived classes extend FillProperties, ReadProperties and CopyData by calling these
// versions first.
class cQVMaterialBase : public cIQVModelMaterialEntryBase {
public:
    cQVMaterialBase() = default;
    // Copying is barred because the reference count belongs to one object; CopyData transfers the
    // contents and leaves the count alone.
    cQVMaterialBase(const cQVMaterialBase&) = delete;
    cQVMaterialBase& operator=(const cQVMaterialBase&) = delete;
    ~cQVMaterialBase() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    cVXPersistResourceKey GetKey() override { return mKey; }
    // Changes only the entry. The resource manager is not told, so a registered entry must be
    // registered anew for the new key to count, as AddEntry does.
    bool SetKey(const cVXPersistResourceKey& key) override { mKey = key; return true; }
    uint32_t GetType() override { return mKey.type; }
    uint32_t GetGroup() override { return mKey.group; }
    uint32_t GetInstance() override { return mKey.instance; }
    bool SetType(uint32_t type) override { mKey.type = type; return true; }
    bool SetGroup(uint32_t group) override { mKey.group = group; return true; }
    bool SetInstance(uint32_t instance) override { mKey.instance = instance; return true; }
    uint32_t GetRefCount() override { return mRefCount; }
    eMEEntryTypes EntryType() const override { return mEntryType; }
    const char* Name() const override { return mName.c_str(); }
    const cQVLID* CreatorId() const override { return &mCreator; }
    uint32_t Flags() const override { return mFlags; }
    void FillProperties(cIVXPropertySetString& set) const override;
    void ReadProperties(const cIVXPropertySetString& set) override;
    void CopyData(const cIQVModelMaterialEntryBase* other) override;

    void SetEntryType(eMEEntryTypes type) { mEntryType = type; }
    // Null becomes an empty name, so Name() never returns null for these entries.
    void SetName(const char* text) { mName = text != nullptr ? text : ""; }
    void SetCreator(const cQVLID& id) { mCreator = id; }
    void SetFlags(uint32_t flags) { mFlags = flags; }

private:
    // Starts at 0, so whoever creates an entry must take the first reference before passing it to
    // code that may release it.
    uint32_t mRefCount = 0;
    std::string mName;
    eMEEntryTypes mEntryType = kEntryNone;
    cQVLID mCreator;
    uint32_t mFlags = 0;
    cVXPersistResourceKey mKey;
};

// Joins the two interfaces in one object. FillProperties and ReadProperties are declared by both
// bases, and the single override here serves calls through either.
class cQVModelMaterialEntry : public cIQVModelMaterialEntry, public cQVMaterialBase {
public:
    static constexpr uint32_t kResourceType = 0x4C697E5A;

    // Without this type, AddKeys would skip the entry and FillProperties would write "none" as its
    // type.
    cQVModelMaterialEntry() { SetEntryType(kEntryModelMaterial); }
    ~cQVModelMaterialEntry() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Both bases declare AddRef and Release; sending them to cQVMaterialBase gives the object a
    // single count whichever interface is held.
    uint32_t AddRef() override { return cQVMaterialBase::AddRef(); }
    uint32_t Release() override { return cQVMaterialBase::Release(); }
    // Adds no reference: the pointer lives only as long as the caller's hold on the entry.
    cIQVModelMaterialEntryBase* AsIQVMaterialEntryBase() override { return this; }
    uint32_t ObjectGUID() const override { return mObjectGUID; }
    std::string ModelName() const override { return mModelName; }
    std::string SubsetName() const override { return mSubsetName; }
    bool DefaultMaterial() const override { return mDefaultMaterial; }
    uint32_t MaterialStateFlags() const override { return mMaterialStateFlags; }
    int32_t ObjectStateIndex() const override { return mObjectStateIndex; }
    const cQVLID* FamilyId() const override { return &mFamilyId; }
    bool IsEqual(cIQVModelMaterialEntry* other) override;
    void FillProperties(cIVXPropertySetString& set) const override;
    void ReadProperties(const cIVXPropertySetString& set) override;
    void CopyData(const cIQVModelMaterialEntryBase* other) override;

    // The GUID and the model name decide where the catalog files the entry, so set both before
    // AddMaterial and leave them alone while it is indexed.
    void SetObjectGUID(uint32_t guid) { mObjectGUID = guid; }
    void SetModelName(const std::string& name) { mModelName = name; }
    void SetSubsetName(const std::string& name) { mSubsetName = name; }
    // Any nonzero value counts as true, so 2 and -1 set the flag just as 1 does.
    void SetDefaultMaterial(int value) { mDefaultMaterial = value != 0; }
    void SetMaterialStateFlags(uint32_t flags) { mMaterialStateFlags = flags; }
    void SetObjectStateIndex(int32_t index) { mObjectStateIndex = index; }
    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }

private:
    uint32_t mObjectGUID = 0;
    // Kept as given, in its original case; QVModelNameKey derives the index key from it when
    // needed.
    std::string mModelName;
    std::string mSubsetName;
    bool mDefaultMaterial = false;
    uint32_t mMaterialStateFlags = 0;
    // Remains -1 until a setter, a record or CopyData supplies an index.
    int32_t mObjectStateIndex = -1;
    cQVLID mFamilyId;
};

// Lets through the keys of model-material entries.
class cQVMaterialFilter : public cIVXPersistResourceKeyFilter, public cKJUnknown {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    // Only the type is compared; group and instance may have any value.
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override {
        return key.type == cQVModelMaterialEntry::kResourceType;
    }
};

// Makes model-material entries and reads and writes their records (written in XML, read in either form).
class cQVModelMaterialEntryFactory : public cIVXPersistResourceFactory, public cKJUnknown {
public:
    cQVModelMaterialEntryFactory();
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    // Makes an empty entry with just the type set in its key. Other types are refused, and the
    // last two arguments are not used.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber, cIVXUnknown* outer) override;
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Fills an existing entry from the record. Properties the record lacks mostly keep the entry's
    // present values, so pass a new entry to get the record's contents alone.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
};

using tQVMaterialList = ivector<cKJAutoRefCount<cIQVModelMaterialEntry>>;

// The catalog as its users see it. AddMaterial and the parses fill the indexes in memory, AddEntry
// writes a record, and DeleteEntry affects both.
class cIQVMaterialCatalog : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6C69658C;

    virtual bool AddEntry(cIQVModelMaterialEntryBase* entry, cIVXPersistDBSegment* segment) = 0;
    virtual bool DeleteEntry(cIQVModelMaterialEntry* entry) = 0;
    virtual uint32_t ParseCatalog() = 0;
    virtual uint32_t ParseSegment(cIVXPersistDBSegment* segment) = 0;
    virtual void RemoveAllEntries() = 0;
    // Replaces the contents of `out`. GUID 0 selects every object, and a null pointer for a name
    // or creator leaves that field unrestricted.
    virtual void QueryMaterials(tQVMaterialList* out, unsigned long objectGUID, const std::string* modelName,
                                const std::string* subsetName, cQVLID* creator) = 0;
    virtual void QueryMaterials(tQVMaterialList* out, const std::string& modelName, const std::string& subsetName,
                                cQVLID* creator) = 0;
    virtual void AddMaterial(cIQVModelMaterialEntry* entry) = 0;

protected:
    // Protected, so users cannot delete the catalog through this interface and must call Release.
    ~cIQVMaterialCatalog() = default;
};

// The model-name key of a name: lower-cased, with "_cres" appended unless it already ends so.
std::string QVModelNameKey(const std::string& name);
// The same into `key`, whose storage is reused.
void QVModelNameKey(const std::string& name, std::string& key);

// Class id 0x8C6965A7, service id 0xAC6965BC. Main thread only.
class cQVMaterialCatalog : public cKJSystemService, public cIQVMaterialCatalog, public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kCLSID = 0x8C6965A7;
    static constexpr uint32_t kServiceID = 0xAC6965BC;
    static constexpr int32_t kPriority = -3000000;
    // Given by AddEntry to an entry whose key has group 0.
    static constexpr uint32_t kDefaultGroup = 0x8C6965AC;
    static constexpr uint32_t kFactoryID = 0xAC9124D3;
    // DoMessage answers this message with ParseCatalog, which adds to the present entries without
    // removing any.
    static constexpr uint32_t kRebuildMessage = 0xCDE2CC2D;
    // Names the folder list that both segment set-up methods ask QV::DirList for.
    static constexpr uint32_t kMaterialsDir = 0x6C69AC4A;

    cQVMaterialCatalog();
    ~cQVMaterialCatalog() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Overridden so that calls through any of the base classes reach the one count kept by the
    // service base.
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIVXMessage2* message) override;

    bool AddEntry(cIQVModelMaterialEntryBase* entry, cIVXPersistDBSegment* segment) override;
    bool DeleteEntry(cIQVModelMaterialEntry* entry) override;
    uint32_t ParseCatalog() override;
    uint32_t ParseSegment(cIVXPersistDBSegment* segment) override;
    void RemoveAllEntries() override;
    void QueryMaterials(tQVMaterialList* out, unsigned long objectGUID, const std::string* modelName,
                        const std::string* subsetName, cQVLID* creator) override;
    void QueryMaterials(tQVMaterialList* out, const std::string& modelName, const std::string& subsetName,
                        cQVLID* creator) override;
    void AddMaterial(cIQVModelMaterialEntry* entry) override;

    // Reports the entries added since the last parse began, which is not necessarily the number
    // the indexes hold.
    uint32_t EntryCount() const { return mEntryCount; }
    // Borrowed pointer without an added reference; null until Init has set up a segment.
    cIVXPersistDBSegment* DefaultSegment() const { return mDefaultSegment; }

private:
    // Orders the model-name keys without regard to case, so keys that differ only in case share
    // one list.
    struct tLessNoCase {
        bool operator()(const std::string& left, const std::string& right) const;
    };
    using tModelIndex = std::map<std::string, tQVMaterialList, tLessNoCase>;

    bool SetUpPackageSegment();
    bool SetUpFolderSegment();
    // The shared second half of both parses; it raises mEntryCount through AddMaterial, so the
    // callers set the count to 0 first.
    void AddKeys(const cVXPersistResourceKeyList& keys);

    uint32_t mEntryCount = 0;
    // Used by AddEntry as a choice of target and by DeleteEntry when the manager finds no segment
    // for a key.
    cKJAutoRefCount<cIVXPersistDBSegment> mDefaultSegment;
    // The object index in GUID order, for walks over every object.
    std::map<uint32_t, tModelIndex> mObjectIndex;
    // The same model indexes by GUID for look-ups (the map's nodes never move while they exist).
    std::unordered_map<uint32_t, tModelIndex*> mObjectLookup;
    // Model-name keys are lower case, so equal keys are equal without regard to case; the index is
    // only ever looked up, never walked.
    std::unordered_map<std::string, tQVMaterialList*> mNameIndex;
    // Model-name key of the query under way.
    std::string mQueryKey;
    // Holds the message type from the constructor on; Init subscribes with it and Shutdown
    // withdraws.
    cKJAutoMsg2Notification mNotifications;
};

cIVXUnknown* VXCOM_CreatecQVMaterialCatalog();
uint32_t VXCOM_cQVMaterialCatalogCLSID();
