/*
 * Checks how windows are turned back into script text, as whole tags through a window's legacy
 * control interface and as single attributes through the formatting helpers. Attribute texts end
 * in a blank, so they can follow one another without a separator. A whole tag must survive the
 * round trip: running the written tag and writing it again gives the same bytes.
 */
#include "ui/scripts/VXUIScriptWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

class VXUIScriptWriterTest : public vx::scripttest::ScriptTest {
protected:
    // The tag of the first window of a script, or "" when it wrote none.
    std::string FragmentOf(const std::string& script) {
        auto set = Run(script);
        if (set == nullptr || set->GetSize() == 0) {
            return {};
        }
        cKJAutoRefCount<cIVXLegacyControl> legacy;
        if (!set->GetByIndex(0)->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam())) {
            return {};
        }
        // The fragment comes with a reference for the caller. Its characters belong to it, so they
        // are copied into the result before the release.
        cIVXString* fragment = nullptr;
        if (!legacy->GetScriptFragment(&fragment)) {
            return {};
        }
        std::string text = fragment->ToChar();
        fragment->Release();
        return text;
    }
};

TEST_F(VXUIScriptWriterTest, AWindowIsWrittenAsOneTagThatReadsBackToTheSameBytes) {
    const std::string tag = "<LEGACY clsid=VXWin id=0x10 area=(1,2,30,40) fillcolor=(10,20,30) "
                            "caption=\"a&quot;b\" wparam=\"0x03000000,uint32,7\">";
    const std::string written = FragmentOf(tag);
    // The writer adds the interface name and spells the id with eight hex digits, so 0x10 comes
    // back as 0x00000010. The quote inside the caption stays escaped, as a bare one would end the
    // attribute.
    const std::string head = "<LEGACY clsid=VXWin iid=IVXWin id=0x00000010 area=(1,2,30,40) "
                             "fillcolor=(10,20,30) caption=\"a&quot;b\" ";
    ASSERT_EQ(written.substr(0, head.size()), head);
    EXPECT_NE(written.find("wparam=\"0x03000000,uint32,7\" "), std::string::npos);
    // This flag is written although the script did not give it, while the premultiplied-alpha flag
    // below stays out.
    EXPECT_NE(written.find(" winflag_sizeable=no "), std::string::npos);
    EXPECT_EQ(written.find("captionres"), std::string::npos);
    EXPECT_EQ(written.find("winflag_premulalpha"), std::string::npos);
    // On a shorter text the subtraction below would wrap around and substr would throw.
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(written.size() - 2), ">\n");
    EXPECT_EQ(FragmentOf(written), written);
}

TEST_F(VXUIScriptWriterTest, CodeMadeWindowsUseTheirKindsRowAndScriptKeysTheirParameters) {
    // No script made this window, so it carries no class or interface id and the header has to
    // find its names by the window's kind.
    cKJAutoRefCount<cIVXWin> plain(new cVXWin());
    cKJString text;
    EXPECT_EQ(ScriptFragmentHeader(plain, text), 0x22BA0121u);
    EXPECT_STREQ(text.ToChar(), "clsid=VXWin iid=IVXWin ");

    // A class id of no row and a parameter that is no number (as "wparam" could store) are not taken.
    cKJAutoRefCount<cIVXVariant> classId(new cKJVariant(uint32_t{0x12345}));
    cKJAutoRefCount<cIVXVariant> wrongType(new cKJVariant(cKJString("x")));
    // 0x12345 has no name to write, so it comes out as a hex number. The string stored as the
    // interface id is passed over, and the name of the window's kind is used.
    plain->SetParam(0xE85EEBDE, classId);
    plain->SetParam(0x08D6E462, wrongType);
    // Emptied so that the comparison sees only what the second call writes.
    text.FromChar("");
    ScriptFragmentHeader(plain, text);
    EXPECT_STREQ(text.ToChar(), "clsid=0x00012345 iid=IVXWin ");

    uint32_t group = 0;
    uint32_t instance = 0;
    const uint32_t four[1] = {7};
    cKJAutoRefCount<cIVXVariant> shortKey(new cKJVariant());
    shortKey->SetValVoid(four, sizeof(four));
    plain->SetParam(0xDAA3B860, shortKey);
    EXPECT_FALSE(GetWinScriptKeyParam(plain, group, instance, 0)) << "4 bytes are no key";
    // Stored under index 1, apart from the short value read at index 0.
    SetWinScriptKeyParam(plain, 0x11, 0x22, 1);
    ASSERT_TRUE(GetWinScriptKeyParam(plain, group, instance, 1));
    EXPECT_EQ(group, 0x11u);
    EXPECT_EQ(instance, 0x22u);
    SetWinScriptStringParam(plain, cKJString("Sans"), 2);
    // The text still holds the header from above, so this also shows that the getter replaces the
    // string and does not append to it.
    EXPECT_TRUE(GetWinScriptFontText(plain, text, 2));
    EXPECT_STREQ(text.ToChar(), "Sans");
}

TEST(VXUIScriptWriter, EscapesAndTypedParameters) {
    cKJString escaped;
    // The ampersands of the entities are not escaped a second time; "<" gives "&lt;" and not
    // "&amp;lt;".
    EscapeScriptText("&<>'\"", escaped);
    EXPECT_STREQ(escaped.ToChar(), "&amp;&lt;&gt;&apos;&quot;");

    struct Case {
        cKJVariant value;
        const char* text;
    };
    // The type word follows the variant's own type, and a string value is escaped. The 64-bit case
    // is 2 to the power of 40, which would be lost in 32 bits.
    const Case kCases[] = {
        {cKJVariant(cKJString("a&b")), "wparam=\"0x03000000,string,a&amp;b\" "},
        {cKJVariant(true), "wparam=\"0x03000000,bool,1\" "},
        {cKJVariant(1.5f), "wparam=\"0x03000000,float32,1.500000\" "},
        {cKJVariant(int32_t{-3}), "wparam=\"0x03000000,sint32,-3\" "},
        {cKJVariant(uint64_t{1} << 40), "wparam=\"0x03000000,uint64,1099511627776\" "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        cKJString text;
        // The writer has the form of a parameter enumeration callback, so the output string
        // reaches it as an address inside a variant. The string must outlive the call.
        cKJVariant context(static_cast<const void*>(&text));
        EXPECT_TRUE(ScriptFragmentWinParam(nullptr, 0x03000000, const_cast<cKJVariant*>(&c.value), &context));
        EXPECT_STREQ(text.ToChar(), c.text);
    }
    cKJString outside;
    // Two refusals: an id outside the range that is written, and a value whose type, a raw
    // pointer, has no text form.
    EXPECT_FALSE(FormatScriptWinParam(0x03010000, cKJVariant(uint32_t{1}), outside));
    EXPECT_FALSE(FormatScriptWinParam(0x03000000, cKJVariant(static_cast<const void*>(nullptr)), outside));
}

TEST(VXUIScriptWriter, ColourOptionAndFlagTableWriters) {
    cKJString text;
    // Only the low byte of a colour part is written: 0x104 comes out as 4, and 0x1FF in the next
    // case as 255.
    AppendScriptRGB2(text, "outlinecolor", {1, 2, 3}, {0x104, 5, 255});
    EXPECT_STREQ(text.ToChar(), "outlinecolor=(1,2,3)(4,5,255) ");

    text.clear();
    AppendScriptRGB4(text, "colors", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 0x1FF}});
    EXPECT_STREQ(text.ToChar(), "colors=(0,0,0)(1,1,1)(2,2,2)(3,3,255) ");

    struct OptionCase {
        uint32_t group;
        uint32_t instance;
        const char* text;
    };
    // The image key and its rectangle are written only when group and instance are both non-zero.
    // Otherwise both fields stay empty, but their colons remain so that the fields keep their
    // places.
    const OptionCase kOptions[] = {
        {0x10, 0x20, "option=\"2:a&lt;b:7:{00000010,00000020}:(1,-2,3,4)\" "},
        {0x10, 0, "option=\"2:a&lt;b:7::\" "},
        {0, 0x20, "option=\"2:a&lt;b:7::\" "},
    };
    for (const OptionCase& c : kOptions) {
        SCOPED_TRACE(c.text);
        text.clear();
        AppendScriptOption(text, "option", 2, "a<b", 7, c.group, c.instance, 1, -2, 3, 4);
        EXPECT_STREQ(text.ToChar(), c.text);
    }
    text.clear();
    AppendScriptOptionPos(text, "optionpos", 3, -5, 6);
    EXPECT_STREQ(text.ToChar(), "optionpos=\"3:(-5,6)\" ");

    // Always-written rows come whatever their bit; the others only when they differ from the default.
    const tScriptFlagRow kRows[] = {
        {0x1, "one", true},   {0x2, "two", false},   {0x4, "four", false},
        {0x8, "eight", true}, {0x10, nullptr, true},
    };
    text.clear();
    // Value 0x5 and default 0x3 differ in bits 0x2 and 0x4, so "two" and "four" join the
    // always-written "one" and "eight". The row without a name is skipped although it is marked as
    // always written.
    AppendScriptFlagTable(text, 0x5, 0x3, kRows);
    EXPECT_STREQ(text.ToChar(), "one=yes two=no four=yes eight=no ");
    text.clear();
    // With the value equal to the default, only the always-written rows are left.
    AppendScriptFlagTable(text, 0x3, 0x3, kRows);
    EXPECT_STREQ(text.ToChar(), "one=yes eight=no ");
}

} // namespace
