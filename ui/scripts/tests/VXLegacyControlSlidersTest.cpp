// The slider's, the scroll bar's and the image scroll bar's readers and writers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/tests/VXScriptKindTestSupport.h"

namespace {

using vx::scripttest::KindTest;

// Both arguments are ignored, so an image filled from this has one flat colour; these tests look
// at sizes and keys, not pixels.
uint32_t Blue(uint32_t, uint32_t) {
    return 0x2040C0;
}

// Fixture for the three kinds of bar. Tests run a tag, fetch the control from the resulting set
// with KindOf, and compare its state or the text from FragmentOf.
class VXLegacyControlSliders : public KindTest {
protected:
    void SetUp() override {
        KindTest::SetUp();
        // Keys in scripts are hexadecimal without a prefix, so {10,20} names the 32 by 8 image
        // here, and {10,21} and {10,22} the two 12 by 12 ones. Keys such as {1,2} are left out on
        // purpose by the tests that need a missing image.
        AddImages({{0x10, 0x20, 32, 8, &Blue}, {0x10, 0x21, 12, 12, &Blue}, {0x10, 0x22, 12, 12, &Blue}});
    }
    static bool Has(const std::string& text, const std::string& item) {
        return text.find(item) != std::string::npos;
    }
};

TEST_F(VXLegacyControlSliders, ARangeGivenBackwardsIsPutInOrder) {
    // Slider and scroll bar share this rule: (10,0) is stored as minimum 0 and maximum 10, and is
    // written in that order.
    for (const char* kind : {"VXWinSlider", "VXWinScrollbar"}) {
        SCOPED_TRACE(kind);
        auto set = Run(std::string("<LEGACY clsid=") + kind + " minmaxvalue=(10,0) direction=horizontal>");
        const std::string written = FragmentOf(set);
        EXPECT_TRUE(Has(written, " minmaxvalue=(0,10) ")) << written;
        EXPECT_TRUE(Has(written, " direction=horizontal ")) << written;
    }
    auto set = Run("<LEGACY clsid=VXWinSlider minmaxvalue=(10,0)>");
    cIVXWinSlider* slider = KindOf<cIVXWinSlider>(set);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMinimumValue(), 0);
    EXPECT_EQ(slider->GetMaximumValue(), 10);
    set = Run("<LEGACY clsid=VXWinScrollbar minmaxvalue=(10,0)>");
    // Starting at -1 shows that GetMinMax filled in both values, since 0 is one of the expected
    // results.
    int32_t minimum = -1;
    int32_t maximum = -1;
    ASSERT_NE(KindOf<cIVXWinScrollbar>(set), nullptr);
    KindOf<cIVXWinScrollbar>(set)->GetMinMax(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 10);
}

TEST_F(VXLegacyControlSliders, DirectionsAreWrittenOnlyWhenHorizontalOrVertical) {
    auto set = Run("<LEGACY clsid=VXWinSlider direction=vertical initvalue=3>");
    cIVXWinSlider* slider = KindOf<cIVXWinSlider>(set);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(Has(FragmentOf(set), " direction=vertical "));
    EXPECT_TRUE(Has(FragmentOf(set), " initvalue=3 ")) << "the second pass sets the value";
    // Direction 0 is neither horizontal nor vertical, so the writer has no word for it and leaves
    // the item out.
    slider->SetDirection(cIVXWinSlider::tSliderWindowDirection(0));
    EXPECT_FALSE(Has(FragmentOf(set), "direction="));

    // "direction" with a number is horizontal, as is any word but "vertical".
    set = Run("<LEGACY clsid=VXWinScrollbar direction=2>");
    ASSERT_NE(KindOf<cIVXWinScrollbar>(set), nullptr);
    // Orientation 1 is the horizontal one; the value 2 from the script is not passed on as a
    // number.
    EXPECT_EQ(KindOf<cIVXWinScrollbar>(set)->GetOrientation(), 1);
    KindOf<cIVXWinScrollbar>(set)->SetOrientation(0);
    EXPECT_FALSE(Has(FragmentOf(set), "direction="));
}

TEST_F(VXLegacyControlSliders, ScrollBarCountsComeBackThroughLinePageCount) {
    // Sizes turn into counts by whole division of the range: 100 / 7 gives 14 lines and 100 / 30
    // gives 3 pages.
    auto set = Run("<LEGACY clsid=VXWinScrollbar minmaxvalue=(0,100) pagesize=30 linesize=7>");
    cIVXWinScrollbar* scrollbar = KindOf<cIVXWinScrollbar>(set);
    ASSERT_NE(scrollbar, nullptr);
    uint32_t lines = 0;
    uint32_t pages = 0;
    scrollbar->GetLineAndPageCount(lines, pages);
    EXPECT_EQ(lines, 14u);
    EXPECT_EQ(pages, 3u);
    const std::string written = FragmentOf(set);
    // The division drops remainders, so the second bar is checked for the same counts and the same
    // text, not for the original sizes 30 and 7.
    auto again = Run(written);
    uint32_t linesAgain = 0;
    uint32_t pagesAgain = 0;
    ASSERT_NE(KindOf<cIVXWinScrollbar>(again), nullptr);
    KindOf<cIVXWinScrollbar>(again)->GetLineAndPageCount(linesAgain, pagesAgain);
    EXPECT_EQ(linesAgain, lines);
    EXPECT_EQ(pagesAgain, pages);
    EXPECT_EQ(FragmentOf(again), written);
}

TEST_F(VXLegacyControlSliders, ZeroSizesAndCountsLeaveTheScrollBarsCounts) {
    // Runs a scroll bar with the given items over a fixed range of 64 and returns its line and
    // page counts. A bar that cannot be found yields (0,0).
    auto counts = [this](const std::string& items) {
        auto set = Run("<LEGACY clsid=VXWinScrollbar minmaxvalue=(0,64) " + items + ">");
        uint32_t lines = 0;
        uint32_t pages = 0;
        if (cIVXWinScrollbar* scrollbar = KindOf<cIVXWinScrollbar>(set)) {
            scrollbar->GetLineAndPageCount(lines, pages);
        }
        return std::pair<uint32_t, uint32_t>(lines, pages);
    };
    const auto kept = counts("");
    // Guards the baseline: if the lookup failed, every later comparison would match (0,0) with
    // (0,0) and prove nothing.
    ASSERT_NE(kept.first, 0u);
    // A single zero in linepagecount discards the pair, so the 4 in (0,4) or (4,0) is not applied
    // either.
    for (const char* items : {"pagesize=0", "linesize=0", "linepagecount=(0,4)", "linepagecount=(4,0)",
                              "pagesize=0 linesize=0 linepagecount=(0,0)"}) {
        SCOPED_TRACE(items);
        EXPECT_EQ(counts(items), kept);
    }
    EXPECT_EQ(counts("linepagecount=(4,2)"), (std::pair<uint32_t, uint32_t>(4, 2)));
}

TEST_F(VXLegacyControlSliders, AMissingImageLeavesNoImageButItsKeyIsWritten) {
    for (const char* kind : {"VXWinSlider", "VXWinScrollbar"}) {
        SCOPED_TRACE(kind);
        auto set = Run(std::string("<LEGACY clsid=") + kind + " direction=horizontal image={1,2}>");
        EXPECT_TRUE(Has(FragmentOf(set), " image={00000001,00000002} "));
        cVXPersistResourceKey key;
        // The key is kept on the window as a parameter, under the same id for both kinds, which is
        // how the writer can give it back although no image was loaded. A key of two numbers gets
        // 0x856DDBAC as its type.
        ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(set->GetByIndexAsIVXWin(0), 0x6B4BCBD4, key));
        EXPECT_EQ(key, cVXPersistResourceKey(0x856DDBAC, 1, 2, 0));
    }
    auto set = Run("<LEGACY clsid=VXWinSlider direction=horizontal image={1,2}>");
    // A pointer that is not null and must never be followed. It lets the check below tell a
    // GetImage that stored null from one that stored nothing.
    cIVXBuffer* image = reinterpret_cast<cIVXBuffer*>(1);
    cKJRect strip;
    ASSERT_NE(KindOf<cIVXWinSlider>(set), nullptr);
    KindOf<cIVXWinSlider>(set)->GetImage(image, strip);
    EXPECT_EQ(image, nullptr);
    // An image that loads goes to the slider with the "imagerect" strip.
    set = Run("<LEGACY clsid=VXWinSlider direction=horizontal image={10,20} imagerect=(0,0,16,8)>");
    KindOf<cIVXWinSlider>(set)->GetImage(image, strip);
    ASSERT_NE(image, nullptr);
    // The width is 32 although the strip is 16 wide: the slider holds the whole image and the
    // strip separately. The strip itself is not written back.
    EXPECT_EQ(image->Width(), 32u);
    EXPECT_FALSE(Has(FragmentOf(set), "imagerect"));
    // The scroll bar takes the "imagerect" strip, or else the whole image.
    for (const auto& [items, expected] : std::vector<std::pair<std::string, cKJRect>>{
             {"image={10,20} imagerect=(0,0,16,8)", {0, 0, 16, 8}}, {"image={10,20}", {0, 0, 32, 8}}}) {
        SCOPED_TRACE(items);
        set = Run("<LEGACY clsid=VXWinScrollbar direction=horizontal " + items + ">");
        cIVXWinScrollbar* scrollbar = KindOf<cIVXWinScrollbar>(set);
        ASSERT_NE(scrollbar, nullptr);
        cKJRect barStrip;
        cIVXBuffer* barImage = nullptr;
        int32_t value = -1;
        scrollbar->GetImage(barStrip, barImage, value);
        ASSERT_NE(barImage, nullptr);
        // The bar keeps what it cuts from the strip; a bar given the strip by hand cuts the same.
        cKJAutoRefCount<cIVXWinScrollbar> byHand;
        // Made straight from the class object, so no script reader has touched this bar.
        ASSERT_TRUE(VXCOM()->GetClassObject(0x61325A2E, cIVXWinScrollbar::kIID, byHand.AsPPVoidParam()));
        // Matches direction=horizontal of the scripted bar and is set before the image, so that
        // both bars cut their strip under the same orientation.
        byHand->SetOrientation(1);
        byHand->ImageSetup(expected, barImage, 0);
        cKJRect handStrip;
        cIVXBuffer* handImage = nullptr;
        byHand->GetImage(handStrip, handImage, value);
        EXPECT_EQ(barStrip, handStrip);
        // This bar belongs to no set made by Run, so the test shuts it down itself.
        byHand->AsIVXWin()->Shutdown();
    }
}

TEST_F(VXLegacyControlSliders, TheImageScrollBarLimitsItsValueBeforeTheScriptedRange) {
    auto set = Run("<LEGACY clsid=VXWinScrollbar2 value=300 minvalue=0 maxvalue=1000>");
    cIVXWinScrollbar2* scrollbar = KindOf<cIVXWinScrollbar2>(set);
    ASSERT_NE(scrollbar, nullptr);
    // The value is limited while the bar's own starting limits still hold, so 300 becomes 240
    // although maxvalue=1000 would have allowed it. Applying the range first would change this
    // result.
    EXPECT_EQ(scrollbar->GetValue(), 240);
    int32_t maximum = 0;
    scrollbar->GetMaximumValue(maximum);
    EXPECT_EQ(maximum, 1000);
    const std::string written = FragmentOf(set);
    // Orientation and visible range were not scripted; the writer gives the bar's defaults for
    // them.
    EXPECT_TRUE(Has(written, " orientation=vertical minvalue=0 maxvalue=1000 visiblerange=16 ")) << written;
    EXPECT_FALSE(Has(written, "image="));
}

TEST_F(VXLegacyControlSliders, TheImageScrollBarsKeysGoBackAsWrittenAndAnAbsentOneClearsItsImage) {
    auto set = Run("<LEGACY clsid=VXWinScrollbar2 orientation=vertical arrowsimage={856ddbac,10,20} "
                   "containerimage={856ddbac,10,21} thumbimage={856ddbac,10,22}>");
    cIVXWinScrollbar2* scrollbar = KindOf<cIVXWinScrollbar2>(set);
    ASSERT_NE(scrollbar, nullptr);
    EXPECT_NE(scrollbar->GetArrowsImage(), nullptr);
    EXPECT_NE(scrollbar->GetContainerImage(), nullptr);
    ASSERT_NE(scrollbar->GetThumbImage(), nullptr);
    const std::string written = FragmentOf(set);
    EXPECT_TRUE(Has(written, " orientation=vertical "));
    EXPECT_TRUE(Has(written,
                    " arrowsimage={856ddbac,00000010,00000020} containerimage={856ddbac,00000010,00000021} "
                    "thumbimage={856ddbac,00000010,00000022} "))
        << written;
    auto again = Run(written);
    // These are the window parameters that hold the three image keys. Comparing them on both bars
    // checks the stored keys themselves, beyond the matching text.
    for (uint32_t param : {0x0BFA11D7u, 0x6BFA11E1u, 0x0BFA11E2u}) {
        cVXPersistResourceKey first;
        cVXPersistResourceKey second;
        ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(set->GetByIndexAsIVXWin(0), param, first));
        ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(again->GetByIndexAsIVXWin(0), param, second));
        EXPECT_EQ(first, second);
    }
    // A script without "thumbimage" clears the thumb; one with a key of two numbers changes nothing.
    cVXScriptPropertyArray properties;
    cKJAutoRefCount<cIVXVariant> twoNumbers(new cKJVariant(cKJString("{10,21}")));
    // 0x1708 is the container image's property. It is the sole entry, so arrows and thumb count as
    // absent.
    properties.push_back({0x1708, twoNumbers});
    // Remembered so that the later check can require the very same buffer, not merely some image.
    cIVXBuffer* container = scrollbar->GetContainerImage();
    // The reader is called directly on the live bar, which already has all three images; a fresh
    // bar could not show that an absent item clears one. The call succeeds even though the
    // two-number key is ignored.
    ASSERT_TRUE(
        cVXLegacyControl::InterpretPropertiesVXWinScrollbar2(scrollbar->AsIVXWin(), properties, true));
    EXPECT_EQ(scrollbar->GetThumbImage(), nullptr);
    EXPECT_EQ(scrollbar->GetArrowsImage(), nullptr);
    EXPECT_EQ(scrollbar->GetContainerImage(), container);
    // The bar named none of the three: nothing is written for them.
    set = Run("<LEGACY clsid=VXWinScrollbar2 arrowsimage={856ddbac,1,2}>");
    EXPECT_FALSE(Has(FragmentOf(set), "thumbimage"));
    // No image was added under {1,2}, yet its key is written, as with the slider and the scroll
    // bar.
    EXPECT_TRUE(Has(FragmentOf(set), " arrowsimage={856ddbac,00000001,00000002} "));
}

TEST_F(VXLegacyControlSliders, NegativeValuesAsWrittenAreReadBack) {
    auto set = Run("<LEGACY clsid=VXWinSlider minmaxvalue=(-10,10) initvalue=-5>");
    ASSERT_NE(KindOf<cIVXWinSlider>(set), nullptr);
    EXPECT_EQ(KindOf<cIVXWinSlider>(set)->GetValue(), -5);
    EXPECT_TRUE(Has(FragmentOf(set), " initvalue=-5 "));
    // The value is the lowest a 32-bit signed integer can hold. It must be accepted as a number
    // without upsetting the minimum read beside it.
    set = Run("<LEGACY clsid=VXWinScrollbar2 minvalue=-20 value=-2147483648>");
    int32_t minimum = 0;
    ASSERT_NE(KindOf<cIVXWinScrollbar2>(set), nullptr);
    KindOf<cIVXWinScrollbar2>(set)->GetMinimumValue(minimum);
    EXPECT_EQ(minimum, -20);
    // Not numbers: nothing is applied.
    set = Run("<LEGACY clsid=VXWinSlider minmaxvalue=(-10,10)>");
    ASSERT_NE(KindOf<cIVXWinSlider>(set), nullptr);
    // The value of a slider with no initvalue serves as the baseline for the rejected texts.
    const int32_t unset = KindOf<cIVXWinSlider>(set)->GetValue();
    // In turn: no digits, one below the 32-bit minimum, trailing text, and a space after the sign.
    // Since -1 and -3 lie inside (-10,10), limiting to the range would not hide a partly read
    // number.
    for (const char* value : {"-", "-2147483649", "-1x", "\"- 3\""}) {
        SCOPED_TRACE(value);
        set = Run(std::string("<LEGACY clsid=VXWinSlider minmaxvalue=(-10,10) initvalue=") + value + ">");
        ASSERT_NE(KindOf<cIVXWinSlider>(set), nullptr);
        EXPECT_EQ(KindOf<cIVXWinSlider>(set)->GetValue(), unset);
    }
}

// A bar made without an area has its kind's thickness from the start, so the area it is written with is
// the area it reads back with, whatever its orientation and images; a slider or scroll bar without an image
// keeps the area it was made with.
TEST_F(VXLegacyControlSliders, ABarMadeWithoutAnAreaReadsBackWithTheSameArea) {
    struct Case {
        const char* tag;
        // The size across the bar's axis, or 0 when any is kept.
        int32_t thickness;
        bool vertical;
    };
    // Without images VXWinScrollbar2 is 18 thick in either orientation; a named image changes
    // that. The 12 by 12 thumb gives a height of 3, so the thickness is not simply the image's
    // size.
    const Case kCases[] = {
        {"<LEGACY clsid=VXWinScrollbar2>", 18, true},
        {"<LEGACY clsid=VXWinScrollbar2 orientation=vertical>", 18, true},
        {"<LEGACY clsid=VXWinScrollbar2 orientation=horizontal>", 18, false},
        {"<LEGACY clsid=VXWinScrollbar2 orientation=vertical arrowsimage={856ddbac,10,20}>", 8, true},
        {"<LEGACY clsid=VXWinScrollbar2 orientation=horizontal thumbimage={856ddbac,10,21}>", 3, false},
        {"<LEGACY clsid=VXWinSlider>", 0, true},
        {"<LEGACY clsid=VXWinSlider direction=horizontal image={10,20}>", 8, false},
        {"<LEGACY clsid=VXWinScrollbar>", 0, true},
        {"<LEGACY clsid=VXWinScrollbar direction=vertical image={10,21}>", 2, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        auto set = Run(c.tag);
        ASSERT_TRUE(set != nullptr && set->GetSize() == 1);
        const cKJRect made = set->GetByIndexAsIVXWin(0)->GetArea();
        // Kinds listed with 0 have no fixed thickness to check, but their area must still survive
        // the round trip.
        if (c.thickness != 0) {
            // A vertical bar's thickness is its width, a horizontal one's its height.
            EXPECT_EQ(c.vertical ? made.Width() : made.Height(), c.thickness);
        }
        const std::string written = FragmentOf(set);
        ASSERT_FALSE(written.empty());
        auto again = Run(written);
        ASSERT_TRUE(again != nullptr && again->GetSize() == 1);
        const cKJRect read = again->GetByIndexAsIVXWin(0)->GetArea();
        EXPECT_EQ(read, made) << "made as (" << made.left << "," << made.top << "," << made.right << ","
                              << made.bottom << "), read back as (" << read.left << "," << read.top << ","
                              << read.right << "," << read.bottom << ")";
        // The text is compared as well as the area, so a second write must not drift from the
        // first.
        EXPECT_EQ(FragmentOf(again), written);
    }
}

TEST_F(VXLegacyControlSliders, WrittenTagsReadBackToTheSameText) {
    // The list mixes untouched defaults, negative values, counts given directly, an image that
    // loads and keys of missing images. A default added to a writer without a matching reader
    // would show up here.
    ExpectRoundTrips({
        "<LEGACY clsid=VXWinSlider>",
        "<LEGACY clsid=VXWinSlider minmaxvalue=(-5,50) direction=horizontal image={10,20} initvalue=-2>",
        "<LEGACY clsid=VXWinScrollbar minmaxvalue=(0,1000) direction=vertical pagesize=100 linesize=9 "
        "initvalue=20 image={1,2}>",
        "<LEGACY clsid=VXWinScrollbar linepagecount=(5,3)>",
        "<LEGACY clsid=VXWinScrollbar2 area=(0,0,20,96) orientation=vertical value=40 minvalue=-10 "
        "maxvalue=90 visiblerange=20 "
        "pageoverlap=3 increment=4 thumbimage={856ddbac,10,22} containerimage={1,2,3}>",
        "<LEGACY clsid=VXWinScrollbar2 area=(0,0,20,96) orientation=horizontal value=-3 minvalue=-8>",
    });
}

} // namespace
