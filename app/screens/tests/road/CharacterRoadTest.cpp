// The character road in the real program on the sample game: the sample character dressed with a
// user-made make-up in the editor and saved, then packed from the package-character screen into an archive
// on the desktop, which the archive reader and an independent reader find holding the character's package
// and the make-up's. Every input a real X event into Morphery's window, every step a settled capture.
// Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screens/tests/road/JQProgramRoad.h"
#include "family/common/QVArchiveReader.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

namespace nPendra::roadtest {
namespace {

using nQVSampleGame::kCharacterBinScript;
using nQVSampleGame::kEditorScreenScript;
using nQVSampleGame::kFilteredNameDialogScript;
using nQVSampleGame::kPackagedMessageScript;
using nQVSampleGame::kPackageScreenScript;

constexpr uint32_t kPackageButton = 0xD002;
constexpr uint32_t kBinButton = 0xD003;
constexpr uint32_t kEditButton = 0xA400;
constexpr uint32_t kMakeupStep = 0x4104;
constexpr uint32_t kMakeupTab = 0x4231;
constexpr uint32_t kLips = 0x4A06;
constexpr uint32_t kMakeupGrid = 0x4A03;
constexpr uint32_t kSaveButton = 0x4C00;
constexpr uint32_t kBuildButton = 0xA900;
constexpr uint32_t kCharacterGrid = 0xB100;
constexpr uint32_t kPackCharacter = 0xB500;
constexpr uint32_t kNameField = 0x10100;
constexpr uint32_t kDescriptionField = 0x10200;
// The user-made lip colour of the sample's downloads: the third cell of the lip colours, after the none
// cell and the game's own.
constexpr uint32_t kUserLipsCell = 2;
// The package screen shows its dialogs over itself.
constexpr bool kOverScreen = true;
constexpr const char* kUserLipsPackage = "/Downloads/EditorMakeup.package";

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t read = 0; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, read);
        }
        pclose(pipe);
    }
    return text;
}

bool SameBytes(const std::string& one, const std::string& two) {
    return std::system(("cmp -s '" + one + "' '" + two + "'").c_str()) == 0;
}

class CharacterRoad : public ProgramRoad {
protected:
    // The character bin's sample character in the editor, wearing the user-made lip colour, saved: the
    // new package in "SavedKivos/".
    std::string DressAndSave() {
        Click(0, nQVSampleGame::kFrameBuildButtonID);
        Step("build");
        Click(nQVSampleGame::kBuildScreenScript, kBinButton);
        Expect(Halved(Step("character-bin")), "character_bin", kRendered);
        Click(kCharacterBinScript, kEditButton);
        Step("editor");
        Click(kEditorScreenScript, kMakeupStep);
        Step("makeup-step");
        Click(kEditorScreenScript, kMakeupTab);
        Step("makeup-panel");
        Click(kEditorScreenScript, kLips);
        Step("lips");
        Click(layout->CellCentre(kEditorScreenScript, kMakeupGrid, nQVSampleGame::kPickerCellScript,
                                 kCellButton, kUserLipsCell));
        Expect(Halved(Step("user-lips")), "user_lips", kRendered);
        const std::vector<std::string> before = SavedPackages();
        Click(kEditorScreenScript, kSaveButton);
        Expect(Halved(Step("saved")), "saved", kRendered);
        const std::vector<std::string> added = Added(before, SavedPackages());
        EXPECT_EQ(added.size(), 1u) << driver->ErrorText();
        return added.size() == 1 ? added.front() : std::string();
    }
};

TEST_F(CharacterRoad, TheSavedCharacterIsPackedOnTheDesktopWithItsUserMadeMakeup) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string saved = DressAndSave();
    ASSERT_FALSE(saved.empty());

    // The package-character screen, the character, the name dialog: the colon is refused as typed.
    Click(kCharacterBinScript, kBuildButton);
    Step("build-again");
    Click(nQVSampleGame::kBuildScreenScript, kPackageButton);
    Step("package-screen");
    // The saved character is the first of the user's own, and chosen at the start.
    Click(layout->CellCentre(kPackageScreenScript, kCharacterGrid, nQVSampleGame::kCharacterCellScript,
                                  kCellButton));
    Expect(Halved(Step("package-chosen", false)), "package_chosen", kRendered);
    Click(kPackageScreenScript, kPackCharacter);
    Step("name-dialog");
    Click(layout->DialogCentre(kFilteredNameDialogScript, kNameField, kOverScreen));
    ASSERT_TRUE(driver->Type("An:na"));
    Step("name-typed");
    Click(layout->DialogCentre(kFilteredNameDialogScript, kDescriptionField, kOverScreen));
    ASSERT_TRUE(driver->Type("Anna from the road"));
    const BackBufferPicture named = Step("named");
    // The name and description fields: the colon was refused as it was typed.
    const tRect dialog = layout->DialogArea(kFilteredNameDialogScript, kOverScreen);
    Expect(Crop(named, tRect{dialog.left + 150, dialog.top + 48, dialog.left + 410, dialog.top + 130}),
           "name_fields", kWithCaret);
    ClickInDialog(kFilteredNameDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    const BackBufferPicture done = Step("packaged");
    Expect(Crop(done, layout->DialogArea(kPackagedMessageScript, kOverScreen)), "packaged_message", kExact);
    ClickInDialog(kPackagedMessageScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    Step("package-screen-again");

    // The archive, read back by the archive reader and by the independent reader.
    const std::string archive = Desktop() + "Anna.Kivos2Pack";
    ASSERT_TRUE(std::filesystem::is_regular_file(archive)) << driver->ErrorText();
    const std::vector<std::string> downloads = FilesBelow(driver->Documents(), kUserLipsPackage);
    ASSERT_EQ(downloads.size(), 1u);
    const std::string makeup = downloads.front();
    cKJAutoRefCount<cQVArchiveReader> reader(new cQVArchiveReader());
    ASSERT_TRUE(reader->SetArchivePath(cKJString(archive.c_str())));
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    struct tExpected {
        std::string type;
        std::string path;
    };
    const std::vector<tExpected> expected = {{"kivo", saved}, {"part", makeup}};
    ASSERT_GE(count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        cKJString name("");
        cKJString type("");
        cKJString description("");
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        ASSERT_TRUE(
            reader->GetPackageFileInfo(uint32_t(i), name, length, type, description, hasChecksum, checksum));
        EXPECT_EQ(std::string(type.ToChar()), expected[i].type);
        EXPECT_EQ(std::string(name.ToChar()), std::filesystem::path(expected[i].path).filename().string());
        std::error_code error;
        EXPECT_EQ(length, std::filesystem::file_size(expected[i].path, error));
        const std::string extracted = driver->Home() + "/extracted-" + std::to_string(i);
        ASSERT_TRUE(reader->ExtractPackage(uint32_t(i), cKJString(extracted.c_str())));
        EXPECT_TRUE(SameBytes(extracted, expected[i].path)) << expected[i].path;
    }
    const std::string check =
        Output(std::string(VX_PYTHON3) + " '" + VX_ARCHIVE_CHECK + "' '" + archive + "' 2>&1");
    EXPECT_NE(check.find("file " + std::filesystem::path(saved).filename().string() + " kivo "),
              std::string::npos)
        << check;
    EXPECT_NE(check.find("file EditorMakeup.package part "), std::string::npos) << check;
    EXPECT_EQ(FilesBelow(Temporary(), ".Kivos2Pack"), std::vector<std::string>{});
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheQuestion());
}

} // namespace
} // namespace nPendra::roadtest
