/*
 * Checks the script parser from raw text to executed commands. A line loses its comments, has its
 * variables substituted, is split into arguments and goes to the command registered under its
 * first word; the fixture's recorder notes what it receives, joined by "|". Comment depth,
 * variables, namespaces and the last error stay in the parser between calls, so the tests do not
 * share one. The fixture's Run returns the error text, empty on success, while direct calls throw
 * cError. Later tests read scripts from the test data and cover includes, file patterns and
 * shutdown.
 */
#include "cmdparser/VXCommandParserBaseParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserFileSource.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "testing/VXTestData.h"
#include "text/KJString.h"

namespace {

using namespace nVXCommandParser;
using vx::testing::DataPath;
using vx::testing::ParserFixture;

using Lines = std::vector<std::string>;

TEST(VXCommandParserBaseParser, CommentsAndBlockComments) {
    struct Case {
        const char* line;
        const char* kept;
        int32_t depthAfter;
    };
    // Blanks at the ends of a line go, but those before a comment stay, as in "set x 1 ". A '#'
    // needs no blank before it, so b#c keeps just b. A quote that is never closed runs to the end
    // of the line and protects a '#' after it. Inside a block comment quotes mean nothing: the
    // comment in the last case still ends at "#>".
    const Case kCases[] = {
        {"set x 1 # one", "set x 1 ", 0},
        {"  rec a  ", "rec a", 0},
        {"rec a#", "rec a", 0},
        {"a #< b #> c", "a  c", 0},
        {"#< #< x #> y #> z", " z", 0},
        {"a #< open", "a ", 1},
        {"   # only a comment", "", 0},
        {" \t ", "", 0},
        // Quotes make one argument; a '#' or a block-comment mark inside them is text.
        {"rec \"#%r %M\" # count", "rec \"#%r %M\" ", 0},
        {"rec \"a\" b#c \"d#\"", "rec \"a\" b", 0},
        {"rec \"#<\" \"#>\"", "rec \"#<\" \"#>\"", 0},
        {"rec \"open # still quoted", "rec \"open # still quoted", 0},
        {"a #< \" #> b \"#c", "a  b \"#c", 0},
        {"#< \" #> x", " x", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // The depth carries over from line to line, so the case that ends at 1 would swallow the
        // next one if they shared a parser.
        ParserFixture fixture;
        cKJString out;
        // The return value tells whether any text is left to run.
        EXPECT_EQ(fixture.mParser->ExtractLine(c.line, out), *c.kept != '\0');
        EXPECT_EQ(std::string(out), c.kept);
        EXPECT_EQ(fixture.mParser->BlockCommentDepth(), c.depthAfter);
    }
    ParserFixture fixture;
    EXPECT_EQ(fixture.Run("rec 1 #< start\nrec hidden\n#< nested #> still\nend #> rec 2\n#>"),
              "test(5): error: '#>' without matching '#<'\n      in command '#>'");
    EXPECT_EQ(fixture.mRecorder->mLines, (Lines{"rec|1", "rec|2"}));

    // A quoted '#' reaches the command whole, in a macro body too.
    fixture.mRecorder->mLines.clear();
    // &{a} stands for the macro's parameter, so creating m with 2 records "#2". The block comment
    // outside the quotes is dropped from the body.
    EXPECT_EQ(fixture.Run("rec \"#1 # one\" # comment\ndefine m (a)\nrec \"#&{a}\" #< gone #>\nenddef\n"
                          "create m (2)\n"),
              "");
    EXPECT_EQ(fixture.mRecorder->mLines, (Lines{"rec|#1 # one", "rec|#2"}));
}

TEST(VXCommandParserBaseParser, LineBreaksOfEveryKind) {
    ParserFixture fixture;
    ASSERT_EQ(fixture.Run("rec one\r\nrec two\n\rrec three\r\rrec four\nrec five"), "");
    EXPECT_EQ(fixture.mRecorder->mLines, (Lines{"rec|one", "rec|two", "rec|three", "rec|four", "rec|five"}));
    // CR CR is two breaks: "rec four" stands on line 5.
    fixture.mRecorder->mLines.clear();
    EXPECT_EQ(fixture.Run("rec 1\r\rbogus\n"), "test(3): error: Unknown command\n      in command 'bogus'");
    // Only the given length is read.
    fixture.mParser->ClearParserState();
    std::string text = "rec kept\nrec dropped";
    fixture.mRecorder->mLines.clear();
    // Eight characters are exactly "rec kept"; the last line needs no line break to run.
    fixture.mParser->ParseFileRaw(text.data(), 8, "short");
    EXPECT_EQ(fixture.mRecorder->mLines, (Lines{"rec|kept"}));
    // The same from a file, through the file source.
    fixture.mRecorder->mLines.clear();
    fixture.mParser->ParseFile(DataPath("lines/breaks.txt").c_str(), 0);
    EXPECT_EQ(fixture.mRecorder->mLines.size(), 5u);
}

TEST(VXCommandParserBaseParser, VariableSubstitution) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    parser.SetVariableNoSubst("x", "1+2");
    // On a command line the value is put in between brackets, so a$x,b becomes a(1+2),b, and the
    // split at the brackets gives three arguments. The brackets keep the value whole inside a
    // larger expression: $x*2 is (1+2)*2 = 6, not 1+2*2 = 5. "$$" yields a plain dollar sign
    // without a lookup.
    ASSERT_EQ(fixture.Run("rec $x ${x} $$x a$x,b"), "");
    EXPECT_EQ(fixture.mRecorder->mLines, (Lines{"rec|1+2|1+2|$x|a|1+2|,b"}));
    // The reference is resolved when y is set, so y holds text and does not follow later changes
    // of x.
    parser.SetVariable("y", "<$x>");
    EXPECT_STREQ(parser.Variable("y"), "<1+2>") << "SetVariable substitutes without parentheses";
    parser.SetVariable("z", "$$x");
    EXPECT_STREQ(parser.Variable("z"), "$x");

    struct Case {
        const char* text;
        const char* message;
    };
    // A name cannot begin with a digit. An open brace with nothing after it reports the missing
    // name, not the missing brace.
    const Case kCases[] = {
        {"$9", "bad variable name"},
        {"${x", "missing '}'"},
        {"tail $", "missing variable name"},
        {"${", "missing variable name"},
        {"$nothing", "Unknown variable: 'nothing'"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        cKJString text(c.text);
        try {
            parser.SubstituteVariables(&text, true);
            ADD_FAILURE() << "no error";
        } catch (const cError& error) {
            EXPECT_STREQ(error.What(), c.message);
        }
    }
    // The length limit applies when there is a reference to replace: 2048 characters plus "$x" are
    // too long, while 4000 characters without a reference pass.
    cKJString longText(std::string(2048, 'a') + "$x");
    EXPECT_THROW(parser.SubstituteVariables(&longText, true), cError);
    cKJString plain(std::string(4000, 'a'));
    EXPECT_NO_THROW(parser.SubstituteVariables(&plain, true)) << "no reference, no limit";
}

TEST(VXCommandParserBaseParser, NamespacesAndTheRootScope) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    parser.SetVariableNoSubst("x", "root");
    // A name with colons is a path: this sets x in namespace a and makes the namespace on the way.
    parser.SetVariableNoSubst("a:x", "in a");
    parser.PushNamespace("a");
    EXPECT_STREQ(parser.CurrentScope(), "a:");
    EXPECT_STREQ(parser.Variable("x"), "in a");
    EXPECT_STREQ(parser.Variable(":x"), "root");
    // Within a, the plain name finds a's own x before the root's, while the leading colon starts
    // the search at the root.
    ASSERT_EQ(fixture.Run("rec $x $:x"), "");
    EXPECT_EQ(fixture.mRecorder->mLines.back(), "rec|in a|root");
    // Setting with a leading ":" reaches the root as well.
    parser.SetVariableNoSubst(":fromInside", "r");
    parser.PopNamespace();
    EXPECT_STREQ(parser.CurrentScope(), "");
    EXPECT_STREQ(parser.Variable("fromInside"), "r");
    EXPECT_STREQ(parser.Variable("a:x"), "in a");
    // A path through a namespace that does not exist gives null and does not throw.
    EXPECT_EQ(parser.Variable("a:b:x"), nullptr);
    EXPECT_EQ(parser.Variable("X"), nullptr) << "variable names keep their case";

    // An outer scope resolves what the inner one cannot.
    parser.SetVariableNoSubst("a:b:x", "deep");
    parser.PushNamespace("c");
    // The search begins in c, finds no a there and goes on in the enclosing scope, so a path need
    // not start with a colon to reach the root's namespaces.
    EXPECT_STREQ(parser.Variable("a:b:x"), "deep");
    parser.PopNamespace();

    // Purging an entered namespace empties it but keeps it and its entered children usable.
    parser.SetVariableNoSubst("a:inner:v", "1");
    parser.PushNamespace("a");
    parser.PushNamespace("inner");
    // Both a and a:inner are entered at this point. Their variables go, but the namespaces have to
    // stay, or the current scope would refer to something removed. The variable set next lands in
    // the same inner that the full path, and later a fresh entry, find again.
    parser.PurgeNamespace("a");
    EXPECT_EQ(parser.Variable("v"), nullptr);
    EXPECT_EQ(parser.Variable("a:x"), nullptr);
    parser.SetVariableNoSubst("w", "2");
    EXPECT_STREQ(parser.Variable(":a:inner:w"), "2");
    parser.PopNamespace();
    parser.PopNamespace();
    parser.PushNamespace("a");
    parser.PushNamespace("inner");
    EXPECT_STREQ(parser.Variable("w"), "2");
    parser.PopNamespace();
    parser.PopNamespace();

    parser.SetVariableNoSubst("p:q:v", "1");
    parser.SetVariableNoSubst("p:keep", "yes");
    // The purge takes the named branch and leaves the variables of its parent alone.
    parser.PurgeNamespace("p:q");
    EXPECT_EQ(parser.Variable("p:q:v"), nullptr);
    EXPECT_STREQ(parser.Variable("p:keep"), "yes");
    // A trailing colon names the same namespace as "p" alone, and a path that does not exist is
    // ignored.
    parser.PurgeNamespace("p:");
    EXPECT_EQ(parser.Variable("p:keep"), nullptr);
    EXPECT_NO_THROW(parser.PurgeNamespace("no:such:path"));
    parser.PurgeNamespace(":a");
    EXPECT_EQ(parser.Variable("a:inner:w"), nullptr);
}

TEST(VXCommandParserBaseParser, TracesGoToTheOutputStream) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    parser.SetTrace(cBaseParser::kTraceVarAssignment, true);
    parser.SetTrace(cBaseParser::kTraceVarLookup, true);
    parser.SetTrace(cBaseParser::kTraceScope, true);
    parser.PushNamespace("n");
    parser.SetVariableNoSubst("v", "1");
    parser.Variable("v");
    parser.Variable("missing");
    parser.PopNamespace();
    parser.PurgeNamespace("n");
    // An assignment is traced with its full path, a lookup with the name as it was asked for.
    // Entering prints the name given, leaving prints the scope with its colon. A lookup that fails
    // is traced too.
    EXPECT_EQ(fixture.mOutput->mText,
              "entering namespace 'n'\n'n:v' = '1'\nchecking for var 'v' -- found, value = '1'\n"
              "checking for var 'missing' -- not found!\nleaving namespace 'n:'\npurging namespace 'n'\n");
    fixture.mOutput->mText.clear();
    // The trace command writes to the same stream and adds the line break itself.
    ASSERT_EQ(fixture.Run("trace \"hello there\""), "");
    EXPECT_EQ(fixture.mOutput->mText, "hello there\n");
}

TEST(VXCommandParserBaseParser, CommandNamesFoldUnlessCaseSensitive) {
    ParserFixture folding;
    ASSERT_EQ(folding.Run("SET a 1\nSet b 2\nset c 3"), "");
    EXPECT_STREQ(folding.mParser->Variable("c"), "3");
    std::string longName(128, 'r');
    EXPECT_EQ(folding.mParser->CommandLookup(longName.c_str(), 128), nullptr);

    ParserFixture sensitive(true);
    // The fixture's argument makes command names compare with regard to case, so SET no longer
    // reaches set.
    EXPECT_EQ(sensitive.Run("SET a 1"), "test(1): error: Unknown command\n      in command 'SET a 1'");
    EXPECT_TRUE(sensitive.mParser->CommandExists("SET")) << "CommandExists ignores case either way";
    EXPECT_FALSE(sensitive.mParser->CommandExists("sets"));
}

TEST(VXCommandParserBaseParser, RegistrationAndUnregistration) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    // This count includes the fixture's own recorder, not just the commands Init registers.
    int32_t builtIns = parser.NumCommands();
    auto* second = new vx::testing::RecordingCommand("REC");
    parser.RegisterCommand(second);
    EXPECT_EQ(parser.NumCommands(), builtIns + 1) << "both stay in the registration list";
    ASSERT_EQ(fixture.Run("rec x"), "");
    EXPECT_EQ(second->mLines, (Lines{"rec|x"})) << "the second replaced the first in the table";
    // Unregistering removes the command the name leads to, which is the second one. The first
    // recorder stays in the list, and that brings the count back to builtIns, but the name does
    // not fall back to it, so the second attempt finds nothing.
    EXPECT_TRUE(parser.UnregisterCommand("rec"));
    EXPECT_FALSE(parser.UnregisterCommand("rec"));
    EXPECT_EQ(parser.NumCommands(), builtIns);
    EXPECT_STREQ(parser.Command(0)->Name(), "include");
    // The count is one past the last valid index, and such an index gives null.
    EXPECT_EQ(parser.Command(parser.NumCommands()), nullptr);
}

TEST(VXCommandParserBaseParser, TypedExpressionEntryPoints) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2. 4194305 (2^22 + 1) and
    // 16777216 (2^24) must come through without losing a unit, and 2147483520 is the largest float
    // below 2^31.
    const IntCase kInts[] = {{"2.5", 2},           {"3.5", 4},           {"-1.5", -2},         {"-2.5", -2},
                             {"0.5", 0},           {"4194305", 4194305}, {"16777216", 16777216},
                             {"-2147483648", INT32_MIN}, {"2147483520", 2147483520}};
    for (const IntCase& c : kInts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parser.ParseIntExpression(c.text), c.value);
    }
    // 2^31 is one more than an int32_t can hold; it is refused, not wrapped or clamped.
    EXPECT_THROW(parser.ParseIntExpression("2147483648"), cError);
    EXPECT_THROW(parser.ParseIntExpression("sqrt(0-1)"), cError) << "not a number is out of range";
    // 4294967040 is 2^32 - 256, the largest float below 2^32. A negative value is not out of range
    // here: -1 wraps to 2^32 - 1.
    EXPECT_EQ(parser.ParseUintExpression("4294967040"), 4294967040u);
    EXPECT_EQ(parser.ParseUintExpression("-1"), 0xFFFFFFFFu);
    EXPECT_THROW(parser.ParseUintExpression("4294967296"), cError);
    EXPECT_TRUE(parser.ParseBoolExpression("2 > 1"));
    EXPECT_FLOAT_EQ(parser.ParseFloatExpression("1/4"), 0.25f);

    auto message = [&](auto call) -> std::string {
        try {
            call();
        } catch (const cError& error) {
            return error.What();
        }
        return "";
    };
    EXPECT_EQ(message([&] { parser.ParseFloatExpression("1, 2"); }), "not a scalar expression");
    // The number is the least count of elements accepted, and the most is 3. Two elements
    // therefore pass with 2 and fail with 3, and four fail even with a minimum of 1.
    EXPECT_EQ(parser.ParseVector3Expression("1, 2", 2)[1], 2.0f);
    EXPECT_EQ(message([&] { parser.ParseVector3Expression("1, 2", 3); }), "too few elements in expression");
    EXPECT_EQ(message([&] { parser.ParseVector3Expression("1, 2, 3, 4", 1); }), "too many elements in expression");
    // Three elements are enough for a colour; the alpha left out becomes 1.
    nVXNumerics::cVector4f rgba = parser.ParseRGBAExpression("0.1, 0.2, 0.3");
    EXPECT_EQ(rgba[3], 1.0f);
    // The text is still written as red, green, blue, alpha, but alpha moves to the front of the
    // result: 0.4, 0.1, 0.2, 0.3.
    nVXNumerics::cVector4f argb = parser.ParseRGBAExpressionAsARGB("0.1, 0.2, 0.3, 0.4");
    EXPECT_FLOAT_EQ(argb[0], 0.4f);
    EXPECT_FLOAT_EQ(argb[1], 0.1f);
    // A fourth element is accepted here, unlike in ParseVector3Expression, and the first three
    // keep their places.
    EXPECT_FLOAT_EQ(parser.ParseRGBExpression("1, 2, 3, 4")[2], 3.0f);
    EXPECT_EQ(message([&] { parser.ParseRGBExpression("1, 2"); }), "not a 3 or 4 element float expression");
}

TEST(VXCommandParserBaseParser, ErrorInAnIncludedFileIsReportedOnceWithItsContext) {
    // Declared before the fixture, so it is destroyed after the parser whose errors it collects.
    vx::testing::LoggingFrameWork logging;
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    const std::string main = DataPath("errors/main.txt");
    const std::string inner = DataPath("errors/inner.txt");
    try {
        parser.ParseFile(main.c_str(), 0);
        FAIL() << "the script has an error";
    } catch (const cError& error) {
        // The inner file adds its path, the line and the failing command. The including level adds
        // just its own command, so the message carries a single file position, the one where the
        // error arose.
        EXPECT_EQ(std::string(error.What()), inner + "(12): error: Unknown command\n      in command 'bogus command "
                                                      "here'\n      in command 'include inner.txt'");
        EXPECT_STREQ(parser.LastErrorString(), error.What());
    }
    ASSERT_NE(parser.ParseFilePathName(), nullptr);
    EXPECT_EQ(std::string(parser.ParseFilePathName()), inner);
    EXPECT_EQ(parser.ParseFileLineNumber(), 12);
    // c was set before the failing line; d and after come later and must not have been reached.
    EXPECT_STREQ(parser.Variable("c"), "3");
    EXPECT_EQ(parser.Variable("d"), nullptr);
    EXPECT_EQ(parser.Variable("after"), nullptr);
    const std::string& logged = logging.Logged();
    // Logged once, by the innermost file ("\n%s\n"; the log's formatter drops the line breaks at the end).
    EXPECT_EQ(logged, "CommandParser|\n" + inner + "(12): error: Unknown command\n      in command 'bogus command here'");

    // With ignore errors the script goes on after the failing line, and each failure is logged.
    parser.ClearParserState();
    logging.Clear();
    parser.SetIgnoreErrors(true);
    // The same script now returns without throwing, and the variables behind the failing line get
    // their values.
    parser.ParseFile(main.c_str(), 0);
    EXPECT_STREQ(parser.Variable("d"), "4");
    EXPECT_STREQ(parser.Variable("after"), "1");
    EXPECT_NE(logging.Logged().find("CommandParser|"), std::string::npos);
}

TEST(VXCommandParserBaseParser, IncludedNamesStayInsideTheIncludingFolder) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    struct Case {
        const char* script;
        const char* message;
    };
    // The first target is a file that exists in the test data, and it is refused all the same:
    // what counts is where the path leads, not whether the file can be opened.
    const Case kCases[] = {
        {"escape/updir.txt", "Path outside the folder of the including script: ../errors/inner.txt"},
        {"escape/absolute.txt", "Path outside the folder of the including script: /etc/hostname"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        parser.ClearParserState();
        try {
            parser.ParseFile(DataPath(c.script).c_str(), 0);
            ADD_FAILURE() << "the include must be refused";
        } catch (const cError& error) {
            std::string text = error.What();
            // The message begins with the full path of the script, which depends on where the test
            // data lies, so the comparison starts at the line number.
            EXPECT_NE(text.find(std::string("(1): error: ") + c.message), std::string::npos) << text;
        }
    }
    parser.ClearParserState();
    EXPECT_NO_THROW(parser.ParseFile(DataPath("escape/harmless.txt").c_str(), 0));
    EXPECT_STREQ(parser.Variable("reached"), "1");
}

TEST(VXCommandParserBaseParser, SelfIncludeStopsAtTheFirstRepetition) {
    vx::testing::LoggingFrameWork logging;
    ParserFixture fixture;
    try {
        fixture.mParser->ParseFile(DataPath("loop/self.txt").c_str(), 0);
        FAIL();
    } catch (const cError& error) {
        std::string text = error.What();
        EXPECT_NE(text.find("self.txt(1): error: Include loop: '" + DataPath("loop/self.txt") +
                            "' is already being parsed\n"
                            "      in command 'include self.txt'"),
                  std::string::npos)
            << text;
    }
}

TEST(VXCommandParserBaseParser, FilesAndPatterns) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    try {
        parser.ParseFile("scripts/a.txt", 0);
        FAIL();
    } catch (const cError& error) {
        // No script is being parsed at this point, so the message carries no file position, but
        // LastErrorString receives it as well.
        EXPECT_STREQ(error.What(), "Path type not supported: scripts/a.txt");
        EXPECT_STREQ(parser.LastErrorString(), "Path type not supported: scripts/a.txt");
    }
    const std::string missing = DataPath("missing.txt");
    try {
        parser.ParseFile(missing.c_str(), 0);
        FAIL();
    } catch (const cError& error) {
        EXPECT_STREQ(error.What(), "File not found");
    }
    // With this flag a missing file is passed over silently, which suits optional scripts.
    EXPECT_NO_THROW(parser.ParseFile(missing.c_str(), cIBaseParser::kMissingIsNoError));
    std::string backslashed = DataPath("many/a.cfg");
    for (char& c : backslashed) {
        if (c == '/') {
            c = '\\';
        }
    }
    EXPECT_NO_THROW(parser.ParseFile(backslashed.c_str(), 0)) << "either kind of slash";

    fixture.mRecorder->mLines.clear();
    parser.ClearParserState();
    try {
        // An error does not end the series: b fails on its second line, after its rec has run, and
        // c is still parsed. The failures are gathered and thrown together at the end, each as the
        // path of the file followed by its indented message.
        parser.ParseFiles(DataPath("many/*.cfg").c_str(), 0);
        FAIL();
    } catch (const cError& error) {
        EXPECT_EQ(std::string(error.What()),
                  "Errors parsing files!\n\n" + DataPath("many/b.cfg") + "\n\t" + DataPath("many/b.cfg") +
                      "(2): error: Unknown command\n      in command 'nothing here'");
    }
    EXPECT_EQ(fixture.mRecorder->mLines, (Lines{"rec|a", "rec|b", "rec|c"}));

    // With subfolders the listing descends.
    fixture.mRecorder->mLines.clear();
    parser.ClearParserState();
    // rec|e comes from a subfolder, after the files of the top folder. The failing b still makes
    // the call throw in the end.
    EXPECT_THROW(parser.ParseFiles(DataPath("many/*.cfg").c_str(), cIBaseParser::kSubfolders), cError);
    EXPECT_EQ(fixture.mRecorder->mLines, (Lines{"rec|a", "rec|b", "rec|c", "rec|e"}));
}

TEST(VXCommandParserBaseParser, ShutdownForgetsRegisteredFunctions) {
    class cSeven : public cFunctionT<cBaseParser> {
    public:
        // Takes nothing from the text or the expression, so "seven" acts as a constant with one
        // element.
        tExpressionValue operator()(const char**, const cExpression&) const override {
            tExpressionValue value;
            value.mElements[0] = 7;
            value.mCount = 1;
            return value;
        }
        const char* Name() const override { return "seven"; }
    };
    cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
    ASSERT_TRUE(parser->Init(false));
    const int32_t builtIns = parser->NumCommands();
    // A second Init without a Shutdown in between is refused, and so is a second Shutdown below.
    EXPECT_FALSE(parser->Init(false));
    parser->RegisterFunction(new cSeven());
    EXPECT_EQ(parser->ParseIntExpression("seven + 1"), 8);
    ASSERT_TRUE(parser->Shutdown());
    EXPECT_FALSE(parser->Shutdown());
    // The 26 left are the expression's own functions. The registered one is gone, so using its
    // name throws.
    EXPECT_EQ(parser->Expression()->FunctionCount(), 26u);
    EXPECT_THROW(parser->ParseIntExpression("seven"), cError);
    ASSERT_TRUE(parser->Init(false));
    // The same count as after the first Init shows that Shutdown dropped the commands; leftovers
    // would have been counted again.
    EXPECT_EQ(parser->NumCommands(), builtIns);
    EXPECT_GT(builtIns, 0);
}

} // namespace
