/*
 * Keeps typed values in a sorted map in which each entry owns the cIVXAny object it points to.
 * Objects come in as clones made by SetValue, SetValueDefault and CopyFrom, and are deleted
 * together with their entry by ClearValue, ClearAll or the destructor. Text keys are found and
 * placed through one comparison function, which thereby decides which spellings are the same key.
 * FirstKeyAndValue and NextKeyAndValue share one cursor stored in the set, so code that removes
 * the entry under it must also end the iteration.
 */
#include "text/VXPropertySet.h"

// The run-time library's compare, so that sets list their keys in the order the rest of the system sorts
// such texts.
bool VXPropertyKeyLessNoCase(const char* left, const char* right) {
    // stricmp(left, right) < 0, inline: every lookup of a set runs this several times.
    for (;; ++left, ++right) {
        // The sign matters: byte 0xE9 becomes -23 and so orders before the terminating 0, where an
        // unsigned compare would put it after the letters.
        const signed char a = static_cast<signed char>(*left);
        const signed char b = static_cast<signed char>(*right);
        const int foldedA = a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a;
        const int foldedB = b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
        if (foldedA != foldedB) {
            return foldedA < foldedB;
        }
        // Equal and zero means both texts ended together, so neither orders before the other and
        // the map takes them for one key. "Name" and "NAME" end here.
        if (foldedA == 0) {
            return false;
        }
    }
}

template <typename Traits> cVXPropertySetT<Traits>::~cVXPropertySetT() {
    // A virtual call from a destructor runs this class's own ClearAll; an override in a derived
    // class is no longer reachable.
    ClearAll();
}

template <typename Traits> bool cVXPropertySetT<Traits>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != Traits::kPropertySetIID)) {
        return false;
    }
    *out = static_cast<cIVXPropertySetT<Traits>*>(this);
    AddRef();
    return true;
}

template <typename Traits> uint32_t cVXPropertySetT<Traits>::AddRef() {
    return ++mRefCount;
}

template <typename Traits> uint32_t cVXPropertySetT<Traits>::Release() {
    // Testing before decrementing keeps the unsigned count from wrapping when it is still 0.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <typename Traits> bool cVXPropertySetT<Traits>::SetValue(const tKey& key, const cIVXAny& value) {
    // One search serves both the present key and the insertion of an absent one.
    auto place = mEntries.lower_bound(key);
    // lower_bound gives the first entry that does not order before the key. It is the key's own
    // entry only if the key does not order before it either; otherwise it marks the place for the
    // insertion.
    if (place != mEntries.end() && !mEntries.key_comp()(key, place->first)) {
        return place->second->CopyFrom(value);
    }
    mEntries.emplace_hint(place, key, value.Clone());
    return true;
}

template <typename Traits> bool cVXPropertySetT<Traits>::ClearValue(const tKey& key) {
    auto found = mEntries.find(key);
    if (found == mEntries.end()) {
        return false;
    }
    // Erasing invalidates an iterator to the erased entry, so a later NextKeyAndValue must not
    // advance this cursor. Iterators to other map entries stay valid, and the iteration goes on.
    if (mIterating && found == mCursor) {
        mIterating = false;
    }
    delete found->second;
    mEntries.erase(found);
    return true;
}

template <typename Traits> void cVXPropertySetT<Traits>::ClearAll() {
    for (auto& entry : mEntries) {
        delete entry.second;
    }
    mEntries.clear();
    mIterating = false;
}

template <typename Traits> bool cVXPropertySetT<Traits>::FirstKeyAndValue(tKey* key, const cIVXAny** value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    mCursor = mEntries.begin();
    mIterating = mCursor != mEntries.end();
    if (!mIterating) {
        return false;
    }
    *key = mCursor->first;
    *value = mCursor->second;
    return true;
}

template <typename Traits> bool cVXPropertySetT<Traits>::NextKeyAndValue(tKey* key, const cIVXAny** value) {
    if (key == nullptr || value == nullptr || !mIterating) {
        return false;
    }
    // The cursor rests on the entry handed out last, so an entry added behind it in key order is
    // still visited.
    ++mCursor;
    if (mCursor == mEntries.end()) {
        // The cursor has passed the last entry; further calls answer false until FirstKeyAndValue.
        mIterating = false;
        return false;
    }
    *key = mCursor->first;
    *value = mCursor->second;
    return true;
}

template <typename Traits> bool cVXPropertySetT<Traits>::Value(const tKey& key, cIVXAny* value) const {
    // Inside a const method this picks the const overload of Value, which lends the stored object
    // without copying it.
    const cIVXAny* stored = Value(key);
    return stored != nullptr && value != nullptr && value->CopyFrom(*stored);
}

template <typename Traits> const cIVXAny* cVXPropertySetT<Traits>::Value(const tKey& key) const {
    auto found = mEntries.find(key);
    return found != mEntries.end() ? found->second : nullptr;
}

template <typename Traits> bool cVXPropertySetT<Traits>::HasValue(const tKey& key) const {
    return mEntries.find(key) != mEntries.end();
}

template <typename Traits> uint32_t cVXPropertySetT<Traits>::NumValues() const {
    return static_cast<uint32_t>(mEntries.size());
}

template <typename Traits> bool cVXPropertySetT<Traits>::CopyFrom(cIVXPropertySetT<Traits>& other) {
    // A set already holds its own contents; clearing first would destroy what is to be copied.
    if (&other == this) {
        return !mEntries.empty();
    }
    ClearAll();
    tKey key{};
    const cIVXAny* value = nullptr;
    bool stored = false;
    for (bool more = other.FirstKeyAndValue(&key, &value); more; more = other.NextKeyAndValue(&key, &value)) {
        mEntries.emplace(key, value->Clone());
        stored = true;
    }
    return stored;
}

template <typename Traits>
bool cVXPropertySetT<Traits>::SetValueDefault(const tKey& key, const cIVXAny& value) {
    auto place = mEntries.lower_bound(key);
    if (place != mEntries.end() && !mEntries.key_comp()(key, place->first)) {
        return false;
    }
    mEntries.emplace_hint(place, key, value.Clone());
    return true;
}

template <typename Traits> cIVXAny* cVXPropertySetT<Traits>::Value(const tKey& key) {
    auto found = mEntries.find(key);
    return found != mEntries.end() ? found->second : nullptr;
}

// The member templates are defined in this source file, so a further key kind needs its own
// instantiation here to link.
template class cVXPropertySetT<tVXPropertyKeyStringTraits>;
template class cVXPropertySetT<tVXPropertyKeyUint32Traits>;
