/*
 * Builds combo windows from script tags and checks both directions: the values the reader sets on
 * the control and the text the writer gives back. The fixture's Combo wraps the properties under
 * test in a LEGACY tag and hands over the typed interface, whose getters are compared before
 * Written turns the window into text. Searches that expect a property begin with a space, so a
 * match cannot start inside a longer word.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/scripts/tests/VXScriptTextKindsTestSupport.h"

namespace {

class VXLegacyControlComboTest : public vx::scripttest::TextKindsTest {
protected:
    cKJAutoRefCount<cIVXWinCombo> Combo(const std::string& properties) {
        return As<cIVXWinCombo>(Make("<LEGACY clsid=VXWinCombo area=(0,0,120,20) " + properties + ">"));
    }
};

TEST_F(VXLegacyControlComboTest, GuttersAreCutToEightSignedBits) {
    // The low eight bits stay and are read as signed: 200 gives 200 - 256 = -56, and 260 gives 260
    // - 256 = 4. The -3 fits and passes unchanged.
    auto combo = Combo("buttongutter=200 gutters=(-3,260)");
    int8_t gutter = 0;
    ASSERT_TRUE(combo->GetBtnGutter(gutter));
    EXPECT_EQ(gutter, -56);
    int8_t x = 0;
    int8_t y = 0;
    combo->GetTextGutters(x, y);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 4);
    const std::string written = Written(combo->AsIVXWin());
    EXPECT_TRUE(Has(written, " buttongutter=-56 gutters=(-3,4) ")) << written;
    // The written form reads back; a text that is no whole number is refused.
    for (const char* given : {"buttongutter=-56", "buttongutter=\"-56\""}) {
        SCOPED_TRACE(given);
        // Reset so that the -56 of the turn before cannot satisfy the check.
        gutter = 0;
        ASSERT_TRUE(Combo(given)->GetBtnGutter(gutter));
        EXPECT_EQ(gutter, -56);
    }
    // A refused text must leave the same gutter as a tag without the word, whatever that default
    // is.
    int8_t untouched = 0;
    Combo("buttongutter=-5x")->GetBtnGutter(untouched);
    int8_t fresh = 0;
    Combo("")->GetBtnGutter(fresh);
    EXPECT_EQ(untouched, fresh);
}

TEST_F(VXLegacyControlComboTest, AnArrowImageThatDoesNotLoadIsStillWrittenBack) {
    cIVXWin* window =
        Make("<LEGACY clsid=VXWinCombo combodownarrowimage=\"{abcd,1}\" combodownarrowrect=(0,0,64,16)>");
    auto combo = As<cIVXWinCombo>(window);
    cIVXBuffer* image = nullptr;
    cKJRect strip;
    EXPECT_FALSE(combo->GetComboDownArrow(image, strip));
    const std::string written = Written(window);
    // The key survives the failed load, and its two hex numbers are padded to eight digits. Below,
    // {abcd} lacks the second number and gives no key to write.
    EXPECT_TRUE(Has(written, " combodownarrowimage={0000abcd,00000001} ")) << written;
    EXPECT_FALSE(Has(written, "combodownarrowrect")) << "no image, no area";
    EXPECT_FALSE(
        Has(WrittenOf("<LEGACY clsid=VXWinCombo combodownarrowimage=\"{abcd}\">"), "combodownarrowimage"));
}

TEST_F(VXLegacyControlComboTest, LinesGoInAfterInitAndASelectionBeyondThemIsRefused) {
    struct Case {
        const char* selection;
        int32_t selected;
    };
    // With two lines in the list, 1 selects "b" and 5 falls back to -1, as does a missing word.
    // The unquoted 7 is a number and adds no line, hence the count of 2.
    const Case kCases[] = {{"initselection=1", 1}, {"initselection=5", -1}, {"", -1}};
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.selection);
        auto combo =
            Combo(std::string("listelement=\"a\" listelement=7 listelement=\"b\" ") + test.selection);
        EXPECT_EQ(combo->GetSelection(), test.selected);
        uint32_t count = 0;
        ASSERT_TRUE(combo->GetCount(count));
        EXPECT_EQ(count, 2u);
    }
    auto combo = Combo("listelement=\"a\" listelement=\"b&lt;\" editable=yes outlinecolor=(1,2,3) "
                       "combodowncolor=(4,5,6) colorfontnormal=(7,8,9)");
    EXPECT_TRUE(combo->GetEditable());
    uint32_t native = 0;
    ASSERT_TRUE(combo->GetComboDownColor(native));
    EXPECT_EQ(native, Native(4, 5, 6));
    const std::string written = Written(combo->AsIVXWin());
    EXPECT_TRUE(Has(written, " colorfontnormal=(7,8,9) "));
    // The writer keeps its own order, not that of the tag, and states initselection=-1 although
    // the tag gave none.
    EXPECT_TRUE(Has(written, " editable=yes outlinecolor=(1,2,3) initselection=-1 combodowncolor=(4,5,6) "))
        << written;
    EXPECT_TRUE(Has(written, " listelement=\"a\" listelement=\"b&lt;\" >")) << written;
}

} // namespace
