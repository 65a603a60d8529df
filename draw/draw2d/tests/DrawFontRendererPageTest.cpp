#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawFontRenderer.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXDraw2DCOMDirector.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "draw/fonts/VXFont.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "testing/VXScreenColorStandIn.h"
#include "text/KJString.h"

// Text drawn by the draw font renderer through a draw context on the device's back buffer (the glyphs come
// from its texture page) looks like the same text drawn into memory by the buffer renderer.
namespace draw2dtest {
namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class DrawFontRendererPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        // The renderer makes its buffer renderer and its page through the COM object.
        static const bool sChained = [] {
            void* probe = nullptr;
            if (!KJGetCOMDllDirector()->GetClassObject(cVXDrawFontRenderer::kBufferFontRendererCLSID,
                                                       cIVXFontRenderer::kIID, &probe)) {
                KJGetCOMDllDirector()->AddDirector(
                    static_cast<cKJCOMDllDirector*>(GetVXGraphic4Draw2DCOMDllDirector()));
            } else {
                static_cast<cIVXUnknown*>(probe)->Release();
            }
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(SharedDevice().Framework().COM().RealInit());
        draw = new cDraw2D();
        draw->AddRef();
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        system->AddEngine(draw);
        ASSERT_TRUE(SharedDevice().Framework().AddSystemService(system));
        ASSERT_TRUE(system->Init());
        SetDrawsReachDevice(true);
        ASSERT_TRUE(VXCOM()->GetClassObject(cVXDrawFontRenderer::kCLSID, cIVXFontRenderer::kIID,
                                            reinterpret_cast<void**>(&renderer)));
        size = SharedDevice().RenderTargetDimensions();
        view = cKJAutoRefCount<cBackbufferAsVXBuffer>(new cBackbufferAsVXBuffer());
        ASSERT_TRUE(view->InitForBackBuffer(SharedDevice().Backbuffer(0)));
        context = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
        face = cKJAutoRefCount<cVXDrawContextAsBuffer>(new cVXDrawContextAsBuffer());
        ASSERT_TRUE(face->Init(context, static_cast<cIVXBuffer*>(view)));
        context->SetTarget(static_cast<cIVXBuffer*>(view));
        ASSERT_EQ(context->GetEngine(), static_cast<cIVXDrawContextEngine*>(draw));
    }
    void TearDown() override {
        if (context) {
            context->SetTarget(nullptr);
        }
        face = cKJAutoRefCount<cVXDrawContextAsBuffer>();
        context = cKJAutoRefCount<cVXDrawContext>();
        view = cKJAutoRefCount<cBackbufferAsVXBuffer>();
        if (renderer != nullptr) {
            renderer->Release();
        }
        SetDrawsReachDevice(false);
        if (system) {
            system->Shutdown();
            SharedDevice().Framework().RemoveSystemService(system);
            system = cKJAutoRefCount<cVXDrawSystem>();
        }
        if (draw != nullptr) {
            draw->Release();
        }
    }
    cIVXUnknown* Target() { return static_cast<cIVXBuffer*>(static_cast<cVXDrawContextAsBuffer*>(face)); }
    cVXDrawFontRenderer* Renderer() { return static_cast<cVXDrawFontRenderer*>(renderer); }

    void ClearBackBuffer() {
        context->SetColor(0xFFFFFFFF);
        context->Fill(cKJRect{0, 0, size.cx, size.cy});
    }

    // Draws the lines on the back buffer through the draw renderer and into white memory through a
    // buffer renderer, and compares the two over the whole target (or, with `fullOnly`, where memory got
    // the foreground itself); the number of pixels compared that are not white.
    int DrawAndCompare(int32_t antialiasing, int32_t pixelSize, const std::vector<std::string>& lines,
                       uint32_t foreground, bool fullOnly = false) {
        cVXFont onPage;
        onPage.SetFilePath(cKJString(kDejaVuSans));
        onPage.SetSize(pixelSize);
        onPage.SetAntialiasing(antialiasing);
        onPage.SetRenderer(renderer);
        EXPECT_TRUE(onPage.Init());
        cVXFont inMemory;
        inMemory.SetFilePath(cKJString(kDejaVuSans));
        inMemory.SetSize(pixelSize);
        inMemory.SetAntialiasing(antialiasing);
        EXPECT_TRUE(inMemory.Init());

        cKJAutoRefCount<cVXBuffer> memory(new cVXBuffer());
        EXPECT_TRUE(memory->Init(uint32_t(size.cx), uint32_t(size.cy),
                                 cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
        memory->Fill(0xFFFFFFFF);
        ClearBackBuffer();
        int32_t y = 4;
        for (const std::string& line : lines) {
            EXPECT_TRUE(onPage.DrawTextLine(Target(), 6, y, line.data(), uint32_t(line.size()), foreground,
                                            0xFFFFFFFF, nullptr, nullptr));
            EXPECT_TRUE(inMemory.DrawTextLine(static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(memory)), 6, y,
                                              line.data(), uint32_t(line.size()), foreground, 0xFFFFFFFF,
                                              nullptr, nullptr));
            y += pixelSize + 6;
        }
        EXPECT_FALSE(Renderer()->IsSurfacePath());
        context->Flush();
        onPage.Shutdown();
        inMemory.Shutdown();

        const vx::testing::TestImage image = SharedDevice().ReadBack();
        EXPECT_EQ(image.width, size.cx);
        int mismatches = 0;
        int inked = 0;
        for (int32_t py = 0; py < size.cy && mismatches < 10; ++py) {
            for (int32_t px = 0; px < size.cx && mismatches < 10; ++px) {
                const uint32_t want = memory->GetPixel(px, py);
                const uint8_t* got = image.At(px, py);
                if (fullOnly && (want & 0xFFFFFF) != (foreground & 0xFFFFFF)) {
                    continue;
                }
                inked += (want & 0xFFFFFF) != 0xFFFFFF;
                for (int channel = 0; channel < 3; ++channel) {
                    const int w = int((want >> (16 - 8 * channel)) & 0xFF);
                    if (std::abs(int(got[channel]) - w) > 16) {
                        ADD_FAILURE() << "at (" << px << ", " << py << ") channel " << channel
                                      << ": back buffer " << int(got[channel]) << ", memory " << w;
                        ++mismatches;
                        break;
                    }
                }
            }
        }
        return inked;
    }

    // Palettes are built with the screen's colour conversions.
    vx::testing::ScreenColorStandIn screen{
        cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)};
    cDraw2D* draw = nullptr;
    cKJAutoRefCount<cVXDrawSystem> system;
    cIVXFontRenderer* renderer = nullptr;
    cKJSize size{};
    cKJAutoRefCount<cBackbufferAsVXBuffer> view;
    cKJAutoRefCount<cVXDrawContext> context;
    cKJAutoRefCount<cVXDrawContextAsBuffer> face;
};

TEST_F(DrawFontRendererPageTest, TextOnTheBackBufferMatchesTheMemoryPathInEachMode) {
    struct Case {
        const char* name;
        int32_t antialiasing;
        int32_t pixelSize;
    };
    const Case cases[] = {
        {"monochrome", cIVXFont::kAntialiasNone, 15},
        {"blend", cIVXFont::kAntialiasAgainstBackground, 15},
        {"blend, large", cIVXFont::kAntialiasAgainstBackground, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(DrawAndCompare(c.antialiasing, c.pixelSize, {"Ragged text, quickly.", "WAVY jig 0123"},
                                 0xFF103070),
                  100);
    }
}

// Palette text takes the palette's foreground (its last entry), not its first entry, the background: where
// memory got the foreground, so does the back buffer. (Partly covered pixels differ by design: the palette
// has 16 levels that lag the coverage, the page the coverage's top four bits.)
TEST_F(DrawFontRendererPageTest, PaletteTextIsDrawnInTheForeground) {
    EXPECT_GT(DrawAndCompare(cIVXFont::kAntialiasAgainstColor, 15, {"Ragged text, quickly.", "WAVY jig 0123"},
                             0xFF103070, true),
              100);
}

TEST_F(DrawFontRendererPageTest, MoreDistinctGlyphsThanAPageHoldsEmptyItOnceAndAllAreDrawn) {
    // At 48 pixels a 256 by 256 page holds some 50 glyph images; this text has 62 distinct characters.
    const uint32_t before = Renderer()->GetFlushCount();
    EXPECT_GT(DrawAndCompare(cIVXFont::kAntialiasAgainstBackground, 48,
                             {"ABCDEFGHIJKLMNOPQRS", "TUVWXYZabcdefghijklm", "nopqrstuvwxyz0123456789"},
                             0xFF000000),
              2000);
    // The first texture-path draw made the page; then it was emptied once.
    EXPECT_EQ(Renderer()->GetFlushCount(), before + 2);
}

} // namespace
} // namespace draw2dtest
