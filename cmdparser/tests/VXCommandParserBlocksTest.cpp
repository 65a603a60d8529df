/*
 * Feeds short scripts to the command parser and checks conditionals, macro definitions and their
 * expansion, block commands and namespaces. Each test owns a ParserFixture, and the table-driven
 * ones build one per case, so nothing a script leaves behind reaches the next case. Scripts go in
 * through Run, which hands back the error text, empty on success; script files go through
 * ParseFile, which throws cError. The effects are read from the lines kept by the rec command, the
 * output text and the parser's own state. Within one test this state carries on from one Run to
 * the next, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "testing/VXTestData.h"

namespace {

using namespace nVXCommandParser;
using vx::testing::DataPath;
using vx::testing::ParserFixture;
using vx::testing::RecordingCommand;

using Lines = std::vector<std::string>;

// Used where only part of an error text is fixed. An empty part is found in every text, so an
// expected message must not be empty.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(VXCommandParserBlocks, ConditionalsRunOnlyTheTakenBranch) {
    struct Case {
        const char* script;
        Lines recorded;
    };
    // In the first script "if 0" skips a, "elseif 1" takes b, and the else is passed over because
    // a branch was already taken. The third script has two true elseif conditions after a true if,
    // and still only a is recorded.
    const Case kCases[] = {
        {"if 0\nrec a\nelseif 1\nrec b\nelse\nrec c\nendif", {"rec|b"}},
        {"if 0\nrec a\nelseif 0\nrec b\nelse\nrec c\nendif\nrec d", {"rec|c", "rec|d"}},
        {"if 1\nrec a\nelseif 1\nrec b\nelseif 1\nrec c\nelse\nrec d\nendif", {"rec|a"}},
        // The condition after a taken branch is not read, so a bad expression there is no error.
        {"if 1\nrec a\nelseif (1, 2)\nrec b\nendif", {"rec|a"}},
        {"if 1\nif 0\nrec a\nelse\nrec b\nendif\nrec c\nendif", {"rec|b", "rec|c"}},
        // Inside an inactive branch nested conditions are not read and nested branches never run.
        {"if 0\nif (1, 2)\nrec a\nelse\nrec b\nendif\nrec c\nelse\nrec d\nendif", {"rec|d"}},
        {"if 0\nrec a\n   # only a comment\nendif\nrec b", {"rec|b"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ParserFixture fixture;
        EXPECT_EQ(fixture.Run(c.script), "");
        EXPECT_EQ(fixture.mRecorder->mLines, c.recorded);
        // One base entry stays on the stack even with no conditional open, so the balanced size is
        // 1 and not 0.
        EXPECT_EQ(fixture.mParser->ConditionalStack().size(), 1u);
    }
}

// The script has two if lines but a single endif. The "if 1" lies between define and enddef and is
// swallowed as body text, so it opens nothing; the endif then closes "if 0" and "rec after" runs.
// If the inner if were counted, the endif would close that one and "rec after" would stay
// inactive.
TEST(VXCommandParserBlocks, DefineInsideAnInactiveBranchIsSwallowed) {
    ParserFixture fixture;
    EXPECT_EQ(fixture.Run("if 0\ndefine d (p)\nrec inside\nif 1\nenddef\nrec skipped\nendif\nrec after"), "");
    EXPECT_EQ(fixture.mRecorder->mLines, Lines({"rec|after"}));
    // Swallowing the body must neither store a definition nor leave one open for recording, or
    // later lines would go into its body.
    EXPECT_FALSE(fixture.mParser->DefinitionExists("d"));
    EXPECT_EQ(fixture.mParser->RecordingDefinition(), nullptr);
}

// The stack is checked straight after the failure, before ClearParserState is called, so the cut
// is the work of the error path itself. The script ending in "if (1, 2)" fails on its third line
// with two conditionals already open, and both have to go.
TEST(VXCommandParserBlocks, ConditionalErrorsCutTheStackBackToItsBase) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case kCases[] = {
        {"if 1\nelse\nelse", "else following else"},
        {"if 1\nelse\nelseif 1", "elseif following else"},
        {"endif", "endif without matching if/elseif"},
        {"else", "else without matching if/elseif"},
        {"elseif 1", "elseif without matching if/elseif"},
        {"if 1\nelse 1", "Wrong number of arguments"},
        {"if 1\nendif x", "Wrong number of arguments"},
        {"if 1\nif 1\nif (1, 2)", "(3): error: "},
        {"if 1\nbogus", "Unknown command"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ParserFixture fixture;
        const std::string error = fixture.Run(c.script);
        EXPECT_TRUE(Contains(error, c.message)) << error;
        EXPECT_EQ(fixture.mParser->ConditionalStack().size(), 1u);
        // The base entry must stay active as well as present: it is what remains when no
        // conditional is open, and an inactive one would silence the commands that follow.
        EXPECT_TRUE(fixture.mParser->ConditionalStack()[0].mActive);
        // Nothing of the failed script stays open.
        fixture.mParser->ClearParserState();
        EXPECT_EQ(fixture.Run("rec ok"), "");
        EXPECT_EQ(fixture.mRecorder->mLines.back(), "rec|ok");
    }
}

// Each open level indents the trace by three spaces, and an endif is written at the depth of the
// if it closes.
TEST(VXCommandParserBlocks, ConditionalTraceIsIndentedByDepth) {
    ParserFixture fixture;
    fixture.mParser->SetTrace(cBaseParser::kTraceConditionals, true);
    EXPECT_EQ(fixture.Run("if 1\nif 0\nendif\nendif"), "");
    EXPECT_EQ(fixture.mOutput->mText, "if {true}\n   if {false}\n   endif\nendif\n");
    fixture.mOutput->mText.clear();
    // An elseif is traced as an else with an if nested in it. After "if 0" the else part is true,
    // so the trace shows "else {true}" and below it "if {true}" for the condition 1. The last else
    // belongs to that nested if and is false because its branch was taken. One endif closes the
    // whole chain.
    EXPECT_EQ(fixture.Run("if 0\nelseif 1\nelse\nendif"), "");
    EXPECT_EQ(fixture.mOutput->mText, "if {false}\nelse {true}\n   if {true}\n   else {false}\nendif\n");
}

// With a bound to 1+2, "&a" gives "(1+2)", the parentheses keeping the value together inside a
// larger expression, while "&{a}" gives the bare "1+2" and "&&" gives a plain "&". A colon ends a
// parameter name, so "&a:b" becomes "(1+2):b". "$v" is read at each expansion and not when the
// macro is defined, hence "first" and then "second". The last create also shows that no space is
// needed before the argument list.
TEST(VXCommandParserBlocks, ParametersAreSubstitutedInEachExpansion) {
    ParserFixture fixture;
    const char* script = "define m (a b)\n"
                         "trace \"[&a]\"\n"
                         "trace \"[&{a}]\"\n"
                         "trace \"[&&a]\"\n"
                         "trace \"&a:b\"\n"
                         "trace \"&{b}&{a}\"\n"
                         "trace $v\n"
                         "enddef\n"
                         "set v first\n"
                         "create m (1+2 x)\n"
                         "set v second\n"
                         "create m(y z)";
    EXPECT_EQ(fixture.Run(script), "");
    EXPECT_EQ(fixture.mOutput->mText, "[(1+2)]\n[1+2]\n[&a]\n(1+2):b\nx1+2\nfirst\n"
                                      "[(y)]\n[y]\n[&a]\n(y):b\nzy\nsecond\n");
}

TEST(VXCommandParserBlocks, BadParameterReferencesFail) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case kCases[] = {
        {"trace &c", "Unknown parameter: c"},   {"trace &1", "bad parameter name"},
        {"trace &{a", "missing '}'"},           {"trace x&", "missing parameter name"},
        {"trace &{", "missing parameter name"}, {"trace &A", "Unknown parameter: A"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ParserFixture fixture;
        const std::string error =
            fixture.Run(std::string("define m (a b)\n") + c.line + "\nenddef\ncreate m (1 2)");
        // The reference is replaced before the line runs, so no command context comes between.
        EXPECT_TRUE(Contains(error, std::string("(2): ") + c.message + "\n      in definition 'm', line 1"))
            << error;
        EXPECT_TRUE(fixture.mParser->DefinitionExists("m")) << "definitions stay after a failure";
        // The error leaves from the middle of an expansion, so the parser has to drop its
        // expansion state on that path too.
        EXPECT_FALSE(fixture.mParser->Expanding());
    }
}

TEST(VXCommandParserBlocks, AnErrorInAMacroNamesTheFileLineAndDefinitionLine) {
    ParserFixture fixture;
    const std::string path = DataPath("macros/a.txt");
    std::string error;
    try {
        fixture.mParser->ParseFile(path.c_str(), 0);
    } catch (const cError& thrown) {
        error = thrown.What();
    }
    // If ParseFile threw nothing, error would still be empty and this comparison would fail, so
    // the try block needs no failure call of its own.
    EXPECT_EQ(error,
              path + "(15): error: \n" + path +
                  "(13): Unknown command\n      in command 'bogus (1)'\n      in definition 'm', line 3"
                  "\n      in command 'create m (1 2)'");
    // What was set before the failure stays set, as nothing is rolled back, while "after" never
    // got a value.
    EXPECT_STREQ(fixture.mParser->Variable("first"), "1");
    EXPECT_STREQ(fixture.mParser->Variable("second"), "2");
    EXPECT_EQ(fixture.mParser->Variable("after"), nullptr);
    EXPECT_FALSE(fixture.mParser->Expanding());
}

TEST(VXCommandParserBlocks, AFileIncludedByAMacroHasItsCommentsRemoved) {
    ParserFixture fixture;
    EXPECT_NO_THROW(fixture.mParser->ParseFile(DataPath("macros/include.txt").c_str(), 0));
    EXPECT_STREQ(fixture.mParser->Variable("inc"), "1");
}

// The calls with 0, 0, 1 and 0 show that the branch taken in one expansion does not influence the
// next. With 0 the whole first branch is skipped, and the endif of the nested "if 1" must not be
// taken for the end of the outer one, or the else would be misplaced.
TEST(VXCommandParserBlocks, ConditionalsInsideMacrosHoldOnEveryExpansion) {
    ParserFixture fixture;
    const char* script = "define m (p)\n"
                         "if &p\n"
                         "rec yes &p\n"
                         "if 1\n"
                         "rec deeper &p\n"
                         "endif\n"
                         "else\n"
                         "rec no &p\n"
                         "endif\n"
                         "rec always &p\n"
                         "enddef\n"
                         "create m (0)\n"
                         "create m (0)\n"
                         "create m (1)\n"
                         "create m (0)";
    EXPECT_EQ(fixture.Run(script), "");
    EXPECT_EQ(fixture.mRecorder->mLines,
              Lines({"rec|no|0", "rec|always|0", "rec|no|0", "rec|always|0", "rec|yes|1", "rec|deeper|1",
                     "rec|always|1", "rec|no|0", "rec|always|0"}));

    // A macro expanded inside an inactive branch runs nothing.
    fixture.mRecorder->mLines.clear();
    EXPECT_EQ(fixture.Run("if 0\ncreate m (1)\nendif"), "");
    EXPECT_TRUE(fixture.mRecorder->mLines.empty());
}

// Length is compared first, so abc comes last. Among the names of two letters the last byte
// decides: "ba" ends in a and precedes the two that end in b. Those two are then told apart by the
// byte before it, where 'A' is lower than 'a', giving "Ab" before "ab".
TEST(VXCommandParserBlocks, DefinitionsAreSortedByLengthThenFromTheLastByte) {
    ParserFixture fixture;
    EXPECT_EQ(fixture.Run("define abc (p)\nenddef\ndefine ab (p)\nenddef\ndefine ba (p)\nenddef\n"
                          "define Ab (p)\nenddef"),
              "");
    Lines names;
    for (const auto& definition : fixture.mParser->Definitions()) {
        names.push_back(definition->mName);
    }
    EXPECT_EQ(names, Lines({"ba", "Ab", "ab", "abc"}));
    for (const char* name : {"ab", "ba", "abc", "Ab"}) {
        EXPECT_TRUE(fixture.mParser->DefinitionExists(name)) << name;
    }
    // These lookups miss by case, by a shorter name and by a longer one; a name counts only when
    // it matches whole.
    EXPECT_FALSE(fixture.mParser->DefinitionExists("AB"));
    EXPECT_FALSE(fixture.mParser->DefinitionExists("b"));
    EXPECT_FALSE(fixture.mParser->DefinitionExists("abcd"));
}

TEST(VXCommandParserBlocks, MacroCommandErrors) {
    struct Case {
        const char* script;
        const char* message;
    };
    // "undefine nope silent" fails because a word without a dash is a further argument and not the
    // switch. An if left open at the end of a macro body is an error of that expansion, even if
    // the script could close it later. A macro that creates itself has no natural end and is
    // stopped by the limit of 64 nested commands.
    const Case kCases[] = {
        {"define m (a b)\nenddef\ndefine m (a b)\nenddef", "Redefinition"},
        {"define m (a b)\nenddef\ncreate m (1)", "Wrong number of arguments"},
        {"create nope (1)", "Unknown definition: 'nope'"},
        {"undefine nope", "Unknown definition nope"},
        {"undefine nope silent", "(1): error: Expecting at most 1 arguments"},
        {"enddef", "enddef without matching define"},
        {"define m (p)\nif 1\nenddef\ncreate m (1)", "\ntest(2): Meta command mismatch.  Possible missing "
                                                     "endif or enddef tag.\n      in definition 'm', line 1"},
        {"define m (p)\ndefine n (q)\nenddef\ncreate m (1)", "Nested definition"},
        {"define m (p)\nundefine m\nenddef\ncreate m (1)", "Inside definition"},
        {"define m (i n)\nrec &i\nenddef\narrayCreate m -1", "Negative count -1"},
        {"define m (p)\ncreate m (&p)\nenddef\ncreate m (1)",
         "Commands nested too deeply (more than 64 levels)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        vx::testing::LoggingFrameWork logging;
        ParserFixture fixture;
        const std::string error = fixture.Run(c.script);
        EXPECT_TRUE(Contains(error, c.message)) << error;
        EXPECT_FALSE(fixture.mParser->Expanding());
        EXPECT_EQ(fixture.mParser->RecordingDefinition(), nullptr);
    }
}

// arrayCreate passes the running index and the count as the two parameters: a count of 3 gives (0
// 3), (1 3) and (2 3). A count of 0 expands nothing and is no error, and with -silent the unknown
// name is none either.
TEST(VXCommandParserBlocks, RecordUndefineAndArrayCreate) {
    ParserFixture fixture;
    EXPECT_EQ(fixture.Run("define m (i n)\n"
                          "rec &i of &{n}\n"
                          "   # a comment line is not recorded\n"
                          "\n"
                          "enddef\n"
                          "arrayCreate m 3\n"
                          "arrayCreate m 0\n"
                          "undefine nope -silent"),
              "");
    EXPECT_EQ(fixture.mRecorder->mLines, Lines({"rec|0|of|3", "rec|1|of|3", "rec|2|of|3"}));
    cBaseParser::cMacroDefinition* definition = fixture.mParser->FindDefinition("m");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->mDefineLine, 1);
    EXPECT_EQ(definition->mFilePath, "test");
    // The body has three lines, but the comment and the blank one are dropped, so a single line is
    // kept, with its number in the script.
    ASSERT_EQ(definition->mLines.size(), 1u);
    EXPECT_EQ(definition->mLines[0].mLineNumber, 2);
    // The stored text includes the terminating zero byte of the line: 14 characters and the zero
    // make 15. The length is passed explicitly because a string built from the literal alone would
    // stop before that byte.
    EXPECT_EQ(std::string(definition->mText.data(), definition->mText.size()),
              std::string("rec &i of &{n}\0", 15));
    EXPECT_EQ(definition->mParameters.NumArguments(), 2);

    EXPECT_EQ(fixture.Run("undefine m"), "");
    EXPECT_FALSE(fixture.mParser->DefinitionExists("m"));
    EXPECT_EQ(fixture.Run("define m (a)\nenddef"), "") << "a removed name may be defined again";
}

TEST(VXCommandParserBlocks, ArrayCreateLinesRunAsTheParserRunsThem) {
    // Each expansion is the line "create m(i n)": its trace, its error context, and the command that the
    // name "create" finds at that moment.
    ParserFixture fixture;
    fixture.mParser->SetTrace(cBaseParser::kTraceInstantiations, true);
    EXPECT_EQ(fixture.Run("define m (i n)\nrec &i\nenddef\narrayCreate m 2"), "");
    EXPECT_EQ(fixture.mOutput->mText, "create m(0 2)\n   1:rec (0)\ncreate m(1 2)\n   1:rec (1)\n");
    fixture.mParser->SetTrace(cBaseParser::kTraceInstantiations, false);

    // Index 0 passes the condition "&i < 1" and index 1 fails it, so the error names 'create
    // stop(1 3)' and the expansion for index 2 never starts.
    const std::string error = fixture.Run("define stop (i n)\nassert (&i < 1) halt\nenddef\narrayCreate stop 3");
    EXPECT_TRUE(Contains(error, "Assertion failure: 'halt'")) << error;
    EXPECT_TRUE(Contains(error, "in definition 'stop', line 1\n      in command 'create stop(1 3)'\n"
                                "      in command 'arrayCreate stop 3'"))
        << error;
    EXPECT_FALSE(fixture.mParser->Expanding());

    // Inside an open conditional block, and after "create" was replaced halfway.
    fixture.mRecorder->mLines.clear();
    // The first two entries come from m. Then swap records 0 and, in that same expansion, makes
    // create an alias of rec. The lines for index 1 and 2 therefore reach rec, which records their
    // text, name and arguments, instead of expanding the macro.
    EXPECT_EQ(fixture.Run("if 1\narrayCreate m 2\nendif\n"
                          "define swap (i n)\nrec &i\nif (&i = 0)\nalias create rec\nendif\nenddef\n"
                          "arrayCreate swap 3"),
              "");
    EXPECT_EQ(fixture.mRecorder->mLines, Lines({"rec|0", "rec|1", "rec|0", "rec|swap|1|3", "rec|swap|2|3"}));
}

TEST(VXCommandParserBlocks, DefinitionAndInstantiationTraces) {
    ParserFixture fixture;
    fixture.mParser->SetTrace(cBaseParser::kTraceDefinitions, true);
    fixture.mParser->SetTrace(cBaseParser::kTraceInstantiations, true);
    // A recorded body line is traced as written, "rec &a", while its expansion shows the replaced
    // text behind its line number in the definition, "1:rec (x)".
    EXPECT_EQ(fixture.Run("define m (a)\nrec &a\nenddef\ncreate m (x)\nundefine m"), "");
    EXPECT_EQ(fixture.mOutput->mText,
              "define m(a)\n   rec &a\nenddef\ncreate m(x)\n   1:rec (x)\nundefine m\n");
}

// A block command with a sub-command that hides the global one while the block is open.
class cBlock : public cBlockCommandT<cBaseParser> {
public:
    // The inner command has the same name as the global rec, so the place where a line is recorded
    // tells which of the two was found.
    cBlock() : mInner(new RecordingCommand("rec")) { RegisterCommand(mInner); }
    // Opening the block is all the command does; it stays open over the following script lines
    // until an end command closes it.
    void Execute(cIArguments*) override { mState->StartBlock(this); }
    void OnEndBlock() override { ++mEnded; }
    const char* Name() const override { return "blk"; }
    RecordingCommand* mInner;
    int mEnded = 0;
};

TEST(VXCommandParserBlocks, BlockSubCommandsHideGlobalOnesUntilEnd) {
    ParserFixture fixture;
    // The block is used through this plain pointer after it was registered and is not deleted
    // here, so it has to live as long as the parser's registration does.
    cBlock* block = new cBlock();
    fixture.mParser->RegisterCommand(block);
    EXPECT_EQ(fixture.Run("rec a\nblk\nrec b\nend\nrec c"), "");
    EXPECT_EQ(fixture.mRecorder->mLines, Lines({"rec|a", "rec|c"}));
    EXPECT_EQ(block->mInner->mLines, Lines({"rec|b"}));
    EXPECT_EQ(block->mEnded, 1);
    // The earlier end already closed the only block, so a further one has nothing to close. The
    // next script shows that end takes no arguments.
    EXPECT_TRUE(Contains(fixture.Run("end"), "Not inside a block"));
    EXPECT_TRUE(Contains(fixture.Run("blk\nend x"), "Wrong number of arguments"));
}

TEST(VXCommandParserBlocks, NamespaceBlocksAndDefinitionExists) {
    ParserFixture fixture;
    cBaseParser& parser = *fixture.mParser;
    // Nested namespaces join their names with colons, so y is stored as "a:b:y". After both end
    // lines the scope is empty again and z gets no prefix, while a lookup of plain "x" does not
    // search inside a.
    EXPECT_EQ(fixture.Run("namespace a\nset x 1\nnamespace b\nset y 2\nend\nend\nset z 3"), "");
    EXPECT_STREQ(parser.Variable("a:x"), "1");
    EXPECT_STREQ(parser.Variable("a:b:y"), "2");
    EXPECT_STREQ(parser.Variable("z"), "3");
    EXPECT_EQ(parser.Variable("x"), nullptr);
    EXPECT_STREQ(parser.CurrentScope(), "");
    EXPECT_FALSE(fixture.Run("namespace a b").empty());
    EXPECT_STREQ(parser.CurrentScope(), "") << "the block pushed before the failure is gone";
    EXPECT_TRUE(Contains(fixture.Run("end"), "Not inside a block"));

    // The condition may be written in quotes or in parentheses, and spaces around the name inside
    // the function's own parentheses are ignored. n is not defined, so "rec no" is skipped and
    // only "yes" is recorded.
    EXPECT_EQ(fixture.Run("define m (p)\nenddef\nif \"definitionExists(m)\"\nrec yes\nendif\n"
                          "if (definitionExists( n ))\nrec no\nendif"),
              "");
    EXPECT_EQ(fixture.mRecorder->mLines, Lines({"rec|yes"}));
    EXPECT_TRUE(Contains(fixture.Run("if \"definitionExists m\"\nendif"), "expected '('"));
}

} // namespace
