#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPropertySetResource.h"

class cIVXString;

// Numbered tags about the program that wrote a saved game (its name, version and language, and any
// further tags a caller sets), kept in a text-keyed property set and saved as a property-set resource of
// type 0xEBFEE342 in the game's resource database.
class cIQVSaveGameInfo : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCDCBE0DD;

    enum : uint32_t { kTagApplicationName = 0, kTagApplicationVersion = 1, kTagLanguage = 2 };

    virtual void PopulateDefaults() = 0;
    virtual void SetTag(uint32_t number, const cIVXString& text) = 0;
    virtual void SetTag(uint32_t number, uint32_t value) = 0;
    // True when the tag holds a value of the asked kind; the out argument is written only then.
    virtual bool GetTag(uint32_t number, cIVXString& text) = 0;
    virtual bool GetTag(uint32_t number, uint32_t& value) = 0;
    // Appends every tag number in the order of the key texts ("10" before "2").
    virtual void GetTags(std::vector<uint32_t>& numbers) = 0;
    // Replaces the text with the printed tags; untouched when there are none.
    virtual void PrintInfo(cIVXString& text) = 0;
    virtual bool Save(uint32_t group, uint32_t instance) = 0;
    virtual bool Load(uint32_t group, uint32_t instance) = 0;

protected:
    ~cIQVSaveGameInfo() = default;
};

// Class id 0xCDCBE0E3. One thread at a time.
class cQVSaveGameInfo : public cIQVSaveGameInfo {
public:
    static constexpr uint32_t kCLSID = 0xCDCBE0E3;
    static constexpr uint32_t kResourceType = 0xEBFEE342;

    cQVSaveGameInfo() = default;
    virtual ~cQVSaveGameInfo();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void PopulateDefaults() override;
    void SetTag(uint32_t number, const cIVXString& text) override;
    void SetTag(uint32_t number, uint32_t value) override;
    bool GetTag(uint32_t number, cIVXString& text) override;
    bool GetTag(uint32_t number, uint32_t& value) override;
    void GetTags(std::vector<uint32_t>& numbers) override;
    void PrintInfo(cIVXString& text) override;
    bool Save(uint32_t group, uint32_t instance) override;
    bool Load(uint32_t group, uint32_t instance) override;

private:
    bool MakePropertySet();

    uint32_t mRefCount = 0;
    cKJAutoRefCount<cIVXPropertySetT<tVXPropertyKeyStringTraits>> mPropertySet;
};

cIVXUnknown* VXCOM_CreatecQVSaveGameInfo();
uint32_t VXCOM_cQVSaveGameInfoCLSID();
