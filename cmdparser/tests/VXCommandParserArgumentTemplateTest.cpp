/*
 * Checks how a command's argument template is built, matched against a line and printed as help.
 * ConstructSpec takes template strings together with the addresses of the destinations, and Parse
 * later converts the texts of a line straight into those variables, which therefore have to
 * outlive the use of the specification. Failures come back as a result number with the text in
 * Message(), or as a thrown cError when a cArguments list is parsed or the parser rejects an
 * expression. ParseLine splits the line for most of these checks.
 */
#include "cmdparser/VXCommandParserArgumentTemplate.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"

namespace {

using namespace nVXCommandParser;

// The split line lives until the next call, as a parser's line buffer does, so cstr results stay readable.
int32_t ParseLine(cArgumentSpec& spec, const char* line, cIBaseParser* parser = nullptr) {
    static cArguments arguments;
    arguments.SplitIntoArguments(line, true, false);
    int32_t count = 0;
    const char* const* texts = nullptr;
    // The first text is the command name, which Parse does not bind: "cmd first" puts "first" into
    // the first argument of the template.
    arguments.AsArgV(count, texts);
    return spec.Parse(count, texts, parser);
}

TEST(VXCommandParserArgumentTemplate, OptionalArgumentSetsItsPresenceBit) {
    std::string name;
    const char* destination = nullptr;
    cArgumentSpec spec(true);
    // The caret marks an argument whose presence is recorded, and the number after its destination
    // is the bit. With 3, a given second argument yields 1 << 3 = 8, and leaving it out yields 0.
    ASSERT_EQ(spec.ConstructSpec("brief", "<name:string> [<dst:cstr>^]", &name, &destination, 3, "Names.", nullptr), 0);
    EXPECT_EQ(spec.Message(), "no error");
    EXPECT_EQ(ParseLine(spec, "cmd first"), 0);
    EXPECT_EQ(name, "first");
    EXPECT_EQ(spec.mPresenceMask, 0u);
    EXPECT_EQ(ParseLine(spec, "cmd first second"), 0);
    EXPECT_STREQ(destination, "second");
    EXPECT_EQ(spec.mPresenceMask, 8u);
    // The optional argument counts towards the limit of two, so a third gives result 3. Too few
    // arguments give result 2.
    EXPECT_EQ(ParseLine(spec, "cmd a b c"), 3);
    EXPECT_EQ(spec.Message(), "Too many default arguments (expecting at most 2)\n");
    EXPECT_EQ(ParseLine(spec, "cmd"), 2);
    EXPECT_EQ(spec.Message(), "Not enough arguments");
}

TEST(VXCommandParserArgumentTemplate, OptionGroupsNeedTheirRequiredArguments) {
    float latitude = 0;
    float longitude = 0;
    int32_t a = 0, b = 0, c = 0;
    cArgumentSpec spec(true);
    // A bit number follows the destination of an argument with a caret: a has bit 0, b has bit 1,
    // and c takes none. The inner brackets tie b and c together. "1 2 3 4" opens that group with
    // the 4 and then lacks its last value, while "1 2 3" may stop because nothing of the group has
    // begun.
    ASSERT_EQ(spec.ConstructSpec("brief", "-latlong <latitude:float> <long:float> [<int>^ [<int>^ <int>]]", &latitude,
                                 &longitude, &a, 0, &b, 1, &c, "Where.", nullptr),
              0);
    struct Case {
        const char* line;
        int32_t result;
        const char* message;
    };
    const Case kCases[] = {
        {"cmd -latlong 1.5 2", 0, "no error"},
        {"cmd -latlong 1 2 3", 0, "no error"},
        {"cmd -latlong 1 2 3 4 5", 0, "no error"},
        {"cmd -latlong 1 2 3 4", 2, "Not enough arguments: expecting at least 1 more in -latlong"},
        {"cmd -latlong 1", 2, "Not enough arguments: expecting at least 1 more in -latlong"},
        {"cmd -other", 5, "Unknown option 'other'"},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.line);
        EXPECT_EQ(ParseLine(spec, k.line), k.result);
        EXPECT_EQ(spec.Message(), k.message);
    }
    // Option names match in either case. With the inner group filled, both bits are set: 1 << 0 |
    // 1 << 1 = 3.
    EXPECT_EQ(ParseLine(spec, "cmd -LATLONG 1 2 3 4 5"), 0);
    EXPECT_EQ(latitude, 1.0f);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(spec.mPresenceMask, 3u);
}

TEST(VXCommandParserArgumentTemplate, ListsAndRepeatedArguments) {
    std::vector<int32_t> values;
    std::vector<int32_t> rates;
    int32_t day = 0;
    cArgumentSpec spec(false);
    // A bracketed list is a single argument of the line and fills the vector from its inside,
    // whereas "..." collects separate arguments up to the next option. That is why -day still gets
    // its 5 after three rates.
    ASSERT_EQ(spec.ConstructSpec("brief", "-values <v:int[]>", &values, "Values.", "-rate <rate:int> ...", &rates,
                                 "Rates.", "-day <int>", &day, "Day.", nullptr),
              0);
    EXPECT_EQ(ParseLine(spec, "cmd -values (1 2 3)"), 0);
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ParseLine(spec, "cmd -rate 1 2 3 -day 5"), 0);
    EXPECT_EQ(rates, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(day, 5);
    // Repetition means one or more, so the bare option is too short.
    EXPECT_EQ(ParseLine(spec, "cmd -rate"), 2);
    EXPECT_EQ(spec.Message(), "Not enough arguments: expecting at least 1 more in -rate");
    EXPECT_EQ(ParseLine(spec, "cmd -help"), 5) << "this specification does not accept help";
}

// Result 1 stands for square brackets that do not balance, in either direction. Result 2 stands
// for a "..." in the wrong place: with no argument before it, or with another argument after it.
TEST(VXCommandParserArgumentTemplate, ConstructionRefusesBadTemplates) {
    int32_t value = 0;
    cArgumentSpec spec(true);
    EXPECT_EQ(spec.ConstructSpec("brief", "[<a:int>", &value, "A.", nullptr), 1);
    EXPECT_EQ(spec.ConstructSpec("brief", "<a:int>]", &value, "A.", nullptr), 1);
    EXPECT_EQ(spec.ConstructSpec("brief", "... <a:int>", &value, "A.", nullptr), 2);
    EXPECT_EQ(spec.ConstructSpec("brief", "<a:int> ... <b:int>", &value, &value, "A.", nullptr), 2);
}

// The null name ends the table, as no count is passed along with it.
const cEnumParseInfo kColours[] = {{"red", 1}, {"green", 2}, {"blue", 3}, {nullptr, 0}};

TEST(VXCommandParserArgumentTemplate, TypesConvertThroughTheParserOrWithoutIt) {
    cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
    ASSERT_TRUE(parser->Init(false));
    bool flag = false;
    int32_t number = 0;
    double wide = 0;
    float rgba[4] = {};
    int32_t colour = 0;
    std::vector<std::array<float, 2>> points;
    cArgumentSpec spec(true);
    // The ":colour" entry and its table define a type that the templates after it can use as
    // <colour>.
    ASSERT_EQ(spec.ConstructSpec("brief", ":colour", kColours, "<bool> <int> <double> <colorRGBA> <colour> <vector2[]>",
                                 &flag, &number, &wide, rgba, &colour, &points, "All kinds.", nullptr),
              0);
    // With a parser the texts are expressions: 2.5+1 is 3.5 and rounds to 4, and 1/4 is 0.25, not
    // an integer 0. A colour of three elements gets alpha 1. The outer brackets keep (1<2) and the
    // nested vector list together as one argument each.
    EXPECT_EQ(ParseLine(spec, "cmd (1<2) 2.5+1 1/4 (1,0.5,0) green ((1,2) (3,4))", parser), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(wide, 0.25);
    EXPECT_EQ(rgba[3], 1.0f);
    EXPECT_EQ(rgba[1], 0.5f);
    EXPECT_EQ(colour, 2);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1][0], 3.0f);
    // No parser is passed here, and the numbers and the colour tuple still convert; the unknown
    // name is what stops the line.
    EXPECT_EQ(ParseLine(spec, "cmd 1 2 3 (1,1,1) purple"), 6);
    EXPECT_EQ(spec.Message(), "Unknown enum 'purple' of type colour");
    // Without a parser numbers are read as plain text.
    EXPECT_EQ(ParseLine(spec, "cmd 7 12 0.5"), 2);
    EXPECT_TRUE(flag);
    // The line ended too early, yet 12 is stored. Values are written as they are converted, so a
    // failed parse can leave the destinations partly updated.
    EXPECT_EQ(number, 12);
    // Expression errors are thrown by the parser and pass through.
    EXPECT_THROW(ParseLine(spec, "cmd 1 2+", parser), cError);
    // Through an argument list, a failure is thrown with the message.
    cArguments arguments;
    arguments.SplitIntoArguments("cmd 1", true, false);
    try {
        spec.Parse(&arguments, parser);
        FAIL();
    } catch (const cError& error) {
        EXPECT_STREQ(error.What(), "Not enough arguments");
    }
    std::vector<bool> bits;
    cArgumentSpec bad(true);
    // An unknown type name passes construction and is refused on parsing, with result 4. The first
    // null fills the destination slot of <what:nothing> and does not end the list, because
    // destinations are read by position, as the template demands them.
    ASSERT_EQ(bad.ConstructSpec("brief", "<what:nothing> <colour[]>", nullptr, &bits, "Bad.", nullptr), 0);
    EXPECT_EQ(ParseLine(bad, "cmd x"), 4);
    EXPECT_EQ(bad.Message(), "Unknown arg type 0");
}

TEST(VXCommandParserArgumentTemplate, EnumerationsSortByLengthThenFromTheLastByte) {
    cParseEnum colours(kColours);
    // The lengths 3, 4 and 5 already decide the order here: red, blue, green, which differs from
    // the order of the table.
    ASSERT_EQ(colours.Entries().size(), 3u);
    EXPECT_EQ(colours.Entries()[0].first, "red");
    EXPECT_EQ(colours.Entries()[1].first, "blue");
    EXPECT_EQ(colours.ParseEnum("blue"), 3);
    // The length limits the comparison to the first five characters, "green".
    EXPECT_EQ(colours.ParseEnum("greenish", 5), 2);
    int32_t value = 0;
    EXPECT_FALSE(colours.ParseEnumSuccess("Red", value)) << "names compare with regard to case";
    try {
        colours.ParseEnum("pink");
        FAIL();
    } catch (const cError& error) {
        EXPECT_STREQ(error.What(), "Unknown enum 'pink'");
    }
}

TEST(VXCommandParserArgumentTemplate, HelpInAllThreeForms) {
    std::string name;
    int32_t colour = 0;
    std::vector<float> weights;
    cArgumentSpec spec(true);
    ASSERT_EQ(spec.ConstructSpec("Makes a thing", ":colour", kColours, "<name:string> [<colour>]", &name, &colour,
                                 "Makes it.\nTwice.", "-weights <float[]>", &weights, "Weights.", nullptr),
              0);
    EXPECT_EQ(spec.HelpString("make", kHelpBrief), "make, Makes a thing");
    // Each line of a description is indented, so the break inside "Makes it.\nTwice." continues at
    // the same depth. The names of an enumeration appear in table order, not in the sorted order
    // used for lookup.
    EXPECT_EQ(spec.HelpString("make", kHelpPlainText),
              "make <name:string> [<colour>]\n"
              "    Makes it.\n"
              "    Twice.\n"
              "\n    Options:\n"
              "    -weights <float[]>\n"
              "        Weights.\n"
              "\n"
              "    colour:\n"
              "       red\n"
              "       green\n"
              "       blue\n");
    // The angle brackets of the template become &lt; and &gt;, since a browser would otherwise
    // take <name:string> for a tag.
    EXPECT_EQ(spec.HelpString("make", kHelpHTML),
              "<tr><td><a name=\"make\"></a><b>make</b> <i>&lt;name:string&gt; [&lt;colour&gt;]</i>\n"
              "<br><blockquote><p>Makes it.\nTwice.\n Options:</p>"
              "<b>-weights</b> <i>&lt;float[]&gt;</i>\n<br><blockquote>Weights.\n</blockquote>"
              "\n<p>Types:</p>\n<p><b>colour</b></p><blockquote><i>red</br>\ngreen</br>\nblue</br>\n</i></blockquote>"
              "</blockquote></td></tr>");
    // Help asked for on the line: result 1 and the plain-text help as the message.
    EXPECT_EQ(ParseLine(spec, "make -h"), 1);
    EXPECT_EQ(spec.Message().rfind("make <name:string>", 0), 0u);

    cArgumentSpec plain(true);
    ASSERT_EQ(plain.ConstructSpec("brief", "<int> ...", &weights, "Numbers.", nullptr), 0);
    EXPECT_EQ(plain.HelpString("sum", kHelpPlainText), "sum <int> ...\n    Numbers.\n\n    Options:\n");
    // The array flag shows as [] in a type name. The repeated flag does not, as a template writes
    // it as a separate "...".
    EXPECT_STREQ(plain.NameFromArgType(kArgInt | kArgArray), "int[]");
    EXPECT_STREQ(plain.NameFromArgType(kArgInt | kArgRepeated), "int");
    EXPECT_STREQ(plain.NameFromArgType(kArgColorARGB), "rgba");
    EXPECT_STREQ(plain.NameFromArgType(40), "unknown");
    // Reading a type name ignores case and turns a trailing [] into the array flag. "%g" is
    // another spelling of float.
    EXPECT_EQ(plain.ArgTypeFromName("COLORrgb[]"), kArgColorRGB | kArgArray);
    EXPECT_EQ(plain.ArgTypeFromName("%g"), kArgFloat);
}

} // namespace
