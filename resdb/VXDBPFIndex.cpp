/*
 * Chooses and builds the kind of index that suits a package, and converts between kinds. Entries
 * come in as a disk list or as records; the entry count picks the kind, with the static kind
 * taking over when the compressed one refuses. Before the first change the segment swaps a
 * read-only index for a modifiable one, carrying the entries across as records. Decompressed sizes
 * arrive separately, from the compressed-set bytes, and are applied to an index that is already
 * filled.
 */
#include "resdb/VXDBPFIndex.h"

#include "files/KJByteOrder.h"
#include "resdb/VXDBPFFormat.h"
#include "resdb/internal/VXDBPFIndexCompressed.h"
#include "resdb/internal/VXDBPFIndexModifiable.h"
#include "resdb/internal/VXDBPFIndexStatic.h"

namespace nVXDBPFIndex {

// Indexes built on the common base are walked in place; others are first copied out through Write.
// The null namespace leaves keys as stored. An empty index yields key type 1.
uint32_t DetermineKeyType(const cIVXDBPFIndex& index) {
    bool anyResource = false;
    if (const auto* base = dynamic_cast<const cVXDBPFIndexBase*>(&index)) {
        base->ForEach([&](const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo&) {
            anyResource = anyResource || key.resource != 0;
        });
        return anyResource ? 2 : 1;
    }
    cVXDBPFIndexBase::tArray<cVXDBPFIndexRecordTGI> records(index.GetSize());
    index.Write(records.data(), nullptr);
    for (const cVXDBPFIndexRecordTGI& record : records) {
        anyResource = anyResource || record.key.resource != 0;
    }
    return anyResource ? 2 : 1;
}

std::unique_ptr<cIVXDBPFIndex> CreateFromDiskIndex(const uint8_t* bytes, uint32_t count,
                                                   cIVXPersistDBSegmentNamespace* keyNamespace,
                                                   uint32_t keyType) {
    // Tested before the count, so an unknown key type yields null even for an empty list.
    if (!nVXDBPFFormat::IsKnownKeyType(keyType)) {
        return nullptr;
    }
    if (count == 0) {
        return CreateModifiable();
    }
    if (count >= kCompressedIndexMinimumEntries) {
        auto compressed = std::make_unique<cVXDBPFIndexCompressed>();
        if (compressed->ReadDiskIndex(bytes, count, keyNamespace, keyType)) {
            return compressed;
        }
    }
    auto fallback = std::make_unique<cVXDBPFIndexStatic>();
    // The result needs no check: the key type is known to have a layout by now, and the static
    // kind has no overflow limit.
    fallback->ReadDiskIndex(bytes, count, keyNamespace, keyType);
    return fallback;
}

std::unique_ptr<cIVXDBPFIndex> CreateFromRecords(const cVXDBPFIndexRecordTGI* records, uint32_t count,
                                                 cIVXPersistDBSegmentNamespace* keyNamespace) {
    if (count == 0) {
        return CreateModifiable();
    }
    if (count >= kCompressedIndexMinimumEntries) {
        // A refused attempt leaves this object empty, so it is dropped and the static kind starts
        // again from the caller's records.
        auto compressed = std::make_unique<cVXDBPFIndexCompressed>();
        if (compressed->Read(records, count, keyNamespace)) {
            return compressed;
        }
    }
    auto fallback = std::make_unique<cVXDBPFIndexStatic>();
    fallback->Read(records, count, keyNamespace);
    return fallback;
}

std::unique_ptr<cIVXDBPFIndex> CreateModifiable() {
    return std::make_unique<cVXDBPFIndexModifiable>();
}

bool MakeModifiable(std::unique_ptr<cIVXDBPFIndex>& index, cIVXPersistDBSegmentNamespace* keyNamespace) {
    if (index != nullptr && index->IsModifiable()) {
        return true;
    }
    auto modifiable = std::make_unique<cVXDBPFIndexModifiable>();
    if (index != nullptr) {
        cVXDBPFIndexBase::tArray<cVXDBPFIndexRecordTGI> records(index->GetSize());
        // Write and Read must get the same namespace: the first turns keys into local form, the
        // second back into global form. With it on one side only, the keys would change.
        index->Write(records.data(), keyNamespace);
        modifiable->Read(records.data(), static_cast<uint32_t>(records.size()), keyNamespace);
    }
    // Destroys the old index, so data pointers obtained from it are invalid from here on.
    index = std::move(modifiable);
    return true;
}

bool ApplyCompressedSet(cIVXDBPFIndex& index, const uint8_t* bytes, uint32_t size,
                        cIVXPersistDBSegmentNamespace* keyNamespace, uint32_t keyType) {
    const uint32_t entrySize = nVXDBPFFormat::CompressedSetEntrySize(keyType);
    // Also keeps the loop below finite: with a step of 0 it would never advance.
    if (entrySize == 0) {
        return false;
    }
    using nKJByteOrder::LoadLittleEndian;
    // Comparing the remainder avoids overflow, as `at` never exceeds `size`. With 16-byte entries
    // and size 40, entries at 0 and 16 are read; at 32 only 8 bytes remain and are ignored.
    for (uint32_t at = 0; size - at >= entrySize; at += entrySize) {
        const uint8_t* entry = bytes + at;
        cVXDBPFKeyTGI key(LoadLittleEndian<uint32_t>(entry), LoadLittleEndian<uint32_t>(entry + 4),
                          LoadLittleEndian<uint32_t>(entry + 8));
        uint32_t decompressedSize;
        // In key type 2 the resource number comes first and pushes the size to byte 16. It must be
        // in the key before the translation below.
        if (keyType == 2) {
            key.resource = LoadLittleEndian<uint32_t>(entry + 12);
            decompressedSize = LoadLittleEndian<uint32_t>(entry + 16);
        } else {
            decompressedSize = LoadLittleEndian<uint32_t>(entry + 12);
        }
        index.SetDecompressedSize(nVXDBPFIndexShared::ToGlobal(keyNamespace, key).ToKey(), decompressedSize);
    }
    return true;
}

} // namespace nVXDBPFIndex
