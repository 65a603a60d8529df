/*
 * Checks how cKJCmdLine splits a text into arguments, looks up switches in them and rebuilds the
 * text after an edit. Most tests are tables of small texts that go through the constructor and are
 * then read back with the Arguments and Text helpers. Two properties tie the parts together: an
 * unedited line returns its text exactly as given, while an edited one returns a text quoted so
 * that splitting it again yields the same arguments. One test feeds in the lines composed by
 * KRN::BuildCommandLine, and the last ones cover reference counting and copying through
 * cIVXCmdLine.
 */
#include "system/KJCmdLine.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/KRNShellState.h"
#include "shell/KRNStartup.h"

namespace {

// Collects the arguments by index from 0 to argc() - 1, so a whole list can be compared at once
// and a failure prints it.
std::vector<std::string> Arguments(const cKJCmdLine& line) {
    std::vector<std::string> arguments;
    for (int32_t i = 0; i < line.argc(); ++i) {
        arguments.emplace_back(line.argv(i));
    }
    return arguments;
}

// Also checks that the getter reports success, so callers need to compare only the returned text.
std::string Text(const cKJCmdLine& line) {
    cKJString text;
    EXPECT_TRUE(line.GetCommandLineText(text));
    return text;
}

} // namespace

TEST(cKJCmdLine, SplitsAtWhiteSpaceOutsideDoubleQuotes) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> arguments;
    };
    // An argument loses its double quotes only when they enclose all of it: "My File.txt" comes
    // out bare, -name:"x y" keeps its quotes. Inside an enclosed argument a doubled quote stands
    // for one, so "a ""b"" c" gives a "b" c. Blanks between quotes do not split, and an unclosed
    // quote runs to the end of the text.
    const Case kCases[] = {
        {"quoted file and quoted switch value",
         "  prog  -w  \"My File.txt\"  -name:\"x y\"  ",
         {"prog", "-w", "My File.txt", "-name:\"x y\""}},
        {"apostrophes do not protect blanks", "-name:'x y'", {"-name:'x", "y'"}},
        {"tabs and line feeds separate", "a\tb\nc", {"a", "b", "c"}},
        {"carriage return is not white space", "a\rb c", {"a\rb", "c"}},
        {"empty text", "", {}},
        {"only white space", " \t\n ", {}},
        {"two double quotes give one empty argument", "\"\"", {""}},
        {"lone double quote gives an empty argument", "\"", {""}},
        {"inner quotes stay", "a\"b c\"d", {"a\"b c\"d"}},
        {"quoted argument in the middle", "x \"a b\" y", {"x", "a b", "y"}},
        {"unbalanced quote joins the rest", "x \"a b y", {"x", "\"a b y"}},
        {"doubled quotes inside quotes are one quote", "\"a \"\"b\"\" c\" d", {"a \"b\" c", "d"}},
        {"a quoted lone quote", "\"\"\"\"", {"\""}},
        {"doubled quotes in an argument not enclosed stay", "-name:\"\"x\"\"", {"-name:\"\"x\"\""}},
        {"an empty argument between others", "a \"\" b", {"a", "", "b"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJCmdLine line(c.text);
        EXPECT_EQ(Arguments(line), c.arguments);
        EXPECT_EQ(Text(line), c.text); // The constructor keeps the text as given.
    }
}

TEST(cKJCmdLine, IndexesOutsideTheArgumentsGiveAnEmptyString) {
    cKJCmdLine line("prog -w");
    // Two arguments give the valid indexes 0 and 1. Both argv and operator[] answer other indexes,
    // negative ones included, with an empty string, so callers may probe without checking argc
    // first.
    EXPECT_STREQ(line.argv(2), "");
    EXPECT_STREQ(line.argv(-1), "");
    EXPECT_EQ(line[2].Strlen(), 0u);
    EXPECT_EQ(line[-5].Strlen(), 0u);
    EXPECT_STREQ(line[1].ToChar(), "-w");
}

TEST(cKJCmdLine, NamedSwitchPresence) {
    struct Case {
        const char* argument;
        bool present;
    };
    // A named switch counts as present either bare or with a value after the colon. "-name:" is
    // neither, so it is absent, and "-names" shows that the name must end where the argument or
    // the colon does.
    const Case kCases[] = {
        {"-name", true},
        {"-NAME", true},
        {"-name:1", true},
        {"-Name:\"a b\"", true},
        {"-name:", false},
        {"-names", false},
        {"name", false},
        {"+name", false},
        // '/' and '\' begin paths, never switches.
        {"/NAME", false},
        {"/name:1", false},
        {"\\name:1", false},
        {"\\name", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.argument);
        // The case goes through the normal splitting, so -Name:"a b" reaches the lookup as one
        // argument.
        cKJCmdLine line((std::string("prog ") + c.argument).c_str());
        EXPECT_EQ(line.IsSwitchPresent("name"), c.present);
    }
}

TEST(cKJCmdLine, NamedSwitchValues) {
    struct Case {
        const char* name;
        const char* text;
        bool strip;
        bool found;
        std::string value;
    };
    // Stripping takes one quote byte from each end, and only if both ends have one; the two may
    // differ, as in 'x". A lone quote is both first and last byte, so the value becomes empty,
    // whereas 'x has no quote at its end and stays whole.
    const Case kCases[] = {
        {"double quotes stripped", "prog -name:\"x y\"", cIVXCmdLine::kStripQuotes, true, "x y"},
        {"double quotes kept", "prog -name:\"x y\"", cIVXCmdLine::kKeepQuotes, true, "\"x y\""},
        {"apostrophes stripped", "prog -name:'x'", cIVXCmdLine::kStripQuotes, true, "x"},
        {"mixed quote bytes stripped", "prog -name:'x\"", cIVXCmdLine::kStripQuotes, true, "x"},
        {"single quote byte becomes empty", "prog -name:'", cIVXCmdLine::kStripQuotes, true, ""},
        {"one quote at the start only stays", "prog -name:'x", cIVXCmdLine::kStripQuotes, true, "'x"},
        {"case of the value is kept", "prog -NAME:MixedCase", cIVXCmdLine::kStripQuotes, true, "MixedCase"},
        {"a path is not a switch", "prog /name:1 \\name:2", cIVXCmdLine::kStripQuotes, false, ""},
        {"first match wins", "prog -name:1 -name:2", cIVXCmdLine::kStripQuotes, true, "1"},
        {"bare switch has no value", "prog -name", cIVXCmdLine::kStripQuotes, false, ""},
        {"nothing after the colon", "prog -name:", cIVXCmdLine::kStripQuotes, false, ""},
        {"longer name does not match", "prog -names:1", cIVXCmdLine::kStripQuotes, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJCmdLine line(c.text);
        // The preset text shows whether a failed lookup wrote to the output: on a miss it must
        // still read "untouched".
        cKJString value("untouched");
        // The name is asked for in capitals while most cases spell it in lower case, so these hits
        // also depend on the comparison ignoring case.
        EXPECT_EQ(line.IsSwitchPresent("NAME", value, c.strip), c.found);
        EXPECT_EQ(std::string(value), c.found ? c.value : std::string("untouched"));
    }
    // Here the part before the colon is empty and would equal an empty name. The lookup must
    // refuse the empty name all the same and leave the output alone.
    cKJCmdLine line("prog -:x");
    cKJString value("untouched");
    EXPECT_FALSE(line.IsSwitchPresent("", value, cIVXCmdLine::kStripQuotes));
    EXPECT_EQ(std::string(value), "untouched");
}

TEST(cKJCmdLine, LetterSwitches) {
    // The indexes are prog 0, -w1 1, -X 2, -W 3, /x 4 and \x 5. The second parameter is where the
    // search starts: a negative start works like 0, and one past the last argument finds nothing.
    cKJCmdLine line("prog -w1 -X -W /x \\x");
    EXPECT_EQ(line.GetIndexOfSwitch('w', 0), 3); // "-w1" is not the bare switch.
    EXPECT_EQ(line.GetIndexOfSwitch('W', 0), 3);
    EXPECT_EQ(line.GetIndexOfSwitch('x', -4), 2);
    EXPECT_EQ(line.GetIndexOfSwitch('x', 3), -1); // "/x" and "\x" are paths.
    EXPECT_EQ(line.GetIndexOfSwitch('x', 99), -1);

    struct Case {
        const char* text;
        char letter;
        bool strip;
        bool found;
        std::string value;
    };
    // Letter switches carry their value directly after the letter and differ from named ones in
    // two ways. A bare -w is found with an empty value instead of being a miss, and a lone quote,
    // as in -l", is kept instead of being stripped to nothing.
    const Case kCases[] = {
        {"prog -w1", 'w', cIVXCmdLine::kStripQuotes, true, "1"},
        {"prog -w", 'w', cIVXCmdLine::kStripQuotes, true, ""},
        {"prog -Wvalue", 'w', cIVXCmdLine::kStripQuotes, true, "value"},
        {"prog /Wvalue \\wvalue", 'w', cIVXCmdLine::kStripQuotes, false, ""},
        {"prog -l\"a b\"", 'l', cIVXCmdLine::kStripQuotes, true, "a b"},
        {"prog -l\"a b\"", 'l', cIVXCmdLine::kKeepQuotes, true, "\"a b\""},
        {"prog -l\"\"", 'l', cIVXCmdLine::kStripQuotes, true, ""},
        {"prog -l\"", 'l', cIVXCmdLine::kStripQuotes, true, "\""},
        {"prog w1 -x", 'w', cIVXCmdLine::kStripQuotes, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        cKJCmdLine caseLine(c.text);
        cKJString value("untouched");
        EXPECT_EQ(caseLine.IsSwitchPresent(c.letter, value, c.strip), c.found);
        EXPECT_EQ(std::string(value), c.found ? c.value : std::string("untouched"));
    }
}

TEST(cKJCmdLine, NamedSwitchIndexMatchesTheWholeArgument) {
    cKJCmdLine line(
        "prog -memoryReport:1 -MEMORYREPORT -memoryReports /memoryreport \\memoryreport -memoryreport");
    // The indexes run from prog at 0 to the final -memoryreport at 6. Index 1 has a value, 3 has a
    // longer name, 4 and 5 are paths, so only 2 and 6 match; a search from 3 therefore skips to 6.
    EXPECT_EQ(line.GetIndexOfSwitch("memoryReport", 0), 2);
    EXPECT_EQ(line.GetIndexOfSwitch("memoryReport", 3), 6);
    EXPECT_EQ(line.GetIndexOfSwitch("memoryReport", 7), -1);
    EXPECT_EQ(line.GetIndexOfSwitch("memoryReport", -1), 2);
}

TEST(cKJCmdLine, FindsArgumentsAndSubstrings) {
    cKJCmdLine line("Prog -Alpha beta");
    // Find compares whole arguments, so "bet" does not match "beta", while FindSubString accepts a
    // match inside one. Both return the index of the argument, not a position in the text, and -1
    // on a miss.
    EXPECT_EQ(line.Find(cKJString("-alpha"), cIVXString::kIgnoreCase), 1);
    EXPECT_EQ(line.Find(cKJString("-alpha"), cIVXString::kCaseSensitive), -1);
    EXPECT_EQ(line.Find(cKJString("bet"), cIVXString::kIgnoreCase), -1);
    EXPECT_EQ(line.FindSubString(cKJString("LPH"), cIVXString::kIgnoreCase), 1);
    EXPECT_EQ(line.FindSubString(cKJString("LPH"), cIVXString::kCaseSensitive), -1);
    EXPECT_EQ(line.FindSubString(cKJString("ro"), cIVXString::kCaseSensitive), 0);
}

TEST(cKJCmdLine, InsertAndEraseRebuildTheText) {
    cKJCmdLine line("prog -w");
    // A position past the end appends. The rebuilt text puts quotes around the new argument
    // because its blank would otherwise split it in two.
    EXPECT_TRUE(line.InsertArgument(cKJString("a b"), 99));
    EXPECT_EQ(Arguments(line), (std::vector<std::string>{"prog", "-w", "a b"}));
    EXPECT_EQ(Text(line), "prog -w \"a b\"");

    // A negative position inserts at the front, unlike a negative index for EraseArgument, which
    // removes nothing.
    EXPECT_TRUE(line.InsertArgument(cKJString("first"), -3));
    EXPECT_EQ(Text(line), "first prog -w \"a b\"");
    // A tab separates arguments just as a blank does, so it forces quotes too.
    EXPECT_TRUE(line.InsertArgument(cKJString("tab\there"), 1));
    EXPECT_EQ(Text(line), "first \"tab\there\" prog -w \"a b\"");

    EXPECT_TRUE(line.EraseArgument(1));
    EXPECT_EQ(Text(line), "first prog -w \"a b\"");
    EXPECT_TRUE(line.EraseArgument(99)); // Past the end: the last one goes.
    EXPECT_EQ(Text(line), "first prog -w");
    EXPECT_TRUE(line.EraseArgument(-1)); // Negative: nothing goes.
    EXPECT_EQ(Text(line), "first prog -w");

    cKJCmdLine empty;
    // Erasing from an empty line succeeds and changes nothing; clamping to the last argument has
    // no argument to land on.
    EXPECT_TRUE(empty.EraseArgument(0));
    EXPECT_EQ(empty.argc(), 0);
}

TEST(cKJCmdLine, RebuiltTextSplitsIntoTheSameArguments) {
    // Chosen for what can break a round trip: an empty argument, quotes in the middle, at the end
    // and alone, and a tab. The plain ones show that quotes are added only where needed.
    const std::vector<std::string> kArguments = {
        "prog", "", "say \"hi\"", "odd\"quote", "-name:\"x y\"", "\"", "a\tb", "plain", "-w",
    };
    cKJCmdLine line;
    for (const std::string& argument : kArguments) {
        // Passing the current argc() as the position appends, which keeps the order of the list.
        EXPECT_TRUE(line.InsertArgument(cKJString(argument), line.argc()));
    }
    // Arguments that are empty or contain white space or a double quote are enclosed, and each
    // quote inside is doubled. For example, say "hi" becomes "say ""hi""", and the lone quote
    // becomes four: two that enclose and two that stand for the one.
    EXPECT_EQ(
        Text(line),
        "prog \"\" \"say \"\"hi\"\"\" \"odd\"\"quote\" \"-name:\"\"x y\"\"\" \"\"\"\" \"a\tb\" plain -w");
    EXPECT_EQ(Arguments(cKJCmdLine(Text(line).c_str())), kArguments);
}

// The shell composes the program's command line from its arguments; split again, each argument comes back
// whole, and only '-' makes a switch.
TEST(cKJCmdLine, ArgumentsComposedByTheShellComeBackWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case kCases[] = {
        {"a document path with blanks",
         {"/home/ana/Documents/VE Rovev/The Kivos 2/Downloads/Custom.Kivos2Pack"}},
        {"paths with double quotes", {"/tmp/a \"quoted\" name.package", "/tmp/say\"hi", "\"\""}},
        {"paths that look like switches", {"/w", "/l:German", "\\l:French"}},
        {"non-ASCII",
         {"/home/j\xC3\xB6rg/\xD0\x94\xD0\xBE\xD0\xBA/Kivo \xE2\x84\x96"
          "1.package"}},
        {"empty and blank arguments", {"", " ", "a\tb", "line\nfeed"}},
        {"several in order", {"first", "/second path", "", "-user"}},
    };
    // The composed line is expected to begin with the path of the running executable, not with the
    // name passed in argv[0]. The link in /proc/self gives the test that same path.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> storage = {"Morphery"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        // The pointers lead into the strings of storage, so storage must be filled before this
        // loop and stay unchanged until the command line is built; growing it later could move the
        // strings.
        std::vector<char*> argv;
        for (std::string& argument : storage) {
            argv.push_back(argument.data());
        }
        // The last parameter is text added after the arguments. It brings its own leading blank,
        // without which -w would run into the last argument.
        KRN::BuildCommandLine(static_cast<int>(argv.size()), argv.data(), " -w -l:English");

        std::vector<std::string> expected = c.arguments;
        expected.insert(expected.end(), {"-w", "-l:English"});
        // Two lines result from one call: this one holds the arguments and the added switches,
        // while mAppCmdLine has the program path in front of them.
        cKJCmdLine winMain(KRN::mWinMainCmdLine);
        EXPECT_EQ(Arguments(winMain), expected);
        expected.insert(expected.begin(), program);
        cKJCmdLine whole(KRN::mAppCmdLine);
        EXPECT_EQ(Arguments(whole), expected);

        // The switches are the composed ones, whatever the paths look like.
        const int32_t switchIndex = static_cast<int32_t>(c.arguments.size()) + 1;
        // The program is at 0 and the n arguments at 1 to n, so the added -w sits at n + 1. With
        // /w, /l:German and \l:French that is 4; an answer of 1 would mean that the path /w was
        // taken for the switch.
        EXPECT_EQ(whole.GetIndexOfSwitch('w', 0), switchIndex);
        cKJString language;
        EXPECT_TRUE(whole.IsSwitchPresent("l", language, cIVXCmdLine::kStripQuotes));
        EXPECT_EQ(std::string(language), "English");
    }
}

TEST(cKJCmdLine, QueryInterfaceAndReferenceCount) {
    auto* line = new cKJCmdLine("prog");
    // A new object starts at a count of 0, so this first AddRef gives 1. Each of the two
    // successful queries below adds one more, which makes 3 and explains the three releases; the
    // refused query adds none.
    EXPECT_EQ(line->AddRef(), 1u);
    void* out = nullptr;
    EXPECT_FALSE(line->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(line->QueryInterface(cIVXCmdLine::kIID, &out));
    // The cast makes the comparison use the address of the interface part, which is what a caller
    // will treat the void pointer as.
    EXPECT_EQ(out, static_cast<cIVXCmdLine*>(line));
    ASSERT_TRUE(line->QueryInterface(cIVXUnknown::kIID, &out));
    EXPECT_EQ(line->Release(), 2u);
    EXPECT_EQ(line->Release(), 1u);
    EXPECT_EQ(line->Release(), 0u); // Destroys; the sanitizer reports a leak otherwise.
}

TEST(InstallerFormKJCmdLine, CopyThroughTheInterfaceKeepsTextArgumentsAndSwitches) {
    // Two spaces before the last argument: the copy keeps the text as it was, not a rebuilt one.
    const char* const text = "\"/p/Parcelor\" a.Kivos2Pack -l:German  \"two words\"";
    const cKJCmdLine original(text);
    const cIVXCmdLine& asInterface = original;
    const cKJCmdLine copy(asInterface);
    // The cast selects the constructor that takes the interface; without it the argument would go
    // to the class's own copy constructor. Copying a copy shows that nothing is lost on a second
    // pass.
    const cKJCmdLine copyOfCopy(static_cast<const cIVXCmdLine&>(copy));
    const std::vector<std::string> expected = {"/p/Parcelor", "a.Kivos2Pack", "-l:German", "two words"};
    for (const cKJCmdLine* line : {&copy, &copyOfCopy}) {
        SCOPED_TRACE(line == &copy ? "copy" : "copy of the copy");
        EXPECT_EQ(Text(*line), text);
        EXPECT_EQ(line->argc(), 4);
        EXPECT_EQ(Arguments(*line), expected);
        cKJString value;
        ASSERT_TRUE(line->IsSwitchPresent("l", value, cIVXCmdLine::kStripQuotes));
        EXPECT_STREQ(value.ToChar(), "German");
        EXPECT_STREQ((*line)[3].ToChar(), "two words");
        EXPECT_STREQ((*line)[4].ToChar(), "");
    }
}

TEST(InstallerFormKJCmdLine, CopyTakesTheArgumentsAsTheOriginalHoldsThem) {
    // After an insert the original's arguments are its own list; the copy takes that list, and an
    // empty line gives an empty copy.
    cKJCmdLine original("prog -x");
    original.InsertArgument(cKJString("with space"), 1);
    const cKJCmdLine copy(static_cast<const cIVXCmdLine&>(original));
    // The list is now prog, "with space" and -x. Comparing with the original, not with fixed
    // values, ties the copy to whatever the original reports after the edit.
    EXPECT_EQ(Arguments(copy), Arguments(original));
    EXPECT_EQ(Text(copy), Text(original));
    const cKJCmdLine empty;
    const cKJCmdLine emptyCopy(static_cast<const cIVXCmdLine&>(empty));
    EXPECT_EQ(emptyCopy.argc(), 0);
    EXPECT_EQ(Text(emptyCopy), "");
}
