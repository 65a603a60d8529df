// The bin catalog over the sample installation: the user bins, the segments of the registered folders,
// sorting, fragments with their cached bin keys, adding and deleting.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXClockedCOM.h"
#include "testing/VXTestFiles.h"
#include "text/KJVariant.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

// The words that the expected keys are composed from. They are written out as literals, so an id
// changed in the module fails the comparisons instead of changing along with them.
constexpr uint32_t kBinType = 0x6C4F359D;
constexpr uint32_t kFragmentType = 0x0C560F39;
constexpr uint32_t kKeyListType = 0xAC506764;
constexpr uint32_t kBinGroup = 0x0C4F4019;
constexpr uint32_t kUserGroup = 0x0FFEFEFE;
constexpr uint32_t kSkins = 0x7F00C001;
constexpr uint32_t kSkinType = 0xEBCF3E27;

// Keeps the order of the list, so that comparing the result also checks the sorting.
std::vector<uint32_t> Instances(const tBinList& bins) {
    std::vector<uint32_t> instances;
    for (const auto& bin : bins) {
        instances.push_back(bin->GetInstance());
    }
    return instances;
}

// Lists the instances of the objects that the fragments point to, not of the fragments' own keys.
// In the sample, fragment 1 points to object 16 and fragment 2 to object 17.
std::vector<uint32_t> ObjectInstances(const tFragmentList& fragments) {
    std::vector<uint32_t> instances;
    for (const auto& fragment : fragments) {
        instances.push_back(fragment->ObjectKey().instance);
    }
    return instances;
}

// The character-data record classes, which the module's director registers in the program.
class cRecordDirector : public cKJCOMDllDirector {
public:
    cRecordDirector() {
        AddCls(VXCOM_nQVMKRCore_cQVBinInfoCLSID(), VXCOM_nQVMKRCore_CreatecQVBinInfo);
        AddCls(VXCOM_nQVMKRCore_cQVKivoFragmentCLSID(), VXCOM_nQVMKRCore_CreatecQVKivoFragment);
    }
    uint32_t GetDirectorID() override { return 0x7E57B1C0; }
};

// Sets up a catalog over the sample's packages but leaves it unprepared. The first call that needs
// the bins, such as NumBins or GetSortedBins, makes or reads the user's package and lists the
// registered segments; GetUserBin does not prepare anything and returns null until then.
// RemoveAllBins brings the catalog back to the unprepared state, which the tests use to check what
// was really saved.
class BinCatalog : public nQVOutfitTest::CharacterServices {
protected:
    void SetUp() override {
        // Both statics outlive the single test: the process-wide director keeps using the added
        // one, and the initialiser of sChained runs once, so the director is added once however
        // many tests run.
        static cRecordDirector sDirector;
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(&sDirector), true);
        (void)sChained;
        StartServices(true);
        if (HasFatalFailure()) {
            return;
        }
        // The attribute caches live in the segment-cache segment.
        if (mSystem->GetSegmentCacheSegment() == nullptr) {
            // Opened only when the services brought no cache segment of their own. mCacheSegment
            // stays null otherwise, and TearDown then leaves the system's segment alone.
            mCacheSegment = nQVPersistTest::OpenPackage(mSample.Layout().userDataDir + "segment.cache");
            mSystem->SetSegmentCacheSegment(mCacheSegment->AsIVXPersistDBSegment());
        }
        // The game's and the user's packages, registered as the persistence system's scan registers them.
        Open(mSample.Layout().resDir + "Catalog/Bins/", "KivoBins", mBins);
        Open(mSample.Layout().userDataDir + "SavedKivos/", "SampleKivo", mSavedKivo);
        // Init does not prepare the catalog, so the tests still see the state before first use.
        // The packages above are registered by then and are found when the preparation comes.
        mBinCatalog = new cQVBinCatalog();
        ASSERT_TRUE(mBinCatalog->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mBinCatalog));
    }

    // Undoes SetUp in reverse and copes with one that stopped halfway, hence the null checks. The
    // catalog goes first, then the references to the packages.
    void TearDown() override {
        if (mBinCatalog != nullptr) {
            mBinCatalog->Shutdown();
            mFramework.RemoveSystemService(mBinCatalog);
            mBinCatalog = nullptr;
        }
        mBins = nullptr;
        mSavedKivo = nullptr;
        if (mSystem != nullptr && mCacheSegment != nullptr) {
            // The system has to let go of the cache segment while it still exists; the segment
            // itself is shut down only after the services have ended.
            mSystem->SetSegmentCacheSegment(nullptr);
        }
        nQVOutfitTest::CharacterServices::TearDown();
        if (mCacheSegment != nullptr) {
            mCacheSegment->Shutdown();
            mCacheSegment = nullptr;
        }
    }

    // The folder has to end with a slash, because the name is appended to it directly. The
    // existence check comes first, so a missing sample file is reported by its path rather than as
    // a failed segment.
    void Open(const std::string& folder, const char* name, cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        ASSERT_TRUE(std::filesystem::exists(folder + name + ".package")) << folder << name;
        ASSERT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                                   folder.c_str(), name,
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
    }

    std::string CollectionsPackage() const {
        return mSample.Layout().userDataDir + "Collections/CustomCollections.package";
    }

    // Finds one of the sample's own bins by its full key, so a user bin can never be returned.
    // GetSortedBins prepares the catalog if need be, which lets a test begin with this call. A
    // missing bin records a failure and gives null.
    cKJAutoRefCount<cIQVBinInfo> SampleBin(uint32_t instance) {
        tBinList bins;
        mBinCatalog->GetSortedBins(bins);
        for (const auto& bin : bins) {
            if (bin->GetKey() == Key(kBinType, kBinGroup, instance)) {
                return bin;
            }
        }
        ADD_FAILURE() << "no sample bin " << instance;
        return {};
    }

    // The three words the attribute cache holds for the fragment, or empty.
    std::vector<uint32_t> CachedBinKey(const Key& fragment) {
        cKJAutoRefCount<cIVXVariant> value;
        if (!mSystem->GetCachedAttribute(cQVBinCatalog::kBinKeyAttribute, fragment, value.AsPPTypeParam()) ||
            value == nullptr || value->GetCount() != 3 ||
            value->GetType() != tagKJVariant::ArrayOf(tagKJVariant::kUint32)) {
            return {};
        }
        const uint32_t* words = static_cast<const cIVXVariant&>(*value).RefUint32();
        return {words[0], words[1], words[2]};
    }

    // Lets go of the user's package as the end of a run does: the next preparation finds it anew.
    void ForgetUserPackage() {
        ASSERT_FALSE(mBinCatalog->Segments().empty());
        // A reference of its own keeps the segment alive after the catalog and the system have
        // dropped theirs, so that it can still be shut down at the end.
        cKJAutoRefCount<cIVXPersistDBSegment> user = mBinCatalog->Segments()[0];
        cKJString path;
        user->GetPath(path);
        // Makes sure that the first segment really is the user's package before it is unregistered
        // and closed.
        ASSERT_EQ(std::string(path), CollectionsPackage());
        mBinCatalog->RemoveAllBins();
        ASSERT_TRUE(mSystem->UnregisterDBSegment(user));
        user->Shutdown();
    }

    // The bin exists only in memory until AddBin saves it. An empty key leaves the choice of group
    // and instance to AddBin.
    cKJAutoRefCount<cIQVBinInfo> NewBin(const Key& key, uint32_t binType) {
        cKJAutoRefCount<cIQVBinInfo> bin(new cQVBinInfo());
        bin->SetKey(key);
        bin->SetBinType(binType);
        return bin;
    }

    cKJAutoRefCount<cVXDBSegmentPackedFile> mCacheSegment;
    cKJAutoRefCount<cIVXPersistDBSegment> mBins;
    cKJAutoRefCount<cIVXPersistDBSegment> mSavedKivo;
    cKJAutoRefCount<cQVBinCatalog> mBinCatalog;
};

TEST_F(BinCatalog, FirstUseMakesTheUserBinsAndListsTheRegisteredSegments) {
    // GetUserBin only looks the bin up, so asking for it leaves the catalog unprepared and creates
    // no file, as the next two checks confirm.
    EXPECT_EQ(mBinCatalog->GetUserBin(kBITypeClothing), nullptr) << "before the catalog prepared itself";
    EXPECT_FALSE(mBinCatalog->IsInitialised());
    EXPECT_FALSE(std::filesystem::exists(CollectionsPackage()));

    // This call prepares the catalog: it makes the eight user bins, saves them and reads the
    // sample's three.
    EXPECT_EQ(mBinCatalog->NumBins(), 11u) << "eight user bins and the sample's three";
    ASSERT_TRUE(std::filesystem::exists(CollectionsPackage()));
    // A second view of the file, apart from the catalog's own segment, so the checks below see
    // what was written to disk and not what is held in memory.
    cKJAutoRefCount<cVXDBSegmentPackedFile> written = nQVPersistTest::OpenPackage(CollectionsPackage());
    // Eight single-bit types, 0x01 to 0x80. The instance of a user bin follows from its type: type
    // 0x80 has instance 0x0FFE0080, so a later run finds the same bin under the same key.
    for (uint32_t flag = 0x01; flag <= 0x80; flag <<= 1) {
        SCOPED_TRACE(flag);
        cIQVBinInfo* bin = mBinCatalog->GetUserBin(eBITypeFlags(flag));
        ASSERT_NE(bin, nullptr);
        EXPECT_EQ(bin->GetKey(), Key(kBinType, kUserGroup, 0x0FFE0000 | flag));
        EXPECT_EQ(bin->BinType(), flag);
        EXPECT_TRUE(written->TestForRecord(bin->GetKey())) << "saved into the user's package";
    }
    written->Shutdown();
    EXPECT_EQ(mBinCatalog->GetUserBin(kBITypeCollection), nullptr) << "no user bin of the higher types";

    // The user's package first, then the segments of the registered folders.
    ASSERT_GE(mBinCatalog->Segments().size(), 3u);
    cKJString path;
    mBinCatalog->Segments()[0]->GetPath(path);
    EXPECT_EQ(std::string(path), CollectionsPackage());
    EXPECT_TRUE(mBinCatalog->IsSegmentInCatalog(mBins));
    EXPECT_TRUE(mBinCatalog->IsSegmentInCatalog(mSavedKivo));

    // Forgetting everything and preparing again finds the bins the first round saved: nothing is made twice.
    mBinCatalog->RemoveAllBins();
    EXPECT_EQ(mBinCatalog->GetUserBin(kBITypeClothing), nullptr);
    // Were the user bins made anew instead of read back, the count would come out higher than 11.
    EXPECT_EQ(mBinCatalog->NumBins(), 11u);
    EXPECT_NE(mBinCatalog->GetUserBin(kBITypeClothing), nullptr);
}

// A user's package that does not read whole is set aside under a name of its own and made again with the
// user bins; the saved character is listed in its bin whatever became of the package.
TEST_F(BinCatalog, ADamagedUserPackageIsSetAsideAndMadeAgain) {
    const std::string collections = mSample.Layout().userDataDir + "Collections";
    const Key savedCharacter(kFragmentType, 0x7F00D001, 1);
    // Each round begins with the package that the round before it left behind; in the first round
    // the NumBins call creates it.
    for (const vx::testing::tDamageCase& c : vx::testing::PackageDamages("CustomCollections.package")) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(mBinCatalog->NumBins(), 11u);
        // The catalog and the system must have let go of the package before its file is damaged,
        // or the new preparation would go on with the segment already open.
        ASSERT_NO_FATAL_FAILURE(ForgetUserPackage());
        // The folder listing and the damaged bytes are both taken before the catalog sees the
        // file. Comparing with them shows which name is new and whether the copy set aside is
        // unchanged.
        const std::vector<std::string> before = vx::testing::FolderNames(collections);
        vx::testing::DamageFile(CollectionsPackage(), c.damage, c.at);
        const std::vector<uint8_t> damaged = vx::testing::ReadFileBytes(CollectionsPackage());
        // The start's scan of the user data registers the package as it finds it.
        ASSERT_TRUE(mSystem->BuildGroupMap(cIQVPersistSystem::kDirType2));

        // Preparing again meets the damaged package here. Eleven bins mean that the user bins were
        // made anew and the sample's three are still listed.
        EXPECT_EQ(mBinCatalog->NumBins(), 11u);
        cIQVBinInfo* characters = mBinCatalog->GetUserBin(kBITypeGameKivo);
        ASSERT_NE(characters, nullptr);
        tBinList bins;
        mBinCatalog->GetSortedBins(bins, kBITypeGameKivo);
        ASSERT_EQ(bins.size(), 2u) << "the user's character bin and the game's";
        // Either place will do: the test asks only that the user's bin is one of the two.
        EXPECT_TRUE(bins[0]->GetKey() == characters->GetKey() || bins[1]->GetKey() == characters->GetKey());
        tFragmentList fragments;
        // The saved character lies in a package of its own and names its bin by key. The remade
        // bin has the same fixed key as the lost one, so the two match again.
        mBinCatalog->GetSortedFragments(characters, fragments);
        ASSERT_EQ(fragments.size(), 1u) << "the saved character";
        EXPECT_EQ(fragments[0]->GetKey(), savedCharacter);

        // The damaged copy beside the new package, which holds the user bins.
        EXPECT_EQ(vx::testing::SetAsideProblem(collections, before, c, damaged), "");
        // Opened from disk to check that the new package is whole and holds each of the eight user
        // bins.
        cKJAutoRefCount<cVXDBSegmentPackedFile> package = nQVPersistTest::OpenPackage(CollectionsPackage());
        EXPECT_TRUE(package->VerifyDatabase());
        for (uint32_t flag = 0x01; flag <= 0x80; flag <<= 1) {
            EXPECT_TRUE(package->TestForRecord(Key(kBinType, kUserGroup, 0x0FFE0000 | flag))) << flag;
        }
        package->Shutdown();
    }
}

TEST_F(BinCatalog, SortsBinsByIndexAndSelectsByType) {
    tBinList bins;
    // The second argument is a set of type flags: a bin is listed when its type is among them, 0
    // selects none, and leaving it out selects all.
    mBinCatalog->GetSortedBins(bins, kBITypeClothing);
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[0]->GetKey(), mBinCatalog->GetUserBin(kBITypeClothing)->GetKey()) << "sort index 0";
    EXPECT_EQ(bins[1]->GetKey(), Key(kBinType, kBinGroup, 2)) << "the clothing bin, sort index 1";

    mBinCatalog->GetSortedBins(bins, 0);
    EXPECT_TRUE(bins.empty());

    // All bins: the user bins (index 0, in no defined order), then sort indexes 1, 2, 3.
    mBinCatalog->GetSortedBins(bins);
    ASSERT_EQ(bins.size(), 11u);
    const std::vector<uint32_t> instances = Instances(bins);
    // Skips the eight user bins, whose order is not defined. What follows is ordered by sort index
    // and not by instance: bin 2 has index 1, bin 1 has index 2 and bin 3 has index 3.
    EXPECT_EQ(std::vector<uint32_t>(instances.begin() + 8, instances.end()),
              (std::vector<uint32_t>{2, 1, 3}));

    // Sort indexes compare as unsigned numbers.
    cKJAutoRefCount<cIQVBinInfo> high = NewBin(Key(kBinType, kBinGroup, 0x70), kBITypeClothing);
    // As a signed number this would be negative and sort before index 0. As an unsigned one it is
    // larger than the others, so the new bin has to come last.
    high->SetSortIndex(0x80000000);
    ASSERT_TRUE(mBinCatalog->AddBin(high, mBins));
    mBinCatalog->GetSortedBins(bins, kBITypeClothing);
    EXPECT_EQ(Instances(bins), (std::vector<uint32_t>{0x0FFE0080, 2, 0x70}));
}

TEST_F(BinCatalog, FragmentsOfABinInSortOrderWithTheirBinKeysCached) {
    cKJAutoRefCount<cIQVBinInfo> clothing = SampleBin(2);
    ASSERT_NE(clothing, nullptr);
    const Key first(kFragmentType, kBinGroup, 1);
    const Key second(kFragmentType, kBinGroup, 2);
    // Nothing is cached before the first listing, so the keys found further down were written by
    // it.
    EXPECT_TRUE(CachedBinKey(first).empty());

    tFragmentList fragments;
    mBinCatalog->GetSortedFragments(clothing, fragments);
    // Fragment 2 with object 17 has the lower sort index and comes first, although fragment 1
    // precedes it in key order.
    EXPECT_EQ(ObjectInstances(fragments), (std::vector<uint32_t>{17, 16}))
        << "sort index 1 before 0x80000000";
    for (const auto& fragment : fragments) {
        EXPECT_EQ(fragment->ObjectKey().type, kSkinType);
        EXPECT_EQ(fragment->ObjectKey().group, kSkins);
    }
    const std::vector<uint32_t> clothingKey{kBinType, kBinGroup, 2};
    // To tell whether a fragment belongs to the bin its key must be known, so the first listing
    // loads the fragments and notes the bin key of each, whether it matches or not.
    EXPECT_EQ(CachedBinKey(first), clothingKey);
    EXPECT_EQ(CachedBinKey(second), clothingKey);
    // The saved character's fragment was loaded once and noted under its own bin.
    EXPECT_EQ(CachedBinKey(Key(kFragmentType, 0x7F00D001, 1)),
              (std::vector<uint32_t>{kBinType, kUserGroup, 0x0FFE0001}));

    // The cached keys answer the next call alike.
    mBinCatalog->GetSortedFragments(clothing, fragments);
    EXPECT_EQ(ObjectInstances(fragments), (std::vector<uint32_t>{17, 16}));

    // Without a bin every fragment is listed, in segment and key order.
    mBinCatalog->GetFragments(&fragments, nullptr);
    // The two clothing fragments of the game's package and the saved character's.
    EXPECT_EQ(fragments.size(), 3u);
    // A null list has nowhere to put a result; the call only has to return.
    mBinCatalog->GetFragments(nullptr, clothing);

    // Another bin has none of them.
    mBinCatalog->GetSortedFragments(SampleBin(1), fragments);
    // The list still held three fragments before this call, so an empty one shows that the old
    // content is dropped and not added to.
    EXPECT_TRUE(fragments.empty());
}

TEST_F(BinCatalog, ACachedBinKeyOfAnotherKindIsWrittenAgain) {
    cKJAutoRefCount<cIQVBinInfo> clothing = SampleBin(2);
    ASSERT_NE(clothing, nullptr);
    const Key first(kFragmentType, kBinGroup, 1);
    const Key second(kFragmentType, kBinGroup, 2);
    const uint32_t twoWords[] = {kBinType, kBinGroup};
    cKJVariant shortArray;
    shortArray.RefUint32(twoWords, 2);
    // Two malformed entries: a single number in place of an array, and an array of two words in
    // place of three. Neither may be taken for a bin key, so both fragments have to be loaded and
    // their entries replaced.
    ASSERT_TRUE(mSystem->SetCachedAttribute(cQVBinCatalog::kBinKeyAttribute, first, cKJVariant(uint32_t(5))));
    ASSERT_TRUE(mSystem->SetCachedAttribute(cQVBinCatalog::kBinKeyAttribute, second, shortArray));

    tFragmentList fragments;
    mBinCatalog->GetSortedFragments(clothing, fragments);
    EXPECT_EQ(ObjectInstances(fragments), (std::vector<uint32_t>{17, 16}));
    EXPECT_EQ(CachedBinKey(first), (std::vector<uint32_t>{kBinType, kBinGroup, 2}));
    EXPECT_EQ(CachedBinKey(second), (std::vector<uint32_t>{kBinType, kBinGroup, 2}));

    // A well-formed cached key decides without loading: one naming another bin keeps the fragment out.
    const uint32_t elsewhere[] = {kBinType, kBinGroup, 3};
    cKJVariant other;
    other.RefUint32(elsewhere, 3);
    // The fragment's own record still names bin 2. That its object 16 disappears from the list
    // shows that the cached key alone was consulted.
    ASSERT_TRUE(mSystem->SetCachedAttribute(cQVBinCatalog::kBinKeyAttribute, first, other));
    mBinCatalog->GetSortedFragments(clothing, fragments);
    // Only object 17 is left, whose cached key still names the clothing bin.
    EXPECT_EQ(ObjectInstances(fragments), (std::vector<uint32_t>{17}));
}

TEST_F(BinCatalog, AddBinGivesTheDefaultGroupAndAnUnusedInstance) {
    const uint32_t before = mBinCatalog->NumBins();
    cKJAutoRefCount<cIQVBinInfo> first = NewBin(Key(), kBITypeCollection);
    // A type that is not that of bins: AddBin has to replace it, as the type check in the loop
    // shows. The group and the instance are left at 0 for AddBin to fill in.
    cKJAutoRefCount<cIQVBinInfo> second = NewBin(Key(0x1234, 0, 0), kBITypeCollection);
    ASSERT_TRUE(mBinCatalog->AddBin(first, nullptr));
    ASSERT_TRUE(mBinCatalog->AddBin(second, nullptr));
    for (const auto& bin : {first, second}) {
        EXPECT_EQ(bin->GetType(), kBinType);
        EXPECT_EQ(bin->GetGroup(), kDefaultBinGroup);
        EXPECT_NE(bin->GetInstance(), 0u);
        EXPECT_GT(bin->GetInstance(), 3u) << "the sample bins' instances are taken";
    }
    // The two bins are added straight after one another, so the instances must differ even when no
    // time has passed between them.
    EXPECT_NE(first->GetInstance(), second->GetInstance());
    EXPECT_EQ(mBinCatalog->NumBins(), before + 2);
    // With no segment holding the new key, the catalog's first segment (the user's package) takes it.
    EXPECT_TRUE(mBinCatalog->Segments()[0]->TestForRecord(first->GetKey()));
    // Adding a bin also writes a key list, under the same group and instance but with a type of
    // its own.
    EXPECT_TRUE(
        mBinCatalog->Segments()[0]->TestForRecord(Key(kKeyListType, kDefaultBinGroup, first->GetInstance())));

    // Saved bins are found again by a fresh parse.
    mBinCatalog->RemoveAllBins();
    // The bins in memory are gone after RemoveAllBins, so this count can only come from the saved
    // records.
    EXPECT_EQ(mBinCatalog->NumBins(), before + 2);
    EXPECT_TRUE(mBinCatalog->SaveAllBins(nullptr));

    EXPECT_FALSE(mBinCatalog->AddBin(nullptr, nullptr));
}

TEST_F(BinCatalog, TheFirstNewBinTakesTheIdThatPreparingLeftUntaken) {
    vx::testing::ClockedCOM com;
    // The program's start prepares the catalog; at most one id a second is given, so it takes none.
    EXPECT_EQ(com.IdsTakenBy([&] { mBinCatalog->NumBins(); }), 0u);
    cKJAutoRefCount<cIQVBinInfo> first = NewBin(Key(), kBITypeCollection);
    cKJAutoRefCount<cIQVBinInfo> second = NewBin(Key(), kBITypeCollection);
    cKJAutoRefCount<cIQVBinInfo> named = NewBin(Key(kBinType, kBinGroup, 0x00ABC123), kBITypeCollection);
    // ASSERT_TRUE returns from the function it stands in, so here it would leave only the lambda,
    // which has to return void for that.
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mBinCatalog->AddBin(first, nullptr)); }), 1u);
    // The first bin took the id, and the second counts one on from it without asking for another.
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mBinCatalog->AddBin(second, nullptr)); }), 0u);
    // This bin brings its own instance, so no id is needed and AddBin leaves the key as it is.
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mBinCatalog->AddBin(named, nullptr)); }), 0u);
    EXPECT_EQ(second->GetInstance(), first->GetInstance() + 1) << "counted on from the id";
    EXPECT_EQ(named->GetInstance(), 0x00ABC123u);

    // Prepared again, the catalog counts its next new bin from a fresh id.
    mBinCatalog->RemoveAllBins();
    cKJAutoRefCount<cIQVBinInfo> third = NewBin(Key(), kBITypeCollection);
    EXPECT_EQ(com.IdsTakenBy([&] { mBinCatalog->NumBins(); }), 0u);
    // RemoveAllBins also forgets where the counting stood, so the next new bin takes an id again.
    // Its instance must not meet those of the two bins saved before.
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mBinCatalog->AddBin(third, nullptr)); }), 1u);
    for (const auto& bin : {first, second}) {
        EXPECT_NE(third->GetInstance(), bin->GetInstance());
    }
}

TEST_F(BinCatalog, DeletingABinRemovesItsKeyListUnlessKeptOrInUse) {
    cIVXPersistDBSegment* user = nullptr;
    // Prepares the catalog; before that there is no first segment to take below.
    ASSERT_NE(mBinCatalog->NumBins(), 0u);
    user = mBinCatalog->Segments()[0];
    struct Case {
        const char* name;
        uint32_t instance;
        bool fragmentBeside;
        bool keyListStays;
    } cases[] = {
        {"an ordinary bin", 0x5000, false, false},
        {"instance 0x486D", 0x486D, false, true},
        {"a fragment shares the key list", 0x5001, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Key key(kBinType, 0x7E570001, c.instance);
        // The key list is found from the bin's group and instance alone. A fragment with the same
        // two words therefore has the same key list, and deleting the bin must not take it away
        // from the fragment.
        const Key keyList(kKeyListType, key.group, key.instance);
        cKJAutoRefCount<cIQVBinInfo> bin = NewBin(key, kBITypeCollection);
        ASSERT_TRUE(mBinCatalog->AddBin(bin, user));
        if (c.fragmentBeside) {
            cKJAutoRefCount<cIQVKivoFragment> fragment(new cQVKivoFragment());
            // Same group and instance as the bin, with only the type differing: this is what makes
            // the two share one key list.
            fragment->SetKey(Key(kFragmentType, key.group, key.instance));
            fragment->SetBinKey(key);
            ASSERT_TRUE(mBinCatalog->AddFragment(fragment, user));
        }
        ASSERT_TRUE(user->TestForRecord(keyList));
        const uint32_t bins = mBinCatalog->NumBins();

        // The result is about the bin's own record, so it is true even in the cases where the key
        // list stays.
        EXPECT_TRUE(mBinCatalog->DeleteBin(bin)) << "the record deletion's result";
        EXPECT_FALSE(user->TestForRecord(key));
        // The list goes with an ordinary bin. It stays for instance 0x486D and while the fragment
        // beside the bin still needs it.
        EXPECT_EQ(user->TestForRecord(keyList), c.keyListStays);
        EXPECT_EQ(mBinCatalog->NumBins(), bins - 1);
        // The removal again, now that the record is gone.
        EXPECT_EQ(RemoveAssociatedQVResKeyList(key, user), c.keyListStays ? false : true);
    }
    // Without a segment there is nothing to remove from, and the call answers false.
    EXPECT_FALSE(RemoveAssociatedQVResKeyList(Key(kBinType, 1, 2), nullptr));

    // A bin that no segment holds cannot be deleted.
    cKJAutoRefCount<cIQVBinInfo> homeless = NewBin(Key(kBinType, 0x7E570002, 9), kBITypeCollection);
    // The bin was never added, so the search for a segment holding its key finds none.
    EXPECT_FALSE(mBinCatalog->DeleteBin(homeless));

    // A deleted user bin is no longer the bin of its type; the other user bins stay.
    cKJAutoRefCount<cIQVBinInfo> clothing = mBinCatalog->GetUserBin(kBITypeClothing);
    ASSERT_NE(clothing, nullptr);
    EXPECT_TRUE(mBinCatalog->DeleteBin(clothing));
    // Deleting has to clear the place of this type as well as the record, or GetUserBin would go
    // on handing out a bin that is no longer saved.
    EXPECT_EQ(mBinCatalog->GetUserBin(kBITypeClothing), nullptr);
    EXPECT_NE(mBinCatalog->GetUserBin(kBITypeGameHead), nullptr);
}

TEST_F(BinCatalog, FragmentsAreAddedIntoTheirBinsGroupAndDeleted) {
    cIQVBinInfo* userClothing = mBinCatalog->GetUserBin(kBITypeClothing);
    // The catalog is not prepared yet, so the bin has to be asked for again after NumBins.
    ASSERT_EQ(userClothing, nullptr);
    ASSERT_NE(mBinCatalog->NumBins(), 0u);
    userClothing = mBinCatalog->GetUserBin(kBITypeClothing);
    ASSERT_NE(userClothing, nullptr);

    cKJAutoRefCount<cIQVKivoFragment> fragment(new cQVKivoFragment());
    // Only the bin key and the object key are set. AddFragment fills in the fragment's own key:
    // the type is fixed, the group is taken from the bin key and the instance is a new one.
    fragment->SetBinKey(userClothing->GetKey());
    fragment->SetObjectKey(Key(kSkinType, kSkins, 18));
    ASSERT_TRUE(mBinCatalog->AddFragment(fragment, nullptr));
    EXPECT_EQ(fragment->GetType(), kFragmentType);
    EXPECT_EQ(fragment->GetGroup(), kUserGroup) << "the group of its bin";
    EXPECT_NE(fragment->GetInstance(), 0u);

    tFragmentList fragments;
    mBinCatalog->GetSortedFragments(userClothing, fragments);
    EXPECT_EQ(ObjectInstances(fragments), std::vector<uint32_t>{18});

    // Saving it again under its key replaces the record.
    fragment->SetSortIndex(7);
    ASSERT_TRUE(mBinCatalog->AddFragment(fragment, nullptr));
    mBinCatalog->GetSortedFragments(userClothing, fragments);
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0]->SortIndex(), 7u);

    // The record is found by the fragment's key and removed from the segment that holds it. A
    // second attempt finds no such segment and returns false, without any other effect to clean
    // up.
    EXPECT_TRUE(mBinCatalog->DeleteFragment(fragment));
    mBinCatalog->GetSortedFragments(userClothing, fragments);
    EXPECT_TRUE(fragments.empty());
    EXPECT_FALSE(mBinCatalog->DeleteFragment(fragment)) << "no segment holds it any more";
}

// Uses a bare catalog, neither initialised nor added to a framework. The interface and service ids
// have to be answered without any services running, and both views must lead to the same object.
TEST(BinCatalogIdentity, AnswersItsInterfaceAndServiceIds) {
    cKJAutoRefCount<cQVBinCatalog> catalog(new cQVBinCatalog());
    EXPECT_EQ(catalog->GetServiceID(), 0x0C4F252Fu);
    EXPECT_EQ(catalog->GetServicePriority(), -3000000);
    EXPECT_EQ(catalog->GetServiceTickPriority(), -3000000);
    cKJAutoRefCount<cIQVBinCatalog> view;
    ASSERT_TRUE(catalog->QueryInterface(0x2C4F2954, view.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cIQVBinCatalog*>(view), static_cast<cIQVBinCatalog*>(catalog));
    cKJAutoRefCount<cIVXSystemService> service;
    EXPECT_TRUE(catalog->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(VXCOM_nQVMKRCore_cQVBinCatalogCLSID(), 0x2C4F295Bu);
    // Without a persistence system the segment operations still answer.
    EXPECT_FALSE(catalog->AddSegment(nullptr));
    EXPECT_FALSE(catalog->RemoveSegment(nullptr));
}

} // namespace
