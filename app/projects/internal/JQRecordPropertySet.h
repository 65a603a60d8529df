#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "text/VXPropertySet.h"

namespace nPendra {

// A string-keyed property set that lists its entries in the order in which their keys were first set, so
// that a record is written in the order FillProperties gives its properties. Keys match as the system's
// sets match them (without regard to ASCII case); values are owned copies. Entries are found by a linear
// search, which suits the few keys of a record. Plain count; one thread at a time.
class cRecordPropertySet : public cIVXPropertySetString {
public:
    cRecordPropertySet() = default;
    ~cRecordPropertySet() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Replaces an earlier value of the same value type; false, keeping it, for another type.
    bool SetValue(const tKey& key, const cIVXAny& value) override;
    bool ClearValue(const tKey& key) override;
    void ClearAll() override;
    bool FirstKeyAndValue(tKey* key, const cIVXAny** value) override;
    bool NextKeyAndValue(tKey* key, const cIVXAny** value) override;
    bool Value(const tKey& key, cIVXAny* value) const override;
    const cIVXAny* Value(const tKey& key) const override;
    bool HasValue(const tKey& key) const override;
    uint32_t NumValues() const override;
    bool CopyFrom(cIVXPropertySetString& other) override;
    bool SetValueDefault(const tKey& key, const cIVXAny& value) override;
    cIVXAny* Value(const tKey& key) override;

private:
    struct tEntry {
        tKey key;
        std::unique_ptr<cIVXAny> value;
    };

    // The entry's position, or the count when there is none.
    size_t Find(const tKey& key) const;

    uint32_t mRefCount = 0;
    std::vector<tEntry> mEntries;
    size_t mCursor = 0;
    bool mIterating = false;
};

} // namespace nPendra
