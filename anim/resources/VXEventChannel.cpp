/*
 * Searches lists of event keys by time, type and field value, and implements two channels that
 * answer through those same searches. cEventChannel can be read, written and extended key by key,
 * while cEventChannelConstProxy builds its keys over records and texts passed to Bind. The time
 * searches rely on keys in ascending time: AddEventKey keeps that order, whereas Bind takes the
 * records as they come, so they must already be sorted. A time search that finds nothing answers
 * the key count, the other index searches answer -1.
 */
#include "anim/resources/VXEventChannel.h"

#include <cstdlib>

#include "anim/resources/VXAnimResource.h"

#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

// The searches, over any list whose keys are in time order. Each goes through the list's virtual table.
uint32_t GreaterThan(const cIEventKeyList& list, float ticks, uint32_t start) {
    const uint32_t count = list.NumEventKeys();
    if (count == 0) {
        return 0;
    }
    // Testing the last key first answers times at or past the end without a scan. With keys at 0,
    // 10, 10 and 20, ticks 10 gives 3 and ticks 20 gives 4. `start` is a lower bound, so when the
    // key there is already later, `start` itself is the answer.
    if (ticks >= list.EventKey(count - 1)->Ticks()) {
        return count;
    }
    for (uint32_t i = start; i < count; ++i) {
        if (list.EventKey(i)->Ticks() > ticks) {
            return i;
        }
    }
    return count;
}

uint32_t GreaterThanOrEqual(const cIEventKeyList& list, float ticks, uint32_t start) {
    const uint32_t count = list.NumEventKeys();
    if (count == 0) {
        return 0;
    }
    // Strictly greater here, since a time equal to the last key still has a match. With keys at 0,
    // 10, 10 and 20, ticks 10 gives 1, the first of the equal keys, and ticks 20 gives 3.
    if (ticks > list.EventKey(count - 1)->Ticks()) {
        return count;
    }
    for (uint32_t i = start; i < count; ++i) {
        if (list.EventKey(i)->Ticks() >= ticks) {
            return i;
        }
    }
    return count;
}

// Walks the keys of `type` in search order and answers the first that `accept` takes. A negative start
// finds nothing in either direction: forward it would begin before the first key.
template <class Accept>
int32_t ByType(const cIEventKeyList& list, uint32_t type, int32_t start, bool backward, Accept accept) {
    // Signed, so that the backward loop can count down past 0 and stop.
    const int32_t count = static_cast<int32_t>(list.NumEventKeys());
    if (start < 0) {
        return -1;
    }
    if (backward) {
        // A start at or past the count is pulled back to the last key, so a large value searches
        // from the end. On an empty list this begins at -1 and the loop does not run.
        for (int32_t i = start < count ? start : count - 1; i >= 0; --i) {
            const cIEventKey* key = list.EventKey(static_cast<uint32_t>(i));
            // The type is compared first, so `accept` does its field lookup only on keys of the
            // wanted type.
            if (key->Type() == type && accept(*key)) {
                return i;
            }
        }
    } else {
        for (int32_t i = start; i < count; ++i) {
            const cIEventKey* key = list.EventKey(static_cast<uint32_t>(i));
            if (key->Type() == type && accept(*key)) {
                return i;
            }
        }
    }
    return -1;
}

int32_t ByTypeOnly(const cIEventKeyList& list, uint32_t type, int32_t start, bool backward) {
    return ByType(list, type, start, backward, [](const cIEventKey&) { return true; });
}

int32_t ByFieldValue(const cIEventKeyList& list, uint32_t type, const char* name, const char* value,
                     int32_t start, bool backward) {
    cKJString field;
    return ByType(list, type, start, backward, [&](const cIEventKey& key) {
        key.GetField(name, field);
        // A null value is searched for as the empty string.
        return field.IsEqual(value != nullptr ? value : "", false);
    });
}

int32_t ByIntegerField(const cIEventKeyList& list, uint32_t type, const char* name, int32_t value,
                       int32_t start, bool backward) {
    cKJString field;
    return ByType(list, type, start, backward, [&](const cIEventKey& key) {
        key.GetField(name, field);
        // atoi reads text without a leading number as 0, so a search for 0 also accepts such text,
        // and "12abc" matches 12.
        return std::atoi(field.ToChar()) == value;
    });
}

} // namespace

bool cEventChannel::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXPersistSerializableReferent::kIID) {
        *out = static_cast<cIVXPersistSerializableReferent*>(this);
    } else if (iid == cIEventChannel::kIID) {
        *out = static_cast<cIEventChannel*>(this);
    } else {
        // The base's answer is returned as it is; the AddRef below covers only the two interfaces
        // handled here.
        return cEventKeyList::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

bool cEventChannel::ReadFrom(cIVXPersistReader* reader) {
    // WriteTo puts the type info ahead of the keys, so it has to be taken off the reader before
    // the key list.
    reader->ReadTypeInfo();
    return ReadKeyList(reader);
}

cVXPersistTypeInfo cEventChannel::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cEventChannel")), kCLSID, kVersion};
}

bool cEventChannel::WriteTo(cIVXPersistWriter* writer) const {
    // When the type info cannot be written, the key list is not attempted.
    return writer->WriteTypeInfo(TypeInfo()) && WriteKeyList(writer);
}

void cEventChannel::AddEventKey(cIEventKey* key) {
    const float ticks = key->Ticks();
    const uint32_t count = NumEventKeys();
    // Besides being the quick path for keys added in time order, this guards the unchecked loop
    // below: past this point the last key is later than `ticks`, so the loop stops within the
    // list.
    if (count == 0 || ticks >= EventKey(count - 1)->Ticks()) {
        PushEventKeyList(key);
        return;
    }
    uint32_t i = 0;
    // Passes over equal times, so keys of the same time stay in the order they were added. Adding
    // 10 to keys at 0, 10 and 20 inserts at index 2.
    while (ticks >= EventKey(i)->Ticks()) {
        ++i;
    }
    InsertEventKeyList(key, i);
}

cIVXPersistResource2* cEventChannel::Resource() {
    return mAnimResource == nullptr ? nullptr : mAnimResource->Resource();
}

uint32_t cEventChannel::IndexOfEventKeyGreaterThanTime(float ticks, uint32_t start) const {
    // The cast picks cIEventChannel as the base through which the helper reaches the key list; the
    // other searches of this class do the same.
    return GreaterThan(static_cast<const cIEventChannel&>(*this), ticks, start);
}

uint32_t cEventChannel::IndexOfEventKeyGreaterThanOrEqualToTime(float ticks, uint32_t start) const {
    return GreaterThanOrEqual(static_cast<const cIEventChannel&>(*this), ticks, start);
}

int32_t cEventChannel::IndexOfEventKeyByType(uint32_t type, int32_t start, bool backward) const {
    return ByTypeOnly(static_cast<const cIEventChannel&>(*this), type, start, backward);
}

int32_t cEventChannel::IndexOfEventKeyByTypeAndFieldValue(uint32_t type, const char* name, const char* value,
                                                          int32_t start, bool backward) const {
    return ByFieldValue(static_cast<const cIEventChannel&>(*this), type, name, value, start, backward);
}

int32_t cEventChannel::IndexOfEventKeyByTypeAndIntegerField(uint32_t type, const char* name, int32_t value,
                                                            int32_t start, bool backward) const {
    return ByIntegerField(static_cast<const cIEventChannel&>(*this), type, name, value, start, backward);
}

void cEventChannelConstProxy::Bind(const uint8_t* records, uint32_t count, const char* const* texts) {
    // Binding again destroys the earlier keys, so pointers to them must not be kept across this
    // call.
    mKeys.clear();
    mKeys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Records lie back to back, kRecordSize bytes each, and `texts` needs an entry for every
        // record. The index is widened before the multiplication so the offset is computed in
        // std::size_t.
        mKeys.emplace_back(records + static_cast<std::size_t>(i) * cEventKeyConst::kRecordSize, texts[i]);
    }
}

void cEventChannelConstProxy::SetOwner(cIAnimResource* owner, cIVXPersistResource2* resource) {
    mOwner = owner;
    mResource = resource;
}

bool cEventChannelConstProxy::QueryInterface(uint32_t iid, void** out) {
    // A refused query leaves `*out` untouched. An accepted one adds no reference, unlike that of
    // cEventChannel.
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistSerializable2::kIID &&
                           iid != cIEventKeyList::kIID && iid != cIEventChannel::kIID)) {
        return false;
    }
    *out = static_cast<cIEventChannel*>(this);
    return true;
}

cVXPersistTypeInfo cEventChannelConstProxy::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cEventChannelConstProxy")), kTypeID, kVersion};
}

int32_t cEventChannelConstProxy::IndexOfEventKey(const cIEventKey* key, uint32_t start) const {
    for (uint32_t i = start; i < mKeys.size(); ++i) {
        // Keys are matched by address, not content: an equal key from another list gives -1.
        if (&mKeys[i] == key) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t cEventChannelConstProxy::IndexOfEventKeyGreaterThanTime(float ticks, uint32_t start) const {
    return GreaterThan(*this, ticks, start);
}

uint32_t cEventChannelConstProxy::IndexOfEventKeyGreaterThanOrEqualToTime(float ticks, uint32_t start) const {
    return GreaterThanOrEqual(*this, ticks, start);
}

int32_t cEventChannelConstProxy::IndexOfEventKeyByType(uint32_t type, int32_t start, bool backward) const {
    return ByTypeOnly(*this, type, start, backward);
}

int32_t cEventChannelConstProxy::IndexOfEventKeyByTypeAndFieldValue(uint32_t type, const char* name,
                                                                    const char* value, int32_t start,
                                                                    bool backward) const {
    return ByFieldValue(*this, type, name, value, start, backward);
}

int32_t cEventChannelConstProxy::IndexOfEventKeyByTypeAndIntegerField(uint32_t type, const char* name,
                                                                      int32_t value, int32_t start,
                                                                      bool backward) const {
    return ByIntegerField(*this, type, name, value, start, backward);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventChannel() {
    // The cast settles that the object becomes a cIVXUnknown by way of its cIEventChannel base.
    return static_cast<nVXSceneDBAnim::cIEventChannel*>(new nVXSceneDBAnim::cEventChannel());
}

uint32_t VXCOM_nVXSceneDBAnim_cEventChannelCLSID() {
    // The same id that TypeInfo gives for a cEventChannel, so written type info and this creator's
    // class agree.
    return nVXSceneDBAnim::cEventChannel::kCLSID;
}
