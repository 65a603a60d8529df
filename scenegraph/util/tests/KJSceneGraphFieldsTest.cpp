/*
 * Checks reading and editing of name=value entries in a text where a separator character divides
 * the entries. Two tables fix the rules on short texts. A plain second implementation of both
 * operations then serves as the reference for random longer texts, under three separators, one of
 * them the equals sign itself.
 */
#include "scenegraph/util/KJSceneGraphFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/KJString.h"

namespace {

TEST(KJSceneGraphFields, GetFieldReadsTheWholeNameOfTheFirstMatchingLine) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    };
    // A name matches only from the start of a line up to its equals sign, without regard to case,
    // so "b" skips "ab=1" and finds 2. Where nothing matches, the stale output must become empty.
    const Case cases[] = {
        {"\nvolume=3\n", "VOLUME", "3"},
        {"a=1\n", "A", "1"},
        {"a=1\n", "b", ""},
        {"ab=1\nb=2", "b", "2"},
        {"a=1\na=2", "a", "1"},
        {"a=1\nb=5", "c", ""},
        {"a=", "a", ""},
        // A name longer than the rest of the text matches nothing.
        {"a=1\nlong", "longer", ""},
        {"", "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.name);
        cKJString value("stale");
        nKJSceneGraph::GetField(c.text, c.name, value, '\n');
        EXPECT_STREQ(value.ToChar(), c.value);
    }
    cKJString value("stale");
    nKJSceneGraph::GetField(nullptr, "a", value, '\n');
    EXPECT_STREQ(value.ToChar(), "");
}

TEST(KJSceneGraphFields, SetFieldReplacesEveryMatchingLineOrAppends) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
        const char* result;
    };
    // A replaced line is written with the name as the caller spells it and always ends in one
    // separator, even if the value brings its own or the old line had none. Untouched lines stay
    // as they were, so "b=5" at the end gains no separator when only "a" changes. A null value
    // deletes matching lines and never appends.
    const Case cases[] = {
        {"", "volume", "3", "\nvolume=3\n"},
        {"", "a", "1", "\na=1\n"},
        {"a=1\n", "a", nullptr, ""},
        {"a=1\nb=2\na=3\n", "A", nullptr, "b=2\n"},
        {"a=1\nb=2\n", "a", "longer value", "a=longer value\nb=2\n"},
        {"a=1\nb=2\n", "b", "x\n", "a=1\nb=x\n"},
        {"a=1\nb=5", "a", "2", "a=2\nb=5"},
        {"a=1\nb=5", "b", nullptr, "a=1\n"},
        {"a=1\nb=5", "B", "7", "a=1\nB=7\n"},
        {"a=1\nb=5", "c", "9", "a=1\nb=5\nc=9\n"},
        {"a=1\n", "c", "9", "a=1\nc=9\n"},
        {"a=1\nx\na=3", "A", "0", "A=0\nx\nA=0\n"},
        {"ab=1", "b", "2", "ab=1\nb=2\n"},
        {"a=1", "c", nullptr, "a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.name);
        cKJString text(c.text);
        nKJSceneGraph::SetField(text, c.name, c.value, '\n');
        EXPECT_STREQ(text.ToChar(), c.result);
    }
}

// The rules of GetField and SetField written out entry by entry, to check the fast scans against.
char FoldForTest(char c) {
    // Folds only the ASCII capitals, independent of locale; other bytes, such as the 0xC4 in one
    // of the random names, must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool BeginsForTest(const std::string& text, size_t at, const std::string& key) {
    // Needs at <= text.size(), or the unsigned difference would wrap; both callers pass a start
    // inside the text.
    if (key.size() > text.size() - at) {
        return false;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        if (FoldForTest(text[at + i]) != FoldForTest(key[i])) {
            return false;
        }
    }
    return true;
}
std::string GetForTest(const std::string& text, const std::string& name, char separator) {
    const std::string key = name + "=";
    for (size_t start = 0; start < text.size();) {
        const size_t found = text.find(separator, start);
        const size_t end = found == std::string::npos ? text.size() : found;
        if (BeginsForTest(text, start, key)) {
            // With '=' as separator the entry ends at the key's own equals sign, so the key
            // reaches past it: for "a=5" the end is 1 and the key's length 2. The value is then
            // empty, and the test keeps the unsigned length from wrapping.
            return start + key.size() <= end ? text.substr(start + key.size(), end - start - key.size()) : "";
        }
        start = end + 1;
    }
    return "";
}
std::string SetForTest(const std::string& text, const std::string& name, const char* value, char separator) {
    const std::string key = name + "=";
    std::string result;
    bool matched = false;
    for (size_t start = 0; start < text.size();) {
        const size_t found = text.find(separator, start);
        // Here the end includes the separator, so a copied entry keeps it and a last entry without
        // one stays without.
        const size_t end = found == std::string::npos ? text.size() : found + 1;
        if (BeginsForTest(text, start, key)) {
            matched = true;
            if (value != nullptr) {
                result += key + value;
                if (result.back() != separator) {
                    result += separator;
                }
            }
        } else {
            result.append(text, start, end - start);
        }
        start = end;
    }
    // Appending first closes an unfinished last line, and an empty text also gets a leading
    // separator: "" with a and 1 becomes "\na=1\n". A deletion counts as a match and adds nothing.
    if (!matched && value != nullptr) {
        if (result.empty() || result.back() != separator) {
            result += separator;
        }
        result += key + value;
        if (result.back() != separator) {
            result += separator;
        }
    }
    return result;
}

TEST(KJSceneGraphFields, LongTextsAgreeWithTheEntryByEntryRules) {
    // The fixed seed makes each run draw the same texts, so a failing round can be repeated.
    std::mt19937 random(7);
    // The literal after 0xC4 is split because a hex escape would otherwise swallow the following b
    // and e as digits. The empty name gives entries that begin with the equals sign, and "w=" puts
    // one inside the name.
    const char* const names[] = {"a",
                                 "A",
                                 "ab",
                                 "field20",
                                 "FIELD2",
                                 "x_1",
                                 "Q",
                                 "",
                                 "long_name_of_a_field",
                                 "\xC4"
                                 "ber",
                                 "w=",
                                 "9"};
    const char separators[] = {'\n', ';', '='};
    for (int round = 0; round < 400; ++round) {
        const char separator = separators[round % 3];
        std::string text;
        const int entries = static_cast<int>(random() % 50);
        for (int e = 0; e < entries; ++e) {
            std::string name = names[random() % (sizeof names / sizeof names[0])];
            for (char& c : name) {
                if (random() % 2 == 0 && c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
            text += name + "=" + std::to_string(random() % 1000);
            // Half of the time the last entry is left without a separator, to cover the unfinished
            // end of a text.
            if (e + 1 < entries || random() % 2 == 0) {
                text += separator;
            }
        }
        const std::string name = names[random() % (sizeof names / sizeof names[0])];
        SCOPED_TRACE(text + " / " + name + " / " + separator);
        cKJString value("stale");
        nKJSceneGraph::GetField(text.c_str(), name.c_str(), value, separator);
        EXPECT_EQ(std::string(value.ToChar()), GetForTest(text, name, separator));
        // The cast is needed because a bare nullptr has another type than the strings, and the
        // list's element type could not be deduced. "ends;" already finishes with one of the
        // separators. Each value edits a fresh copy of the text.
        for (const char* newValue : {"v", static_cast<const char*>(nullptr), "ends;", "longer value here"}) {
            cKJString edited(text.c_str());
            nKJSceneGraph::SetField(edited, name.c_str(), newValue, separator);
            EXPECT_EQ(std::string(edited.ToChar()), SetForTest(text, name, newValue, separator));
        }
    }
}

} // namespace
