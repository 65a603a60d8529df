#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "resdb/VXDBPFIndex.h"
#include "system/KJFastAlloc.h"

// What the three index kinds share: key translation, the disk layouts and every operation that only
// needs to walk the entries. A kind supplies its walk (ForEachEntry) and its own storage.
class cVXDBPFIndexBase : public cIVXDBPFIndex {
public:
    template <typename T> using tArray = std::vector<T, cKJFastSTLAllocatorThreadSafe<T>>;

    // Called once per entry, in the index's own order.
    using tVisitor = void (*)(void* context, const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo& data);
    virtual void ForEachEntry(tVisitor visit, void* context) const = 0;

    template <typename Function> void ForEach(Function&& function) const {
        using tFunction = std::remove_reference_t<Function>;
        ForEachEntry(
            [](void* context, const cVXDBPFKeyTGI& key, const cVXDBPFRecordDataInfo& data) {
                (*static_cast<tFunction*>(context))(key, data);
            },
            const_cast<void*>(static_cast<const void*>(&function)));
    }

    bool IsEmpty() const override { return GetSize() == 0; }
    uint64_t GetTotalCompressedBytes() const override;
    uint64_t GetTotalDecompressedBytes() const override;
    uint64_t GetFarthestFileExtent() const override;
    void GetTypes(tIdSet& types) const override;
    void GetGroups(tIdSet& groups) const override;
    uint32_t GetKeyList(cVXPersistResourceKeyList* keys, cIVXPersistResourceKeyFilter* filter) const override;
    bool Validate(uint32_t start, uint32_t end) const override;
    bool ValidateFreeSpace(uint32_t offset, uint32_t size) const override;
    void Write(cVXDBPFIndexRecordTGI* records, cIVXPersistDBSegmentNamespace* keyNamespace) const override;
    bool ReadDiskIndex(const uint8_t* bytes, uint32_t count, cIVXPersistDBSegmentNamespace* keyNamespace,
                       uint32_t keyType) override;
    bool WriteDiskIndex(ivector<uint8_t>& bytes, cIVXPersistDBSegmentNamespace* keyNamespace,
                        uint32_t keyType) const override;
    bool WriteDiskCompressedSet(ivector<uint8_t>& bytes, cIVXPersistDBSegmentNamespace* keyNamespace,
                                uint32_t keyType) const override;
};

namespace nVXDBPFIndexShared {

// The key in global (local) form; a null namespace or a failed translation keeps the key.
cVXDBPFKeyTGI ToGlobal(cIVXPersistDBSegmentNamespace* keyNamespace, const cVXDBPFKeyTGI& key);
cVXDBPFKeyTGI ToLocal(cIVXPersistDBSegmentNamespace* keyNamespace, const cVXDBPFKeyTGI& key);

// Whether `candidate` may stand in for the absent exact key under the legacy switches.
inline bool IsLegacyMatch(const cVXDBPFKeyTGI& key, const cVXDBPFKeyTGI& candidate, bool promote,
                          bool demote) {
    if (candidate.type != key.type || candidate.group != key.group || candidate.instance != key.instance) {
        return false;
    }
    if (key.resource == 0) {
        return promote;
    }
    return demote && candidate.resource == 0;
}

// Whether a lookup may fall back to a legacy match at all.
inline bool AllowsLegacy(const cVXDBPFKeyTGI& key, bool promote, bool demote) {
    return key.resource == 0 ? promote : demote;
}

// The remainder by a divisor fixed when an index is built, without a division instruction; exact for
// every 32-bit dividend and every divisor from 1 up.
class cDivisor {
public:
    constexpr explicit cDivisor(uint32_t divisor = 1)
        : mInverse(~uint64_t{0} / divisor + 1), mDivisor(divisor) {}

    uint32_t Remainder(uint32_t value) const {
        const uint64_t fraction = mInverse * value;
        return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * mDivisor) >> 64);
    }

private:
    uint64_t mInverse;
    uint32_t mDivisor;
};

// Bytes held by an array's storage.
template <typename T> uint64_t StorageBytes(const cVXDBPFIndexBase::tArray<T>& array) {
    return uint64_t{array.capacity()} * sizeof(T);
}

} // namespace nVXDBPFIndexShared
