// The console's history, its file, and the completion of command names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "family/config/tests/console/QVWinCheatConsoleTestSupport.h"

namespace nQVConsoleTest {
namespace {

// mkdtemp writes the final name over the X characters, so the pattern has to be a writable array.
// An empty result means failure, and callers assert against it before they build paths from it or
// remove the folder.
std::string TemporaryFolder() {
    char pattern[] = "/tmp/vxconsoleXXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
}

// The console stays open with its pane expanded, so that every line goes to its input field.
class ConsoleHistoryTest : public ConsoleTest {
protected:
    // A fatal assertion in the base SetUp returns only from that function, hence the check before
    // the console is used. The closing focus assertion stops a test whose key presses would not
    // reach the input field.
    void SetUp() override {
        ConsoleTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        console->ToggleOutputWindow();
        console->Show(true);
        Tick();
        ASSERT_EQ(Focus(), InputWin());
    }
    void EnterAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            Enter(line);
        }
    }
};

// One row of the join test: the lines in entered are typed in order under the given style and
// maximum, and stored is the whole history expected afterwards, oldest first. The name also
// becomes part of the test's name, so it must be unique and free of spaces and punctuation.
struct JoinCase {
    const char* name;
    bool unixStyle;
    int32_t maximum;
    std::vector<std::string> entered;
    std::vector<std::string> stored;
};

// GoogleTest finds this through the namespace of JoinCase, so it has to stay beside the struct;
// otherwise failures would print the raw bytes of the case.
void PrintTo(const JoinCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture base already derives from Test, so the parameter comes from WithParamInterface,
// which adds no second Test base.
class ConsoleHistoryJoinTest : public ConsoleHistoryTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(ConsoleHistoryJoinTest, LinesJoinTheHistoryByItsStyleAndMaximum) {
    const JoinCase& c = GetParam();
    console->SetUnixStyleHistory(c.unixStyle);
    console->SetMaxHistory(c.maximum);
    EnterAll(c.entered);
    EXPECT_EQ(Lines(), c.stored);
    // The cursor rests one past the newest line after each entry, which is why the first Up shows
    // the newest line.
    EXPECT_EQ(console->HistoryCursor(), console->History().size());
}

// In the default style a line repeated straight away is stored once, but the comparison respects
// case, so alpha and ALPHA both stay. Empty lines are left out in that style. Over the maximum the
// oldest line goes: a, b, c, d with a maximum of 3 leaves b, c, d.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleHistoryJoinTest,
    ::testing::Values(JoinCase{"SameLineTwiceDefaultStyle", false, 100, {"alpha", "alpha"}, {"alpha"}},
                      JoinCase{"SameLineTwiceUnixStyle", true, 100, {"alpha", "alpha"}, {"alpha", "alpha"}},
                      JoinCase{"LinesDifferingInCase", false, 100, {"alpha", "ALPHA"}, {"alpha", "ALPHA"}},
                      JoinCase{"AnEmptyLine", false, 100, {"alpha", "", "beta"}, {"alpha", "beta"}},
                      JoinCase{
                          "AFourthLineOverAMaximumOfThree", false, 3, {"a", "b", "c", "d"}, {"b", "c", "d"}},
                      JoinCase{"AMaximumOfZeroCountsAsOne", false, 0, {"a", "b"}, {"b"}}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// Setting a lower maximum does not trim what is held, and a new line pushes out just one old line.
// With three lines and a maximum of 2, adding d gives b, c, d, so the history stays one above its
// maximum.
TEST_F(ConsoleHistoryTest, ALowerMaximumDropsOneLinePerNewLine) {
    EnterAll({"a", "b", "c"});
    console->SetMaxHistory(2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b", "c"}));
    Enter("d");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "c", "d"}));
    Enter("e");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"c", "d", "e"}));
}

TEST_F(ConsoleHistoryTest, TheHistoryCommandSetsTheMaximumTheStyleAndTheFile) {
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/history.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command reads the file.
    std::ofstream(path, std::ios::binary) << "from the file\n";
    Enter("history -max 2 -unix -file " + path);
    // The command runs before its own line joins the history, so the loaded line comes first.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"from the file", "history -max 2 -unix -file " + path}));
    EnterAll({"alpha", "alpha"});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"alpha", "alpha"}));
    // Arguments and unknown switches are the parser's errors; "-dos" goes back to the default style.
    EXPECT_FALSE(cheats->ParseCheat("history now"));
    EXPECT_FALSE(cheats->ParseCheat("history -sideways"));
    EXPECT_TRUE(cheats->ParseCheat("history -dos"));
    // The ParseCheat calls above bypass the input field and leave no history lines. The first beta
    // therefore pushes out one alpha, and the second is dropped as a repeat.
    EnterAll({"beta", "beta"});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"alpha", "beta"}));
    console->SetHistoryFile("");
    std::system(("rm -rf " + folder).c_str());
}

TEST_F(ConsoleHistoryTest, UpStopsAtTheOldestAndDownPastTheNewestEmptiesTheInput) {
    EnterAll({"a", "b", "c"});
    // The history is a, b, c and browsing starts past its end. A fourth Up stays on a, and the
    // third Down passes c and empties the field, after which Up gives c again.
    const struct Step {
        uint32_t key;
        const char* input;
    } steps[] = {{kKeyUp, "c"},   {kKeyUp, "b"},   {kKeyUp, "a"},  {kKeyUp, "a"},
                 {kKeyDown, "b"}, {kKeyDown, "c"}, {kKeyDown, ""}, {kKeyUp, "c"}};
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        Press(step.key);
        EXPECT_EQ(Input(), step.input);
        // The start value 99 matches no expected caret position, so a call that wrote nothing
        // would fail the comparison. The caret belongs at the end of the recalled line.
        uint32_t caret = 99;
        ASSERT_TRUE(console->InputField()->GetInsertionIndex(caret));
        EXPECT_EQ(caret, std::string(step.input).size());
    }
    // Typing ends the browsing: Up starts again from the newest line.
    Press(kKeyUp);
    // Had the browsing continued from c, the next Up would show b.
    Type("x");
    Press(kKeyUp);
    EXPECT_EQ(Input(), "c");
}

// Opening in binary mode and stripping a trailing \r gives the same lines for either line ending.
// A file that does not exist yields an empty list, just like an empty one.
std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ConsoleHistoryTest, TheFileTrailsTheHistoryByOneLineUntilTheConsoleGoes) {
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/history.txt";
    console->SetHistoryFile(path.c_str());
    EXPECT_TRUE(console->History().empty());
    Enter("alpha 1");
    EXPECT_EQ(FileLines(path), std::vector<std::string>{});
    Enter("alpha 2");
    EXPECT_EQ(FileLines(path), std::vector<std::string>{"alpha 1"});

    // The destructor writes the last line.
    Log()->RemoveOutputBackEnd("AppConsole");
    // Both console and made are cleared before the file is read, because alpha 2 is written only
    // when the console is destroyed.
    console->Shutdown();
    console = nullptr;
    made = nullptr;
    EXPECT_EQ(FileLines(path), (std::vector<std::string>{"alpha 1", "alpha 2"}));
    std::system(("rm -rf " + folder).c_str());
}

TEST_F(ConsoleHistoryTest, AFileLoadsAfterTheHeldLinesCutToTheInputLimitAndTheMaximum) {
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/history.txt";
    const std::string longLine(300, 'x');
    // The content mixes both line endings, has one line of 300 characters and ends without a
    // newline; four must still load as a full line.
    std::ofstream(path, std::ios::binary) << "one\r\ntwo\n" << longLine << "\nfour";
    EnterAll({"a", "b"});
    console->SetHistoryFile(path.c_str());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b", "one", "two", std::string(256, 'x'), "four"}));

    // Unlike an entered line, a load cuts the history all the way to the maximum: six lines are
    // held before this call and three remain after it, the newest ones.
    console->SetMaxHistory(3);
    console->SetHistoryFile(path.c_str());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"two", std::string(256, 'x'), "four"}));
    // A missing file changes nothing.
    console->SetHistoryFile((folder + "/none.txt").c_str());
    EXPECT_EQ(console->History().size(), 3u);
    console->SetHistoryFile("");
    std::system(("rm -rf " + folder).c_str());
}

TEST_F(ConsoleHistoryTest, TabCyclesThroughTheMatchingNamesForwardsAndBackwards) {
    std::vector<const char*> names;
    ASSERT_TRUE(cheats->MatchingCheats("", &names));
    // The visible ones: "help", "expand" and the two test commands, in the cheat system's order.
    ASSERT_GE(names.size(), 4u);
    for (bool forwards : {true, false}) {
        SCOPED_TRACE(forwards ? "Tab" : "Shift+Tab");
        const size_t count = names.size();
        // One press more than there are names proves the wrap. With four names, Tab visits 0, 1,
        // 2, 3, 0 and Shift+Tab visits 3, 2, 1, 0, 3.
        for (size_t i = 0; i <= count; ++i) {
            Press(kKeyTab, forwards ? 0 : cIVXWin::kKeyFlagShift);
            const size_t expected = forwards ? i % count : (count - 1 - i % count);
            EXPECT_EQ(Input(), names[expected]) << i;
        }
        // Another key ends the cycle; the next Tab asks again for what is typed then.
        Press(0x08);
        console->InputField()->SetText("", 0, false);
    }

    // The cycle keeps the matches for the typed al, even though the field already reads alpha at
    // the second Tab. That is how alphabet is reached and why the third Tab returns to alpha.
    Type("al");
    Press(kKeyTab);
    EXPECT_EQ(Input(), "alpha");
    Press(kKeyTab);
    EXPECT_EQ(Input(), "alphabet");
    Press(kKeyTab);
    EXPECT_EQ(Input(), "alpha");
    Press(0x08);
    console->InputField()->SetText("", 0, false);

    // A Tab without matches leaves the text alone and starts no cycle, so the next Tab searches
    // again and finds the command registered in between, with no other key pressed.
    Type("zz");
    Press(kKeyTab);
    EXPECT_EQ(Input(), "zz");
    cKJAutoRefCount<vx::testing::RecordingCommand> top(new vx::testing::RecordingCommand("zzTop"));
    cheats->RegisterCheat(top);
    Press(kKeyTab);
    EXPECT_EQ(Input(), "zzTop");
}

} // namespace
} // namespace nQVConsoleTest
