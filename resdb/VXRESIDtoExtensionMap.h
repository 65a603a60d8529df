#pragma once

#include <cstdint>
#include <map>

#include "framework/VXUnknown.h"
#include "text/KJString.h"

// Associates resource types with file extensions, in both directions. Several extensions may belong to
// one type and one extension may appear under several types; adding never replaces.
class cIVXPersistRESIDtoExtensionMap : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA56C8CFD;

    // Adds the pair behind every pair of the same type; true.
    virtual bool AddRESIDtoExtensionAssociation(uint32_t type, const cIVXString& extension) = 0;
    // The type of the first pair, in type order, whose extension equals the text without regard to case
    // (a leading "." of the text is ignored). Without such a pair, an extension of exactly eight
    // hexadecimal digits (after an optional "." and "0x") names its type directly. False otherwise, with
    // `type` untouched.
    virtual bool ExtensionToRESID(const cIVXString& extension, uint32_t& type) = 0;
    // The extension registered first for the type; false, untouched, when it has none.
    virtual bool RESIDToExtension(uint32_t type, cIVXString& extension) = 0;
    virtual void EraseAll() = 0;
    // Empties this map and adds every pair of `other` in its order.
    virtual void Copy(const cIVXPersistRESIDtoExtensionMap& other) = 0;
    virtual uint32_t Size() const = 0;

protected:
    ~cIVXPersistRESIDtoExtensionMap() = default;
};

// The map of the directory-backed segment. The count is plain (not thread-aware), starts at 0, and
// Release destroys the map when it finds the count below 2. Not locked: its owner uses it under its own
// lock. Embedded maps are never released; handed-out copies hold one reference.
class cVXRESIDtoExtensionMap : public cIVXPersistRESIDtoExtensionMap {
public:
    cVXRESIDtoExtensionMap() = default;
    virtual ~cVXRESIDtoExtensionMap() = default;
    cVXRESIDtoExtensionMap(const cVXRESIDtoExtensionMap&) = delete;
    cVXRESIDtoExtensionMap& operator=(const cVXRESIDtoExtensionMap&) = delete;

    // Answers 1 and cIVXPersistRESIDtoExtensionMap::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool AddRESIDtoExtensionAssociation(uint32_t type, const cIVXString& extension) override;
    bool ExtensionToRESID(const cIVXString& extension, uint32_t& type) override;
    bool RESIDToExtension(uint32_t type, cIVXString& extension) override;
    void EraseAll() override;
    void Copy(const cIVXPersistRESIDtoExtensionMap& other) override;
    uint32_t Size() const override;

    // Calls `visit` with every pair in map order.
    template <typename Visit> void ForEach(Visit&& visit) const {
        for (const auto& [type, extension] : mPairs) {
            visit(type, extension);
        }
    }

private:
    // Equal types keep their insertion order.
    std::multimap<uint32_t, cKJString> mPairs;
    uint32_t mRefCount = 0;
};
