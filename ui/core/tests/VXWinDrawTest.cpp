/*
 * Draws small trees of windows through the software draw contexts and checks single pixels of a
 * memory screen. A typical test builds windows with Fill, plots them with Frame and reads the
 * result with At, while FillWin counts its paints so that a redraw can be told from a mere
 * presenting of a private buffer. Fades depend on the shared clock value sNow, which a test sets
 * before it starts or advances a fade. The fixture registers its services before the draw system
 * starts and takes them away in the reverse order.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "testing/VXWinCtrlMgrStandIn.h"
#include "testing/VXFakeGraphicSystem.h"
#include "text/KJVariant.h"
#include "ui/core/VXFadeTmpWin.h"
#include "ui/core/tests/VXWinTestSupport.h"

using vx::uitest::RecordingWin;
using vx::uitest::WinTest;

namespace {

// A window that fills its area with its fill colour (opaque) and counts its paints.
class FillWin : public RecordingWin {
public:
    using RecordingWin::RecordingWin;
    // The fill colour carries no alpha, so it is made opaque here. The paint is counted even when
    // there is no context to draw into.
    bool VXPaint() override {
        ++mPaints;
        if (cIVXDrawContext* context = GetDrawContext()) {
            context->SetColor(0xFF000000 | GetFillColorRGB());
            context->Fill(GetAreaToDrawTo());
        }
        return true;
    }
    int mPaints = 0;
};

// The control factory as far as windows use it: the colour key of transparent private buffers.
class KeyCtrlMgr : public vx::testing::WinCtrlMgrStandIn {
public:
    using WinCtrlMgrStandIn::DefaultColor;
    // Other ids answer 0. The key itself stays 0 until SetUp has a screen buffer that can convert
    // the colour to its native form.
    uint32_t DefaultColor(uint32_t id) override { return id == cVXWin::kTransparentColorID ? mKey : 0; }
    uint32_t mKey = 0;
};

// Shared by the tests of the process, so SetUp puts it back to 0. FakeClock is a plain function
// and can't reach a fixture member.
uint32_t sNow = 0;
uint32_t FakeClock() {
    return sNow;
}

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kKey = 0xFF00FF;

// Windows drawn through the software draw contexts into a 64 x 48 screen buffer of the fake graphic system.
class VXWinDraw : public WinTest {
protected:
    // The draw system is initialised only after the services are registered. The cache reset
    // before that keeps a service found by an earlier test from being used here.
    VXWinDraw() {
        KJ::ResetServiceCaches();
        mFramework.AddSystemService(mGraphics);
        mFramework.AddSystemService(mDrawSystem);
        mFramework.AddSystemService(mControls);
        mDrawSystem->Init();
    }
    // The screen buffer is let go, both here and as the active buffer, while the draw system and
    // the graphic system are still registered. The base fixture, which owns mFramework, is
    // destroyed after this body.
    ~VXWinDraw() override {
        cVXWin::SetFadeClock(nullptr);
        mScreen = nullptr;
        mGraphics->SetActiveDrawBuffer(nullptr);
        mDrawSystem->Shutdown();
        mFramework.RemoveSystemService(mControls);
        mFramework.RemoveSystemService(mDrawSystem);
        mFramework.RemoveSystemService(mGraphics);
        KJ::ResetServiceCaches();
    }
    void SetUp() override {
        WinTest::SetUp();
        ASSERT_TRUE(mDrawSystem->CreatePrivateBuffer(mScreen.AsPPTypeParam(), 64, 48,
                                                     cVXBufferColorType::kColorTypeAny));
        mGraphics->SetActiveDrawBuffer(mScreen);
        // The same colour as kKey, in the screen's format, so a window filled with kKey produces
        // pixels that match the key.
        mControls->mKey = mScreen->ConvertRGBValueToNative(255, 0, 255);
        main->SetArea(0, 0, 64, 48);
        main->SetBufferToDrawToRecursive();
        cVXWin::SetFadeClock(FakeClock);
        sNow = 0;
    }

    // The area is relative to the parent, with right and bottom exclusive. Flags are set before
    // the window joins the tree, and tests rely on a kWinFlagPBuff window having its buffer when
    // this returns. The parent keeps the window too, so dropping the returned reference doesn't
    // remove it.
    cKJAutoRefCount<FillWin> Fill(uint32_t id, cKJRect area, uint32_t colour, cIVXWin* parent,
                                  uint32_t flags = 0) {
        cKJAutoRefCount<FillWin> window(new FillWin(mManager, id));
        window->SetFillColorRGB(colour);
        window->SetArea(area);
        window->SetFlag(flags, true);
        EXPECT_TRUE(parent->ChildAdd(window));
        return window;
    }
    // The screen pixel as 0x00RRGGBB.
    uint32_t At(int32_t x, int32_t y) {
        mScreen->Lock(cIVXBuffer::kLockReadPixels);
        const uint32_t pixel = mScreen->GetPixel(x, y);
        mScreen->Unlock(cIVXBuffer::kLockReadPixels);
        // The top byte is masked off, so expected values are written without alpha.
        return pixel & 0xFFFFFF;
    }
    // Compares channel by channel with a tolerance of 2, because blending rounds. 0x80007F and
    // 0x7F0080 are near, although as whole numbers they lie far apart. The casts to int keep a
    // negative difference from wrapping, and the top byte is ignored.
    static bool Near(uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
                return false;
            }
        }
        return true;
    }
    void Frame() { ASSERT_TRUE(mManager->Plot()); }

    // With 32-bit ARGB the raw pixel can be compared with the colour constants directly.
    cKJAutoRefCount<vx::testing::FakeGraphicSystem> mGraphics{
        new vx::testing::FakeGraphicSystem({cVXBufferColorType::kColorTypeARGB8888, 32})};
    cKJAutoRefCount<cVXDrawSystem> mDrawSystem{new cVXDrawSystem()};
    cKJAutoRefCount<KeyCtrlMgr> mControls{new KeyCtrlMgr()};
    cKJAutoRefCount<cIVXBuffer> mScreen;
};

} // namespace

TEST_F(VXWinDraw, OverlappingChildrenAndAGrandchildWithoutPrivateBuffers) {
    main->SetFillColorRGB(0);
    cKJAutoRefCount<FillWin> back = Fill(1, {4, 4, 30, 30}, kRed, main);
    cKJAutoRefCount<FillWin> front = Fill(2, {20, 20, 50, 40}, kGreen, main);
    cKJAutoRefCount<FillWin> grandchild = Fill(3, {2, 2, 8, 8}, kBlue, front);
    Frame();
    // Front starts at (20, 20) and the grandchild at (2, 2) inside it, so the grandchild covers 22
    // to 27 on the screen in both directions and (23, 23) is blue.
    EXPECT_EQ(At(5, 5), kRed);
    EXPECT_EQ(At(35, 35), kGreen);
    EXPECT_EQ(At(23, 23), kBlue);
    EXPECT_EQ(At(49, 39), kGreen);
    // Front's area ends at (50, 40), which is already outside; (49, 39) is its last pixel.
    EXPECT_EQ(At(50, 40), 0u);
    // The siblings overlap from 20 to 29. Raising back must cover front and also the grandchild,
    // which is stacked with its parent and not on its own.
    back->PullToFront();
    Frame();
    EXPECT_EQ(At(25, 25), kRed);
    EXPECT_EQ(At(23, 23), kRed);
}

TEST_F(VXWinDraw, APrivateBufferIsBlendedAndShadedWhenPresented) {
    cKJAutoRefCount<FillWin> back = Fill(1, {0, 0, 64, 48}, kBlue, main);
    cKJAutoRefCount<FillWin> buffered =
        Fill(2, {10, 10, 30, 30}, 0xFFFFFF, main,
             cIVXWin::kWinFlagPBuff | cIVXWin::kWinFlagAlphaBlend | cIVXWin::kWinFlagShade);
    buffered->SetShadeColor(cKJColor(0x80FF0000));
    ASSERT_NE(buffered->GetPrivateBuffer(), nullptr);
    cKJAutoRefCount<FillWin> inner = Fill(3, {0, 0, 5, 5}, kGreen, buffered);
    Frame();
    // White drawn into the buffer, presented modulated by 0x80FF0000 over blue: half red, half blue.
    EXPECT_PRED2(Near, At(20, 20), 0x80007F);
    // Inner has no buffer of its own and is drawn into its parent's, so the shade applies to it
    // too. Green times the red shade is black, and black at alpha 128 over blue leaves 255 * 127 /
    // 255 = 127.
    EXPECT_PRED2(Near, At(12, 12), 0x00007F);
    EXPECT_EQ(At(5, 5), kBlue);
}

TEST_F(VXWinDraw, ATransparentPrivateBufferShowsItsParentThroughTheKey) {
    cKJAutoRefCount<FillWin> back = Fill(1, {0, 0, 64, 48}, kRed, main);
    cKJAutoRefCount<FillWin> keyed =
        Fill(2, {10, 10, 40, 40}, kKey, main, cIVXWin::kWinFlagPBuff | cIVXWin::kWinFlagPBuffTrans);
    cKJAutoRefCount<FillWin> spot = Fill(3, {5, 5, 10, 10}, kGreen, keyed);
    Frame();
    // Keyed covers this point but holds only the key colour there, so back shows through. Spot
    // begins at 10 + 5 = 15, which makes (16, 16) green.
    EXPECT_EQ(At(12, 12), kRed);
    EXPECT_EQ(At(16, 16), kGreen);
    // With this flag the hit test also looks at the buffer. The local point (2, 2) holds the key
    // and is missed; (6, 6) holds the green of spot and is hit.
    keyed->SetFlag(cIVXWin::kWinFlagMouseTrans, true);
    EXPECT_TRUE(keyed->is_point_transparent(2, 2));
    EXPECT_FALSE(keyed->IsPointInWindowWindowCoordinates(2, 2));
    EXPECT_TRUE(keyed->IsPointInWindowWindowCoordinates(6, 6));
}

TEST_F(VXWinDraw, ADelayedPlotChildIsDrawnOverLaterSiblings) {
    cKJAutoRefCount<FillWin> parent = Fill(1, {4, 4, 44, 44}, 0x202020, main);
    cKJAutoRefCount<FillWin> delayed = Fill(2, {10, 10, 30, 30}, kRed, parent, cIVXWin::kWinFlagDelayedPlot);
    cKJAutoRefCount<FillWin> later = Fill(3, {0, 0, 40, 40}, kGreen, parent);
    Frame();
    // On the screen delayed covers 14 to 33 and later covers 4 to 43. Later was added last and
    // would hide this point if the order of the siblings alone decided.
    EXPECT_EQ(At(19, 19), kRed);
    EXPECT_EQ(At(8, 8), kGreen);
    EXPECT_EQ(At(40, 40), kGreen);
}

namespace {

class PlotFilter : public cKJUnknown, public cIVXWinMessageFilter {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    // Answering true takes the plot message away from the window, so it isn't painted.
    bool DoMessage(cIVXWin*, cVXMessage& message) override {
        return mStop && message.mType == cIVXWin::kWinMsgPlot;
    }
    bool mStop = false;
};

} // namespace

TEST_F(VXWinDraw, ABufferedWindowIsRedrawnOnlyWhenInvalidated) {
    cKJAutoRefCount<FillWin> buffered = Fill(1, {0, 0, 20, 20}, kRed, main, cIVXWin::kWinFlagPBuff);
    cKJAutoRefCount<PlotFilter> filter(new PlotFilter());
    buffered->AddMessageFilter(filter);
    Frame();
    // The second frame finds a valid buffer and presents it without painting, so the count stays
    // at 1.
    Frame();
    EXPECT_EQ(buffered->mPaints, 1);
    // The colour is changed after the invalidation and still shows, because the painting waits for
    // the next frame.
    buffered->InvalidateSelf();
    buffered->SetFillColorRGB(kGreen);
    Frame();
    EXPECT_EQ(buffered->mPaints, 2);
    EXPECT_EQ(At(5, 5), kGreen);
    // A plot filter that answers stops the drawing but not the presenting of the image already drawn.
    filter->mStop = true;
    buffered->InvalidateSelf();
    buffered->SetFillColorRGB(kBlue);
    // With the screen wiped to black, green at (5, 5) can only come from the window's buffer,
    // which still holds the image of the last paint.
    mScreen->Fill(0xFF000000, cKJRect{0, 0, 64, 48});
    Frame();
    EXPECT_EQ(buffered->mPaints, 2);
    EXPECT_EQ(At(5, 5), kGreen);
}

TEST_F(VXWinDraw, HidingAParentDropsTheBuffersBelowItAndShowingRebuildsThem) {
    cKJAutoRefCount<FillWin> parent = Fill(1, {0, 0, 40, 40}, kRed, main);
    cKJAutoRefCount<FillWin> child = Fill(2, {0, 0, 20, 20}, kGreen, parent, cIVXWin::kWinFlagPBuff);
    cKJAutoRefCount<FillWin> grandchild = Fill(3, {0, 0, 10, 10}, kBlue, child, cIVXWin::kWinFlagPBuff);
    ASSERT_NE(grandchild->GetPrivateBuffer(), nullptr);
    parent->HideWindow();
    EXPECT_EQ(child->GetPrivateBuffer(), nullptr);
    EXPECT_EQ(grandchild->GetPrivateBuffer(), nullptr);
    // Resized while it has no buffer; the one built on showing must take the size of that moment,
    // 12 by 6.
    grandchild->SetSize(12, 6);
    parent->ShowWindow();
    ASSERT_NE(grandchild->GetPrivateBuffer(), nullptr);
    EXPECT_EQ(grandchild->GetPrivateBuffer()->GetBufferArea(), (cKJRect{0, 0, 12, 6}));
    EXPECT_NE(child->GetPrivateBuffer(), nullptr);
    // A request for an empty size fails and also drops the buffer that was there.
    EXPECT_FALSE(child->create_private_buffer(0, 0));
    EXPECT_EQ(child->GetPrivateBuffer(), nullptr);
    // An oversized area asks for no buffer.
    EXPECT_FALSE(child->create_private_buffer(16385, 10));
    EXPECT_EQ(child->GetPrivateBuffer(), nullptr);
}

namespace {

// Answers 255, fully opaque, when the window has no buffer or the buffer has no shader.
uint8_t ShadeAlpha(cIVXWin* window) {
    cKJAutoRefCount<cIVXBufferShader> shader;
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    if (window->GetPrivateBuffer() != nullptr &&
        window->GetPrivateBuffer()->QueryInterface(cIVXBufferShader::kIID, shader.AsPPVoidParam())) {
        shader->GetShadeColor(red, green, blue, alpha);
    }
    return alpha;
}

// A finished fade reads as 0 and a fade-out as a negative number, so a missing parameter gets a
// value that no test here uses as a period.
int32_t Period(cIVXWin* window) {
    cKJAutoRefCount<cIVXVariant> value;
    return window->GetParam(cVXWin::kParamFadePeriod, value.AsPPTypeParam()) ? value->AsSint32() : -12345;
}

} // namespace

TEST_F(VXWinDraw, FadesFollowTheFadeClock) {
    struct Case {
        int32_t period;
        uint8_t startAlpha;
        uint32_t at;
        uint8_t alpha;
        bool ended;
    };
    // A positive period fades in and a negative one fades out. Halfway through 500, 255 * 250 /
    // 500 = 127.5 gives 127. Past the end the alpha stops at 255 or 0 and the period becomes 0.
    const Case cases[] = {{500, 0, 250, 127, false},
                          {500, 0, 600, 255, true},
                          {512, 0, 256, 127, false},
                          {-500, 255, 600, 0, true}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.period);
        cKJAutoRefCount<FillWin> window =
            Fill(1, {0, 0, 8, 8}, 0xFFFFFF, main, cIVXWin::kWinFlagPBuff | cIVXWin::kWinFlagFadeEffects);
        // The clock must be set before the fade state, since the fade counts from the time at
        // which it is set.
        sNow = 0;
        window->set_fade_state(entry.startAlpha, entry.period);
        sNow = entry.at;
        window->fade_advance();
        EXPECT_EQ(ShadeAlpha(window), entry.alpha);
        EXPECT_EQ(Period(window) == 0, entry.ended);
        mManager->DestroyWindow(window);
    }
}

TEST_F(VXWinDraw, ShowingFadesInAndHidingLeavesAFadeWindowThatGoesAfterItsFade) {
    cKJAutoRefCount<FillWin> black = Fill(9, {0, 0, 64, 48}, 0, main);
    cKJAutoRefCount<FillWin> window =
        Fill(1, {10, 10, 20, 20}, 0xFFFFFF, main,
             cIVXWin::kWinFlagPBuff | cIVXWin::kWinFlagFadeEffects | cIVXWin::kWinFlagAlphaBlend);
    // A fade-in starts on the change from hidden to shown, so the window is hidden first. The
    // periods are 500 in and 400 out.
    window->HideWindow();
    window->SetFadeEffectPeriod(500, 400);
    sNow = 0;
    window->ShowWindow();
    sNow = 250;
    Frame();
    EXPECT_EQ(ShadeAlpha(window), 127);
    EXPECT_PRED2(Near, At(15, 15), 0x7F7F7F);
    sNow = 600;
    Frame();
    EXPECT_EQ(Period(window), 0);

    window->HideWindow();
    // The window itself gives up its buffer at once. The fade-out is carried by a third child of
    // main, next to black and window.
    EXPECT_EQ(window->GetPrivateBuffer(), nullptr);
    ASSERT_EQ(main->GetChildCount(), 3u);
    cIVXWin* fader = nullptr;
    cVXWin::tChildList* list = static_cast<cVXWin*>(main)->lock_child_list_read();
    // The fade window was made by the hiding, so it is found by leaving out the two known
    // children. The list has to be unlocked again after the walk.
    for (cIVXWin* child : list->windows) {
        if (child != window && child != black) {
            fader = child;
        }
    }
    static_cast<cVXWin*>(main)->unlock_child_list_read(list);
    cKJAutoRefCount<cIVXVariant> mark;
    EXPECT_TRUE(fader->GetParam(cVXWin::kParamFadeWindow, mark.AsPPTypeParam()));
    EXPECT_TRUE(fader->GetFlag(cIVXWin::kWinFlagIgnoreMouse));
    EXPECT_EQ(Period(fader), -400);
    ASSERT_NE(fader, nullptr);
    mManager->OnTick(1);
    EXPECT_EQ(main->GetChildCount(), 3u);
    // The fade-out began at 600 and lasts 400, so at 1100 it is over and the fade window goes with
    // the next tick. At the tick before, no time had passed and it had to stay.
    sNow = 1100;
    Frame();
    mManager->OnTick(2);
    EXPECT_EQ(main->GetChildCount(), 2u);

    // Without a private buffer a window shows at once.
    cKJAutoRefCount<FillWin> plain = Fill(2, {0, 0, 4, 4}, kRed, main, cIVXWin::kWinFlagFadeEffects);
    plain->HideWindow();
    plain->ShowWindow();
    EXPECT_FALSE(plain->fade_in_progress());
    Frame();
    EXPECT_EQ(At(1, 1), kRed);
}

// A point is transparent when the alpha bits of its pixel are zero, whatever its colour bits hold.
// In ARGB4444 0x0FFF has alpha 0 and 0x1000 has alpha 1; in ARGB1555 the top bit alone decides.
TEST_F(VXWinDraw, TransparencyOfPointsByColourType) {
    struct Case {
        cVXBufferColorType::eColorType type;
        uint32_t pixel;
        bool transparent;
    };
    const Case cases[] = {
        {cVXBufferColorType::kColorTypeARGB8888, 0x00FFFFFF, true},
        {cVXBufferColorType::kColorTypeARGB8888, 0x01000000, false},
        {cVXBufferColorType::kColorTypeARGB4444, 0x0FFF, true},
        {cVXBufferColorType::kColorTypeARGB4444, 0x1000, false},
        {cVXBufferColorType::kColorTypeARGB1555, 0x7FFF, true},
        {cVXBufferColorType::kColorTypeARGB1555, 0x8000, false},
        {cVXBufferColorType::kColorTypeA8, 0, true},
        {cVXBufferColorType::kColorTypeA8, 1, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.type);
        cKJAutoRefCount<vx::testing::FakeGraphicSystem> graphics(
            new vx::testing::FakeGraphicSystem({entry.type, cVXBufferColorType::StandardDepth(entry.type)}));
        // The private buffer takes its colour type from the registered graphic system, so that is
        // swapped for each case and the cached service is forgotten.
        mFramework.RemoveSystemService(mGraphics);
        mFramework.AddSystemService(graphics);
        KJ::ResetServiceCaches();
        cKJAutoRefCount<FillWin> window(new FillWin(mManager, 1));
        window->SetArea(0, 0, 4, 4);
        window->SetFlag(cIVXWin::kWinFlagPremulAlpha, true);
        ASSERT_TRUE(window->create_private_buffer(4, 4));
        cIVXBuffer* buffer = window->GetPrivateBuffer();
        ASSERT_EQ(buffer->GetColorType().colorType, entry.type);
        ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels));
        // The stride is in bytes. One stride down and index 1 along is the point (1, 1) that is
        // queried below.
        uint8_t* row = static_cast<uint8_t*>(buffer->GetColorSurfaceBits()) + buffer->GetColorSurfaceStride();
        switch (buffer->GetBytesPerPixel()) {
        case 4:
            reinterpret_cast<uint32_t*>(row)[1] = entry.pixel;
            break;
        case 2:
            reinterpret_cast<uint16_t*>(row)[1] = static_cast<uint16_t>(entry.pixel);
            break;
        default:
            row[1] = static_cast<uint8_t>(entry.pixel);
            break;
        }
        buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels);
        EXPECT_EQ(window->is_point_transparent(1, 1), entry.transparent);
        // Without the flag the alpha isn't consulted, so even a pixel with zero alpha counts as
        // solid.
        window->SetFlag(cIVXWin::kWinFlagPremulAlpha, false);
        EXPECT_FALSE(window->is_point_transparent(1, 1));
        // The window and its buffer go before the graphic system they came from. The fixture's own
        // system is then put back, as its destructor expects to remove it.
        window = nullptr;
        mFramework.RemoveSystemService(graphics);
        mFramework.AddSystemService(mGraphics);
        KJ::ResetServiceCaches();
    }
}
