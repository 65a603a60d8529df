/*
 * Offers an object's catalog texts and a table of animation names through reference-counted
 * interfaces. Catalog texts are filled by Load, changed in memory by the setters and reach the
 * store only through Save. The animation table passes its reads on to a string set and also acts
 * as a persist resource whose key follows that set. Objects from either Create have a count of 0,
 * so the caller must take the first reference.
 */
#pragma once

#include <cstdint>

#include "family/persist/QVStringSet.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResource.h"
#include "text/KJString.h"

class cIQVObjectFileRef;

// The three catalog texts of an object: strings 1 (name), 2 (description) and 3 (secondary name) of
// the CTSS string set with the object's id. Still reads the older CATS record (description, then name,
// each zero-terminated); saving writes the string set and then drops the older record.
class cIQVCatalogResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFB7E1E6B;

    // 0 when loaded, -1 when neither form exists.
    virtual int32_t Load(cIQVObjectFileRef* file, uint16_t id, bool flag) = 0;
    // The string set's save result.
    virtual int32_t Save(cIQVObjectFileRef* file, uint16_t id) = 0;
    // A new reference to the held string; false for a null out pointer.
    virtual bool GetName(cIVXString** out) = 0;
    virtual bool GetSecondaryName(cIVXString** out) = 0;
    virtual bool GetDescription(cIVXString** out) = 0;
    // These overloads write the text into the caller's string, so there is no reference to
    // release.
    virtual bool GetName(cIVXString& out) = 0;
    virtual bool GetSecondaryName(cIVXString& out) = 0;
    virtual bool GetDescription(cIVXString& out) = 0;
    // The setters change only the text held in memory; Save stores it.
    virtual bool SetName(const cIVXString& text) = 0;
    virtual bool SetSecondaryName(const cIVXString& text) = 0;
    virtual bool SetDescription(const cIVXString& text) = 0;

protected:
    // Protected so that nobody can delete through the interface; objects go away through Release.
    ~cIQVCatalogResource() = default;
};

class cQVCatalogResource : public cIQVCatalogResource {
public:
    static constexpr uint32_t kCLSID = 0xFB7E1E6C;
    static constexpr uint32_t kSetType = 0x43545353;    // CTSS
    static constexpr uint32_t kLegacyType = 0x43415453; // CATS

    cQVCatalogResource();
    virtual ~cQVCatalogResource();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    int32_t Load(cIQVObjectFileRef* file, uint16_t id, bool flag) override;
    int32_t Save(cIQVObjectFileRef* file, uint16_t id) override;
    // The pointer-to-pointer getters share the held string, while the reference getters below copy
    // its text out.
    bool GetName(cIVXString** out) override { return Hand(mName, out); }
    bool GetSecondaryName(cIVXString** out) override { return Hand(mSecondaryName, out); }
    bool GetDescription(cIVXString** out) override { return Hand(mDescription, out); }
    bool GetName(cIVXString& out) override { return CopyOut(mName, out); }
    bool GetSecondaryName(cIVXString& out) override { return CopyOut(mSecondaryName, out); }
    bool GetDescription(cIVXString& out) override { return CopyOut(mDescription, out); }
    bool SetName(const cIVXString& text) override { return CopyIn(mName, text); }
    bool SetSecondaryName(const cIVXString& text) override { return CopyIn(mSecondaryName, text); }
    bool SetDescription(const cIVXString& text) override { return CopyIn(mDescription, text); }

    // The object comes back with a count of 0: the first AddRef or QueryInterface makes it 1, and
    // the matching Release deletes it.
    static cIVXUnknown* Create() { return static_cast<cIQVCatalogResource*>(new cQVCatalogResource()); }

private:
    // The three helpers are static and take the string to work on, so that name, secondary name
    // and description share one implementation.
    static bool Hand(cIVXString* held, cIVXString** out);
    static bool CopyOut(cIVXString* held, cIVXString& out);
    static bool CopyIn(cIVXString* held, const cIVXString& text);

    uint32_t mRefCount = 0;
    // The three strings are created with the object and hold one reference each until its
    // destructor, so they are not null in between.
    cIVXString* mName;
    cIVXString* mSecondaryName;
    cIVXString* mDescription;
};

// A table of animation names: a string set read as a list numbered from 0 (entry i is string i + 1).
class cIQVAnimTable : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3B56143A;

    // The new table carries one reference for the caller; a null `out` gives false.
    virtual bool Clone(cIQVAnimTable** out) = 0;
    virtual int32_t Load(cIQVObjectFileRef* file, uint16_t id) = 0;
    // Opens the group itself and returns that error code if the group cannot be opened.
    virtual int32_t Load(uint32_t group, uint16_t id) = 0;
    virtual uint32_t GetGroupId() = 0;
    virtual uint16_t GetId() = 0;
    // `index` counts from 0, and the text is that of language 0.
    virtual bool GetEntry(cIVXString& out, uint32_t index) = 0;
    virtual const cIVXString& GetEntry(uint32_t index) = 0;
    virtual bool GetEntryDesc(cIVXString& out, uint32_t index) = 0;
    virtual uint16_t CountEntries() = 0;
    virtual void MakeLower() = 0;
    // True from MakeLower until the next Load.
    virtual bool IsLower() = 0;
    // Returns a plain pointer with no reference added; a caller that keeps it must call AddRef.
    virtual cIVXPersistResource* AsIVXPersistResource() = 0;

protected:
    ~cIQVAnimTable() = default;
};

// One count serves both interfaces, so a reference taken through one can be released through the
// other.
class cQVAnimTable : public cIQVAnimTable, public cIVXPersistResource {
public:
    static constexpr uint32_t kCLSID = 0x5B561442;
    // The resource type has the same value as the class id.
    static constexpr uint32_t kType = 0x5B561442;

    cQVAnimTable();
    virtual ~cQVAnimTable() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    bool Clone(cIQVAnimTable** out) override;
    int32_t Load(cIQVObjectFileRef* file, uint16_t id) override;
    int32_t Load(uint32_t group, uint16_t id) override;
    uint32_t GetGroupId() override;
    uint16_t GetId() override;
    bool GetEntry(cIVXString& out, uint32_t index) override;
    const cIVXString& GetEntry(uint32_t index) override;
    bool GetEntryDesc(cIVXString& out, uint32_t index) override;
    uint16_t CountEntries() override;
    // Lower-cases ASCII A-Z of every entry, once per load.
    void MakeLower() override;
    bool IsLower() override { return mLower; }
    cIVXPersistResource* AsIVXPersistResource() override { return this; }

    cVXPersistResourceKey GetKey() override;
    // The key belongs to the string set and changes through Load, so this and the three setters
    // below refuse.
    bool SetKey(const cVXPersistResourceKey&) override { return false; }
    uint32_t GetType() override { return kType; }
    // Group and instance are read from the set each time and so agree with GetKey.
    uint32_t GetGroup() override { return GetGroupId(); }
    uint32_t GetInstance() override { return GetId(); }
    bool SetType(uint32_t) override { return false; }
    bool SetGroup(uint32_t) override { return false; }
    bool SetInstance(uint32_t) override { return false; }
    uint32_t GetRefCount() override { return mRefCount; }
    bool IsLocalized() { return false; }

    // The cast picks the same base that QueryInterface uses for the unknown interface, so both
    // give the same pointer.
    static cIVXUnknown* Create() { return static_cast<cIQVAnimTable*>(new cQVAnimTable()); }

private:
    uint32_t mRefCount = 0;
    bool mLower = false;
    // Set by the constructor and not null afterwards, so the methods use it without checking.
    cKJAutoRefCount<cIQVStringSet> mStrings;
};
