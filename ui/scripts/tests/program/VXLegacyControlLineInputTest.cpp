/*
 * Builds one line input per script tag, reads its state through the control's getters and compares
 * the attributes written back from it. Make runs the tag and keeps the run's set in mSet, and
 * Written reads that same set, so it speaks of the control made last. The cases cover values that
 * are clamped, repeated or ignored, and the round trip of whole tags.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/VXWinLineInput.h"
#include "ui/scripts/internal/VXScriptKindValues.h"
#include "ui/scripts/tests/program/VXScriptKindProgram.h"

namespace {

using vx::scriptkinds::KindProgramTest;

class VXLegacyControlLineInputTest : public KindProgramTest {
protected:
    // The line input of a one-tag script with these properties, held in mSet.
    cVXWinLineInput* Make(const std::string& properties) {
        // Replaces the set of the run before, so a pointer from an earlier Make must not be used
        // after this.
        mSet = Run("<LEGACY clsid=VXWinLineInput area=(4,4,150,24) " + properties + ">");
        auto input = As<cIVXWinLineInput>(mSet);
        // The reference taken for the query ends with this method. The returned plain pointer
        // relies on mSet to keep the control alive.
        return input != nullptr ? dynamic_cast<cVXWinLineInput*>(input.operator->()) : nullptr;
    }
    std::string Written() { return Fragment(mSet); }

    cKJAutoRefCount<cIVXScriptableControlSet> mSet;
};

bool Has(const std::string& text, const std::string& item) {
    // The blank in front ties the match to the start of an attribute name. Callers end the item
    // with a blank as well, so "style=outline3d " does not match "style=outline3dEx ".
    return text.find(" " + item) != std::string::npos;
}

TEST_F(VXLegacyControlLineInputTest, GuttersAlphaAndStylesAreReadAndWritten) {
    // Fields can say that a case does not test them: 127 as the first gutter expects the defaults,
    // a negative alpha or outline type skips that check, and a null item skips the written text.
    struct Case {
        const char* properties;
        int8_t gutters[4];
        float alpha;
        int32_t outlineType;
        const char* item;
    };
    cVXWinLineInput* plain = Make("");
    ASSERT_NE(plain, nullptr);
    // The defaults are read from an untouched control, so the cases below do not depend on their
    // actual numbers.
    int8_t defaults[4] = {};
    plain->GetGutters(defaults[0], defaults[1], defaults[2], defaults[3]);
    cIVXWinLineInput::tOutlineType defaultType{};
    plain->GetOutlineType(defaultType);
    // Lets go of the plain control; its pointer is not used from here on.
    mSet = nullptr;

    // Two gutters are repeated for the other two sides. They are stored as signed bytes, so 200
    // becomes 200 - 256 = -56. The alpha is clamped to 255 and kept as a fraction: 300 gives 1.0,
    // and 51 gives 51 / 255 = 0.2. Style words are read in any case but written in one spelling.
    const Case kCases[] = {
        {"gutters=(3,4)", {3, 4, 3, 4}, -1.0f, -1, "gutters=(3,4,3,4) "},
        {"gutters=(1,2,3,4)", {1, 2, 3, 4}, -1.0f, -1, "gutters=(1,2,3,4) "},
        {"gutters=(200,-1)", {-56, -1, -56, -1}, -1.0f, -1, "gutters=(-56,-1,-56,-1) "},
        // Two commas, or a number missing, leave the gutters.
        {"gutters=(1,2,3)", {127, 0, 0, 0}, -1.0f, -1, nullptr},
        {"gutters=(1,x)", {127, 0, 0, 0}, -1.0f, -1, nullptr},
        {"fillalphahilite=300", {127, 0, 0, 0}, 1.0f, -1, "fillalphahilite=255 "},
        {"fillalphahilite=51", {127, 0, 0, 0}, 0.2f, -1, "fillalphahilite=51 "},
        {"style=outline3d", {127, 0, 0, 0}, -1.0f, 2, "style=outline3d "},
        {"style=outline3dex", {127, 0, 0, 0}, -1.0f, 3, "style=outline3dEx "},
        {"style=normal", {127, 0, 0, 0}, -1.0f, 1, "style=normal "},
        // Sunken is no style of the line input.
        {"style=sunken", {127, 0, 0, 0}, -1.0f, int32_t(defaultType), nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.properties);
        cVXWinLineInput* input = Make(c.properties);
        ASSERT_NE(input, nullptr);
        int8_t gutters[4] = {};
        input->GetGutters(gutters[0], gutters[1], gutters[2], gutters[3]);
        const int8_t* expected = c.gutters[0] == 127 ? defaults : c.gutters;
        for (int side = 0; side < 4; ++side) {
            EXPECT_EQ(gutters[side], expected[side]) << "side " << side;
        }
        if (c.alpha >= 0.0f) {
            float alpha = -1.0f;
            input->GetHighlightFillAlpha(alpha);
            EXPECT_FLOAT_EQ(alpha, c.alpha);
        }
        if (c.outlineType >= 0) {
            cIVXWinLineInput::tOutlineType type{};
            input->GetOutlineType(type);
            EXPECT_EQ(int32_t(type), c.outlineType);
        }
        if (c.item != nullptr) {
            EXPECT_TRUE(Has(Written(), c.item)) << Written();
        }
    }
}

TEST_F(VXLegacyControlLineInputTest, CaptionCaretLimitEditableAndSelectionApplyOnTheFinishedField) {
    // The attributes depend on each other: the selection needs the caption's text to be there, and
    // the limit of 6 is below the caption's 8 characters.
    cVXWinLineInput* input = Make("caption=\"abcdefgh\" selection=(2,5) charlimit=6 editable=0");
    ASSERT_NE(input, nullptr);
    cKJString text;
    EXPECT_EQ(input->GetText(text), 8u) << "the limit applies to later typing, not to the caption";
    EXPECT_STREQ(text.ToChar(), "abcdefgh");
    uint32_t start = 0;
    uint32_t count = 0;
    ASSERT_TRUE(input->GetSelection(start, count));
    EXPECT_EQ(start, 2u);
    // The script gives start and end, the control start and count: (2,5) is 3 characters from
    // position 2.
    EXPECT_EQ(count, 3u);
    uint32_t limit = 0;
    input->GetCharacterLimit(limit);
    EXPECT_EQ(limit, 6u);
    EXPECT_FALSE(input->IsEditable());
    const std::string written = Written();
    EXPECT_TRUE(Has(written, "selection=(2,5) ")) << written;
    // The script set no caret; it stands at the end of the selection.
    EXPECT_TRUE(Has(written, "caretpos=5 ")) << written;
    EXPECT_TRUE(Has(written, "charlimit=6 ")) << written;
    EXPECT_TRUE(Has(written, "editable=no ")) << written;
    EXPECT_TRUE(Has(written, "caption=\"abcdefgh\" ")) << written;

    // Beyond the text, the control limits caret and selection.
    input = Make("caption=\"abc\" caretpos=50");
    ASSERT_NE(input, nullptr);
    uint32_t caret = 0;
    input->GetCursorLoc(caret);
    // The last place for the caret is behind the last character, 3 for "abc".
    EXPECT_EQ(caret, 3u);
    input = Make("caption=\"abc\" selection=(10,20)");
    ASSERT_NE(input, nullptr);
    input->GetSelection(start, count);
    // The start is held at the last character, 2, and the end at the text's length, 3, so one
    // character stays selected and (2,3) is written.
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(Has(Written(), "selection=(2,3) "));
}

TEST_F(VXLegacyControlLineInputTest, FontsByIdByNameAndByDefault) {
    cVXWinLineInput* input = Make("");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetFont(), Font(vx::scriptkinds::kMain9FontID))
        << "no font takes the one mapped to main9";
    // A font taken by default is not written, so the tag stays free of it when read again.
    EXPECT_EQ(Written().find(" font="), std::string::npos);

    input = Make("font=0x68963C54");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetFont(), Font(vx::scriptkinds::kButtonFontID));
    // The font was given by id but is written by its family name.
    EXPECT_TRUE(Has(Written(), "font=\"DejaVu Sans\" ")) << "a family name with a blank is quoted";

    // A name only serves the writer; the field takes the factory's system font at Init.
    input = Make("font=\"Sans\"");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetFont(), Font(vx::scriptkinds::kSystemFontID));
    EXPECT_TRUE(Has(Written(), "font=Sans ")) << Written();
}

TEST_F(VXLegacyControlLineInputTest, ColoursReadInAnyCaseAndWriteTheMixedCaseWords) {
    // The attribute names are mixed in case on purpose; the writer must bring all of them back to
    // its own spelling.
    cVXWinLineInput* input =
        Make("colorLT=(1,2,3) colorrb=(4,5,6) colorLTinside=(7,8,9) colorrbINSIDE=(10,11,12) "
             "colorfontnormal=(20,21,22) colorfontdisabled=(23,24,25) colorfonthilited=(26,27,28) "
             "fillcolorhilite=(30,31,32) filled=yes");
    ASSERT_NE(input, nullptr);
    using nsVXScriptKindValues::NativeFromRGB;
    uint32_t native = 0;
    ASSERT_TRUE(input->GetOutlineColor(cIVXWinLineInput::kLineInputOutlineColorTopLeft, native));
    EXPECT_EQ(native, NativeFromRGB(1, 2, 3));
    // The script's "hilited" font colour is the control's colour for selected text.
    ASSERT_TRUE(input->GetFontColor(cIVXWinLineInput::kLineInputColorSelected, native));
    EXPECT_EQ(native, NativeFromRGB(26, 27, 28));
    EXPECT_TRUE(input->IsFilled());
    const std::string written = Written();
    for (const char* item :
         {"colorLT=(1,2,3) ", "colorRB=(4,5,6) ", "colorLTinside=(7,8,9) ", "colorRBinside=(10,11,12) ",
          "colorfontnormal=(20,21,22) ", "colorfontdisabled=(23,24,25) ", "colorfonthilited=(26,27,28) ",
          "fillcolorhilite=(30,31,32) ", "filled=yes "}) {
        EXPECT_TRUE(Has(written, item)) << item << " in " << written;
    }
}

TEST_F(VXLegacyControlLineInputTest, TagsWrittenReadAndWrittenAgainAreByteEqual) {
    const char* const kTags[] = {
        "<LEGACY clsid=VXWinLineInput id=7 area=(4,4,150,24) caption=\"Name\">",
        "<LEGACY clsid=VXWinLineInput area=(0,0,100,20) caption=\"a&amp;b &quot;c&quot;\" font=0x68963C4C "
        "gutters=(1,2,3,4) style=outline3dex colorlt=(1,2,3) fillalphahilite=128 selection=(1,3) "
        "charlimit=40 editable=no filled=no>",
        "<LEGACY clsid=VXWinLineInput area=(0,0,100,20) font=\"Sans\" style=normal>",
    };
    for (const char* tag : kTags) {
        SCOPED_TRACE(tag);
        // The first text is written from the tag, the second from reading the first text back.
        const auto [once, twice] = WrittenTwice(tag);
        // Two empty texts would be equal as well, so the header is looked for first.
        ASSERT_NE(once.find("clsid=VXWinLineInput iid=IVXWinLineInput "), std::string::npos) << once;
        EXPECT_EQ(once, twice);
    }
}

} // namespace
