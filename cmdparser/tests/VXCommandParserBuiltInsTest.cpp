/*
 * Checks the commands and expression functions that the parser brings with it: what they store,
 * what they write, how they fail, their help texts and the order they are registered in. Most
 * cases run a script on a new ParserFixture and compare the error text, a variable or the output
 * text with a table entry. The tests for including files first write a small tree into a temporary
 * folder and parse it with ParseFile, which throws cError on failure. The include loop cases run
 * in a child process, since a parser that kept following the loop would otherwise never return.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

using namespace nVXCommandParser;
using vx::testing::ParserFixture;

// An empty part matches any text, so a table that uses an empty message for "no error" has to test
// for that case separately.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(VXCommandParserBuiltIns, SetFamilyStoresTheConvertedText) {
    struct Case {
        const char* script;
        const char* variable;
        const char* stored;
    };
    // set keeps its text unevaluated, "1+2", while the typed commands evaluate theirs. seti gives
    // 2 for 2.5 and -4 for -3.5, so it neither cuts off the fraction nor rounds halves away from
    // zero. setv3 fills missing elements of a plain number with 0, but pi fills all three. setc
    // adds an alpha of 1 when only three elements are given. Vectors are stored without the spaces
    // of the script. A name with a colon reaches its scope without a namespace block being open.
    const Case kCases[] = {
        {"set x 1+2", "x", "1+2"},
        {"setb x 2", "x", "1"},
        {"setb x (1 = 2)", "x", "0"},
        {"seti x 2.5", "x", "2"},
        {"seti x -3.5", "x", "-4"},
        {"setf x 0.5", "x", "0.5"},
        {"setf x 1/3", "x", "0.333333"},
        {"setv2 v (1, 2)", "v", "(1,2)"},
        {"setv3 v 1", "v", "(1,0,0)"},
        {"setv3 v pi", "v", "(3.14159,3.14159,3.14159)"},
        {"setv4 v (1, 2, 3, 4)", "v", "(1,2,3,4)"},
        {"setc c (1, 0.5, 0)", "c", "(1,0.5,0,1)"},
        {"setc c (1, 0.5, 0, 0.25)", "c", "(1,0.5,0,0.25)"},
        {"sete q high (low medium high)", "q", "high"},
        {"namespace a\nseti x 3\nend", "a:x", "3"},
        {"seti n:y 7", "n:y", "7"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ParserFixture fixture;
        EXPECT_EQ(fixture.Run(c.script), "");
        const char* value = fixture.mParser->Variable(c.variable);
        // A missing variable ends the whole test here, so the later table entries are not run in
        // that case.
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, c.stored);
    }
}

TEST(VXCommandParserBuiltIns, CommandsFailWithTheirMessages) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The limits are strict where the successful cases are lenient: setv2 refuses a third element
    // instead of dropping it, and setc refuses a single number although setv3 accepts one. The
    // names given to sete are compared with case, so HIGH is not high. The error of a line run by
    // eval comes out of the eval command itself.
    const Case kCases[] = {
        {"setv2 v (1, 2, 3)", "too many elements in expression"},
        {"setc c 1", "not a 3 or 4 element float expression"},
        {"sete q HIGH (low medium high)", "Unknown enum"},
        {"sete q high \"\"", "arguments"},
        {"seti x 1 -q", "-q"},
        {"purge a", "Bad scope 'a' specified"},
        {"purge :", "Bad scope ':' specified"},
        {"assert (1 = 2) oops", "Assertion failure: 'oops'"},
        {"assert 1", "arguments"},
        {"debuggerBreak now", "Wrong number of arguments"},
        {"list all", "Wrong number of arguments"},
        {"debug -conditionals", "conditionals"},
        {"dump -everything", "everything"},
        {"log loud text", "Unknown enum 'loud'"},
        {"include missing.txt", "File not found"},
        {"eval \"bogus 1\"", "Unknown command"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ParserFixture fixture;
        const std::string error = fixture.Run(c.script);
        EXPECT_TRUE(Contains(error, c.message)) << error;
    }
}

TEST(VXCommandParserBuiltIns, CommandsWriteTheirOutput) {
    struct Case {
        const char* script;
        const char* output;
    };
    // In showArguments the command name is argument 0, and switches are counted like other
    // arguments. dump writes variables with their full scope, a leading colon standing for the
    // outermost one. With ignoreErrors on, the unknown command neither stops the script nor shows
    // up in the result of Run. log, list, debuggerBreak and a passing assert add nothing to this
    // output, so only "done" appears. Multiplying two function results works as a logical and: 1 *
    // 1 is true.
    const Case kCases[] = {
        {"showArguments a b -c d", "arguments:\n0: showArguments\n1: a\n2: b\n3: -c\n4: d\n"},
        {"define m (a b)\nenddef\ndump -definitions", "m( a b)\n"},
        {"dump -scope", "''\n"},
        {"set x 1\ndump -variables", "':x' = '1'\n"},
        {"namespace a\nset y 2\nend\ndump -variables", "':a:y' = '2'\n"},
        // The parts come in their fixed order whatever the order of the switches.
        {"set x 1\ndefine m (p)\nenddef\ndump -scope -definitions -variables", "':x' = '1'\nm( p)\n''\n"},
        {"alias say trace\nsay hello", "hello\n"},
        // An alias replaces a built-in of the same name; the line's arguments follow the replacement.
        {"alias trace showArguments\ntrace a -b", "arguments:\n0: showArguments\n1: a\n2: -b\n"},
        {"eval \"trace hi\"", "hi\n"},
        {"debug -conditionals 1\nif 1\nif 0\nendif\nendif", "if {true}\n   if {false}\n   endif\nendif\n"},
        {"ignoreErrors 1\nbogus\ntrace after", "after\n"},
        {"sinclude missing.txt\ntrace after", "after\n"},
        {"log hello\nlog warning hello\nlist\ndebuggerBreak\nassert 1 fine\ntrace done", "done\n"},
        {"set x 1\nif (varExists(x) * match(\"abc\", \"a*\"))\ntrace yes\nendif", "yes\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ParserFixture fixture;
        EXPECT_EQ(fixture.Run(c.script), "");
        EXPECT_EQ(fixture.mOutput->mText, c.output);
    }
}

// Without help texts of its own an alias describes itself through the command it stands for; texts
// given in the script are returned unchanged. There is no HTML form, and the null pointer says so.
TEST(VXCommandParserBuiltIns, AliasHelpTexts) {
    ParserFixture fixture;
    EXPECT_EQ(fixture.Run("alias say trace\nalias yell trace \"shout it\" \"yell <text>\""), "");
    const cICommand* say = nullptr;
    const cICommand* yell = nullptr;
    // The parser is searched by index and name. Each pointer keeps its value when the name differs
    // and stays null if the alias was never registered, which the assertions below catch before
    // the pointers are used.
    for (int32_t i = 0; i < fixture.mParser->NumCommands(); ++i) {
        const cICommand* command = fixture.mParser->Command(i);
        say = std::string(command->Name()) == "say" ? command : say;
        yell = std::string(command->Name()) == "yell" ? command : yell;
    }
    ASSERT_NE(say, nullptr);
    ASSERT_NE(yell, nullptr);
    EXPECT_STREQ(say->Description(kHelpBrief), "aliased to trace");
    EXPECT_STREQ(say->Description(kHelpPlainText), "say <arguments>\n    Aliased to 'trace <arguments>'\n");
    EXPECT_EQ(say->Description(kHelpHTML), nullptr);
    EXPECT_STREQ(yell->Description(kHelpBrief), "shout it");
    EXPECT_STREQ(yell->Description(kHelpPlainText), "yell <text>");
}

// The lists are compared element by element, so a command that is added, moved or reworded has to
// be changed here at the same place. The leading star belongs to the text of the built-in entries;
// the brief text generated for an alias has none.
TEST(VXCommandParserBuiltIns, RegisteredInOrderWithTheirHelpTexts) {
    using Entry = std::pair<std::string, std::string>;
    const std::vector<Entry> kCommands = {
        {"include", "*Includes the given file"},
        {"sinclude", "*Includes the given file, with no error if the file does not exist"},
        {"wildInclude", "*Includes multiple files matching names with wild cards. Use 'subfolders' option to "
                        "scan subfolders."},
        {"end", "*End a block"},
        {"ignoreErrors", "*Continue processing after a script error"},
        {"list", "*List all commands and functions registered with this parser instance"},
        {"eval", "*Parse the given argument as a command"},
        {"assert", "*Raise a script error if the argument does not evaluate true"},
        {"set", "*Set the value of a variable"},
        {"sete", "*Sets a variable with a value restricted to a set of enumerations"},
        {"setb", "*Sets a variable with a boolean value"},
        {"seti", "*Sets a variable with an integer value"},
        {"setf", "*Sets a variable with a floating point value"},
        {"setc", "*Sets a variable with a RGB or ARGB color value"},
        {"setv2", "*Sets a variable with a 2 element sequence value"},
        {"setv3", "*Sets a variable with a 3 element sequence value"},
        {"setv4", "*Sets a variable with a 4 element sequence value"},
        {"namespace", "*Begins a new namespace scope"},
        {"purge", "*Purge variable definitions from the given namespace scope"},
        {"if", "*Start a conditional block"},
        {"elseif", "*Elseif clause of conditional block"},
        {"else", "*Else clause of conditional block"},
        {"endif", "*End conditional block"},
        {"define", "*Start a macro definition block"},
        {"enddef", "*End a macro definition block"},
        {"undefine", "*Undefine a previously defined macro"},
        {"create", "*Instantiate the given definition"},
        {"arrayCreate", "*Instantiate the named definition a given number of times"},
        {"dump", "*Dump the internal state of this parser instance"},
        {"debug", "*Enable parser debugging aids"},
        {"showArguments", "*Output the arguments of this command"},
        {"debuggerBreak", "*Break into the debugger"},
        {"version", "*Set version of the current script"},
        {"trace", "*Output the given string"},
        {"log", "*Output a log message"},
        {"alias", "*[aliasName] [textToInsertForAlias] [brief help] [full help] Create a simple textual "
                  "replacement alias for a command."},
    };
    const std::vector<Entry> kFunctions = {
        {"varExists", "*Returns true if the given variable exists (has a value)"},
        {"definitionExists", "*Returns true if the given definition exists"},
        {"commandExists", "*Returns true if the given command exists"},
        {"minVersion", "*Returns the minimum script version the parser will accept."},
        {"maxVersion", "*Returns the maximum script version the parser will accept."},
        {"match", "*Returns true on a wildcard match."},
    };
    // A bare parser is used in place of the fixture, whose scripts can also call rec, a command
    // that is not among the built-in ones listed above. Without the fixture the test has to call
    // Init and Shutdown itself.
    cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
    parser->Init(false);
    std::vector<Entry> commands;
    for (int32_t i = 0; i < parser->NumCommands(); ++i) {
        commands.emplace_back(parser->Command(i)->Name(), parser->Command(i)->Description(kHelpBrief));
    }
    EXPECT_EQ(commands, kCommands);
    std::vector<Entry> functions;
    for (const auto& function : parser->Functions()) {
        functions.emplace_back(function->Name(), function->Description(kHelpBrief));
    }
    EXPECT_EQ(functions, kFunctions);
    // The index is the position of alias in the list above, the last of 36 entries counted from 0.
    // It has to follow when a command is added before it.
    const cICommand* alias = parser->Command(35);
    EXPECT_STREQ(alias->Description(kHelpPlainText),
                 "alias <aliasName:string> <textToInsertForAlias:string> [<brief help:string> [<full "
                 "help:string>]]\n    Create a simple textual replacement alias for a command.\n");
    EXPECT_EQ(alias->Description(kHelpHTML), nullptr);
    parser->Shutdown();
}

// With limits of 1 and 2 both ends are accepted, and "1+1" shows that the argument is evaluated. A
// version outside the limits is an error, yet it is still stored: after "version 3" fails, Version
// returns 3.
TEST(VXCommandParserBuiltIns, VersionChecksTheLimitsAndKeepsTheVersion) {
    struct Case {
        const char* script;
        int32_t version;
        const char* message;
    };
    const Case kCases[] = {
        {"version 1", 1, ""},
        {"version 1+1", 2, ""},
        {"version 3", 3, "Script version more recent than code: have 3, can only handle up to 2"},
        {"version 0", 0, "Script version no longer supported: have 0, need at least 1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ParserFixture fixture;
        fixture.mParser->SetMinMaxVersion(1, 2);
        const std::string error = fixture.Run(c.script);
        // An empty message demands an empty error; a plain Contains would accept any error in that
        // case.
        EXPECT_TRUE(std::string(c.message).empty() ? error.empty() : Contains(error, c.message)) << error;
        EXPECT_EQ(fixture.mParser->Version(), c.version);
    }
    // No limits are set on this parser, so even 99 passes.
    ParserFixture unlimited;
    EXPECT_EQ(unlimited.Run("version 99"), "");
    EXPECT_EQ(unlimited.mParser->Version(), 99);
}

// Each switch takes an expression as its value, so "(2 = 2)" turns a flag on and 0 leaves it off.
// A flag that is not named, here the one for conditionals, keeps its state.
TEST(VXCommandParserBuiltIns, DebugSetsTheTraceFlags) {
    ParserFixture fixture;
    EXPECT_EQ(fixture.Run("debug -definitions 1 -instantiations (2 = 2) -scope 0"), "");
    EXPECT_TRUE(fixture.mParser->Tracing(cBaseParser::kTraceDefinitions));
    EXPECT_TRUE(fixture.mParser->Tracing(cBaseParser::kTraceInstantiations));
    EXPECT_FALSE(fixture.mParser->Tracing(cBaseParser::kTraceScope));
    EXPECT_FALSE(fixture.mParser->Tracing(cBaseParser::kTraceConditionals));
}

TEST(VXCommandParserBuiltIns, Functions) {
    ParserFixture fixture;
    EXPECT_EQ(fixture.Run("define m (a)\nenddef"), "");
    struct Case {
        const char* expression;
        float value;
    };
    // commandExists and match ignore case: SET finds set, and "A*" matches "abc". A pattern has to
    // cover the whole text and "?" stands for one character, so "a?" fails on three letters while
    // "a?c" fits. Before any limits are set both version functions return -1.
    const Case kBefore[] = {
        {"varExists(x)", 0.0f},           {"commandExists(SET)", 1.0f},     {"commandExists(nope)", 0.0f},
        {"definitionExists(m)", 1.0f},    {"minVersion()", -1.0f},          {"maxVersion( )", -1.0f},
        {"match(\"abc\", \"A*\")", 1.0f}, {"match(\"abc\", \"a?\")", 0.0f}, {"match(\"abc\", \"a?c\")", 1.0f},
    };
    for (const Case& c : kBefore) {
        SCOPED_TRACE(c.expression);
        // Exact comparison of floats works here because the expected values are small whole
        // numbers, which a float holds without rounding.
        EXPECT_EQ(fixture.mParser->ParseFloatExpression(c.expression), c.value);
    }
    // The same parser is used on purpose: varExists(x) was 0 above and turns to 1 once x is set,
    // and the version functions now report the new limits.
    EXPECT_EQ(fixture.Run("set x 1"), "");
    fixture.mParser->SetMinMaxVersion(3, 5);
    EXPECT_EQ(fixture.mParser->ParseFloatExpression("varExists(x)"), 1.0f);
    EXPECT_EQ(fixture.mParser->ParseFloatExpression("minVersion()"), 3.0f);
    EXPECT_EQ(fixture.mParser->ParseFloatExpression("maxVersion()"), 5.0f);

    // The two arrays belong together by index, and the value field plays no part in this table.
    // The name in varExists ends at the colon, so the parser looks for ')' where ":x" follows. A
    // function without its parentheses is an error even when it takes no arguments.
    const Case kFailing[] = {{"varExists(a:x)", 0}, {"minVersion", 0}};
    const char* const kMessages[] = {"expected ')'", "expected '('"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kFailing[i].expression);
        try {
            fixture.mParser->ParseFloatExpression(kFailing[i].expression);
            // Without this call an expression that was wrongly accepted would pass unnoticed,
            // since the message is compared only in the catch block.
            ADD_FAILURE() << "no error";
        } catch (const cError& error) {
            EXPECT_TRUE(Contains(error.What(), kMessages[i])) << error.What();
        }
    }
}

TEST(VXCommandParserBuiltIns, LogWritesOnlyErrorLevelLines) {
    vx::testing::LoggingFrameWork logging;
    ParserFixture fixture;
    // Level and category are both optional. "log error down" has no category and is filed under
    // Script, while "log Net error link" names Net. The line without a level and the warning are
    // both left out of the log, and none of the four reaches the output that trace writes to.
    EXPECT_EQ(fixture.Run("log hello\nlog warning quiet\nlog error down\nlog Net error link"), "");
    EXPECT_TRUE(Contains(logging.Logged(), "Script|down")) << logging.Logged();
    EXPECT_TRUE(Contains(logging.Logged(), "Net|link")) << logging.Logged();
    EXPECT_FALSE(Contains(logging.Logged(), "hello"));
    EXPECT_FALSE(Contains(logging.Logged(), "quiet"));
    EXPECT_EQ(fixture.mOutput->mText, "");
}

// Missing parent folders are made first, and folders that already exist are no error, so several
// files can go into one folder. The stream is a temporary that closes at the end of its statement,
// so the text is on disk before a parser opens the file.
void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST(VXCommandParserBuiltIns, WildIncludeDescendsOnlyWithSubfolders) {
    vx::testing::TempDir dir;
    WriteFile(dir / "inc/a.txt", "trace a\n");
    WriteFile(dir / "inc/sub/b.txt", "trace b\n");
    WriteFile(dir / "inc/skip.cfg", "trace skipped\n");
    // The word "other" is accepted but does not turn on the descent; "SUBFOLDERS" does, so the
    // option is recognized without regard to case. The pattern leaves out skip.cfg in both runs.
    WriteFile(dir / "flat.txt", "wildInclude inc/*.txt other\n");
    WriteFile(dir / "deep.txt", "wildInclude inc/*.txt SUBFOLDERS\n");
    // A link back to the top folder would make the descent endless if it were followed.
    std::filesystem::create_directory_symlink(dir / "inc", dir / "inc/sub/loop");
    struct Case {
        const char* script;
        const char* output;
    };
    // The deep run prints a before b: files of the starting folder come before those of its
    // subfolders. Each is printed once, although the link offers a second way to them.
    const Case kCases[] = {{"flat.txt", "a\n"}, {"deep.txt", "a\nb\n"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ParserFixture fixture;
        EXPECT_NO_THROW(fixture.mParser->ParseFile((dir / c.script).c_str(), 0));
        EXPECT_EQ(fixture.mOutput->mText, c.output);
    }
}

TEST(VXCommandParserBuiltIns, IncludesScriptsStoredUnderDotFolders) {
    vx::testing::TempDir dir;
    const std::string folder = dir / ".config/app";
    // Names starting with a dot, "./" and ".." all have to work, and the script itself lies below
    // a dot folder. Each include prints one line, so the expected text mirrors the order of the
    // commands. c appears twice because "./c.cfg" and ".inner/../c.cfg" lead to the same file; the
    // first include had already ended, so this is no loop.
    WriteFile(folder + "/main.cfg",
              "include .hidden.cfg\ninclude .inner/b.cfg\ninclude ./c.cfg\ninclude .inner/../c.cfg\n"
              "wildInclude .inner/*.txt\ntrace main\n");
    WriteFile(folder + "/.hidden.cfg", "trace hidden\n");
    WriteFile(folder + "/.inner/b.cfg", "trace b\n");
    WriteFile(folder + "/.inner/w.txt", "trace w\n");
    WriteFile(folder + "/c.cfg", "trace c\n");
    ParserFixture fixture;
    try {
        fixture.mParser->ParseFile((folder + "/main.cfg").c_str(), 0);
    } catch (const cError& error) {
        // The message is reported here, so that a failing include shows which file was not found
        // and not merely that something was thrown.
        ADD_FAILURE() << error.What();
    }
    EXPECT_EQ(fixture.mOutput->mText, "hidden\nb\nc\nc\nw\nmain\n");
}

TEST(VXCommandParserBuiltIns, IncludeLoopsEndAtOnceWithAnError) {
    vx::testing::TempDir dir;
    // Each file would repeat its includes twice at every level; once an error was swallowed one level
    // up, the work doubled with every level of nesting.
    WriteFile(dir / "self/self.cfg", "ignoreErrors 1\ninclude self.cfg\ninclude self.cfg\ntrace end\n");
    WriteFile(dir / "wild/a.cfg", "wildInclude *.cfg\n");
    WriteFile(dir / "wild/b.cfg", "wildInclude *.cfg\n");
    // Through a link to its own folder each include has a new path but is the same file.
    WriteFile(dir / "link/link.cfg", "ignoreErrors 1\ninclude loop/link.cfg\ninclude loop/link.cfg\n");
    std::filesystem::create_directory_symlink(".", dir / "link/loop");
    // No loop, but a chain deeper than the nesting limit, each file including the next one twice.
    for (int i = 0; i < 70; ++i) {
        WriteFile(dir / ("chain/f" + std::to_string(i) + ".cfg"),
                  "ignoreErrors 1\ninclude f" + std::to_string(i + 1) + ".cfg\ninclude f" +
                      std::to_string(i + 1) + ".cfg\n");
    }
    struct Case {
        const char* script;
        std::string message;
        // The context of 64 enclosing commands is cut to the message limit.
        bool cutToLimit;
    };
    // "/" binds tighter than "+", so each path is complete before it is joined to the message. In
    // the wild folder the pattern finds a.cfg itself, the file being parsed. For the link the
    // message shows the path as it was included, although the file was recognized as the same one.
    // In the chain, the includes in f0 to f63 are the 64 enclosing commands, so already the first
    // line of f64 fails.
    const Case kCases[] = {
        {"self/self.cfg", "(2): error: Include loop: '" + dir / "self/self.cfg" + "' is already being parsed",
         false},
        {"wild/a.cfg", "(1): error: Include loop: '" + dir / "wild/a.cfg" + "' is already being parsed",
         false},
        {"link/link.cfg",
         "(2): error: Include loop: '" + dir / "link/loop/link.cfg" + "' is already being parsed", false},
        {"chain/f0.cfg", "f64.cfg(1): error: Commands nested too deeply (more than 64 levels)", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        const std::string path = dir / c.script;
        // A child, so that a parse that does not end fails the test instead of hanging it.
        const int status = vx::testing::RunInChild([&] {
            ::alarm(60);
            ParserFixture fixture;
            try {
                fixture.mParser->ParseFile(path.c_str(), 0);
            } catch (const cError& error) {
                // The child reports by its return value: 0 for the expected error, 2 for an error
                // with other text, a wrong length or output that shows the script went on. The
                // length is checked both ways, so a loop message that fills the limit is wrong as
                // well.
                const std::string text = error.What();
                const bool cut = text.size() == cError::kMaxMessageLength;
                return Contains(text, c.message) && cut == c.cutToLimit &&
                               !Contains(fixture.mOutput->mText, "end")
                           ? 0
                           : 2;
            }
            // Reached only when ParseFile threw nothing, which is a failure in each of these
            // cases.
            return 1;
        });
        EXPECT_EQ(status, 0);
    }

    // The same file included again after it ended is no loop.
    WriteFile(dir / "twice/main.cfg", "include x.cfg\ninclude x.cfg\n");
    WriteFile(dir / "twice/x.cfg", "trace x\n");
    ParserFixture fixture;
    EXPECT_NO_THROW(fixture.mParser->ParseFile((dir / "twice/main.cfg").c_str(), 0));
    EXPECT_EQ(fixture.mOutput->mText, "x\nx\n");
}

} // namespace
