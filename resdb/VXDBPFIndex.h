#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "framework/KJContainers.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistDBSegmentNamespace;

// A key as an index stores it. In indexes of key type 1 the resource number is always 0.
struct cVXDBPFKeyTGI {
    uint32_t type = 0;
    uint32_t group = 0;
    uint32_t instance = 0;
    uint32_t resource = 0;

    constexpr cVXDBPFKeyTGI() = default;
    constexpr cVXDBPFKeyTGI(uint32_t typeId, uint32_t groupId, uint32_t instanceId,
                            uint32_t resourceNumber = 0)
        : type(typeId), group(groupId), instance(instanceId), resource(resourceNumber) {}
    constexpr explicit cVXDBPFKeyTGI(const cVXPersistResourceKey& key)
        : type(key.type), group(key.group), instance(key.instance), resource(key.resource) {}

    constexpr cVXPersistResourceKey ToKey() const { return {type, group, instance, resource}; }
    constexpr bool operator==(const cVXDBPFKeyTGI& other) const = default;
};

// Where a record's bytes are: offset in the package, stored size, and the decompressed size (31 bits)
// with the committed bit packed into one word as decompressed size × 2 + committed. Committed means the
// record is part of the index as last written to the file.
struct cVXDBPFRecordDataInfo {
    static constexpr uint32_t kMaxDecompressedSize = 0x7FFFFFFF;

    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t decompressedSizeAndCommitted = 0;

    constexpr cVXDBPFRecordDataInfo() = default;
    // Sizes above kMaxDecompressedSize are kept as kMaxDecompressedSize.
    constexpr cVXDBPFRecordDataInfo(uint32_t recordOffset, uint32_t storedSize, uint32_t decompressedSize,
                                    bool committed)
        : offset(recordOffset), size(storedSize) {
        SetDecompressedSize(decompressedSize);
        SetCommitted(committed);
    }

    constexpr uint32_t GetDecompressedSize() const { return decompressedSizeAndCommitted >> 1; }
    constexpr void SetDecompressedSize(uint32_t decompressedSize) {
        const uint32_t kept =
            decompressedSize > kMaxDecompressedSize ? kMaxDecompressedSize : decompressedSize;
        decompressedSizeAndCommitted = (kept << 1) | (decompressedSizeAndCommitted & 1);
    }
    constexpr bool IsCommitted() const { return (decompressedSizeAndCommitted & 1) != 0; }
    constexpr void SetCommitted(bool committed) {
        decompressedSizeAndCommitted = (decompressedSizeAndCommitted & ~1u) | (committed ? 1u : 0u);
    }
    // Stored compressed: the decompressed size is greater than the stored size.
    constexpr bool IsCompressed() const { return GetDecompressedSize() > size; }
    constexpr bool operator==(const cVXDBPFRecordDataInfo& other) const = default;
};

// A key and its data: the form in which indexes hand their whole contents to each other and to the
// segment (seven words, 28 bytes).
struct cVXDBPFIndexRecordTGI {
    cVXDBPFKeyTGI key;
    cVXDBPFRecordDataInfo data;

    constexpr bool operator==(const cVXDBPFIndexRecordTGI& other) const = default;
};

static_assert(sizeof(cVXDBPFIndexRecordTGI) == 28);

// The in-memory index of a package. There is no lock: the owning segment calls it under its own lock,
// one thread at a time. The segment owns its one index (std::unique_ptr) and deletes it.
//
// Three kinds sit behind this class: the compressed kind (read-only, the smallest, 64 entries or more),
// the static kind (read-only, 1 to 63 entries and the compressed kind's fall-back) and the modifiable
// kind (adding and deleting). The read-only kinds ignore AddRecord, refuse DeleteRecord and return null
// from FindRecordToModify (the compressed kind) so the segment converts them first (MakeModifiable).
//
// Namespaces: keys read from the disk list or from records are translated with TranslateToGlobalKey,
// keys written with TranslateToLocalKey; a translation that fails leaves the key as it is. A null
// namespace translates nothing.
//
// Legacy switches of the lookups: when the exact key is absent, `promote` (for a key with resource 0)
// accepts an entry with the same type, group and instance and any resource number; `demote` (for a key
// with a non-zero resource) accepts one with resource 0.
class cIVXDBPFIndex {
public:
    using tIdSet = std::set<uint32_t>;

    virtual ~cIVXDBPFIndex() = default;

    virtual bool IsModifiable() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual uint32_t GetSize() const = 0;
    // Sum of the stored sizes.
    virtual uint64_t GetTotalCompressedBytes() const = 0;
    // Sum of the decompressed sizes.
    virtual uint64_t GetTotalDecompressedBytes() const = 0;
    // The largest offset + stored size over all entries; 0 when empty.
    virtual uint64_t GetFarthestFileExtent() const = 0;
    // The estimate of the kind: compressed entries × 16 + overflow pairs × 8 + (groups + 1) × 16 + 56;
    // static n × 28 + (buckets + 1) × 4 + 32; modifiable n × 32 + 24.
    virtual uint32_t GetMemoryFootprint() const = 0;
    // Adds every entry's type (group) to the caller's set.
    virtual void GetTypes(tIdSet& types) const = 0;
    virtual void GetGroups(tIdSet& groups) const = 0;
    // Counts the keys that pass the filter (all without one), leaving out the compressed-set record,
    // and appends them to `keys` when given (without clearing it), in ascending order of file offset.
    virtual uint32_t GetKeyList(cVXPersistResourceKeyList* keys,
                                cIVXPersistResourceKeyFilter* filter) const = 0;
    // Read access to an entry's data, or null when absent. The compressed kind returns scratch data that
    // the next FindRecord overwrites; the others the entry's own data, valid until the index changes.
    virtual const cVXDBPFRecordDataInfo* FindRecord(const cVXPersistResourceKey& key, bool promote,
                                                    bool demote) = 0;
    // Write access to an entry's own data; null when absent and always null for the compressed kind.
    // Valid until the index changes.
    virtual cVXDBPFRecordDataInfo* FindRecordToModify(const cVXPersistResourceKey& key, bool promote,
                                                      bool demote) = 0;
    // Adds an entry; true when added. A key already present keeps its old data (false), and the
    // read-only kinds add nothing (false).
    virtual bool AddRecord(const cVXPersistResourceKey& key, const cVXDBPFRecordDataInfo& data) = 0;
    // Removes the entry found as FindRecord finds it, copying its data to `data`; false when absent and
    // always false for the read-only kinds.
    virtual bool DeleteRecord(const cVXPersistResourceKey& key, cVXDBPFRecordDataInfo& data, bool promote,
                              bool demote) = 0;
    // Sets the decompressed size of the exact key, keeping its committed bit; false when absent (or,
    // in the compressed kind, when its overflow table is full).
    virtual bool SetDecompressedSize(const cVXPersistResourceKey& key, uint32_t decompressedSize) = 0;
    // True when every entry with a non-zero stored size lies inside [start, end).
    virtual bool Validate(uint32_t start, uint32_t end) const = 0;
    // True when no entry with a non-zero stored size overlaps [offset, offset + size); true for size 0.
    virtual bool ValidateFreeSpace(uint32_t offset, uint32_t size) const = 0;
    // Replaces the contents by `count` records. The modifiable kind marks every entry committed, the
    // static kind keeps each record's bit, the compressed kind reports every entry committed. False only
    // from the compressed kind, when the records need more than 65,535 overflow pairs; the index is then
    // empty and the segment builds the static kind instead.
    virtual bool Read(const cVXDBPFIndexRecordTGI* records, uint32_t count,
                      cIVXPersistDBSegmentNamespace* keyNamespace) = 0;
    // Writes all entries into `records`, which holds GetSize() records, in the index's own order. The
    // compressed kind sets the committed bit of each record written.
    virtual void Write(cVXDBPFIndexRecordTGI* records, cIVXPersistDBSegmentNamespace* keyNamespace) const = 0;
    // Builds the contents from `count` on-disk entries at `bytes` (count × 20 bytes for key type 1,
    // count × 24 for key type 2); each entry gets decompressed size = stored size and committed. False for
    // a key type without a layout, and where Read is false.
    virtual bool ReadDiskIndex(const uint8_t* bytes, uint32_t count,
                               cIVXPersistDBSegmentNamespace* keyNamespace, uint32_t keyType) = 0;
    // Replaces `bytes` by the on-disk list of all entries in the key type's layout, in the index's own
    // order. False (bytes unchanged) for a key type without a layout.
    virtual bool WriteDiskIndex(ivector<uint8_t>& bytes, cIVXPersistDBSegmentNamespace* keyNamespace,
                                uint32_t keyType) const = 0;
    // Appends, for every entry whose stored size is below its decompressed size, the compressed-set entry
    // (type, group, instance, [resource,] decompressed size). False (bytes unchanged) for a key type
    // without a layout.
    virtual bool WriteDiskCompressedSet(ivector<uint8_t>& bytes, cIVXPersistDBSegmentNamespace* keyNamespace,
                                        uint32_t keyType) const = 0;
    // Sets the committed bit of every entry (the modifiable kind; the others do nothing).
    virtual void MarkRecordsCommitted() = 0;

protected:
    cIVXDBPFIndex() = default;
    cIVXDBPFIndex(const cIVXDBPFIndex&) = delete;
    cIVXDBPFIndex& operator=(const cIVXDBPFIndex&) = delete;
};

namespace nVXDBPFIndex {

// Packages of at least this many entries get the compressed kind when they are read.
inline constexpr uint32_t kCompressedIndexMinimumEntries = 64;
// The compressed kind's overflow references are 16-bit.
inline constexpr uint32_t kMaxOverflowPairs = 65535;

// Key type 2 when any entry has a non-zero resource number, else 1.
uint32_t DetermineKeyType(const cIVXDBPFIndex& index);

// The kind a package gets when its index is read from the disk list: compressed with 64 entries or
// more, static when the compressed kind refuses them or with 1 to 63, an empty modifiable index with 0.
// Null for a key type without a layout.
std::unique_ptr<cIVXDBPFIndex> CreateFromDiskIndex(const uint8_t* bytes, uint32_t count,
                                                   cIVXPersistDBSegmentNamespace* keyNamespace,
                                                   uint32_t keyType);
// The same choice for records (the header cache's form).
std::unique_ptr<cIVXDBPFIndex> CreateFromRecords(const cVXDBPFIndexRecordTGI* records, uint32_t count,
                                                 cIVXPersistDBSegmentNamespace* keyNamespace);
std::unique_ptr<cIVXDBPFIndex> CreateModifiable();

// Replaces a read-only index by a modifiable one with the same entries (keys written in local form and
// read back in global form, every entry committed); a modifiable index stays. A null index becomes an
// empty modifiable one. True when `index` is modifiable afterwards.
bool MakeModifiable(std::unique_ptr<cIVXDBPFIndex>& index, cIVXPersistDBSegmentNamespace* keyNamespace);

// Sets the decompressed sizes of the index's entries from the compressed-set record's bytes: every whole
// entry of the key type's layout, key translated to global form; entries for absent keys change nothing.
// False for a key type without a layout.
bool ApplyCompressedSet(cIVXDBPFIndex& index, const uint8_t* bytes, uint32_t size,
                        cIVXPersistDBSegmentNamespace* keyNamespace, uint32_t keyType);

} // namespace nVXDBPFIndex
