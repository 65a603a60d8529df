// The slot brush: its grid of slots, the steps of a slot through a test fragment, its texture borrowed from
// the UI controller's pool (through an application stand-in) and read back, and the device event.

#include "app/core/shared/JQBrush.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/core/tests/JQUIControllerStandIn.h"
#include "app/core/shared/JQRenderTargetPool.h"
#include "app/core/shared/tests/JQSharedTestSupport.h"
#include "draw/VXBuffer.h"
#include "event/tests/VXEventTestSupport.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "framework/VXApp.h"
#include "framework/VXFrameworkObject.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nJQSharedTest;
using nPendra::cIJQBrush;
using nPendra::cJQBrush;

// A fragment that walks through the states it is given, one per Tick, and counts what the brush calls.
class cTestFragment : public nPendra::cIFragmentObject {
public:
    // The list needs at least one state, because State reads the first entry before any Tick.
    explicit cTestFragment(std::vector<int32_t> states) : mStates(std::move(states)) {}
    void ShutdownScene() override {}
    void SetupScene() override {}
    bool UpdateAnim() override {
        ++animUpdates;
        return true;
    }
    // The last state repeats for good: {1, 2, 4} reads 1 before the first Tick, then 2, 4, 4 and
    // so on.
    void Tick(uint32_t) override {
        if (mAt + 1 < mStates.size()) {
            ++mAt;
        }
    }
    void SetParent(cIJQBrush* brush) override { mParent = brush; }
    cIJQBrush* Parent() const override { return mParent; }
    void SetupFragment(nQVMKRCore::cIQVKivoOutfitData*, int32_t, uint32_t) override {}
    void SetRect(const cKJRect& rect) override { mRect = rect; }
    void SetAnimFlag(bool on) override { mAnimFlag = on; }
    bool AnimFlag() const override { return mAnimFlag; }
    const cKJRect& SlotRect() const override { return mRect; }
    nPendra::cIScene* Scene() const override { return scene; }
    nQVMKRCore::cIQVKivoOutfitData* Outfit() const override { return nullptr; }
    int32_t State() const override { return mStates[mAt]; }
    void PostUpdate() override { ++postUpdates; }

    int animUpdates = 0;
    int postUpdates = 0;
    // Borrowed, and null unless a test sets it; a test that does must keep the scene alive while
    // the brush updates.
    nPendra::cIScene* scene = nullptr;

private:
    std::vector<int32_t> mStates;
    size_t mAt = 0;
    cIJQBrush* mParent = nullptr;
    cKJRect mRect{};
    bool mAnimFlag = false;
};

// A scene of one viewer and no scene node, for where the brush points the viewer.
class cViewerScene : public nPendra::cIScene {
public:
    // One view is created up front because the tests set and read the viewport of view 0.
    cViewerScene() : viewer(new nVXSceneGraph::cViewerRefNode()) { viewer->SetNumberOfViews(1); }
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The counts are constant because the scene lives on a test's stack, so no Release may destroy
    // it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool Init(const char*, const char*) override { return true; }
    bool InitCamera(const char*) override { return false; }
    nVXSceneGraph::cISceneNode* GetSceneNode() override { return nullptr; }
    nVXSceneGraph::cIViewerRefNode* GetViewerRef() override { return viewer; }
    const float* Viewport() const {
        return static_cast<const nVXSceneGraph::cIViewerRefNode*>(viewer.operator->())
            ->ViewDefinition(0)
            .viewport;
    }
    cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> viewer;
};

// The brush with slots a test fills.
class cTestBrush : public cJQBrush {
public:
    using cJQBrush::cJQBrush;
    // Hands the fragment to the brush and returns a borrowed pointer, taken before the move
    // empties the unique_ptr. It serves to read the counters and is good only as long as the brush
    // keeps the slot.
    cTestFragment* Add(std::vector<int32_t> states) {
        auto fragment = std::make_unique<cTestFragment>(std::move(states));
        cTestFragment* kept = fragment.get();
        AddSlot(std::move(fragment));
        return kept;
    }
};

// The rectangle goes in as well as out, so a test can see whether GetSlotRect replaced the
// caller's value or left it alone. By default it starts empty.
cKJRect Rect(cIJQBrush& brush, uint32_t slot, cKJRect start = {}) {
    brush.GetSlotRect(slot, &start);
    return start;
}

// The expected numbers fix the rounding. In 100 pixels with three columns and a gap of 2, cells
// are 31 wide and start 33 apart: slot 4 (column 1, row 1) spans 33 to 64 and slot 8 spans 66 to
// 97. In 106 pixels with four columns and no gap, cells are 26 wide and the 2 pixels left over are
// split, so slot 0 starts at 1 and slot 3 ends at 105.
TEST(JQBrushGrid, SlotsAreCellsOfTheGridUnlessTheyHaveTheirOwnRectangle) {
    struct Case {
        const char* name;
        float width, height;
        int32_t columns, rows, gap;
        uint32_t slot;
        cKJRect expected;
    };
    const std::vector<Case> cases = {
        {"one slot", 256, 256, 1, 1, 0, 0, {0, 0, 256, 256}},
        {"3 x 3 slot 4", 100, 100, 3, 3, 2, 4, {33, 33, 64, 64}},
        {"3 x 3 slot 8", 100, 100, 3, 3, 2, 8, {66, 66, 97, 97}},
        {"4 x 1 slot 0", 106, 10, 4, 1, 0, 0, {1, 0, 27, 10}},
        {"4 x 1 slot 3", 106, 10, 4, 1, 0, 3, {79, 0, 105, 10}},
        {"no columns count as one", 50, 20, 0, 0, 0, 0, {0, 0, 50, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush(new cTestBrush(c.width, c.height, c.columns, c.rows, c.gap, c.gap));
        const cKJRect rect = Rect(*brush, c.slot);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(100, 100, 3, 3, 2, 2));
    brush->Add({1});
    // This rectangle matches no grid cell, so reading it back proves that the slot's own value
    // wins over the grid.
    brush->SetSlotRect(0, cKJRect{5, 6, 20, 30});
    EXPECT_EQ(Rect(*brush, 0).right, 20);
    EXPECT_EQ(Rect(*brush, 0).top, 6);
    // Zero width and height make it empty. The 31 expected next is the right edge of grid cell 0,
    // which starts at 0 and is 31 wide.
    brush->SetSlotRect(0, cKJRect{7, 7, 7, 7});
    EXPECT_EQ(Rect(*brush, 0).right, 31) << "an empty rectangle falls back to the grid";
    // A slot past the end keeps what the caller passed unless it is empty, and reports state 0.
    EXPECT_EQ(Rect(*brush, 9, cKJRect{1, 2, 3, 4}).right, 3);
    EXPECT_EQ(brush->GetSlotState(9), cIJQBrush::kSlotEmpty);
    // Setting a rectangle past the end must not create slots, so the count stays at the one added
    // above.
    brush->SetSlotRect(9, cKJRect{1, 2, 3, 4});
    EXPECT_EQ(brush->SlotCount(), 1u);
}

TEST(JQBrushGrid, AttributesAndInterfaces) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 1, 1, 0, 0));
    const nVXEvent::cIAbstractBehaviorType* self = static_cast<cIJQBrush*>(brush.operator->());
    // The vectors are compared element by element, so the order of the ids is checked along with
    // their values.
    EXPECT_EQ(vx::testing::Elements(self->AttributeIDs()),
              (std::vector<uint32_t>{0x5B51E806, 0xCA7CCBBC, 0xE9DD42CF}));
    EXPECT_EQ(self->AttributeInfo(0xCA7CCBBC).flags, 4u);
    void* out = nullptr;
    ASSERT_TRUE(brush->QueryInterface(nVXGraphic4::cIBrush::kIID, &out));
    // Both sides are compared as plain addresses, so the expected pointer has to be converted to
    // the requested interface first. A successful query adds a reference, which the Release after
    // each check gives back; the smart pointer's own reference keeps the brush alive.
    EXPECT_EQ(out, brush->AsIBrush());
    brush->Release();
    ASSERT_TRUE(brush->QueryInterface(cIJQBrush::kIID, &out));
    EXPECT_EQ(out, static_cast<cIJQBrush*>(brush.operator->()));
    brush->Release();
}

// The UI controller as the brush reaches it: the real pool behind GetRenderTarget and PutRenderTarget.
class cPoolController : public cKJUnknown, public nPendra::testing::UIControllerStandInBase {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData*) override {}
    void UpdatePreviewKivo(int32_t, bool, bool) override {}
    void UpdateIndicators() override {}
    const cQVLID& GetCreatorId() override { return mId; }
    nPendra::tFragmentList GetBinFragments(const cVXPersistResourceKey&) override { return {}; }
    void ClearBinFragmentCache(const cVXPersistResourceKey&) override {}
    const cQVLID& GetMannequinTone() override { return mId; }
    // Counting the calls lets a test tell a target lent by the controller from one the brush made
    // itself.
    nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t width, uint32_t height) override {
        ++gets;
        return pool.GetRenderTarget(width, height);
    }
    void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) override { pool.PutRenderTarget(handle); }
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return nullptr; }
    void SetLookatTarget(uint32_t, uint32_t, uint32_t) override {}
    void SetLightingState(bool) override {}

    // It holds on to returned textures, so the fixture empties it before the texture manager shuts
    // down.
    nPendra::cJQRenderTargetPool pool;
    int gets = 0;

private:
    cQVLID mId;
};

// The application as the brush reaches it: its UI controller.
class cTestApp : public cVXApp, public nPendra::cIJQAppFW {
public:
    cTestApp() : cVXApp(0x0D2D0078, "JQBrushTest") {}
    // Answers for the application interface itself and leaves other ids, or a null out, to cVXApp.
    // No reference is added, as the counts below are constant.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == nPendra::cIJQAppFW::kIID) {
            *out = static_cast<nPendra::cIJQAppFW*>(this);
            return true;
        }
        return cVXApp::QueryInterface(iid, out);
    }
    // The fixture owns the application through a unique_ptr, so reference counting must not end
    // its life.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nPendra::cIJQUIController* GetUIController() override { return &controller; }
    cIQVConfigurationChangeManager* GetConfigurationChangeManager() override { return nullptr; }
    cPoolController controller;
};

class JQBrush : public ::testing::Test {
protected:
    // Sets up what a brush needs to get a texture: the material classes, the string pool, a
    // texture manager published in the manager cache, and last the application through which the
    // brush finds the UI controller.
    void SetUp() override {
        mProgram = Program();
        ASSERT_NE(mProgram, nullptr);
        nQVFaceTest::ChainMaterialClasses();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        mTextures = new nVXSceneGraph::cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
        mApp = std::make_unique<cTestApp>();
        cVXFramework::sSetApplication(mApp.get());
    }
    // Runs after the test body, whose local brushes are already destroyed and have given their
    // borrowed targets back, so the pool can release them here. That happens while the texture
    // manager is still working; the cache entry is then cleared before the manager shuts down, so
    // nobody finds a stopped manager there.
    void TearDown() override {
        if (mApp != nullptr) {
            mApp->controller.pool.ReleaseAll();
        }
        mProgram->Resume();
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mTextures = nullptr;
    }
    vx::testing::WindowProgram* mProgram = nullptr;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextures;
    std::unique_ptr<cTestApp> mApp;
};

TEST_F(JQBrush, TheTargetComesFromThePoolAndGoesBackToIt) {
    // Only the number is kept, outside the inner scope. Holding the handle itself could keep the
    // texture in use and disturb the pool counts.
    uint32_t first = 0;
    {
        cKJAutoRefCount<cTestBrush> one(new cTestBrush(256, 256, 1, 1, 0, 0));
        cKJAutoRefCount<cTestBrush> two(new cTestBrush(256, 256, 1, 1, 0, 0));
        ASSERT_TRUE(one->Init());
        ASSERT_TRUE(two->Init());
        EXPECT_EQ(mApp->controller.gets, 2);
        // Both brushes are alive at once, so the pool must not lend them the same texture.
        EXPECT_NE(one->TextureHandle().Handle(), two->TextureHandle().Handle());
        first = one->TextureHandle().Handle();
        // Dropping the only reference destroys the brush, which returns its target at once. The
        // second brush follows at the end of the scope, so the pool then holds the targets in the
        // order one, two.
        one = nullptr;
        EXPECT_EQ(mApp->controller.pool.PooledCount(), 1u);
    }
    EXPECT_EQ(mApp->controller.pool.PooledCount(), 2u);
    cKJAutoRefCount<cTestBrush> again(new cTestBrush(256, 256, 1, 1, 0, 0));
    ASSERT_TRUE(again->Init());
    EXPECT_EQ(again->TextureHandle().Handle(), first) << "returned first, lent first";
}

TEST_F(JQBrush, WithoutAControllerTheBrushMakesItsOwnTarget) {
    cVXFramework::sSetApplication(nullptr);
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 32, 1, 1, 0, 0));
    ASSERT_TRUE(brush->Init());
    EXPECT_FALSE(brush->TextureHandle().IsNullHandle());
    EXPECT_EQ(mApp->controller.gets, 0);
}

// Each update ticks the fragment before the state is read, so {1, 2, 4} is seen as 2, 4, 4. Two of
// the three updates end in state 4, and both counters of the first slot stop at 2. The second slot
// stays in state 0 and gets no PostUpdate.
TEST_F(JQBrush, ASlotRendersOnlyOnceItsFragmentIsReady) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(128, 128, 2, 1, 0, 0));
    cTestFragment* plain = brush->Add({1, 2, 4});
    cTestFragment* empty = brush->Add({0});
    EXPECT_EQ(plain->Parent(), static_cast<cIJQBrush*>(brush.operator->()));
    std::vector<int32_t> states;
    for (int i = 0; i < 3; ++i) {
        brush->UpdateSlot(0);
        brush->UpdateSlot(1);
        states.push_back(brush->GetSlotState(0));
    }
    EXPECT_EQ(states, (std::vector<int32_t>{2, 4, 4}));
    EXPECT_EQ(plain->animUpdates, 2);
    EXPECT_EQ(plain->postUpdates, 2) << "a ready slot without a scene still gets its PostUpdate";
    EXPECT_EQ(empty->postUpdates, 0);
    EXPECT_EQ(brush->GetSlotState(1), cIJQBrush::kSlotEmpty);
    // The brush owned the fragments, so neither borrowed pointer is read after this.
    brush->ClearSlots();
    EXPECT_EQ(brush->SlotCount(), 0u);
}

TEST_F(JQBrush, SlotRectanglesAreCutToTheTextureBeforeTheViewportIsFormed) {
    struct Case {
        const char* name;
        cKJRect rect;
        bool rendered;
        // Left, top, width and height as fractions of the texture; not compared when nothing is
        // rendered.
        float viewport[4];
    };
    // On a 64 x 64 texture {16, 0, 48, 32} gives 16/64 = 0.25, 0, 32/64 = 0.5 and 0.5. {-16, -16,
    // 32, 80} is first cut to {0, 0, 32, 64}, giving 0, 0, 0.5 and 1. The last two have no area
    // left after the cut, and they do not fall back to the grid either, which would have set the
    // viewport to the whole texture.
    const std::vector<Case> cases = {
        {"inside", {16, 0, 48, 32}, true, {0.25f, 0.0f, 0.5f, 0.5f}},
        {"partly outside", {-16, -16, 32, 80}, true, {0.0f, 0.0f, 0.5f, 1.0f}},
        {"inside out", {40, 40, 10, 10}, false, {}},
        {"wholly outside", {70, 0, 90, 20}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 1, 1, 0, 0));
        cViewerScene scene;
        // No case produces 0.125, so finding it afterwards means the brush left the viewport
        // alone.
        scene.viewer->SetViewportRect(0, 0.125f, 0.125f, 0.125f, 0.125f);
        cTestFragment* fragment = brush->Add({4});
        fragment->scene = &scene;
        brush->SetSlotRect(0, c.rect);
        // The first update initialises the brush and updates the slot, the second updates it again.
        brush->UpdateSlot(0);
        brush->UpdateSlot(0);
        // PostUpdate is due on both updates, even in the cases whose rectangle leaves nothing to
        // render.
        EXPECT_EQ(fragment->postUpdates, 2);
        const float* viewport = scene.Viewport();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(viewport[i], c.rendered ? c.viewport[i] : 0.125f) << i;
        }
    }
}

TEST_F(JQBrush, ADeviceEventOfKindOneDropsTheStateBlock) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 1, 1, 0, 0));
    cTestFragment* fragment = brush->Add({1, 4});
    ASSERT_TRUE(brush->Init());
    const uint32_t event = cJQBrush::cAttributes::CurrentDeviceEvent().id;
    // The kind that must change nothing is sent first, while the brush still has its state block
    // to lose.
    brush->HandleNotification(
        event, 0, nVXGraphic4::cDeviceEvent(nVXGraphic4::cDeviceEvent::kAfterCreatedOrReset), nullptr);
    EXPECT_TRUE(brush->DeviceResourcesInitializedOK()) << "only kind 1 drops it";
    brush->HandleNotification(event, 0, nVXGraphic4::cDeviceEvent(nVXGraphic4::cDeviceEvent::kCreatedOrReset),
                              nullptr);
    EXPECT_FALSE(brush->DeviceResourcesInitializedOK());
    EXPECT_EQ(brush->OnBrushSelected(nullptr, nullptr), nullptr);
    // The next update initialises again, then updates the slot.
    brush->UpdateSlot(0);
    EXPECT_TRUE(brush->DeviceResourcesInitializedOK());
    EXPECT_NE(brush->OnBrushSelected(nullptr, nullptr), nullptr);
    // Notifications do not tick the fragment, so this single update took it from state 1 to 4, and
    // the same update that restored the resources also finished the slot.
    EXPECT_EQ(fragment->postUpdates, 1);
}

TEST_F(JQBrush, ClearImageBeforeAnyTextureMakesOneOfThatColour) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(32, 32, 1, 1, 0, 0));
    // Init is not called on purpose: clearing alone has to provide the texture.
    brush->ClearImage(nVXGraphic4::cColorARGB{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(brush->ClearColor(), (nVXGraphic4::cColorARGB{1.0f, 0.0f, 0.0f, 1.0f}));
    ASSERT_FALSE(brush->TextureHandle().IsNullHandle());
    cKJAutoRefCount<cIVXBuffer> picture;
    brush->GetSlotBuffer(0, picture.AsPPTypeParam());
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Width(), 32u);
    ASSERT_EQ(picture->Height(), 32u);
    // The pixels are read only between Lock and Unlock, which take the same flag. The loop uses
    // EXPECT, which does not leave the function on a failure, so the Unlock is still reached.
    ASSERT_TRUE(picture->Lock(cIVXBuffer::kLockReadPixels));
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {16, 16}, {31, 31}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        // Red sits in the lowest byte, so full red reads as 0x0000FF; the mask leaves the top byte
        // out of the comparison.
        EXPECT_EQ(picture->GetPixel(x, y) & 0xFFFFFF, 0x0000FFu);
    }
    picture->Unlock(cIVXBuffer::kLockReadPixels);
}

// A cell of this 2 x 2 grid is only 32 x 32, yet each picture must come back at 64 x 64, the size
// of the whole texture. The brush is not initialised beforehand, so reading a slot has to work
// without it.
TEST_F(JQBrush, EverySlotOfAGridReadsBackAtTheTexturesSize) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 2, 2, 0, 0));
    for (uint32_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        cKJAutoRefCount<cIVXBuffer> picture;
        brush->GetSlotBuffer(slot, picture.AsPPTypeParam());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), 64u);
        EXPECT_EQ(picture->Height(), 64u);
    }
}

TEST_F(JQBrush, DrawsTheTextureOverTheShape) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(128, 64, 1, 1, 0, 0));
    ASSERT_TRUE(brush->Init());
    nVXNumerics::cVector2f points[3];
    points[0][0] = 0;
    points[0][1] = 0;
    points[1][0] = 64;
    points[1][1] = 32;
    points[2][0] = 0;
    points[2][1] = 64;
    RecordingDraw2D draw;
    // Two points make no triangle, so the call has to fail before any vertex space is reserved, as
    // the zero count shows.
    EXPECT_FALSE(brush->Draw(&draw, nVXGraphic4::cIBrush::kShapeFill, 2, points, nullptr));
    EXPECT_EQ(draw.reservations, 0);
    ASSERT_TRUE(brush->Draw(&draw, nVXGraphic4::cIBrush::kShapeFill, 3, points, nullptr));
    // The point (64, 32) on a 128 x 64 texture gives u = 64/128 and v = 32/64, both 0.5. The
    // unequal sides would expose a division by the wrong one: swapped, u would be 1 and v 0.25.
    EXPECT_FLOAT_EQ(draw.vertices[1].u, 0.5f);
    EXPECT_FLOAT_EQ(draw.vertices[1].v, 0.5f);
    EXPECT_EQ(draw.vertices[1].color, (nVXGraphic4::cColorARGBPacked{255, 255, 255, 255}));
    // Three points make a single triangle, the fan's first: 0, 1, 2.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2}));
}

} // namespace
