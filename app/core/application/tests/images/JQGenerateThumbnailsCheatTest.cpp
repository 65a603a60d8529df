// The thumbnail cheat on the sample game: the package it writes into, the requests each generator makes
// from the bins of the catalog, the forced collections between them (seen through the resource manager),
// and the message that starts a run and may quit.

#include "app/core/application/JQGenerateThumbnailsCheat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/application/tests/images/JQImageGenTestSupport.h"
#include "cmdparser/VXCommandParserArguments.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJMessage2Standard.h"
#include "testing/VXWinMgrStandIn.h"
#include "text/KJString.h"

namespace {

using namespace nJQImageGenTest;
using nPendra::cGenerateThumbnailsCheat;

// What the run did, in order: 'I' an image asked for, 'G' a forced collection.
std::string gEvents;

// Logs each forced collection in gEvents and then lets the real persistence system do it, so
// resources without a reference can still be dropped while a test runs.
class cCollectingPersistence : public cQVPersistSystem {
public:
    bool ForceGarbageCollection() override {
        gEvents += 'G';
        return cQVPersistSystem::ForceGarbageCollection();
    }
};

// The UI controller as the cheat reaches it: the requests recorded, and the bins' fragments from the
// test's table or else from a real cache.
class cRecordingController : public cKJUnknown, public nPendra::testing::UIControllerStandInBase {
public:
    // The controller interface is answered here because it comes from the second base: the
    // static_cast moves the pointer to that part of the object. The caller receives a reference of
    // its own, hence the AddRef.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == nPendra::cIJQUIController::kIID) {
            *out = static_cast<nPendra::cIJQUIController*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    // Both bases declare the reference counting methods. Sending them to cKJUnknown gives the
    // object one count, whichever interface it is held through.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    // The call is logged before anything can fail, so a refused image still counts as asked for.
    // With forward unset the result is false and *out is null, which means the run has to carry on
    // after failed images for the request lists to be complete. When forwarding, the cache gets
    // false for the flag whatever the caller passed.
    bool GetImage(cJQImageGenData& request, bool, cIVXBuffer** out, uint32_t group) override {
        gEvents += 'I';
        requests.push_back(request);
        groups.push_back(group);
        *out = nullptr;
        return forward && cache.GetImage(request, false, out, group);
    }
    nPendra::tFragmentList GetBinFragments(const cVXPersistResourceKey& bin) override {
        // find is used rather than operator[], which would insert an empty list and hide the
        // cache's fragments for that bin from then on.
        auto found = fragments.find(bin);
        return found != fragments.end() ? found->second : cache.GetBinFragments(bin);
    }
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData*) override {}
    void UpdatePreviewKivo(int32_t, bool, bool) override {}
    void UpdateIndicators() override {}
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return nullptr; }
    void SetLookatTarget(uint32_t, uint32_t, uint32_t) override {}
    void SetLightingState(bool) override {}

    // Filled together with groups: the same index in both describes one call of GetImage. A test
    // that runs the cheat more than once clears requests between runs.
    std::vector<cJQImageGenData> requests;
    std::vector<uint32_t> groups;
    std::map<cVXPersistResourceKey, nPendra::tFragmentList, nPendra::cImageGenKeyLess> fragments;
    nPendra::cJQImageGenCache cache;
    // Whether GetImage goes on to the cache (it renders) or only records.
    bool forward = false;
};

// The main window: the controller, as the application's window manager holds it.
class cMainWindow : public cKJUnknown, public vx::testing::WinStandIn {
public:
    // A query for the controller is passed on, so the reference it adds is counted on the
    // controller and not on the window.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == nPendra::cIJQUIController::kIID) {
            return controller->QueryInterface(iid, out);
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    cKJAutoRefCount<cRecordingController> controller{new cRecordingController()};
};

class cMainWindowManager : public vx::testing::WinMgrStandIn {
public:
    cIVXWin* GetMainWindow() override { return main; }
    cKJAutoRefCount<cMainWindow> main{new cMainWindow()};
};

// Builds on the sample game of ImageGen and puts a window manager in the framework, through which
// the cheat reaches the recording controller. Requests are read from Controller(), and their order
// against the collections from gEvents.
class GenerateThumbnails : public ImageGen {
protected:
    // Replaces the fixture's persistence system with the logging one, so that 'G' events appear in
    // gEvents.
    cQVPersistSystem* NewPersistence() override { return new cCollectingPersistence(); }
    void SetUp() override {
        ImageGen::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before its framework is used.
        if (HasFatalFailure()) {
            return;
        }
        mWindows = new cMainWindowManager();
        ASSERT_TRUE(mFramework.AddSystemService(mWindows));
        // Done after the window manager is added, so that a service lookup cached earlier is not
        // used in its place.
        KJ::ResetServiceCaches();
        // gEvents is global and outlives each test, so whatever an earlier test or the setup
        // logged is dropped here.
        gEvents.clear();
        mCheat = new cGenerateThumbnailsCheat();
    }
    // The cheat and the held entries are released before the base takes down the systems they came
    // from. mWindows is null when SetUp stopped early, and then there is no service to remove.
    void TearDown() override {
        mCheat = nullptr;
        mHeld.clear();
        if (mWindows != nullptr) {
            mFramework.RemoveSystemService(mWindows);
            mWindows = nullptr;
            KJ::ResetServiceCaches();
            KRN::ResetCursorsForTesting();
        }
        ImageGen::TearDown();
    }
    cRecordingController& Controller() { return *mWindows->main->controller; }
    // Returns copies in the order in which the requests were made, which the tests compare index
    // by index.
    std::vector<cJQImageGenData> RequestsOfKind(uint8_t kind) {
        std::vector<cJQImageGenData> found;
        for (const cJQImageGenData& request : Controller().requests) {
            if (request.imageKind == kind) {
                found.push_back(request);
            }
        }
        return found;
    }
    // A bin of the type in the user's extras package, listing the objects' keys.
    void AddBin(uint32_t binType, const std::vector<cVXPersistResourceKey>& objects) {
        cKJAutoRefCount<nQVMKRCore::cQVBinInfo> bin(new nQVMKRCore::cQVBinInfo());
        bin->SetBinType(binType);
        // The table grows by one with each bin, so the first bin gets index 100, the next 101, and
        // their order follows the order of the AddBin calls.
        bin->SetSortIndex(100 + static_cast<uint32_t>(Controller().fragments.size()));
        ASSERT_TRUE(mBinCatalog->AddBin(bin, mExtras));
        // operator[] creates the entry even when no objects are given, so such a bin has an empty
        // list and does not fall back to the cache.
        nPendra::tFragmentList& list = Controller().fragments[bin->GetKey()];
        for (const cVXPersistResourceKey& key : objects) {
            cKJAutoRefCount<nQVMKRCore::cQVKivoFragment> fragment(new nQVMKRCore::cQVKivoFragment());
            fragment->SetObjectKey(key);
            list.emplace_back(fragment);
        }
    }
    // A skin entry kept by the resource manager under a key of its own.
    cVXPersistResourceKey AddClothing(uint32_t number) {
        const cVXPersistResourceKey key(nQVMKRCore::kSkinResourceType, 0x7E5C0000, number);
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry(new nQVMKRCore::cQVSkinEntry());
        entry->SetKey(key);
        entry->SetAge(8);
        entry->SetGender(1);
        entry->SetOutfit(4);
        entry->SetCategory(1);
        EXPECT_TRUE(Manager()->RegisterResource(key, entry));
        // Held, so that the collections between the requests cannot drop them.
        mHeld.emplace_back(entry);
        return key;
    }
    void Run(const char* line) {
        nVXCommandParser::cArguments arguments;
        arguments.SplitIntoArguments(line, true, false);
        mCheat->Execute(&arguments);
    }
    // The package's segment, made when missing.
    cKJAutoRefCount<cIQVPersistDBSegment> Package(const char* name) {
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
        EXPECT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIQVPersistDBSegment::kIID, segment.AsPPVoidParam(), 1, mSample.Layout().userDataDir.c_str(),
            name, cIQVPersistSystem::kSegmentTypePackage, true));
        return segment;
    }
    static cVXPersistResourceKey Marker(cIQVPersistDBSegment* segment) {
        return cVXPersistResourceKey(0x43494745, segment->GetDefaultGroupId(), 1, 0);
    }
    // Package creates a missing segment, so asking about a package that was never written gives an
    // empty one and the answer false.
    bool HasMarker(const char* name) {
        cKJAutoRefCount<cIQVPersistDBSegment> segment = Package(name);
        return segment->AsIVXPersistDBSegment()->TestForRecord(Marker(segment));
    }
    void ClearMarker(const char* name) {
        cKJAutoRefCount<cIQVPersistDBSegment> segment = Package(name);
        segment->AsIVXPersistDBSegment()->DeleteRecord(Marker(segment));
    }

    cKJAutoRefCount<cMainWindowManager> mWindows;
    cKJAutoRefCount<cGenerateThumbnailsCheat> mCheat;
    std::vector<cKJAutoRefCount<nQVMKRCore::cQVSkinEntry>> mHeld;
};

// The marker record shows which package a run wrote into. Each case checks the other package too,
// so a run that wrote to both would fail.
TEST_F(GenerateThumbnails, OneArgumentNamesThePackageAndAnyOtherCountGivesCigen) {
    struct Case {
        const char* line;
        const char* written;
        const char* untouched;
    };
    const std::vector<Case> cases = {
        {"genThumbnails", "cigen", "mine"},
        {"genThumbnails mine", "mine", "cigen"},
        {"genThumbnails mine other", "cigen", "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The packages last from one case to the next. Without this the third case would still
        // find the marker that the second one left in "mine".
        ClearMarker("cigen");
        ClearMarker("mine");
        Controller().requests.clear();
        Run(c.line);
        EXPECT_TRUE(HasMarker(c.written));
        EXPECT_FALSE(HasMarker(c.untouched));
        EXPECT_FALSE(Controller().requests.empty()) << "the sample's clothing bin";
    }
    EXPECT_STREQ(mCheat->Name(), "genThumbnails");
    EXPECT_STREQ(mCheat->Description(), "generate thumbnails");
    // A name that is not a plain file name runs nothing.
    Controller().requests.clear();
    Run("genThumbnails ../outside");
    EXPECT_TRUE(Controller().requests.empty());
}

TEST_F(GenerateThumbnails, ClothingIsAskedOncePerItemWithTheCameraOfItsPart) {
    // Skin 16 (a top) is listed in the sample's clothing bin and in one of the test's.
    AddBin(128, {nJQCharacterTest::Skin(16)});
    // This test needs real images, so requests go on to the cache. It is loaded before the run,
    // because the entries the run adds are read back from it below.
    Controller().forward = true;
    Controller().cache.LoadImageGenCache();
    Run("genThumbnails");
    // The cache rendered and stored each item under the package's group.
    const uint32_t group = Package("cigen")->GetDefaultGroupId();
    for (uint32_t instance : {16u, 17u}) {
        SCOPED_TRACE(instance);
        const auto& entries = Controller().cache.Entries().at(nJQCharacterTest::Skin(instance));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].imageKey.group, group);
        EXPECT_TRUE(Manager()->TestForKey(entries[0].imageKey));
    }
    const std::vector<cJQImageGenData> clothing = RequestsOfKind(1);
    // Two requests for three listings: 16 appears in both bins and 17 in one, so the second
    // listing of 16 must add nothing.
    ASSERT_EQ(clothing.size(), 2u);
    struct Expected {
        uint32_t instance;
        uint8_t camera;
        uint8_t part;
    };
    // In the bin's sort order: 17 has the lower sort index.
    const Expected expected[] = {{17, 1, 16}, {16, 0, 4}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clothing[i].itemKey.instance, expected[i].instance);
        EXPECT_EQ(clothing[i].cameraSetting, expected[i].camera);
        EXPECT_EQ(clothing[i].outfitPart, expected[i].part);
        EXPECT_EQ(clothing[i].width, 256u);
        EXPECT_EQ(clothing[i].height, 256u);
        // 0x3E is 2 + 4 + 8 + 16 + 32, five age bits in a single request. Clothing is not split by
        // age, unlike the accessories below.
        EXPECT_EQ(clothing[i].age, 0x3E);
        EXPECT_EQ(clothing[i].categoryFlags, 1u);
    }
    // The sample's cosmetics bin: make-up (sub-type 1) and glasses (sub-type 5), one request per age
    // and gender bit pair of each entry.
    const std::vector<cJQImageGenData> accessories = RequestsOfKind(2);
    ASSERT_EQ(accessories.size(), 5u);
    for (const cJQImageGenData& request : accessories) {
        SCOPED_TRACE(request.itemKey.instance);
        EXPECT_EQ(request.cameraSetting, request.itemKey.instance <= 62 ? 11 : 17);
        EXPECT_EQ(request.skinToneId, IdOf("b9a94827-7544-450c-a8f4-6f643ae89a71"));
    }
}

// Gender 3 is the bits 1 and 2, and age 8 is a single bit, so one archetype gives 1 x 2 x 6 = 12
// requests.
TEST_F(GenerateThumbnails, AnArchetypeOfAdultsOfBothGendersGivesSixCamerasPerGender) {
    const cVXPersistResourceKey key(nQVMKRCore::kFaceArchetypeResourceType, 0x7E5C0000, 1);
    cKJAutoRefCount<nQVMKRCore::cQVFaceArchetypeEntry> archetype(new nQVMKRCore::cQVFaceArchetypeEntry());
    archetype->SetKey(key);
    archetype->SetAge(8);
    archetype->SetGender(3);
    ASSERT_TRUE(Manager()->RegisterResource(key, archetype));
    AddBin(0x20, {key});
    Run("genThumbnails");
    const std::vector<cJQImageGenData> faces = RequestsOfKind(3);
    ASSERT_EQ(faces.size(), 12u);
    const uint8_t cameras[] = {11, 9, 17, 13, 12, 8};
    for (size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        // The six cameras repeat in the same order for each gender. For i = 7 the camera is
        // cameras[1], which is 9, and the gender is 2.
        EXPECT_EQ(faces[i].cameraSetting, cameras[i % 6]);
        EXPECT_EQ(faces[i].gender, i < 6 ? 1 : 2);
        EXPECT_EQ(faces[i].age, 8);
    }
}

// The 58 entries made here and the sample's two give 60 clothing images. Collections fall before
// the 26th and the 51st, and one more follows the last ten.
TEST_F(GenerateThumbnails, CollectionsComeBeforeThe26thAndEvery25thImageAndAfterEachGenerator) {
    std::vector<cVXPersistResourceKey> items;
    for (uint32_t number = 1; number <= 58; ++number) {
        items.push_back(AddClothing(number));
    }
    AddBin(128, items);
    // Drops anything logged while the entries were registered, since the comparison below starts
    // at the first character.
    gEvents.clear();
    Run("genThumbnails");
    ASSERT_EQ(RequestsOfKind(1).size(), 60u);
    // Five accessory images follow, then three collections in a row: one ends the accessories, and
    // the other two come from generators that asked for no image but still collect at their end.
    const std::string clothing =
        std::string(25, 'I') + "G" + std::string(25, 'I') + "G" + std::string(10, 'I') + "G";
    EXPECT_EQ(gEvents.substr(0, clothing.size()), clothing);
    // The accessories start their own count.
    EXPECT_EQ(gEvents.substr(clothing.size()), std::string(5, 'I') + "GGG");
}

TEST(GenerateThumbnailsMessage, TheMessageQuitsOnlyWhenItsFirstDataWordIsSet) {
    // Keeps the exit codes, so a test can tell no quit from a quit with code 0.
    class cQuitRecorder : public vx::testing::FakeFrameWork {
    public:
        void Quit(int32_t code) override { quits.push_back(code); }
        std::vector<int32_t> quits;
    };
    cQuitRecorder framework;
    cIVXFrameWork* previous = KJGetFramework();
    // The framework is a global pointer to an object on this test's stack. The checks up to the
    // restore are EXPECTs, which do not return early and so cannot leave the pointer dangling.
    KJSetFramework(&framework);
    struct Case {
        const char* name;
        bool data;
        uintptr_t word;
        uint32_t type;
        bool handled;
        std::vector<int32_t> quits;
    };
    // A word of 0 and a word never set are separate cases with the same result. The last case sets
    // the word but changes the type by one, so neither the answer nor the quit may depend on the
    // word alone.
    const std::vector<Case> cases = {
        {"data word 1", true, 1, 0x4D7D10DB, true, {0}},
        {"data word 0", true, 0, 0x4D7D10DB, true, {}},
        {"no data word", false, 0, 0x4D7D10DB, true, {}},
        {"another type", true, 1, 0x4D7D10DC, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framework.quits.clear();
        cKJAutoRefCount<cGenerateThumbnailsCheat> cheat(new cGenerateThumbnailsCheat());
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(c.type);
        cKJAutoRefCount<cKJString> name(new cKJString("cigen"));
        message->SetString(name);
        if (c.data) {
            message->SetData1(c.word);
        }
        // The return value says that the message type was recognised, not that thumbnails were
        // made: it is true even though the run stops early, and the quit still follows.
        EXPECT_EQ(cheat->DoMessage(message), c.handled);
        EXPECT_EQ(framework.quits, c.quits) << "there is no persistence system: the run stops early";
    }
    KJSetFramework(previous);
}

TEST(GenerateThumbnailsMessage, AnswersTheMessageTargetInterfaceOnly) {
    cKJAutoRefCount<cGenerateThumbnailsCheat> cheat(new cGenerateThumbnailsCheat());
    void* out = nullptr;
    // Each successful query adds a reference, which the Release after it gives back. The object
    // has several bases, so the pointer is compared with the one the cast gives.
    ASSERT_TRUE(cheat->QueryInterface(cIVXMessageTarget2::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXMessageTarget2*>(cheat.operator->()));
    cheat->Release();
    ASSERT_TRUE(cheat->QueryInterface(1, &out));
    cheat->Release();
    // The cheat can be executed as a command, yet it does not hand out the command interface
    // through a query.
    EXPECT_FALSE(cheat->QueryInterface(nVXCommandParser::cICommand::kIID, &out));
    // A null out pointer is refused even for id 1, which was answered just above.
    EXPECT_FALSE(cheat->QueryInterface(1, nullptr));
}

} // namespace
