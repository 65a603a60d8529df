/*
 * Runs property commands and expression functions through a command parser and checks the typed
 * values they leave in a property set, the text they print and the errors they raise. The first
 * fixture builds a parser, a capture stream and a private set, so a test can fill the set directly
 * and read it through the parser, or the other way round. Run and Evaluate turn a thrown parser
 * error into its text, which lets tables of cases compare results and failures alike. The last
 * fixture goes through the cheat system and the global set instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "family/config/QVPropertyCommands.h"
#include "family/config/tests/QVCheatTestSupport.h"
#include "text/KJString.h"

// The property commands and functions over a property set of the test's own.
namespace {

using nQVCheatTest::CaptureStream;
using ::testing::HasSubstr;
using tKey = ibasic_string<char>;

class PropertyCommands : public ::testing::Test {
protected:
    // The commands are registered with mSet explicitly, so these tests need no framework and share
    // no values with the global set. Each test gets a fresh parser, stream and set.
    void SetUp() override {
        mParser = new nVXCommandParser::cBaseParser();
        mOutput = new CaptureStream();
        mParser->SetStream(mOutput);
        mParser->Init(false);
        mSet = new cVXPropertySetString();
        QVRegisterPropertyCommands(mParser, mSet);
    }
    void TearDown() override { mParser->Shutdown(); }

    // The error text of a line, or "" when it ran.
    std::string Run(const char* line) {
        // Only the parser's own error type is turned into text. Another exception would leave Run
        // and fail the test.
        try {
            mParser->ParseCommand(line);
        } catch (const nVXCommandParser::cError& error) {
            return error.What();
        }
        return "";
    }
    // The value of an expression, or the error text.
    std::string Evaluate(const char* expression) {
        try {
            // %g prints up to six significant digits and drops trailing zeros, so 8.0 becomes "8"
            // and 0.25 stays "0.25"; its longest output fits well within 32 characters.
            char text[32];
            std::snprintf(text, sizeof(text), "%g",
                          static_cast<double>(mParser->ParseFloatExpression(expression)));
            return text;
        } catch (const nVXCommandParser::cError& error) {
            return error.What();
        }
    }

    cKJAutoRefCount<nVXCommandParser::cBaseParser> mParser;
    cKJAutoRefCount<CaptureStream> mOutput;
    cKJAutoRefCount<cVXPropertySetString> mSet;
};

TEST_F(PropertyCommands, ValuesAreConvertedToTheCommandsType) {
    struct Case {
        const char* line;
        uint32_t type;
        double value; // strings: unused
        const char* text;
    };
    // Numbers are truncated toward zero and held to the range of the type: 3.9 gives 3, -1 gives 0
    // as unsigned, and 5000000000 gives 4294967295 unsigned or 2147483647 signed. The square root
    // of -1 is not a number and is stored as 0. For boolProp anything nonzero is true, even 0.5.
    // stringProp keeps its argument as text, so 1+1 is not evaluated.
    const Case cases[] = {
        {"intProp k -1", AnyUint32::kTypeID, 0, nullptr},
        {"intProp k 3.9", AnyUint32::kTypeID, 3, nullptr},
        {"uintProp k 5000000000", AnyUint32::kTypeID, 4294967295.0, nullptr},
        {"uintProp k 4294967295", AnyUint32::kTypeID, 4294967295.0, nullptr},
        {"uintProp k (sqrt(-1))", AnyUint32::kTypeID, 0, nullptr},
        {"sintProp k -3.9", AnySint32::kTypeID, -3, nullptr},
        {"sintProp k 5000000000", AnySint32::kTypeID, 2147483647.0, nullptr},
        {"sintProp k -5000000000", AnySint32::kTypeID, -2147483648.0, nullptr},
        {"sintProp k (sqrt(-1))", AnySint32::kTypeID, 0, nullptr},
        {"boolProp k 0.5", AnyBoolean::kTypeID, 1, nullptr},
        {"boolProp k off", AnyBoolean::kTypeID, 0, nullptr},
        {"floatProp k 1.5*2", AnyFloat32::kTypeID, 3, nullptr},
        {"stringProp k \"a b\"", AnyString::kTypeID, 0, "a b"},
        {"stringProp k 1+1", AnyString::kTypeID, 0, "1+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A key keeps the type of its first value, so without this the cases after the unsigned
        // ones would find k still holding an unsigned value.
        mSet->ClearAll();
        ASSERT_EQ(Run(c.line), "");
        const cIVXAny* stored = mSet->Value(tKey("k"));
        ASSERT_NE(stored, nullptr);
        // This must be fatal: the static_casts below are valid only if the stored object has the
        // type the case names.
        ASSERT_EQ(stored->TypeID(), c.type);
        switch (c.type) {
        case AnyUint32::kTypeID:
            EXPECT_EQ(static_cast<const AnyUint32*>(stored)->Get(), static_cast<uint32_t>(c.value));
            break;
        case AnySint32::kTypeID:
            EXPECT_EQ(static_cast<const AnySint32*>(stored)->Get(), static_cast<int32_t>(c.value));
            break;
        case AnyBoolean::kTypeID:
            EXPECT_EQ(static_cast<const AnyBoolean*>(stored)->Get(), c.value != 0);
            break;
        case AnyFloat32::kTypeID:
            EXPECT_EQ(static_cast<const AnyFloat32*>(stored)->Get(), static_cast<float>(c.value));
            break;
        default:
            EXPECT_STREQ(static_cast<const AnyString*>(stored)->String().ToChar(), c.text);
        }
    }
}

// A setter of another type neither reports an error nor changes the value, so the empty error text
// does not prove that something was stored. Here k is still the unsigned 7 after the boolProp and
// sintProp lines.
TEST_F(PropertyCommands, AKeyKeepsTheTypeOfItsFirstValueSilently) {
    ASSERT_EQ(Run("uintProp k 7"), "");
    EXPECT_EQ(Run("boolProp k 1"), "");
    EXPECT_EQ(Run("sintProp k -1"), "");
    AnyUint32 value;
    ASSERT_TRUE(mSet->Value(tKey("k"), &value));
    EXPECT_EQ(value.Get(), 7u);
}

TEST_F(PropertyCommands, ArgumentCountsAreChecked) {
    EXPECT_THAT(Run("listProps a b"), HasSubstr("Expecting at most 1 arguments"));
    EXPECT_THAT(Run("boolProp k"), HasSubstr("Expecting at least 2 arguments"));
    EXPECT_THAT(Run("stringProp k a b"), HasSubstr("Expecting at most 2 arguments"));
    // A line refused for its argument count must leave no value behind.
    EXPECT_EQ(mSet->NumValues(), 0u);
}

TEST_F(PropertyCommands, FunctionsReadValuesOfTheirType) {
    mSet->SetValue(tKey("u"), AnyUint32(7));
    mSet->SetValue(tKey("s"), AnySint32(-2));
    mSet->SetValue(tKey("b"), AnyBoolean(true));
    mSet->SetValue(tKey("f"), AnyFloat32(0.25f));
    struct Case {
        const char* expression;
        const char* result;
    };
    // intProp and uintProp both read unsigned values, while signed ones need sintProp; a type
    // mismatch is an error, not a conversion. Results take part in arithmetic, so intProp( u ) + 1
    // is 7 + 1 = 8 and a true boolProp counts as 1.
    const Case cases[] = {
        {"uintProp(u)", "7"},
        {"intProp( u ) + 1", "8"},
        {"sintProp(s)", "-2"},
        {"boolProp(b) * 3", "3"},
        {"floatProp(f)", "0.25"},
        {"propExists(u)", "1"},
        {"propExists(none)", "0"},
        {"intProp(s)", "not an int property 's'"},
        {"sintProp(u)", "not an int property 'u'"},
        {"boolProp(u)", "not a bool property 'u'"},
        {"floatProp(b)", "not a float property 'b'"},
        {"uintProp(none)", "no such property 'none'"},
        {"uintProp u", "expected '('"},
        {"uintProp(u", "expected ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_THAT(Evaluate(c.expression), HasSubstr(c.result));
    }
}

TEST_F(PropertyCommands, ListingsWriteKeysAndValuesToTheOutputStream) {
    mSet->SetValue(tKey("alpha"), AnyUint32(7));
    mSet->SetValue(tKey("Another"), AnyString("text here"));
    mSet->SetValue(tKey("beta"), AnyBoolean(false));
    mSet->SetValue(tKey("gamma"), AnyFloat32(1.5f));
    mSet->SetValue(tKey("delta"), AnySint32(-4));
    struct Case {
        const char* line;
        const char* output;
    };
    // Type switches add up, so -bools -floats lists both kinds, while a pattern and a switch must
    // both match: a* -strings leaves out alpha, whose value is a number. The pattern ignores case
    // too, as a* finds Another. listPropNames pays no heed to its arguments.
    const Case cases[] = {
        // Keys come in the set's order, which ignores case.
        {"listProps", "alpha = 7\nAnother = text here\nbeta = false\ndelta = -4\ngamma = 1.5\n"},
        {"listProps a*", "alpha = 7\nAnother = text here\n"},
        {"listProps -ints", "alpha = 7\ndelta = -4\n"},
        {"listProps -bools -floats", "beta = false\ngamma = 1.5\n"},
        {"listProps a* -strings", "Another = text here\n"},
        {"listPropNames ignored -x", "alpha\nAnother\nbeta\ndelta\ngamma\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The comparison covers the whole captured text, so the output of the previous case has to
        // go first.
        mOutput->mText.clear();
        ASSERT_EQ(Run(c.line), "");
        EXPECT_EQ(mOutput->mText, c.output);
    }
}

TEST(PropertyCommandsRegistration, NeedsAParserAndASet) {
    cKJAutoRefCount<nVXCommandParser::cBaseParser> parser(new nVXCommandParser::cBaseParser());
    parser->Init(false);
    QVRegisterPropertyCommands(parser, nullptr);
    QVRegisterPropertyCommands(nullptr, nullptr);
    // Without a framework there is no global set either.
    QVRegisterPropertyCommands(parser);
    // One check after the three calls shows that none of them registered this command.
    EXPECT_FALSE(parser->CommandExists("boolProp"));
    parser->Shutdown();
}

using GlobalPropertyCommands = nQVCheatTest::CheatFixture;

// Values pass between commands through the global set: k is stored as 2.5, then read inside an
// expression, and 2.5 * 2 = 5 is stored as an unsigned n.
TEST_F(GlobalPropertyCommands, TheOneArgumentFormUsesTheGlobalSet) {
    QVRegisterPropertyCommands(mCheats);
    ASSERT_TRUE(mCheats->ParseCheat("float_Prop k 2.5"));
    AnyFloat32 value;
    ASSERT_TRUE(Read("k", value));
    EXPECT_EQ(value.Get(), 2.5f);
    EXPECT_TRUE(mCheats->ParseCheat("uintProp n (floatProp(k)*2)"));
    AnyUint32 number;
    ASSERT_TRUE(Read("n", number));
    EXPECT_EQ(number.Get(), 5u);
    // Emptying the log first ensures that the message found below comes from the failing line.
    // Through ParseCheat a parser error shows up as a false result and a log entry, not as an
    // exception.
    ClearLog();
    EXPECT_FALSE(mCheats->ParseCheat("uintProp n (intProp(k))"));
    EXPECT_THAT(Logged(), HasSubstr("not an int property 'k'"));
}

} // namespace
