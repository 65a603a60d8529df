// Saving the character: the package of a new character and of an edited one, its bin entry, the thumbnail
// and the return to the bin screen, and the saves that cannot finish, over the sample installation with the
// real persistence system, catalogs, content registry and face system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/internal/JQEditorSaveNames.h"
#include "app/editor/tests/JQEditorCharacters.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/screens/JQTextMessageDialog.h"
#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataFactory.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVString.h"
#include "family/persist/QVPersistResKeyList.h"
#include "files/KJHash.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTestFiles.h"
#include "text/KJString.h"

namespace nJQEditorTest {
namespace {

using Key = cVXPersistResourceKey;
using nQVMKRCore::cIQVBinInfo;
using nQVMKRCore::cIQVKivoFragment;
using nQVMKRCore::cIQVKivoOutfitData;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Save() clicks this button. The click only posts a message, so nothing is written until
// TickMessages() delivers it.
constexpr uint32_t kSaveButton = 0x4C00;
constexpr uint32_t kKeyListType = 0xAC506764;
// Together with kKeyListType this addresses the list of user-made parts: a save writes it as
// Key(kKeyListType, group, kKeyListInstance, 0). A list of the same type under another instance,
// such as 2, must be left alone by a save.
constexpr uint32_t kKeyListInstance = 0x43464B4B;
constexpr uint32_t kBinType = 0x6C4F359D;
constexpr uint32_t kSkinEntryType = 0xEBCF3E27;
constexpr uint32_t kFacialDataType = 0xCCCEF852;
// The types a save into an existing package may remove or rewrite in its own group.
// kFacialDataType and kSkinEntryType are among them, so a new face type has to be added here
// before the edited-character test tolerates its removal.
constexpr uint32_t kFaceTypes[] = {0x49596978, 0x7BA3838C, 0xAC4F8687, 0xCCCEF852,
                                   0xE519C933, 0xEBCF3E27, 0xFC6EB1F7};
// The hash of this id's text begins the name of each saved package. Changing the id means changing
// kCreatorPrefix as well, and the hash and file-name pattern written out in the tests.
const cQVLID kCreator(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
// CRC-32/MPEG-2 of the creator id's text "12345678-9abc-def0-0fed-cba987654321".
constexpr const char* kCreatorPrefix = "3d835379_";
// The setting of a test run anew naming the user data its program starts on.
constexpr const char* kUserDataSetting = "EditorUserData";

using tBins = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                            nQVMKRCore::cQVBinCatalog::kServiceID>;
using tSkins = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                             nQVMKRCore::cQVSkinCatalog::kServiceID>;

// The facial data the face writer saves, creatable by class id and readable through the persistence system
// as the application's start-up leaves them.
class cFacialDataDirector final : public cKJCOMDllDirector {
public:
    cFacialDataDirector() { AddCls(nQVMKRCore::cQVFacialData::kCLSID, VXCOM_nQVMKRCore_CreatecQVFacialData); }
    uint32_t GetDirectorID() override { return 0x7E5C0E12; }
};

// Makes facial data usable in two steps with different lifetimes: the class director is chained
// once per process, while the object factory is registered once for each program, because it is
// bound to that program's face system.
void StartFacialData(EditorProgram& program) {
    // The initialiser of a function-level static runs a single time, so calls from later tests do
    // not chain a second director for the same class.
    static const bool sChained = [] {
        KJGetCOMDllDirector()->AddDirector(new cFacialDataDirector());
        return true;
    }();
    (void)sChained;
    static EditorProgram* sRegistered = nullptr;
    // The fixture calls this for each test. When the program is the one already served, its
    // persistence system has the factory and a second registration is skipped.
    if (sRegistered == &program) {
        return;
    }
    sRegistered = &program;
    nQVMKRCore::cQVMKRFaceSystem* faces = program.Faces();
    // The lambda keeps a plain pointer to this program's face system and owns nothing, so the
    // factory is of use only while that program lives.
    cKJAutoRefCount<nQVMKRCore::cQVFacialDataFactory> factory(
        new nQVMKRCore::cQVFacialDataFactory([faces]() -> nQVMKRCore::cQVFaceMeshSource* { return faces; }));
    QV::PersistSystem()->AsIVXPersistResourceManager()->RegisterObjectFactory(
        nQVMKRCore::cQVFacialDataFactory::kFactoryID, nQVMKRCore::cQVFacialData::kType, factory);
}

// The type alone is tested. Whether a save may touch a record also depends on its group, which the
// caller compares itself.
bool IsFaceType(uint32_t type) {
    return std::find(std::begin(kFaceTypes), std::end(kFaceTypes), type) != std::end(kFaceTypes);
}

// The keys of a package file read from the disk, sorted.
std::vector<Key> KeysOnDisk(const std::string& path) {
    // A separate packed-file object is opened on the path instead of asking the registered
    // segment, so the keys come from what was really written. A file that cannot be opened gives
    // an empty list, which the caller's size check turns into a failure.
    cKJAutoRefCount<cVXDBSegmentPackedFile> file(new cVXDBSegmentPackedFile());
    file->Init();
    file->SetPath(cKJString(path.c_str()));
    std::vector<Key> keys;
    if (!file->Open(true, false)) {
        return keys;
    }
    cVXPersistResourceKeyList list;
    file->AsIVXPersistDBSegment()->GetResourceKeyList(&list, nullptr);
    // The key list is already filled here, so the file can be closed before the keys are copied
    // out and sorted.
    file->Shutdown();
    keys.assign(list.begin(), list.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Fixture for a save from the button to the stored records. A typical test notes SavedFiles(),
// calls Save(), finds the added package with NewFile(), turns its name into a group with
// GetGroupId() and loads the records by keys in that group. SetUp() adds what a save needs beyond
// the base fixture: the sample character, facial data, a content registry and a prepared bin
// catalog.
class EditorSave : public EditorTest {
protected:
    void SetUp() override {
        // The setting is present only in a process started by the restart test. It has to be
        // applied before the base SetUp(), which starts the program on the chosen user data.
        if (const char* from = vx::testing::ChildSetting(kUserDataSetting)) {
            EditorProgram::sStartOnUserData = from;
        }
        EditorTest::SetUp();
        ASSERT_TRUE(UseSampleCharacter(*program, mSamplePackage)) << "the sample character did not load";
        StartFacialData(*program);
        mRegistry = new cQVContentRegistry();
        ASSERT_TRUE(mRegistry->Init());
        ASSERT_TRUE(program->Framework().AddSystemService(mRegistry));
        // Follows each adding or removing of the registry in this fixture, so that a service
        // lookup cached earlier does not keep giving the old answer.
        KJ::ResetServiceCaches();
        // A registry that knows no product gets one, since RegistryLists() later expects the saved
        // package to belong to product 0.
        if (mRegistry->NumberOfProducts() == 0) {
            ASSERT_TRUE(mRegistry->UpdateRegistryUponAddingNewProduct({1, 0, 0}, cKJString("")));
        }
        mBins = tBins();
        ASSERT_NE(mBins, nullptr);
        // The catalog prepares itself on first use, as the bin screen leaves it.
        ASSERT_GT(bins()->NumBins(), 0u);
        // The tests dereference UserBin() without a check of their own, so its existence is
        // settled here once.
        ASSERT_NE(UserBin(), nullptr);
        // The closing slash matters: file names are appended directly to this string.
        mFolder = program->Layout().userDataDir + "SavedKivos/";
    }
    void TearDown() override {
        // The base goes first, so the registry is still in service while it tears down. The
        // program object must outlast that call, as its framework is used just below.
        EditorTest::TearDown();
        // Null when an assertion ended SetUp() before the registry was created.
        if (mRegistry != nullptr) {
            mRegistry->Shutdown();
            program->Framework().RemoveSystemService(mRegistry);
            KJ::ResetServiceCaches();
        }
    }

    nQVMKRCore::cIQVBinCatalog* bins() { return mBins; }
    // Looked up afresh at each call and not stored, because a studio save makes the catalog parse
    // its bins again.
    cIQVBinInfo* UserBin() { return mBins->GetUserBin(nQVMKRCore::eBITypeFlags(1)); }
    // The list comes in sort order, which lets callers take back() as the last fragment and derive
    // the next index from it. It is a snapshot: a save made afterwards does not show in it.
    nQVMKRCore::tFragmentList Fragments(cIQVBinInfo* bin) {
        nQVMKRCore::tFragmentList list;
        mBins->GetSortedFragments(bin, list);
        return list;
    }
    // Returned as a set so that the state before and after a save can be compared directly. The
    // folder must exist, otherwise the directory iterator throws.
    std::set<std::string> SavedFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(mFolder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // The editor made and initialised, the controller set for the save, the save button pressed and the
    // posted message delivered.
    void Save(bool studio = false) {
        // An editor that already exists is used again. Tests rely on this to retry a failed save
        // in the same editor, or to save with an editor they prepared themselves.
        if (editor == nullptr) {
            MakeEditor();
        }
        // Empties the controller's records before the click, so the calls and images checked
        // afterwards belong to this save alone.
        controller().Clear();
        controller().mCreatorId = kCreator;
        controller().mSaveZandu = studio;
        // A failed assertion leaves only Save(), not the test that called it. The test then goes
        // on to its own checks.
        ASSERT_TRUE(Click(kSaveButton));
        program->TickMessages();
    }
    // The one file the save added, or an empty name (with a failure) when there is not exactly one.
    std::string NewFile(const std::set<std::string>& before) {
        // Whatever is in the folder now but not in the earlier set counts as added: with {a}
        // before and {a, b} now the result is b.
        std::vector<std::string> added;
        for (const std::string& name : SavedFiles()) {
            if (before.count(name) == 0) {
                added.push_back(name);
            }
        }
        // A non-fatal check, because the fatal assertions of GoogleTest can only be used in
        // functions returning void. Callers see the empty name and stop there themselves.
        EXPECT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
        return added.size() == 1 ? added[0] : std::string();
    }
    // The registered segment of the file in the saved-characters folder; null when there is none.
    cKJAutoRefCount<cIVXPersistDBSegment> SegmentOf(const std::string& file) {
        cIQVPersistSystem::tSegmentList segments;
        QV::PersistSystem()->GetWritableSegmentList(segments);
        for (const auto& segment : segments) {
            cKJString path;
            // Only the file name is compared, not the folder, so the name must be unique among the
            // writable segments. Segments that give no path are passed over.
            if (segment->GetPath(path) && fs::path(path.ToChar()).filename() == file) {
                return segment;
            }
        }
        return cKJAutoRefCount<cIVXPersistDBSegment>();
    }
    template <typename Interface> cKJAutoRefCount<Interface> Load(const Key& key) {
        cKJAutoRefCount<Interface> loaded;
        // The call's result is not looked at: the pointer starts out null, and callers test it
        // before use.
        QV::PersistSystem()->GetResource(key, Interface::kIID, loaded.AsPPVoidParam(), 0, nullptr);
        return loaded;
    }
    bool RegistryLists(cIVXPersistDBSegment* segment) {
        cQVCrc128 checksum;
        // Starts at a value other than the expected 0, so a lookup that leaves it untouched cannot
        // pass for product 0.
        uint16_t product = 0xFFFF;
        return mRegistry->ComputeCRCForSegment(segment, checksum) &&
               mRegistry->GetProductToWhichSegmentBelongs(checksum, product) && product == 0;
    }

    // A package outside the saved-characters folder for the fixture's own bins and fragments.
    cIVXPersistDBSegment* Scratch() {
        // Created at the first call and then shared by the rest of the test. Lying outside the
        // saved-characters folder, it never counts as a file added by a save.
        if (mScratch == nullptr) {
            const std::string folder = program->Layout().userDataDir + "Scratch/";
            fs::create_directories(folder);
            EXPECT_TRUE(QV::PersistSystem()->CreateGameDataSegment(
                cIVXPersistDBSegment::kIID, mScratch.AsPPVoidParam(), 1, folder.c_str(), "SaveScratch",
                cIQVPersistSystem::kSegmentTypePackage, true));
        }
        return mScratch;
    }
    template <typename Interface> static cKJAutoRefCount<Interface> Make(uint32_t classId) {
        cKJAutoRefCount<Interface> made;
        // As in Load(), the outcome shows only in the pointer, which stays null if the class
        // object is not delivered.
        VXCOM()->GetClassObject(classId, Interface::kIID, made.AsPPVoidParam());
        return made;
    }
    uint32_t LastBinIndex() {
        nQVMKRCore::tBinList sorted;
        mBins->GetSortedBins(sorted, 1);
        // With no bins the answer is 0, so the caller's "last plus one" gives 1 for the first bin.
        return sorted.empty() ? 0 : sorted.back()->SortIndex();
    }

    cKJAutoRefCount<cIVXPersistDBSegment> mSamplePackage;
    cKJAutoRefCount<cIVXPersistDBSegment> mScratch;
    cKJAutoRefCount<cQVContentRegistry> mRegistry;
    // Keeps the preview character alive while the failing-save test has taken it away from the
    // controller.
    cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> mHeld;
    // Borrowed: the service lives as long as the program.
    nQVMKRCore::cIQVBinCatalog* mBins = nullptr;
    std::string mFolder;
};

// Follows one ordinary save through all its results: file name, records, bin entry, thumbnail
// request and registration. The state before the save is read first, because the expected index
// and counts are relative to it.
TEST_F(EditorSave, ANewCharacterGetsAPackageOfItsOwnAndAnEntryInTheUserBin) {
    // Ties the literal prefix to the hash the code really computes. If the id's text form or the
    // hash changes, the test stops here and not at a puzzling file name.
    ASSERT_EQ(nKJHash::CRC32(kCreator.ToString().c_str(), true), 0x3d835379u);
    const std::set<std::string> before = SavedFiles();
    const nQVMKRCore::tFragmentList earlier = Fragments(UserBin());
    // The index one past the last fragment: a last index of 7 gives 8, and an empty bin gives 1.
    const uint32_t expectedIndex = earlier.empty() ? 1 : earlier.back()->SortIndex() + 1;
    Save();

    const std::string file = NewFile(before);
    // After the prefix comes a non-zero hexadecimal number of up to eight lower-case digits
    // without leading zeros: 3d835379_abc.package fits, 3d835379_0abc.package does not.
    ASSERT_TRUE(std::regex_match(file, std::regex("3d835379_[1-9a-f][0-9a-f]{0,7}\\.package"))) << file;
    const cKJAutoRefCount<cIVXPersistDBSegment> segment = SegmentOf(file);
    ASSERT_NE(segment, nullptr);
    // The group is derived from the file name without its extension, so the name alone is enough
    // to rebuild the key of each record in the package.
    const uint32_t group = QV::PersistSystem()->GetGroupId(fs::path(file).stem().c_str());

    // The file holds the outfit, the faces and the key list under the package's group.
    cVXPersistResourceKeyList listed;
    segment->GetResourceKeyList(&listed, nullptr);
    std::vector<Key> keys(listed.begin(), listed.end());
    // binary_search below needs the keys in this order.
    std::sort(keys.begin(), keys.end());
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), Key(kOutfitType, group, 1, 0)));
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), Key(kKeyListType, group, kKeyListInstance, 0)));
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), Key(kFacialDataType, group, 1, 0)));
    EXPECT_TRUE(
        std::any_of(keys.begin(), keys.end(), [](const Key& key) { return key.type == kSkinEntryType; }));
    // A record left under a foreign group would not be found through the package's name, so each
    // key is checked, not just the expected ones.
    for (const Key& key : keys) {
        EXPECT_EQ(key.group, group) << key.type;
    }
    // Written to the file: the same keys are read back from the disk (the file stores the package's own
    // group in its local form).
    std::vector<Key> onDisk = KeysOnDisk(mFolder + file);
    // Only the counts are compared, as the group part of the keys differs between file and memory.
    ASSERT_EQ(onDisk.size(), keys.size());
    const auto outfit = Load<cIQVKivoOutfitData>(Key(kOutfitType, group, 1, 0));
    ASSERT_NE(outfit, nullptr);
    EXPECT_EQ(outfit->CreatorId(), kCreator);
    const auto list = Load<cIQVPersistResKeyList>(Key(kKeyListType, group, kKeyListInstance, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Data().empty()) << "the sample character wears nothing user-made";

    // The fragment names the outfit, after the bin's last one.
    const nQVMKRCore::tFragmentList now = Fragments(UserBin());
    ASSERT_EQ(now.size(), earlier.size() + 1);
    const cIQVKivoFragment* fragment = nullptr;
    for (const auto& entry : now) {
        // The fragment is looked for by the outfit it names and not by its position, so the sort
        // index can be checked separately.
        if (entry->ObjectKey() == Key(kOutfitType, group, 1, 0)) {
            fragment = entry;
        }
    }
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->SortIndex(), expectedIndex);
    EXPECT_EQ(fragment->BinKey(), UserBin()->GetKey());
    // The bin entry is stored in the same package as the outfit. The cast is needed because
    // GetKey() is called on a pointer to const.
    EXPECT_TRUE(
        std::binary_search(keys.begin(), keys.end(), const_cast<cIQVKivoFragment*>(fragment)->GetKey()));

    // Then the cache drop, the thumbnail, the return to the bin screen.
    EXPECT_EQ(controller().mSaveCalls, (Strings{"ClearBinFragmentCache", "GetImage", "SetUIMode 1"}));
    EXPECT_EQ(controller().mClearedBins, std::vector<Key>{UserBin()->GetKey()});
    ASSERT_EQ(controller().mImages.size(), 1u);
    const nPendra::cJQImageGenData& request = controller().mImages[0].request;
    EXPECT_TRUE(controller().mImages[0].refresh);
    EXPECT_EQ(request.cameraSetting, 18);
    EXPECT_EQ(request.imageKind, 0);
    EXPECT_EQ(request.itemKey, Key(kOutfitType, group, 1, 0));
    EXPECT_EQ(request.width, 256);
    EXPECT_EQ(request.height, 256);
    // Age, gender and category are taken from the outfit loaded back, so the thumbnail must be
    // requested for the character as it was saved.
    EXPECT_EQ(request.age, outfit->Age());
    EXPECT_EQ(request.gender, outfit->Gender());
    EXPECT_EQ(request.categoryFlags, outfit->ActiveCategory());
    // A default key: the request names the outfit as its item and leaves the image key unset.
    EXPECT_EQ(request.imageKey, Key());

    // The new package must be known to the bin catalog and to the content registry, both within
    // the running program.
    EXPECT_TRUE(bins()->IsSegmentInCatalog(segment));
    EXPECT_TRUE(RegistryLists(segment));
}

TEST_F(EditorSave, TheKeyListNamesTheUserMadePartsWorn) {
    // A user-made top (a creator of its own) in a package with its bin entry, worn in the active category.
    const Key top(kSkinEntryType, 0x7E5C0E40, 1, 0);
    const Key entry(0x0C560F39, 0x7E5C0E40, 2, 0);
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
    skin->SetKey(top);
    skin->SetCreator(kCreator);
    skin->SetAge(8);
    skin->SetGender(1);
    skin->SetSpecies(1);
    skin->SetOutfit(4);
    skin->SetCategory(0x001);
    ASSERT_TRUE(QV::PersistSystem()->SaveResource(skin, Scratch()));
    cKJAutoRefCount<cIQVKivoFragment> fragment = Make<cIQVKivoFragment>(0x0C560F39);
    fragment->SetKey(entry);
    fragment->SetObjectKey(top);
    ASSERT_TRUE(QV::PersistSystem()->SaveResource(fragment, Scratch()));
    ASSERT_TRUE(Scratch()->Flush());
    // The part is put on before Save() creates the editor. Part 4 and category 0x001 repeat the
    // values given to the skin above.
    controller().mPreview->AddEntry(4, 0x001, top);

    const std::set<std::string> before = SavedFiles();
    Save();
    const std::string file = NewFile(before);
    ASSERT_FALSE(file.empty());
    const uint32_t group = QV::PersistSystem()->GetGroupId(fs::path(file).stem().c_str());
    const auto list = Load<cIQVPersistResKeyList>(Key(kKeyListType, group, kKeyListInstance, 0));
    ASSERT_NE(list, nullptr);
    // The list holds the key of the bin entry, not that of the skin, and nothing for the other
    // parts worn.
    EXPECT_EQ(list->Data(), std::vector<Key>{entry});
}

TEST_F(EditorSave, OnlyTheActiveCategoriesKeepTheirPartsAndWearTheFaceSkins) {
    // A reference of the test's own, so the character shown before the save can still be compared
    // afterwards.
    const cKJAutoRefCount<cIQVKivoOutfitData> preview(controller().mPreview);
    const std::set<std::string> before = SavedFiles();
    Save();
    const std::string file = NewFile(before);
    ASSERT_FALSE(file.empty());
    const uint32_t group = QV::PersistSystem()->GetGroupId(fs::path(file).stem().c_str());
    const auto outfit = Load<cIQVKivoOutfitData>(Key(kOutfitType, group, 1, 0));
    ASSERT_NE(outfit, nullptr);
    // The rest of the test uses 0x001 as the active category, so this has to hold first.
    ASSERT_EQ(outfit->ActiveCategory(), 0x001);

    // The face skins written for age 8 and gender 1, in the package's key order.
    std::vector<Key> faceSkins;
    cVXPersistResourceKeyList keys;
    // The keys are deliberately not sorted here: the outfit must list the face skins in the same
    // order as the package does.
    SegmentOf(file)->GetResourceKeyList(&keys, nullptr);
    for (const Key& key : keys) {
        if (key.type != kSkinEntryType) {
            continue;
        }
        const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry = LoadSkin(key);
        ASSERT_NE(entry, nullptr);
        const auto* base = entry->AsIQVSkinEntryBase();
        // The package may hold face skins for other ages and genders. Only those matching the
        // character may appear in its outfit.
        if (base->Age() == 8 && base->Gender() == 1) {
            faceSkins.push_back(key);
        }
    }
    ASSERT_FALSE(faceSkins.empty());
    const nQVMKRCore::tResourceKeyList* face = outfit->GetEntryList(2, 0x001);
    ASSERT_NE(face, nullptr);
    // Comparing whole lists also shows that part 2 of the active category holds nothing besides
    // the written face skins.
    EXPECT_EQ(std::vector<Key>(face->begin(), face->end()), faceSkins);

    tSkins skins;
    const uint32_t naked = skins->GetNakedCategory();
    // Two rules are checked: the naked category must equal the preview's, and a category sharing
    // no bit with 0x001 must be empty. Categories that do share the bit are not judged in this
    // loop.
    for (uint32_t category : skins->GetCategoryValues()) {
        SCOPED_TRACE(category);
        for (uint16_t part : {1, 2, 4, 8, 16, 32}) {
            SCOPED_TRACE(part);
            const auto* saved = outfit->GetEntryList(part, uint16_t(category));
            // A missing list and an empty one count as the same, here and for the preview.
            const std::vector<Key> savedKeys =
                saved != nullptr ? std::vector<Key>(saved->begin(), saved->end()) : std::vector<Key>();
            if (category == naked) {
                const auto* shown = preview->GetEntryList(part, uint16_t(category));
                EXPECT_EQ(savedKeys, shown != nullptr ? std::vector<Key>(shown->begin(), shown->end())
                                                      : std::vector<Key>());
            } else if ((category & 0x001) == 0) {
                // For example 0x002 & 0x001 is 0, so parts worn in a category 0x002 must be gone
                // after the save.
                EXPECT_TRUE(savedKeys.empty());
            }
        }
    }
}

// In studio mode each save brings its own bin along, placed after the last one, and the user bin
// is left as it was. The cases also cover the upper end of the index range, where simply adding
// one would fail.
TEST_F(EditorSave, TheStudioSavesEachCharacterIntoANewBinAfterTheLast) {
    // The Part's rule would give a new bin after 0xFFFFFFFF the index 0, the first place.
    const struct {
        const char* name;
        bool fixtureBin;
        uint32_t lastIndex;
        // The highest index given to a new bin is 0xFFFFFFFE. After 0xFFFFFFFE the next would be
        // 0xFFFFFFFF, and after 0xFFFFFFFF the addition would wrap to 0; both end at 0xFFFFFFFE.
        // The zeros of the first case are not used.
        uint32_t expected;
    } cases[] = {
        {"after the catalog's last bin", false, 0, 0},
        {"after 0xFFFFFFFE", true, 0xFFFFFFFE, 0xFFFFFFFE},
        {"after 0xFFFFFFFF", true, 0xFFFFFFFF, 0xFFFFFFFE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIQVBinInfo> fixture;
        // Puts a bin with the wanted index at the end of the catalog. It goes into the scratch
        // package, so it does not appear among the saved files.
        if (c.fixtureBin) {
            fixture = Make<cIQVBinInfo>(kBinType);
            fixture->SetBinType(1);
            fixture->SetSortIndex(c.lastIndex);
            ASSERT_TRUE(bins()->AddBin(fixture, Scratch()));
        }
        // Read before the save, which itself adds a bin. This case has to come first, because the
        // other two leave saved bins at 0xFFFFFFFE, after which "last plus one" would no longer be
        // the right expectation.
        const uint32_t expected = c.fixtureBin ? c.expected : LastBinIndex() + 1;
        const std::set<std::string> before = SavedFiles();
        const std::size_t userFragments = Fragments(UserBin()).size();
        Save(true);
        const std::string file = NewFile(before);
        // rfind with position 0 tests whether the name starts with the prefix. The empty name
        // NewFile() gives on failure does not pass either.
        ASSERT_EQ(file.rfind(kCreatorPrefix, 0), 0u) << file;
        const uint32_t group = QV::PersistSystem()->GetGroupId(fs::path(file).stem().c_str());
        // Bin and outfit share group and instance 1 and are told apart by their type.
        const Key binKey(kBinType, group, 1, 0);
        const Key outfitKey(kOutfitType, group, 1, 0);

        const auto outfit = Load<cIQVKivoOutfitData>(outfitKey);
        ASSERT_NE(outfit, nullptr);
        // The studio's character carries no creator, although the file name is still built from
        // the controller's creator id.
        EXPECT_EQ(outfit->CreatorId(), cQVLID::EmptyId);
        // The catalog was parsed again: it lists the package's bin, which holds the fragment.
        nQVMKRCore::tBinList sorted;
        bins()->GetSortedBins(sorted, 1);
        cIQVBinInfo* bin = nullptr;
        for (const auto& listed : sorted) {
            if (listed->GetKey() == binKey) {
                bin = listed;
            }
        }
        ASSERT_NE(bin, nullptr);
        EXPECT_EQ(bin->BinType(), 1u);
        EXPECT_EQ(bin->SortIndex(), expected);
        const nQVMKRCore::tFragmentList fragments = Fragments(bin);
        ASSERT_EQ(fragments.size(), 1u);
        EXPECT_EQ(fragments[0]->ObjectKey(), outfitKey);
        EXPECT_EQ(fragments[0]->SortIndex(), 1u);
        // The new character belongs to its own bin alone, so the user bin must not have grown.
        EXPECT_EQ(Fragments(UserBin()).size(), userFragments);
        EXPECT_EQ(controller().mClearedBins, std::vector<Key>{binKey});
        EXPECT_EQ(controller().mSaveCalls, (Strings{"ClearBinFragmentCache", "GetImage", "SetUIMode 1"}));
        EXPECT_TRUE(bins()->IsSegmentInCatalog(SegmentOf(file)));
        // Without this the next case's Save() would use the same editor again instead of making a
        // new one.
        DestroyEditor();
        if (fixture != nullptr) {
            // Taken out again so that the next case's last bin is the one it adds itself.
            bins()->DeleteBin(fixture);
        }
    }
}

TEST_F(EditorSave, AFragmentAfterTheLargestSortIndexKeepsIt) {
    // The Part's rule would give it 0 and put the new character first.
    cKJAutoRefCount<cIQVKivoFragment> last = Make<cIQVKivoFragment>(0x0C560F39);
    last->SetBinKey(UserBin()->GetKey());
    // The object key only has to differ from that of the character saved below; no outfit is
    // stored under it.
    last->SetObjectKey(Key(kOutfitType, 0x7E5C0E30, 1, 0));
    last->SetSortIndex(0xFFFFFFFF);
    // Group and instance form the fragment's own key, separate from the bin and object keys set
    // above.
    last->SetGroup(0x7E5C0E30);
    last->SetInstance(0x7E5C0E31);
    ASSERT_TRUE(bins()->AddFragment(last, Scratch()));
    // Adds the scratch package only if the catalog does not list it yet.
    if (!bins()->IsSegmentInCatalog(Scratch())) {
        ASSERT_TRUE(bins()->AddSegment(Scratch()));
    }
    // The premise of the test: the bin's last index is already the largest one, so adding one
    // would wrap.
    ASSERT_EQ(Fragments(UserBin()).back()->SortIndex(), 0xFFFFFFFFu);
    const std::set<std::string> before = SavedFiles();
    Save();
    const std::string file = NewFile(before);
    const uint32_t group = QV::PersistSystem()->GetGroupId(fs::path(file).stem().c_str());
    cKJAutoRefCount<cIQVKivoFragment> saved;
    for (const auto& fragment : Fragments(UserBin())) {
        if (fragment->ObjectKey() == Key(kOutfitType, group, 1, 0)) {
            saved = fragment;
        }
    }
    ASSERT_NE(saved, nullptr);
    // The index stays at its limit and both fragments share it. The limit for fragments is
    // 0xFFFFFFFF, one higher than the 0xFFFFFFFE used for bins.
    EXPECT_EQ(saved->SortIndex(), 0xFFFFFFFFu);
    // The next saves of this program count from the sample's fragments again.
    bins()->DeleteFragment(saved);
    bins()->DeleteFragment(last);
}

// Each case takes away one thing a save depends on, checks that the attempt leaves no file,
// fragment or controller call behind, then puts it back and saves with the same editor.
TEST_F(EditorSave, ASaveThatCannotFinishWritesNothingAndKeepsTheUserInTheEditor) {
    enum eMissing { kPreview, kRegistry };
    // Removes the named thing when away is true and restores it when false. The calls must come in
    // pairs, as the restoring half relies on what the removing half kept.
    const auto take = [this](eMissing missing, bool away) {
        if (missing == kPreview) {
            if (away) {
                // Held here before the controller lets go of it. The registry needs no such step,
                // since mRegistry already keeps a reference.
                mHeld = controller().mPreview;
                controller().mPreview = nullptr;
            } else {
                controller().mPreview = mHeld;
            }
        } else if (away) {
            program->Framework().RemoveSystemService(mRegistry);
        } else {
            program->Framework().AddSystemService(mRegistry);
        }
        KJ::ResetServiceCaches();
    };
    const struct {
        const char* name;
        eMissing missing;
    } cases[] = {{"no preview character", kPreview}, {"no content registry", kRegistry}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor is made while everything is still present, so it initialises normally and
        // only the save meets the gap.
        MakeEditor();
        const std::set<std::string> before = SavedFiles();
        const std::size_t fragments = Fragments(UserBin()).size();
        take(c.missing, true);
        Save();
        EXPECT_EQ(SavedFiles(), before);
        EXPECT_EQ(Fragments(UserBin()).size(), fragments);
        EXPECT_TRUE(controller().mSaveCalls.empty()) << ::testing::PrintToString(controller().mSaveCalls);
        EXPECT_EQ(editor->GetEditorMode(), 1u);
        // Once what was missing is back, the same editor saves.
        take(c.missing, false);
        Save();
        // Exactly one file more than at the start: the failed attempt has left nothing behind that
        // the second one would add to.
        EXPECT_EQ(SavedFiles().size(), before.size() + 1);
        EXPECT_EQ(controller().mSaveCalls, (Strings{"ClearBinFragmentCache", "GetImage", "SetUIMode 1"}));
        DestroyEditor();
    }
}

TEST_F(EditorSave, APackageThatCannotBeMadeKeepsTheUserInTheEditorAndSaysSo) {
    // The saved-characters folder is replaced for a while, and the other tests of this program read it.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    using nPendra::cConfirmationDialog;
    const std::string failed =
        cKJString(cQVString(8, 43, 0x7F8760BB, nPendra::cTextMessageDialog::kStringType)).ToChar();
    // An empty text would let the later comparison succeed even if the dialog showed nothing.
    ASSERT_FALSE(failed.empty());
    MakeEditor();
    const std::size_t fragments = Fragments(UserBin()).size();
    // The folder's name without the closing slash, so that a plain file can take its place and no
    // package can be created below it.
    const std::string plainFile = program->Layout().userDataDir + "SavedKivos";
    const std::string aside = program->Layout().userDataDir + "SavedKivosAside";
    fs::rename(mFolder, aside);
    vx::testing::WriteFileText(plainFile, "not a folder");
    // Gives the face system an operation to lose. Without it the undo count would be 0 whether or
    // not the memory had been purged.
    program->Faces()->PushNullOperation();
    // The second attempt shows that a failed save leaves the editor able to try, and to report,
    // again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Has to be in place before Save(), because the dialog opens during the save and waits for
        // its answer there.
        vx::testing::AnswerNextDialog answer(cConfirmationDialog::kYesOKButtonID);
        std::string shown;
        answer.beforePress = [&](cIVXWin* dialog) {
            const cIVXString& text =
                dialog->GetChildWindowFromIDRecursive(cConfirmationDialog::kMessageTextID)->GetCaption();
            // The caption is copied while the dialog still exists; the reference must not be used
            // once the button has been pressed.
            shown.assign(text.Data(), text.Strlen());
        };
        Save();
        EXPECT_TRUE(answer.Pressed()) << "no message was shown";
        EXPECT_EQ(shown, failed);
        // No thumbnail, no purge of the face system's memory, no return to the bin screen.
        EXPECT_TRUE(controller().mSaveCalls.empty()) << ::testing::PrintToString(controller().mSaveCalls);
        EXPECT_TRUE(controller().mModes.empty());
        EXPECT_GT(program->Faces()->UndoCount(), 0u) << "the face system was purged";
        EXPECT_EQ(Fragments(UserBin()).size(), fragments);
        EXPECT_EQ(vx::testing::ReadFileText(plainFile), "not a folder");
    }
    // With the folder back the same editor saves.
    fs::remove(plainFile);
    // The plain file must be gone first, as a directory cannot be renamed onto an existing file.
    fs::rename(aside, mFolder);
    // Can only be read now: while the plain file stood in its place there was no folder to list.
    const std::set<std::string> before = SavedFiles();
    Save();
    EXPECT_EQ(SavedFiles().size(), before.size() + 1);
    EXPECT_EQ(controller().mSaveCalls, (Strings{"ClearBinFragmentCache", "GetImage", "SetUIMode 1"}));
    // Clears away the operation pushed at the start.
    program->Faces()->RemoveAllOperations();
}

TEST_F(EditorSave, AnEditedCharacterIsWrittenBackIntoItsOwnPackage) {
    // The save purges and rewrites the sample character, which the other tests of this program read.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    // The character's group inside the sample package. Records under kOtherGroup stand for other
    // contents of the same file that the save must leave alone.
    constexpr uint32_t kGroup = nQVSampleGame::kSavedKivoGroup;
    constexpr uint32_t kOtherGroup = 0x7F00D002;
    cKJAutoRefCount<cIVXPersistDBSegment> segment = SegmentOf("SampleKivo.package");
    ASSERT_NE(segment, nullptr);
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    ASSERT_TRUE(segment->QueryInterface(cIQVPersistDBSegment::kIID, package.AsPPVoidParam()));
    // With equal values the test could not tell whether the save uses the group it was given or
    // the package's default.
    ASSERT_NE(package->GetDefaultGroupId(), kGroup) << "the target group is not the package's default";
    cIQVPersistSystem* persist = QV::PersistSystem();

    // Fixtures: a face record of an earlier save, the same in another group, key lists of other
    // instances and groups, and the custom-part list of an earlier save.
    const Key facial(kFacialDataType, kGroup, 1, 0);
    ASSERT_TRUE(segment->TestForRecord(facial));
    // The two copies differ in what is expected of them: this one lies in the target group and
    // must disappear, the next lies in another group and must stay.
    const Key staleFace(kFacialDataType, kGroup, 0x7E000001, 0);
    const Key otherFace(kFacialDataType, kOtherGroup, 0x7E000002, 0);
    ASSERT_TRUE(persist->CopyRecord(facial, *segment, staleFace, *segment));
    ASSERT_TRUE(persist->CopyRecord(facial, *segment, otherFace, *segment));
    const Key otherList(kKeyListType, kGroup, 2, 0);
    const Key otherGroupList(kKeyListType, kOtherGroup, kKeyListInstance, 0);
    const Key customList(kKeyListType, kGroup, kKeyListInstance, 0);
    for (const Key& key : {otherList, otherGroupList, customList}) {
        auto list = Make<cIQVPersistResKeyList>(kKeyListType);
        list->AsIVXPersistResource()->SetKey(key);
        // An arbitrary marker entry. After the save it tells a list that was kept from one that
        // was replaced.
        list->Data().push_back(Key(1, 2, 3));
        ASSERT_TRUE(persist->SaveResource(list->AsIVXPersistResource(), segment));
    }
    ASSERT_TRUE(segment->Flush());
    const auto stored = Load<cIQVKivoOutfitData>(Key(kOutfitType, kGroup, 1, 0));
    ASSERT_NE(stored, nullptr);
    const cQVLID storedCreator = stored->CreatorId();
    // Must differ from the creator Save() sets on the controller, otherwise the later check could
    // not show that the stored creator was kept.
    ASSERT_NE(storedCreator, kCreator);
    cVXPersistResourceKeyList listed;
    segment->GetResourceKeyList(&listed, nullptr);
    // Taken after the fixtures were written, so the comparison with the keys after the save covers
    // them too.
    std::vector<Key> before(listed.begin(), listed.end());
    const std::size_t userFragments = Fragments(UserBin()).size();
    const std::set<std::string> files = SavedFiles();

    // As the controller does for a bin character: the target before Init.
    auto* made = MakeEditor(false);
    made->SetTargetSegment(kGroup, package);
    // Save() finds this editor already present and therefore does not make another one without the
    // target.
    ASSERT_TRUE(main->ChildAdd(made));
    Save();

    EXPECT_EQ(SavedFiles(), files);
    // Emptied before it is filled again, so no key from the first reading can pass for one that
    // survived.
    listed.clear();
    segment->GetResourceKeyList(&listed, nullptr);
    const std::vector<Key> after(listed.begin(), listed.end());
    const auto has = [&after](const Key& key) {
        return std::find(after.begin(), after.end(), key) != after.end();
    };
    EXPECT_FALSE(has(staleFace));
    for (const Key& key :
         {otherFace, otherList, otherGroupList, customList, Key(kOutfitType, kGroup, 1, 0)}) {
        EXPECT_TRUE(has(key)) << key.type << " " << key.group << " " << key.instance;
    }
    // Keys of other types and groups stay; the fragment stays and no new one is made.
    for (const Key& key : before) {
        // Face records of the target group are left out because the save may replace them. All
        // other earlier keys must still be there.
        if (key.group != kGroup || !IsFaceType(key.type)) {
            EXPECT_TRUE(has(key)) << key.type << " " << key.group << " " << key.instance;
        }
    }
    // The opposite direction: nothing may have been added that does not belong, neither an outfit
    // in another group nor a bin entry that was not there before.
    for (const Key& key : after) {
        EXPECT_FALSE(key.type == kOutfitType && key.group != kGroup) << "a second outfit";
        if (key.type == 0x0C560F39) {
            EXPECT_TRUE(std::find(before.begin(), before.end(), key) != before.end());
        }
    }
    EXPECT_EQ(Fragments(UserBin()).size(), userFragments);
    EXPECT_TRUE(controller().mClearedBins.empty());
    // As no bin entry changes, there is no cache to drop, and the sequence starts with the
    // thumbnail.
    EXPECT_EQ(controller().mSaveCalls, (Strings{"GetImage", "SetUIMode 1"}));

    const auto saved = Load<cIQVKivoOutfitData>(Key(kOutfitType, kGroup, 1, 0));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->CreatorId(), storedCreator);
    const auto custom = Load<cIQVPersistResKeyList>(customList);
    ASSERT_NE(custom, nullptr);
    // The list held the marker entry before the save. Being empty now, it was written anew and not
    // added to.
    EXPECT_TRUE(custom->Data().empty()) << "the earlier custom-part list is replaced";
    const auto kept = Load<cIQVPersistResKeyList>(otherList);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Data(), std::vector<Key>{Key(1, 2, 3)});
    ASSERT_EQ(controller().mImages.size(), 1u);
    EXPECT_EQ(controller().mImages[0].request.itemKey, Key(kOutfitType, kGroup, 1, 0));
}

// Runs in two roles. The first process saves a character, notes what it should look like and
// starts the second on the same user data; the second reads the note and looks for the character
// there.
TEST_F(EditorSave, AProgramStartedAnewFindsTheSavedCharacter) {
    // The expected character is left beside the user data the new program starts on.
    const std::string expectedFile = program->Layout().userDataDir + "EditorSaveExpected.txt";
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        const std::set<std::string> before = SavedFiles();
        Save();
        const std::string file = NewFile(before);
        ASSERT_FALSE(file.empty());
        const uint32_t group = QV::PersistSystem()->GetGroupId(fs::path(file).stem().c_str());
        const auto outfit = Load<cIQVKivoOutfitData>(Key(kOutfitType, group, 1, 0));
        ASSERT_NE(outfit, nullptr);
        std::FILE* expected = std::fopen(expectedFile.c_str(), "w");
        ASSERT_NE(expected, nullptr);
        // File name and creator take one line each. The snapshot comes last, so it may contain
        // line breaks itself.
        std::fprintf(expected, "%s\n%s\n%s", file.c_str(), outfit->CreatorId().ToString().c_str(),
                     Snapshot(*outfit).c_str());
        // Closed before the new process starts, so that the whole text is in the file when it is
        // read.
        std::fclose(expected);
        EXPECT_EQ(
            vx::testing::RunCurrentTestInNewProcess({{kUserDataSetting, program->Layout().userDataDir}}), 0);
        return;
    }
    std::FILE* expected = std::fopen(expectedFile.c_str(), "r");
    ASSERT_NE(expected, nullptr) << "the user data was not handed over";
    std::string text;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof(buffer), expected)) > 0;) {
        text.append(buffer, read);
    }
    std::fclose(expected);
    // For the text "a\nb\nrest" first is 1 and second is 3, which gives "a", "b" and "rest". If
    // there is no line break at all, the second search also finds none and the assertion below
    // stops the test.
    const std::size_t first = text.find('\n');
    const std::size_t second = text.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos);
    const std::string file = text.substr(0, first);
    const std::string creator = text.substr(first + 1, second - first - 1);
    const std::string snapshot = text.substr(second + 1);

    // The package opened and catalogued as the application's start-up does with the saved characters.
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    ASSERT_TRUE(QV::PersistSystem()->CreateGameDataSegment(
        cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1, mFolder.c_str(),
        fs::path(file).stem().c_str(), cIQVPersistSystem::kSegmentTypePackage, true));
    ASSERT_TRUE(bins()->AddSegment(package));
    // Worked out again from the name. That it leads to the same outfit shows that a package's
    // group does not depend on the process that wrote it.
    const uint32_t group = QV::PersistSystem()->GetGroupId(fs::path(file).stem().c_str());
    const Key outfitKey(kOutfitType, group, 1, 0);
    bool listed = false;
    for (const auto& fragment : Fragments(UserBin())) {
        listed = listed || fragment->ObjectKey() == outfitKey;
    }
    EXPECT_TRUE(listed) << "the user bin does not list " << file;
    const auto outfit = Load<cIQVKivoOutfitData>(outfitKey);
    ASSERT_NE(outfit, nullptr);
    // Compared as text, because that is the form in which the first process handed it over.
    EXPECT_EQ(outfit->CreatorId().ToString(), creator);
    EXPECT_EQ(Snapshot(*outfit), snapshot);
}

// Tests the choice of a name on its own, with a scripted source of ids in place of a random one,
// so each outcome can be repeated exactly.
TEST(EditorSaveNames, ANewCharacterNeverTakesTheNameOfAnExistingPackage) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("EditorSaveNames" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = folder.string() + "/";
    // Empty files are enough, since what matters is that the names exist.
    for (const char* taken : {"3d835379_1.package", "3d835379_2.package"}) {
        std::FILE* file = std::fopen((path + taken).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    const struct {
        const char* name;
        std::vector<uint32_t> ids;
        std::string expected;
        // How many ids must have been asked for. This shows that drawing stops at the first free
        // name and at the limit of 16.
        std::size_t draws;
    } cases[] = {
        {"a free name at once", {0xABC}, "3d835379_abc", 1},
        {"drawn again past the taken names", {1, 2, 0x1F}, "3d835379_1f", 3},
        {"every draw taken", std::vector<uint32_t>(16, 1), "", 16},
        {"the drawing fails", {}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t drawn = 0;
        const auto draw = [&](uint32_t* id) {
            // Once the listed ids are used up the source reports failure, and a failed draw is not
            // counted.
            if (drawn >= c.ids.size()) {
                return false;
            }
            *id = c.ids[drawn++];
            return true;
        };
        // With the ids 1, 2 and 0x1f the first two names are taken and the third gives 3d835379_1f
        // after three draws. Sixteen times 1 uses up the limit and gives an empty name, as does a
        // source that fails at once.
        EXPECT_EQ(nPendra::FreePackageName(path, 0x3d835379, draw, 16), c.expected);
        EXPECT_EQ(drawn, c.draws);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace nJQEditorTest
