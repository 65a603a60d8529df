/*
 * Checks how a font measures, wraps, shortens and draws text, mostly with DejaVu Sans and with
 * Garuda for Thai clusters. Expected values are built from the font's own widths and line height,
 * so few pixel sizes are written down. Character advances add up to string widths, widths decide
 * where lines break, and line breaks decide line counts, text areas, ellipses and paragraph
 * drawing. Drawing tests read pixels back from memory buffers or follow the pen that a draw moves
 * along.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FontTestSupport.h"
#include "draw/VXBuffer.h"
#include "draw/fonts/VXFont.h"

namespace {

using namespace vx::fonttest;

// A DejaVu Sans font, monochrome, measured in UTF-8 unless a test says otherwise.
struct LayoutFont {
    cVXFont font;
    // The setters come before Init, which opens the font with them. The check is an EXPECT because
    // gtest's ASSERT macros cannot be used in a constructor.
    explicit LayoutFont(uint32_t size = 16, const std::string& path = kDejaVuSans) {
        font.SetFilePath(cKJString(path));
        font.SetSize(size);
        font.SetCodePage(8);
        EXPECT_TRUE(font.Init());
    }
    ~LayoutFont() { font.Shutdown(); }
    // Lengths are in bytes under the UTF-8 code page, so a Thai character counts as three.
    int32_t Width(const std::string& text) { return font.GetStringWidth(text.data(), uint32_t(text.size())); }
    // Returns how many bytes of the text go on the first line; widthOut, when given, receives the
    // width of that part.
    uint32_t Fit(const std::string& text, int32_t width, cIVXFont::WordWrapMode mode,
                 int32_t* widthOut = nullptr) {
        return font.CalculateWordsToFitInWidth(text.data(), uint32_t(text.size()), width, widthOut, mode);
    }
};

cKJAutoRefCount<cVXBuffer> Buffer(int32_t width, int32_t height, cVXBufferColorType::eColorType type,
                                  uint32_t fill) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(uint32_t(width), uint32_t(height), cVXBufferColorType::Standard(type)));
    // The fill is bracketed by a lock and an unlock with the same flags, so the pair has to be
    // changed together.
    buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    buffer->Fill(fill);
    buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    return buffer;
}

// The buffer as the target of a drawing call.
cIVXUnknown* U(cVXBuffer* buffer) {
    return static_cast<cIVXBuffer*>(buffer);
}

TEST(VXFontLayout, WidthsAreSumsOfCachedAdvancesAndDropTrailingSpaces) {
    LayoutFont f;
    int32_t sum = 0;
    // Looping over a std::string leaves out the terminating zero, which a loop over the bare
    // literal would also measure.
    for (char c : std::string("Hello")) {
        sum += f.font.GetAdvanceWidth(&c, 1);
    }
    EXPECT_EQ(f.Width("Hello"), sum);
    EXPECT_EQ(f.Width(""), 0);
    // Starts at a value that no result here can have, so a call that left it unwritten would show.
    uint32_t visible = 99;
    EXPECT_EQ(f.font.GetStringVisibleWidth("Hello  ", 7, visible), sum);
    EXPECT_EQ(visible, 5u);
    EXPECT_EQ(f.font.GetStringVisibleWidth("   ", 3, visible), 0);
    EXPECT_EQ(visible, 0u);
    // A Thai cluster counts with the advance of its base alone.
    const std::string cluster = "\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB9\x88"; // ko kai, sara i, mai ek
    LayoutFont thai(16, kGaruda);
    EXPECT_EQ(thai.Width(cluster), thai.Width("\xE0\xB8\x81"));
    f.font.SetSpacingAdjustment(2, 0);
    // The adjustment of 2 is added to each of the five characters, the last one included, which
    // makes 10.
    EXPECT_EQ(f.Width("Hello"), sum + 10);
    // The odd starting values show that TextArea overwrites the whole rectangle and takes nothing
    // from it.
    cKJRect area{5, 5, 9, 9};
    f.font.TextArea("Hello", 5, area);
    EXPECT_EQ(area, (cKJRect{0, 0, sum + 10, f.font.CharHeight("H", 1)}));
}

TEST(VXFontLayout, WordsToFitTakeTheSpaceAfterTheLastWordAndTreatATooLongWordByMode) {
    LayoutFont f;
    const int32_t hello = f.Width("Hello");
    // Guards the first cases: if the second word could fit into hello + 1 pixels, the expected
    // count of 6 would be wrong.
    ASSERT_LT(hello + 1, f.Width("Hello world") - f.Width("d"));
    const std::string longWord = "Supercalifragilistic";
    struct Case {
        std::string text;
        int32_t width;
        cIVXFont::WordWrapMode mode;
        uint32_t expected;
    };
    // Counts include the separator that ends the line. "Hello" plus its space gives 6 although
    // only one spare pixel is offered, and "Hi" plus its newline gives 3. Hyphens do not split a
    // word, so "glued-to-it" and its space give 12. A width of 0 takes nothing, even in the mode
    // that lets the first word overflow.
    const Case cases[] = {
        {"Hello world", hello + 1, cIVXFont::kWrapWholeWordsOnly, 6},
        {"Hello world", hello + 1, cIVXFont::kWrapOverflowFirstWord, 6},
        {"Hello world", hello + 1, cIVXFont::kWrapBreakFirstWord, 6},
        {"Hello world", 1000, cIVXFont::kWrapWholeWordsOnly, 11},
        {longWord + " next", 30, cIVXFont::kWrapWholeWordsOnly, 0},
        // The whole word, and the space after it goes with the line.
        {longWord + " next", 30, cIVXFont::kWrapOverflowFirstWord, uint32_t(longWord.size()) + 1},
        {"glued-to-it next", 1, cIVXFont::kWrapOverflowFirstWord, 12},
        {"\nHello", 100, cIVXFont::kWrapWholeWordsOnly, 1},
        {"\nHello", 100, cIVXFont::kWrapBreakFirstWord, 1},
        {"Hi\nthere", 1000, cIVXFont::kWrapWholeWordsOnly, 3},
        {"Hello", 0, cIVXFont::kWrapOverflowFirstWord, 0},
        {"", 100, cIVXFont::kWrapOverflowFirstWord, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the case expecting no characters still proves that a width of 0 was
        // written.
        int32_t width = -1;
        EXPECT_EQ(f.Fit(c.text, c.width, c.mode, &width), c.expected) << c.text << " mode " << c.mode;
        EXPECT_EQ(width, f.Width(c.text.substr(0, c.expected)));
    }
    // Broken between characters: the longest prefix narrower than the width, at least one character.
    const uint32_t broken = f.Fit(longWord, 30, cIVXFont::kWrapBreakFirstWord);
    ASSERT_GE(broken, 1u);
    EXPECT_LT(f.Width(longWord.substr(0, broken)), 30);
    // One more character would reach 30 or pass it, which proves that the prefix is the longest
    // one.
    EXPECT_GE(f.Width(longWord.substr(0, broken + 1)), 30);
    // Even a hopeless width takes one character, so a caller that loops line by line moves
    // forward.
    EXPECT_EQ(f.Fit(longWord, 1, cIVXFont::kWrapBreakFirstWord), 1u);
}

TEST(VXFontLayout, BrokenThaiWordsKeepTheirCharacterGroupsAndSaraAm) {
    LayoutFont f(16, kGaruda);
    const std::string cluster = "\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB9\x88"; // ko kai, sara i, mai ek
    const std::string saraAm = "\xE0\xB8\x81\xE0\xB8\xB3";              // ko kai, sara am
    // The width of 1 forces a break as early as possible, yet the whole group stays together:
    // three characters of three bytes give 9, and the pair with sara am gives 6.
    EXPECT_EQ(f.Fit(cluster + cluster, 1, cIVXFont::kWrapBreakFirstWord), cluster.size());
    EXPECT_EQ(f.Fit(saraAm + cluster, 1, cIVXFont::kWrapBreakFirstWord), saraAm.size());
    // In UTF-16 the count is in units.
    f.font.SetCodePage(16);
    const std::u16string units = u"\u0E01\u0E34\u0E48\u0E01";
    // The 4 passed in and the 3 returned are both UTF-16 units; the fourth unit starts a new group
    // and is left for the next line.
    EXPECT_EQ(f.font.CalculateWordsToFitInWidth(units.data(), 4, 1, nullptr, cIVXFont::kWrapBreakFirstWord),
              3u);
}

TEST(VXFontLayout, CharsToFitAndLineCounts) {
    LayoutFont f;
    int32_t width = 0;
    const int32_t abc = f.Width("abc");
    // A width equal to the text's own is enough here, unlike breaking inside a word, where the
    // prefix has to stay narrower than the width. One pixel less drops the "c".
    EXPECT_EQ(f.font.CalculateCharsToFitInWidth("abcdef", 6, abc, &width), 3u);
    EXPECT_EQ(width, abc);
    EXPECT_EQ(f.font.CalculateCharsToFitInWidth("abcdef", 6, abc - 1, &width), 2u);
    // The first character takes two bytes, so two characters that fit are reported as 3.
    EXPECT_EQ(f.font.CalculateCharsToFitInWidth("\xC3\xA9t\xC3\xA9", 5, f.Width("\xC3\xA9t"), nullptr), 3u);

    const std::string text = "aaa bbb ccc";
    const int32_t two = f.Width("aaa bbb");
    EXPECT_EQ(f.font.CalculateNumberOfLines(text.data(), 11, two), 2u);
    // A width of 0 gives one line, not a count that grows without end.
    EXPECT_EQ(f.font.CalculateNumberOfLines(text.data(), 11, 0), 1u);
    EXPECT_EQ(f.font.CalculateNumberOfLines(text.data(), 11, 10000), 1u);
    bool overflow = true;
    // The second word is wider than the line, so it stands alone on line two and is reported as
    // overflow.
    EXPECT_EQ(f.font.CalculateNumberOfLines("aaa Wwwwwwwwwww", 15, f.Width("aaa "), false, &overflow), 2u);
    EXPECT_TRUE(overflow);
    // The flag is still true from the call before, so reading false proves that it is written in
    // both directions.
    EXPECT_EQ(f.font.CalculateNumberOfLines(text.data(), 11, two, false, &overflow), 2u);
    EXPECT_FALSE(overflow);
}

TEST(VXFontLayout, WidthOfLinesIsTheNarrowestThatWrapsIntoTheHeight) {
    LayoutFont f;
    const std::string text = "one two three four five six seven";
    const int32_t line = f.font.GetLineHeight();
    for (int32_t lines : {1, 2, 3}) {
        const int32_t width = f.font.CalculateWidthOfLines(text.data(), uint32_t(text.size()), lines * line);
        ASSERT_GE(width, 20) << lines;
        bool overflow = false;
        EXPECT_LE(f.font.CalculateNumberOfLines(text.data(), uint32_t(text.size()), width, false, &overflow),
                  uint32_t(lines));
        EXPECT_FALSE(overflow);
        const uint32_t narrower =
            f.font.CalculateNumberOfLines(text.data(), uint32_t(text.size()), width - 1, false, &overflow);
        // One pixel narrower must fail, either by needing another line or by leaving a word wider
        // than the line. Checking the line count alone would miss the second case.
        EXPECT_TRUE(narrower > uint32_t(lines) || overflow) << lines;
    }
    // With less height than one line there is no answer, and 0 says so.
    EXPECT_EQ(f.font.CalculateWidthOfLines(text.data(), uint32_t(text.size()), line - 1), 0);
    // A single word wider than 4000 pixels gets 0 as well, although the height has room for 100
    // lines.
    const std::string huge(400, 'W');
    ASSERT_GT(f.Width(huge), 4000);
    EXPECT_EQ(f.font.CalculateWidthOfLines(huge.data(), uint32_t(huge.size()), 100 * line), 0);
}

TEST(VXFontLayout, TextAreas) {
    LayoutFont f;
    const int32_t line = f.font.GetLineHeight();
    const std::string text = "one two one two";
    cKJRect area{10, 20, 0, 0};
    // Null text still takes the height of one line. Left and top are kept, and only right and
    // bottom are computed.
    f.font.CalculateTextArea(nullptr, 0, area, true, true);
    EXPECT_EQ(area, (cKJRect{10, 20, 10, 20 + line}));
    f.font.CalculateTextArea(text.data(), uint32_t(text.size()), area, false, false);
    EXPECT_EQ(area, (cKJRect{10, 20, 10 + f.Width(text), 20 + line}));
    // With both flags true the width is the input and the height the result: "one two " fills the
    // first line and "one two" the second.
    area = cKJRect{10, 20, 10 + f.Width("one two "), 0};
    f.font.CalculateTextArea(text.data(), uint32_t(text.size()), area, true, true);
    EXPECT_EQ(area.bottom, 20 + 2 * line);
    // With the last flag false the roles swap: the height of two lines is the input and the right
    // edge the result.
    area = cKJRect{10, 20, 0, 20 + 2 * line};
    f.font.CalculateTextArea(text.data(), uint32_t(text.size()), area, true, false);
    EXPECT_EQ(area.right, 10 + f.font.CalculateWidthOfLines(text.data(), uint32_t(text.size()), 2 * line));

    // Preferred and maximum widths: short text is one line of its own width, longer text two lines.
    area = cKJRect{0, 0, 0, 0};
    EXPECT_TRUE(f.font.CalculateTextArea("one", 3, area, 200, 400, 1000));
    EXPECT_EQ(area, (cKJRect{0, 0, f.Width("one"), line}));
    const int32_t full = f.Width(text);
    // The text is one pixel wider than the preferred width. It wraps into two lines although the
    // maximum would hold it on one.
    EXPECT_TRUE(f.font.CalculateTextArea(text.data(), uint32_t(text.size()), area, full - 1, full, 1000));
    EXPECT_EQ(area.bottom, 2 * line);
    EXPECT_LT(area.right, full);
    // Forced lines are laid out by height; nothing fits a maximum width of 20.
    EXPECT_TRUE(f.font.CalculateTextArea("one\ntwo", 7, area, -1, -1, 1000));
    EXPECT_EQ(area.bottom, 2 * line);
    // A failure also clears the rectangle, so the values of the call before do not survive.
    EXPECT_FALSE(f.font.CalculateTextArea(text.data(), uint32_t(text.size()), area, 10, 20, 1000));
    EXPECT_EQ(area, (cKJRect{0, 0, 0, 0}));
}

TEST(VXFontLayout, EllipsisShortensToTheWidth) {
    LayoutFont f;
    const cKJString ellipsis("...");
    cKJString text("Hello world");
    const int32_t full = f.Width("Hello world");
    EXPECT_EQ(f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, full, 10}, false), 11u);
    EXPECT_EQ(text, "Hello world");
    // Exactly the room for seven characters and the dots, which must be enough.
    const int32_t room = f.Width("Hello w") + f.Width("...");
    // The result is 11 here too, although the text is now 10 characters long, so it cannot be used
    // as the new length.
    EXPECT_EQ(f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, room, 10}, false), 11u);
    EXPECT_EQ(text, "Hello w...");
    // The call changes the text in place, so it is set again before each further case.
    text = "Hello world";
    f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, f.Width("Hello ") + f.Width("..."), 10}, false);
    EXPECT_EQ(text, "Hello..."); // the space before the ellipsis goes
    text = "Hello world";
    // With room for the dots alone the text becomes empty and no lone ellipsis is left.
    f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, f.Width("..."), 10}, false);
    EXPECT_EQ(text, "");
}

TEST(VXFontLayout, AParagraphGetsTheEllipsisOnlyWhenCutAndOnce) {
    LayoutFont f;
    const cKJString ellipsis("...");
    const int32_t line = f.font.GetLineHeight();
    const int32_t width = f.Width("alpha beta ") + 8;
    cKJString text("alpha beta gamma");
    // In paragraph mode the result is 1 for these 16 characters, so it is not a character count as
    // in the single line calls.
    EXPECT_EQ(f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, width + 100, 3 * line}, true), 1u);
    EXPECT_EQ(text, "alpha beta gamma");
    const int32_t wide = f.Width("alpha beta gamma ") + 8;
    text = "alpha beta gamma delta epsilonzetaetathetaiota";
    // Makes sure that the second line cannot hold both of its words, which is what forces the cut
    // after "delta".
    ASSERT_GT(f.Width("delta epsilonzetaetathetaiota"), wide - 8);
    f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, wide, 2 * line}, true);
    // The space before the dots stays here, while the single line case above drops it.
    EXPECT_EQ(text, "alpha beta gamma delta ...");
    // A last line that had to be shortened ends with the one ellipsis it got.
    text = "alpha beta gammadeltaepsilon zeta";
    f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, width, 2 * line}, true);
    const std::string result = text;
    // The first ellipsis found is also the last three characters, so there is exactly one.
    EXPECT_EQ(result.find("..."), result.size() - 3) << result;
    // A reverse search limited to position 0 asks whether the string starts with these words.
    EXPECT_EQ(result.rfind("alpha beta ", 0), 0u) << result;
    // A line height of 0 or less counts as 1.
    f.font.SetSpacingAdjustment(0, -line);
    ASSERT_EQ(f.font.GetLineHeight(), 0);
    text = "alpha beta";
    f.font.FormatForEllipsis(text, ellipsis, cKJRect{0, 0, 1000, 5}, true);
    EXPECT_EQ(text, "alpha beta");
}

TEST(VXFontLayout, ALineHeightOfZeroOrLessCountsAsOne) {
    LayoutFont f;
    // Takes the line height to -3. The heights of 4, 10 and 5 passed below then stand for as many
    // lines.
    f.font.SetSpacingAdjustment(0, -f.font.GetLineHeight() - 3);
    ASSERT_LT(f.font.GetLineHeight(), 0);
    const std::string text = "one two three four";
    EXPECT_GT(f.font.CalculateWidthOfLines(text.data(), uint32_t(text.size()), 4), 0);
    cKJRect area{};
    EXPECT_TRUE(f.font.CalculateTextArea(text.data(), uint32_t(text.size()), area, 30, 60, 10));
    auto buffer = Buffer(64, 8, cVXBufferColorType::kColorTypeARGB8888, 0xFFFFFFFF);
    cKJPoint pen{0, 0};
    EXPECT_TRUE(f.font.DrawTextParagraph(U(buffer), cKJRect{0, 0, 40, 5}, text.data(), uint32_t(text.size()),
                                         0, 0xFF000000, kDefaultFontColor, nullptr, &pen));
    // One pixel per line.
    EXPECT_EQ(pen.y, int32_t(f.font.CalculateNumberOfLines(text.data(), uint32_t(text.size()), 40)) - 1);
}

TEST(VXFontLayout, ClippedCharactersStillAdvanceThePen) {
    LayoutFont f;
    const std::string text = "Hello world";
    auto whole = Buffer(120, 24, cVXBufferColorType::kColorTypeARGB8888, 0xFFFFFFFF);
    auto clipped = Buffer(120, 24, cVXBufferColorType::kColorTypeARGB8888, 0xFFFFFFFF);
    cKJPoint pen{3, 2};
    // The pen comes in as the start of the line and goes out behind its last character, with y
    // unchanged.
    EXPECT_TRUE(
        f.font.DrawTextLine(U(whole), 0, 0, text.data(), 11, 0xFF000000, kDefaultFontColor, nullptr, &pen));
    EXPECT_EQ(pen, (cKJPoint{3 + f.Width(text), 2}));
    const cKJRect clip{50, 0, 120, 24};
    pen = cKJPoint{3, 2};
    EXPECT_TRUE(
        f.font.DrawTextLine(U(clipped), 0, 0, text.data(), 11, 0xFF000000, kDefaultFontColor, &clip, &pen));
    EXPECT_EQ(pen, (cKJPoint{3 + f.Width(text), 2}));
    int inked = 0;
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            // Right of the clip's edge the pixels must match the unclipped draw, including a glyph
            // cut by the edge. Left of it the background must be untouched.
            const uint32_t expected = x >= 50 ? whole->GetPixel(x, y) : 0xFFFFFFFF;
            ASSERT_EQ(clipped->GetPixel(x, y), expected) << x << "," << y;
            inked += x >= 50 && expected != 0xFFFFFFFF;
        }
    }
    EXPECT_GT(inked, 20);
    // Nothing in the clip: still the whole advance.
    const cKJRect nowhere{200, 200, 210, 210};
    pen = cKJPoint{0, 0};
    EXPECT_TRUE(f.font.DrawTextLine(U(clipped), 0, 0, text.data(), 11, 0xFF000000, kDefaultFontColor,
                                    &nowhere, &pen));
    EXPECT_EQ(pen.x, f.Width(text));
}

TEST(VXFontLayout, ParagraphLinesAlignAndRightOnesEndAtTheRightEdge) {
    LayoutFont f;
    const std::string text = "alpha beta gamma delta  ";
    const int32_t line = f.font.GetLineHeight();
    // The area is two pixels wider than the wider of the two lines, so the text must break after
    // "beta"; the assertion below confirms that "gamma" cannot join the first line.
    const cKJRect area{10, 5, 12 + std::max(f.Width("alpha beta "), f.Width("gamma delta")), 5 + 10 * line};
    ASSERT_GT(f.Width("alpha beta gamma"), area.Width());
    auto buffer = Buffer(200, 200, cVXBufferColorType::kColorTypeARGB8888, 0xFFFFFFFF);
    struct Case {
        int32_t alignment;
        int32_t lastX; // where the pen ends: after "gamma delta"
    };
    const int32_t last = f.Width("gamma delta");
    // The two trailing spaces count in none of the rows. For centring, both halves are rounded
    // down separately: an area of 102 and a line of 81 give 51 - 40 = 11, where halving the
    // difference would give 10. Alignment 7 starts the line at the pen's x of 40.
    const Case cases[] = {
        {0, area.left + last},
        {1, area.left + area.Width() / 2 - last / 2 + last},
        {2, area.right},
        {7, 40 + last},
    };
    for (const Case& c : cases) {
        // The y of 999 must have no effect, since the lines are placed from the top of the area.
        cKJPoint pen{40, 999};
        EXPECT_TRUE(f.font.DrawTextParagraph(U(buffer), area, text.data(), uint32_t(text.size()), c.alignment,
                                             0xFF000000, kDefaultFontColor, nullptr, &pen));
        EXPECT_EQ(pen, (cKJPoint{c.lastX, area.top + line})) << c.alignment;
    }
    // A paragraph with no room leaves the pen alone; one that measures only (no target) gives line starts.
    cKJPoint pen{1, 2};
    EXPECT_TRUE(f.font.DrawTextParagraph(U(buffer), cKJRect{0, 0, 0, 50}, "abc", 3, 0, 0, kDefaultFontColor,
                                         nullptr, &pen));
    EXPECT_EQ(pen, (cKJPoint{1, 2}));
    // Without a target the pen stops at the start of the last line, not at its end, hence right -
    // last.
    EXPECT_TRUE(f.font.DrawTextParagraph(nullptr, area, text.data(), uint32_t(text.size()), 2, 0,
                                         kDefaultFontColor, nullptr, &pen));
    EXPECT_EQ(pen, (cKJPoint{area.right - last, area.top + line}));
}

TEST(VXFontLayout, FailuresDrawNothing) {
    // Init is never called on this font: measuring gives 0 and drawing returns false.
    cVXFont closed;
    EXPECT_EQ(closed.GetStringWidth("abc", 3), 0);
    EXPECT_EQ(closed.CalculateWordsToFitInWidth("abc", 3, 100, nullptr, cIVXFont::kWrapOverflowFirstWord),
              0u);
    auto buffer = Buffer(8, 8, cVXBufferColorType::kColorTypeARGB8888, 0);
    EXPECT_FALSE(closed.DrawTextLine(U(buffer), 0, 0, "abc", 3, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(
        closed.DrawTextParagraph(U(buffer), cKJRect{0, 0, 8, 8}, "abc", 3, 0, 0, 0, nullptr, nullptr));
    LayoutFont f;
    // A target that is no buffer refuses the draw.
    cKJString notABuffer("x");
    EXPECT_FALSE(f.font.DrawTextLine(&notABuffer, 0, 0, "abc", 3, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(
        f.font.DrawTextParagraph(&notABuffer, cKJRect{0, 0, 8, 8}, "abc", 3, 0, 0, 0, nullptr, nullptr));
    // A length of 0 succeeds although text is passed, because having nothing to draw is not a
    // failure.
    EXPECT_TRUE(f.font.DrawTextLine(U(buffer), 0, 0, "abc", 0, 0, 0, nullptr, nullptr));
}

} // namespace

namespace {

TEST(VXFontLayout, ALineWhoseGlyphsGrowTheStripTakesItsCoverageAfterCaching) {
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Needs a font of its own: one whose strip had already grown would not have to move it during
    // the draw.
    LayoutFont fresh(20);
    ASSERT_TRUE(fresh.font.PreloadChars("A", 1));
    // Kept only to compare addresses; it must not be read once the strip has moved.
    const uint8_t* first = fresh.font.GetMonochromeCache().row0;
    auto drawn = Buffer(900, 30, cVXBufferColorType::kColorTypeRGB565, 0xFFFF);
    ASSERT_TRUE(fresh.font.DrawTextLine(U(drawn), 2, 2, text.data(), uint32_t(text.size()), 0x001F,
                                        kDefaultFontColor, nullptr, nullptr));
    // The strip moved while the line was being cached.
    EXPECT_NE(fresh.font.GetMonochromeCache().row0, first);
    // The second draw finds its glyphs cached, so the strip has no reason to move. Matching pixels
    // show that the first draw did not read coverage through an address taken before the strip
    // grew.
    auto again = Buffer(900, 30, cVXBufferColorType::kColorTypeRGB565, 0xFFFF);
    ASSERT_TRUE(fresh.font.DrawTextLine(U(again), 2, 2, text.data(), uint32_t(text.size()), 0x001F,
                                        kDefaultFontColor, nullptr, nullptr));
    int inked = 0;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 900; ++x) {
            ASSERT_EQ(drawn->GetPixel(x, y), again->GetPixel(x, y)) << x << "," << y;
            inked += drawn->GetPixel(x, y) != 0xFFFF;
        }
    }
    // Rules out two equal but empty drawings.
    EXPECT_GT(inked, 500);
}

} // namespace
