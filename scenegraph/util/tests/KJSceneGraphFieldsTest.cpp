#include "scenegraph/util/KJSceneGraphFields.h"

#include <gtest/gtest.h>

#include <string>

#include "text/KJString.h"

namespace {

TEST(KJSceneGraphFields, GetFieldReadsTheWholeNameOfTheFirstMatchingLine) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"\nvolume=3\n", "VOLUME", "3"},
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
    const Case cases[] = {
        {"", "volume", "3", "\nvolume=3\n"},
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

} // namespace
