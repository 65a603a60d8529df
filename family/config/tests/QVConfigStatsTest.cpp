#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "QVConfigRealGraphicsSupport.h"
#include "family/config/QVConfigStats.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXGraphicsStandIns.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

// The summary and the memory estimate over a stand-in device: a back buffer of 800 x 600 at 32 bits, a
// display of 1024 x 768 and 256 MiB on the adapter unless a case says otherwise. The device helpers keep the
// first graphic system they find, so the table runs in a fresh copy of the program.
namespace {

using namespace nQVConfigRealGraphics;
using tKey = ibasic_string<char>;

constexpr uint32_t kMiB = 1u << 20;

// Looks the format up in the pixel format manager's shared instance, which hands out the pointer;
// the callers here do not release it.
nVXGraphic4::cIPixelFormat* Format(D3DFORMAT format) {
    return nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(format);
}

void SummarisesTheSettings() {
    vx::testing::FakeFrameWork framework;
    KJ::ResetServiceCaches();
    vx::testing::StandInGraphicSystem system;
    vx::testing::StandInDevice device;
    system.devices = {&device};
    system.current = 0;
    RG_REQUIRE(framework.AddSystemService(&system));

    // One property to store before the report. The three ways of storing let a case check that a
    // value of the wrong type is not converted: quality 3 stored as a string gives the same result
    // as no property.
    struct Property {
        const char* key;
        // Unsigned unless `flag`; `text` stores the value as a string instead.
        uint32_t value;
        bool flag;
        bool text;
    };
    // Without antialiasing the estimate is the display plus two back buffers: 1024 x 768 x 4 =
    // 3145728 and 2 x 800 x 600 x 4 = 3840000 make 6985728. With samples it is the display plus (2
    // x samples + 1) buffers: quality 1 has 2 samples, so 3145728 + 5 x 1920000 = 12745728. An odd
    // quality is rounded up to an even sample count, so 3 gives 4 and 100 stays 100. RT is this
    // estimate over the adapter memory, both in whole MiB and rounded down: 6985728 bytes are 6.66
    // MiB, printed as 6.
    const struct Case {
        const char* label;
        std::vector<Property> properties;
        std::string summary;
        uint32_t samples;
        uint64_t estimate;
        // Defaults for the back buffer, which a case overrides in this order. A 16-bit format
        // halves the display part too: 1024 x 768 x 2 + 2 x 800 x 600 x 2 = 3492864. With setUp
        // false the back buffer size plays no part, and the estimate is three display surfaces, 3
        // x 3145728 = 9437184.
        int32_t width = 800;
        int32_t height = 600;
        D3DFORMAT format = D3DFMT_X8R8G8B8;
        bool setUp = true;
    } cases[] = {
        {"quality 0",
         {{"antialiasingQuality", 0, false, false}},
         "AA:0,DR:0,RFL:n,FAD:n,WHsID,RT:6/256",
         0,
         6985728},
        {"no properties", {}, "AA:0,DR:0,RFL:n,FAD:n,WHsID,RT:6/256", 0, 6985728},
        {"quality 1",
         {{"antialiasingQuality", 1, false, false}},
         "AA:1,DR:0,RFL:n,FAD:n,WHsID,RT:12/256",
         2,
         12745728},
        {"quality 2",
         {{"antialiasingQuality", 2, false, false}},
         "AA:2,DR:0,RFL:n,FAD:n,WHsID,RT:12/256",
         2,
         12745728},
        {"quality 3",
         {{"antialiasingQuality", 3, false, false}},
         "AA:3,DR:0,RFL:n,FAD:n,WHsID,RT:19/256",
         4,
         20425728},
        {"quality 4",
         {{"antialiasingQuality", 4, false, false}},
         "AA:4,DR:0,RFL:n,FAD:n,WHsID,RT:19/256",
         4,
         20425728},
        {"quality 5",
         {{"antialiasingQuality", 5, false, false}},
         "AA:5,DR:0,RFL:n,FAD:n,WHsID,RT:26/256",
         6,
         28105728},
        {"a quality stored as text reads as the default",
         {{"antialiasingQuality", 3, false, true}},
         "AA:0,DR:0,RFL:n,FAD:n,WHsID,RT:6/256",
         0,
         6985728},
        {"dynamic render strategy 2 adds a double buffer",
         {{"dynamicRenderStrategy", 2, false, false}},
         "AA:0,DR:4,RFL:n,FAD:n,WHsID,RT:10/256",
         0,
         6985728 + 3840000},
        {"dynamic render strategy 1",
         {{"dynamicRenderStrategy", 1, false, false}},
         "AA:0,DR:2,RFL:n,FAD:n,WHsID,RT:6/256",
         0,
         6985728},
        {"reflections with an extra viewer",
         {{"reflectionWithExtraViewer", 1, true, false}},
         "AA:0,DR:0,RFL:y,FAD:n,WHsID,RT:10/256",
         0,
         6985728 + 3840000},
        {"water reflections",
         {{"nhoodWaterReflection", 1, true, false}},
         "AA:0,DR:0,RFL:y,FAD:n,WHsID,RT:10/256",
         0,
         6985728 + 3840000},
        {"both reflections count once",
         {{"reflectionWithExtraViewer", 1, true, false}, {"nhoodWaterReflection", 1, true, false}},
         "AA:0,DR:0,RFL:y,FAD:n,WHsID,RT:10/256",
         0,
         6985728 + 3840000},
        {"snapshots",
         {{"enableSnapshot", 1, true, false}},
         "AA:0,DR:0,RFL:n,FAD:y,WHsID,RT:10/256",
         0,
         6985728 + 3840000},
        {"a 16-bit back buffer",
         {},
         "AA:0,DR:0,RFL:n,FAD:n,WHsID,RT:3/256",
         0,
         3492864,
         800,
         600,
         D3DFMT_R5G6B5},
        {"no back buffer: the display mode at 4 bytes a pixel",
         {},
         "AA:0,DR:0,RFL:n,FAD:n,WHsID,RT:9/256",
         0,
         9437184,
         800,
         600,
         D3DFMT_X8R8G8B8,
         false},
        {"an estimate past 32 bits",
         {{"antialiasingQuality", 100, false, false}},
         "AA:100,DR:0,RFL:n,FAD:n,WHsID,RT:12867/256",
         100,
         13492027392ull,
         4096,
         4096},
    };
    for (const Case& c : cases) {
        const std::string label = c.label;
        // A new property manager per case keeps the properties of one case from reaching the next.
        cKJAutoRefCount<cVXPropertyManager> properties(new cVXPropertyManager());
        RG_REQUIRE(framework.AddSystemService(properties));
        for (const Property& property : c.properties) {
            if (property.text) {
                properties->SetValue(tKey(property.key), AnyString(std::to_string(property.value).c_str()));
            } else if (property.flag) {
                properties->SetValue(tKey(property.key), AnyBoolean(property.value != 0));
            } else {
                properties->SetValue(tKey(property.key), AnyUint32(property.value));
            }
        }
        vx::testing::StandInLockableSurface backbuffer(Format(c.format), c.width, c.height);
        device.backbuffer = &backbuffer;
        device.setUp = c.setUp;
        device.param = {};
        device.deviceEnum.intCaps[0] = 256 * kMiB;
        device.deviceEnum.currentMode = {1024, 768, 0.0f, 60, nullptr};

        cQVConfigStats stats;
        // The summary starts with other text to show that ReportSettings replaces the string
        // rather than appending to it.
        cKJString summary("left over");
        stats.ReportSettings(summary);
        CheckEqual(std::string(summary.ToChar()), c.summary, label + ": summary");
        CheckEqual(stats.SampleCount(), c.samples, label + ": samples");
        CheckEqual(stats.Multisampling(), c.samples != 0, label + ": multisampling");
        CheckEqual(stats.MemoryEstimate(), c.estimate, label + ": estimate");
        CheckEqual(stats.AdapterMemory(), uint64_t{256} * kMiB, label + ": adapter memory");
        CheckEqual(stats.ExtraViewCount(), 1, label + ": extra views");
        // The estimate's call answers the double-buffered back buffer.
        const uint64_t doubled = stats.GetMemoryUsage(true);
        CheckEqual(stats.EstimateMemoryUsage(), doubled, label + ": double buffer");
        CheckEqual(stats.GetMemoryUsage(false) * 2, doubled, label + ": single buffer");
        // The surface is local to this pass of the loop while the device lives on, so its pointer
        // is cleared before the surface is destroyed.
        device.backbuffer = nullptr;
        framework.RemoveSystemService(properties);
    }

    // The device letters, from the configuration flags and the two vertex-processing capabilities.
    cKJAutoRefCount<cVXPropertyManager> properties(new cVXPropertyManager());
    RG_REQUIRE(framework.AddSystemService(properties));
    vx::testing::StandInLockableSurface backbuffer(Format(D3DFMT_X8R8G8B8), 800, 600);
    device.backbuffer = &backbuffer;
    device.setUp = true;
    const nVXGraphic4::cDisplayMode fullscreen{1024, 768, 0.0f, 60, Format(D3DFMT_X8R8G8B8)};
    // Expected letters for each mix of inputs. The first is F with a full-screen display mode and
    // W without. Bits 0x10 and 0x40 together turn H into S and D into C. The middle letter is m
    // when bit 0x4 meets capability 0, even if capability 2 is present as well; h for capability 2
    // without that; s otherwise, so bit 0x4 alone changes nothing.
    const struct Letters {
        const char* label;
        bool fullscreen;
        uint32_t flags;
        bool capability0;
        bool capability2;
        const char* letters;
    } letters[] = {
        {"a plain window", false, 0, false, false, "WHsID"},
        {"full screen with every flag", true, 0x55, true, false, "FSmVC"},
        {"capability 2 alone", false, 0, false, true, "WHhID"},
        {"capability 0 with bit 4", false, 0x4, true, true, "WHmID"},
        {"bit 4 without either capability", false, 0x4, false, false, "WHsID"},
        {"bits 0x10 and 0x40", false, 0x50, false, false, "WSsIC"},
    };
    for (const Letters& c : letters) {
        // Clearing the parameters also removes the display mode of the row before, which is what
        // makes a row a window unless it sets the mode itself.
        device.param = {};
        device.param.configFlags = c.flags;
        if (c.fullscreen) {
            device.param.displayMode = fullscreen;
        }
        device.deviceEnum.boolCaps[0] = c.capability0;
        device.deviceEnum.boolCaps[2] = c.capability2;
        cQVConfigStats stats;
        cKJString summary;
        stats.ReportSettings(summary);
        CheckEqual(std::string(summary.ToChar()),
                   std::string("AA:0,DR:0,RFL:n,FAD:n,") + c.letters + ",RT:6/256", std::string(c.label));
    }
    // The device and the framework were declared before the surface and the properties and outlive
    // them, so both are taken out before the function ends.
    device.backbuffer = nullptr;
    framework.RemoveSystemService(properties);
    framework.RemoveSystemService(&system);
}

TEST(ConfigStats, SummaryAndEstimateOfTheSettings) {
    InFreshProgram(SummarisesTheSettings);
}

} // namespace
