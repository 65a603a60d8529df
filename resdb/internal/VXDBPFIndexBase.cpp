/*
 * Implements the parts of a package index that need only a walk over its entries: totals, key
 * lists, range checks and the disk forms. They rest on ForEach, GetSize and Read, and so do not
 * depend on how the entries are stored. Keys are global inside the index and local on disk;
 * writers translate with ToLocal, while ReadDiskIndex leaves the translation to Read. The disk
 * index holds one size per entry, and the decompressed sizes of compressed records go into a
 * separate compressed set.
 */
#include "resdb/internal/VXDBPFIndexBase.h"

#include <algorithm>
#include <utility>

#include "files/KJByteOrder.h"
#include "resdb/VXDBPFFormat.h"
#include "resdb/VXPersistDB.h"

namespace nVXDBPFIndexShared {

cVXDBPFKeyTGI ToGlobal(cIVXPersistDBSegmentNamespace* keyNamespace, const cVXDBPFKeyTGI& key) {
    if (keyNamespace == nullptr) {
        return key;
    }
    // Starts as a copy, so the key stays as it was if the namespace does not change the output.
    cVXPersistResourceKey global = key.ToKey();
    keyNamespace->TranslateToGlobalKey(key.ToKey(), global);
    return cVXDBPFKeyTGI(global);
}

cVXDBPFKeyTGI ToLocal(cIVXPersistDBSegmentNamespace* keyNamespace, const cVXDBPFKeyTGI& key) {
    if (keyNamespace == nullptr) {
        return key;
    }
    cVXPersistResourceKey local = key.ToKey();
    keyNamespace->TranslateToLocalKey(key.ToKey(), local);
    return cVXDBPFKeyTGI(local);
}

} // namespace nVXDBPFIndexShared

namespace {

using nKJByteOrder::LoadLittleEndian;
using nKJByteOrder::StoreLittleEndian;

void AppendWord(ivector<uint8_t>& bytes, uint32_t value) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    // The data pointer is taken after the resize, which may have moved the buffer.
    StoreLittleEndian(value, bytes.data() + at);
}

void AppendKey(ivector<uint8_t>& bytes, const cVXDBPFKeyTGI& key, uint32_t keyType) {
    AppendWord(bytes, key.type);
    AppendWord(bytes, key.group);
    AppendWord(bytes, key.instance);
    // Only key type 2 stores the resource word, making the key 16 bytes instead of 12; for other
    // types that word is dropped.
    if (keyType == 2) {
        AppendWord(bytes, key.resource);
    }
}

} // namespace

uint64_t cVXDBPFIndexBase::GetTotalCompressedBytes() const {
    // Summed in 64 bits, since the 32-bit sizes together can pass 4 GB.
    uint64_t total = 0;
    ForEach([&](const cVXDBPFKeyTGI&, const cVXDBPFRecordDataInfo& data) { total += data.size; });
    return total;
}

uint64_t cVXDBPFIndexBase::GetTotalDecompressedBytes() const {
    uint64_t total = 0;
    ForEach([&](const cVXDBPFKeyTGI&, const cVXDBPFRecordDataInfo& data) {
        total += data.GetDecompressedSize();
    });
    return total;
}

uint64_t cVXDBPFIndexBase::GetFarthestFileExtent() const {
    uint64_t farthest = 0;
    ForEach([&](const cVXDBPFKeyTGI&, const cVXDBPFRecordDataInfo& data) {
        // Widened before adding: offset 0xFFFFFF00 with size 0x200 would wrap to 0x100 in 32 bits.
        // An empty index gives 0.
        farthest = std::max(farthest, uint64_t{data.offset} + data.size);
    });
    return farthest;
}

void cVXDBPFIndexBase::GetTypes(tIdSet& types) const {
    // Adds to whatever the set already holds; nothing is cleared first.
    ForEach([&](const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo&) { types.insert(key.type); });
}

void cVXDBPFIndexBase::GetGroups(tIdSet& groups) const {
    ForEach([&](const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo&) { groups.insert(key.group); });
}

uint32_t cVXDBPFIndexBase::GetKeyList(cVXPersistResourceKeyList* keys,
                                      cIVXPersistResourceKeyFilter* filter) const {
    uint32_t count = 0;
    tArray<std::pair<uint32_t, cVXPersistResourceKey>> found;
    ForEach([&](const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo& data) {
        // Entries of this type are neither counted nor shown to the filter, so the count can be
        // below GetSize.
        if (key.type == nVXDBPFFormat::kCompressedSetType) {
            return;
        }
        const cVXPersistResourceKey resourceKey = key.ToKey();
        if (filter != nullptr && !filter->IsKeyIncluded(resourceKey)) {
            return;
        }
        ++count;
        // With a null list the call only counts, and collects and sorts nothing.
        if (keys != nullptr) {
            found.emplace_back(data.offset, resourceKey);
        }
    });
    if (keys != nullptr) {
        // Callers read the records in list order, so file order keeps their reads sequential. A package
        // written in key order is walked in file order already, and needs no sort.
        const auto byOffset = [](const auto& left, const auto& right) { return left.first < right.first; };
        if (!std::is_sorted(found.begin(), found.end(), byOffset)) {
            // The stable sort keeps the walk's order for entries with equal offsets.
            std::stable_sort(found.begin(), found.end(), byOffset);
        }
        // The keys are appended after those already in the list.
        keys->reserve(keys->size() + found.size());
        for (const auto& entry : found) {
            keys->push_back(entry.second);
        }
    }
    return count;
}

bool cVXDBPFIndexBase::Validate(uint32_t start, uint32_t end) const {
    bool valid = true;
    ForEach([&](const cVXDBPFKeyTGI&, const cVXDBPFRecordDataInfo& data) {
        // An empty record occupies no bytes, so its offset is not checked.
        if (data.size == 0) {
            return;
        }
        // Unsigned wrap lets one comparison test both bounds, provided start is not above end.
        // With start 96 and end 1000, offset 50 gives 50 - 96, which wraps to a huge value and
        // fails against 904. Offset 900 passes, and its size may then be at most 100. The second
        // subtraction cannot wrap, because the first test has already placed the offset below end.
        if (data.offset - start >= end - start || end - data.offset < data.size) {
            valid = false;
        }
    });
    return valid;
}

bool cVXDBPFIndexBase::ValidateFreeSpace(uint32_t offset, uint32_t size) const {
    if (size == 0) {
        return true;
    }
    const uint64_t freeEnd = uint64_t{offset} + size;
    bool valid = true;
    ForEach([&](const cVXDBPFKeyTGI&, const cVXDBPFRecordDataInfo& data) {
        // Two half-open ranges overlap when each starts before the other ends. For free space 100
        // to 150, a record at 150 only touches it and passes, while one at 149 with any bytes
        // fails. The ends are 64-bit so that neither wraps.
        if (data.size != 0 && data.offset < freeEnd && offset < uint64_t{data.offset} + data.size) {
            valid = false;
        }
    });
    return valid;
}

void cVXDBPFIndexBase::Write(cVXDBPFIndexRecordTGI* records,
                             cIVXPersistDBSegmentNamespace* keyNamespace) const {
    // The caller's array must have room for every entry, as the pointer advances once per entry
    // with no limit.
    ForEach([&](const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo& data) {
        records->key = nVXDBPFIndexShared::ToLocal(keyNamespace, key);
        records->data = data;
        ++records;
    });
}

bool cVXDBPFIndexBase::ReadDiskIndex(const uint8_t* bytes, uint32_t count,
                                     cIVXPersistDBSegmentNamespace* keyNamespace, uint32_t keyType) {
    const uint32_t entrySize = nVXDBPFFormat::IndexEntrySize(keyType);
    if (entrySize == 0) {
        return false;
    }
    // The input must hold count entries of entrySize bytes; the length is the caller's to check.
    tArray<cVXDBPFIndexRecordTGI> records(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + size_t{i} * entrySize;
        cVXDBPFIndexRecordTGI& record = records[i];
        record.key.type = LoadLittleEndian<uint32_t>(entry);
        record.key.group = LoadLittleEndian<uint32_t>(entry + 4);
        record.key.instance = LoadLittleEndian<uint32_t>(entry + 8);
        const uint8_t* rest = entry + 12;
        if (keyType == 2) {
            record.key.resource = LoadLittleEndian<uint32_t>(rest);
            rest += 4;
        }
        const uint32_t offset = LoadLittleEndian<uint32_t>(rest);
        const uint32_t size = LoadLittleEndian<uint32_t>(rest + 4);
        // The disk entry has a single size, so it serves as both sizes here; an entry read this
        // way does not yet tell a compressed record's decompressed size.
        record.data = cVXDBPFRecordDataInfo(offset, size, size, true);
    }
    // Read translates the keys to their global form.
    return Read(records.data(), count, keyNamespace);
}

bool cVXDBPFIndexBase::WriteDiskIndex(ivector<uint8_t>& bytes, cIVXPersistDBSegmentNamespace* keyNamespace,
                                      uint32_t keyType) const {
    const uint32_t entrySize = nVXDBPFFormat::IndexEntrySize(keyType);
    if (entrySize == 0) {
        return false;
    }
    // The buffer is replaced here, whereas WriteDiskCompressedSet appends to it.
    bytes.clear();
    bytes.reserve(size_t{GetSize()} * entrySize);
    ForEach([&](const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo& data) {
        AppendKey(bytes, nVXDBPFIndexShared::ToLocal(keyNamespace, key), keyType);
        AppendWord(bytes, data.offset);
        AppendWord(bytes, data.size);
    });
    return true;
}

bool cVXDBPFIndexBase::WriteDiskCompressedSet(ivector<uint8_t>& bytes,
                                              cIVXPersistDBSegmentNamespace* keyNamespace,
                                              uint32_t keyType) const {
    if (nVXDBPFFormat::CompressedSetEntrySize(keyType) == 0) {
        return false;
    }
    // Only a first guess at the space, 256 bytes, because the number of compressed records is
    // unknown before the walk; the buffer grows as needed.
    bytes.reserve(bytes.size() + 64 * 4);
    ForEach([&](const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo& data) {
        // Uncompressed records are left out, so the result may have fewer entries than the index,
        // or none.
        if (!data.IsCompressed()) {
            return;
        }
        AppendKey(bytes, nVXDBPFIndexShared::ToLocal(keyNamespace, key), keyType);
        AppendWord(bytes, data.GetDecompressedSize());
    });
    return true;
}
