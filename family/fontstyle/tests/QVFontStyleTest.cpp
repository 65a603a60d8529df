/*
 * Feeds font-style lines to CreateFontStyleFromSpecification and reads the settings back from the
 * font it returns. The fixture registers a font system, a graphic system and a control factory
 * with a fake framework before each test, and Make turns one line into a held font. A test that
 * needs a service absent removes it and resets the service caches before calling Make. Shared
 * fonts keep their settings within a test, so lines that must not influence each other differ in
 * size or ask for "private".
 */
#include "family/fontstyle/QVFontStyle.h"

#include <gtest/gtest.h>

#include <string>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXFakeGraphicSystem.h"
#include "testing/VXWinCtrlMgrStandIn.h"
#include "text/KJString.h"

// Font-style lines on the real font system with Debian's DejaVu fonts, a graphic system whose
// screen is a 16-bit buffer (so that native colours differ from packed ones) and a control factory.
namespace {

const char* const kDejaVuFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
};

// The framework is declared first and so destroyed last, after the services that were registered
// with it.
class QVFontStyle : public ::testing::Test {
protected:
    void SetUp() override {
        // Services cached by an earlier test must be forgotten before the new ones are registered.
        KJ::ResetServiceCaches();
        mFonts->Init();
        // New fonts start colour-antialiased, so that "aa=none" shows.
        mFonts->SetDefaultFontAntialiasing(2);
        // A fatal failure in SetUp keeps the test body from running, and the message names the
        // font file that did not load.
        for (const char* path : kDejaVuFonts)
            ASSERT_TRUE(mFonts->AddFont(cKJString(path))) << path;
        ASSERT_TRUE(mScreen->Init(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16}));
        mGraphics->SetActiveDrawBuffer(mScreen);
        mFramework.AddSystemService(mFonts);
        mFramework.AddSystemService(mGraphics);
        mFramework.AddSystemService(mControls);
    }
    // Takes the services away in the reverse order of SetUp, then detaches the screen buffer and
    // shuts the font system down once nothing can look it up.
    void TearDown() override {
        mFramework.RemoveSystemService(mControls);
        mFramework.RemoveSystemService(mGraphics);
        mFramework.RemoveSystemService(mFonts);
        mGraphics->SetActiveDrawBuffer(nullptr);
        mFonts->Shutdown();
        KJ::ResetServiceCaches();
    }
    // The cache reset makes the next lookup ask the framework again, which no longer has the
    // factory.
    void RemoveControls() {
        mFramework.RemoveSystemService(mControls);
        KJ::ResetServiceCaches();
    }
    // The font the style line names, held; `id` keeps what the call wrote.
    cKJAutoRefCount<cIVXFont> Make(const std::string& styleLine, uint32_t& id) {
        // Writing through AsPPTypeParam takes over the reference the function returns, without
        // adding a second one.
        cKJAutoRefCount<cIVXFont> font;
        *font.AsPPTypeParam() = CreateFontStyleFromSpecification(cKJString(styleLine), &id);
        return font;
    }
    cKJAutoRefCount<cIVXFont> Make(const std::string& styleLine) {
        uint32_t id = 0;
        return Make(styleLine, id);
    }
    // Font colours are kept in the screen's native form, so expected values must pass through the
    // same conversion.
    uint32_t Native(uint8_t red, uint8_t green, uint8_t blue) {
        return mScreen->ConvertRGBValueToNative(red, green, blue);
    }

    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXFontSys> mFonts{new cVXFontSys()};
    cKJAutoRefCount<vx::testing::FakeGraphicSystem> mGraphics{new vx::testing::FakeGraphicSystem()};
    cKJAutoRefCount<vx::testing::WinCtrlMgrStandIn> mControls{new vx::testing::WinCtrlMgrStandIn()};
    cKJAutoRefCount<cVXBuffer> mScreen{new cVXBuffer()};
};

TEST_F(QVFontStyle, TheFourFieldsGiveSizeStyleColoursAndId) {
    uint32_t id = 0;
    cKJAutoRefCount<cIVXFont> font = Make(R"(DejaVu Sans,12,"bold|italic|color=255,0,0",1A2B3C4D)", id);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetSize(), 12u);
    // The mask keeps the five style bits tested here: bold 0x01, italic 0x02, underline 0x04,
    // strikethrough 0x08 and shadow 0x10. Bold with italic gives 0x03.
    EXPECT_EQ(font->GetStyle() & 0x1F, 0x03u);
    // Guards the next check: if native red were 0, a colour that was never set could pass for it.
    EXPECT_NE(Native(255, 0, 0), 0u);
    EXPECT_EQ(font->GetFontColor(), Native(255, 0, 0));
    EXPECT_EQ(font->GetFontBackgroundColor(), 0u);
    EXPECT_EQ(id, 0x1A2B3C4Du);

    // Blanks around fields and attributes go; an empty attribute is nothing.
    cKJAutoRefCount<cIVXFont> spaced = Make(R"(  DejaVu Sans , 11 , " italic | | bold " , 0x2A )", id);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->GetSize(), 11u);
    EXPECT_EQ(spaced->GetStyle() & 0x1F, 0x03u);
    EXPECT_EQ(id, 0x2Au);
}

TEST_F(QVFontStyle, AttributesOneAtATime) {
    struct Case {
        const char* attributes;
        uint32_t style;
        int32_t antialiasing; // -1: as a font without attributes has it
    };
    // Keys match in any case but values do not: "BOLD" sets 0x01, while "aa=NONE" leaves the
    // antialiasing as it was. "=bold" has an empty key and sets nothing.
    const Case cases[] = {
        {"BOLD", 0x01, -1},         {"Bold", 0x01, -1},      {"under", 0x04, -1},
        {"underline", 0x04, -1},    {"strike", 0x08, -1},    {"strikethrough", 0x08, -1},
        {"shadow", 0x10, -1},       {"=bold", 0x00, -1},     {"aa=NONE", 0x00, -1},
        {"aa=none", 0x00, 1},       {"aa=color", 0x00, 2},   {"aa=bg", 0x00, 3},
        {"aa=background", 0x00, 3}, {"unknown=1", 0x00, -1},
    };
    const int32_t plain = Make("DejaVu Sans,12,,1")->GetAntialiasing();
    ASSERT_EQ(plain, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Private fonts: a shared one would keep the settings of the case before.
        cKJAutoRefCount<cIVXFont> font =
            Make(std::string("DejaVu Sans,12,\"private|") + c.attributes + "\",1");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetStyle() & 0x1F, c.style);
        EXPECT_EQ(font->GetAntialiasing(), c.antialiasing < 0 ? plain : c.antialiasing);
    }
}

TEST_F(QVFontStyle, NumbersScalingSpacingAndTheTwelveAttributeLimit) {
    cKJAutoRefCount<cIVXFont> plain = Make("DejaVu Sans,12,,1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetFontColor(), Native(0, 0, 0));
    // This is the background of a font whose line gives no colour; `tuned` below shows what
    // changes once one is given.
    EXPECT_EQ(plain->GetFontBackgroundColor(), 0x08000000u);
    float x = 0;
    float y = 0;
    plain->GetScaling(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);

    // Size 13 makes this a different shared font from `plain`, so the scaling does not reach that
    // one.
    cKJAutoRefCount<cIVXFont> scaled = Make("DejaVu Sans,13,xscale=2,1");
    scaled->GetScaling(x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 1.0f);

    // The hexadecimal size 0x0E is 14. Character spacing comes back as the horizontal adjustment,
    // line spacing as the vertical one.
    cKJAutoRefCount<cIVXFont> tuned =
        Make(R"(DejaVu Sans,0x0E,"gamma=1.5|sharpness=0.25|charspacing=3|linespacing=-2|bgcolor=0,0,255",1)");
    EXPECT_EQ(tuned->GetSize(), 14u);
    EXPECT_FLOAT_EQ(tuned->GetAntialiasingGammaCorrection(), 1.5f);
    EXPECT_FLOAT_EQ(tuned->GetAntialiasingSharpness(), 0.25f);
    int32_t horizontal = 0;
    int32_t vertical = 0;
    tuned->GetSpacingAdjustment(horizontal, vertical);
    EXPECT_EQ(horizontal, 3);
    EXPECT_EQ(vertical, -2);
    // A colour not given is 0 once the other is.
    EXPECT_EQ(tuned->GetFontColor(), 0u);
    EXPECT_EQ(tuned->GetFontBackgroundColor(), Native(0, 0, 255));

    // Twelve attributes count; the thirteenth (bold) does not.
    const std::string eleven =
        "aa=none|aa=none|aa=none|aa=none|aa=none|aa=none|aa=none|aa=none|aa=none|aa=none|aa=none";
    // Eleven "aa=none" and "italic" make twelve, so "bold" is dropped and only 0x02 remains.
    // Without commas the field needs no quotes.
    EXPECT_EQ(Make("DejaVu Sans,15," + eleven + "|italic|bold,1")->GetStyle() & 0x1F, 0x02u);
}

TEST_F(QVFontStyle, SharedUnlessPrivate) {
    // The ids 1 and 2 differ, yet both lines give the same font: the id plays no part in sharing.
    cKJAutoRefCount<cIVXFont> first = Make("DejaVu Sans,16,bold,1");
    cKJAutoRefCount<cIVXFont> second = Make("DejaVu Sans,16,bold,2");
    cKJAutoRefCount<cIVXFont> own = Make("DejaVu Sans,16,bold|private,3");
    ASSERT_TRUE(first && second && own);
    EXPECT_EQ(static_cast<cIVXFont*>(first), static_cast<cIVXFont*>(second));
    EXPECT_NE(static_cast<cIVXFont*>(own), static_cast<cIVXFont*>(first));
}

TEST_F(QVFontStyle, WithoutTheControlFactoryNoSettingIsMade) {
    RemoveControls();
    cKJAutoRefCount<cIVXFont> font =
        Make(R"(DejaVu Sans,17,"aa=none|color=255,0,0|xscale=2|charspacing=4",1)");
    ASSERT_TRUE(font);
    // The default from SetUp is still there; "aa=none" would have given 1.
    EXPECT_EQ(font->GetAntialiasing(), 2);
    EXPECT_NE(font->GetFontColor(), Native(255, 0, 0));
    float x = 0;
    float y = 0;
    font->GetScaling(x, y);
    EXPECT_EQ(x, 1.0f);
    int32_t horizontal = 0;
    int32_t vertical = 0;
    font->GetSpacingAdjustment(horizontal, vertical);
    EXPECT_EQ(horizontal, 0);
}

TEST_F(QVFontStyle, WithoutTheFontSystemNothingIsMadeAndTheIdIsLeft) {
    mFramework.RemoveSystemService(mFonts);
    KJ::ResetServiceCaches();
    // 77 appears nowhere in the line, so finding it afterwards proves that nothing was written.
    uint32_t id = 77;
    EXPECT_FALSE(Make("DejaVu Sans,12,bold,1A2B3C4D", id));
    EXPECT_EQ(id, 77u);
    // Registered again so that TearDown can remove it as usual.
    mFramework.AddSystemService(mFonts);
}

} // namespace
