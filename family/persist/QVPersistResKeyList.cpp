/*
 * Stores a list of resource keys as a stream of 32-bit words and reads it back, and maps the group
 * of a key to another group. When the stream is a database record, Write turns the keys into the
 * form its parent segment uses and Read turns them back; other streams carry the keys unchanged.
 * Read takes older layouts too, while Write makes only the newest. Save goes through the
 * persistence system first and flushes the segment afterwards, so a failed save flushes nothing.
 */
#include "family/persist/QVPersistResKeyList.h"

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"

namespace {

// The game-family segment of a database record's parent, or null.
cKJAutoRefCount<cIQVPersistDBSegment> TranslatingSegment(cIVXUnknown& stream) {
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    cIVXPersistDBRecord* record = nullptr;
    // The query hands over a reference to the record, which is released below once the segment has
    // been fetched. A stream that is no record leaves the segment null, and the callers then skip
    // translation.
    if (stream.QueryInterface(cQVPersistResKeyList::kRecordIID, reinterpret_cast<void**>(&record)) &&
        record != nullptr) {
        record->GetParentSegment(cIQVPersistDBSegment::kIID, segment.AsPPVoidParam());
        record->Release();
    }
    return segment;
}

} // namespace

bool cQVPersistResKeyList::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIQVPersistResKeyList::kIID) {
        *out = static_cast<cIQVPersistResKeyList*>(this);
    } else if (iid == cIVXPersistResource::kIID) {
        *out = static_cast<cIVXPersistResource*>(this);
    } else if (iid == cIVXUnknown::kIID || iid == cIVXSerializable::kIID) {
        *out = static_cast<cIVXSerializable*>(this);
    } else {
        return false;
    }
    ++mRefCount;
    return true;
}

uint32_t cQVPersistResKeyList::AddRef() {
    return ++mRefCount;
}

uint32_t cQVPersistResKeyList::Release() {
    // The count starts at 0, so an object that nobody added a reference to is deleted by its first
    // Release, as is one with a count of 1.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cQVPersistResKeyList::Unload() {
    mKeys.clear();
}

bool cQVPersistResKeyList::Save() {
    cIQVPersistSystem* system = QV::PersistSystem();
    if (system == nullptr || !system->SaveResource(static_cast<cIVXPersistResource*>(this), nullptr)) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!system->FindPreferredGameSegment(mKey, cIVXPersistDBSegment::kIID, segment.AsPPVoidParam()) ||
        segment == nullptr) {
        return false;
    }
    return segment->Flush();
}

cIVXPersistResource* cQVPersistResKeyList::AsIVXPersistResource() {
    return this;
}

bool cQVPersistResKeyList::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
    return true;
}

bool cQVPersistResKeyList::SetType(uint32_t type) {
    mKey.type = type;
    return true;
}

bool cQVPersistResKeyList::SetGroup(uint32_t group) {
    mKey.group = group;
    return true;
}

bool cQVPersistResKeyList::SetInstance(uint32_t instance) {
    mKey.instance = instance;
    return true;
}

bool cQVPersistResKeyList::Write(cIVXOStream& stream) const {
    cKJAutoRefCount<cIQVPersistDBSegment> segment = TranslatingSegment(stream);
    stream.SetUint32(kMarker);
    stream.SetUint32(static_cast<uint32_t>(kVersion));
    stream.SetUint32(static_cast<uint32_t>(mKeys.size()));
    for (const cVXPersistResourceKey& key : mKeys) {
        cVXPersistResourceKey stored = key;
        if (segment != nullptr) {
            stored = cVXPersistResourceKey{};
            segment->TranslateToLocalKey(key, &stored);
        }
        stream.SetUint32(stored.type);
        stream.SetUint32(stored.group);
        stream.SetUint32(stored.instance);
        stream.SetUint32(stored.resource);
    }
    return !stream.GetError();
}

bool cQVPersistResKeyList::Read(cIVXIStream& stream) {
    cKJAutoRefCount<cIQVPersistDBSegment> segment = TranslatingSegment(stream);
    uint32_t first = 0;
    if (!stream.GetUint32(first)) {
        mKeys.clear();
        return false;
    }
    int32_t version = 0;
    // Without the marker the first word is itself the count: a 2 followed by six words is two keys
    // of three words, at version 0. With the marker, the version and the count come next.
    uint32_t count = first;
    if (first == kMarker) {
        uint32_t versionWord = 0;
        if (!stream.GetUint32(versionWord) || !stream.GetUint32(count)) {
            mKeys.clear();
            return false;
        }
        version = static_cast<int32_t>(versionWord);
    }
    // Collected apart from mKeys, because the loop still looks up the old entries by index.
    std::vector<cVXPersistResourceKey> keys;
    bool ok = true;
    for (uint32_t index = 0; index < count; ++index) {
        // An entry that was there before keeps its second instance when the form has none.
        cVXPersistResourceKey key = index < mKeys.size() ? mKeys[index] : cVXPersistResourceKey{};
        if (!stream.GetUint32(key.type) || !stream.GetUint32(key.group) || !stream.GetUint32(key.instance) ||
            (version >= 2 && !stream.GetUint32(key.resource))) {
            ok = false;
            break;
        }
        if (version < 2 && index >= mKeys.size()) {
            key.resource = 0;
        }
        if (segment != nullptr) {
            cVXPersistResourceKey global{};
            // A key the segment cannot translate is kept as it was read.
            if (segment->TranslateToGlobalKey(key, &global)) {
                key = global;
            }
        }
        keys.push_back(key);
    }
    // After a failed entry, the keys read whole before it still replace the old list, though the
    // result is false.
    mKeys = std::move(keys);
    return ok && !stream.GetError();
}

bool cQVPersistGroupIDTranslation::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIQVPersistGroupIDTranslation::kIID) {
        *out = static_cast<cIQVPersistGroupIDTranslation*>(this);
    } else if (iid == cIQVPersistKeyTranslation::kIID) {
        *out = static_cast<cIQVPersistKeyTranslation*>(this);
    } else {
        return cKJUnknown::QueryInterface(iid, out);
    }
    cKJUnknown::AddRef();
    return true;
}

bool cQVPersistGroupIDTranslation::Translate(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) {
    // Type, instance and resource pass through unchanged. With 5 mapped to 9 and an unmapped
    // target of 7, group 5 becomes 9 and group 6 becomes 7. With no target, group 6 stays 6 and
    // the result is false, though `out` is filled.
    out = key;
    const auto found = mGroups.find(key.group);
    if (found != mGroups.end()) {
        out.group = found->second;
        return true;
    }
    if (mUnmapped != 0) {
        out.group = mUnmapped;
        return true;
    }
    return false;
}
