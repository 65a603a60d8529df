// The record factory on a real package segment with the persistence system running over the sample game.

#include "family/charcore/outfits/QVBinInfoFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "family/charcore/skins/tests/QVKeyedRecordTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXQueryInterfaceCases.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

using nQVKeyedRecordTest::kKeyListType;
// Body and top share type and group and differ only in the instance, 10 against 16, so two
// positions swapped in a key list show up as a wrong key.
const Key kSkeleton(0xE519C933, 0x1C0532FA, 0x2C1B);
const Key kBody(0xEBCF3E27, 0x7F00C001, 10);
const Key kTop(0xEBCF3E27, 0x7F00C001, 16);

// Runs on the services started by the base fixture and adds one package. Records saved through
// Save get keys in that package's group.
class BinInfoFactoryOnPersistence : public nQVOutfitTest::CharacterServices {
protected:
    void SetUp() override {
        StartServices(false);
        // A fatal failure inside StartServices returns only from that helper, so without this
        // check SetUp would go on to use a system that may not have started.
        if (HasFatalFailure()) {
            return;
        }
        MakePackage("Kivos");
        mGroup = mSystem->GetGroupId("Kivos");
    }

    // SaveResource takes no key of its own, so the record has to carry its key before the call.
    bool Save(cIVXPersistResource* record, const Key& key) {
        record->SetKey(key);
        return mSystem->SaveResource(record, mPackage);
    }

    // Both the record and its key list are unregistered first; otherwise the system could answer
    // with the object still in memory and nothing would be read from the package. The result of
    // GetResource is dropped, so callers must test the returned holder for null.
    template <typename Kind> cKJAutoRefCount<Kind> Reread(const Key& key) {
        mSystem->UnregisterResource(key);
        mSystem->UnregisterResource(cQVBinInfoFactory::KeyListKey(key));
        cKJAutoRefCount<Kind> record;
        mSystem->GetResource(key, Kind::kIID, record.AsPPVoidParam(), 0, nullptr);
        return record;
    }

    std::vector<Key> StoredKeys(const Key& recordKey) {
        return nQVKeyedRecordTest::StoredKeys(*mSystem, *mPackage, recordKey);
    }
    std::string RecordBytes(const Key& key) { return nQVKeyedRecordTest::RecordBytes(*mPackage, key); }

    uint32_t mGroup = 0;
};

TEST_F(BinInfoFactoryOnPersistence, AnOutfitIsWrittenAfterItsKeyListAndReadsBackEqual) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit(new cQVKivoOutfitData());
    outfit->SetAge(8);
    outfit->SetGender(1);
    outfit->SetStretch(0.94F);
    outfit->SetSkinColor(cQVLID(2, 0, 0, 0));
    outfit->SetSkeletonKey(kSkeleton);
    outfit->SetValidParts(0x7F);
    outfit->SetCreatorId(cQVLID(9, 8, 7, 6));
    // An entry key holds the category in its high 16 bits and the part in its low 16 bits:
    // 0x00800008 is category 0x80 of part 8, asked for below as GetEntryList(8, 0x80).
    outfit->SetEntryList(0x00800008, {kBody});
    outfit->SetEntryList(0x00010004, {kTop, kBody});
    const Key key(0xAC598EAC, mGroup, 0x5000, 2);
    // Empties the log so that the comparison below sees only what this one save writes.
    mSystem->Saved().clear();
    ASSERT_TRUE(Save(static_cast<cIQVKivoOutfitData*>(outfit.operator cQVKivoOutfitData*()), key));
    // The key list takes the record's group, instance and fourth word; only the type differs.
    const Key listKey(kKeyListType, mGroup, 0x5000, 2);
    EXPECT_EQ(mSystem->Saved(), (std::vector<Key>{listKey, key})) << "the key list is saved first";
    // The skeleton is entered first, then the lists in ascending entry-key order. 0x00010004 comes
    // before 0x00800008, so top precedes body, although the list holding body alone was set first.
    // Body is used twice but stored once.
    EXPECT_EQ(StoredKeys(key), (std::vector<Key>{kSkeleton, kTop, kBody}));
    const std::string bytes = RecordBytes(key);
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.front(), '<') << "the binary form";

    cKJAutoRefCount<cIQVKivoOutfitData> back = Reread<cIQVKivoOutfitData>(key);
    ASSERT_NE(back, nullptr);
    // A different address proves that the record was read anew and is not the object saved above.
    EXPECT_NE(static_cast<cIQVKivoOutfitData*>(back), static_cast<cIQVKivoOutfitData*>(outfit));
    EXPECT_EQ(back->GetKey(), key);
    EXPECT_EQ(back->Age(), 8u);
    EXPECT_EQ(back->Gender(), 1u);
    // Exact comparison is intended: the float must come back unchanged, not merely close.
    EXPECT_EQ(back->Stretch(), 0.94F);
    EXPECT_EQ(back->SkinColor(), cQVLID(2, 0, 0, 0));
    EXPECT_EQ(back->SkeletonKey(), kSkeleton);
    EXPECT_EQ(back->ValidParts(), 0x7Fu);
    EXPECT_EQ(back->CreatorId(), cQVLID(9, 8, 7, 6));
    ASSERT_NE(back->GetEntryList(4, 1), nullptr);
    EXPECT_EQ(*back->GetEntryList(4, 1), (tResourceKeyList{kTop, kBody}));
    ASSERT_NE(back->GetEntryList(8, 0x80), nullptr);
    EXPECT_EQ(*back->GetEntryList(8, 0x80), tResourceKeyList{kBody});
}

TEST_F(BinInfoFactoryOnPersistence, AFailedKeyListSaveFailsTheWrite) {
    // Refusing only the key list type makes the first of the two saves fail, and the record's own
    // save must then not take place.
    mSystem->RefuseType(kKeyListType);
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetObjectKey(kBody);
    const Key key(0x0C560F39, mGroup, 0x5100, 0);
    EXPECT_FALSE(Save(static_cast<cIQVKivoFragment*>(fragment.operator cQVKivoFragment*()), key));
    EXPECT_FALSE(mPackage->TestForRecord(key)) << "no record pointing into a list that is not there";
    EXPECT_FALSE(mPackage->TestForRecord(Key(kKeyListType, mGroup, 0x5100, 0)));
}

TEST_F(BinInfoFactoryOnPersistence, BinsAndFragmentsShareTheKeyListOfTheirInstance) {
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    bin->SetBinType(kBITypeCollection);
    bin->SetIconKey(Key(0x1C4A276C, 0x0C4F4019, 0x103));
    bin->SetStringSetKey(Key(0x53545223, 0x0C4F4019, 0x10));
    bin->SetSortIndex(3);
    // Bin and fragment keys differ only in type, so both records lead to the same key list key.
    const Key binKey(0x6C4F359D, mGroup, 0x5200, 0);
    ASSERT_TRUE(Save(static_cast<cIQVBinInfo*>(bin.operator cQVBinInfo*()), binKey));
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetBinKey(binKey);
    fragment->SetObjectKey(kBody);
    fragment->SetStringSetKey(Key(0x53545223, 0x0C4F4019, 0x10));
    // The top bit is set to show that the index is stored and read as an unsigned number.
    fragment->SetSortIndex(0x80000000);
    const Key fragmentKey(0x0C560F39, mGroup, 0x5200, 0);
    ASSERT_TRUE(Save(static_cast<cIQVKivoFragment*>(fragment.operator cQVKivoFragment*()), fragmentKey));
    // The bin puts its icon at position 0 and its string set at 1. The fragment then adds its
    // empty icon key at 2, finds the string set at 1, and adds the bin key at 3 and the object at
    // 4. Had the second save started a new list, position 0 would hold the empty key and the bin
    // would lose its icon.
    EXPECT_EQ(StoredKeys(binKey),
              (std::vector<Key>{Key(0x1C4A276C, 0x0C4F4019, 0x103), Key(0x53545223, 0x0C4F4019, 0x10), Key(),
                                binKey, kBody}));

    cKJAutoRefCount<cIQVBinInfo> binBack = Reread<cIQVBinInfo>(binKey);
    ASSERT_NE(binBack, nullptr);
    EXPECT_EQ(binBack->BinType(), kBITypeCollection);
    EXPECT_EQ(binBack->IconKey(), Key(0x1C4A276C, 0x0C4F4019, 0x103));
    EXPECT_EQ(binBack->SortIndex(), 3u);
    cKJAutoRefCount<cIQVKivoFragment> fragmentBack = Reread<cIQVKivoFragment>(fragmentKey);
    ASSERT_NE(fragmentBack, nullptr);
    EXPECT_EQ(fragmentBack->BinKey(), binKey);
    EXPECT_EQ(fragmentBack->ObjectKey(), kBody);
    // An empty key takes a position like any other and comes back empty.
    EXPECT_EQ(fragmentBack->IconKey(), Key());
    EXPECT_EQ(fragmentBack->SortIndex(), 0x80000000u);
}

TEST_F(BinInfoFactoryOnPersistence, ARecordReadIntoAnObjectOfAnotherKindFails) {
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    bin->SetSortIndex(5);
    const Key binKey(0x6C4F359D, mGroup, 0x5300, 0);
    ASSERT_TRUE(Save(static_cast<cIQVBinInfo*>(bin.operator cQVBinInfo*()), binKey));
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mPackage->OpenRecord(binKey, &record, cIVXPersistDBSegment::kAccessRead));
    cKJAutoRefCount<cQVKivoOutfitData> outfit(new cQVKivoOutfitData());
    // The record is a good bin record; the read has to fail because the object passed in is an
    // outfit.
    EXPECT_FALSE(
        mFactory->Read(static_cast<cIQVKivoOutfitData*>(outfit.operator cQVKivoOutfitData*()), record));
    // The record is held by a plain pointer, so the test closes it and gives back its reference by
    // hand. Closing comes first, while the reference still keeps the record alive.
    mPackage->CloseRecord(record);
    record->Release();

    // A record of another type, and one that holds no property set.
    nQVKeyedRecordTest::ExpectForeignAndBrokenRecordsRefused(
        mFactory, *mPackage, static_cast<cIQVBinInfo*>(bin.operator cQVBinInfo*()),
        Key(0x12345678, mGroup, 0x5301, 0), Key(0x0C560F39, mGroup, 0x5302, 0));
}

TEST(QVBinInfoFactory, CreatesTheThreeRecordKinds) {
    cKJAutoRefCount<cQVBinInfoFactory> factory(new cQVBinInfoFactory());
    // Pairs the type a record is created by with the interface id it must then answer to. The two
    // ids of a kind are close but not equal, for example 0x6C4F359D and 0x6C4F3599.
    struct Case {
        uint32_t type;
        uint32_t iid;
    } const cases[] = {{0xAC598EAC, 0xAC598EA8}, {0x6C4F359D, 0x6C4F3599}, {0x0C560F39, 0x0C560F33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        cKJAutoRefCount<cIVXPersistResource> made;
        ASSERT_TRUE(
            factory->CreateInstance(c.type, cIVXPersistResource::kIID, made.AsPPVoidParam(), 0, nullptr));
        // The type is already in place although the test has set no key.
        EXPECT_EQ(made->GetType(), c.type);
        // The single reference is the one that the holder owns.
        EXPECT_EQ(made->GetRefCount(), 1u);
        cKJAutoRefCount<cIVXUnknown> view;
        EXPECT_TRUE(made->QueryInterface(c.iid, view.AsPPVoidParam()));
    }
    // The address of a local serves as a recognisable non-null value: a refused creation must
    // leave the output pointer as it was, not clear it.
    int sentinel = 0;
    // The last value is the outfit's interface id, which must not pass for its creation type.
    for (uint32_t type : {0xAC506764u, 0u, 0xEBCF3E27u, 0xAC598EA8u}) {
        void* out = &sentinel;
        EXPECT_FALSE(factory->CreateInstance(type, cIVXPersistResource::kIID, &out, 0, nullptr));
        EXPECT_EQ(out, &sentinel);
    }
    void* out = &sentinel;
    EXPECT_FALSE(factory->CreateInstance(0x6C4F359D, 0x0C560F33, &out, 0, nullptr)) << "a bin is no fragment";
    EXPECT_EQ(out, &sentinel);
    cIVXPersistResourceFactory* asFactory = factory;
    // Each row gives a label, an interface id, whether an output pointer is passed, and whether
    // the query should succeed.
    vx::testing::ExpectQueryInterface(
        asFactory, asFactory, {{"factory", 0xA56B8F17, true, true}, {"filter", 0x8865CD89, true, false}});
}

TEST(QVBinInfoFactory, FragmentsSortByUnsignedIndexAndTheFilterTakesEveryBin) {
    std::vector<cKJAutoRefCount<cIQVKivoFragment>> fragments;
    for (uint32_t index : {0x80000000u, 1u, 0xFFFFFFFFu, 0u}) {
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetSortIndex(index);
        fragments.emplace_back(static_cast<cIQVKivoFragment*>(fragment.operator cQVKivoFragment*()));
    }
    // A signed comparison would put 0x80000000 and 0xFFFFFFFF in front of 0 and 1.
    std::sort(fragments.begin(), fragments.end(), SortFragmentsByIndex);
    std::vector<uint32_t> order;
    for (const auto& fragment : fragments) {
        order.push_back(fragment->SortIndex());
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 0x80000000, 0xFFFFFFFF}));

    // The filter decides by type alone: groups, instances and fourth words vary among the accepted
    // keys, while the refused ones differ in type.
    cKJAutoRefCount<cBinInfoFilter> filter(new cBinInfoFilter());
    for (const Key& key :
         {Key(0x6C4F359D, 0, 0), Key(0x6C4F359D, 0x0FFEFEFE, 0x0FFE0001), Key(0x6C4F359D, 7, 8, 9)}) {
        EXPECT_TRUE(filter->IsKeyIncluded(key)) << std::hex << key.group;
    }
    for (uint32_t type : {0x0C560F39u, 0xAC598EACu, 0x6C4F3599u, 0xAC506764u}) {
        EXPECT_FALSE(filter->IsKeyIncluded(Key(type, 0x0FFEFEFE, 1))) << std::hex << type;
    }
    cIVXPersistResourceKeyFilter* asFilter = filter;
    vx::testing::ExpectQueryInterface(asFilter, asFilter,
                                      {{"unknown", 1, true, true},
                                       {"filter", 0x8865CD89, true, true},
                                       {"factory", 0xA56B8F17, true, false}});
}

} // namespace
