/*
 * Tests how text keys are answered from .strings tables on disk, and the features that rest on
 * that lookup: the language number, the game name put into texts, and windows and menu bars built
 * from registered nibs. The fixture writes two small tables into a temporary resources folder; a
 * test registers table names, asks for keys and compares the answers. Registered names, loaded
 * tables, the language number, the game name and the bundle values outlive a single call, so a
 * test that changes a file or a locale must first make the shell forget what it has kept.
 */
#include "shell/KRNStringFile.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/KRNBundleInfo.h"
#include "shell/KRNGameName.h"
#include "shell/KRNLanguage.h"
#include "shell/KRNNib.h"
#include "shell/KRNShellState.h"
#include "shell/internal/KRNStringsFormat.h"
#include "testing/VXTempHome.h"

namespace {

// Creates the parent folders, so a test can add a new .lproj folder just by naming a file in it.
// Writing again replaces the old content, and binary mode keeps the bytes exactly as given.
void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The message-language variables, cleared for the test and put back afterwards.
class LanguageEnvironment {
public:
    LanguageEnvironment() {
        for (Saved& saved : mSaved) {
            const char* value = std::getenv(saved.name);
            // Keeps a variable that was unset apart from one set to an empty text, as the
            // destructor must restore these differently.
            saved.present = value != nullptr;
            // The text is copied before unsetenv, after which the pointer from getenv may no
            // longer be valid.
            saved.value = value ? value : "";
            unsetenv(saved.name);
        }
    }
    ~LanguageEnvironment() {
        for (const Saved& saved : mSaved) {
            if (saved.present)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        bool present;
        std::string value;
    };
    Saved mSaved[3] = {{"LC_ALL", false, ""}, {"LC_MESSAGES", false, ""}, {"LANG", false, ""}};
};

} // namespace

// Gives a test a resources folder with an English shell table and program table. mEnvironment is a
// member, so the locale variables are already cleared when SetUp runs and are put back after
// TearDown.
class KRNStringFile : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedName = KRN::mGameName;
        KRN::SetResourcesFolder(mDir.Path());
        // The language number is kept for the process, so one worked out by an earlier test would
        // otherwise answer here.
        KRN::ForgetCurrentLanguage();
        // "shared" stands in both tables with different texts, which shows which table answered;
        // "shellOnly" and "LANGUAGE" are in this one alone.
        WriteFile(mDir / "en.lproj/KRNCore.strings",
                  "/* shell texts */\n\"shared\" = \"from the shell\";\n\"shellOnly\" = \"abcdef\";\n"
                  "\"LANGUAGE\" = \"FRENCH\";\n");
        WriteFile(mDir / "en.lproj/Morphery.strings",
                  "// the program's texts\n\"shared\" = \"from the program\";\nunquoted = word;\n"
                  "\"escapes\" = \"tab\\there \\\"quoted\\\" \\U00e9\\n\";\n\"keyOnly\";\n");
    }
    void TearDown() override {
        // Unregisters whatever names a test left in the chain, so tests need not do it themselves.
        for (const std::string& name : KRN::StringFileChain())
            KRN::UnregisterStringFile(name.c_str());
        KRN::ForgetCurrentLanguage();
        std::strcpy(KRN::mGameName, mSavedName.c_str());
        KRN::SetResourcesFolder("");
    }

    // The order matters: Morphery is registered last and is therefore asked before KRNCore.
    void RegisterBoth() {
        KRN::RegisterStringFile("KRNCore");
        KRN::RegisterStringFile("Morphery");
    }

    LanguageEnvironment mEnvironment;
    vx::testing::TempDir mDir;
    std::string mSavedName;
};

TEST_F(KRNStringFile, NewestTableAnswersFirst) {
    RegisterBoth();
    EXPECT_EQ(KRN::StringFileChain(), (std::vector<std::string>{"Morphery", "KRNCore"}));
    EXPECT_EQ(KRN::GetResString("shared"), "from the program");
    EXPECT_EQ(KRN::GetResString("shellOnly"), "abcdef");
    EXPECT_EQ(KRN::GetResString("missing"), "");
    EXPECT_EQ(KRN::GetResString("unquoted"), "word");
    EXPECT_EQ(KRN::GetResString("escapes"), "tab\there \"quoted\" \xC3\xA9\n");
    // An entry with a key and no value answers with the key itself.
    EXPECT_EQ(KRN::GetResString("keyOnly"), "keyOnly");
    KRN::UnregisterStringFile("Morphery");
    // With the newer table gone, the same key falls through to the older one; once both are gone
    // it answers an empty text.
    EXPECT_EQ(KRN::GetResString("shared"), "from the shell");
    KRN::UnregisterStringFile("KRNCore");
    EXPECT_EQ(KRN::GetResString("shared"), "");
}

TEST_F(KRNStringFile, BuffersGetWhatFits) {
    RegisterBoth();
    // Room for three characters and the terminator, so "abcdef" is cut to "abc" and the call still
    // succeeds.
    char buffer[4];
    ASSERT_TRUE(KRN::GetResStringAsCString("shellOnly", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    char wide[32];
    ASSERT_TRUE(KRN::GetResStringAsCString("escapes", wide, sizeof wide));
    // The C string form is Mac Roman, not UTF-8: the é after the 18 characters before it is the
    // single byte 0x8E, where GetResString gives the two bytes C3 A9.
    EXPECT_EQ(static_cast<unsigned char>(wide[std::strlen("tab\there \"quoted\" ")]), 0x8E) << "Mac Roman";
    // A missing key still succeeds and empties the buffer, which held "abc" until now.
    ASSERT_TRUE(KRN::GetResStringAsCString("missing", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    unsigned char pascal[8];
    ASSERT_EQ(KRN::GetResStringAsPascalString("shellOnly", pascal, sizeof pascal), pascal);
    EXPECT_EQ(pascal[0], 6);
    EXPECT_EQ(std::memcmp(pascal + 1, "abcdef", 6), 0);
    // Six letters and the length byte need seven bytes. Unlike the C string form, the Pascal form
    // refuses a buffer of six instead of cutting the text.
    EXPECT_EQ(KRN::GetResStringAsPascalString("shellOnly", pascal, 6), nullptr) << "does not fit";
}

// A folder may be named by language code (fr.lproj) or by the language's English name
// (German.lproj). A locale with no folder of its own, such as es_ES, and the plain "C" locale fall
// back to en.lproj.
TEST_F(KRNStringFile, TheUsersLanguageChoosesTheTable) {
    WriteFile(mDir / "fr.lproj/Morphery.strings", "\"shared\" = \"du programme\";");
    WriteFile(mDir / "German.lproj/Morphery.strings", "\"shared\" = \"vom Programm\";");
    KRN::RegisterStringFile("Morphery");
    struct Case {
        const char* locale;
        const char* text;
    };
    const Case kCases[] = {{"fr_FR.UTF-8", "du programme"}, {"de_DE", "vom Programm"}, {"es_ES", "from the program"},
                           {"C", "from the program"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        // Drops the loaded table but not the registered name, so the next lookup chooses a folder
        // again for the new locale.
        KRN::ForgetStringTables();
        EXPECT_EQ(KRN::GetResString("shared"), c.text);
    }
}

TEST_F(KRNStringFile, LanguageNumberComesFromTheStringFiles) {
    RegisterBoth();
    char id[64];
    // The ID is the text of the "LANGUAGE" key. Morphery's table lacks it, so it comes from
    // KRNCore.
    KRN::GetCurrentLanguageID(sizeof id, id);
    EXPECT_STREQ(id, "FRENCH");
    EXPECT_EQ(KRN::GetCurrentLanguage(), KRN::kLanguageFrench) << "compared without regard to case";
    WriteFile(mDir / "en.lproj/KRNCore.strings", "\"LANGUAGE\" = \"Spanish\";");
    // Forgetting the tables is not enough to change the number, which is kept apart from them
    // until ForgetCurrentLanguage.
    KRN::ForgetStringTables();
    EXPECT_EQ(KRN::GetCurrentLanguage(), KRN::kLanguageFrench) << "kept from the first answer";
    KRN::ForgetCurrentLanguage();
    EXPECT_EQ(KRN::GetCurrentLanguage(), KRN::kLanguageEnglish) << "an unknown language is English";
}

TEST_F(KRNStringFile, BrokenOrForeignTablesAreReadSafely) {
    struct Case {
        const char* name;
        std::string data;
        bool ok;
        const char* key;
        const char* value;
    };
    // The UTF-16 texts hold zero bytes, so their length is given: a two-byte mark and eight
    // two-byte characters make 18. Octal 101 is 65, "A"; the pair D83D DE00 joins to U+1F600, four
    // bytes in UTF-8, while half a pair becomes U+FFFD. Even the last entry needs its semicolon.
    const Case kCases[] = {
        {"utf-16 little-endian", std::string("\xFF\xFE\"\0k\0\"\0=\0\"\0\xE9\0\"\0;\0", 18), true, "k", "\xC3\xA9"},
        {"utf-16 big-endian", std::string("\xFE\xFF\0\"\0k\0\"\0=\0\"\0v\0\"\0;", 18), true, "k", "v"},
        {"utf-8 mark", "\xEF\xBB\xBF\"k\" = \"v\";", true, "k", "v"},
        {"octal and surrogates", "\"k\" = \"\\101\\UD83D\\UDE00\";", true, "k", "A\xF0\x9F\x98\x80"},
        {"lone surrogate", "\"k\" = \"\\UD83Dx\";", true, "k", "\xEF\xBF\xBDx"},
        {"later entry wins", "k = a; k = b;", true, "k", "b"},
        {"missing semicolon", "\"k\" = \"v\"", false, nullptr, nullptr},
        {"unterminated string", "\"k\" = \"v;", false, nullptr, nullptr},
        {"unterminated comment", "/* \"k\" = \"v\";", false, nullptr, nullptr},
        {"bad escape", "\"k\" = \"\\Uzz\";", false, nullptr, nullptr},
        {"stray character", "\"k\" = \"v\"; }", false, nullptr, nullptr},
        {"backslash at the end", "\"k\" = \"\\", false, nullptr, nullptr},
        {"empty", "", true, nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> table;
        std::string error;
        EXPECT_EQ(KRN::internal::ParseStringsTable(c.data.data(), c.data.size(), table, error), c.ok) << error;
        // A failed parse must leave nothing behind: in the stray character case a complete entry
        // comes before the bad brace, and the table must still be empty.
        if (!c.ok) {
            EXPECT_TRUE(table.empty());
            EXPECT_FALSE(error.empty());
        }
        if (c.key) {
            EXPECT_EQ(table[c.key], c.value);
        }
    }
    // The unterminated text makes the whole table fail. Broken is registered last and asked first,
    // so the answer has to come from KRNCore behind it.
    WriteFile(mDir / "en.lproj/Broken.strings", "\"shared\" = \"half");
    KRN::RegisterStringFile("KRNCore");
    KRN::RegisterStringFile("Broken");
    EXPECT_EQ(KRN::GetResString("shared"), "from the shell") << "a broken table is empty";
    KRN::RegisterStringFile("../en.lproj/KRNCore");
    EXPECT_EQ(KRN::GetResString("shellOnly"), "abcdef");
}

TEST_F(KRNStringFile, GameNameReplacesThePlaceholder) {
    std::strcpy(KRN::mGameName, "Morphery");
    char text[64] = "<<<kGameName>>> and <<<kGameName>>>!";
    EXPECT_TRUE(FormatCStringWithGameName(text, sizeof text));
    EXPECT_STREQ(text, "Morphery and Morphery!");

    std::strcpy(KRN::mGameName, "A Very Long Game Name");
    // The placeholder is 15 characters, so it fills this buffer exactly with its terminator. The
    // 21-character name is cut to the same 15, and the false result reports the cut.
    char placeholderOnly[16];
    std::strcpy(placeholderOnly, "<<<kGameName>>>");
    EXPECT_FALSE(FormatCStringWithGameName(placeholderOnly, sizeof placeholderOnly)) << "cut to fit";
    EXPECT_STREQ(placeholderOnly, "A Very Long Gam");

    // The search must go on behind the inserted name; starting over would find the placeholder
    // inside it again and never end.
    std::strcpy(KRN::mGameName, "<<<kGameName>>> II");
    std::string loop = "Play <<<kGameName>>>";
    FormatCFStringWithGameName(loop);
    EXPECT_EQ(loop, "Play <<<kGameName>>> II") << "a name that holds the placeholder is inserted once";

    std::strcpy(KRN::mGameName, "Kivo");
    // The length byte counts the 15 placeholder characters and ":)". After the replacement it must
    // be 4 + 2 = 6, as a Pascal string has no terminator to mark its end.
    unsigned char pascal[32] = {17};
    std::memcpy(pascal + 1, "<<<kGameName>>>:)", 17);
    EXPECT_TRUE(FormatPStringWithGameName(pascal, sizeof pascal));
    EXPECT_EQ(pascal[0], 6);
    EXPECT_EQ(std::memcmp(pascal + 1, "Kivo:)", 6), 0);
}

// Adds one source of the name at a time, from weakest to strongest: the built-in name,
// CFBundleName, CFBundleDisplayName, then the localized InfoPlist.strings, which is found without
// being registered here.
TEST_F(KRNStringFile, DisplayNameComesFromTheBundle) {
    KRN::ClearBundleInfo();
    std::strcpy(KRN::mGameName, "Built In");
    Morphery::LocalizeGameNameVariable();
    EXPECT_STREQ(KRN::mGameName, "Built In") << "nothing known keeps the built-in name";
    KRN::SetBundleInfoValue("CFBundleName", "Bundle Name");
    Morphery::LocalizeGameNameVariable();
    EXPECT_STREQ(KRN::mGameName, "Bundle Name");
    KRN::SetBundleInfoValue("CFBundleDisplayName", "Display Name");
    Morphery::LocalizeGameNameVariable();
    EXPECT_STREQ(KRN::mGameName, "Display Name");
    WriteFile(mDir / "en.lproj/InfoPlist.strings", "CFBundleDisplayName = \"Localized Name\";");
    KRN::ForgetStringTables();
    Morphery::LocalizeGameNameVariable();
    EXPECT_STREQ(KRN::mGameName, "Localized Name");
    // TearDown does not clear the bundle values, so they would otherwise reach later tests.
    KRN::ClearBundleInfo();
}

namespace {

// The handle is just a marker to compare with; no window stands behind it.
int32_t BuildFound(HWND* window) {
    *window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10));
    return 0;
}

// Returns a code of its own, so the test can tell a builder that failed from a name that was not
// found.
int32_t BuildFails(HWND*) {
    return -5;
}

int32_t BuildMenuBar(KRN::MenuBar* bar) {
    bar->push_back(KRN::Menu{"Morphery", {{0, "Hide"}, {KRN::kAboutCommand, "About <<<kGameName>>>"}}});
    return 0;
}

int32_t BuildBarWithoutAbout(KRN::MenuBar* bar) {
    bar->push_back(KRN::Menu{"File", {{0, "Open"}}});
    return 0;
}

} // namespace

TEST_F(KRNStringFile, NibsAreAskedNewestFirst) {
    // "Main" is in both nibs, failing in the shell's and succeeding in the program's, so the
    // result tells which nib was asked.
    const KRN::NibWindowBuilder shellWindows[] = {{"Main", &BuildFails}, {"Shell", &BuildFound}};
    const KRN::NibWindowBuilder programWindows[] = {{"Main", &BuildFound}};
    const KRN::NibMenuBarBuilder bars[] = {{"MenuBar", &BuildMenuBar}, {"Plain", &BuildBarWithoutAbout}};
    const KRN::Nib shell{"KRNCore", shellWindows, 2, bars, 2};
    // This nib has no menu bars, so while it is the newest the search for "MenuBar" must go on to
    // the shell's nib.
    const KRN::Nib program{"Morphery", programWindows, 1, nullptr, 0};
    HWND window = nullptr;
    EXPECT_EQ(KRN::CreateWindowFromNib("Main", &window), KRN::kIBCarbonRuntimeCantFindObject) << "no nibs";
    KRN::RegisterNib(&shell);
    // The builder's own error comes back unchanged.
    EXPECT_EQ(KRN::CreateWindowFromNib("Main", &window), -5);
    KRN::RegisterNib(&program);
    EXPECT_EQ(KRN::CreateWindowFromNib("Main", &window), 0);
    EXPECT_EQ(window, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10)));
    EXPECT_EQ(KRN::CreateWindowFromNib("Shell", &window), 0) << "the older nib is asked next";
    EXPECT_EQ(KRN::CreateWindowFromNib("Nowhere", &window), KRN::kIBCarbonRuntimeCantFindObject);

    std::strcpy(KRN::mGameName, "Morphery");
    EXPECT_EQ(KRN::SetMenuBarFromNib("MenuBar"), 0);
    // Setting the bar also replaces the placeholder in the About item.
    EXPECT_EQ(KRN::CurrentMenuBar().at(0).items.at(1).text, "About Morphery");
    // A bar without the About command is reported as an error, yet it has already taken the place
    // of the old bar.
    EXPECT_EQ(KRN::SetMenuBarFromNib("Plain"), KRN::kMenuItemNotFoundErr);
    EXPECT_EQ(KRN::CurrentMenuBar().at(0).title, "File") << "the bar stays set";
    // The nibs are locals registered by address, and TearDown does not unregister nibs, so this
    // must happen before the test returns.
    KRN::UnregisterNib(&program);
    KRN::UnregisterNib(&shell);
    EXPECT_EQ(KRN::CreateWindowFromNib("Main", &window), KRN::kIBCarbonRuntimeCantFindObject);
}
