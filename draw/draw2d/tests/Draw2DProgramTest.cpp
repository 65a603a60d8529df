#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "text/VXAny.h"
#include "text/VXPropertySet.h"

// Filled rectangles drawn through a draw context on the device's back buffer reach the back buffer
// pixel for pixel as the software engine draws them into a memory buffer.
namespace draw2dtest {
namespace {

class Draw2DProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        draw = new cDraw2D();
        draw->AddRef();
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        system->AddEngine(draw);
        ASSERT_TRUE(SharedDevice().Framework().AddSystemService(system));
        ASSERT_TRUE(system->Init());
        SetDrawsReachDevice(true);
    }
    void TearDown() override {
        SetDrawsReachDevice(false);
        system->Shutdown();
        SharedDevice().Framework().RemoveSystemService(system);
        system = cKJAutoRefCount<cVXDrawSystem>();
        draw->Release();
    }

    cDraw2D* draw = nullptr;
    cKJAutoRefCount<cVXDrawSystem> system;
};

struct FillCase {
    cKJRect rect;
    uint32_t color;
};

TEST_F(Draw2DProgramTest, OpaqueFilledRectanglesOnTheBackBufferEqualTheSoftwareEngine) {
    const cKJSize size = SharedDevice().RenderTargetDimensions();
    ASSERT_GT(size.cx, 0);
    const uint32_t background = 0xFF000000 | 0x305070;
    const std::vector<FillCase> cases = {
        {{13, 7, 213, 107}, 0xFF2080C0},
        // Touching the target's right and bottom edges.
        {{size.cx - 40, size.cy - 25, size.cx, size.cy}, 0xFFE01040},
        // One pixel.
        {{400, 300, 401, 301}, 0xFFFFFFFF},
        // Overlapping the first.
        {{0, 50, 60, 51}, 0xFF00FF00},
    };

    cKJAutoRefCount<cBackbufferAsVXBuffer> view(new cBackbufferAsVXBuffer());
    ASSERT_TRUE(view->InitForBackBuffer(SharedDevice().Backbuffer(0)));
    cKJAutoRefCount<cVXDrawContext> hardware(new cVXDrawContext());
    hardware->SetTarget(static_cast<cIVXBuffer*>(view));
    ASSERT_EQ(hardware->GetEngine(), static_cast<cIVXDrawContextEngine*>(draw));

    cKJAutoRefCount<cVXBuffer> memory(new cVXBuffer());
    ASSERT_TRUE(memory->Init(static_cast<uint32_t>(size.cx), static_cast<uint32_t>(size.cy),
                             {cVXBufferColorType::kColorTypeARGB8888, 32}));
    cKJAutoRefCount<cVXDrawContext> software(new cVXDrawContext());
    software->SetTarget(memory);
    ASSERT_NE(software->GetEngine(), nullptr);
    ASSERT_NE(software->GetEngine(), static_cast<cIVXDrawContextEngine*>(draw));

    for (cVXDrawContext* context : {static_cast<cVXDrawContext*>(hardware), static_cast<cVXDrawContext*>(software)}) {
        context->SetColor(background);
        context->Fill(cKJRect{0, 0, size.cx, size.cy});
        for (const FillCase& c : cases) {
            context->SetColor(c.color);
            context->Fill(c.rect);
        }
        context->Flush();
    }

    const vx::testing::TestImage image = SharedDevice().ReadBack();
    ASSERT_EQ(image.width, size.cx);
    ASSERT_EQ(image.height, size.cy);
    ASSERT_TRUE(memory->Lock(cIVXBuffer::kLockReadPixels));
    int mismatches = 0;
    for (int32_t y = 0; y < size.cy && mismatches < 10; ++y) {
        for (int32_t x = 0; x < size.cx && mismatches < 10; ++x) {
            const uint32_t want = memory->GetPixel(x, y);
            const uint8_t* got = image.At(x, y);
            const uint32_t gotRGB = (uint32_t{got[0]} << 16) | (uint32_t{got[1]} << 8) | got[2];
            if (gotRGB != (want & 0xFFFFFF)) {
                ADD_FAILURE() << "at (" << x << ", " << y << "): back buffer " << std::hex << gotRGB
                              << ", software " << (want & 0xFFFFFF);
                ++mismatches;
            }
        }
    }
    memory->Unlock(cIVXBuffer::kLockReadPixels);
    EXPECT_EQ(mismatches, 0);

    hardware->SetTarget(nullptr);
    software->SetTarget(nullptr);
}

// The device property asks for the program in software vertex processing; the arrays follow the
// processing the program runs in. The test device does hardware vertex processing only, so the manager
// refuses the software program: without the property the program runs in hardware with arrays for
// hardware (1); with it there is no program and the arrays are made for software (2).
TEST(Draw2DProgram, ForcedSoftwareProcessingAsksForASoftwareProgramAndSoftwareArrays) {
    ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
    cIVXPropertySet* properties = SharedDevice().Enumeration().DevicePropertySet();
    ASSERT_NE(properties, nullptr);
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        properties->SetValue("draw2dForceSWVP", AnyBoolean(force));
        cKJAutoRefCount<cDraw2D> draw(new cDraw2D());
        ASSERT_NE(draw->VertexArray(), nullptr);
        EXPECT_EQ(draw->VertexArray()->CreateFlags(), force ? 2u : 1u);
        draw->SetDefaultStateForBrushInit();
        const auto& current = SharedDevice().State().Current();
        EXPECT_EQ(current.vertexShader != nullptr, !force);
        EXPECT_NE(current.declaration, nullptr);
        EXPECT_EQ(current.softwareVertexProcessing, 0u);
    }
    properties->SetValue("draw2dForceSWVP", AnyBoolean(false));
}

} // namespace
} // namespace draw2dtest
