/*
 * Answers name lookups from mKeyToNames, a cache keyed by segment id, then by resource type, then
 * by group and instance. The first lookup or change for a segment fills its part of the cache from
 * the segment's records, and changes stay in memory until SaveKeyToNameMap writes them back. The
 * load and save helpers take no lock themselves, so their callers hold GetSegmentLock around them.
 * On lookup, segments that offer the folder interface are answered from their file names and
 * bypass the cache.
 */
#include <vector>

#include "family/persist/QVPersistKeyFilters.h"
#include "family/persist/QVPersistSystemService.h"
#include "files/KJPath.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"

// Names of resources by key, per segment: a folder's come from its files' names, a package's from its
// name-map records, one per named type.

namespace {

// Longest name-map record read into memory.
constexpr uint32_t kMaxNameMapRecord = 64u << 20;

} // namespace

bool cQVPersistSystem::SetKeyToName(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key,
                                    const cIVXString& name) {
    if (segment == nullptr) {
        return false;
    }
    cKJLock lock(GetSegmentLock());
    // The stored names must come in before the new one. The subscript below creates the segment's
    // entry, after which this test would skip the load, and a save would write the new name
    // without the stored ones.
    if (mKeyToNames.count(segment->GetSegmentID()) == 0) {
        load_segment_key_to_name_map(*segment);
    }
    mKeyToNames[segment->GetSegmentID()][key.type][{key.group, key.instance}] = cKJString(name);
    return true;
}

// On success the caller gets a new string with a reference added, which the caller must release.
// On failure *name is left untouched.
bool cQVPersistSystem::KeyToName(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key,
                                 cIVXString** name) {
    if (segment == nullptr || name == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> folder;
    if (segment->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, folder.AsPPVoidParam()) &&
        folder != nullptr) {
        cKJString file;
        if (!folder->GetFileNameFromKey(key, file)) {
            return false;
        }
        *name = new cKJString(cKJPath(file).GetFileName());
        (*name)->AddRef();
        return true;
    }
    cKJLock lock(GetSegmentLock());
    if (mKeyToNames.count(segment->GetSegmentID()) == 0) {
        load_segment_key_to_name_map(*segment);
    }
    const auto& types = mKeyToNames[segment->GetSegmentID()];
    auto type = types.find(key.type);
    if (type == types.end()) {
        return false;
    }
    auto found = type->second.find({key.group, key.instance});
    if (found == type->second.end()) {
        return false;
    }
    *name = new cKJString(found->second);
    (*name)->AddRef();
    return true;
}

bool cQVPersistSystem::SaveKeyToNameMap(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    cKJLock lock(GetSegmentLock());
    return save_segment_key_to_name_map(*segment);
}

bool cQVPersistSystem::load_segment_key_to_name_map(cIVXPersistDBSegment& segment) {
    // The subscript creates the entry even for a segment without name maps, so later calls find it
    // and do not search the records again.
    auto& types = mKeyToNames[segment.GetSegmentID()];
    types.clear();
    cVXPersistResourceKeyList keys;
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> filter(new cQVPersistResourceKeyFilterByGroupAndType(
        nQVPersistRecordFormats::kNameMapType, nQVPersistRecordFormats::kNameMapGroup));
    if (segment.GetResourceKeyList(&keys, filter) == 0) {
        return false;
    }
    for (const cVXPersistResourceKey& key : keys) {
        cIVXPersistDBRecord* record = nullptr;
        if (!segment.OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead) || record == nullptr) {
            return false;
        }
        const uint32_t size = record->GetSize();
        std::vector<uint8_t> bytes;
        // The size is tested before the resize, so a wrong size cannot ask for a huge buffer:
        // 67,108,864 bytes (64 << 20) still pass, one more fails the load.
        bool read = size <= kMaxNameMapRecord;
        if (read) {
            bytes.resize(size);
            // An empty record counts as read. The call is skipped for it because an empty vector
            // may give a null data pointer.
            read = bytes.empty() || record->GetFieldVoid(bytes.data(), size);
        }
        record->Close();
        record->Release();
        if (!read) {
            return false;
        }
        // A damaged record gives the names read whole before the damage.
        std::vector<nQVPersistRecordFormats::tNamedKey> names;
        nQVPersistRecordFormats::ParseNameMap(bytes.data(), bytes.size(), names);
        // The record's instance is the type its names belong to, matching the key built when
        // saving. If a group and instance occur twice for a type, the later name wins.
        auto& named = types[key.instance];
        for (auto& entry : names) {
            named[{entry.group, entry.instance}] = cKJString(entry.name);
        }
    }
    return true;
}

bool cQVPersistSystem::save_segment_key_to_name_map(cIVXPersistDBSegment& segment) {
    auto found = mKeyToNames.find(segment.GetSegmentID());
    // A segment that was never looked up or changed has no entry, so there is nothing to write and
    // the save succeeds.
    if (found == mKeyToNames.end()) {
        return true;
    }
    for (const auto& [type, named] : found->second) {
        std::vector<nQVPersistRecordFormats::tNamedKey> names;
        for (const auto& [key, name] : named) {
            names.push_back({key.first, key.second, std::string(name.Data(), name.Strlen())});
        }
        std::vector<uint8_t> bytes;
        nQVPersistRecordFormats::WriteNameMap(names, bytes);
        cIVXPersistDBRecord* record = nullptr;
        const cVXPersistResourceKey key(nQVPersistRecordFormats::kNameMapType, nQVPersistRecordFormats::kNameMapGroup,
                                        type);
        if (!segment.CreateNewRecord(key, &record) || record == nullptr) {
            return false;
        }
        const bool written = record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (written) {
            segment.CloseRecord(record);
        } else {
            segment.AbortRecord(record);
        }
        record->Release();
        // A failure ends the loop: types already written stay written, and the group map is
        // rebuilt only after all of them succeed.
        if (!written) {
            return false;
        }
    }
    RebuildGroupMapForSegment(segment);
    return true;
}
