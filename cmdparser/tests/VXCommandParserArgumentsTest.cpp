/*
 * Checks how a command line is cut into arguments and how they are queried afterwards. Splitting
 * separates the command name, the positional arguments up to the first switch, and the switches
 * with what follows them. Fetching a switch marks the occurrence it returns as handled, so the
 * order of queries matters and repeated calls walk through repeated switches. Wrong grouping or a
 * wrong number of arguments raises a cError, whose text the tests compare.
 */
#include "cmdparser/VXCommandParserArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdparser/VXCommandParserError.h"

namespace {

using namespace nVXCommandParser;

// Also compares the stored length of each argument with its text, so a case that checks the texts
// checks the lengths too.
std::vector<std::string> Texts(const cArguments& arguments) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < arguments.NumArguments(); ++i) {
        texts.push_back(arguments[i]);
        EXPECT_EQ(arguments.ArgumentStringLength(i), static_cast<int32_t>(texts.back().size()));
    }
    return texts;
}

std::string ErrorOf(const char* text) {
    cArguments arguments;
    try {
        arguments.SplitIntoArguments(text, true, false);
    } catch (const cError& error) {
        return error.What();
    }
    return "";
}

TEST(VXCommandParserArguments, SplitsGroupsAndSwitches) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
        int32_t nonSwitch;
    };
    // nonSwitch counts what stands between the command name and the first switch, hence 3 for the
    // first line. Quotes and brackets end a word that touches them and are removed, but quotes
    // inside brackets stay. A quoted "-", a negative number and a name after two dashes are not
    // switches.
    const Case kCases[] = {
        {"cmd a \"b c\" (d (e f)) -x 1 2 -y", {"cmd", "a", "b c", "d (e f)", "-x", "1", "2", "-y"}, 3},
        {"cmd ab\"cd\"", {"cmd", "ab", "cd"}, 2},
        {"cmd ab(cd)", {"cmd", "ab", "cd"}, 2},
        {"cmd \"-\" -5 --x", {"cmd", "-", "-5", "--x"}, 3},
        {"cmd (\"a b\")", {"cmd", "\"a b\""}, 1},
        {"  \t ", {}, 0},
        {"cmd", {"cmd"}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        cArguments arguments;
        arguments.SplitIntoArguments(c.text, true, false);
        EXPECT_EQ(Texts(arguments), c.arguments);
        EXPECT_EQ(arguments.NumNonSwitchArguments(), c.nonSwitch);
    }
    cArguments arguments;
    arguments.SplitIntoArguments("cmd a \"b c\" (d (e f)) -x 1 2 -y", true, false);
    EXPECT_EQ(arguments.NumSwitchArguments(), 2);
    int32_t count = 0;
    // "X" finds -x because the split was made with false as its last argument. 0 and 5 bound the
    // number of arguments accepted, and count receives the 2 found before -y.
    const char* const* x = arguments.SwitchArguments("X", count, 0, 5);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(x[0], "1");
    EXPECT_STREQ(x[1], "2");
    EXPECT_TRUE(arguments.SwitchNoArguments("y"));
    const char* const* positional = arguments.NonSwitchArguments(3);
    EXPECT_STREQ(positional[0], "a");
    EXPECT_STREQ(positional[2], "d (e f)");
    // A copy points into its own buffer.
    cArguments copy = arguments;
    arguments.SplitIntoArguments("other line", false, false);
    EXPECT_EQ(Texts(copy)[2], "b c");
}

TEST(VXCommandParserArguments, BadGroupingFails) {
    // A bare dash has no switch name; in quotes it would be an ordinary argument.
    EXPECT_EQ(ErrorOf("cmd -"), "illegal switch string");
    EXPECT_EQ(ErrorOf("cmd \"open"), "missing end quote");
    EXPECT_EQ(ErrorOf("cmd a)"), "unexpected ')'");
    // The inner pair is complete, so it is the outer bracket that lacks its partner.
    EXPECT_EQ(ErrorOf("cmd (a (b)"), "missing ')'");
}

TEST(VXCommandParserArguments, SwitchQueriesFindEachOccurrenceOnce) {
    cArguments arguments;
    arguments.SplitIntoArguments("cmd -x 1 -x 2", true, true);
    // Each call returns the next unhandled occurrence and marks it, so the third finds none and
    // returns null instead of throwing.
    const char* const* first = arguments.SwitchArguments("x", 1);
    const char* const* second = arguments.SwitchArguments("x", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first[0], "1");
    EXPECT_STREQ(second[0], "2");
    EXPECT_EQ(arguments.SwitchArguments("x", 1), nullptr);
    EXPECT_EQ(arguments.SwitchArguments("X", 1), nullptr) << "case-sensitive switches";

    struct Case {
        const char* line;
        const char* message;
        void (*query)(cArguments&);
    };
    // A single number asks for exactly that many arguments, so fewer and more both throw. The list
    // of unhandled switches repeats duplicates and is ordered by name, not by line: "-b -a -b"
    // gives "a b b".
    const Case kCases[] = {
        {"cmd -a 1", "Not expecting any arguments for switch 'a'", [](cArguments& a) { a.SwitchNoArguments("a"); }},
        {"cmd -a 1", "Expecting at least 2 arguments for switch 'a'",
         [](cArguments& a) { a.SwitchArguments("a", 2); }},
        {"cmd -a 1 2", "Expecting at most 1 arguments for switch 'a'",
         [](cArguments& a) { a.SwitchArguments("a", 1); }},
        {"cmd p", "Expecting at least 2 arguments", [](cArguments& a) { a.NonSwitchArguments(2); }},
        {"cmd p q", "Expecting at most 1 arguments", [](cArguments& a) { a.NonSwitchArguments(1); }},
        {"cmd -b -a -b", "Unhandled switches:  a b b", [](cArguments& a) { a.CheckForUnhandledSwitches(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // Split anew for each case, because queries change which switches count as handled.
        cArguments split;
        split.SplitIntoArguments(c.line, true, false);
        try {
            c.query(split);
            ADD_FAILURE() << "no error";
        } catch (const cError& error) {
            EXPECT_STREQ(error.What(), c.message);
        }
    }
    cArguments handled;
    handled.SplitIntoArguments("cmd -b -a", true, false);
    EXPECT_TRUE(handled.HasSwitch("A"));
    // HasSwitch does not mark the switch it finds, so both are still unhandled until
    // SwitchNoArguments takes them one by one.
    EXPECT_EQ(handled.NumUnhandledSwitches(), 2);
    EXPECT_TRUE(handled.SwitchNoArguments("a"));
    std::vector<const char*> names;
    handled.UnhandledSwitches(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], "b");
    EXPECT_TRUE(handled.SwitchNoArguments("b"));
    EXPECT_NO_THROW(handled.CheckForUnhandledSwitches());
    // Starting from -1 shows that the query writes 0 when it has nothing to return.
    int32_t count = -1;
    EXPECT_EQ(handled.NonSwitchArguments(count, 0, 3), nullptr);
    EXPECT_EQ(count, 0);
}

// Even numbers go to -b and odd ones to -a, so the first three queries for "a" must return 1, 3
// and 5. Any ordering by name has to keep equal names in line order for that. The length of the
// line makes quadratic work noticeable.
TEST(VXCommandParserArguments, LongSwitchListsKeepLineOrderAndStayFast) {
    std::string line = "cmd";
    for (int i = 0; i < 200000; ++i) {
        line += i % 2 == 0 ? " -b " : " -a ";
        line += std::to_string(i);
    }
    cArguments arguments;
    arguments.SplitIntoArguments(line.c_str(), true, false);
    EXPECT_EQ(arguments.NumSwitchArguments(), 200000);
    for (int i = 1; i < 7; i += 2) {
        const char* const* value = arguments.SwitchArguments("a", 1);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(value[0]), std::to_string(i));
    }
}

TEST(VXCommandParserArguments, TokenHelpers) {
    uint32_t length = 0;
    // The token is a position in the text plus a length, not a terminated string. A text of
    // nothing but blanks gives null and length 0.
    const char* token = FirstToken(length, " \t word rest");
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::string(token, length), "word");
    EXPECT_EQ(FirstToken(length, " \r\n"), nullptr);
    EXPECT_EQ(length, 0u);
    std::string text = "a,b;c";
    // The token and the one delimiter after it are cut from the text, and either character of the
    // set ends it. With an empty set the whole rest is taken.
    EXPECT_EQ(NextToken(text, ";,"), "a");
    EXPECT_EQ(text, "b;c");
    EXPECT_EQ(NextToken(text, ""), "b;c");
    EXPECT_EQ(text, "");
}

} // namespace
