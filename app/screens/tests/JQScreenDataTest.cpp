// What the project and character screens, the editor and the application's dialogs read from the sample
// installation and the program's string table: every localized string and string-table key they name,
// every script they load, and that no text set of the installation is held twice (the package found first
// would hide the other's texts).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/tests/JQDialogProgram.h"
#include "family/common/QVString.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "shell/KRNStringFile.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

// The group part of a text's key. A text is named by group, set and index together, so 153/18 of
// kCommonTexts is no text of kTexts.
constexpr uint32_t kTexts = 0x7F8760BB;
constexpr uint32_t kCommonTexts = 0x7F2128D7;

// Adds nothing to the dialog fixture; it gives these tests a suite name of their own.
class ScreenData : public vx::screenstest::DialogProgram {};

// One text that a screen asks for. The reader serves only the failure message, to say which screen
// would lack its text.
struct tLocalizedString {
    uint32_t group;
    int16_t set;
    int16_t index;
    const char* reader;
};

// The list is kept by hand: a text that a screen starts to read is checked only once it has a row
// here.
constexpr tLocalizedString kLocalizedStrings[] = {
    {kTexts, 1, 71, "export screen: export progress format"},
    {kTexts, 1, 72, "import screen: packaging progress format"},
    {kTexts, 1, 74, "export screen: progress text at the start"},
    {kTexts, 1, 75, "import screen: progress text at the start"},
    {kTexts, 1, 79, "upload start, login box, web upload: the login message"},
    {kTexts, 4, 1, "package screen: caption swapped while a .Mac upload runs"},
    {kTexts, 4, 2, "package screen: caption swapped while the upload choice is on"},
    {kTexts, 4, 9, "package screen: caption swapped while a .Mac upload runs"},
    {kTexts, 5, 10, "preview screens: the description box's placeholder"},
    {kTexts, 5, 20, "export screen: the name prompt"},
    {kTexts, 7, 20, "load screen: delete the selected project?"},
    {kTexts, 8, 1, "preview screens: imported"},
    {kTexts, 8, 2, "character bin: delete the selected character?"},
    {kTexts, 8, 5, "import screen, preview screens: the import failed"},
    {kTexts, 8, 6, "login box: login refused"},
    {kTexts, 8, 10, "import screen, preview screens: the project's folder is missing"},
    {kTexts, 8, 12, "import screen: saved"},
    {kTexts, 8, 13, "full-face and make-up previews: no age or gender chosen"},
    {kTexts, 8, 14, "clothing preview: no category chosen"},
    {kTexts, 8, 27, "export screen: the project exists"},
    {kTexts, 8, 28, "packaging: replace the archive?"},
    {kTexts, 8, 30, "preview screens: leave the preview?"},
    {kTexts, 8, 31, "export screen: the name has a forbidden character"},
    {kTexts, 8, 40, "upload dialog: no name"},
    {kTexts, 8, 42, "export screen: the pictures failed"},
    {kTexts, 8, 44, "export screen: the export failed"},
    {kTexts, 8, 43, "packaging, editor: the character could not be saved"},
    {kTexts, 8, 45, "load screen: the project's files are missing"},
    {kCommonTexts, 153, 18, "export screen: the name is too short"},
    {kCommonTexts, 172, 43, "package screen: no connection"},
    // The editor's questions.
    {kTexts, 8, 15, "editor: leave the editor?"},
    {kTexts, 5, 29, "editor and pickers: delete the selected item?"},
    // The application's start-up, quit question and the window controls' default button captions.
    {kTexts, 7, 22, "start-up: the application's name"},
    {kTexts, 8, 16, "start-up: the game is running"},
    {kTexts, 8, 17, "start-up: the editor is running already"},
    {kTexts, 8, 0x20, "UI controller: the quit question"},
    {kCommonTexts, 153, 8, "start-up: the crash message"},
    {kTexts, 8, 18, "window controls: Retry"},
    {kTexts, 8, 19, "window controls: Abort"},
    {kTexts, 8, 20, "window controls: No"},
    {kTexts, 8, 36, "window controls: OK"},
    {kTexts, 8, 37, "window controls: Cancel"},
    {kTexts, 8, 38, "window controls: Yes"},
    {kTexts, 8, 39, "window controls: Ignore"},
};

// The checks are EXPECTs, so one run reports every missing text, not just the first. The language
// is the one the fixture's reset leads to.
TEST_F(ScreenData, EveryLocalizedStringTheScreensNameResolvesInEnglish) {
    for (const tLocalizedString& row : kLocalizedStrings) {
        // Gives for example "8/40, upload dialog: no name"; the row written with 0x20 appears as
        // 8/32.
        SCOPED_TRACE(std::to_string(row.set) + "/" + std::to_string(row.index) + ", " + row.reader);
        // The constructor takes set, index, group, while the row starts with the group. Swapping
        // them could compile with no more than a warning and look up another text.
        const cQVString text(row.set, row.index, row.group);
        EXPECT_TRUE(text.WasFound());
        // A text can be found and still be empty, which would leave a blank message or caption on
        // the screen.
        EXPECT_GT(text.Strlen(), 0u);
    }
    // The name dialog refuses a missing name and a missing description alike, while packaging as well as
    // uploading: its refusal asks for both.
    const std::string refusal = cQVString(8, 40, kTexts).ToChar();
    // The searches are case-sensitive: "name" must occur in lower case, and a "Name" at the start
    // of a sentence would not count.
    EXPECT_NE(refusal.find("name"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("description"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("upload"), std::string::npos) << refusal;
    // The progress formats are given one double each.
    for (int16_t index : {71, 72}) {
        SCOPED_TRACE(index);
        const std::string format = cQVString(1, index, kTexts).ToChar();
        // The whole text must hold one conversion, ending in f, and no other percent sign.
        // "Packing %.1f done" passes; "%d" fails, as it would misread a double, and "%.0f%%" fails
        // because of the second percent sign after the f.
        EXPECT_TRUE(std::regex_match(format, std::regex("[^%]*%[-+ #0]*[0-9]*(\\.[0-9]+)?f[^%]*"))) << format;
    }
}

TEST_F(ScreenData, EveryStringTableKeyTheScreensNameResolvesInEnglish) {
    std::filesystem::path root = vx::testing::TestDataDir();
    // Climbs from the test data folder to the nearest folder that contains the program's
    // resources, so the test does not depend on how deep the data lies. The climb stops at an
    // empty path or the file system's root, which is not itself examined.
    while (!root.empty() && root != root.root_path() &&
           !std::filesystem::exists(root / "shell/program/Resources")) {
        root = root.parent_path();
    }
    // Not undone in this test: the fixture's TearDown puts the saved folder back.
    KRN::SetResourcesFolder((root / "shell/program/Resources").string());
    // Tables read from the earlier folder must go first, or a lookup could still be answered from
    // them.
    KRN::ForgetStringTables();
    KRN::RegisterStringFile("Morphery");
    struct Case {
        const char* key;
        const char* reader;
    };
    // The keys are checked by name against the real string table of the program, not against the
    // sample installation.
    const Case kCases[] = {
        {"DM_AskWhereToUploadKey", "package screen: the where-to question"},
        {"DM_LoggingInKey", "upload start: the .Mac progress dialog's message"},
        {"DM_NoAccountKey", "upload start: no .Mac account"},
        {"DM_NotConfiguredKey", "upload start: the .Mac credentials do not validate"},
        {"DM_PackageKivoToDoTMacKey", "package screen: a .Mac upload's caption"},
        {"DM_PackageToDotMacKey", "package screen: a .Mac upload's caption"},
        {"DM_PackageToEitherKey", "package screen: the upload choice's caption"},
        {"DM_SuccessfulUploadKey", "upload start: the .Mac upload finished"},
        {"DM_FailedUploadKey", "upload start: the .Mac upload failed"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + ", " + c.reader);
        char text[1024] = {};
        // An ASSERT, unlike the length check below: without a text there is nothing to measure,
        // and the test ends at the first missing key.
        ASSERT_TRUE(KRN::GetResStringAsCString(c.key, text, sizeof text));
        // Eleven bytes are the least that pass, so an empty or one-word entry is caught as well as
        // a missing one.
        EXPECT_GT(std::strlen(text), 10u);
    }
    // Asked while the Morphery file is still registered, so it also shows that adding that file
    // does not hide this key.
    EXPECT_EQ(KRN::GetResString("LANGUAGE"), "English") << "the start's texts are still read";
    // The registration and the tables are shared by the process, so both are cleared for the tests
    // that follow.
    KRN::UnregisterStringFile("Morphery");
    KRN::ForgetStringTables();
}

// The whole sample installation as vx_sample_game writes it: a text set (STR# record) that two packages
// hold is served from the one the resource manager finds first, and the other's strings are lost.
TEST_F(ScreenData, NoTextSetOfTheSampleInstallationIsHeldByTwoPackages) {
    // Serves as the home folder and the XDG folders of the started program, so its output and
    // settings stay away from the user's own and go when the test ends.
    vx::testing::TempDir home;
    // The paths are quoted so that spaces in them do not split an argument. The program's output
    // is discarded, which is why the assertion prints the command: it can be run again by hand.
    const std::string command = "HOME='" + home.Path() + "' XDG_CONFIG_HOME='" + home.Path() +
                                "/.config' XDG_DATA_HOME='" + home.Path() + "/.local/share' '" +
                                VX_SAMPLE_GAME_PROGRAM + "' '" + home.Path() + "/Game' --documents '" +
                                home.Path() + "/Documents' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The four characters "STR#" as one number: 0x53, 0x54, 0x52, 0x23.
    constexpr uint32_t kTextSetType = 0x53545223;
    // Maps a text set's group and instance to the packages that hold it, as paths relative to the
    // home folder. A set is held once when its list has one entry.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::string>> holders;
    size_t packages = 0;
    std::error_code error;
    // The error-code forms do not throw; a failed step ends the walk early. The package count
    // checked after the loop keeps a walk that broke off at the start from passing.
    for (std::filesystem::recursive_directory_iterator entry(home.Path(), error), end; !error && entry != end;
         entry.increment(error)) {
        // The extension includes the dot and is compared case-sensitively.
        if (!entry->is_regular_file() || entry->path().extension() != ".package") {
            continue;
        }
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(entry->path().c_str()));
        // A package that does not open is passed over and not counted, so it can only show up
        // through the total.
        if (!package->Open(true, false)) {
            continue;
        }
        ++packages;
        cVXPersistResourceKeyList keys;
        package->AsIVXPersistDBSegment()->GetResourceKeyList(&keys, nullptr);
        for (const cVXPersistResourceKey& key : keys) {
            if (key.type == kTextSetType) {
                // The index operator makes an empty list at the first sight of a set. If packages
                // A and B both hold set 8 of one group, the list becomes A, B and its size of 2
                // fails the check below.
                holders[{key.group, key.instance}].push_back(
                    std::filesystem::relative(entry->path(), home.Path()).string());
            }
        }
        package->Close();
        package->Shutdown();
    }
    // At least eleven packages must have been opened. Without this and the next check an empty
    // installation would pass, as there would be no set to compare.
    EXPECT_GT(packages, 10u);
    EXPECT_FALSE(holders.empty());
    for (const auto& [set, paths] : holders) {
        std::string where;
        for (const std::string& path : paths) {
            where += " " + path;
        }
        // The group is printed in hexadecimal, as the constants above are written, and the stream
        // is then switched back, since std::hex would otherwise stay on for the set number.
        EXPECT_EQ(paths.size(), 1u) << "group " << std::hex << set.first << ", set " << std::dec << set.second
                                    << ":" << where;
    }
}

// Loads each script for real instead of looking for its key, so a script that is present but
// cannot be built fails too.
TEST_F(ScreenData, EveryScriptTheScreensLoadIsThere) {
    struct Case {
        uint32_t script;
        const char* users;
    };
    const Case kCases[] = {
        {0xEECA0001, "character and mannequin cells"},
        {0xEECA0002, "character bin"},
        {0xEECA0004, "hair cells"},
        {0xEECA0005, "the common frame of every screen"},
        {0xEECA0006, "preview panel"},
        {0xEECA0009, "load-list row"},
        {0xEECA000D, "mannequin bin"},
        {0xEECA0010, "export screen"},
        {0xEECA0011, "load screen"},
        {0xEECA0012, "import screen"},
        {0xEECA0013, "picker cell"},
        {0xEECA0014, "name dialog"},
        {0xEECA0015, "login dialog"},
        {0xEECA0016, "name dialog with the file-name filter"},
        {0xEECA0017, "package screen"},
        {0xEECA0018, "packaging-done message"},
        {0xEECA001B, "pickers"},
        {0xEECA0020, "message dialog"},
        {0xEECA0021, "question dialog"},
        {0xEECA0024, "progress dialogs"},
    };
    for (const Case& c : kCases) {
        // The script number appears in decimal: 0xEECA0001 is shown as 4006215681.
        SCOPED_TRACE(std::to_string(c.script) + ", " + c.users);
        // Declared inside the loop, so each script's set is released before the next one loads.
        // Controls still under the main window after the last pass are removed by the fixture's
        // TearDown.
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        ASSERT_TRUE(nQVUI::LoadUIScript(c.script, main, nullptr, set.AsPPTypeParam(), true));
        ASSERT_NE(set, nullptr);
        // A script may load and yet create no control; a screen would then find none of its
        // windows.
        EXPECT_GT(set->GetSize(), 0u);
        // Only the preview panel has this further condition, as a caption without the marker would
        // leave no place for the folder's name.
        if (c.script == 0xEECA0006) {
            // The preview screens put the project folder where the instruction says "%D".
            cIVXWin* instruction = set->GetByIDAsIVXWin(0x1505);
            // Asserted because the caption is read through this pointer on the next line.
            ASSERT_NE(instruction, nullptr);
            const cIVXString& caption = instruction->GetCaption();
            // Built from data and length, so the search does not rely on a terminating zero.
            EXPECT_NE(std::string(caption.Data(), caption.Strlen()).find("%D"), std::string::npos);
        }
    }
}

} // namespace
