/*
 * Exercises the cheat system through its public calls and checks visible results: recorded command
 * lines, captured log text, stored properties and created files. Tests on the plain fixture
 * typically register a command, send it a line or script and read back what arrived. Tests on the
 * home fixture work with real folders, mostly by writing script files to registered paths for the
 * start-up loaders to run. The captured log grows through a whole test, so a check of exact log
 * text needs ClearLog before the step it measures.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cmdparser/VXLogConfig.h"
#include "family/common/QVAppCommon.h"
#include "family/config/QVCheatCommands.h"
#include "family/config/QVCheatSystem.h"
#include "family/config/QVConfigCOMDirector.h"
#include "family/config/tests/QVCheatTestSupport.h"
#include "framework/VXExceptionBase.h"
#include "text/KJString.h"

// The cheat system as a service: line treatment, error reports, completion, testing cheats and the
// start-up files.
namespace {

using nQVCheatTest::CheatFixture;
using nQVCheatTest::CheatHomeFixture;
using nQVCheatTest::RecordingCommand;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Returns a borrowed pointer, or null when the lookup fails. The reference taken by the lookup is
// given back at once; the object lives on through the fixture's mCheats, so callers must not
// release it.
cIQVCheatSystem* Service() {
    void* out = nullptr;
    if (!KJGetFramework()->GetSystemService(cIQVCheatSystem::kServiceID, cIQVCheatSystem::kIID, &out)) {
        return nullptr;
    }
    auto* cheats = static_cast<cIQVCheatSystem*>(out);
    cheats->Release();
    return cheats;
}

// Parent folders are made first because an ofstream does not create them. The temporary stream
// closes at the end of its statement, so the text is written out before a loader opens the file.
void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

std::string RegisteredPath(uint32_t id) {
    cKJString path;
    // EXPECT_TRUE, not ASSERT_TRUE: a fatal assertion returns without a value and compiles only in
    // void functions.
    EXPECT_TRUE(QV::Dir(id, &path, true, false));
    return path.c_str();
}

using CheatSystem = CheatFixture;
using CheatStartup = CheatHomeFixture;

TEST_F(CheatSystem, IsFoundAsAServiceAndMadeByItsClass) {
    cIQVCheatSystem* cheats = Service();
    ASSERT_NE(cheats, nullptr);
    // The inner cast gets the plain pointer out of the smart one, the outer moves to the parser
    // base, whose address may differ from the object's own.
    EXPECT_EQ(cheats->AsParser(),
              static_cast<nVXCommandParser::cIBaseParser*>(static_cast<cQVCheatSystem*>(mCheats)));
    EXPECT_EQ(mCheats->GetServicePriority(), 4000000);
    EXPECT_EQ(mCheats->GetServiceTickPriority(), 4000000);
    EXPECT_FALSE(mCheats->AsParser()->IsCaseSensitive());

    cKJAutoRefCount<cIQVCheatSystem> made;
    ASSERT_TRUE(
        GetQVConfigCOMDirector()->GetClassObject(0x2A490DDA, cIQVCheatSystem::kIID, made.AsPPVoidParam()));
    cKJAutoRefCount<cIVXSystemService> asService;
    // The service id is read through a second interface, which also shows that an object made by
    // class id can act as a system service.
    ASSERT_TRUE(made->QueryInterface(cIVXSystemService::kIID, asService.AsPPVoidParam()));
    EXPECT_EQ(asService->GetServiceID(), 0x2A4915EAu);
}

TEST_F(CheatSystem, UnderscoresGoOnlyFromTheFirstWord) {
    cKJAutoRefCount<RecordingCommand> setx(new RecordingCommand("setx"));
    mCheats->RegisterCheat(setx);
    struct Case {
        const char* line;
        const char* recorded;
    };
    // In the third case SET_X becomes SETX, still finds the command registered as setx, and is
    // recorded with its typed case; the arguments a_b and c_ keep their underscores.
    const Case cases[] = {
        {"set_x", "setx"},
        {"_s_e_t_x_", "setx"},
        {"SET_X a_b c_", "SETX|a_b|c_"},
        // Without a space the whole line counts as the first word.
        {"set_x\ta_b", "setx|ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // ElementsAre demands exactly one entry, so records of the previous case must go first.
        setx->mLines.clear();
        EXPECT_TRUE(mCheats->ParseCheat(c.line));
        EXPECT_THAT(setx->mLines, ElementsAre(std::string(c.recorded)));
    }
    // Lines of a file run through the same treatment.
    setx->mLines.clear();
    std::string script = "se_tx one_1\n";
    mCheats->ParseFileRaw(script.data(), static_cast<uint32_t>(script.size()), "script");
    EXPECT_THAT(setx->mLines, ElementsAre(std::string("setx|one_1")));
}

TEST_F(CheatSystem, AnErrorAnswersFalseAndLogsTheParserMessageWithTheLine) {
    std::string parserMessage;
    try {
        // The qualified name bypasses the override and calls the base parser directly, which
        // throws. Its message becomes the expected text, so this test does not fix the parser's
        // wording.
        mCheats->cBaseParser::ParseCommand("noSuchCheat 1 2");
    } catch (const cIVXExceptionBase& error) {
        parserMessage = error.What();
    }
    ASSERT_FALSE(parserMessage.empty());
    ClearLog();
    // The expected message was made from noSuchCheat, so a match shows that the underscore was
    // removed before parsing, while the log quotes the line as typed.
    EXPECT_FALSE(mCheats->ParseCheat("noSuch_Cheat 1 2"));
    EXPECT_EQ(Logged(),
              "QVCheatSystem|ERROR IN CHEAT: " + parserMessage + "\n with command noSuch_Cheat 1 2");
    ClearLog();
    EXPECT_TRUE(mCheats->ParseCheat(""));
    EXPECT_EQ(Logged(), "");
}

TEST_F(CheatSystem, MatchingCheatsListsVisibleCommandsWithoutRegardToCase) {
    RegisterBasicCommands(mCheats);
    mCheats->RegisterCheat(new RecordingCommand("zNoDescription"));
    mCheats->RegisterCheat(new RecordingCommand("zHidden", "*hidden"));
    mCheats->RegisterCheat(new RecordingCommand("zShown", "shown"));
    auto* nameless = new RecordingCommand("zNameless", "visible");
    mCheats->RegisterCheat(nameless);
    // Set after registration, so the command enters the table under its name first. Its
    // description is a visible one, which leaves the missing name as the reason it is not listed.
    nameless->mNameless = true;

    std::vector<const char*> names;
    ASSERT_TRUE(mCheats->MatchingCheats("", &names));
    std::vector<std::string> all(names.begin(), names.end());
    // Sorting keeps the check independent of the order in which the commands are listed.
    std::sort(all.begin(), all.end());
    EXPECT_THAT(all, ElementsAre("help", "vsync", "zNoDescription", "zShown"));

    // Matches are appended: the entry already in the list has to survive, with help after it.
    names = {"kept"};
    ASSERT_TRUE(mCheats->MatchingCheats("HEL", &names));
    EXPECT_THAT(std::vector<std::string>(names.begin(), names.end()), ElementsAre("kept", "help"));
    // The pointers are the commands' own names.
    EXPECT_EQ(names[1], mCheats->CommandLookup("help", 4)->Name());

    names.clear();
    // No match still answers true with an empty list; only the null list below answers false.
    ASSERT_TRUE(mCheats->MatchingCheats("log", &names));
    EXPECT_THAT(names, IsEmpty());
    EXPECT_FALSE(mCheats->MatchingCheats("", nullptr));
}

TEST_F(CheatSystem, TestingCheatsRegisterOnlyWhileEnabledAtTheCall) {
    struct Case {
        const char* name;
        int setting; // -1 absent, 0 false, 1 true
        bool registered;
    };
    const Case cases[] = {{"absent", -1, false}, {"false", 0, false}, {"true", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass ends with the property set to true. Clearing it lets -1 mean absent wherever
        // that case stands in the table.
        Properties().ClearAll();
        if (c.setting >= 0) {
            Properties().SetValue(ibasic_string<char>("testingCheatsEnabled"), AnyBoolean(c.setting == 1));
        }
        cKJAutoRefCount<RecordingCommand> command(new RecordingCommand("testCheat"));
        QVRegisterTestingCheat(command);
        EXPECT_EQ(mCheats->CommandExists("testCheat"), c.registered);
        // Enabling afterwards registers nothing by itself.
        Properties().SetValue(ibasic_string<char>("testingCheatsEnabled"), AnyBoolean(true));
        EXPECT_EQ(mCheats->CommandExists("testCheat"), c.registered);
        // Removal follows the setting at its own call.
        Properties().SetValue(ibasic_string<char>("testingCheatsEnabled"), AnyBoolean(false));
        // With the setting off this call removes nothing: in the "true" case the command is still
        // there afterwards, and it goes only with the second call, made with the setting on.
        QVUnregisterTestingCheat("testCheat");
        EXPECT_EQ(mCheats->CommandExists("testCheat"), c.registered);
        Properties().SetValue(ibasic_string<char>("testingCheatsEnabled"), AnyBoolean(true));
        QVUnregisterTestingCheat("testCheat");
        EXPECT_FALSE(mCheats->CommandExists("testCheat"));
    }
}

TEST_F(CheatSystem, TestingCheatsNeedThePropertyManager) {
    Properties().SetValue(ibasic_string<char>("testingCheatsEnabled"), AnyBoolean(true));
    // The property was set to true first, so only the missing service can explain the absent
    // cheat. mProperties keeps the manager alive, which allows it to be added again for TearDown
    // to remove.
    mFramework.RemoveSystemService(mProperties);
    cKJAutoRefCount<RecordingCommand> command(new RecordingCommand("testCheat"));
    QVRegisterTestingCheat(command);
    EXPECT_FALSE(mCheats->CommandExists("testCheat"));
    mFramework.AddSystemService(mProperties);
}

TEST_F(CheatStartup, LogFileWithUnderscoresWritesIntoTheLogFolder) {
    RegisterBasicCommands(mCheats);
    const std::string folder = RegisteredPath(nQVDirectoryIds::kLogs);
    std::filesystem::create_directories(folder);
    // Only the command loses its underscore; x_y.txt is an argument and must reach the disk
    // unchanged.
    EXPECT_TRUE(mCheats->ParseCheat("log_File app x_y.txt"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "x_y.txt"));
    nVXLog::cIOutputBackEnd* reporter = nullptr;
    ASSERT_TRUE(mLog->GetOutputBackEnd("app", &reporter));
    reporter->Release();
}

TEST_F(CheatStartup, AFailingLineEndsOnlyItsFile) {
    RegisterBasicCommands(mCheats);
    // The first file stores a=1 and b=2, stops at noSuchCheat and never reaches c. The second file
    // still runs and stores d=4.
    WriteFile(RegisteredPath(0x8BD04049), "uintProp a 1\nuint_Prop b 2\nnoSuchCheat\nuintProp c 3\n");
    WriteFile(RegisteredPath(0x4BD040BC), "uintProp d 4\n");
    ClearLog();
    LoadCheatFiles();
    struct Case {
        const char* key;
        bool present;
        uint32_t value;
    };
    const Case cases[] = {{"a", true, 1}, {"b", true, 2}, {"c", false, 0}, {"d", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // 99 is a marker: a failed read must leave the caller's value untouched, as for key c.
        AnyUint32 value(99);
        EXPECT_EQ(Read(c.key, value), c.present);
        EXPECT_EQ(value.Get(), c.present ? c.value : 99u);
    }
    EXPECT_THAT(Logged(), HasSubstr("QVCheatSystem|"));
    EXPECT_THAT(Logged(), HasSubstr("noSuchCheat"));
    // Errors in files are logged without the prefix that ParseCheat puts before its own.
    EXPECT_EQ(Logged().find("ERROR IN CHEAT"), std::string::npos);
}

TEST_F(CheatStartup, MissingFilesAreSkippedSilently) {
    RegisterBasicCommands(mCheats);
    // remove() merely returns false for a file that does not exist, so it does not matter whether
    // the sample home brings one.
    std::filesystem::remove(RegisteredPath(0x8BD04049));
    std::filesystem::remove(RegisteredPath(0x4BD040BC));
    ClearLog();
    LoadCheatFiles();
    LoadLoggingFiles();
    EXPECT_EQ(Logged(), "");

    WriteFile(RegisteredPath(0x4BD040BC), "uintProp d 4\n");
    LoadCheatFiles();
    AnyUint32 value;
    EXPECT_TRUE(Read("d", value));
    EXPECT_EQ(Logged(), "");
}

TEST_F(CheatStartup, LogSettingsFilesConfigureTheLogService) {
    const std::string config = RegisteredPath(0xCC9F7591);
    const std::string logs = RegisteredPath(nQVDirectoryIds::kLogs);
    std::filesystem::create_directories(logs);
    // The name is appended directly, so the registered path must end with a separator. The bad
    // level ends this file before n.txt is made, yet the user's file still runs and creates
    // second.txt.
    WriteFile(config + "LogSettings.cheat",
              "logFile first first.txt\nlogServiceLevel nonsense\nlogFile never n.txt\n");
    WriteFile(config + "UserLogSettings.cheat", "logFile second second.txt\n");
    ClearLog();
    LoadLoggingFiles();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(logs) / "first.txt"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(logs) / "second.txt"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(logs) / "n.txt"));
    EXPECT_THAT(Logged(), HasSubstr("QVCheatSystem|"));
    EXPECT_THAT(Logged(), HasSubstr("unknown log level nonsense"));
}

} // namespace
