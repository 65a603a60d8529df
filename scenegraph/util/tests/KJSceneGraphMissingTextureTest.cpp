/*
 * Checks the placeholder picture for a missing texture: a white surface with a blue cross, and
 * rows of the texture's name over it when a font can be found. The surfaces keep their pixels in
 * plain memory, so the tests read them back with PixelAt and tell the cross from the text with
 * OnCross. The painting takes no font argument, so a test that wants text must set up a
 * FontService first. Text is then either compared pixel by pixel with the picture from
 * DrawExpectedText, or only bounded by the lowest row that carries ink.
 */
#include "scenegraph/util/KJSceneGraphMissingTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/fonts/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "testing/VXFakeFrameWork.h"
#include "scenegraph/util/tests/KJSceneGraphTestFonts.h"
#include "testing/VXGraphicsStandIns.h"
#include "text/KJString.h"

namespace {

using nKJSceneGraphTest::FontService;
using nKJSceneGraph::CopyMissingTextureNameToSurface;
using vx::testing::StandInLockableSurface;

constexpr uint32_t kARGB8888 = 21;
constexpr uint32_t kRGB565 = 23;
// 32-bit colours with alpha in the top byte, then red, green and blue.
constexpr uint32_t kBlue8888 = 0xFF0000FF;
constexpr uint32_t kBlack8888 = 0xFF000000;
constexpr uint32_t kWhite8888 = 0xFFFFFFFF;
const char* const kMonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

nVXGraphic4::cIPixelFormat* Format(uint32_t id) {
    return nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(id);
}

// Rows are pitch bytes apart, which need not equal width times pixel size. A format that is not 16
// bits wide is read as four bytes, so use it only with 16 and 32-bit surfaces, and with x and y
// inside them. A 16-bit pixel comes back in the low half of the result, with white as 0xFFFF.
uint32_t PixelAt(const StandInLockableSurface& surface, int32_t x, int32_t y) {
    const uint8_t* row = surface.memory.data() + static_cast<size_t>(y) * surface.pitch;
    if (surface.format->BitsPerPixel() == 16) {
        uint16_t word;
        std::memcpy(&word, row + x * 2, sizeof word);
        return word;
    }
    uint32_t value;
    std::memcpy(&value, row + x * 4, sizeof value);
    return value;
}

// Both strokes start in the top corners and move one pixel sideways per row, so they cover only a
// square as high as the shorter side. At 12 by 5, row 4 has its cross pixels at x = 4 and x = 12 -
// 1 - 4 = 7. At 4 by 9, rows 4 to 8 have none.
bool OnCross(const StandInLockableSurface& surface, int32_t x, int32_t y) {
    return y < std::min(surface.mWidth, surface.mHeight) && (x == y || x == surface.mWidth - 1 - y);
}

// A font that the font system finds under the placeholder's family and whose measures the test sets.
class MeasuredFont : public cVXFont {
public:
    MeasuredFont(int32_t stringWidth, int32_t lineHeight)
        : mStringWidth(stringWidth), mLineHeight(lineHeight) {
        // A real font file is loaded so that there are glyphs to draw; only the name and the two
        // measures are replaced.
        SetFilePath(cKJString(kMonoPath));
        Init();
        SetSize(14);
    }
    void GetName(cIVXString& name) override { name.FromChar("Lucida Console"); }
    int32_t GetStringWidth(const void*, uint32_t) override { return mStringWidth; }
    int32_t GetLineHeight() override { return mLineHeight; }

private:
    int32_t mStringWidth;
    int32_t mLineHeight;
};

// A surface whose locks are refused.
class UnlockableSurface : public StandInLockableSurface {
public:
    using StandInLockableSurface::StandInLockableSurface;
    bool Lock(nVXGraphic4::cSurfaceLock&, int32_t, int32_t, int32_t, int32_t, bool) override { return false; }
};

TEST(CopyMissingTextureNameToSurface, PaintsWhiteWithABlueCrossWhenThereIsNoText) {
    struct Case {
        const char* name;
        uint32_t format;
        int32_t width;
        int32_t height;
        const char* text;
        bool fontService; // a font system without fonts
        uint32_t white;
        uint32_t blue;
    };
    const Case cases[] = {
        {"empty name", kARGB8888, 128, 128, "", false, kWhite8888, kBlue8888},
        {"no font system", kARGB8888, 128, 128, "abc", false, kWhite8888, kBlue8888},
        {"no font", kARGB8888, 128, 128, "abc", true, kWhite8888, kBlue8888},
        {"16 bits, wider than high", kRGB565, 12, 5, "", false, 0xFFFF, 0x001F},
        {"higher than wide", kARGB8888, 4, 9, "", false, kWhite8888, kBlue8888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so that the font service of one case is gone before the next
        // case starts.
        std::unique_ptr<FontService> fonts;
        if (c.fontService) {
            // The type of the empty list is spelled out because make_unique cannot deduce one from
            // bare braces.
            fonts = std::make_unique<FontService>(std::initializer_list<const char*>{});
        }
        StandInLockableSurface surface(Format(c.format), c.width, c.height);
        CopyMissingTextureNameToSurface(&surface, cKJString(c.text));
        // The painting goes through a lock, so zero here means that no lock is still held
        // afterwards.
        EXPECT_EQ(surface.Locks(), 0);
        // Mismatches are counted and checked once, since a check per pixel could report 128 * 128
        // = 16384 failures for one bad picture.
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                const uint32_t expected = OnCross(surface, x, y) ? c.blue : c.white;
                wrong += PixelAt(surface, x, y) != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(CopyMissingTextureNameToSurface, LeavesASurfaceThatCannotBeLockedUntouched) {
    UnlockableSurface surface(Format(kARGB8888), 8, 8);
    CopyMissingTextureNameToSurface(&surface, cKJString("abc"));
    // The memory starts as zeros, so zeros throughout mean that not even the white fill took
    // place.
    EXPECT_EQ(surface.memory, std::vector<uint8_t>(surface.memory.size(), 0));
    CopyMissingTextureNameToSurface(nullptr, cKJString("abc"));
}

// The placeholder's text, drawn piece by piece with the same font onto a white surface: each row starts
// with the name from its offset (two characters more than the row above), then whole copies, the colour
// switching before every copy and running on into the next row.
void DrawExpectedText(StandInLockableSurface& surface, cIVXFont* font, const std::string& name) {
    // Needs a name that is not empty and a font with a positive width and line height: these are
    // the divisor of the offset and the steps of the two loops.
    const int32_t width = surface.mWidth;
    const int32_t height = surface.mHeight;
    // Bytes of 0xFF make opaque white in the 32-bit format. The cross is left out here, so the
    // caller has to treat its pixels separately.
    std::fill(surface.memory.begin(), surface.memory.end(), uint8_t{0xFF});
    cKJAutoRefCount<nKJGraphic4::cSurfaceLockAsVXBuffer> buffer(
        new nKJGraphic4::cSurfaceLockAsVXBuffer(&surface));
    const int32_t fullWidth = font->GetStringWidth(name.data(), static_cast<uint32_t>(name.size()));
    uint32_t color = kBlack8888;
    size_t offset = 0;
    for (int32_t y = 0; y < height; y += font->GetLineHeight()) {
        const std::string head = name.substr(offset);
        const auto headLength = static_cast<uint32_t>(head.size());
        font->DrawTextLine(buffer, 0, y, head.data(), headLength, color, kDefaultFontColor, nullptr, nullptr);
        for (int32_t x = font->GetStringWidth(head.data(), headLength); x < width; x += fullWidth) {
            color = color == kBlack8888 ? kBlue8888 : kBlack8888;
            font->DrawTextLine(buffer, x, y, name.data(), static_cast<uint32_t>(name.size()), color,
                               kDefaultFontColor, nullptr, nullptr);
        }
        // For "abc" the offsets run 0, 2, (2 + 2) % 3 = 1 and back to 0, so the rows start with
        // "abc", "c" and "bc".
        offset = (offset + 2) % name.size();
    }
}

TEST(CopyMissingTextureNameToSurface, WritesRowsOfTheNameInTheConsoleFont) {
    // Two fonts, of which only the fixed-pitch one stands for the console font the placeholder asks for.
    FontService service({kSansPath, kMonoPath});
    service.fonts->AddSubstitution(cKJString("DejaVu Sans Mono"), cKJString("Lucida Console"));
    // The comparison holds only while this font has the same size as the placeholder's own text.
    cIVXFont* mono = service.fonts->FontAcquire(cKJString(kMonoPath), 14, 0, false);
    ASSERT_NE(mono, nullptr);

    for (const std::string name : {"abc", "Skin_Face01"}) {
        SCOPED_TRACE(name);
        StandInLockableSurface surface(Format(kARGB8888), 128, 128);
        CopyMissingTextureNameToSurface(&surface, cKJString(name.c_str()));
        EXPECT_EQ(surface.Locks(), 0);
        StandInLockableSurface expected(Format(kARGB8888), 128, 128);
        DrawExpectedText(expected, mono, name);

        int32_t wrong = 0;
        // Ink is counted in the expected picture: if neither picture had any text, they could
        // agree and prove nothing. Only pure black and pure blue count, not blended edges.
        int32_t blackInk = 0;
        int32_t blueInk = 0;
        for (int32_t y = 0; y < 128; ++y) {
            for (int32_t x = 0; x < 128; ++x) {
                const uint32_t want = PixelAt(expected, x, y);
                const uint32_t got = PixelAt(surface, x, y);
                blackInk += want == kBlack8888 ? 1 : 0;
                blueInk += want == kBlue8888 ? 1 : 0;
                if (OnCross(surface, x, y)) {
                    // Text drawn over the cross blends with blue instead of white.
                    wrong += want == kWhite8888 && got != kBlue8888 ? 1 : 0;
                } else {
                    wrong += got != want ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(blackInk, 100);
        EXPECT_GT(blueInk, 100);
    }
    mono->Release();
}

// A zero width gives no step to the next copy and a zero line height none to the next row, yet the
// painting has to end. The bound of 127 is the last row and so allows text anywhere; 20 leaves
// room for little more than one line at size 14.
TEST(CopyMissingTextureNameToSurface, StopsWhereTheFontGivesNoWidthOrNoLineHeight) {
    struct Case {
        const char* name;
        int32_t stringWidth;
        int32_t lineHeight;
        int32_t lastInkedRow; // at most
    };
    const Case cases[] = {
        {"no width", 0, 16, 127},
        {"no line height", 30, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontService service({});
        auto* font = new MeasuredFont(c.stringWidth, c.lineHeight);
        // The test's own reference, given back by Release below, keeps the font valid whatever the
        // font system does with its own.
        font->AddRef();
        ASSERT_TRUE(service.fonts->AddFont(font));

        StandInLockableSurface surface(Format(kARGB8888), 128, 128);
        CopyMissingTextureNameToSurface(&surface, cKJString("abc"));
        // Stays -1 if nothing but white and the cross is found, which fails the first check below.
        // Rows are scanned downwards, so the last assignment holds the lowest inked row.
        int32_t lastInked = -1;
        for (int32_t y = 0; y < 128; ++y) {
            for (int32_t x = 0; x < 128; ++x) {
                if (!OnCross(surface, x, y) && PixelAt(surface, x, y) != kWhite8888) {
                    lastInked = y;
                }
            }
        }
        EXPECT_GE(lastInked, 0); // the first row was drawn
        EXPECT_LE(lastInked, c.lastInkedRow);
        font->Release();
    }
}

} // namespace
