/*
 * Builds flat rectangles from script tags, checks the outline flags and edge colours they end up
 * with, then writes them out and checks the text. A tag goes through Make to a window, As asks
 * that window for the flat rectangle interface, and Written or WrittenOf turns the result back
 * into a tag. The last test leaves the reader out and writes a rectangle made in code.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/tests/VXScriptTextKindsTestSupport.h"

namespace {

class VXLegacyControlFlatRectTest : public vx::scripttest::TextKindsTest {};

TEST_F(VXLegacyControlFlatRectTest, StyleWordsCombineIntoTheOutlineFlags) {
    struct Case {
        const char* styles;
        int32_t flags;
    };
    // The words are or-ed together: left is 0x01, top 0x02, right and bottom share 0x0C, raised
    // adds 0x10, sunken 0x20 and nofill 0x40. So "trb" with "nofill" gives 0x0E + 0x40 = 0x4E.
    const Case kCases[] = {
        {"", 0},
        {"style=lrb", 0x0D},
        {"style=trb style=nofill", 0x4E},
        {"style=all", 0x0F},
        {"style=left style=top", 0x03},
        // Raised draws all four edges whatever the edge words.
        {"style=lrb style=raised", 0x1F},
        {"style=sunken", 0x2F},
        // Neither a number of no word nor a text names an edge.
        {"style=5 style=\"top\"", 0},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.styles);
        cIVXWin* window =
            Make(std::string("<LEGACY clsid=VXWinFlatRect area=(0,0,10,10) ") + test.styles + ">");

        auto flatRect = As<cIVXWinFlatRect>(window);
        ASSERT_NE(flatRect, nullptr);
        EXPECT_EQ(flatRect->GetOutlineFlags(), test.flags);
    }
}

TEST_F(VXLegacyControlFlatRectTest, EdgeColoursWinOverRaisedAndAreWrittenWithTheStyleBits) {
    cIVXWin* window = Make("<LEGACY clsid=VXWinFlatRect style=lrb style=raised colortop=(255,0,0)>");
    auto flatRect = As<cIVXWinFlatRect>(window);
    ASSERT_NE(flatRect, nullptr);
    uint8_t rgb[3] = {};
    flatRect->GetOutlineColor(cIVXWinFlatRect::kEdgeTop, rgb[0], rgb[1], rgb[2]);
    EXPECT_EQ(rgb[0], 255);
    // Green tells the tag's red from the white raised would give this edge, whose green is 255 as
    // well.
    EXPECT_EQ(rgb[1], 0);
    // Without a control factory raised takes white for the light and black for the dark edges.
    flatRect->GetOutlineColor(cIVXWinFlatRect::kEdgeLeft, rgb[0], rgb[1], rgb[2]);
    EXPECT_EQ(rgb[1], 255);
    const std::string written = Written(window);
    EXPECT_TRUE(Has(written,
                    "colorleft=(255,255,255) colortop=(255,0,0) colorright=(0,0,0) "
                    "colorbottom=(0,0,0) style=left style=top style=right style=bottom style=raised >"))
        << written;

    // "all" comes back as the four edge words, which read back to the same flags.
    const std::string all = WrittenOf("<LEGACY clsid=VXWinFlatRect style=all style=nofill>");
    EXPECT_TRUE(Has(all, "style=left style=top style=right style=bottom style=nofill >")) << all;
    EXPECT_FALSE(Has(all, "style=all"));
    // The four edges make 0x0F and nofill adds 0x40.
    EXPECT_EQ(As<cIVXWinFlatRect>(Make(all))->GetOutlineFlags(), 0x4F);
}

TEST_F(VXLegacyControlFlatRectTest, AFlatRectangleMadeInCodeIsWrittenWithItsKindsHeader) {
    cKJAutoRefCount<cVXWinFlatRect> flatRect(new cVXWinFlatRect());
    const std::string written = Written(flatRect);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(written.rfind("<LEGACY clsid=VXWinFlatRect iid=IVXWinFlatRect ", 0), 0u) << written;
    EXPECT_TRUE(Has(written, "colorbottom=(0,0,0) >")) << "no style items for flags 0: " << written;
}

} // namespace
