// The bins, fragments and saved character of the sample installation, read back through the factory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "family/persist/QVStringSet.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

constexpr uint32_t kBinGroup = 0x0C4F4019;
constexpr uint32_t kSkins = 0x7F00C001;

// Builds the key of a sample skin from its number, in the order type, group, instance: Skin(16)
// has type 0xEBCF3E27, group 0x7F00C001 and instance 16.
Key Skin(uint32_t number) {
    return Key(0xEBCF3E27, kSkins, number);
}

cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// Opens the bins package and the saved character's package before each test. The tests then load
// records through mSystem by key alone, and use the segment members where they must know that a
// record lies in a particular package.
class SampleCharacterRecords : public nQVOutfitTest::CharacterServices {
protected:
    void SetUp() override {
        StartServices(true);
        // A failed ASSERT in a helper returns from that helper alone, so SetUp has to look for the
        // failure itself. Without this check it would go on to open packages with services that
        // did not start.
        if (HasFatalFailure()) {
            return;
        }
        Open(mSample.Layout().resDir + "Catalog/Bins/", "KivoBins", mBins);
        Open(mSample.Layout().userDataDir + "SavedKivos/", "SampleKivo", mSavedKivo);
    }

    // Asserts inside, so a failure ends Open but not its caller; a caller that goes on to use the
    // segment has to check HasFatalFailure first.
    void Open(const std::string& folder, const char* name, cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        // The package must exist beforehand, because opening a segment for a missing one can
        // create an empty package, and the fault would show up later as missing records.
        ASSERT_TRUE(std::filesystem::exists(folder + name + ".package")) << folder << name;
        ASSERT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                                   folder.c_str(), name,
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
    }

    // The lookup names no segment, so the record comes from whichever open segment holds the key.
    // A failure marks the test as failed but does not stop it, and the returned pointer is then
    // null.
    template <typename Kind> cKJAutoRefCount<Kind> Load(const Key& key) {
        cKJAutoRefCount<Kind> record;
        EXPECT_TRUE(mSystem->GetResource(key, Kind::kIID, record.AsPPVoidParam(), 0, nullptr))
            << std::hex << key.type << " " << key.group << " " << key.instance;
        return record;
    }

    cKJAutoRefCount<cIVXPersistDBSegment> mBins;
    cKJAutoRefCount<cIVXPersistDBSegment> mSavedKivo;
};

// The expected values follow from the record number. For bin 2 the icon's instance is 0x100 + 2 =
// 0x102 and the string index is 2, while the string set is the same for the three bins.
TEST_F(SampleCharacterRecords, TheBinsAndTheirFragmentsReadBack) {
    struct Case {
        uint32_t number;
        uint32_t binType;
        uint32_t sortIndex;
    } const bins[] = {{1, 0x001, 2}, {2, 0x080, 1}, {3, 0x100, 3}};
    for (const Case& c : bins) {
        SCOPED_TRACE(c.number);
        const Key key(0x6C4F359D, kBinGroup, c.number);
        // A bin names its keys by position in a key list of the same group and instance, so the
        // list has to be in the package beside it.
        EXPECT_TRUE(mBins->TestForRecord(Key(0xAC506764, kBinGroup, c.number)));
        cKJAutoRefCount<cIQVBinInfo> bin = Load<cIQVBinInfo>(key);
        ASSERT_NE(bin, nullptr);
        EXPECT_EQ(bin->BinType(), c.binType);
        EXPECT_EQ(bin->SortIndex(), c.sortIndex);
        EXPECT_EQ(bin->IconKey(), Key(0x1C4A276C, kBinGroup, 0x100 + c.number));
        EXPECT_EQ(bin->StringSetKey(), Key(0x53545223, kBinGroup, 0x10));
        EXPECT_EQ(bin->StringIndex(), c.number);
        EXPECT_EQ(bin->CreatorId(), cQVLID::EmptyId);
    }
    cKJAutoRefCount<cIQVStringSet> strings = Load<cIQVStringSet>(Key(0x53545223, kBinGroup, 0x10));
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->Count(1), 3u);
    EXPECT_STREQ(strings->GetString(2, 1).Data(), "Clothing");

    const struct {
        uint32_t number;
        uint32_t skin;
        uint32_t sortIndex;
    } fragments[] = {{1, 16, 0x80000000}, {2, 17, 1}};
    for (const auto& c : fragments) {
        SCOPED_TRACE(c.number);
        cKJAutoRefCount<cIQVKivoFragment> fragment =
            Load<cIQVKivoFragment>(Key(0x0C560F39, kBinGroup, c.number));
        ASSERT_NE(fragment, nullptr);
        EXPECT_EQ(fragment->BinKey(), Key(0x6C4F359D, kBinGroup, 2));
        EXPECT_EQ(fragment->ObjectKey(), Skin(c.skin));
        EXPECT_EQ(fragment->SortIndex(), c.sortIndex);
    }
}

TEST_F(SampleCharacterRecords, TheSavedCharacterReadsBackWithItsLists) {
    const Key outfitKey(0xAC598EAC, 0x7F00D001, 1);
    EXPECT_TRUE(mSavedKivo->TestForRecord(Key(0xAC506764, 0x7F00D001, 1)));
    cKJAutoRefCount<cIQVKivoOutfitData> outfit = Load<cIQVKivoOutfitData>(outfitKey);
    ASSERT_NE(outfit, nullptr);
    EXPECT_EQ(outfit->Age(), 8u);
    EXPECT_EQ(outfit->Gender(), 1u);
    EXPECT_EQ(outfit->Species(), 1u);
    EXPECT_EQ(outfit->Stretch(), 1.0F);
    EXPECT_EQ(outfit->SkinColor(), Id("00000002-0000-0000-0000-000000000000"));
    EXPECT_EQ(outfit->HairColor(), Id("00000001-0000-0000-0000-000000000000"));
    EXPECT_EQ(outfit->EyeColor(), Id("7f00c001-0000-0000-0000-000000000015"));
    Key skeleton;
    // The expected key is derived from the resource name, so the test does not repeat the hash
    // values.
    nKJSceneGraph::CreateKeyFromName(&skeleton, "auskel_cres", 0, nullptr);
    EXPECT_EQ(outfit->SkeletonKey(), skeleton);
    EXPECT_EQ(outfit->FitnessLevel(), 0u);
    EXPECT_EQ(outfit->ValidParts(), 0xFFFFu);
    EXPECT_EQ(outfit->ActiveCategory(), 1u);
    EXPECT_EQ(outfit->CreatorId(), cQVLID::EmptyId);
    const struct {
        uint16_t part;
        uint16_t category;
        uint32_t skin;
    } lists[] = {{8, 0x080, 10}, {2, 0x080, 12}, {1, 0x001, 13}, {4, 0x001, 16}, {16, 0x001, 17}};
    for (const auto& c : lists) {
        SCOPED_TRACE(c.part);
        const tResourceKeyList* list = outfit->GetEntryList(c.part, c.category);
        ASSERT_NE(list, nullptr);
        // The whole list is compared, so an extra key fails the test as surely as a wrong one.
        EXPECT_EQ(*list, tResourceKeyList{Skin(c.skin)});
    }
    // EntryKeys is called on the concrete class, hence the cast from the interface pointer that
    // the reference holder gives.
    std::vector<uint32_t> entryKeys;
    for (uint32_t entryKey :
         static_cast<cQVKivoOutfitData*>(outfit.operator cIQVKivoOutfitData*())->EntryKeys()) {
        entryKeys.push_back(entryKey);
    }
    // An entry key has the category in its upper 16 bits and the part in its lower 16: category
    // 0x080 with part 8 gives 0x00800008. The keys are expected in ascending order, not in the
    // order of the table above.
    EXPECT_EQ(entryKeys, (std::vector<uint32_t>{0x00010001, 0x00010004, 0x00010010, 0x00800002, 0x00800008}));

    cKJAutoRefCount<cIQVKivoFragment> fragment = Load<cIQVKivoFragment>(Key(0x0C560F39, 0x7F00D001, 1));
    ASSERT_NE(fragment, nullptr);
    // Unlike the catalog fragments, this one names a bin outside kBinGroup, and its object is the
    // outfit record itself rather than a skin.
    EXPECT_EQ(fragment->BinKey(), Key(0x6C4F359D, 0x0FFEFEFE, 0x0FFE0001, 0));
    EXPECT_EQ(fragment->ObjectKey(), outfitKey);
}

// The preview edition's saved character, in its own group and with the other skin tone, reads back as the
// game's own does.
TEST_F(SampleCharacterRecords, ThePreviewEditionsSavedCharacterReadsBack) {
    // The preview files are written here and not in SetUp, so they have to exist before the
    // segment below is opened.
    ASSERT_TRUE(nQVSampleGame::WritePreviewEdition(mSample.Layout()));
    cKJAutoRefCount<cIVXPersistDBSegment> preview;
    Open(mSample.Layout().previewUserDataDir + "SavedKivos/", "PreviewKivo", preview);
    if (HasFatalFailure()) {
        return;
    }
    // The group differs from the game's 0x7F00D001 while type and instance are equal, so both
    // characters can be loaded side by side through one system.
    const Key outfitKey(0xAC598EAC, 0x7F00D002, 1);
    cKJAutoRefCount<cIQVKivoOutfitData> outfit = Load<cIQVKivoOutfitData>(outfitKey);
    ASSERT_NE(outfit, nullptr);
    EXPECT_EQ(outfit->Age(), 8u);
    EXPECT_EQ(outfit->SkinColor(), Id("b9a94827-7544-450c-a8f4-6f643ae89a71"));
    const tResourceKeyList* top = outfit->GetEntryList(4, 0x001);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(*top, tResourceKeyList{Skin(16)});
    cKJAutoRefCount<cIQVKivoFragment> fragment = Load<cIQVKivoFragment>(Key(0x0C560F39, 0x7F00D002, 1));
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->ObjectKey(), outfitKey);
    EXPECT_TRUE(preview->TestForRecord(Key(0xCCCEF852, 0x7F00D002, 1)));
    // The game's own saved character is another, untouched.
    EXPECT_EQ(Load<cIQVKivoOutfitData>(Key(0xAC598EAC, 0x7F00D001, 1))->SkinColor(),
              Id("00000002-0000-0000-0000-000000000000"));
}

} // namespace
