/*
 * Checks how a manager hands out rectangles on shared texture pages, looks them up and takes them
 * back. Evidence comes from three places: the returned ids, the manager's own page list, and
 * process-wide state such as registered texture names, cheat commands and the captured log. The
 * fixture makes and initializes a manager for each test with testing cheats off, then shuts it
 * down and checks that its first page is gone. Page textures are registered under RTTM_ plus the
 * page index, so a test that needs pages from another manager first makes sure that the fixture's
 * manager holds none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "d3demu/D3D9.h"
#include "draw/KJRect.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/cameras/QVRenderTargetTextureManagerDebugCheat.h"
#include "family/cameras/tests/QVCameraGraphicsHost.h"
#include "family/cameras/tests/QVRenderServicesTestSupport.h"
#include "family/config/QVCheatSystem.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "host/VXProcessLock.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "system/VXLogService.h"
#include "testing/VXWindowTestHost.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

// The render-target texture manager on a real device of the Direct3D emulation: the X server of
// xvfb-run, llvmpipe, a windowed 800 x 600 device, the scene graph's real texture manager, and the real
// cheat system with the property manager and a log service that keeps every record.
namespace {

using nVXNumerics::cVector2f;
using tID = cQVRenderTargetRectID;

using nQVCameraGraphicsTest::GraphicsHost;
using nQVCameraGraphicsTest::Host;
using nQVCameraGraphicsTest::kBackbufferHeight;
using nQVCameraGraphicsTest::kBackbufferWidth;
using nQVRenderServicesTest::cSceneGraphClassesDirector;
using nQVRenderServicesTest::cTexturesSystem;

// Asks the process-wide texture manager instead of the manager under test, so a page's texture can
// still be looked for after its manager has been shut down or destroyed.
bool Registered(const char* name) {
    return nVXSceneGraph::cTextureManager::Instance()->HasRegisteredTextureByName(name);
}

// Gives each test an initialized manager without pages. A test may shut it down, replace it or set
// it to null, and teardown copes with all three.
class QVRenderTargetTextureManager : public ::testing::Test {
protected:
    // The order matters: the framework must be in place before the manager is made, and the cheat
    // property must be set before Init, which reads it to decide whether to register its console
    // command.
    void SetUp() override {
        // A fatal failure here skips the test body, but googletest still runs TearDown, which
        // therefore has to accept a null manager.
        ASSERT_TRUE(Host().ready) << "no display or device: run the tests under xvfb-run";
        KJSetFramework(Host().framework);
        KJ::ResetServiceCaches();
        SetTestingCheats(false);
        mManager = Make();
        ASSERT_NE(mManager, nullptr);
        ASSERT_TRUE(mManager->Init());
        // Cleared last, so records written while the manager was set up do not mix with what a
        // test compares.
        Host().capture->mText.clear();
    }
    void TearDown() override {
        if (mManager != nullptr) {
            // The result is not checked, because a test may have shut the manager down already and
            // a second Shutdown returns false.
            mManager->Shutdown();
            mManager = nullptr;
        }
        // Pages are numbered from 0, so the first page of whichever manager made one bears this
        // name. Looking for it also catches a page left by a second manager that the test made
        // itself.
        EXPECT_FALSE(Registered("RTTM_0")) << "a page outlived its manager";
        SetTestingCheats(false);
        KJ::ResetServiceCaches();
    }

    // A new manager made by class id.
    static cKJAutoRefCount<cQVRenderTargetTextureManager> Make() {
        cKJAutoRefCount<cQVRenderTargetTextureManager> manager;
        void* out = nullptr;
        // The class id is written as a number, so a class registered under a different id yields
        // null here and SetUp fails.
        if (VXCOM()->GetClassObject(0xED0E4590, cIQVRenderTargetTextureManager::kIID, &out)) {
            // The void pointer was filled in as the interface, so it must go back through that
            // same type before the downcast. Casting it straight to the class could give a wrong
            // address.
            manager = static_cast<cQVRenderTargetTextureManager*>(
                static_cast<cIQVRenderTargetTextureManager*>(out));
            // The holder has taken its own reference, so the one that came with the created object
            // is given back. Without this the count would stay one too high and dropping the
            // holder would not destroy the manager.
            static_cast<cIQVRenderTargetTextureManager*>(out)->Release();
        }
        return manager;
    }
    // The property belongs to the shared host and outlives the test, which is why TearDown
    // switches it off again. A change affects managers initialized later, not one that is already
    // running.
    static void SetTestingCheats(bool enabled) {
        Host().properties->SetValue(ibasic_string<char>("testingCheatsEnabled"), AnyBoolean(enabled));
    }
    // Reads through mManager, so it must not be called once a test has set that to null. After
    // Shutdown it still works and gives an empty list.
    const std::vector<cQVRenderTargetTextureManager::cPageInfo>& Pages() const { return mManager->Pages(); }

    cKJAutoRefCount<cQVRenderTargetTextureManager> mManager;
};

TEST_F(QVRenderTargetTextureManager, AnswersItsInterfaceIdsAndAcceptsNoMessage) {
    // Both ids must lead to the same interface pointer. It is compared after a cast because the
    // class has more than one interface base, each with its own address.
    for (uint32_t iid : {1u, 0xED0E458Au}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(mManager->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIQVRenderTargetTextureManager*>(mManager.operator->()));
        // Balances the reference that the successful query added.
        static_cast<cIQVRenderTargetTextureManager*>(out)->Release();
    }
    cKJAutoRefCount<cIVXMessageTarget2> target;
    ASSERT_TRUE(mManager->QueryInterface(0x452294AA, target.AsPPVoidParam()));
    EXPECT_EQ(target.operator->(), static_cast<cIVXMessageTarget2*>(mManager.operator->()));
    EXPECT_FALSE(target->DoMessage(nullptr));
    void* out = nullptr;
    EXPECT_FALSE(mManager->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(QVRenderTargetTextureManager, TheFirstKindZeroRequestMakesPageZeroAndAKindTwoRequestShares) {
    const tID first = mManager->AllocateRect(100, 100, 0);
    EXPECT_EQ(first.page, 0);
    EXPECT_GE(first.rect, 0);
    ASSERT_EQ(Pages().size(), 1u);
    EXPECT_TRUE(Registered("RTTM_0"));
    // A lower bound, since the page records the size the device settled on, which may exceed the
    // minimum of 512.
    EXPECT_GE(Pages()[0].width, 512);
    EXPECT_GE(Pages()[0].height, 512);
    EXPECT_EQ(Pages()[0].kind, 0);
    EXPECT_EQ(Pages()[0].allocations, 1);
    const uint32_t handle = mManager->RectTextureHandle(first);
    ASSERT_NE(handle, 0xFFFFFFFFu);
    nVXSceneGraph::cITexture* texture = nVXSceneGraph::cTextureManager::Instance()->TextureFromHandle(handle);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->DeviceEnumType(), nVXSceneGraph::kEnumRenderTargetTexture);
    // The texture manager pools names folded to lower case.
    EXPECT_STRCASEEQ(nVXSceneGraph::cTextureManager::Instance()->TextureInfoFromHandle(handle).name,
                     "RTTM_0");

    // A kind-0 page accepts kind 2, and 16 x 16 fits beside the first rectangle. The request
    // therefore gets a new rectangle on the same page and shares its texture handle.
    const tID second = mManager->AllocateRect(16, 16, 2);
    EXPECT_EQ(second.page, 0);
    EXPECT_NE(second.rect, first.rect);
    EXPECT_EQ(Pages().size(), 1u);
    EXPECT_EQ(Pages()[0].allocations, 2);
    EXPECT_EQ(mManager->RectTextureHandle(second), handle);
}

TEST_F(QVRenderTargetTextureManager, APageOfAnotherKindDoesNotServeTheRequest) {
    // The page number is the position in creation order: kind 3 makes page 0, which refuses kind
    // 0, so the next request makes page 1.
    EXPECT_EQ(mManager->AllocateRect(32, 32, 3).page, 0);
    EXPECT_EQ(mManager->AllocateRect(32, 32, 0).page, 1);
    ASSERT_EQ(Pages().size(), 2u);
    EXPECT_EQ(Pages()[0].kind, 3);
    EXPECT_EQ(Pages()[1].kind, 0);
    EXPECT_TRUE(Registered("RTTM_1"));
    // Kinds 1 and 2 go to the kind-0 page, kinds 4 and 5 to pages of their own.
    EXPECT_EQ(mManager->AllocateRect(32, 32, 1).page, 1);
    EXPECT_EQ(mManager->AllocateRect(32, 32, 2).page, 1);
    EXPECT_EQ(mManager->AllocateRect(32, 32, 4).page, 2);
    EXPECT_EQ(mManager->AllocateRect(32, 32, 5).page, 3);
    // The second kind-5 request finds page 3 with room left, which gives the two allocations
    // checked at the end.
    EXPECT_EQ(mManager->AllocateRect(32, 32, 5).page, 3);
    EXPECT_EQ(mManager->AllocateRect(32, 32, 6).page, 4);
    ASSERT_EQ(Pages().size(), 5u);
    EXPECT_EQ(Pages()[3].allocations, 2);
}

// Every kind gets a page of its own on the emulation, with a depth-stencil surface. A kind-2 page serves no
// kind-0 request, whose page then serves kind 1.
TEST_F(QVRenderTargetTextureManager, EveryKindMakesAPageOfItsOwn) {
    // The fixture's manager has no pages yet, so each manager made here can use the name RTTM_0.
    // It is shut down before the next round to free that name.
    for (int32_t kind : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(kind);
        cKJAutoRefCount<cQVRenderTargetTextureManager> manager = Make();
        ASSERT_TRUE(manager->Init());
        Host().capture->mText.clear();
        EXPECT_EQ(manager->AllocateRect(100, 100, kind).page, 0) << Host().capture->mText;
        ASSERT_EQ(manager->Pages().size(), 1u);
        EXPECT_EQ(manager->Pages()[0].kind, kind);
        EXPECT_EQ(Host().capture->mText.find("Cannot make a page"), std::string::npos)
            << Host().capture->mText;
        auto* target = dynamic_cast<nVXSceneGraph::cRenderTargetTexture*>(
            nVXSceneGraph::cTextureManager::Instance()->TextureFromHandle(
                manager->Pages()[0].texture.Handle()));
        ASSERT_NE(target, nullptr);
        ASSERT_NE(target->DepthStencilSurface(), nullptr);
        // Render-target textures come in the formats a depth-stencil format matches: with four or eight
        // bits of alpha, kinds 1 and 2 get 32-bit ones.
        if (kind <= 3 || kind == 5) {
            EXPECT_EQ(target->DeviceTexture(0)->Format()->FormatID(), D3DFMT_A8R8G8B8);
        }
        EXPECT_TRUE(manager->Shutdown());
    }
    const struct {
        int32_t kind;
        int32_t page;
    } requests[] = {{2, 0}, {0, 1}, {1, 1}, {5, 2}};
    // The order decides the page numbers: kind 2 makes page 0, kind 0 is refused there and makes
    // page 1, kind 1 is refused by page 0 but taken by page 1, and kind 5 makes page 2.
    for (const auto& request : requests) {
        SCOPED_TRACE(request.kind);
        EXPECT_EQ(mManager->AllocateRect(64, 64, request.kind).page, request.page);
    }
    ASSERT_EQ(Pages().size(), 3u);
    EXPECT_EQ(Pages()[0].kind, 2);
    EXPECT_EQ(Pages()[1].kind, 0);
    EXPECT_EQ(Pages()[1].allocations, 2);
    EXPECT_EQ(Pages()[2].kind, 5);
}

TEST_F(QVRenderTargetTextureManager, TheAcceptingRuleFollowsTheKinds) {
    struct Case {
        int32_t page;
        int32_t request;
        bool accepts;
    };
    // Among kinds 0 to 2 a page serves its own kind and higher ones: 0 serves 2, but 2 does not
    // serve 0. From 3 up the kinds must be equal, a page of kind -1 takes the requests listed, and
    // a request of -1 is refused by a kind-0 page.
    const Case cases[] = {{0, 0, true},  {0, 1, true},   {0, 2, true},  {1, 2, true},  {1, 0, false},
                          {2, 0, false}, {2, 1, false},  {0, 3, false}, {3, 3, true},  {3, 4, false},
                          {4, 3, false}, {5, 5, true},   {5, 6, false}, {-1, 4, true}, {-1, 0, true},
                          {2, 2, true},  {0, -1, false}, {4, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " serving " + std::to_string(c.request));
        EXPECT_EQ(cQVRenderTargetTextureManager::Accepts(c.page, c.request), c.accepts);
    }
}

TEST_F(QVRenderTargetTextureManager, PagesTakeTheLargerOfTheRequestAndTheMinimum) {
    // Each side is raised to the minimum separately: 1024 x 100 asks for a page of at least 1024 x
    // 512.
    const tID wide = mManager->AllocateRect(1024, 100, 0);
    EXPECT_EQ(wide.page, 0);
    ASSERT_EQ(Pages().size(), 1u);
    EXPECT_GE(Pages()[0].width, 1024);
    EXPECT_GE(Pages()[0].height, 512);
    // Kinds above 4 get the minimum page whatever the request: a larger request does not fit it.
    EXPECT_EQ(mManager->AllocateRect(600, 600, 7), (tID{-1, -1}));
    // The failed request still made its page, which stays in the list without allocations. The 100
    // x 100 request below then lands on that page 1 instead of making another.
    ASSERT_EQ(Pages().size(), 2u);
    EXPECT_EQ(Pages()[1].width, 512);
    EXPECT_EQ(Pages()[1].height, 512);
    EXPECT_EQ(Pages()[1].allocations, 0);
    EXPECT_EQ(mManager->AllocateRect(100, 100, 7).page, 1);
}

TEST_F(QVRenderTargetTextureManager, ATooLargeBackbufferRequestFailsAndLeavesTheEmptyPage) {
    EXPECT_EQ(mManager->AllocateRect(2000, 2000, 3), (tID{-1, -1}));
    ASSERT_EQ(Pages().size(), 1u);
    EXPECT_EQ(Pages()[0].kind, 3);
    EXPECT_EQ(Pages()[0].allocations, 0);
    // The page exists but nothing on it is allocated, so an id with a valid page and node index
    // still has no texture.
    EXPECT_EQ(mManager->RectTextureHandle({0, 0}), 0xFFFFFFFFu);
    // The page asked for the back buffer's size; its texture has the size the device validated.
    auto* target = dynamic_cast<nVXSceneGraph::cRenderTargetTexture*>(
        nVXSceneGraph::cTextureManager::Instance()->TextureFromHandle(Pages()[0].texture.Handle()));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->LastRequest().width, kBackbufferWidth);
    EXPECT_EQ(target->LastRequest().height, kBackbufferHeight);
    EXPECT_EQ(Pages()[0].width, target->DeviceTexture(0)->Width(0));
    EXPECT_EQ(Pages()[0].height, target->DeviceTexture(0)->Height(0));
    // Kind 4 makes a back-buffer page of its own, which the same request does not fit either.
    EXPECT_EQ(mManager->AllocateRect(2000, 2000, 4), (tID{-1, -1}));
    ASSERT_EQ(Pages().size(), 2u);
    EXPECT_EQ(Pages()[1].kind, 4);
    // A request of exactly the page's size takes the whole page, so its rectangle is the packer's
    // root, node 0. It also shows that a page left by a failed request remains usable.
    EXPECT_EQ(mManager->AllocateRect(Pages()[1].width, Pages()[1].height, 4), (tID{1, 0}));
    EXPECT_EQ(mManager->AllocateRect(Pages()[0].width, Pages()[0].height, 3), (tID{0, 0}));
}

TEST_F(QVRenderTargetTextureManager, ReleasingKeepsThePageAndASecondReleaseFails) {
    const tID id = mManager->AllocateRect(64, 64, 0);
    ASSERT_EQ(id.page, 0);
    EXPECT_TRUE(mManager->ReleaseRect(id));
    ASSERT_EQ(Pages().size(), 1u);
    EXPECT_EQ(Pages()[0].allocations, 0);
    EXPECT_TRUE(Registered("RTTM_0"));
    EXPECT_FALSE(mManager->ReleaseRect(id));
    // Node 0 is not an allocated rectangle either, so the release fails and the count stays at 0.
    EXPECT_FALSE(mManager->ReleaseRect({0, 0}));
    EXPECT_EQ(mManager->RectTextureHandle(id), 0xFFFFFFFFu);
    // The page takes the next request again.
    EXPECT_EQ(mManager->AllocateRect(64, 64, 1).page, 0);
}

TEST_F(QVRenderTargetTextureManager, CoordinatesAndTexelsOfARectangleOfATallPage) {
    // A 256 x 1024 request makes a page of 512 x 1024; given back, the page is whole again.
    const tID tall = mManager->AllocateRect(256, 1024, 0);
    ASSERT_EQ(tall.page, 0);
    ASSERT_EQ(Pages()[0].width, 512);
    ASSERT_EQ(Pages()[0].height, 1024);
    ASSERT_TRUE(mManager->ReleaseRect(tall));
    const tID id = mManager->AllocateRect(256, 128, 0);
    ASSERT_EQ(id.page, 0);
    cKJRect texels;
    ASSERT_TRUE(mManager->RectTexels(id, &texels));
    EXPECT_EQ(texels, (cKJRect{0, 0, 256, 128}));
    // Starts at -1 so that the zeros expected below prove the call wrote them.
    cVector2f topLeft(-1.0f, -1.0f);
    cVector2f bottomRight(-1.0f, -1.0f);
    ASSERT_TRUE(mManager->RectTextureCoords(id, &topLeft, &bottomRight));
    EXPECT_EQ(topLeft[0], 0.0f);
    EXPECT_EQ(topLeft[1], 0.0f);
    // 256 / 512 is 0.5 and 128 / 1024 is 0.125. Both are exact in binary, so plain equality is
    // enough.
    EXPECT_EQ(bottomRight[0], 0.5f);
    EXPECT_EQ(bottomRight[1], 0.125f);
    // The coordinates name the same four texels.
    EXPECT_EQ(topLeft[0] * 512.0f, static_cast<float>(texels.left));
    EXPECT_EQ(topLeft[1] * 1024.0f, static_cast<float>(texels.top));
    EXPECT_EQ(bottomRight[0] * 512.0f, static_cast<float>(texels.right));
    EXPECT_EQ(bottomRight[1] * 1024.0f, static_cast<float>(texels.bottom));
}

TEST_F(QVRenderTargetTextureManager, IdsNeverHandedOutAnswerNothing) {
    const tID id = mManager->AllocateRect(64, 64, 0);
    ASSERT_EQ(id.page, 0);
    // Allocated and released at once, to have an id that was valid and no longer is. The first
    // rectangle stays allocated, which keeps the root split.
    const tID other = mManager->AllocateRect(64, 64, 0);
    ASSERT_TRUE(mManager->ReleaseRect(other));
    // Node indices run from 0 to the count less one, so the count itself is the first index out of
    // range.
    const int32_t nodes = static_cast<int32_t>(Pages()[0].packer.Nodes().size());
    struct Case {
        const char* name;
        tID id;
    };
    const Case cases[] = {
        {"failed allocation", {-1, -1}},
        {"negative page", {-1, id.rect}},
        {"page past the list", {1, id.rect}},
        {"negative rectangle", {0, -1}},
        {"rectangle past the packer", {0, nodes}},
        {"far past the packer", {0, 1 << 30}},
        // The root was split: it is an inner node, no rectangle of anyone.
        {"inner node", {0, 0}},
        {"released rectangle", other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sevens are markers: a refused id must leave the caller's outputs as they were.
        cKJRect texels{7, 7, 7, 7};
        cVector2f topLeft(7.0f, 7.0f);
        cVector2f bottomRight(7.0f, 7.0f);
        EXPECT_EQ(mManager->RectTextureHandle(c.id), 0xFFFFFFFFu);
        EXPECT_FALSE(mManager->RectTexels(c.id, &texels));
        EXPECT_FALSE(mManager->RectTextureCoords(c.id, &topLeft, &bottomRight));
        EXPECT_FALSE(mManager->ReleaseRect(c.id));
        EXPECT_EQ(texels, (cKJRect{7, 7, 7, 7}));
        EXPECT_EQ(topLeft[0], 7.0f);
        EXPECT_EQ(bottomRight[1], 7.0f);
    }
    // None of the refused releases may lower the count, which still stands for the one live
    // rectangle.
    EXPECT_EQ(Pages()[0].allocations, 1);
    EXPECT_NE(mManager->RectTextureHandle(id), 0xFFFFFFFFu);
    EXPECT_TRUE(mManager->ReleaseRect(id));
}

TEST_F(QVRenderTargetTextureManager, InitAndShutdownRunOnlyInTheirState) {
    // SetUp has already initialized this manager, so a second Init is refused.
    EXPECT_FALSE(mManager->Init());
    mManager->AllocateRect(64, 64, 0);
    EXPECT_TRUE(Registered("RTTM_0"));
    EXPECT_TRUE(mManager->Shutdown());
    EXPECT_TRUE(Pages().empty());
    EXPECT_FALSE(Registered("RTTM_0"));
    EXPECT_FALSE(mManager->Shutdown());
    cKJAutoRefCount<cQVRenderTargetTextureManager> fresh = Make();
    // A manager that was not initialized has nothing to shut down and reports false.
    EXPECT_FALSE(fresh->Shutdown());
    EXPECT_TRUE(fresh->Init());
    EXPECT_TRUE(fresh->Shutdown());
}

TEST_F(QVRenderTargetTextureManager, ListPagesLogsOneLinePerPageOnlyWhenTestingCheatsWereOnAtInit) {
    // Testing cheats were off at this manager's Init: no command.
    SetTestingCheats(true);
    EXPECT_FALSE(Host().cheats->CommandExists("rttManager"));
    EXPECT_FALSE(Host().cheats->ParseCheat("rttManager -listPages"));
    // The old manager goes first, so its successor can be initialized with the property now on and
    // name its pages from RTTM_0.
    mManager->Shutdown();
    mManager = nullptr;

    mManager = Make();
    ASSERT_TRUE(mManager->Init());
    ASSERT_TRUE(Host().cheats->CommandExists("rttManager"));
    const tID id = mManager->AllocateRect(100, 100, 0);
    ASSERT_EQ(id.page, 0);
    // Too large for the back-buffer page of kind 3, so it fails but leaves page 1 with no
    // allocations. That gives the listing its second line.
    EXPECT_EQ(mManager->AllocateRect(2000, 2000, 3), (tID{-1, -1}));
    Host().capture->mText.clear();
    EXPECT_TRUE(Host().cheats->ParseCheat("rttManager -listPages"));
    // The capture writes each record as service, level and text, separated by bars and closed by a
    // colon. The sizes come from the page list because the device may adjust them.
    const std::string expected =
        "RenderTargetTextureManager|ALWAYS|  page 0, " + std::to_string(Pages()[0].width) + " x " +
        std::to_string(Pages()[0].height) +
        ", type 0, allocs 1:RenderTargetTextureManager|ALWAYS|  page 1, " + std::to_string(Pages()[1].width) +
        " x " + std::to_string(Pages()[1].height) + ", type 3, allocs 0:";
    // The log keeps each line without its final line break.
    EXPECT_EQ(Host().capture->mText, expected);
    // Without the switch the command lists nothing; its help names the switch.
    Host().capture->mText.clear();
    EXPECT_TRUE(Host().cheats->ParseCheat("rttManager"));
    EXPECT_EQ(Host().capture->mText, "");
    // 10 is the length of the command name.
    nVXCommandParser::cICommand* command = Host().cheats->CommandLookup("rttManager", 10);
    ASSERT_NE(command, nullptr);
    EXPECT_NE(dynamic_cast<cQVRenderTargetTextureManagerDebugCheat*>(command), nullptr);
    EXPECT_NE(std::string(command->Description(nVXCommandParser::kHelpPlainText)).find("-listPages"),
              std::string::npos);
    EXPECT_NE(std::string(command->Description(nVXCommandParser::kHelpBrief))
                  .find("Controls the render target manager"),
              std::string::npos);

    // Shutdown also takes the command out of the cheat system.
    EXPECT_TRUE(mManager->Shutdown());
    EXPECT_FALSE(Host().cheats->CommandExists("rttManager"));
}

TEST_F(QVRenderTargetTextureManager, ARefusedCommandGoesWithItsManager) {
    // Testing cheats off at Init: dropping the last reference destroys the manager, its pages and the
    // command (the sanitizer's leak check sees the command).
    mManager->AllocateRect(64, 64, 0);
    EXPECT_TRUE(Registered("RTTM_0"));
    // No Shutdown is called here: destroying the manager must remove its pages by itself. TearDown
    // then finds null and skips its own shutdown.
    mManager = nullptr;
    EXPECT_FALSE(Registered("RTTM_0"));

    // A registered command holds its manager until the cheat system lets it go.
    SetTestingCheats(true);
    cKJAutoRefCount<cQVRenderTargetTextureManager> manager = Make();
    ASSERT_TRUE(manager->Init());
    manager->AllocateRect(64, 64, 0);
    // This drops the test's reference, but the registered command still holds one, so the manager
    // and its page live on.
    manager = nullptr;
    EXPECT_TRUE(Registered("RTTM_0"));
    // Unregistering releases the command and with it the last reference to the manager, whose
    // destruction removes the page.
    EXPECT_TRUE(Host().cheats->UnregisterCheat("rttManager"));
    EXPECT_FALSE(Registered("RTTM_0"));
}

} // namespace
