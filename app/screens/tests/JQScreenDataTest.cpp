// What the project and character screens read from the sample installation and the program's string
// table: every localized string and string-table key they name, and every script they load.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "app/screens/tests/JQDialogProgram.h"
#include "family/common/QVString.h"
#include "shell/KRNStringFile.h"
#include "testing/VXTestData.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

constexpr uint32_t kTexts = 0x7F8760BB;
constexpr uint32_t kCommonTexts = 0x7F2128D7;

class ScreenData : public vx::screenstest::DialogProgram {};

struct tLocalizedString {
    uint32_t group;
    int16_t set;
    int16_t index;
    const char* reader;
};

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
    {kTexts, 8, 45, "load screen: the project's files are missing"},
    {kCommonTexts, 153, 18, "export screen: the name is too short"},
    {kCommonTexts, 172, 43, "package screen: no connection"},
};

TEST_F(ScreenData, EveryLocalizedStringTheScreensNameResolvesInEnglish) {
    for (const tLocalizedString& row : kLocalizedStrings) {
        SCOPED_TRACE(std::to_string(row.set) + "/" + std::to_string(row.index) + ", " + row.reader);
        const cQVString text(row.set, row.index, row.group);
        EXPECT_TRUE(text.WasFound());
        EXPECT_GT(text.Strlen(), 0u);
    }
    // The progress formats are given one double each.
    for (int16_t index : {71, 72}) {
        SCOPED_TRACE(index);
        const std::string format = cQVString(1, index, kTexts).ToChar();
        EXPECT_TRUE(std::regex_match(format, std::regex("[^%]*%[-+ #0]*[0-9]*(\\.[0-9]+)?f[^%]*"))) << format;
    }
}

TEST_F(ScreenData, EveryStringTableKeyTheScreensNameResolvesInEnglish) {
    std::filesystem::path root = vx::testing::TestDataDir();
    while (!root.empty() && root != root.root_path() &&
           !std::filesystem::exists(root / "shell/program/Resources")) {
        root = root.parent_path();
    }
    KRN::SetResourcesFolder((root / "shell/program/Resources").string());
    KRN::ForgetStringTables();
    KRN::RegisterStringFile("Morphery");
    struct Case {
        const char* key;
        const char* reader;
    };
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
        ASSERT_TRUE(KRN::GetResStringAsCString(c.key, text, sizeof text));
        EXPECT_GT(std::strlen(text), 10u);
    }
    EXPECT_EQ(KRN::GetResString("LANGUAGE"), "English") << "the start's texts are still read";
    KRN::UnregisterStringFile("Morphery");
    KRN::ForgetStringTables();
}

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
        SCOPED_TRACE(std::to_string(c.script) + ", " + c.users);
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        ASSERT_TRUE(nQVUI::LoadUIScript(c.script, main, nullptr, set.AsPPTypeParam(), true));
        ASSERT_NE(set, nullptr);
        EXPECT_GT(set->GetSize(), 0u);
        if (c.script == 0xEECA0006) {
            // The preview screens put the project folder where the instruction says "%D".
            cIVXWin* instruction = set->GetByIDAsIVXWin(0x1505);
            ASSERT_NE(instruction, nullptr);
            const cIVXString& caption = instruction->GetCaption();
            EXPECT_NE(std::string(caption.Data(), caption.Strlen()).find("%D"), std::string::npos);
        }
    }
}

} // namespace
