/*
 * Checks the strategy that keeps the last few text lines and paints them into a texture's top
 * level. A test sets up a font service first, since the number of lines kept depends on the font
 * found, then adds lines and compares the bytes from Painted with those from Expected. Expected
 * draws the same text straight through the font onto a second surface, so the comparison does not
 * depend on what the glyphs look like. The last tests cover interface queries and the texture
 * name.
 */
#include "scenegraph/util/KJSceneGraphTextOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/fonts/VXFont.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/util/tests/KJSceneGraphTestFonts.h"
#include "testing/VXGraphicsStandIns.h"

namespace {

using nKJSceneGraph::cTextureTextUpdateStrategy;
using nKJSceneGraphTest::FontService;
using nVXGraphic4::cColorARGBPacked;
using vx::testing::StandInLockableSurface;

constexpr uint32_t kARGB8888 = 21;
constexpr uint32_t kARGB4444 = 26;
const char* const kMonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr uint32_t kFontSize = 12;

nVXGraphic4::cIPixelFormat* Format(uint32_t id) {
    return nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(id);
}

// DejaVu Sans Mono under the billboards' family, its line height as the test sets it.
class DebugFont : public cVXFont {
public:
    explicit DebugFont(int32_t lineHeight) : mLineHeight(lineHeight) {
        SetFilePath(cKJString(kMonoPath));
        Init();
        SetSize(kFontSize);
    }
    void GetName(cIVXString& name) override { name.FromChar("DebugFont"); }
    // Overridden so that the capacity checks use a chosen number and not the metrics of the font
    // file.
    int32_t GetLineHeight() override { return mLineHeight; }

private:
    int32_t mLineHeight;
};

// A font system holding one DebugFont; the font the strategy acquires is that one.
struct DebugFontService {
    FontService service;
    DebugFont* font;

    explicit DebugFontService(int32_t lineHeight) : font(new DebugFont(lineHeight)) {
        // A reference of the test's own keeps the pointer valid for Expected, whatever the font
        // system does with its own. The service member is declared first, so it is ready before
        // the font is added.
        font->AddRef();
        EXPECT_TRUE(service.fonts->AddFont(font));
    }
    ~DebugFontService() { font->Release(); }
};

cKJAutoRefCount<cTextureTextUpdateStrategy> Strategy(uint32_t height) {
    cKJAutoRefCount<cTextureTextUpdateStrategy> strategy(new cTextureTextUpdateStrategy(height, kFontSize));
    return strategy;
}

// The surface the strategy should paint: cleared, then each text drawn by the font at its row.
std::vector<uint8_t> Expected(cIVXFont* font, uint32_t format, int32_t size,
                              const std::vector<std::pair<std::string, cColorARGBPacked>>& rows) {
    StandInLockableSurface surface(Format(format), size, size);
    cKJAutoRefCount<nKJGraphic4::cSurfaceLockAsVXBuffer> buffer(new nKJGraphic4::cSurfaceLockAsVXBuffer(&surface));
    cKJAutoRefCount<nVXGraphic4::cIPixelFormatARGB> argb;
    EXPECT_TRUE(surface.format->QueryInterface(nVXGraphic4::cIPixelFormatARGB::kIID, argb.AsPPVoidParam()));
    // Row i starts at i times this height, so three rows begin at 0, one step and two steps.
    const int32_t step = font->CharHeight(nullptr, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        font->DrawTextLine(buffer, 0, static_cast<int32_t>(i) * step, rows[i].first.data(),
                           static_cast<uint32_t>(rows[i].first.size()), argb->ConvertARGBToPixel(rows[i].second),
                           kDefaultFontColor, nullptr, nullptr);
    }
    // Dropping the buffer ends the lock on the surface, which has to happen before the memory is
    // read.
    buffer = nullptr;
    return surface.memory;
}

std::vector<uint8_t> Painted(cTextureTextUpdateStrategy* strategy, uint32_t format, int32_t size,
                             uint8_t fill = 0x5A) {
    StandInLockableSurface surface(Format(format), size, size);
    // Filled with a value other than zero, so that a byte the strategy fails to clear differs from
    // the expected picture.
    std::fill(surface.memory.begin(), surface.memory.end(), fill);
    strategy->UpdateTopMipSurface(&surface, 0, false);
    EXPECT_EQ(surface.Locks(), 0) << "the surface is unlocked again";
    return surface.memory;
}

TEST(TextOutputStrategy, TheRingHoldsTheLinesThatFitItsHeight) {
    struct Case {
        uint32_t height;
        int32_t lineHeight;
        uint32_t capacity;
    };
    // The capacity is the height divided by the line height, rounded down, but at least 1: 40 / 12
    // gives 3, 36 / 12 gives 3, and 11 / 12 gives 0 and is raised to 1. A line height of 0 cannot
    // be divided by and also gives 1.
    for (const Case& c : {Case{40, 12, 3}, Case{36, 12, 3}, Case{11, 12, 1}, Case{64, 16, 4}, Case{40, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.height) + " / " + std::to_string(c.lineHeight));
        DebugFontService fonts(c.lineHeight);
        EXPECT_EQ(Strategy(c.height)->Capacity(), c.capacity);
    }
    FontService empty;
    EXPECT_EQ(Strategy(40)->Capacity(), 1u) << "no font";
}

TEST(TextOutputStrategy, TheNewestLinesAreDrawnOldestFirstFromTheTop) {
    DebugFontService fonts(12);
    cKJAutoRefCount<cTextureTextUpdateStrategy> strategy = Strategy(40);
    const cColorARGBPacked yellow{255, 255, 0, 255};
    const cColorARGBPacked cyan{0, 255, 255, 255};
    for (const char* line : {"A", "B", "C"}) {
        strategy->AddTextLine(yellow, line);
    }
    // The ring holds 3 lines at height 40 and line height 12, so D pushes out A. B, C and D
    // remain, with B in the top row.
    strategy->AddTextLine(cyan, "D");
    const std::vector<uint8_t> painted = Painted(strategy, kARGB8888, 64);
    EXPECT_EQ(painted, Expected(fonts.font, kARGB8888, 64, {{"B", yellow}, {"C", yellow}, {"D", cyan}}));
    EXPECT_NE(painted, std::vector<uint8_t>(painted.size(), 0)) << "something is drawn";

    strategy->ClearTextLines();
    EXPECT_EQ(Painted(strategy, kARGB8888, 64), std::vector<uint8_t>(64 * 64 * 4, 0)) << "fully transparent";
    strategy->AddTextLine(yellow, "E");
    EXPECT_EQ(Painted(strategy, kARGB8888, 64), Expected(fonts.font, kARGB8888, 64, {{"E", yellow}}))
        << "after clearing the next line is at the top";
}

TEST(TextOutputStrategy, LinesAreDrawnOpaqueWhateverTheirAlpha) {
    DebugFontService fonts(12);
    cKJAutoRefCount<cTextureTextUpdateStrategy> strategy = Strategy(40);
    // cColorARGBPacked takes alpha last, so this is red with alpha 0. The expected picture uses
    // the same red with alpha 255.
    strategy->AddTextLine(cColorARGBPacked{255, 0, 0, 0}, "Walk");
    EXPECT_EQ(Painted(strategy, kARGB4444, 32),
              Expected(fonts.font, kARGB4444, 32, {{"Walk", cColorARGBPacked{255, 0, 0, 255}}}));
}

TEST(TextOutputStrategy, WithoutAFontTheSurfaceIsOnlyCleared) {
    // -1 stands for a service without a font, 0 for a font whose line height is 0. Both must leave
    // a capacity of 1 and draw nothing.
    for (int32_t lineHeight : {-1, 0}) {
        SCOPED_TRACE(lineHeight);
        // Just one of the two is created in each pass. They are declared before the strategy, so
        // the strategy is destroyed while its font service still exists.
        std::unique_ptr<DebugFontService> fonts;
        std::unique_ptr<FontService> empty;
        if (lineHeight < 0) {
            empty = std::make_unique<FontService>();
        } else {
            fonts = std::make_unique<DebugFontService>(lineHeight);
        }
        cKJAutoRefCount<cTextureTextUpdateStrategy> strategy = Strategy(40);
        strategy->AddTextLine(cColorARGBPacked{255, 255, 255, 255}, "first");
        strategy->AddTextLine(cColorARGBPacked{255, 255, 255, 255}, "second");
        EXPECT_EQ(strategy->Capacity(), 1u);
        EXPECT_EQ(Painted(strategy, kARGB8888, 16), std::vector<uint8_t>(16 * 16 * 4, 0));
    }
    cKJAutoRefCount<cTextureTextUpdateStrategy> strategy = Strategy(40);
    // A null surface must be accepted without a crash. No font service exists here either, as
    // those of the loop are gone.
    strategy->UpdateTopMipSurface(nullptr, 0, false);
}

TEST(TextOutputStrategy, AnswersItsOwnInterfaceAndTheBases) {
    FontService empty;
    cKJAutoRefCount<cTextureTextUpdateStrategy> strategy = Strategy(40);
    void* out = nullptr;
    ASSERT_TRUE(strategy->QueryInterface(cTextureTextUpdateStrategy::kIID, &out));
    EXPECT_EQ(out, static_cast<void*>(strategy.operator->()));
    // Each successful query added a reference, which is given back here; the failing query at the
    // end adds none.
    strategy->Release();
    EXPECT_TRUE(strategy->QueryInterface(1, &out));
    strategy->Release();
    EXPECT_FALSE(strategy->QueryInterface(0x12345678, &out));
}

TEST(TextOutputStrategy, TheTextureNameCarriesTheParentsWholeAddress) {
    const auto* low = reinterpret_cast<const nVXSceneGraph::cICompositionTreeNode*>(uintptr_t{0x10});
    // The two addresses differ only above the low 32 bits, so a name built from a shortened
    // address would come out the same for both. The first, 0x10, appears in the name as decimal
    // 16. Neither pointer is dereferenced.
    const auto* high = reinterpret_cast<const nVXSceneGraph::cICompositionTreeNode*>(uintptr_t{0x100000010});
    EXPECT_STREQ(nKJSceneGraph::TextOutputTextureName(low, "anims").Data(), "@@TextOutput_16_anims");
    EXPECT_STRNE(nKJSceneGraph::TextOutputTextureName(high, "anims").Data(),
                 nKJSceneGraph::TextOutputTextureName(low, "anims").Data());
}

} // namespace
