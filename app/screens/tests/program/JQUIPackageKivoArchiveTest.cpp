#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "resdb/VXPersistDB.h"

namespace nPendra::screenstest {
namespace {

using nQVMKRCore::cQVHairToneEntry;
using nQVMKRCore::cQVSkinToneEntry;
using nQVMKRCore::cQVTextureOverlayEntry;
using tSegment = cKJAutoRefCount<cIVXPersistDBSegment>;

constexpr const char* kDescription = "My character";
const std::string kArchiveCheck = VX_ARCHIVE_CHECK;

std::string PathOf(cIVXPersistDBSegment* segment) {
    cKJString path("");
    segment->GetPath(path);
    return path.ToChar();
}

cQVCrc128 ChecksumOf(cIVXPersistDBSegment* segment) {
    cQVCrc128 checksum;
    EXPECT_TRUE(tRegistry()->ComputeCRCForSegment(segment, checksum));
    return checksum;
}

class PackageArchiveTest : public PackageKivoTest {
protected:
    // The character "with parts": three lipstick variants of one family in one package, a hair tone and a
    // skin tone in another, a fragment that does not load, and a face overlay in its own package.
    bool SaveDressedCharacter() {
        lipsticks = saved->Package("Downloads/", "Lipsticks");
        tones = saved->Package("Downloads/", "Tones");
        if (lipsticks == nullptr || tones == nullptr) {
            return false;
        }
        std::vector<cVXPersistResourceKey> list;
        SavedCharacters::tPart part;
        const cQVLID family(0xA1, 0xB2, 0xC3, 0xD4);
        for (uint32_t variant = 0; variant < 3; ++variant) {
            cKJAutoRefCount<cQVTextureOverlayEntry> lipstick(new cQVTextureOverlayEntry());
            lipstick->SetSubType(2);
            lipstick->SetFamilyId(family);
            if (!saved->AddPart(lipsticks, *lipstick, nQVMKRCore::kTextureOverlayResourceType,
                                0x100 + variant, 8, 40, part)) {
                return false;
            }
            list.push_back(part.fragmentKey);
        }
        cKJAutoRefCount<cQVHairToneEntry> hair(new cQVHairToneEntry());
        cKJAutoRefCount<cQVSkinToneEntry> skin(new cQVSkinToneEntry());
        if (!saved->AddPart(tones, *hair, nQVMKRCore::kHairToneResourceType, 0x200, 8, 28, part)) {
            return false;
        }
        list.push_back(part.fragmentKey);
        if (!saved->AddPart(tones, *skin, nQVMKRCore::kSkinToneResourceType, 0x201, 8, 43, part)) {
            return false;
        }
        list.push_back(part.fragmentKey);
        list.push_back(cVXPersistResourceKey(SavedCharacters::kFragmentType, 0x7F00FFFF, 0xDEAD, 0));
        return saved->Save("Dressed", list, character,
                           [this](cIVXPersistDBSegment* own, std::vector<cVXPersistResourceKey>& keys) {
                               cKJAutoRefCount<cQVTextureOverlayEntry> beard(new cQVTextureOverlayEntry());
                               beard->SetSubType(0);
                               beard->SetFamilyId(cQVLID(0xE1, 0, 0, 1));
                               SavedCharacters::tPart ownPart;
                               if (!saved->AddPart(own, *beard, nQVMKRCore::kTextureOverlayResourceType,
                                                   0x300, 8, 40, ownPart)) {
                                   return false;
                               }
                               keys.push_back(ownPart.fragmentKey);
                               return true;
                           });
    }
    Package* EnterWithDressedCharacter() {
        if (!SaveDressedCharacter()) {
            ADD_FAILURE() << "the character was not saved";
            return nullptr;
        }
        ForgetBinCache();
        Package* screen = EnterPackage();
        if (screen == nullptr || screen->SelectedKey() != character.outfitKey) {
            ADD_FAILURE() << "the character is not selected";
            return nullptr;
        }
        return screen;
    }
    std::vector<std::string> DesktopFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(desktop)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    tSegment lipsticks;
    tSegment tones;
    SavedCharacters::tCharacter character;
};

TEST_F(PackageArchiveTest, CollectsOnePartPerFamilyAndEachPackageOnce) {
    Package* screen = EnterWithDressedCharacter();
    ASSERT_NE(screen, nullptr);
    std::vector<nPackage::cCustomPartInfo> parts;
    std::vector<tSegment> segments;
    screen->CollectCustomParts(parts, segments);
    struct Expected {
        int32_t type;
        std::string path;
        int16_t index;
    };
    const std::vector<Expected> expected = {
        {8, PathOf(lipsticks), 40}, {1, PathOf(tones), 28}, {0, PathOf(tones), 43}, {6, character.path, 40}};
    ASSERT_EQ(parts.size(), expected.size()) << "three variants of one family are one part";
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].partType, expected[i].type);
        EXPECT_EQ(std::string(parts[i].packagePath.ToChar()), expected[i].path);
        EXPECT_EQ(std::string(parts[i].name.ToChar()), Localized(8, expected[i].index));
        EXPECT_TRUE(parts[i].checksum == ChecksumOf(i == 3 ? character.package : i == 0 ? lipsticks : tones));
    }
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(PathOf(segments[0]), PathOf(lipsticks));
    EXPECT_EQ(PathOf(segments[1]), PathOf(tones));
    EXPECT_EQ(PathOf(segments[2]), character.path);

    // Without a selection there is nothing to collect.
    std::vector<cKJString> names;
    screen->GetPackageDependencies(segments, names);
    for (const cKJString& name : names) {
        EXPECT_EQ(std::string(name.ToChar()).find('/'), std::string::npos) << "a file name, not a path";
    }
}

TEST_F(PackageArchiveTest, PartTypesFollowTheEntryKinds) {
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
    const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                                           tAnswer{DialogAnswers::kYesOK, nullptr}});
    EXPECT_EQ(dialogs->unexpected, 0u);
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[1], "Anna.Kivos2Pack") << "the done message names the archive";
    const std::string archive = desktop + "Anna.Kivos2Pack";
    ASSERT_TRUE(std::filesystem::is_regular_file(archive));

    // Read back by the archive reader.
    cKJAutoRefCount<cIQVArchiveReader> reader;
    ASSERT_TRUE(
        VXCOM()->GetClassObject(cQVArchiveReader::kCLSID, cIQVArchiveReader::kIID, reader.AsPPVoidParam()));
    ASSERT_TRUE(reader->SetArchivePath(cKJString(archive.c_str())));
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    EXPECT_EQ(std::string(reader->GetArchiveType().Data(), reader->GetArchiveType().Strlen()), "Kivo");
    struct Expected {
        std::string type;
        tSegment package;
        std::string description;
    };
    const std::vector<Expected> expected = {
        {"kivo", character.package, kDescription},
        {"part", lipsticks, Localized(8, 40)},
        {"part", tones, Localized(8, 28)},
        {"part", tones, Localized(8, 43)},
        {"part", character.package, Localized(8, 40)},
    };
    ASSERT_EQ(count, expected.size());
    std::vector<std::string> files;
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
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
        files.push_back(path);
    }
    cKJString versions("");
    cKJAutoRefCount<cIQVCommonSystem> common;
    ASSERT_TRUE(KJGetFramework()->GetSystemService(cIQVCommonSystem::kServiceID, cIQVCommonSystem::kIID,
                                                   common.AsPPVoidParam()));
    uint32_t products = 0;
    reader->GetRequiredProductCount(products);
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
    EXPECT_NE(
        output.find(" kivo " + std::to_string(std::filesystem::file_size(files[0])) + " " + kDescription),
        std::string::npos)
        << output;

    // Every package is open again and still found.
    for (const tSegment& segment : {character.package, lipsticks, tones}) {
        EXPECT_TRUE(segment->IsOpen()) << PathOf(segment);
    }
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
        SCOPED_TRACE(c.typed);
        const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type(c.typed, kDescription)},
                                               tAnswer{DialogAnswers::kYesOK, nullptr}});
        EXPECT_EQ(dialogs->unexpected, 0u);
        EXPECT_TRUE(std::filesystem::is_regular_file(desktop + c.file))
            << ::testing::PrintToString(DesktopFiles());
        std::filesystem::remove(desktop + c.file);
        EXPECT_TRUE(DesktopFiles().empty()) << "nothing beside it";
    }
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

TEST_F(PackageArchiveTest, HintsAreRefusedAndCancelWritesNothing) {
    ASSERT_NE(EnterWithDressedCharacter(), nullptr);
    std::string firstName;
    std::string againName;
    const auto nameOf = [](cIVXWin* dialog) {
        auto* edit = dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(0x10100));
        return edit != nullptr ? std::string(edit->GetText()) : std::string("<no field>");
    };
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
    std::filesystem::create_directories(desktop + "Anna.Kivos2Pack");
    {
        const auto dialogs = PackageAnswering({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)},
                                               tAnswer{DialogAnswers::kYesOK, nullptr},
                                               tAnswer{DialogAnswers::kYesOK, nullptr}});
        EXPECT_EQ(dialogs->unexpected, 0u);
        ASSERT_EQ(dialogs->messages.size(), 3u);
        EXPECT_EQ(dialogs->messages[2], Localized(8, 43));
        EXPECT_EQ(DesktopFiles(), std::vector<std::string>{"Anna.Kivos2Pack"});
        EXPECT_TRUE(std::filesystem::is_directory(desktop + "Anna.Kivos2Pack"));
    }
    EXPECT_TRUE(character.package->IsOpen() && lipsticks->IsOpen() && tones->IsOpen());

    // For an upload the archive goes to the temporary folder and its path comes back; a folder in the way
    // gives null.
    const std::string temporary = program->Layout().userDataDir + "Temporary/";
    std::filesystem::create_directories(temporary);
    setenv("VX_TEMP_DIR", temporary.c_str(), 1);
    {
        DialogAnswers answers({tAnswer{DialogAnswers::kYesOK, Type("Anna", kDescription)}});
        const std::unique_ptr<cKJString> path(screen->PackageKivo(true));
        ASSERT_NE(path, nullptr) << ::testing::PrintToString(answers.messages);
        std::string text = path->ToChar();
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
    unsetenv("VX_TEMP_DIR");
    std::filesystem::remove_all(temporary);
}

TEST_F(PackageArchiveTest, TheNameFieldRefusesCharactersAFileNameCannotHold) {
    ASSERT_NE(EnterWithDressedCharacter(), nullptr);
    std::string before;
    std::string afterColon;
    std::string afterA;
    const auto dialogs = PackageAnswering(
        {tAnswer{DialogAnswers::kCancel, [&](cIVXWin* dialog) {
                     auto* edit =
                         dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(0x10100));
                     if (edit == nullptr) {
                         return;
                     }
                     const auto type = [edit](char character) {
                         cVXMessage typed{cIVXWin::kWinMsgCharacter, uintptr_t(uint8_t(character)), 0, 0};
                         edit->AsIVXWin()->DoMessage(typed);
                         return std::string(edit->GetText());
                     };
                     before = edit->GetText();
                     afterColon = type(':');
                     afterA = type('a');
                 }}});
    EXPECT_EQ(afterColon, before);
    EXPECT_EQ(afterA.size(), before.size() + 1);
    EXPECT_NE(afterA.find('a'), std::string::npos);
    EXPECT_EQ(afterA.find(':'), std::string::npos);
}

} // namespace
} // namespace nPendra::screenstest
