// The spinner's reader and writer.
#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/tests/VXScriptKindTestSupport.h"

namespace {

using vx::scripttest::KindTest;

// Fixture for the spinner, working on tags the same way as the slider tests: run, look up the
// control, then check its getters or the written fragment.
class VXLegacyControlSpinner : public KindTest {
protected:
    // The fixed area keeps the window's size out of what the tests vary; the items follow it in
    // the order given.
    static std::string Spinner(const std::string& items) {
        return "<LEGACY clsid=VXWinSpinner area=(0,0,60,20) " + items + ">";
    }
    static bool Has(const std::string& text, const std::string& item) {
        return text.find(item) != std::string::npos;
    }
};

TEST_F(VXLegacyControlSpinner, OutlineColoursFallBackToColorOutlineAndAreWrittenPerSide) {
    struct Case {
        const char* items;
        uint32_t left, top, right, bottom;
    };
    const uint32_t red = Native(200, 0, 0);
    const uint32_t green = Native(0, 150, 0);
    // The spinner keeps a side given 0 as black.
    const uint32_t none = Native(0, 0, 0);
    // A side's own colour wins over coloroutline wherever the two stand, as the last case shows by
    // naming the bottom first. With no coloroutline, the sides left out are black.
    const Case kCases[] = {
        {"coloroutline=(200,0,0)", red, red, red, red},
        {"coloroutline=(200,0,0) coloroutlinet=(0,150,0)", red, green, red, red},
        {"coloroutlinel=(200,0,0)", red, none, none, none},
        {"coloroutlineb=(0,150,0) coloroutline=(200,0,0)", red, red, red, green},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.items);
        auto set = Run(Spinner(c.items));
        cIVXWinSpinner* spinner = KindOf<cIVXWinSpinner>(set);
        ASSERT_NE(spinner, nullptr);
        // Filled with 1, which no case expects, so a side that GetOutlineColors skips is noticed.
        uint32_t sides[4] = {1, 1, 1, 1};
        spinner->GetOutlineColors(sides[0], sides[1], sides[2], sides[3]);
        EXPECT_EQ(sides[0], c.left);
        EXPECT_EQ(sides[1], c.top);
        EXPECT_EQ(sides[2], c.right);
        EXPECT_EQ(sides[3], c.bottom);
    }
    // The shared colour is spread over the four sides when read, so the writer names each side and
    // the short form does not come back.
    const std::string written = FragmentOf(Run(Spinner("coloroutline=(200,0,0)")));
    EXPECT_TRUE(Has(written, " coloroutlinel=(200,0,0) coloroutlinet=(200,0,0) coloroutliner=(200,0,0) "
                             "coloroutlineb=(200,0,0) "))
        << written;
    EXPECT_FALSE(Has(written, "coloroutline="));
}

TEST_F(VXLegacyControlSpinner, FlagsTypeAndRangeReachTheControlAsScripted) {
    // Several rules meet in this tag: 300 wraps to 300 - 256 = 44 as a gutter, and the range
    // (10,0) stays backwards, unlike the slider's and scroll bar's.
    auto set = Run(Spinner("autonumbercomma=1 autonumbercurrency=1 digits=no minmax=(10,0) stepsize=-2 "
                           "colorfontdisabled=(1,2,3) align=center gutters=(300,4)"));
    cIVXWinSpinner* spinner = KindOf<cIVXWinSpinner>(set);
    ASSERT_NE(spinner, nullptr);
    // Comma and currency do not stay on together: with both scripted, and currency last, currency
    // remains and comma is written as "no".
    EXPECT_TRUE(spinner->GetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberCurrency));
    EXPECT_FALSE(spinner->GetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberComma));
    // Starts as a type the script does not ask for, so the check proves that digits=no chose the
    // buttons-only one.
    cIVXWinSpinner::tSpinnerType type = cIVXWinSpinner::kSpinnerTextRight;
    spinner->GetSpinnerType(type);
    EXPECT_EQ(type, cIVXWinSpinner::kSpinnerButtonsOnly);
    int32_t minimum = 0;
    int32_t maximum = 0;
    spinner->GetMinMax(minimum, maximum);
    EXPECT_EQ(minimum, 10);
    EXPECT_EQ(maximum, 0);
    int32_t step = 0;
    spinner->GetStepSize(step);
    EXPECT_EQ(step, -2);
    uint32_t native = 0;
    EXPECT_TRUE(spinner->GetFontColor(cIVXWinSpinner::kFontColorDisabled, native));
    EXPECT_EQ(native, Native(1, 2, 3));
    // A colour that was not scripted is reported as not set, so callers have to look at the return
    // value before using the output.
    EXPECT_FALSE(spinner->GetFontColor(cIVXWinSpinner::kFontColorHighlighted, native));
    const std::string written = FragmentOf(set);
    for (const char* item : {" autonumbercomma=no autonumbercurrency=yes ", " minmax=(10,0) stepsize=-2 ",
                             " digits=no align=center colorfontdisabled=(1,2,3) gutters=(44,4) "}) {
        EXPECT_TRUE(Has(written, item)) << item << " in " << written;
    }
    EXPECT_FALSE(Has(written, "font=")) << "no font was scripted";

    set = Run(Spinner("digits=left align=left"));
    spinner = KindOf<cIVXWinSpinner>(set);
    spinner->GetSpinnerType(type);
    EXPECT_EQ(type, cIVXWinSpinner::kSpinnerTextLeft);
    EXPECT_TRUE(Has(FragmentOf(set), " digits=left align=left "));
}

TEST_F(VXLegacyControlSpinner, TheValueIsSetAfterItsRangeAndTheImageKeyIsKept) {
    auto set = Run(Spinner("minmax=(0,20) initvalue=50 image={3,4} font=\"Serif\""));
    cIVXWinSpinner* spinner = KindOf<cIVXWinSpinner>(set);
    ASSERT_NE(spinner, nullptr);
    // The scripted 50 is cut to the maximum of 20, which needs the range to be in place first.
    EXPECT_EQ(spinner->GetValue(), 20);
    cVXPersistResourceKey key;
    // The key is kept as a window parameter under the spinner's own id, with 0x856DDBAC filled in
    // as the type.
    ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(spinner->AsIVXWin(), 0x8BD1333A, key));
    EXPECT_EQ(key, cVXPersistResourceKey(0x856DDBAC, 3, 4, 0));
    const std::string written = FragmentOf(set);
    EXPECT_TRUE(Has(written, " image={00000003,00000004} font=Serif outline=")) << written;
    // The writer puts initvalue before minmax, so the reader cannot rely on the order of items in
    // the tag.
    EXPECT_TRUE(Has(written, " initvalue=20 minmax=(0,20) "));
}

TEST_F(VXLegacyControlSpinner, WrittenTagsReadBackToTheSameText) {
    // Covers bare defaults, nearly all items at once, and a backwards range, which must come back
    // without being put in order.
    ExpectRoundTrips({
        Spinner(""),
        Spinner("digits=right outline=1 fill=0 autonumber=1 autonumbercomma=1 minmax=(-5,500) stepsize=5 "
                "initvalue=7 coloroutline=(9,8,7) coloroutliner=(1,1,1) colorfontnormal=(250,0,0) "
                "colorfonthilited=(0,0,250) align=right gutters=(3,2) image={1,2} font=\"Serif\""),
        Spinner("digits=no autonumbercurrency=1 minmax=(10,0)"),
    });
}

} // namespace
