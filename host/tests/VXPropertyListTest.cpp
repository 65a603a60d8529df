/*
 * These tests feed property list text to the parser and check the typed values in the resulting
 * dictionary. They also check that bad input gives a failure message and leaves the caller's
 * dictionary as it was.
 */
#include "host/VXPropertyList.h"

#include <string>

#include <gtest/gtest.h>

using vx::host::PreferenceValue;

TEST(VXPropertyList, ReadsNestedDictionariesOfAShippedList) {
    // The literal is split after \xA8 because a hex escape takes every hex digit that follows, and
    // the "c" of "che" is one. The document type line with its outside reference must be accepted.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "  <key>Cursors</key>\n  <dict>\n    <key>32512</key> <string>Fl\xC3\xA8" "che.cur</string>\n  </dict>\n"
        "  <key>Count</key> <integer>-12</integer>\n"
        "  <key>On</key> <true/>\n"
        "  <key>List</key> <array><string>a</string><false/></array>\n"
        "</dict>\n</plist>\n";
    PreferenceValue::Dictionary root;
    std::string failure;
    ASSERT_TRUE(vx::host::ParsePropertyList(text, root, failure)) << failure;
    const PreferenceValue::Dictionary* cursors = root.at("Cursors").AsDictionary();
    ASSERT_NE(cursors, nullptr);
    // A key made of digits stays a string key.
    EXPECT_EQ(*cursors->at("32512").AsString(), "Fl\xC3\xA8" "che.cur");
    EXPECT_EQ(*root.at("Count").AsInteger(), -12);
    EXPECT_TRUE(*root.at("On").AsBoolean());
    ASSERT_EQ(root.at("List").AsArray()->size(), 2u);
}

TEST(VXPropertyList, RefusesWhatIsNotAPropertyList) {
    struct Case {
        const char* name;
        const char* text;
    };
    // 4294967296 is 2 to the power 32, one more than 32 bits can hold. The entity case differs
    // from the accepted list above in declaring an entity inside the document type.
    const Case cases[] = {
        {"empty", ""},
        {"another document", "<preferences><dict/></preferences>"},
        {"root not a dictionary", "<plist><array/></plist>"},
        {"no value", "<plist></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"bad integer", "<plist><dict><key>a</key><integer>12x</integer></dict></plist>"},
        {"integer past 32 bits", "<plist><dict><key>a</key><integer>4294967296</integer></dict></plist>"},
        {"unknown element", "<plist><dict><key>a</key><blob/></dict></plist>"},
        {"entity", "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><dict><key>a</key><string>&e;</string></dict></plist>"},
        {"not well formed", "<plist><dict>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceValue::Dictionary root;
        // An entry put in beforehand shows whether a failed parse clears the dictionary or adds to
        // it.
        root.emplace("kept", PreferenceValue::MakeInteger(1));
        std::string failure;
        EXPECT_FALSE(vx::host::ParsePropertyList(c.text, root, failure));
        EXPECT_FALSE(failure.empty());
        EXPECT_EQ(root.size(), 1u) << "written only on success";
    }
    PreferenceValue::Dictionary root;
    std::string failure;
    EXPECT_FALSE(vx::host::ReadPropertyListFile("/nonexistent/list.plist", root, failure));
}
