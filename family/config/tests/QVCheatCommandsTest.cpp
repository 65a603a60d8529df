/*
 * Drives the general cheat commands as a user would, by parsing whole lines on a started cheat
 * system, and checks the return value together with the exact log text or the property that
 * results. The fixture registers the commands beside a few recording ones, which give help
 * something predictable to list. The log accumulates between lines, so it is cleared before each
 * check that compares all of it. Table rows may build on the rows before them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "family/config/QVCheatCommands.h"
#include "family/config/tests/QVCheatTestSupport.h"
#include "system/KJVersion.h"
#include "text/KJString.h"

// Log records are lines: the log service drops each message's closing line break.

// The general commands, the placeholders and "autoPatch" on a started cheat system.
namespace {

using nQVCheatTest::RecordingCommand;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Pads the name to 20 characters, so "beta" is followed by 16 spaces before the colon. A longer
// name is not cut.
std::string Line(const char* name, const char* description) {
    char text[4096];
    std::snprintf(text, sizeof(text), "QVCheatSystem|%-20s: %s", name, description);
    return text;
}

constexpr const char* kHelpBrief = "[wildcard] [-all]  Logs this help output.";
constexpr const char* kHelpFull =
    "help [<nameOrPattern:string>]\n   Return help for all cheats, or all cheats matching the given pattern, "
    "or "
    "the\n   cheat with the given name. Options:\n   -all\n      Include the base parser commands as well as "
    "cheats.";
constexpr const char* kVSync = "[on|off] Enables/disables vertical sync - can improve performance, but will "
                               "sometimes cause visual artifacts if off";

class BasicCommands : public nQVCheatTest::CheatFixture {
protected:
    // Registered out of alphabetical order, so a sorted listing cannot come from the order of
    // registration. The log is emptied last, leaving each test just its own output.
    void SetUp() override {
        CheatFixture::SetUp();
        RegisterBasicCommands(mCheats);
        mCheats->RegisterCheat(new RecordingCommand("beta", "beta text"));
        mCheats->RegisterCheat(new RecordingCommand("Alpha", "alpha text"));
        mCheats->RegisterCheat(new RecordingCommand("zeta"));
        auto* nameless = new RecordingCommand("nameless", "visible");
        mCheats->RegisterCheat(nameless);
        // Set after registration, so the command is already in the system under its name when help
        // has to leave it out.
        nameless->mNameless = true;
        ClearLog();
    }
};

// Compares the complete log, so an extra entry, such as the nameless command or a placeholder,
// fails the test as well.
TEST_F(BasicCommands, HelpListsVisibleCommandsInCaseInsensitiveOrder) {
    ASSERT_TRUE(mCheats->ParseCheat("help"));
    EXPECT_EQ(Logged(), Line("Alpha", "alpha text") + Line("beta", "beta text") + Line("help", kHelpBrief) +
                            Line("vsync", kVSync) + Line("zeta", "no description"));
}

// Plain "help" shows its brief text, while "help HEL*" shows the full one and matches without
// regard to case. With -html, help has no text to offer but vsync does. A pattern that finds
// nothing visible logs nothing and still succeeds.
TEST_F(BasicCommands, HelpChoosesTheFormOfItsTexts) {
    struct Case {
        const char* line;
        std::string logged;
    };
    const Case cases[] = {
        {"help HEL*", Line("help", kHelpFull)},
        {"help *ta", Line("beta", "beta text") + Line("zeta", "no description")},
        {"help *ta -all", Line("beta", "beta text") + Line("zeta", "no description")},
        {"help h* -html", Line("help", "no description")},
        {"help v* -html -all", Line("vsync", kVSync)},
        {"help logFile", ""},
        {"help nothing*", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ClearLog();
        EXPECT_TRUE(mCheats->ParseCheat(c.line));
        EXPECT_EQ(Logged(), c.logged);
    }
}

// The listing comes out before the error, so a failed line can still have logged its normal
// output. Two names exceed the limit of one argument.
TEST_F(BasicCommands, HelpWithAnUnknownSwitchListsAndThenFails) {
    EXPECT_FALSE(mCheats->ParseCheat("help h* -bogus"));
    EXPECT_THAT(Logged(), StartsWith(Line("help", kHelpFull) + "QVCheatSystem|ERROR IN CHEAT: "));
    EXPECT_THAT(Logged(), HasSubstr("bogus"));
    ClearLog();
    EXPECT_FALSE(mCheats->ParseCheat("help a b"));
    EXPECT_THAT(Logged(), HasSubstr("Expecting at most 1 arguments"));
}

// These lines succeed silently whatever arguments they carry. For "run" that covers no argument
// and two; exactly one is taken as a file.
TEST_F(BasicCommands, PlaceholdersAndRunWithOtherCountsDoNothing) {
    const char* lines[] = {"perfLog 1 2",       "perf_Log", "PLTextCvt -x y",
                           "metricsReportHtml", "run a b",  "run"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ClearLog();
        EXPECT_TRUE(mCheats->ParseCheat(line));
        EXPECT_EQ(Logged(), "");
    }
    // A placeholder can be told from a working command by its HTML description. The 20 is the
    // length of the name.
    EXPECT_STREQ(mCheats->CommandLookup("perfScopeVTuneEnable", 20)->Description(nVXCommandParser::kHelpHTML),
                 "*(unavailable)");
}

TEST_F(BasicCommands, RunParsesTheFileThroughTheCheatSystem) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vx_cheat_run_" + std::to_string(::getpid()) + ".cheat");
    // The unnamed stream is destroyed at the end of this statement, so the text is written and the
    // file closed before "run" opens it.
    std::ofstream(file) << "uint_Prop ran 5\n";
    EXPECT_TRUE(mCheats->ParseCheat(("run " + file.string()).c_str()));
    // Removed before the assertions, so a failing one leaves no file behind. The last check then
    // relies on it being gone.
    std::filesystem::remove(file);
    AnyUint32 value;
    ASSERT_TRUE(Read("ran", value));
    EXPECT_EQ(value.Get(), 5u);
    EXPECT_FALSE(mCheats->ParseCheat(("run " + file.string()).c_str()));
}

// The expected text is built from the running module's own version data, so it holds for any
// build. The extra argument must not disturb the command.
TEST_F(BasicCommands, GameVersionLogsTheModuleVersion) {
    cKJVersion version;
    cKJString name;
    cKJString number;
    cKJString debug;
    version.GetModuleName(name);
    version.GetModuleVersion(number);
    version.GetModuleDebugVersion(debug);
    EXPECT_TRUE(mCheats->ParseCheat("gameVersion ignored"));
    EXPECT_EQ(Logged(), std::string("GameVersion|") + name.c_str() + " v" + number.c_str() +
                            " [ReleaseSRT Configuration " + debug.c_str() + "]");
}

TEST_F(BasicCommands, AutoPatchSetsCheckForPatch) {
    // The test keeps its own reference, since it still asks the command for its parser after
    // registering it.
    cKJAutoRefCount<cIQVCheatSystem::cCheatCommand> patch(QVCreateCheckForPatchCheat());
    mCheats->RegisterCheat(patch);
    EXPECT_EQ(patch->CheatSystemParser(), mCheats->AsParser());
    struct Case {
        const char* line;
        bool ran;
        bool value;
    };
    // The order matters: a failing row expects the value left by the row before it. With both
    // switches given, -on wins, turning the false of the second row back to true.
    const Case cases[] = {
        {"autoPatch -on", true, true}, {"auto_Patch -off", true, false}, {"autoPatch -on -off", true, true},
        {"autoPatch", false, true},    {"autoPatch on", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ClearLog();
        EXPECT_EQ(mCheats->ParseCheat(c.line), c.ran);
        // Read after failures too, which proves that a rejected line leaves the property alone.
        AnyBoolean value;
        ASSERT_TRUE(Read("checkForPatch", value));
        EXPECT_EQ(value.Get(), c.value);
        if (!c.ran) {
            EXPECT_THAT(Logged(), HasSubstr("options: -on|-off"));
        }
    }
}

} // namespace
