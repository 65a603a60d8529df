#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "family/persist/QVStringSetFormat.h"
#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

class cIQVObjectFileRef;

// A localized string table: strings numbered from 1 in up to 44 languages (set language n is framework
// language n + 1; -1 is the current language), one description per string. Each language is read from
// the set's object-file record on first use (any of the five record forms); Save writes the -3 form.
class cIQVStringSet : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFB4CB0DE;

    virtual cIVXPersistResource* AsIVXPersistResource() = 0;
    virtual bool Copy(cIQVStringSet* other) = 0;
    virtual uint32_t Count(int8_t language) = 0;
    virtual bool GetString(cIVXString& out, uint32_t number, int8_t language) = 0;
    virtual const cIVXString& GetString(uint32_t number, int8_t language) = 0;
    virtual void SetString(const cIVXString& text, uint32_t number, int8_t language) = 0;
    virtual void InsertString(const cIVXString& text, uint32_t number, int8_t language) = 0;
    virtual void RemoveString(uint32_t number, int8_t language) = 0;
    virtual bool GetDescription(cIVXString& out, uint32_t number, int8_t language) = 0;
    virtual void SetDescription(const cIVXString& text, uint32_t number, int8_t language) = 0;
    virtual bool SetInfo(cIQVObjectFileRef* file, uint16_t id, uint32_t type) = 0;
    virtual bool Load(cIQVObjectFileRef* file, uint16_t id) = 0;
    virtual int32_t Save(cIQVObjectFileRef* file, uint16_t id) = 0;
    virtual bool Load() = 0;
    // 0 when written; a negative object-file code when not.
    virtual int32_t Save() = 0;
    virtual void ForceLoadAll() = 0;
    virtual bool GetName(cIVXString& out) = 0;
    virtual bool SetName(const cIVXString& name) = 0;
    virtual uint16_t GetID() = 0;
    virtual bool SetID(uint16_t id) = 0;
    virtual bool CanBeSaved() = 0;
    virtual void SortStringIndexArray() = 0;
    virtual void UnSortStringIndexArray() = 0;
    virtual uint32_t GetSortedIndex(uint32_t index) = 0;
    virtual void ReleaseStrings() = 0;
    virtual bool SetInfo(const cVXPersistResourceKey& key) = 0;
    virtual uint32_t GetGroupId() = 0;
    virtual bool SetGroupId(uint32_t group) = 0;

protected:
    ~cIQVStringSet() = default;
};

class cQVStringSet : public cIQVStringSet, public cIVXPersistResource {
public:
    static constexpr uint32_t kCLSID = 0xDB4CB0F9;
    static constexpr uint32_t kClassIID = 0xFB4CBAAB;
    static constexpr uint32_t kDefaultType = 0x53545223;
    static constexpr int kLanguageCount = 44;

    cQVStringSet() = default;
    virtual ~cQVStringSet() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXPersistResource* AsIVXPersistResource() override { return this; }
    bool Copy(cIQVStringSet* other) override;
    uint32_t Count(int8_t language) override;
    bool GetString(cIVXString& out, uint32_t number, int8_t language) override;
    const cIVXString& GetString(uint32_t number, int8_t language) override;
    void SetString(const cIVXString& text, uint32_t number, int8_t language) override;
    void InsertString(const cIVXString& text, uint32_t number, int8_t language) override;
    void RemoveString(uint32_t number, int8_t language) override;
    bool GetDescription(cIVXString& out, uint32_t number, int8_t language) override;
    void SetDescription(const cIVXString& text, uint32_t number, int8_t language) override;
    bool SetInfo(cIQVObjectFileRef* file, uint16_t id, uint32_t type) override;
    bool Load(cIQVObjectFileRef* file, uint16_t id) override;
    int32_t Save(cIQVObjectFileRef* file, uint16_t id) override;
    bool Load() override { return false; }
    int32_t Save() override;
    void ForceLoadAll() override;
    bool GetName(cIVXString& out) override;
    bool SetName(const cIVXString& name) override;
    uint16_t GetID() override { return static_cast<uint16_t>(mKey.instance & 0xFFFF); }
    bool SetID(uint16_t id) override;
    bool CanBeSaved() override;
    void SortStringIndexArray() override;
    void UnSortStringIndexArray() override;
    uint32_t GetSortedIndex(uint32_t index) override;
    void ReleaseStrings() override;
    bool SetInfo(const cVXPersistResourceKey& key) override;
    uint32_t GetGroupId() override { return mKey.group; }
    bool SetGroupId(uint32_t group) override;

    cVXPersistResourceKey GetKey() override { return mKey; }
    bool SetKey(const cVXPersistResourceKey& key) override;
    uint32_t GetType() override { return mKey.type; }
    uint32_t GetGroup() override { return mKey.group; }
    uint32_t GetInstance() override { return mKey.instance; }
    bool SetType(uint32_t type) override;
    bool SetGroup(uint32_t group) override;
    bool SetInstance(uint32_t instance) override;
    uint32_t GetRefCount() override { return mRefCount; }

    // The -3 form of everything loaded; false when the total is above 32,767.
    bool EncodeRecord(std::vector<uint8_t>& out);

    // The set language that -1 stands for: worked out from the language manager on first use.
    static int8_t CurrentLanguage();
    // Works it out again on next use (tests change the framework's language).
    static void ResetCurrentLanguage();

    static cIVXUnknown* Create() { return static_cast<cIQVStringSet*>(new cQVStringSet()); }

private:
    using tList = std::vector<cKJString>;
    tList* PreloadStrings(int8_t language);
    tList* PreloadDescriptions(int8_t language);
    // Reads the record and decodes `language`; false when there is no record or it is malformed.
    bool ReadLanguage(int8_t language, tList* strings, tList* descriptions);
    void LoadAllLanguages();

    uint32_t mRefCount = 0;
    cVXPersistResourceKey mKey{};
    cKJString mName;
    std::map<int8_t, tList> mStrings;
    std::map<int8_t, tList> mDescriptions;
    std::vector<uint32_t> mSortedIndex;
};

// The game family's factories add the resource look-ups of single strings.
class cIQVPersistResourceFactory : public cIVXPersistResourceFactory {
public:
    static constexpr uint32_t kIID = 0xA56B8E23;

    // `language` is the framework language (0: the current one).
    virtual bool GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t language,
                             cIVXUnknown* outer) = 0;
    virtual bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t language,
                                    cIVXUnknown* outer) = 0;

protected:
    ~cIQVPersistResourceFactory() = default;
};

// Makes string sets of any type; they read themselves on first use.
class cQVResourceFactoryStringSet : public cIVXPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0xDB4CB1E8;

    virtual ~cQVResourceFactoryStringSet() = default;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // The 64-byte name field and the -3 form into a record that is an output stream.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

    static cIVXUnknown* Create() { return static_cast<cIVXPersistResourceFactory*>(new cQVResourceFactoryStringSet()); }

private:
    uint32_t mRefCount = 0;
};

// One string (or, with `descriptions`, one description) of a set as a string resource: the key's
// instance is set id × 65536 + string number.
class cQVResourceFactoryString : public cIQVPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0xDB5CB1AB;
    static constexpr uint32_t kDescriptionCLSID = 0xED45F777;

    explicit cQVResourceFactoryString(bool descriptions = false) : mDescriptions(descriptions) {}
    virtual ~cQVResourceFactoryString() = default;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    bool CreateInstance(uint32_t, uint32_t, void**, uint32_t, cIVXUnknown*) override { return false; }
    bool CreateInstance(cIVXPersistDBRecord*, uint32_t, void**, uint32_t, cIVXUnknown*) override { return false; }
    bool Read(cIVXPersistResource*, cIVXPersistDBRecord*) override { return false; }
    bool Write(cIVXPersistResource*, cIVXPersistDBRecord*) override { return false; }
    bool GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t language,
                     cIVXUnknown* outer) override;
    bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t language,
                            cIVXUnknown* outer) override;

    static cIVXUnknown* Create() { return static_cast<cIQVPersistResourceFactory*>(new cQVResourceFactoryString(false)); }
    static cIVXUnknown* CreateDescription() {
        return static_cast<cIQVPersistResourceFactory*>(new cQVResourceFactoryString(true));
    }

private:
    bool mDescriptions;
    uint32_t mRefCount = 0;
};

class cQVResourceFactoryStringDescription : public cQVResourceFactoryString {
public:
    static constexpr uint32_t kCLSID = cQVResourceFactoryString::kDescriptionCLSID;
    cQVResourceFactoryStringDescription() : cQVResourceFactoryString(true) {}
    static cIVXUnknown* Create() {
        return static_cast<cIQVPersistResourceFactory*>(new cQVResourceFactoryStringDescription());
    }
};
