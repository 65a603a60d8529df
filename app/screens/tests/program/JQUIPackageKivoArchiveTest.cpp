/*
 * Tests how the package screen packs a saved character and its custom parts into one archive. Two
 * projects, a make-up and a hair family, are packaged on first use and kept in static members.
 * Apart from the part-type table, the tests save a character wearing those parts, open the screen
 * with it selected and answer the dialogs from a script. The outcome is checked in the collected
 * part list, in the archive as read back by the archive reader and a Python script, and in the
 * files left on disk. EnterWithDressedCharacter has to succeed before a test relies on makeUp,
 * hair or character.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/projects/JQProjectHair.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "resdb/VXPersistDB.h"

namespace nPendra::screenstest {
namespace {

using nQVMKRCore::cQVHairToneEntry;
using nQVMKRCore::cQVSkinToneEntry;
using nQVMKRCore::cQVTextureOverlayEntry;
using tSegment = cKJAutoRefCount<cIVXPersistDBSegment>;
using tSkins = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                             nQVMKRCore::cQVSkinCatalog::kServiceID>;

// Typed into the name dialog by most packaging tests; the archive's "kivo" record has to return it
// as its description.
constexpr const char* kDescription = "My character";
// Path of the Python script, supplied as a macro, that the packaging test runs with python3 over
// the finished archive.
const std::string kArchiveCheck = VX_ARCHIVE_CHECK;

// Copies the path out of the local string object, so the result can be compared and kept after the
// segment is closed.
std::string PathOf(cIVXPersistDBSegment* segment) {
    cKJString path("");
    segment->GetPath(path);
    return path.ToChar();
}

// Uses EXPECT because ASSERT needs a function returning void. When the registry cannot compute the
// checksum the test is marked failed, but the caller still gets a value and goes on.
cQVCrc128 ChecksumOf(cIVXPersistDBSegment* segment) {
    cQVCrc128 checksum;
    EXPECT_TRUE(tRegistry()->ComputeCRCForSegment(segment, checksum));
    return checksum;
}

// What a project's packaging filed: its package in "SavedKivos/" and the fragments of its user bin, in the
// order the packaging numbered them.
struct tPackagedProject {
    // Counted reference that keeps the segment object alive between tests. Null means the project
    // has not been packaged yet or its packaging failed; PackageProjects tests for this.
    tSegment package;
    // Ascending by instance and all from the project's own group, so index 0 is the fragment with
    // the lowest number.
    std::vector<cVXPersistResourceKey> fragments;
};

// The listed entry with the key; null when the catalog does not list it.
template <class tEntry>
const tEntry* Listed(const ivector<const tEntry*>& found, const cVXPersistResourceKey& key) {
    for (const tEntry* entry : found) {
        // The query returns const entries, so the const is cast away to reach the base interface;
        // the key is only read.
        if (const_cast<tEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() == key) {
            return entry;
        }
    }
    return nullptr;
}

// Runs one of a project's jobs to its end; false when a call fails or the job does not end.
bool RunJob(const std::function<int32_t()>& step) {
    // The step's result is read as progress: 100 ends the job, a negative value is a failure, and
    // anything else asks for another call. The limit of 500 calls turns a job that makes no
    // progress into a failure instead of a hang.
    for (int call = 0; call < 500; ++call) {
        const int32_t result = step();
        if (result == 100) {
            return true;
        }
        if (result < 0) {
            return false;
        }
    }
    return false;
}

// Adds the dressed character to the base fixture. googletest builds a new fixture object for each
// test, so the costly packages sit in statics while makeUp, hair and character are filled anew by
// SaveDressedCharacter.
class PackageArchiveTest : public PackageKivoTest {
protected:
    // The two tooltips given to the projects come back as part names on the screen and as part
    // descriptions in the archive, so the tests compare against these constants.
    static constexpr const char* kMakeUpTip = "Cherry lips";
    static constexpr const char* kHairTip = "Copper curls";

    // The packages the projects made are shared by the suite's tests (making them is the slow part) and
    // leave the catalogs, the resource manager and the disk after the last test.
    static void TearDownTestSuite() {
        for (tPackagedProject* made : {&sMakeUp, &sHair}) {
            // Null when no test got as far as packaging this project, for example when a filter
            // ran only the part-type test.
            if (made->package == nullptr) {
                continue;
            }
            // Read before the segment is closed, because the file is deleted by this path at the
            // end.
            const std::string path = PathOf(made->package);
            // The order matters: the bins, the skin catalog and the registry let go of the segment
            // first, then the resource manager, and only then is it closed and its file deleted.
            // Closing earlier would leave them listing a closed package. The static is reset last,
            // so its reference does not survive until static destruction.
            tBins()->RemoveSegment(made->package);
            tSkins()->RemoveSegment(made->package);
            tRegistry()->UpdateOnSegmentRemoval(made->package);
            KJ::RM()->UnregisterDBSegment(made->package);
            made->package->Close();
            std::filesystem::remove(path);
            *made = tPackagedProject();
        }
    }

    // The project saved in the store, exported and packaged by its own jobs; what it filed in the user bin
    // of the type, or nothing when a step failed.
    tPackagedProject PackageProject(cJQProject* project, uint32_t classId, const char* name,
                                    const char* tooltip, uint32_t binType) {
        // The record's type is the kind's class id, as the project screens give it.
        project->SetType(classId);
        // The name also identifies the project in the failure messages below.
        project->SetName(name);
        project->SetToolTipText(tooltip);
        // The steps build on each other and || stops at the first that fails: save, then export,
        // then package. ADD_FAILURE records the error without returning, since ASSERT cannot be
        // used in a function that returns a value; the empty result tells the caller.
        if (!Store()->SaveProject(project, nullptr) || !RunJob([project] { return project->Export(); }) ||
            !RunJob([project] { return project->Package(); })) {
            ADD_FAILURE() << name << " was not exported and packaged";
            return {};
        }
        const tBins bins;
        nQVMKRCore::tFragmentList fragments;
        // Only the user bin of the given type is searched, so binType has to be the one this kind
        // of project files into; otherwise no key is found and the project counts as failed.
        bins->GetSortedFragments(bins->GetUserBin(nQVMKRCore::eBITypeFlags(binType)), fragments);
        std::vector<cVXPersistResourceKey> keys;
        for (auto& fragment : fragments) {
            // The user bin can hold fragments of other packages too; the group hash picks out
            // those of this project.
            if (fragment->GetKey().group == project->HashGroup()) {
                keys.push_back(fragment->GetKey());
            }
        }
        // The tests address fragments by index, so they are put into numbering order here instead
        // of relying on the order of the bin.
        std::sort(keys.begin(), keys.end(),
                  [](const auto& left, const auto& right) { return left.instance < right.instance; });
        tPackagedProject made;
        // The empty test comes first because keys[0] is read right after it. The package is found
        // by asking which segment holds the first fragment; the other keys are taken to belong to
        // the same one.
        if (keys.empty() || !QV::PersistSystem()->FindPreferredGameSegment(
                                keys[0], cIVXPersistDBSegment::kIID, made.package.AsPPVoidParam())) {
            ADD_FAILURE() << name << " filed no fragment";
            return {};
        }
        made.fragments = keys;
        return made;
    }
    // The sample's make-up C-60 (three variants of one family) and hair family C-13 in tone 6, each
    // packaged by its project.
    void PackageProjects() {
        // Each project is packaged only while its static is still empty, so the first test that
        // needs it pays the cost and later ones reuse it. A failed attempt leaves the static empty
        // and is tried again by the next test. The function returns void because it uses ASSERT,
        // so callers have to look for a failure themselves.
        const tSkins catalog;
        if (sMakeUp.package == nullptr) {
            ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
            catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
            // The template is picked by its full key, not by its position in the query result, so
            // other overlays in the catalog do not change the choice.
            const auto* entry = Listed(found, cVXPersistResourceKey(nQVMKRCore::kTextureOverlayResourceType,
                                                                    nQVSampleGame::kCharacterGroup, 60, 0));
            ASSERT_NE(entry, nullptr);
            cKJAutoRefCount<cJQProjectTextureOverlay> project(new cJQProjectTextureOverlay());
            project->SetTemplate(entry);
            // The swatch shares group and instance 60 with the overlay entry; only the resource
            // type differs.
            project->SetSwatchKey(
                cVXPersistResourceKey(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 60, 0));
            project->SetProjectType(cJQProjectTextureOverlay::kProjectType);
            // Make-up is looked up in the cosmetics bin afterwards, while the hair project below
            // uses the clothing bin.
            sMakeUp = PackageProject(project, cJQProjectTextureOverlay::kCLSID, "PackedMakeUp", kMakeUpTip,
                                     nQVMKRCore::kBITypeCosmetics);
        }
        if (sHair.package == nullptr) {
            ivector<const nQVMKRCore::cIQVHairToneEntry*> found;
            catalog->QueryHairTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
            const auto* entry = Listed(found, cVXPersistResourceKey(nQVMKRCore::kHairToneResourceType,
                                                                    nQVSampleGame::kCharacterGroup, 6, 0));
            ASSERT_NE(entry, nullptr);
            cKJAutoRefCount<cJQProjectHair> project(new cJQProjectHair());
            project->SetAge(0x08);
            project->SetGender(0x01);
            // A hair project needs both a family and a tone: the family is number 13, the tone is
            // the entry with instance 6 found above.
            project->SetTemplateFamilyId(cQVLID(0x7f00c001, 0, 0, 13));
            project->SetTemplateTone(entry);
            project->SetProjectType(cJQProjectHair::kProjectType);
            sHair = PackageProject(project, cJQProjectHair::kCLSID, "PackedHair", kHairTip,
                                   nQVMKRCore::kBITypeClothing);
        }
    }

    // The character "with parts": every make-up variant its project packaged, the hair project's tone and
    // first skin (two parts of one package), a fragment that does not load, and a face overlay in the
    // character's own package, as the editor's save writes one.
    bool SaveDressedCharacter() {
        PackageProjects();
        // Two kinds of failure are caught here: a failed ASSERT in PackageProjects only returns
        // from that function and shows in HasFatalFailure, while PackageProject reports a
        // non-fatal failure and leaves the package null.
        if (HasFatalFailure() || sMakeUp.package == nullptr || sHair.package == nullptr) {
            return false;
        }
        makeUp = sMakeUp.package;
        hair = sHair.package;
        // The order of this list is the order in which the tests expect the parts: make-up, two
        // hair fragments, then the character's own overlay.
        std::vector<cVXPersistResourceKey> list = sMakeUp.fragments;
        // Guards the two index accesses below.
        if (sHair.fragments.size() < 2) {
            ADD_FAILURE() << "the hair project filed " << sHair.fragments.size() << " fragments";
            return false;
        }
        list.push_back(sHair.fragments[0]);
        list.push_back(sHair.fragments[1]);
        // No resource is filed under this key. It must not stop the character from being packaged,
        // and the tests expect no part for it.
        list.push_back(cVXPersistResourceKey(SavedCharacters::kFragmentType, 0x7F00FFFF, 0xDEAD, 0));
        return saved->Save("Dressed", list, character,
                           [this](cIVXPersistDBSegment* own, std::vector<cVXPersistResourceKey>& keys) {
                               cKJAutoRefCount<cQVTextureOverlayEntry> beard(new cQVTextureOverlayEntry());
                               // Sub-type 0 makes this overlay part type 6 in the collected list.
                               beard->SetSubType(0);
                               beard->SetFamilyId(cQVLID(0xE1, 0, 0, 1));
                               SavedCharacters::tPart ownPart;
                               // The numbers 8 and 40 select the text used as the part's name; the
                               // tests look for Localized(8, 40).
                               if (!saved->AddPart(own, *beard, nQVMKRCore::kTextureOverlayResourceType,
                                                   0x300, 8, 40, ownPart)) {
                                   return false;
                               }
                               keys.push_back(ownPart.fragmentKey);
                               return true;
                           });
    }
    // Saves the character, forgets the bin cache and only then opens the screen, so the character
    // exists before the screen looks for it. Failures are reported here and returned as null, so a
    // test needs just one ASSERT on the result.
    Package* EnterWithDressedCharacter() {
        if (!SaveDressedCharacter()) {
            ADD_FAILURE() << "the character was not saved";
            return nullptr;
        }
        ForgetBinCache();
        Package* screen = EnterPackage();
        // The tests do not select anything themselves; collecting and packaging rely on this
        // character being the selected one.
        if (screen == nullptr || screen->SelectedKey() != character.outfitKey) {
            ADD_FAILURE() << "the character is not selected";
            return nullptr;
        }
        return screen;
    }
    std::vector<std::string> DesktopFiles() {
        // Lists folders as well as files, by name without path. The directory iterator throws if
        // the desktop folder does not exist, so callers need it in place.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(desktop)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline tPackagedProject sMakeUp;
    static inline tPackagedProject sHair;
    // References taken from the statics for the current test; they stay null until
    // SaveDressedCharacter has run.
    tSegment makeUp;
    tSegment hair;
    // Filled by the save; the tests use its package, its path and its outfit key.
    SavedCharacters::tCharacter character;
};

// Seven keys are saved with the character and four parts are expected: the three make-up variants
// count as one, the two hair fragments stay separate because tone and skin differ, the key without
// a resource gives nothing, and the character's own overlay adds the last.
TEST_F(PackageArchiveTest, CollectsOnePartPerFamilyAndEachPackageOnce) {
    Package* screen = EnterWithDressedCharacter();
    ASSERT_NE(screen, nullptr);
    std::vector<nPackage::cCustomPartInfo> parts;
    std::vector<tSegment> segments;
    screen->CollectCustomParts(parts, segments);
    // One row per expected part, in the order of the character's fragment list.
    struct Expected {
        int32_t type;
        tSegment package;
        std::string name;
    };
    // The make-up (sub-type 1) once for its three variants; the hair tone and a hair skin, which no part
    // type names, from one package; the face overlay of the character's own package.
    const std::vector<Expected> expected = {{7, makeUp, kMakeUpTip},
                                            {1, hair, kHairTip},
                                            {14, hair, kHairTip},
                                            {6, character.package, Localized(8, 40)}};
    // Checks the premise: with fewer variants, finding a single make-up part would not show that a
    // family is merged.
    ASSERT_EQ(sMakeUp.fragments.size(), 3u) << "one fragment per variant";
    ASSERT_EQ(parts.size(), expected.size()) << "three variants of one family are one part";
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].partType, expected[i].type);
        EXPECT_EQ(std::string(parts[i].packagePath.ToChar()), PathOf(expected[i].package));
        EXPECT_EQ(std::string(parts[i].name.ToChar()), expected[i].name);
        // The checksum covers the whole package, so the two hair parts carry the same value.
        EXPECT_TRUE(parts[i].checksum == ChecksumOf(expected[i].package));
    }
    // Four parts but three segments: the second hair part adds no new package, and the character's
    // own package is listed because its overlay is a part as well.
    ASSERT_EQ(segments.size(), 3u) << "each package once";
    EXPECT_EQ(PathOf(segments[0]), PathOf(makeUp));
    EXPECT_EQ(PathOf(segments[1]), PathOf(hair));
    EXPECT_EQ(PathOf(segments[2]), character.path);

    // Without a selection there is nothing to collect.
    std::vector<cKJString> names;
    // Passes in the three segments collected above and looks only at the form of the names that
    // come back, not at how many there are.
    screen->GetPackageDependencies(segments, names);
    for (const cKJString& name : names) {
        EXPECT_EQ(std::string(name.ToChar()).find('/'), std::string::npos) << "a file name, not a path";
    }
}

// Checks the mapping on bare entries, so no character is saved and no screen opened. Skins go by
// their outfit value: 4, 8, 16 and 32 give 2 to 5. Overlays give 6 plus the sub-type: 0 gives 6, 5
// gives 11 and 7 gives 13, while 8 lies past the table. What has no type of its own gives 14.
TEST_F(PackageArchiveTest, PartTypesFollowTheEntryKinds) {
    // outfit is used only for skins and subType only for overlays; the other rows leave them at 0.
    struct Case {
        const char* name;
        uint32_t entryType;
        uint8_t outfit;
        uint32_t subType;
        int32_t expected;
    };
    const Case cases[] = {
        {"top", nQVMKRCore::kSEEntrySkin, 4, 0, 2},
        {"full body", nQVMKRCore::kSEEntrySkin, 8, 0, 3},
        {"bottom", nQVMKRCore::kSEEntrySkin, 16, 0, 4},
        {"accessory", nQVMKRCore::kSEEntrySkin, 32, 0, 5},
        {"skin of another outfit", nQVMKRCore::kSEEntrySkin, 1, 0, 14},
        {"skin tone", nQVMKRCore::kSEEntrySkinTone, 0, 0, 0},
        {"hair tone", nQVMKRCore::kSEEntryHairTone, 0, 0, 1},
        {"facial hair", nQVMKRCore::kSEEntryTextureOverlay, 0, 0, 6},
        {"eye make-up", nQVMKRCore::kSEEntryTextureOverlay, 0, 7, 13},
        {"overlay past the table", nQVMKRCore::kSEEntryTextureOverlay, 0, 8, 14},
        {"face accessory mesh", nQVMKRCore::kSEEntryMeshOverlay, 0, 5, 11},
        {"archetype", nQVMKRCore::kSEEntryFaceArchetype, 0, 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes ownership of whichever entry is created below. The setters are called through the
        // concrete pointer first, because the reference is typed as the base class.
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
        if (c.entryType == nQVMKRCore::kSEEntrySkin) {
            auto* skin = new nQVMKRCore::cQVSkinEntry();
            skin->SetOutfit(c.outfit);
            entry = skin;
        } else if (c.entryType == nQVMKRCore::kSEEntrySkinTone) {
            entry = new cQVSkinToneEntry();
        } else if (c.entryType == nQVMKRCore::kSEEntryHairTone) {
            entry = new cQVHairToneEntry();
        } else if (c.entryType == nQVMKRCore::kSEEntryTextureOverlay) {
            auto* overlay = new cQVTextureOverlayEntry();
            overlay->SetSubType(c.subType);
            entry = overlay;
        } else if (c.entryType == nQVMKRCore::kSEEntryMeshOverlay) {
            auto* overlay = new nQVMKRCore::cQVMeshOverlayEntry();
            overlay->SetSubType(c.subType);
            entry = overlay;
        } else {
            // A skin tone object with its type overwritten. Real skin tones give 0 and this one
            // has to give 14, so the result must follow the stored type and not the class of the
            // object.
            auto* other = new nQVMKRCore::cQVSkinToneEntry();
            other->SetEntryType(nQVMKRCore::eSEEntryTypes(c.entryType));
            entry = other;
        }
        EXPECT_EQ(Package::GetCustomPartType(entry), c.expected);
    }
}

TEST_F(PackageArchiveTest, PackagesTheCharacterAndItsPartsOnTheDesktop) {
    Package* screen = EnterWithDressedCharacter();
    ASSERT_NE(screen, nullptr);
    // One answer per dialog, in order: the first fills in and accepts the name dialog, the second
    // closes the message that reports the finished archive.
    const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                                           tAnswer{DialogAnswers::kYesOK, nullptr}});
    EXPECT_EQ(dialogs->unexpected, 0u);
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[1], "Anna.Kivos2Pack") << "the done message names the archive";
    // The desktop path ends with a slash, so file names are appended directly.
    const std::string archive = desktop + "Anna.Kivos2Pack";
    ASSERT_TRUE(std::filesystem::is_regular_file(archive));

    // Read back by the archive reader.
    cKJAutoRefCount<cIQVArchiveReader> reader;
    ASSERT_TRUE(
        VXCOM()->GetClassObject(cQVArchiveReader::kCLSID, cIQVArchiveReader::kIID, reader.AsPPVoidParam()));
    ASSERT_TRUE(reader->SetArchivePath(cKJString(archive.c_str())));
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    // Built from data and length, so the comparison does not depend on a terminating zero.
    EXPECT_EQ(std::string(reader->GetArchiveType().Data(), reader->GetArchiveType().Strlen()), "Kivo");
    struct Expected {
        std::string type;
        tSegment package;
        std::string description;
    };
    // The archive has one record per part, not per package: the character first, then the four
    // parts in collected order. The hair package therefore appears twice, and the character's
    // package appears both as "kivo" and as the source of its own overlay.
    const std::vector<Expected> expected = {
        {"kivo", character.package, kDescription},
        {"part", makeUp, kMakeUpTip},
        {"part", hair, kHairTip},
        {"part", hair, kHairTip},
        {"part", character.package, Localized(8, 40)},
    };
    // Fatal on a mismatch, because the loop indexes the expected rows with the archive's count.
    ASSERT_EQ(count, expected.size());
    std::vector<std::string> files;
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // Declared inside the loop, so a value left from the previous record cannot satisfy the
        // checks.
        cKJString name("");
        cKJString type("");
        cKJString description("");
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        ASSERT_TRUE(reader->GetPackageFileInfo(i, name, length, type, description, hasChecksum, checksum));
        const std::string path = PathOf(expected[i].package);
        EXPECT_EQ(std::string(type.ToChar()), expected[i].type);
        EXPECT_EQ(std::string(description.ToChar()), expected[i].description);
        EXPECT_EQ(std::string(name.ToChar()), std::filesystem::path(path).filename().string());
        EXPECT_EQ(length, std::filesystem::file_size(path));
        EXPECT_TRUE(hasChecksum && checksum == ChecksumOf(expected[i].package));
        // Kept in record order, repeats included, as the script gets one file argument per record.
        files.push_back(path);
    }
    cKJString versions("");
    cKJAutoRefCount<cIQVCommonSystem> common;
    ASSERT_TRUE(KJGetFramework()->GetSystemService(cIQVCommonSystem::kServiceID, cIQVCommonSystem::kIID,
                                                   common.AsPPVoidParam()));
    uint32_t products = 0;
    reader->GetRequiredProductCount(products);
    // The required product depends on the machine: when the game's version can be read, exactly
    // that one entry is expected, otherwise none.
    if (common->GetGameVersion(versions)) {
        ASSERT_EQ(products, 1u);
        cKJString product("");
        reader->GetRequiredProductInfo(0, product);
        EXPECT_EQ(std::string(product.ToChar()), versions.ToChar());
    } else {
        EXPECT_EQ(products, 0u);
    }
    // The sample character uses only the game's data: no package is required.
    uint32_t required = 0;
    reader->GetRequiredPackageCount(required);
    EXPECT_EQ(required, 0u);

    // The independent reader agrees, byte for byte.
    std::string command = "python3 " + kArchiveCheck + " '" + archive + "'";
    for (const std::string& file : files) {
        command += " '" + file + "'";
    }
    std::string output;
    EXPECT_EQ(Run(command, output), 0) << output;
    EXPECT_NE(output.find("type Kivo\n"), std::string::npos) << output;
    // Looks for the character's record in the script's output: a space, "kivo", the size of the
    // package file in bytes, then the description "My character".
    EXPECT_NE(
        output.find(" kivo " + std::to_string(std::filesystem::file_size(files[0])) + " " + kDescription),
        std::string::npos)
        << output;

    // Every package is open again and still found.
    for (const tSegment& segment : {character.package, makeUp, hair}) {
        EXPECT_TRUE(segment->IsOpen()) << PathOf(segment);
    }
    // Loading the outfit by its key shows that the resource manager can still read from the
    // package, beyond the segment being open.
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    EXPECT_TRUE(QV::PersistSystem()->GetResource(character.outfitKey, nQVMKRCore::cIQVKivoOutfitData::kIID,
                                                 outfit.AsPPVoidParam(), 0, nullptr));
}

TEST_F(PackageArchiveTest, TheNameBecomesOneSafeFileName) {
    Package* screen = EnterWithDressedCharacter();
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* typed;
        const char* file;
    };
    // A name that is no file name gets its "a" first; what a file name cannot hold is dropped after that.
    for (const Case& c : {Case{"..a...b.", "a.b..Kivos2Pack"}, Case{"../x", "xa.Kivos2Pack"},
                          Case{"sub/..\\y", "suba.y.Kivos2Pack"}}) {
        // For the first case the expected stem is "a.b."; the extension brings its own dot, hence
        // the two in a row. In the second the path part is gone and "xa" stays on the desktop.
        SCOPED_TRACE(c.typed);
        const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type(c.typed, kDescription)},
                                               tAnswer{DialogAnswers::kYesOK, nullptr}});
        EXPECT_EQ(dialogs->unexpected, 0u);
        EXPECT_TRUE(std::filesystem::is_regular_file(desktop + c.file))
            << ::testing::PrintToString(DesktopFiles());
        // With the expected archive removed, an empty desktop shows that nothing else was written;
        // it also gives the next case a clean start.
        std::filesystem::remove(desktop + c.file);
        EXPECT_TRUE(DesktopFiles().empty()) << "nothing beside it";
    }
    // "../x" taken literally would land one folder above the desktop. Two parent_path calls are
    // needed because the first only strips the trailing slash: "/h/Desktop/" becomes "/h/Desktop",
    // then "/h".
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(desktop).parent_path().parent_path() /
                                         "xa.Kivos2Pack"));

    // A name of nothing but control characters is refused, then the dialog comes again.
    const auto dialogs =
        PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("\t\t", kDescription)},
                          tAnswer{DialogAnswers::kYesOK, nullptr}, tAnswer{DialogAnswers::kCancel, nullptr}});
    EXPECT_EQ(dialogs->unexpected, 0u);
    ASSERT_EQ(dialogs->messages.size(), 3u);
    EXPECT_EQ(dialogs->messages[1], Localized(8, 40));
    EXPECT_TRUE(DesktopFiles().empty());
}

// A home without its desktop folder gets one made, where the user-dirs rules put it; where none can be
// made the archive goes into the home folder, never into the program's or the current folder.
TEST_F(PackageArchiveTest, TheArchiveGoesToTheDesktopMadeWhenMissingElseToTheHome) {
    ASSERT_NE(EnterWithDressedCharacter(), nullptr);
    const std::string home = std::getenv("HOME");
    const std::string kept = desktop;
    // A plain file cannot contain a folder, so creating "blocker/Desktop" below it has to fail.
    std::ofstream(home + "/blocker") << "a file";
    struct Case {
        const char* name;
        std::string desktopVariable;
        std::string folder;
    };
    const Case cases[] = {
        {"no desktop folder", kept, kept},
        {"a desktop that cannot be made", home + "/blocker/Desktop", home + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so the first one can pass only if packaging creates the folder
        // itself.
        std::filesystem::remove_all(kept);
        setenv("VX_DESKTOP_DIR", c.desktopVariable.c_str(), 1);
        const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                                               tAnswer{DialogAnswers::kYesOK, nullptr}});
        EXPECT_EQ(dialogs->unexpected, 0u);
        ASSERT_EQ(dialogs->messages.size(), 2u);
        EXPECT_EQ(dialogs->messages[1], "Anna.Kivos2Pack");
        // The archive starts with this 18-character header, so a present but empty or foreign file
        // does not pass.
        EXPECT_EQ(FileBytes(c.folder + "Anna.Kivos2Pack").substr(0, 18), "Kivo2 Packager 1.0") << c.folder;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "Anna.Kivos2Pack"));
        std::filesystem::remove(c.folder + "Anna.Kivos2Pack");
    }
    // The environment belongs to the whole process; variable and folder are restored so that later
    // tests find the desktop they expect.
    setenv("VX_DESKTOP_DIR", kept.c_str(), 1);
    std::filesystem::create_directories(kept);
    std::filesystem::remove(home + "/blocker");
}

TEST_F(PackageArchiveTest, HintsAreRefusedAndCancelWritesNothing) {
    ASSERT_NE(EnterWithDressedCharacter(), nullptr);
    std::string firstName;
    std::string againName;
    // Reads the name field, which has the id 0x10100. The marker text keeps an absent field apart
    // from an empty one.
    const auto nameOf = [](cIVXWin* dialog) {
        auto* edit = dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(0x10100));
        return edit != nullptr ? std::string(edit->GetText()) : std::string("<no field>");
    };
    // The first answer accepts the dialog without typing, the second closes the refusal, and the
    // third reads the field once more before cancelling. Nothing may be on the desktop after that.
    const auto dialogs = PackageAnswering({
        tAnswer{DialogAnswers::kYesOK, [&](cIVXWin* dialog) { firstName = nameOf(dialog); }},
        tAnswer{DialogAnswers::kYesOK, nullptr},
        tAnswer{DialogAnswers::kCancel, [&](cIVXWin* dialog) { againName = nameOf(dialog); }},
    });
    EXPECT_EQ(dialogs->unexpected, 0u);
    ASSERT_EQ(dialogs->messages.size(), 3u);
    EXPECT_EQ(dialogs->messages[1], Localized(8, 40)) << "untouched hints are refused";
    EXPECT_EQ(againName, firstName) << "the dialog comes again with its text";
    EXPECT_TRUE(DesktopFiles().empty());
}

TEST_F(PackageArchiveTest, AnExistingArchiveIsReplacedOnlyAfterYes) {
    ASSERT_NE(EnterWithDressedCharacter(), nullptr);
    const std::string archive = desktop + "Anna.Kivos2Pack";
    std::ofstream(archive) << "older";
    {
        // Answering No keeps the old file and leads back to the name dialog, which is why a third
        // answer is needed to cancel.
        const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                                               tAnswer{DialogAnswers::kNo, nullptr},
                                               tAnswer{DialogAnswers::kCancel, nullptr}});
        EXPECT_EQ(dialogs->unexpected, 0u);
        ASSERT_EQ(dialogs->messages.size(), 3u);
        EXPECT_EQ(dialogs->messages[1], Localized(8, 28));
        EXPECT_EQ(FileBytes(archive), "older");
    }
    const auto dialogs =
        PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                          tAnswer{DialogAnswers::kYesOK, nullptr}, tAnswer{DialogAnswers::kYesOK, nullptr}});
    EXPECT_EQ(dialogs->unexpected, 0u);
    ASSERT_EQ(dialogs->messages.size(), 3u);
    EXPECT_EQ(dialogs->messages[2], "Anna.Kivos2Pack");
    EXPECT_EQ(FileBytes(archive).substr(0, 18), "Kivo2 Packager 1.0");
}

TEST_F(PackageArchiveTest, AFailedSaveReportsAndLeavesNoFile) {
    Package* screen = EnterWithDressedCharacter();
    ASSERT_NE(screen, nullptr);
    // A folder with the archive's name makes the save fail, because no file can be written at that
    // path.
    std::filesystem::create_directories(desktop + "Anna.Kivos2Pack");
    {
        const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                                               tAnswer{DialogAnswers::kYesOK, nullptr},
                                               tAnswer{DialogAnswers::kYesOK, nullptr}});
        EXPECT_EQ(dialogs->unexpected, 0u);
        ASSERT_EQ(dialogs->messages.size(), 3u);
        EXPECT_EQ(dialogs->messages[2], Localized(8, 43));
        // The blocking folder is still the only entry, so the failed save left no partial file
        // beside it.
        EXPECT_EQ(DesktopFiles(), std::vector<std::string>{"Anna.Kivos2Pack"});
        EXPECT_TRUE(std::filesystem::is_directory(desktop + "Anna.Kivos2Pack"));
    }
    // Packaging must leave the packages open after a failure as well, or the character and its
    // parts could no longer be loaded.
    EXPECT_TRUE(character.package->IsOpen() && makeUp->IsOpen() && hair->IsOpen());

    // For an upload the archive goes to the temporary folder and its path comes back; a folder in the way
    // gives null.
    const std::string temporary = program->Layout().userDataDir + "Temporary/";
    std::filesystem::create_directories(temporary);
    setenv("VX_TEMP_DIR", temporary.c_str(), 1);
    {
        // A single answer suffices: in upload mode no closing message follows a successful save.
        // The answers are set up before the call because PackageKivo shows its dialogs while it
        // runs.
        DialogAnswers answers({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)}});
        // The caller owns the returned string, so it goes straight into a unique_ptr.
        const std::unique_ptr<cKJString> path(screen->PackageKivo(true));
        ASSERT_NE(path, nullptr) << ::testing::PrintToString(answers.messages);
        std::string text = path->ToChar();
        // The path may come back with backslashes; they are turned into slashes before it is
        // compared.
        std::replace(text.begin(), text.end(), '\\', '/');
        EXPECT_EQ(std::filesystem::path(text), std::filesystem::path(temporary + "Anna.Kivos2Pack"));
        EXPECT_TRUE(std::filesystem::is_regular_file(temporary + "Anna.Kivos2Pack"));
        std::filesystem::remove(temporary + "Anna.Kivos2Pack");
    }
    // Not empty: the upload deletes a file of that name first, and an empty folder would go with it.
    std::filesystem::create_directories(temporary + "Anna.Kivos2Pack");
    std::ofstream(temporary + "Anna.Kivos2Pack/inside") << "kept";
    {
        DialogAnswers answers({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                               tAnswer{DialogAnswers::kYesOK, nullptr},
                               tAnswer{DialogAnswers::kYesOK, nullptr}});
        EXPECT_EQ(screen->PackageKivo(true), nullptr);
        EXPECT_EQ(answers.unexpected, 0u);
        ASSERT_EQ(answers.messages.size(), 3u);
        EXPECT_EQ(answers.messages[2], Localized(8, 43));
    }
    // Unset before the folder is deleted, so later tests are not pointed at a folder that no
    // longer exists.
    unsetenv("VX_TEMP_DIR");
    std::filesystem::remove_all(temporary);
}

TEST_F(PackageArchiveTest, TheNameFieldRefusesCharactersAFileNameCannotHold) {
    ASSERT_NE(EnterWithDressedCharacter(), nullptr);
    // Typed on the X server's keyboard into each field after a click on it (whose first focus clears the
    // hint): the description takes the colon, the name drops it.
    std::string name;
    std::string description;
    const auto dialogs = PackageAnswering(
        {tAnswer{DialogAnswers::kCancel, [&](cIVXWin* dialog) {
                     // Clicks into the field, types "b:a" and checks for the expected text, with a
                     // lambda to empty the field. Both returns yield std::string, since a lambda's
                     // return type is deduced and must agree.
                     const auto typeInto = [&](uint32_t id, const std::string& expected) {
                         auto* edit =
                             dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(id));
                         if (edit == nullptr) {
                             return std::string("<no field>");
                         }
                         const auto text = [edit] { return std::string(edit->GetText()); };
                         EXPECT_TRUE(XInput(
                             edit->AsIVXWin(), "click 1 sleep 0.1 type --delay 30 \"b:a\"",
                             [&] { return text() == expected; }, [edit] { edit->SetText("", 0, false); }))
                             << "field " << id << " holds \"" << text() << "\"";
                         return text();
                     };
                     // The description comes first as the control: it shows that the keyboard
                     // really delivers a colon, so its absence from the name is the field's doing.
                     description = typeInto(0x10200, "b:a");
                     name = typeInto(0x10100, "ba");
                 }}});
    EXPECT_EQ(dialogs->unexpected, 0u);
    EXPECT_EQ(description, "b:a") << "the keyboard types a colon";
    EXPECT_EQ(name, "ba") << "the name field drops it";
}

// "," and "." turn the character, but not while a text field has the focus: typed on the X server's
// keyboard into the field they reach its text, and the character stands still; held with the focus
// elsewhere, "," turns it.
TEST_F(PackageArchiveTest, TheTurnKeysTypedIntoAFocusedFieldReachItsTextAndTurnNothing) {
    ASSERT_NE(EnterWithDressedCharacter(), nullptr);
    std::string description;
    // Largest turning speed, in either direction, seen while the text is being checked. Keeping
    // the maximum means a short turn is not lost if the character stands still again by the end.
    float turnedWhileTyping = 0.0F;
    const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kCancel, [&](cIVXWin* dialog) {
        auto* edit = dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(0x10200));
        // Inside the lambda ASSERT returns only from the lambda, so the dialog is still answered
        // and the checks below still run.
        ASSERT_NE(edit, nullptr);
        const auto text = [edit] { return std::string(edit->GetText()); };
        EXPECT_TRUE(XInput(
            edit->AsIVXWin(), "click 1 sleep 0.1 type --delay 30 \"a,b.\"",
            [&] {
                turnedWhileTyping = std::max(turnedWhileTyping, std::fabs(controller->RotateVelocity()));
                return text() == "a,b.";
            },
            [edit] { edit->SetText("", 0, false); }));
        description = text();
    }}});
    EXPECT_EQ(dialogs->unexpected, 0u);
    EXPECT_EQ(description, "a,b.");
    // An exact comparison is right here: the value starts at zero and only a measured speed above
    // zero can raise it.
    EXPECT_EQ(turnedWhileTyping, 0.0F);

    // The same key with no text field focused turns the character.
    KJ::WM()->VXSetFocus(nullptr);
    // The comma is held for half a second so that the turn can be seen while it lasts; this key
    // turns in the negative direction.
    EXPECT_TRUE(XInput(manager->GetMainWindow(), "keydown comma sleep 0.5 keyup comma",
                       [&] { return controller->RotateVelocity() < 0.0F; }))
        << "the held comma did not turn the character";
}

} // namespace
} // namespace nPendra::screenstest
