/*
 * Pins down how cKJString behaves through its public interface: searching, comparing, editing,
 * cutting, trimming, splitting, formatting, reference counting, and use where a std::string is
 * wanted. The larger tests are tables: a loop runs the call for each row, and SCOPED_TRACE puts
 * the row's name into the message of a failing check. The tables compare texts by stored length as
 * well as content, so embedded NUL bytes count. The tests share only constants and small helpers,
 * so they can run in any order.
 */
#include "text/KJString.h"

#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Short names keep the table rows on one line. Both are plain bools, so swapping this column with
// a neighbouring bool column still compiles.
constexpr bool kCase = cIVXString::kCaseSensitive;
constexpr bool kNoCase = cIVXString::kIgnoreCase;
constexpr uint32_t kNotFound = cIVXString::kNotFound;
constexpr uint32_t kToEnd = cIVXString::kToEnd;

// Reduces a comparison result to -1, 0 or 1, because the tables fix only the direction. A
// difference of -32 gives 0 - 1 = -1.
int Sign(int32_t value) {
    return (value > 0) - (value < 0);
}

// Copies by the stored length instead of stopping at the first NUL, so "a\0b" gives three bytes.
// Comparing as C strings would let a text that was cut at a NUL pass.
std::string Bytes(const cKJString& text) {
    return std::string(text.Data(), text.Strlen());
}

// Counts its destructions, so tests can tell whether Release ended it.
class cCountedString : public cKJString {
public:
    // The counter belongs to the test and must outlive the object, because the destructor writes
    // through the pointer.
    explicit cCountedString(int* destroyed) : mDestroyed(destroyed) {}
    ~cCountedString() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

} // namespace

// Runs each row through the overload that takes the string interface and, where the needle allows
// it, through the one that takes a C string. Both must give the same offset.
TEST(cKJString, FindsAndReverseFindsAsTable) {
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        uint32_t start;
        bool caseSensitive;
        bool reverse;
        uint32_t expected;
    };
    // A forward search gives the first match that begins at or after `start`, a reverse search the
    // last one that begins at or before it. In "abcabc" the needle "bc" begins at 1 and 4: forward
    // from 2 gives 4, reverse from 3 gives 1, reverse from 4 gives 4. A start past the end finds
    // nothing going forward, but a reverse search then begins at the end. An empty needle matches
    // even at the offset equal to the length.
    const Case kCases[] = {
        {"absent", "abc", "x", 0, kCase, false, kNotFound},
        {"start beyond the end", "abc", "b", 5, kCase, false, kNotFound},
        {"case folded", "abc", "B", 0, kNoCase, false, 1},
        {"case kept", "abc", "B", 0, kCase, false, kNotFound},
        {"at or after the start", "abcabc", "bc", 2, kCase, false, 4},
        {"begins at the start", "abcabc", "bc", 1, kCase, false, 1},
        {"empty needle at the end", "abc", "", 3, kCase, false, 3},
        {"needle longer than text", "ab", "abc", 0, kCase, false, kNotFound},
        {"empty text", "", "a", 0, kNoCase, false, kNotFound},
        {"non-ASCII letters never fold", "\xC3\x89", "\xC3\xA9", 0, kNoCase, false, kNotFound},
        {"non-ASCII found past a folded one", "\xC3\x89\xC3\xA9", "\xC3\xA9", 0, kNoCase, false, 2},
        {"after an embedded NUL", "a\0Bc"s, "bc", 0, kNoCase, false, 2},
        {"needle with an embedded NUL", "a\0b\0c"s, "\0c"s, 0, kCase, false, 3},
        {"reverse from the end", "abcabc", "bc", kToEnd, kCase, true, 4},
        {"reverse from a start", "abcabc", "bc", 3, kCase, true, 1},
        {"reverse begins at the start", "abcabc", "bc", 4, kCase, true, 4},
        {"reverse none before the start", "abcabc", "bc", 0, kCase, true, kNotFound},
        {"reverse case folded", "abcABC", "bc", kToEnd, kNoCase, true, 4},
        {"reverse start past the end", "abc", "c", 10, kCase, true, 2},
        {"reverse absent", "abc", "x", kToEnd, kNoCase, true, kNotFound},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const cKJString text(c.text);
        const cKJString needle(c.needle);
        // Binding to the interface type makes overload resolution pick the version that takes a
        // cIVXString.
        const cIVXString& needleString = needle;
        const uint32_t byString = c.reverse ? text.RFind(needleString, c.start, c.caseSensitive)
                                            : text.Find(needleString, c.start, c.caseSensitive);
        EXPECT_EQ(byString, c.expected);
        // A C string ends at its first NUL, so the needle "\0c" would arrive as an empty one. Such
        // rows are checked through the interface only.
        if (c.needle.find('\0') == std::string::npos) {
            const uint32_t byCString = c.reverse ? text.RFind(c.needle.c_str(), c.start, c.caseSensitive)
                                                 : text.Find(c.needle.c_str(), c.start, c.caseSensitive);
            EXPECT_EQ(byCString, c.expected);
        }
    }
}

// Callers may compare the result with -1 as a signed number or test it against the length as an
// unsigned one. A value with all bits set satisfies both, so changing the constant would break one
// kind of caller.
TEST(cKJString, NotFoundPassesBothCallerTests) {
    const cKJString text("abc");
    const uint32_t found = text.Find("x", 0, kCase);
    EXPECT_EQ(static_cast<int32_t>(found), -1);
    EXPECT_GE(found, text.Strlen());
}

TEST(cKJString, ComparesAsTable) {
    struct Case {
        const char* name;
        std::string text;
        std::string other;
        bool caseSensitive;
        int sign;
    };
    // The order of bytes above 0x7F depends on the flag. Against 'a' (97), the byte 0xC3 counts as
    // 195 when case matters and sorts after it, but as -61 when case is ignored and sorts before
    // it. Text sorted with one flag therefore can't be searched with the other.
    const Case kCases[] = {
        {"proper prefix sorts first", "abc", "abcd", kCase, -1},
        {"longer sorts after", "abcd", "abc", kNoCase, 1},
        {"case folded equal", "abc", "ABC", kNoCase, 0},
        {"lower case after upper case", "abc", "ABC", kCase, 1},
        {"first differing byte decides", "abd", "abcz", kCase, 1},
        {"both empty", "", "", kCase, 0},
        {"empty before text", "", "a", kNoCase, -1},
        {"case-sensitive bytes are unsigned", "\xC3\xA9", "a", kCase, 1},
        {"case-insensitive bytes are signed", "\xC3\xA9", "a", kNoCase, -1},
        {"non-ASCII letters never fold", "\xC3\x89", "\xC3\xA9", kNoCase, -1},
        {"bytes after an embedded NUL count", "a\0b"s, "a\0c"s, kCase, -1},
        {"folded bytes after an embedded NUL count", "a\0B"s, "a\0c"s, kNoCase, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const cKJString text(c.text);
        const cKJString other(c.other);
        const uint32_t otherLength = static_cast<uint32_t>(c.other.size());
        // Each row goes through the overloads in turn, and IsEqual must agree with a CompareTo
        // result of zero in every form.
        EXPECT_EQ(Sign(text.CompareTo(c.other.data(), otherLength, c.caseSensitive)), c.sign);
        EXPECT_EQ(Sign(text.CompareTo(static_cast<const cIVXString&>(other), c.caseSensitive)), c.sign);
        EXPECT_EQ(text.IsEqual(c.other.data(), otherLength, c.caseSensitive), c.sign == 0);
        EXPECT_EQ(text.IsEqual(static_cast<const cIVXString&>(other), c.caseSensitive), c.sign == 0);
        EXPECT_EQ(text.IsEqual(static_cast<const cIVXString*>(&other), c.caseSensitive), c.sign == 0);
        // Without a length, the text after an embedded NUL would be lost, so "a\0c" would be
        // compared as "a".
        if (c.other.find('\0') == std::string::npos) {
            EXPECT_EQ(Sign(text.CompareTo(c.other.c_str(), c.caseSensitive)), c.sign);
            // kCStringLength in place of a length asks the call to measure the text up to its
            // terminator.
            EXPECT_EQ(Sign(text.CompareTo(c.other.c_str(), cIVXString::kCStringLength, c.caseSensitive)),
                      c.sign);
            EXPECT_EQ(text.IsEqual(c.other.c_str(), c.caseSensitive), c.sign == 0);
        }
    }
}

// The given length decides how much of the other text takes part, and the lengths must match too:
// two bytes of "abc" are not equal to "ABC", while the first three of "ABCD" are.
TEST(cKJString, EqualityUsesTheGivenLength) {
    const cKJString text("ABC");
    EXPECT_TRUE(text.IsEqual("abc", cIVXString::kCStringLength, kNoCase));
    EXPECT_FALSE(text.IsEqual("abc", 2, kNoCase));
    EXPECT_FALSE(text.IsEqual("abcd", 4, kNoCase));
    EXPECT_TRUE(text.IsEqual("ABCD", 3, kCase));
    // The exact value is fixed here, not just its sign: the first differing bytes give 65 - 97 =
    // -32. A proper prefix, in the next check, gives -1.
    EXPECT_EQ(text.CompareTo("abc", 3, kCase), 'A' - 'a');
    EXPECT_EQ(cKJString("abc").CompareTo("abcd", kCase), -1);
    // A null string pointer compares as unequal instead of being read. The cast says which pointer
    // overload is meant.
    EXPECT_FALSE(text.IsEqual(static_cast<const cIVXString*>(nullptr), kCase));
}

// Each row edits its own "abcd", so no row depends on the one before it.
TEST(cKJString, EditsAsTable) {
    struct Case {
        const char* name;
        std::function<void(cKJString&)> edit;
        std::string expected;
    };
    // The rows capture this by reference, so it has to be declared before the table and live as
    // long as it.
    const cKJString xy("XY");
    // Replace has two forms. With a count it removes that many bytes and puts in the whole text,
    // so Replace(1, "XYZ", 1) turns "abcd" into "aXYZcd". With a string alone it overwrites as
    // many bytes as the string has and grows the text when it runs off the end. An offset equal to
    // the length is valid and appends; a larger one leaves the text unchanged. In the rows that
    // insert or append the string to itself, the source is the very text being changed, so it must
    // be read correctly even if the storage moves.
    const Case kCases[] = {
        {"replace a count with a longer text", [](cKJString& s) { s.Replace(1, "XYZ", 1); }, "aXYZcd"},
        {"replace a count beyond the end", [](cKJString& s) { s.Replace(2, "XYZ", 10); }, "abXYZ"},
        {"replace at the end appends", [](cKJString& s) { s.Replace(4, "X", 1); }, "abcdX"},
        {"replace past the end refused", [](cKJString& s) { s.Replace(5, "X", 1); }, "abcd"},
        {"overwrite with a string", [&](cKJString& s) { s.Replace(1, xy); }, "aXYd"},
        {"overwrite running off the end", [&](cKJString& s) { s.Replace(3, xy); }, "abcXY"},
        {"overwrite past the end refused", [&](cKJString& s) { s.Replace(6, xy); }, "abcd"},
        {"overwrite with NUL bytes", [](cKJString& s) { s.Replace(1, cKJString("\0\0"s)); }, "a\0\0d"s},
        {"insert at the start", [](cKJString& s) { s.Insert(0, "xy", 2); }, "xyabcd"},
        {"insert at the end", [&](cKJString& s) { s.Insert(4, xy); }, "abcdXY"},
        {"insert past the end refused", [](cKJString& s) { s.Insert(5, "xy", 2); }, "abcd"},
        {"insert itself", [](cKJString& s) { s.Insert(2, s); }, "ababcdcd"},
        {"erase a count", [](cKJString& s) { s.Erase(1, 2); }, "ad"},
        {"erase to the end", [](cKJString& s) { s.Erase(1, kToEnd); }, "a"},
        {"erase more than remains", [](cKJString& s) { s.Erase(2, 10); }, "ab"},
        {"erase at the end", [](cKJString& s) { s.Erase(4, 1); }, "abcd"},
        {"erase past the end refused", [](cKJString& s) { s.Erase(5, 1); }, "abcd"},
        {"append a count", [](cKJString& s) { s.Append("xyz", 2); }, "abcdxy"},
        {"append NUL bytes", [](cKJString& s) { s.Append("\0z", 2); }, "abcd\0z"s},
        {"append itself", [](cKJString& s) { s.Append(s); }, "abcdabcd"},
        {"resize pads with NUL", [](cKJString& s) { s.Resize(6); }, "abcd\0\0"s},
        {"resize cuts", [](cKJString& s) { s.Resize(2); }, "ab"},
        {"from bytes keeps NUL", [](cKJString& s) { s.FromChar("a\0b", 3); }, "a\0b"s},
        {"from C string stops at NUL", [](cKJString& s) { s.FromChar("a\0b"); }, "a"},
        {"from null", [](cKJString& s) { s.FromChar(nullptr); }, ""},
        {"from null bytes", [](cKJString& s) { s.FromChar(nullptr, 5); }, ""},
        {"copy through the interface", [&](cKJString& s) { static_cast<cIVXString&>(s) = xy; }, "XY"},
        {"copy itself", [](cKJString& s) { s.Copy(s); }, "abcd"},
        {"strcat", [](cKJString& s) { s.Strcat("ef"); }, "abcdef"},
        {"strcpy", [](cKJString& s) { s.Strcpy("ef"); }, "ef"},
        {"chained edits", [](cKJString& s) { s.Append("e", 1).Insert(0, "_", 1).Erase(1, 1); }, "_bcde"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJString text("abcd");
        c.edit(text);
        EXPECT_EQ(Bytes(text), c.expected);
        // The text must stay terminated after every edit. The check uses the stored length because
        // the text may hold NUL bytes of its own.
        EXPECT_EQ(text.ToChar()[text.Strlen()], '\0');
    }
}

TEST(cKJString, CutsPartsAsTable) {
    struct Case {
        const char* name;
        std::function<cKJString(const cKJString&)> cut;
        std::string expected;
    };
    // Counts are cut to what remains, and an offset past the end gives an empty string. That
    // differs from std::string::substr, which throws for such an offset, so Mid(5, 1) on three
    // bytes must not be passed straight to it.
    const Case kCases[] = {
        {"left shorter than asked", [](const cKJString& s) { return s.Left(10); }, "abc"},
        {"left", [](const cKJString& s) { return s.Left(2); }, "ab"},
        {"left of nothing", [](const cKJString& s) { return s.Left(0); }, ""},
        {"right", [](const cKJString& s) { return s.Right(2); }, "bc"},
        {"right shorter than asked", [](const cKJString& s) { return s.Right(10); }, "abc"},
        {"mid", [](const cKJString& s) { return s.Mid(1, 1); }, "b"},
        {"mid to the end", [](const cKJString& s) { return s.Mid(1, kToEnd); }, "bc"},
        {"mid at the end", [](const cKJString& s) { return s.Mid(3, 1); }, ""},
        {"mid past the end", [](const cKJString& s) { return s.Mid(5, 1); }, ""},
        {"part constructor", [](const cKJString& s) { return cKJString(s, 1, 5); }, "bc"},
        {"part constructor past the end", [](const cKJString& s) { return cKJString(s, 4, 1); }, ""},
    };
    const cKJString text("abc");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bytes(c.cut(text)), c.expected);
    }
    // One source serves all rows, so this also shows that cutting left it as it was.
    EXPECT_EQ(Bytes(text), "abc");
}

TEST(cKJString, MatchesEndsAsTable) {
    struct Case {
        const char* name;
        std::string bytes;
        bool begins;
        bool ends;
    };
    // Nothing matches at both ends, and case always counts. In the "abcd" row, an end offset
    // worked out as 3 - 4 in uint32_t would wrap to a huge number, so the lengths have to be
    // compared first.
    const Case kCases[] = {
        {"nothing", "", true, true},
        {"start", "ab", true, false},
        {"end", "bc", false, true},
        {"whole", "abc", true, true},
        {"longer than the text", "abcd", false, false},
        {"case differs", "AB", false, false},
    };
    const cKJString text("abc");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t length = static_cast<uint32_t>(c.bytes.size());
        EXPECT_EQ(text.BeginsWith(c.bytes.data(), length), c.begins);
        EXPECT_EQ(text.EndsWith(c.bytes.data(), length), c.ends);
    }
}

TEST(cKJString, FoldsAsciiLettersOnly) {
    // The characters '[', '`' and '{' sit directly beside the letter ranges in ASCII, so a range
    // that is one too wide changes them. The letter after the NUL shows that folding runs over the
    // stored length.
    cKJString text("Ab[`z{ \xC3\x89\xC3\xA9\0Q"s);
    text.MakeLower();
    EXPECT_EQ(Bytes(text), "ab[`z{ \xC3\x89\xC3\xA9\0q"s);
    text.MakeUpper();
    EXPECT_EQ(Bytes(text), "AB[`Z{ \xC3\x89\xC3\xA9\0Q"s);
}

TEST(cKJString, TrimsAsTable) {
    struct Case {
        const char* name;
        std::string text;
        std::string left;
        std::string right;
        std::string both;
    };
    // Only spaces and tabs are trimmed. In "\t  x \n" the newline is the last byte and stays,
    // which also protects the space before it, so RTrim changes nothing there.
    const Case kCases[] = {
        {"line ends stay", "\t  x \n", "x \n", "\t  x \n", "x \n"},
        {"spaces and tabs", " \tx y\t ", "x y\t ", " \tx y", "x y"},
        {"only blanks", " \t \t", "", "", ""},
        {"empty", "", "", "", ""},
        {"other control bytes stay", "\r x \v", "\r x \v", "\r x \v", "\r x \v"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Trimming works in place, so each variant needs its own copy.
        cKJString left(c.text);
        cKJString right(c.text);
        cKJString both(c.text);
        left.LTrim();
        right.RTrim();
        both.Trim();
        EXPECT_EQ(Bytes(left), c.left);
        EXPECT_EQ(Bytes(right), c.right);
        EXPECT_EQ(Bytes(both), c.both);
    }
}

TEST(cKJString, SplitsTokensAsTable) {
    struct Case {
        const char* name;
        std::string text;
        const char* separator;
        std::string token;
        std::string rest;
    };
    // SplitToken returns what comes before the first separator and removes that part and the
    // separator from the text. An absent separator gives an empty token and leaves the text whole;
    // an empty or null one returns the whole text and also leaves it. A loop that waits for the
    // text to become empty would never end in these cases. An empty token alone doesn't tell "::b"
    // from "abc", so a caller has to look at the rest.
    const Case kCases[] = {
        {"first of several", "a::b::c", "::", "a", "b::c"},
        {"absent", "abc", "::", "", "abc"},
        {"empty separator", "abc", "", "abc", "abc"},
        {"null separator", "abc", nullptr, "abc", "abc"},
        {"at the start", "::b", "::", "", "b"},
        {"at the end", "a::", "::", "a", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJString text(c.text);
        EXPECT_EQ(Bytes(text.SplitToken(c.separator)), c.token);
        EXPECT_EQ(Bytes(text), c.rest);
    }
}

TEST(cKJString, SplitsFieldsAsTable) {
    struct Step {
        // What the call returns; its meaning differs between the two splitters, as the rows show.
        bool result;
        std::string piece;
    };
    struct Case {
        const char* name;
        bool separated; // SplitTokenSeparated, otherwise SplitTokenDelimited.
        std::string text;
        std::vector<Step> steps;
    };
    // For the delimited form, true means that a delimiter ended the field. "a,,b" gives "a" and ""
    // with true, then "b" with false, so the last piece must be used although the call returned
    // false. The separated form skips runs of separators and returns true with each piece; false
    // means that nothing was left and the piece was not written.
    const Case kCases[] = {
        {"delimited keeps empty fields", false, "a,,b", {{true, "a"}, {true, ""}, {false, "b"}}},
        {"delimited trailing delimiter", false, "a,", {{true, "a"}, {false, ""}}},
        {"delimited empty text", false, "", {{false, ""}}},
        {"separated skips runs", true, ",,a,,b,", {{true, "a"}, {true, "b"}, {false, "untouched"}}},
        {"separated without a separator", true, "ab", {{true, "ab"}, {false, "untouched"}}},
        {"separated only separators", true, ",,,", {{false, "untouched"}}},
        {"separated empty text", true, "", {{false, "untouched"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJString text(c.text);
        for (size_t index = 0; index < c.steps.size(); ++index) {
            SCOPED_TRACE(index);
            // The marker tells a piece that was set to empty from one that was never written.
            cKJString piece("untouched");
            const bool result =
                c.separated ? text.SplitTokenSeparated(',', piece) : text.SplitTokenDelimited(',', piece);
            EXPECT_EQ(result, c.steps[index].result);
            EXPECT_EQ(Bytes(piece), c.steps[index].piece);
        }
        // Once all steps have run, the text must be used up, even when it held only separators.
        EXPECT_EQ(Bytes(text), "");
    }
}

TEST(cKJString, FormatsAsTable) {
    struct Case {
        const char* name;
        size_t width; // Formatted with "%s" from a text of this many bytes.
    };
    // 255 bytes still fit the first pass; 256 and more take the second.
    const Case kCases[] = {{"empty", 0},         {"short", 10},  {"first pass full", 255},
                           {"second pass", 256}, {"long", 5000}, {"beyond the retry limit", 1500000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // "%s" with a text of n bytes must give exactly those n bytes, which makes the expected
        // result easy to build for any width.
        const std::string expected(c.width, 'q');
        cKJString text("previous");
        // Sprintf returns the string itself, so calls can be chained.
        EXPECT_EQ(&text.Sprintf("%s", expected.c_str()), &text);
        EXPECT_EQ(Bytes(text), expected);
        EXPECT_EQ(text.ToChar()[text.Strlen()], '\0');
    }
    cKJString numbers;
    numbers.Sprintf("%s_%d %08x %.2f %-4s|%c", "age", -3, 0xBEEFu, 2.5, "ab", 'z');
    EXPECT_EQ(Bytes(numbers), "age_-3 0000beef 2.50 ab  |z");
}

// The arguments point into the string's own buffer. The result has to be finished before that
// buffer is overwritten or freed, on either pass: width 10 gives 21 bytes, while width 300 gives
// 601 and needs the second pass.
TEST(cKJString, FormatsFromItsOwnText) {
    for (const size_t width : {size_t{10}, size_t{300}, size_t{4000}}) {
        SCOPED_TRACE(width);
        cKJString text(std::string(width, 'a'));
        text.Sprintf("%s-%s", text.ToChar(), text.ToChar());
        EXPECT_EQ(Bytes(text), std::string(width, 'a') + "-" + std::string(width, 'a'));
    }
}

TEST(cKJString, FormattingFailureLeavesEmptyText) {
    // A wide character outside Unicode cannot be converted in any locale.
    const wchar_t invalid[] = {static_cast<wchar_t>(0x110000), 0};
    // A negative result is how snprintf reports a conversion error. A C library that accepts the
    // character offers no failure to test, so the test is skipped there.
    if (std::snprintf(nullptr, 0, "%ls", invalid) >= 0) {
        GTEST_SKIP() << "this C library formats the invalid character";
    }
    cKJString text("previous text");
    text.Sprintf("%ls", invalid);
    // After a failure the old text must be gone too, so that a caller doesn't take it for the new
    // result.
    EXPECT_EQ(Bytes(text), "");
}

TEST(cKJString, CountsItsOwnReferences) {
    int destroyed = 0;
    // A new object starts with a count of zero. Each successful QueryInterface adds one, which is
    // why the AddRef further down returns 3.
    auto* text = new cCountedString(&destroyed);
    void* out = nullptr;
    ASSERT_TRUE(text->QueryInterface(cIVXString::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXString*>(text));
    ASSERT_TRUE(text->QueryInterface(cIVXUnknown::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXUnknown*>(text));
    // Any recognisable non-null pointer would do. A refused interface must leave the output alone
    // and must not add a reference.
    void* untouched = &destroyed;
    EXPECT_FALSE(text->QueryInterface(2, &untouched));
    EXPECT_EQ(untouched, &destroyed);
    EXPECT_EQ(text->AddRef(), 3u);

    // Copies and assignments carry the text, never the count.
    cKJString copy(*text);
    // A result of 1 shows that the copy began at zero. The copies on the stack are never released,
    // because a Release that reaches zero destroys the object, which is right only for one made
    // with new.
    EXPECT_EQ(copy.AddRef(), 1u);
    cKJString assigned;
    assigned = *text;
    EXPECT_EQ(assigned.AddRef(), 1u);

    EXPECT_EQ(text->Release(), 2u);
    EXPECT_EQ(text->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    // The Release that brings the count to zero destroys the object, so the pointer must not be
    // used after this call.
    EXPECT_EQ(text->Release(), 0u);
    EXPECT_EQ(destroyed, 1);

    auto* fresh = new cCountedString(&destroyed);
    // Releasing an object that was never referenced destroys it and returns 0; the count doesn't
    // wrap below zero.
    EXPECT_EQ(static_cast<cIVXString*>(fresh)->Release(), 0u);
    EXPECT_EQ(destroyed, 2);
}

TEST(cKJString, ConvertsUnitByUnit) {
    cKJString narrow("stale");
    // Units outside ASCII each become one question mark, even 0x00E9, which would fit in a byte.
    // The old text is replaced.
    WideStringToKJString(std::u16string{0x0041, 0x00E9, 0x4E2D}, narrow);
    EXPECT_EQ(Bytes(narrow), "A??");

    std::u16string wide = u"stale";
    // Each byte is widened on its own with its sign, so 0xC3 becomes 0xFFC3. UTF-8 is not decoded
    // here, and the final NUL is carried over.
    KJStringToWideString(cKJString("A\xC3\xA9\0"s), wide);
    EXPECT_EQ(wide, (std::u16string{0x0041, 0xFFC3, 0xFFA9, 0x0000}));

    const std::string bytes = "x\0y"s;
    cKJString copied;
    CharStringToKJString(bytes, copied);
    std::string back;
    KJStringToCharString(copied, back);
    EXPECT_EQ(back, bytes);
}

TEST(cKJString, ServesAsStandardString) {
    const cKJString fromChars("mutex");
    const cIVXString& asInterface = fromChars;
    const cKJString fromInterface(asInterface);
    EXPECT_STREQ(fromInterface.ToChar(), "mutex");
    // Both accessors must give the same buffer, not a copy.
    EXPECT_EQ(fromInterface.ToChar(), fromInterface.Data());
    // A null pointer gives an empty string here, while passing null to a std::string constructor
    // is undefined.
    EXPECT_EQ(Bytes(cKJString(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(Bytes(cKJString("a\0b", 3)), "a\0b"s);

    EXPECT_TRUE(fromChars == "mutex");
    EXPECT_TRUE(fromChars == std::string("mutex"));
    // The strings work as map keys through their own ordering: "a" comes first although it was
    // inserted second.
    std::map<cKJString, int> byName{{cKJString("b"), 2}, {cKJString("a"), 1}};
    EXPECT_EQ(byName.at(cKJString("a")), 1);
    EXPECT_EQ(byName.begin()->first, "a");

    // The string can be passed where a const std::string& is wanted, with no explicit conversion
    // at the call.
    const std::function<size_t(const std::string&)> takesStandard = [](const std::string& s) {
        return s.size();
    };
    EXPECT_EQ(takesStandard(fromChars), 5u);
    cKJString assigned;
    assigned = std::string("std");
    EXPECT_EQ(assigned.Strlen(), 3u);
}
