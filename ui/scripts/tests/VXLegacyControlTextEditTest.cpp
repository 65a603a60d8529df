/*
 * Tests how the VXWinTextEdit kind reads its script properties into an editor and writes them
 * back. Editor builds a window from a tag and KindItems returns just the items the kind's writer
 * adds, so a case can check the editor's state and the written text side by side. Exact spacing
 * and item order in the expected strings are part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/tests/VXScriptTextKindsTestSupport.h"

namespace {

class VXLegacyControlTextEditTest : public vx::scripttest::TextKindsTest {
protected:
    // The properties are pasted into the tag as they are, so a caller has to quote values that
    // need it.
    cKJAutoRefCount<cIVXWinTextEdit> Editor(const std::string& properties) {
        return As<cIVXWinTextEdit>(Make("<LEGACY clsid=VXWinTextEdit " + properties + ">"));
    }
    // The kind's items alone, as the kind writer appends them.
    static std::string KindItems(cIVXWinTextEdit* editor) {
        cKJString text;
        ScriptFragmentVXWinTextEdit(editor, text);
        return text.ToChar();
    }
};

TEST_F(VXLegacyControlTextEditTest, FlagWordsSetTheirBitsOnlyForOne) {
    // The mask names the bits a case looks at, and bits is their expected state. A bit that is in
    // the mask but not in bits must be clear.
    struct Case {
        const char* properties;
        uint32_t mask;
        uint32_t bits;
    };
    // The empty case fixes the defaults: 0x11FF without 0x4 is 0x11FB. Of the numbers only 1 sets
    // a bit, so editable=2 clears it. In the notify row the mask 0xA400 also covers 0x2000, which
    // passwordmode=0 leaves clear, and 0x8400 remains.
    const Case kCases[] = {
        {"", 0xFFFF, 0x11FF & ~0x4u},
        {"editable=2", 0x1, 0},
        {"editable=1", 0x1, 0x1},
        {"wrapped=no hscrollbar=yes", 0x6, 0x4},
        {"opaque=no", 0x20, 0},
        {"notifyonreturn=yes notifyonlostfocus=1 passwordmode=0", 0xA400, 0x8400},
        {"enableclipboard=no caretvisible=off", 0x1040, 0},
        // The editor keeps password mode single-line.
        {"passwordmode=yes", 0x2200, 0x2200},
        {"overwrite=yes", 0x4000, 0x4000},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.properties);
        auto editor = Editor(test.properties);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetFlags() & test.mask, test.bits);
    }
}

TEST_F(VXLegacyControlTextEditTest, TheOutlineColourNeedsTheOutlineWordToStayOn) {
    // Starts as true so that the false expected below must have been written by GetOutlineUse.
    bool use = true;
    uint32_t native = 0;
    auto editor = Editor("outlinecolor=(10,20,30)");
    editor->GetOutlineUse(use, native);
    EXPECT_FALSE(use) << "the table's default outline is turned off";
    editor = Editor("outline=yes outlinecolor=(10,20,30)");
    editor->GetOutlineUse(use, native);
    EXPECT_TRUE(use);
    EXPECT_EQ(native, Native(10, 20, 30));
    EXPECT_TRUE(Has(KindItems(editor), " outlinecolor=(10,20,30) ")) << KindItems(editor);
    // With the outline off the writer leaves the colour out altogether.
    EXPECT_FALSE(Has(KindItems(Editor("outline=no")), "outlinecolor"));
}

TEST_F(VXLegacyControlTextEditTest, FlagRowsBeyondTheTenAreWrittenOnlyWhenTheyDifferFromTheDefault) {
    // Made directly and not from a tag, so the writer has only the flags to go by and no script
    // parameters.
    cKJAutoRefCount<cVXWinTextEdit> editor(new cVXWinTextEdit());
    editor->SetFlags(0x11FB);
    const std::string kTen = "editable=yes wrapped=yes hscrollbar=no vscrollbar=yes outline=yes opaque=yes "
                             "caretvisible=yes allowinsert=yes allowundo=yes singleline=no ";
    std::string items = KindItems(editor);
    // A find from the back limited to position 0 asks whether the text starts with this. Nothing
    // may stand between the ten fixed items and initvalue while the flags are at their default.
    EXPECT_EQ(items.rfind(kTen + "initvalue=", 0), 0u) << items;
    // 0x01FB differs from the default 0x11FB in 0x1000 alone, so exactly one extra item,
    // enableclipboard=no, appears.
    editor->SetFlags(0x01FB);
    items = KindItems(editor);
    EXPECT_EQ(items.rfind(kTen + "enableclipboard=no initvalue=", 0), 0u) << items;
}

TEST_F(VXLegacyControlTextEditTest, NumbersAreKeptInTheEditorsLimits) {
    struct Case {
        const char* properties;
        uint32_t caretPeriod;
        const char* item;
    };
    // The caret period is held between 250 and 10000: 100 rises to 250, 20000 falls to 10000 and
    // 600 passes unchanged. The writer gives the limited value, not the one from the tag.
    const Case kCases[] = {
        {"caretperiod=100", 250, "caretperiod=250 "},
        {"caretperiod=20000", 10000, "caretperiod=10000 "},
        {"caretperiod=600 maxundo=7 maxtext=99 gutters=(3,4)", 600, "maxtext=99 maxglyphs="},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.properties);
        auto editor = Editor(test.properties);
        EXPECT_EQ(editor->GetCaretPeriod(), test.caretPeriod);
        EXPECT_TRUE(Has(KindItems(editor), test.item)) << KindItems(editor);
    }
    auto editor = Editor("maxundo=7 gutters=(3,4)");
    EXPECT_EQ(editor->GetMaxUndoLevelCount(), 7u);
    EXPECT_EQ(editor->GetTextGutterX(), 3u);
    EXPECT_EQ(editor->GetTextGutterY(), 4u);
    EXPECT_TRUE(Has(KindItems(editor), " gutters=(3,4) overwrite=no insertindex=0 insertpos=(0,0) "))
        << KindItems(editor);
}

TEST_F(VXLegacyControlTextEditTest, ScrollImageKeysAreKeptEvenWithoutTheImage) {
    cIVXWin* window = Make("<LEGACY clsid=VXWinTextEdit hscrollimage=\"{1,2}\" hscrollimageRect=(0,0,4,4)>");
    auto editor = As<cIVXWinTextEdit>(window);
    // The key names no loadable image, so the editor has none, but the window still keeps the key
    // and the writer can give it back.
    EXPECT_EQ(editor->GetScrollBarImageHorizontal(), nullptr);
    cVXPersistResourceKey key;
    ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(window, 0x8B4BFEFC, key));
    EXPECT_EQ(key.type, 0x856DDBACu);
    EXPECT_EQ(key.instance, 2u);
    uint32_t group = 0;
    uint32_t instance = 0;
    ASSERT_TRUE(GetWinScriptKeyParam(window, group, instance, 0));
    EXPECT_EQ(group, 1u);
    const std::string items = KindItems(editor);
    // Both halves of the key are written as eight hex digits, whatever their length in the tag.
    EXPECT_TRUE(Has(items, " hscrollimage={00000001,00000002} ")) << items;
    EXPECT_FALSE(Has(items, "hscrollimageRect")) << "no image, no area";
    EXPECT_FALSE(Has(items, "vscrollimage"));

    // A bare number, a single value in braces and a pair in round brackets are all refused.
    // Neither parameter is set and nothing is written.
    for (const char* form : {"hscrollimage=12", "hscrollimage=\"{1}\"", "hscrollimage=\"(1,2)\""}) {
        SCOPED_TRACE(form);
        window = Make(std::string("<LEGACY clsid=VXWinTextEdit ") + form + ">");
        EXPECT_FALSE(HasParam(window, 0x8B4BFEFC));
        EXPECT_FALSE(HasParam(window, 0xDAA3B860));
        EXPECT_FALSE(Has(Written(window), "scrollimage"));
    }
}

TEST_F(VXLegacyControlTextEditTest, TheTextIsWrittenAsInitValueAndNotRead) {
    auto editor = Editor("initvalue=\"abc\"");
    EXPECT_STREQ(editor->GetText(), "");
    // The text is set through the editor because the tag's initvalue was ignored. The quote and
    // the angle bracket must be escaped, or they would end the value or upset the tag.
    editor->SetText(cKJString("a\"b<c"), false);
    EXPECT_TRUE(Has(KindItems(editor), " initvalue=\"a&quot;b&lt;c\" ")) << KindItems(editor);

    // Autofit is kept for the writer and fits whole lines after Init.
    cIVXWin* window = Make("<LEGACY clsid=VXWinTextEdit autofit>");
    // The whole written tag is searched here, not just the kind's items, and autofit is expected
    // as the last word before the bracket.
    EXPECT_TRUE(Has(Written(window), " autofit >"));
    EXPECT_FALSE(Has(WrittenOf("<LEGACY clsid=VXWinTextEdit>"), "autofit"));
}

} // namespace
