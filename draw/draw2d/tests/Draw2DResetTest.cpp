/*
 * Drives one cDraw2D object through device notifications and checks what it holds before, between
 * and after them. The fixture makes the object against the shared test device. The first test
 * calls its notification handler directly, comparing the packed texels before and after and then
 * reading a blit back from the back buffer. The second sends the same events along real wires
 * through the event system. The third swaps a recording graphic system into the framework to see
 * which wire the constructor asks for. The framework and device are shared between tests, so
 * whatever a test registers there it also takes out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXEventSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "testing/VXFakeDeviceEnum.h"

// The Draw2D object follows the current device: a device shutting down frees its device resources and
// page textures, a device set up makes them again and repacks every image from its backing store.
namespace draw2dtest {
namespace {

// Used both as the sender's attribute and as the target's attribute, so a wire joins the same id
// on both ends.
constexpr uint32_t kCurrentDeviceEvent = 0xCA7CCBBC;

// Image pixel (x, y): every pixel of a 300 × 10 image different, opaque.
uint32_t Pattern(uint32_t x, uint32_t y) {
    // Unique only while y is below 13 and x below 512: past that a channel spills into its
    // neighbour. Blue separates columns 256 apart, whose green is equal. For (299, 9), red is 180,
    // green is 299 - 256 = 43 and blue is 0x80, giving 0xFFB42B80.
    return 0xFF000000u | ((y * 20) << 16) | ((x & 0xFF) << 8) | ((x >> 8) * 0x80);
}

// Holds one reference to the object under test from SetUp to TearDown. A test that releases it
// early has to put another referenced object in its place.
class Draw2DResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        draw = new cDraw2D();
        draw->AddRef();
        // The constructor alone must have picked up the current device, as no event has been sent
        // yet.
        ASSERT_EQ(draw->Device(), static_cast<cIDevice*>(&SharedDevice()));
    }
    void TearDown() override {
        // Undoes the switch made in the middle of the first test, even when a failed assertion
        // leaves that test early.
        SetDrawsReachDevice(false);
        draw->Release();
    }

    // Calls the handler directly, so tests using this need neither an event service nor a wire.
    void Send(uint32_t kind) {
        draw->HandleNotification(kCurrentDeviceEvent, 0, cDeviceEvent(kind), nullptr);
    }

    // The texels of every tile slot of the image, in tile order.
    std::vector<std::vector<uint32_t>> TileTexels(uint32_t image) {
        std::vector<std::vector<uint32_t>> result;
        const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
        if (record == nullptr) {
            return result;
        }
        // Goes through the record's current page and slot for each tile, so results from before
        // and after a repack can be compared even if a tile has landed elsewhere. A texture that
        // yields no texels gives an empty entry, not a missing one.
        for (const cDraw2D::cTile& tile : record->tiles) {
            const auto& pages = draw->Pages(record->pageClass);
            int32_t pageWidth = 0;
            const std::vector<uint32_t> texels = ReadTexture(pages.textures[tile.page], &pageWidth);
            const auto& node = pages.pages[tile.page].Nodes()[tile.slot];
            std::vector<uint32_t> slot;
            // Right and bottom are exclusive, and rows are stepped by the page's width, not the
            // slot's.
            for (uint32_t y = node.top; y < node.bottom && !texels.empty(); ++y) {
                for (uint32_t x = node.left; x < node.right; ++x) {
                    slot.push_back(texels[static_cast<size_t>(y) * pageWidth + x]);
                }
            }
            result.push_back(slot);
        }
        return result;
    }

    cDraw2D* draw = nullptr;
};

TEST_F(Draw2DResetTest, ShuttingDownFreesTheDeviceResourcesAndSetUpRemakesThemWithTheImagesUnchanged) {
    const uint32_t width = 300;
    const uint32_t height = 10;
    const uint32_t image = draw->CreateImage(width, height, 32, 8);
    ASSERT_NE(image, cDraw2D::kNullImage);
    draw->DuplicateImageHandle(image);
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            pixels[y * width + x] = Pattern(x, y);
        }
    }
    // The row pitch is in bytes: 300 pixels of 4 bytes make 1200.
    draw->UpdateImage(image, pixels.data(),
                      cPixelFormatsManagerDX::Instance().PixelFormatARGB(32, 8, 8, 8, 8), width, height,
                      width * 4, cColorARGBPacked{});
    const std::vector<std::vector<uint32_t>> before = TileTexels(image);
    // The 300 pixel wide image is split over two tiles, so the repacking is tested on more than
    // one slot. The check for texels keeps the later comparisons from passing on two empty
    // results.
    ASSERT_EQ(before.size(), 2u);
    ASSERT_FALSE(before[0].empty());

    // Lost: nothing changes.
    Send(cDeviceEvent::kLost);
    EXPECT_EQ(draw->Device(), static_cast<cIDevice*>(&SharedDevice()));
    EXPECT_TRUE(draw->VertexArray()->IsInitialized());
    EXPECT_EQ(TileTexels(image), before);

    Send(cDeviceEvent::kAboutToShutdown);
    EXPECT_EQ(draw->Device(), nullptr);
    // The vertex array object itself stays, only uninitialised, so callers may still fetch the
    // pointer while there is no device.
    ASSERT_NE(draw->VertexArray(), nullptr);
    EXPECT_FALSE(draw->VertexArray()->IsInitialized());
    for (int32_t pageClass : {cDraw2D::kPageAlpha, cDraw2D::kPage16, cDraw2D::kPage32}) {
        for (const auto& texture : draw->Pages(pageClass).textures) {
            EXPECT_EQ(texture, nullptr) << pageClass;
        }
    }
    // The record and its backing store survive.
    const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->backingStore, nullptr);
    EXPECT_EQ(record->width, width);
    // Drawing without a device does nothing (and does not crash).
    draw->SetBlitMode(cDraw2D::kBlitOpaque, 1.0f);
    draw->Blit(0, 0, image);

    Send(cDeviceEvent::kCreatedOrReset);
    EXPECT_EQ(draw->Device(), static_cast<cIDevice*>(&SharedDevice()));
    EXPECT_TRUE(draw->VertexArray()->IsInitialized());
    // Set-up must also leave usable drawing state: one coordinate space on the stack and a clip
    // that lets something through.
    EXPECT_EQ(draw->CoordSpaceStackDepth(), 1);
    EXPECT_FALSE(draw->IsClipEmpty());
    const std::vector<std::vector<uint32_t>> after = TileTexels(image);
    EXPECT_EQ(after, before);

    // The remade program, declaration, arrays and states draw: an unscaled opaque blit through a draw
    // context on the back buffer shows every pixel of its source at its place.
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    // Registers the very object that went through the shutdown, so the blit below runs on remade
    // resources and not on those of a fresh engine.
    system->AddEngine(draw);
    ASSERT_TRUE(SharedDevice().Framework().AddSystemService(system));
    ASSERT_TRUE(system->Init());
    SetDrawsReachDevice(true);
    cKJAutoRefCount<cVXBuffer> source(new cVXBuffer());
    ASSERT_TRUE(source->Init(width, height, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    ASSERT_TRUE(source->Lock(cIVXBuffer::kLockWrite));
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            source->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), Pattern(x, y));
        }
    }
    source->Unlock(cIVXBuffer::kLockWrite);
    cKJAutoRefCount<cBackbufferAsVXBuffer> view(new cBackbufferAsVXBuffer());
    ASSERT_TRUE(view->InitForBackBuffer(SharedDevice().Backbuffer(0)));
    cKJAutoRefCount<cVXDrawContext> context(new cVXDrawContext());
    context->SetTarget(static_cast<cIVXBuffer*>(view));
    // If another engine took this target, the picture would prove nothing about the remade
    // resources.
    ASSERT_EQ(context->GetEngine(), static_cast<cIVXDrawContextEngine*>(draw));
    const int32_t left = 20;
    const int32_t top = 30;
    context->SetColor(0xFF000000);
    // The black ground covers the whole destination, which spans x 20 to 320 and y 30 to 40.
    context->Fill(cKJRect{0, 0, 400, 100});
    context->Blt(source, cKJRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)},
                 cKJRect{left, top, left + static_cast<int32_t>(width), top + static_cast<int32_t>(height)});
    // Has to come before the read-back, which looks at the finished pixels.
    context->Flush();
    const vx::testing::TestImage shot = SharedDevice().ReadBack();
    int mismatches = 0;
    // Both loops stop at ten mismatches, so a wholly wrong picture doesn't flood the log.
    for (uint32_t y = 0; y < height && mismatches < 10; ++y) {
        for (uint32_t x = 0; x < width && mismatches < 10; ++x) {
            const uint8_t* got = shot.At(left + static_cast<int32_t>(x), top + static_cast<int32_t>(y));
            // Only red, green and blue are compared; the pattern's alpha is masked off on the
            // other side.
            const uint32_t gotRGB = (uint32_t{got[0]} << 16) | (uint32_t{got[1]} << 8) | got[2];
            if (gotRGB != (Pattern(x, y) & 0xFFFFFF)) {
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << gotRGB << " for "
                              << (Pattern(x, y) & 0xFFFFFF);
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The context lets go of the back-buffer view before the draw system is shut down and removed.
    context->SetTarget(nullptr);
    system->Shutdown();
    SharedDevice().Framework().RemoveSystemService(system);
    // Pairs with the DuplicateImageHandle call at the start of the test.
    draw->ReleaseImageHandle(image);
}

// A behaviour object that sends the current-device event, as the graphic system does.
class DeviceEventSender final : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType,
                                                                        nVXEvent::cRefSingleThreaded> {};

TEST_F(Draw2DResetTest, TheCurrentDeviceEventArrivesAlongAWireAndTheTableNamesIt) {
    const nVXEvent::cAttributeInfo info = draw->AttributeInfo(kCurrentDeviceEvent);
    EXPECT_EQ(info.id, kCurrentDeviceEvent);
    EXPECT_EQ(info.eventTypeID, cDeviceEvent::kTypeID);
    EXPECT_EQ(info.flags, 4u);
    EXPECT_EQ(cDraw2D::CurrentDeviceEvent().flags, 8u);
    // The three are the current-device event and the two connection attributes checked next.
    EXPECT_EQ(draw->NumAttributes(), 3u);
    EXPECT_EQ(draw->AttributeInfo(nVXEvent::cIAbstractBehaviorType::kConnectionChangedID).flags, 4u);
    EXPECT_EQ(draw->AttributeInfo(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID).flags, 12u);
    void* out = nullptr;
    ASSERT_TRUE(draw->QueryInterface(nVXEvent::cIAbstractBehaviorType::kIID, &out));
    EXPECT_EQ(out, static_cast<nVXEvent::cIAbstractBehaviorType*>(draw));
    // Gives back the reference QueryInterface handed out; the fixture's own one remains.
    draw->Release();

    cKJAutoRefCount<cIVXSystemService> events(
        static_cast<cIVXSystemService*>(VXCOM_nVXEvent_CreatecEventSystemService()));
    ASSERT_TRUE(SharedDevice().Framework().AddSystemService(events));
    cKJAutoRefCount<DeviceEventSender> sender(new DeviceEventSender());
    ASSERT_NE(sender->ConnectionManager(), nullptr);
    sender->ConnectTarget(kCurrentDeviceEvent, draw, kCurrentDeviceEvent);
    ASSERT_TRUE(sender->HasOutputConnections());

    sender->SendNotification(kCurrentDeviceEvent, 0, cDeviceEvent(cDeviceEvent::kAboutToShutdown));
    EXPECT_EQ(draw->Device(), nullptr);
    // Another event on another attribute is left to the base.
    sender->ConnectTarget(0x2B5745F8, draw, 0x2B5745F8);
    // Carries an event that would bring the device back, so a device that stays null shows that
    // the attribute id is checked and not just the event.
    sender->SendNotification(0x2B5745F8, 0, cDeviceEvent(cDeviceEvent::kCreatedOrReset));
    EXPECT_EQ(draw->Device(), nullptr);
    sender->SendNotification(kCurrentDeviceEvent, 0, cDeviceEvent(cDeviceEvent::kCreatedOrReset));
    EXPECT_EQ(draw->Device(), static_cast<cIDevice*>(&SharedDevice()));
    EXPECT_TRUE(draw->VertexArray()->IsInitialized());

    // The Draw2D object's last Release cuts its wires: the sender has nobody left to send to.
    draw->Release();
    // TearDown releases whatever draw points to, so a new object replaces the one just released.
    // It has no wire from this sender.
    draw = new cDraw2D();
    draw->AddRef();
    EXPECT_FALSE(sender->HasOutputConnections());
    // With a wire left over, this would reach an object that is already gone.
    sender->SendNotification(kCurrentDeviceEvent, 0, cDeviceEvent(cDeviceEvent::kAboutToShutdown));
    SharedDevice().Framework().RemoveSystemService(events);
}

// A graphic system that records the wires made to it, standing in for the shared one.
class WiringGraphicSystem final : public vx::testing::FakeEnumGraphicSystem {
public:
    struct Wire {
        uint32_t attribute;
        nVXEvent::cIAbstractBehaviorType* target;
        uint32_t targetAttribute;
    };
    // Only records the request: no connection is made, so no event can arrive through this object.
    void ConnectTarget(uint32_t attribute, nVXEvent::cIAbstractBehaviorType* target,
                       uint32_t targetAttribute) override {
        wires.push_back({attribute, target, targetAttribute});
    }
    std::vector<Wire> wires;
};

TEST_F(Draw2DResetTest, AMadeObjectWiresItselfToTheGraphicSystemsCurrentDeviceEvent) {
    void* out = nullptr;
    ASSERT_TRUE(SharedDevice().Framework().GetSystemService(cIGraphicSystem::kServiceID,
                                                            cIVXSystemService::kIID, &out));
    auto* shared = static_cast<cIVXSystemService*>(out);
    // The shared service steps aside so that the constructor's look-up finds the recording one.
    // The reference from GetSystemService is held until the shared service is back in the
    // framework.
    SharedDevice().Framework().RemoveSystemService(shared);
    WiringGraphicSystem wiring;
    ASSERT_TRUE(SharedDevice().Framework().AddSystemService(&wiring));
    // The constructor does the look-up and the wiring, so the recording system needs to be
    // registered only around this call.
    cDraw2D* made = new cDraw2D();
    made->AddRef();
    // The framework is restored before the checks below, so a failing assertion can't leave later
    // tests with the recording system.
    SharedDevice().Framework().RemoveSystemService(&wiring);
    SharedDevice().Framework().AddSystemService(shared);
    shared->Release();

    // The fixture's own object was made before the swap and so doesn't show up here.
    ASSERT_EQ(wiring.wires.size(), 1u);
    EXPECT_EQ(wiring.wires[0].attribute, kCurrentDeviceEvent);
    EXPECT_EQ(wiring.wires[0].target, static_cast<nVXEvent::cIAbstractBehaviorType*>(made));
    EXPECT_EQ(wiring.wires[0].targetAttribute, kCurrentDeviceEvent);
    // The look-up's reference went again.
    EXPECT_EQ(wiring.cKJSystemService::RefCount(), 0u);
    // Made with an operational current device: the resources exist at once.
    EXPECT_EQ(made->Device(), static_cast<cIDevice*>(&SharedDevice()));
    made->Release();
}

} // namespace
} // namespace draw2dtest
