/*
 * Keeps a property set as a vector of keys with owned value clones, so iteration follows the order
 * of first insertion. Single-key lookups, writes and removals go through Find, whose "not found"
 * answer is the entry count. The set holds one cursor, so it supports one iteration at a time:
 * FirstKeyAndValue starts it, NextKeyAndValue moves it on, and a removal or ClearAll ends it.
 */
#include "app/projects/internal/JQRecordPropertySet.h"

namespace nPendra {

bool cRecordPropertySet::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPropertySetString::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPropertySetString*>(this);
    AddRef();
    return true;
}

uint32_t cRecordPropertySet::AddRef() {
    return ++mRefCount;
}

uint32_t cRecordPropertySet::Release() {
    // The count starts at 0, so a Release with the count at 0 or 1 deletes the object. Testing
    // before the decrement keeps an unsigned 0 from wrapping.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

size_t cRecordPropertySet::Find(const tKey& key) const {
    for (size_t index = 0; index < mEntries.size(); ++index) {
        const tKey& stored = mEntries[index].key;
        // Keys are equal when neither sorts before the other, so "Name" finds an entry stored as
        // "name".
        if (!VXPropertyKeyLessNoCase(key.c_str(), stored.c_str()) &&
            !VXPropertyKeyLessNoCase(stored.c_str(), key.c_str())) {
            return index;
        }
    }
    return mEntries.size();
}

bool cRecordPropertySet::SetValue(const tKey& key, const cIVXAny& value) {
    const size_t found = Find(key);
    if (found < mEntries.size()) {
        // Overwriting in place keeps the entry's position and the spelling of its first key.
        return mEntries[found].value->CopyFrom(value);
    }
    mEntries.push_back({key, std::unique_ptr<cIVXAny>(value.Clone())});
    return true;
}

bool cRecordPropertySet::ClearValue(const tKey& key) {
    const size_t found = Find(key);
    if (found == mEntries.size()) {
        return false;
    }
    mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(found));
    // Removing an entry ends an iteration, as the system's sets do.
    mIterating = false;
    return true;
}

void cRecordPropertySet::ClearAll() {
    mEntries.clear();
    mIterating = false;
}

bool cRecordPropertySet::FirstKeyAndValue(tKey* key, const cIVXAny** value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    mCursor = 0;
    mIterating = !mEntries.empty();
    if (!mIterating) {
        return false;
    }
    *key = mEntries[0].key;
    *value = mEntries[0].value.get();
    return true;
}

bool cRecordPropertySet::NextKeyAndValue(tKey* key, const cIVXAny** value) {
    if (key == nullptr || value == nullptr || !mIterating) {
        return false;
    }
    // FirstKeyAndValue gave entry 0, so the cursor moves before it is read: with two entries, the
    // first call here gives entry 1 and the second ends the iteration.
    if (++mCursor >= mEntries.size()) {
        mIterating = false;
        return false;
    }
    *key = mEntries[mCursor].key;
    *value = mEntries[mCursor].value.get();
    return true;
}

bool cRecordPropertySet::Value(const tKey& key, cIVXAny* value) const {
    const cIVXAny* stored = Value(key);
    return stored != nullptr && value != nullptr && value->CopyFrom(*stored);
}

const cIVXAny* cRecordPropertySet::Value(const tKey& key) const {
    const size_t found = Find(key);
    return found < mEntries.size() ? mEntries[found].value.get() : nullptr;
}

bool cRecordPropertySet::HasValue(const tKey& key) const {
    return Find(key) < mEntries.size();
}

uint32_t cRecordPropertySet::NumValues() const {
    return static_cast<uint32_t>(mEntries.size());
}

bool cRecordPropertySet::CopyFrom(cIVXPropertySetString& other) {
    // Clearing first would empty the source when a set is copied onto itself.
    if (&other == this) {
        return !mEntries.empty();
    }
    ClearAll();
    tKey key{};
    const cIVXAny* value = nullptr;
    // This uses the source's own iteration, so one already running there is lost. Entries are
    // appended without Find, relying on the source having no duplicate keys.
    for (bool more = other.FirstKeyAndValue(&key, &value); more; more = other.NextKeyAndValue(&key, &value)) {
        mEntries.push_back({key, std::unique_ptr<cIVXAny>(value->Clone())});
    }
    return !mEntries.empty();
}

bool cRecordPropertySet::SetValueDefault(const tKey& key, const cIVXAny& value) {
    // An existing entry wins whatever its value type, and false reports that nothing was added.
    if (Find(key) < mEntries.size()) {
        return false;
    }
    mEntries.push_back({key, std::unique_ptr<cIVXAny>(value.Clone())});
    return true;
}

cIVXAny* cRecordPropertySet::Value(const tKey& key) {
    const size_t found = Find(key);
    return found < mEntries.size() ? mEntries[found].value.get() : nullptr;
}

} // namespace nPendra
