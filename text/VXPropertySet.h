#pragma once

#include <cstdint>

#include "framework/KJContainers.h"
#include "framework/VXUnknown.h"
#include "text/VXAny.h"

// Key traits: the key type of a property set, its order and the interface ids of the set and of the
// property manager over that key kind. Two keys are the same key when neither orders before the other.

// Whether `left` orders before `right` by the run-time library's stricmp: bytes up to the first NUL with
// the ASCII letters folded to lower case, compared as signed values, so bytes 0x80-0xFF order before
// every ASCII character (and before the end of a text).
bool VXPropertyKeyLessNoCase(const char* left, const char* right);

// Text keys, ordered as stricmp orders them (see VXPropertyKeyLessNoCase), so "Name" and "NAME" are one
// key.
template <typename Key, uint32_t kSetIID, uint32_t kManagerIID> struct cKeyStringTraitsT {
    using tKey = Key;
    static constexpr uint32_t kPropertySetIID = kSetIID;
    static constexpr uint32_t kPropertyManagerIID = kManagerIID;

    struct cKeyLess {
        bool operator()(const tKey& left, const tKey& right) const {
            return VXPropertyKeyLessNoCase(left.c_str(), right.c_str());
        }
    };
};

// Unsigned 32-bit number keys in numeric order.
template <typename Key, uint32_t kSetIID, uint32_t kManagerIID> struct cKeyUint32TraitsT {
    using tKey = Key;
    static constexpr uint32_t kPropertySetIID = kSetIID;
    static constexpr uint32_t kPropertyManagerIID = kManagerIID;

    struct cKeyLess {
        bool operator()(const tKey& left, const tKey& right) const { return left < right; }
    };
};

// The two key kinds of the system.
using tVXPropertyKeyStringTraits = cKeyStringTraitsT<ibasic_string<char>, 0x4BB0D269, 0x6BB22F38>;
using tVXPropertyKeyUint32Traits = cKeyUint32TraitsT<uint32_t, 0xEBB10CDD, 0x6BB22F3C>;

// A sorted map from keys to owned typed values (cIVXAny).
//
// The set stores clones or copies of the values it is given; the caller's value objects are never taken
// over. A key keeps the spelling it had when its entry was made. Values handed out by Value and the
// iteration stay owned by the set and live until their entry is removed.
//
// One cursor per set serves FirstKeyAndValue and NextKeyAndValue, which visit the entries in ascending
// key order. Adding entries keeps the cursor valid; removing the entry under it, ClearAll and CopyFrom end
// the iteration, and NextKeyAndValue then answers false until the next FirstKeyAndValue.
//
// The reference count is plain; a set is used by one thread at a time.
template <typename Traits> class cIVXPropertySetT : public cIVXUnknown {
public:
    using tTraits = Traits;
    using tKey = typename Traits::tKey;
    static constexpr uint32_t kIID = Traits::kPropertySetIID;

    // An absent key stores a clone of `value`: true. A present key copies `value` into the stored object
    // and answers its CopyFrom: false, the stored value unchanged, when the kinds differ.
    virtual bool SetValue(const tKey& key, const cIVXAny& value) = 0;
    // Destroys the value and removes the entry; false when the key is absent.
    virtual bool ClearValue(const tKey& key) = 0;
    virtual void ClearAll() = 0;
    // Puts the cursor on the first entry and copies its key into `*key` and its value's address into
    // `*value`. False for a null pointer (nothing moved or written) and for an empty set.
    virtual bool FirstKeyAndValue(tKey* key, const cIVXAny** value) = 0;
    // Moves the cursor one entry on and hands it out as FirstKeyAndValue does. False for a null pointer
    // (nothing moved or written), after the last entry, and when no iteration is under way.
    virtual bool NextKeyAndValue(tKey* key, const cIVXAny** value) = 0;
    // Copies the stored value into `*value`: false when the key is absent, `value` is null or the kinds
    // differ (the object then unchanged).
    virtual bool Value(const tKey& key, cIVXAny* value) const = 0;
    // The stored value, or null when the key is absent.
    virtual const cIVXAny* Value(const tKey& key) const = 0;
    virtual bool HasValue(const tKey& key) const = 0;
    virtual uint32_t NumValues() const = 0;
    // Replaces the contents with clones of the other set's entries, moving the other set's cursor. True
    // when at least one entry was stored.
    virtual bool CopyFrom(cIVXPropertySetT& other) = 0;
    // Only Release destroys a set.
    virtual ~cIVXPropertySetT() = default;
    // Stores a clone under an absent key; a present key keeps its value. True when something was stored.
    virtual bool SetValueDefault(const tKey& key, const cIVXAny& value) = 0;
    // The stored value, modifiable in place, or null when the key is absent.
    virtual cIVXAny* Value(const tKey& key) = 0;
};

// The property set. Made empty with count 0. QueryInterface answers 1 and the traits' set interface id;
// Release destroys the set when it finds the count at 1 or below (0 included), so a set that was never
// AddRef'd dies on its first Release. Objects that embed the set (the property manager, the property-set
// resource) may override the three counting operations and SetValue.
template <typename Traits> class cVXPropertySetT : public cIVXPropertySetT<Traits> {
public:
    using tKey = typename Traits::tKey;
    using tKeyLess = typename Traits::cKeyLess;

    cVXPropertySetT() = default;
    cVXPropertySetT(const cVXPropertySetT&) = delete;
    cVXPropertySetT& operator=(const cVXPropertySetT&) = delete;
    ~cVXPropertySetT() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool SetValue(const tKey& key, const cIVXAny& value) override;
    bool ClearValue(const tKey& key) override;
    void ClearAll() override;
    bool FirstKeyAndValue(tKey* key, const cIVXAny** value) override;
    bool NextKeyAndValue(tKey* key, const cIVXAny** value) override;
    bool Value(const tKey& key, cIVXAny* value) const override;
    const cIVXAny* Value(const tKey& key) const override;
    bool HasValue(const tKey& key) const override;
    uint32_t NumValues() const override;
    bool CopyFrom(cIVXPropertySetT<Traits>& other) override;
    bool SetValueDefault(const tKey& key, const cIVXAny& value) override;
    cIVXAny* Value(const tKey& key) override;

private:
    using tEntries = imap<tKey, cIVXAny*, tKeyLess>;

    uint32_t mRefCount = 0;
    tEntries mEntries;
    typename tEntries::iterator mCursor = mEntries.end();
    bool mIterating = false;
};

extern template class cVXPropertySetT<tVXPropertyKeyStringTraits>;
extern template class cVXPropertySetT<tVXPropertyKeyUint32Traits>;

using cIVXPropertySetString = cIVXPropertySetT<tVXPropertyKeyStringTraits>;
using cIVXPropertySetUint32 = cIVXPropertySetT<tVXPropertyKeyUint32Traits>;
using cVXPropertySetString = cVXPropertySetT<tVXPropertyKeyStringTraits>;
using cVXPropertySetUint32 = cVXPropertySetT<tVXPropertyKeyUint32Traits>;
