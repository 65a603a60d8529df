#pragma once

#include <cstdint>

#include "family/charcore/skins/QVRecordResource.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/VXPropertySet.h"

// Bins and the fragments in them. A bin information record says what a bin holds and how it is named
// (icon, string set, string index) and sorted; a fragment stands for one object in a bin. Both are
// string-keyed property sets whose resource keys are positions in a key list kept beside the set (see
// QVBinInfoFactory.h).
//
// Main thread only: counts are plain, and Release destroys the object when it finds a count below 2.
namespace nQVMKRCore {

enum eBITypeFlags : uint32_t {
    kBITypeNone = 0,
    kBITypeGameKivo = 0x0001,
    kBITypeGameHead = 0x0002,
    kBITypeToolKivo = 0x0004,
    kBITypeGenetics = 0x0008,
    kBITypeCosmetics = 0x0010,
    kBITypeArchetype = 0x0020,
    kBITypeModifier = 0x0040,
    kBITypeClothing = 0x0080,
    kBITypeCollection = 0x0100,
    kBITypeGameNPCKivo = 0x0200,
    kBITypeCommunityLotCollection = 0x0400,
    kBITypeToolModifier = 0x1000,
};

// The word of the "type" property: "none" for 0 and for every value without a word of its own.
const char* BinTypeWord(uint32_t binType);
// The bin type of a word, compared with regard to case; 0 for "none", null and unknown words.
uint32_t BinTypeFromWord(const char* word);

class cIQVBinInfo : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0x6C4F3599;

    virtual uint32_t BinType() const = 0;
    virtual void SetBinType(uint32_t binType) = 0;
    virtual const cVXPersistResourceKey& IconKey() const = 0;
    virtual void SetIconKey(const cVXPersistResourceKey& key) = 0;
    virtual const cVXPersistResourceKey& StringSetKey() const = 0;
    virtual void SetStringSetKey(const cVXPersistResourceKey& key) = 0;
    virtual const cQVLID& CreatorId() const = 0;
    virtual void SetCreatorId(const cQVLID& id) = 0;
    virtual uint32_t SortIndex() const = 0;
    virtual void SetSortIndex(uint32_t index) = 0;
    // Writes the record into `set`, replacing values under the same keys. Keys go in as positions in
    // `keys` (icon first, then string set), appended when missing; with a null list every position is 0.
    virtual void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const = 0;
    // Reads the record back: the bin type always (0 without "type"), other fields only when their
    // property is present. Keys by position need `keys` and a position below its size and win over the
    // older three-number form. Never fails.
    virtual void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t Flags() const = 0;
    virtual void SetStringIndex(uint16_t index) = 0;
    virtual uint16_t StringIndex() const = 0;

protected:
    ~cIQVBinInfo() = default;
};

class cIQVKivoFragment : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0x0C560F33;

    virtual void SetIconKey(const cVXPersistResourceKey& key) = 0;
    virtual const cVXPersistResourceKey& IconKey() const = 0;
    virtual void SetStringSetKey(const cVXPersistResourceKey& key) = 0;
    virtual const cVXPersistResourceKey& StringSetKey() const = 0;
    virtual void SetStringIndex(uint16_t index) = 0;
    virtual uint16_t StringIndex() const = 0;
    virtual void SetBinKey(const cVXPersistResourceKey& key) = 0;
    virtual const cVXPersistResourceKey& BinKey() const = 0;
    virtual void SetObjectKey(const cVXPersistResourceKey& key) = 0;
    // The key of what the fragment stands for.
    virtual const cVXPersistResourceKey& ObjectKey() const = 0;
    virtual void SetCreatorId(const cQVLID& id) = 0;
    virtual const cQVLID& CreatorId() const = 0;
    virtual void SetSortIndex(uint32_t index) = 0;
    virtual uint32_t SortIndex() const = 0;
    // As for the bin: the four keys go into `keys` in the order icon, string set, bin, object before any
    // property is written.
    virtual void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const = 0;
    virtual void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) = 0;

protected:
    ~cIQVKivoFragment() = default;
};

class cQVBinInfo final : public cQVRecordResource<cIQVBinInfo> {
public:
    static constexpr uint32_t kCLSID = 0x6C4F359D;

    cQVBinInfo() = default;
    cQVBinInfo(const cQVBinInfo&) = delete;
    cQVBinInfo& operator=(const cQVBinInfo&) = delete;

    uint32_t BinType() const override { return mBinType; }
    void SetBinType(uint32_t binType) override { mBinType = binType; }
    const cVXPersistResourceKey& IconKey() const override { return mIconKey; }
    void SetIconKey(const cVXPersistResourceKey& key) override { mIconKey = key; }
    const cVXPersistResourceKey& StringSetKey() const override { return mStringSetKey; }
    void SetStringSetKey(const cVXPersistResourceKey& key) override { mStringSetKey = key; }
    const cQVLID& CreatorId() const override { return mCreatorId; }
    void SetCreatorId(const cQVLID& id) override { mCreatorId = id; }
    uint32_t SortIndex() const override { return mSortIndex; }
    void SetSortIndex(uint32_t index) override { mSortIndex = index; }
    void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const override;
    void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) override;
    void SetFlags(uint32_t flags) override { mFlags = flags; }
    uint32_t Flags() const override { return mFlags; }
    void SetStringIndex(uint16_t index) override { mStringIndex = index; }
    uint16_t StringIndex() const override { return mStringIndex; }

private:
    uint32_t mBinType = 0;
    cQVLID mCreatorId;
    uint32_t mSortIndex = 0;
    uint16_t mStringIndex = 0;
    uint32_t mFlags = 0;
    cVXPersistResourceKey mIconKey;
    cVXPersistResourceKey mStringSetKey;
};

class cQVKivoFragment final : public cQVRecordResource<cIQVKivoFragment> {
public:
    static constexpr uint32_t kCLSID = 0x0C560F39;

    cQVKivoFragment() = default;
    cQVKivoFragment(const cQVKivoFragment&) = delete;
    cQVKivoFragment& operator=(const cQVKivoFragment&) = delete;

    void SetIconKey(const cVXPersistResourceKey& key) override { mIconKey = key; }
    const cVXPersistResourceKey& IconKey() const override { return mIconKey; }
    void SetStringSetKey(const cVXPersistResourceKey& key) override { mStringSetKey = key; }
    const cVXPersistResourceKey& StringSetKey() const override { return mStringSetKey; }
    void SetStringIndex(uint16_t index) override { mStringIndex = index; }
    uint16_t StringIndex() const override { return mStringIndex; }
    void SetBinKey(const cVXPersistResourceKey& key) override { mBinKey = key; }
    const cVXPersistResourceKey& BinKey() const override { return mBinKey; }
    void SetObjectKey(const cVXPersistResourceKey& key) override { mObjectKey = key; }
    const cVXPersistResourceKey& ObjectKey() const override { return mObjectKey; }
    void SetCreatorId(const cQVLID& id) override { mCreatorId = id; }
    const cQVLID& CreatorId() const override { return mCreatorId; }
    void SetSortIndex(uint32_t index) override { mSortIndex = index; }
    uint32_t SortIndex() const override { return mSortIndex; }
    void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const override;
    void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) override;

private:
    uint32_t mSortIndex = 0;
    cVXPersistResourceKey mIconKey;
    cVXPersistResourceKey mStringSetKey;
    cVXPersistResourceKey mBinKey;
    cVXPersistResourceKey mObjectKey;
    cQVLID mCreatorId;
    uint16_t mStringIndex = 0;
};

// The class factory pairs: a new object without a reference, and its class id.
cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVBinInfo();
uint32_t VXCOM_nQVMKRCore_cQVBinInfoCLSID();
cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVKivoFragment();
uint32_t VXCOM_nQVMKRCore_cQVKivoFragmentCLSID();

} // namespace nQVMKRCore
