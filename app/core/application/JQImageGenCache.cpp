/*
 * Keeps the known image-generation entries in memory and carries them to and from index records in
 * the persistence packages. LoadImageGenCache opens the cache package and lets ReadIndexRecord
 * fill mEntries, grouped by item key; SaveImageGenCache goes the other way through
 * WriteIndexRecord, and does nothing until a load has opened the package. StoreImageGenEntry and
 * LoadImageGenEntry share one fixed byte layout and have to change together. Separately,
 * GetBinFragments remembers fragment lists in mFragments until ClearBinFragmentCache drops them.
 */
#include "app/core/application/JQImageGenCache.h"

#include <tuple>

#include "app/projects/JQProjectIds.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVRebuildablePackage.h"
#include "files/KJByteOrder.h"
#include "framework/KJSysServPtr.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJString.h"

namespace nPendra {
namespace {

using nKJByteOrder::LoadBigEndian;
using nKJByteOrder::StoreBigEndian;
using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr const char* kCachePackage = "cigen";
constexpr uint32_t kBinInfoIID = 0x6C4F3599;
// Version and count, four bytes each, stand before the entries; ReadIndexRecord takes them off the
// record size to find the room left.
constexpr uint32_t kIndexHeaderSize = 8;

// Fills 16 bytes in the order type, group, instance, resource, which LoadKey must read back in the
// same order.
void StoreKey(const cVXPersistResourceKey& key, uint8_t* bytes) {
    StoreBigEndian(key.type, bytes);
    StoreBigEndian(key.group, bytes + 4);
    StoreBigEndian(key.instance, bytes + 8);
    StoreBigEndian(key.resource, bytes + 12);
}

cVXPersistResourceKey LoadKey(const uint8_t* bytes) {
    return cVXPersistResourceKey(LoadBigEndian<uint32_t>(bytes), LoadBigEndian<uint32_t>(bytes + 4),
                                 LoadBigEndian<uint32_t>(bytes + 8), LoadBigEndian<uint32_t>(bytes + 12));
}

void StoreId(const cQVLID& id, uint8_t* bytes) {
    for (int word = 0; word < 4; ++word) {
        StoreBigEndian(id.Word(word), bytes + 4 * word);
    }
}

cQVLID LoadId(const uint8_t* bytes) {
    return cQVLID(LoadBigEndian<uint32_t>(bytes), LoadBigEndian<uint32_t>(bytes + 4),
                  LoadBigEndian<uint32_t>(bytes + 8), LoadBigEndian<uint32_t>(bytes + 12));
}

// Gives the field-wise view of a record, or null for a null record. The result of the query is not
// looked at here, so callers test the returned pointer.
cKJAutoRefCount<cIVXPersistDBSerialRecord> SerialOf(cIVXPersistDBRecord* record) {
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    if (record != nullptr) {
        record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    }
    return serial;
}

} // namespace

// The caller provides kImageGenEntrySize bytes. The offsets are the stored format: moving one
// needs the same move in LoadImageGenEntry and a new kImageGenIndexVersion, since ReadIndexRecord
// passes over records of a different version.
void StoreImageGenEntry(const cJQImageGenData& entry, uint8_t* bytes) {
    // Clearing first gives the gaps at 2-3, 42-43, 49-51 and 101-103 a fixed value.
    for (size_t i = 0; i < kImageGenEntrySize; ++i) {
        bytes[i] = 0;
    }
    bytes[0] = entry.cameraSetting;
    bytes[1] = entry.imageKind;
    StoreKey(entry.itemKey, bytes + 4);
    StoreKey(entry.imageKey, bytes + 20);
    StoreBigEndian(entry.width, bytes + 36);
    StoreBigEndian(entry.height, bytes + 38);
    bytes[40] = entry.age;
    bytes[41] = entry.gender;
    StoreBigEndian(entry.categoryFlags, bytes + 44);
    bytes[48] = entry.outfitPart;
    StoreId(entry.skinToneId, bytes + 52);
    StoreId(entry.hairToneId, bytes + 68);
    StoreId(entry.thirdId, bytes + 84);
    bytes[100] = entry.fitness;
}

// Nothing is checked here, so the caller must make sure that a whole entry lies at the pointer;
// ReadIndexRecord does so by bounding the count.
cJQImageGenData LoadImageGenEntry(const uint8_t* bytes) {
    cJQImageGenData entry;
    entry.cameraSetting = bytes[0];
    entry.imageKind = bytes[1];
    entry.itemKey = LoadKey(bytes + 4);
    entry.imageKey = LoadKey(bytes + 20);
    entry.width = LoadBigEndian<uint16_t>(bytes + 36);
    entry.height = LoadBigEndian<uint16_t>(bytes + 38);
    entry.age = bytes[40];
    entry.gender = bytes[41];
    entry.categoryFlags = LoadBigEndian<uint32_t>(bytes + 44);
    entry.outfitPart = bytes[48];
    entry.skinToneId = LoadId(bytes + 52);
    entry.hairToneId = LoadId(bytes + 68);
    entry.thirdId = LoadId(bytes + 84);
    entry.fitness = bytes[100];
    return entry;
}

// Goes on to the next word only while the words are equal: type 1, group 9 sorts before type 2,
// group 0. The maps take two keys as the same just when all four words agree.
bool cImageGenKeyLess::operator()(const cVXPersistResourceKey& a, const cVXPersistResourceKey& b) const {
    return std::tie(a.type, a.group, a.instance, a.resource) <
           std::tie(b.type, b.group, b.instance, b.resource);
}

cJQImageGenCache::~cJQImageGenCache() = default;

// The reference outlasts later insertions of other keys, because std::map does not move its nodes,
// but pointers to the entries inside go stale when the vector grows.
cJQImageGenCache::tEntries& cJQImageGenCache::GetIGenArray(const cVXPersistResourceKey& key) {
    return mEntries[key];
}

// Needs an open cache package; SaveImageGenCache tests for one before it calls this.
cVXPersistResourceKey cJQImageGenCache::OwnIndexKey() const {
    return cVXPersistResourceKey(kImageGenIndexType, mCacheSegment->GetDefaultGroupId(), 1, 0);
}

void cJQImageGenCache::LoadImageGenCache() {
    // ReadIndexRecord appends, so without this a second load would hold the stored entries twice.
    mEntries.clear();
    cKJString path;
    const bool haveFolder = QV::Dir(kUserDataRoot, &path, true, false);
    // Made up front as the fallback; it is replaced below only when the creator record yields all
    // four words.
    CreateQVLID(mCreatorId);
    mCacheSegment = nullptr;
    cIQVPersistSystem* persist = QV::PersistSystem();
    // Every picture can be rendered again: a package that does not read whole is set aside and made anew, so
    // that the cache works again instead of losing every picture it stores.
    if (!haveFolder || persist == nullptr ||
        !nQVRebuildablePackage::Create(*persist, cIQVPersistDBSegment::kIID, mCacheSegment.AsPPVoidParam(),
                                       path.ToChar(), kCachePackage) ||
        mCacheSegment == nullptr) {
        mCacheSegment = nullptr;
        return;
    }
    cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager();
    cVXPersistResourceKeyList keys;
    // The list is taken by type from the manager, not from mCacheSegment, so index records in
    // other packages can add entries too.
    manager->GetAvailableResourceListForType(&keys, kImageGenIndexType);
    for (const cVXPersistResourceKey& key : keys) {
        ReadIndexRecord(key);
    }
    cIVXPersistDBSegment* segment = mCacheSegment->AsIVXPersistDBSegment();
    const cVXPersistResourceKey creatorKey(kImageGenCreatorType, mCacheSegment->GetDefaultGroupId(), 1, 0);
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (segment->OpenRecord(creatorKey, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead) &&
        record != nullptr) {
        uint32_t words[4] = {0, 0, 0, 0};
        cKJAutoRefCount<cIVXPersistDBSerialRecord> serial = SerialOf(record);
        if (serial != nullptr && serial->GetFieldUint32(words, 4)) {
            mCreatorId = cQVLID(words);
        }
        record->Close();
    }
}

// Relies on LoadImageGenCache having checked that the persistence system exists. A record that
// does not open, has another version or counts no entries adds nothing.
void cJQImageGenCache::ReadIndexRecord(const cVXPersistResourceKey& key) {
    cIVXPersistResourceManager* manager = QV::PersistSystem()->AsIVXPersistResourceManager();
    cIVXPersistDBRecord* opened = nullptr;
    if (!manager->OpenDBRecord(key, &opened, false) || opened == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial = SerialOf(opened);
    uint32_t version = 0;
    uint32_t count = 0;
    if (serial != nullptr && serial->GetFieldUint32(version) && version == kImageGenIndexVersion &&
        serial->GetFieldUint32(count) && count > 0) {
        // The count comes from the file: one that the record cannot hold is refused before anything is
        // allocated for it.
        const uint32_t size = serial->GetSize();
        // Whole entries that fit behind the header: 216 bytes give (216 - 8) / 104 = 2, and 215
        // bytes give 1. A record shorter than the header gives 0 instead of letting the unsigned
        // subtraction wrap.
        const uint32_t room = size >= kIndexHeaderSize ? (size - kIndexHeaderSize) / kImageGenEntrySize : 0;
        if (count <= room) {
            std::vector<uint8_t> bytes(static_cast<size_t>(count) * kImageGenEntrySize);
            if (serial->GetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
                // Entries are saved grouped by item key: the vector of the previous entry is usually the
                // one the next goes into, which spares a map look-up per entry.
                tEntries* entries = nullptr;
                cVXPersistResourceKey itemKey;
                for (uint32_t i = 0; i < count; ++i) {
                    const cJQImageGenData entry = LoadImageGenEntry(bytes.data() + i * kImageGenEntrySize);
                    // The null test covers the first entry, whose key could equal the default-made
                    // itemKey.
                    if (entries == nullptr || entry.itemKey != itemKey) {
                        itemKey = entry.itemKey;
                        entries = &GetIGenArray(itemKey);
                    }
                    entries->push_back(entry);
                }
            }
        }
    }
    // The serial view lets go of the record before the manager closes it.
    serial = nullptr;
    manager->CloseDBRecord(key, opened);
}

void cJQImageGenCache::SaveImageGenCache() {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (mCacheSegment == nullptr || persist == nullptr) {
        return;
    }
    cIVXPersistDBSegment* segment = mCacheSegment->AsIVXPersistDBSegment();
    const cVXPersistResourceKey creatorKey(kImageGenCreatorType, mCacheSegment->GetDefaultGroupId(), 1, 0);
    if (segment->TestForRecord(creatorKey)) {
        segment->DeleteRecord(creatorKey);
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!segment->CreateNewRecord(creatorKey, record.AsPPTypeParam()) || record == nullptr) {
        return;
    }
    if (cKJAutoRefCount<cIVXPersistDBSerialRecord> serial = SerialOf(record); serial != nullptr) {
        serial->SetFieldUint32(mCreatorId.Words(), 4);
    }
    record->Close();
    record = nullptr;

    cVXPersistResourceKeyList keys;
    persist->AsIVXPersistResourceManager()->GetAvailableResourceListForType(&keys, kImageGenIndexType);
    const cVXPersistResourceKey own = OwnIndexKey();
    bool haveOwn = false;
    for (const cVXPersistResourceKey& key : keys) {
        haveOwn = haveOwn || key == own;
    }
    // A package not saved before has no index record to be listed, so its key is added by hand, or
    // its first entries would not be written. The test keeps a listed one from being written
    // twice.
    if (!haveOwn) {
        keys.push_back(own);
    }
    for (const cVXPersistResourceKey& key : keys) {
        WriteIndexRecord(key);
    }
}

void cJQImageGenCache::WriteIndexRecord(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIQVPersistDBSegment> preferred;
    // The segment is chosen by the index key; where none is found or it is read-only, the old
    // record stays as it was.
    if (!QV::PersistSystem()->FindPreferredGameSegment(key, cIQVPersistDBSegment::kIID,
                                                       preferred.AsPPVoidParam()) ||
        preferred == nullptr) {
        return;
    }
    cIVXPersistDBSegment* segment = preferred->AsIVXPersistDBSegment();
    if (segment == nullptr || !segment->IsWritable()) {
        return;
    }
    if (segment->TestForRecord(key)) {
        segment->DeleteRecord(key);
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!segment->CreateNewRecord(key, record.AsPPTypeParam()) || record == nullptr) {
        return;
    }
    // Only entries whose picture this segment holds: the others would point at nothing after a reload.
    size_t total = 0;
    for (const auto& [item, entries] : mEntries) {
        total += entries.size();
    }
    std::vector<uint8_t> bytes;
    // An upper bound, since entries of other segments are skipped below; with it, the resize per
    // entry does not reallocate.
    bytes.reserve(total * kImageGenEntrySize);
    uint32_t count = 0;
    for (const auto& [item, entries] : mEntries) {
        for (const cJQImageGenData& entry : entries) {
            // An image key of type 0 marks an entry without a stored picture, as GetImage leaves
            // it when rendering fails.
            if (entry.imageKey.type != 0 && segment->TestForRecord(entry.imageKey)) {
                bytes.resize(bytes.size() + kImageGenEntrySize);
                StoreImageGenEntry(entry, bytes.data() + bytes.size() - kImageGenEntrySize);
                ++count;
            }
        }
    }
    if (cKJAutoRefCount<cIVXPersistDBSerialRecord> serial = SerialOf(record); serial != nullptr) {
        serial->SetFieldUint32(kImageGenIndexVersion);
        // Written even when it is 0; ReadIndexRecord then takes nothing from the record.
        serial->SetFieldUint32(count);
        if (!bytes.empty()) {
            serial->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
    }
    record->Close();
    record = nullptr;
    // Compacting and flushing wait until the new record is closed and released. A segment without
    // the packed-file interface is only flushed.
    cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
    if (segment->QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam()) &&
        package != nullptr) {
        package->CompactDatabase();
    }
    segment->Flush();
}

tFragmentList cJQImageGenCache::GetBinFragments(const cVXPersistResourceKey& bin) {
    auto found = mFragments.find(bin);
    if (found != mFragments.end()) {
        return found->second;
    }
    // The slot is made before the load, so a bin that fails leaves its empty list here and is not
    // tried again until ClearBinFragmentCache erases it.
    tFragmentList& fragments = mFragments[bin];
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> info;
    tBinCatalog catalog;
    if (persist != nullptr && catalog != nullptr &&
        persist->GetResource(bin, kBinInfoIID, info.AsPPVoidParam(), 0, nullptr) && info != nullptr) {
        catalog->GetSortedFragments(info, fragments);
    }
    return fragments;
}

// Call this when a bin's contents change, so that the next GetBinFragments loads it again. A key
// that is not held is ignored.
void cJQImageGenCache::ClearBinFragmentCache(const cVXPersistResourceKey& bin) {
    mFragments.erase(bin);
}

} // namespace nPendra
