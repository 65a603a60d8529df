/*
 * Checks the images the file browser draws for itself, the shortening of names to a column's
 * width, and the look of the whole window. The image tests take a buffer from a browser made by
 * Make() and compare chosen pixels with colours converted by that same buffer, so the expected
 * values follow its native format. The last test compares the shown window with a stored picture.
 */
#include <gtest/gtest.h>

#include <string>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "testing/VXPictureCheck.h"
#include "ui/views/tests/VXWinFileBrowserTestHost.h"

namespace {

using vx::filebrowsertest::Browser;
using vx::filebrowsertest::FileBrowserTest;

class VXWinFileBrowserImages : public FileBrowserTest {
protected:
    static uint32_t Pixel(cIVXBuffer* image, int32_t x, int32_t y) { return image->GetPixel(x, y); }
    static uint32_t Native(cIVXBuffer* image, uint8_t red, uint8_t green, uint8_t blue) {
        return image->ConvertRGBValueToNative(red, green, blue);
    }
    // EXPECT is used because the fatal ASSERT form returns without a value and cannot stand in a
    // function that returns one. After a failure the test goes on with what the key holds, 0 if
    // the call left it alone.
    static uint32_t Transparent(cIVXBuffer* image) {
        uint32_t key = 0;
        EXPECT_TRUE(image->GetTransparentColor(key));
        return key;
    }
};

} // namespace

TEST_F(VXWinFileBrowserImages, DrawnIconsWithoutFactoryBitmaps) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    for (uint32_t type = 0; type < Browser::kIconCount; ++type) {
        SCOPED_TRACE(type);
        cIVXBuffer* icon = browser->GetIconBuffer(type);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->Width(), 18u);
        EXPECT_EQ(icon->Height(), 17u);
        // The key colour is pinned to magenta first, so that the corner check below compares with
        // a known colour and not just with whatever the buffer reports.
        EXPECT_EQ(Transparent(icon), Native(icon, 255, 0, 255));
        EXPECT_EQ(Pixel(icon, 0, 0), Transparent(icon)) << "what is not drawn is see-through";
    }
    cIVXBuffer* fixed = browser->GetIconBuffer(Browser::kIconFixedDrive);
    // Two neighbouring pixels with different greens: a drawing shifted by one pixel either way
    // would fail at least one of the two checks.
    EXPECT_EQ(Pixel(fixed, 11, 7), Native(fixed, 0, 200, 0));
    EXPECT_EQ(Pixel(fixed, 12, 7), Native(fixed, 0, 120, 0));
    cIVXBuffer* disc = browser->GetIconBuffer(Browser::kIconCDROMDrive);
    EXPECT_EQ(Pixel(disc, 10, 7), Transparent(disc)) << "the disc's hole";
    EXPECT_EQ(Pixel(disc, 12, 4), Native(disc, 191, 191, 191));
    cIVXBuffer* parent = browser->GetIconBuffer(Browser::kIconParentFolder);
    cIVXBuffer* folder = browser->GetIconBuffer(Browser::kIconFolder);
    EXPECT_EQ(Pixel(parent, 6, 9), Native(parent, 0, 0, 0)) << "the arrow";
    EXPECT_EQ(Pixel(folder, 6, 9), Native(folder, 255, 248, 144));
}

TEST_F(VXWinFileBrowserImages, DrawnArrowStripAndButtonImages) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    cIVXBuffer* strip = nullptr;
    ASSERT_TRUE(browser->CreateComboDownArrowBuffer(strip));
    cKJAutoRefCount<cIVXBuffer> held(strip);
    // The holder keeps a reference of its own, so the one handed out by the create call is given
    // back here. The strip then stays valid to the end of the test and is let go on an early
    // return too.
    strip->Release();
    EXPECT_EQ(strip->Width(), 64u);
    EXPECT_EQ(strip->Height(), 15u);
    EXPECT_EQ(Pixel(strip, 4, 5), Native(strip, 0, 0, 0));
    EXPECT_EQ(Pixel(strip, 7, 9), Transparent(strip));
    // The strip is four images of 16 by 15. States 1 to 3 must equal state 0: for state 2, column
    // 36 is compared with column 4.
    for (int32_t state = 1; state < 4; ++state) {
        for (int32_t y = 0; y < 15; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                ASSERT_EQ(Pixel(strip, 16 * state + x, y), Pixel(strip, x, y))
                    << state << " " << x << "," << y;
            }
        }
    }
    cIVXBuffer* up = browser->GetButtonBuffer(Browser::kButtonUpOneLevel);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Width(), 84u);
    EXPECT_EQ(up->Height(), 22u);
    struct Point {
        int32_t x, y;
        uint8_t red, green, blue;
    };
    // State 0 in greys (fill 170, lines 125, the arrow a line), the others yellow and black, the fourth
    // with a raised frame.
    const Point points[] = {{12, 10, 170, 170, 170}, {10, 10, 125, 125, 125}, {33, 10, 255, 248, 144},
                            {31, 10, 0, 0, 0},       {63, 5, 255, 255, 255},  {83, 5, 100, 100, 100},
                            {70, 21, 100, 100, 100}, {70, 0, 255, 255, 255}};
    // The strip is 84 wide, so each of the four images is 21: x 33 is column 12 of image 1, and 63
    // and 83 are the first and last columns of image 3.
    for (const Point& point : points) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        EXPECT_EQ(Pixel(up, point.x, point.y), Native(up, point.red, point.green, point.blue));
    }
    cIVXBuffer* folder = browser->GetButtonBuffer(Browser::kButtonNewFolder);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Pixel(folder, 8, 12), Native(folder, 170, 170, 170));
    // The same place as the check above, one image further on: 8 + 21 = 29.
    EXPECT_EQ(Pixel(folder, 29, 12), Native(folder, 255, 248, 144));
    EXPECT_EQ(Pixel(folder, 37, 8), Native(folder, 0, 0, 0)) << "the sparkle's point at 16, 8 of image 1";
    EXPECT_EQ(Pixel(folder, 0, 0), Transparent(folder));
}

TEST_F(VXWinFileBrowserImages, FitsNamesIntoColumns) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    cIVXFont* font = SystemFont();
    // The length passed on is in bytes, so a letter such as "Ü" counts as two.
    auto width = [font](const std::string& text) {
        return font->GetStringWidth(text.c_str(), uint32_t(text.size()));
    };
    const int32_t ellipsis = width("...");
    struct Case {
        const char* name;
        std::string text;
        int32_t width;
        std::string fitted;
    };
    // The widths are measured with the font in use, so the expected cuts do not depend on which
    // system font the host has. Room for the ellipsis alone gives an empty text, not "...".
    const Case cases[] = {
        {"a fitting name is kept", "Alpha beta", width("Alpha beta"), "Alpha beta"},
        {"a long name keeps what fits beside the ellipsis", "Alpha beta gamma", width("Alpha b") + ellipsis,
         "Alpha b..."},
        {"trailing blanks go", "Alpha beta gamma", width("Alpha ") + ellipsis, "Alpha..."},
        {"UTF-8 is cut between characters", "Ünïcode ñame", width("Ün") + ellipsis + 1, "Ün..."},
        {"narrower than the ellipsis", "Alpha beta", ellipsis, ""},
        {"narrower than one character", "Alpha", 1, ""},
        {"no width", "Alpha", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJString text(c.text);
        // Success is reported even where nothing fits and the text ends up empty.
        EXPECT_TRUE(browser->FitStringIntoWidth(text, c.width, font));
        EXPECT_EQ(std::string(text), c.fitted);
    }
    cKJString unchanged("Alpha beta");
    EXPECT_TRUE(browser->FitStringIntoWidth(unchanged, 1, nullptr));
    EXPECT_EQ(std::string(unchanged), "Alpha beta") << "without a font nothing is measured";
}

TEST_F(VXWinFileBrowserImages, TheBrowserOverTheTreeMatchesItsPicture) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    // The area is the browser's 396 by 236 pixels placed at 10, 10: its right edge is 10 + 396 and
    // its bottom 10 + 236.
    vx::testing::ExpectPicture(Frame({10, 10, 406, 246}), "filebrowser_tree");
}
