// The viewer nodes without a device: render targets over stand-in surfaces,
// projections, the target bounded node, the display-list calls through a recording list, the blocks
// through the real persist writer and reader, and the legacy viewer's block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGViewerLegacy.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeRefNodeTestSupport.h"
#include "scenegraph/geometry/tests/VXSGLightsTestSupport.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

using namespace nVXSceneGraph;
using nVXSGRecordTest::tBytes;

namespace {

using tMatrix = nVXNumerics::cSqMatrix4f;
using tVector = nVXNumerics::cVector3f;

// A surface of a given size that does nothing else.
class cStandInSurface final : public nVXGraphic4::cISurface {
public:
    // The reference count starts at 0, not 1, so a new surface has to go straight into a
    // cKJAutoRefCount or get an AddRef. The first Release after that brings it back to 0 and
    // deletes it.
    cStandInSurface(int32_t width, int32_t height) : mWidth(width), mHeight(height) {}
    virtual ~cStandInSurface() = default;

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (--mCount == 0) {
            // The members are gone after the delete, so this path answers a literal 0 and must not
            // read mCount again.
            delete this;
            return 0;
        }
        return mCount;
    }
    void Shutdown() override {}
    // There is no device behind the surface. The sizes and the surface type below are the answers
    // that carry information; the copies and conversions answer false and touch no pixels.
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return true; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return 0; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
    bool CopyPixelsFrom(cISurface*) override { return false; }
    bool CopyPixelsFrom(int32_t, int32_t, cISurface*, const cKJRect&) override { return false; }
    bool ConvertPixelsFrom(cISurface*) override { return false; }
    bool ConvertPixelsFrom(const cKJRect&, cISurface*, const cKJRect&) override { return false; }
    uint32_t SurfaceType() const override { return kRenderTarget; }
    int32_t Width() const override { return mWidth; }
    int32_t Height() const override { return mHeight; }
    nVXGraphic4::cIPixelFormat* Format() const override { return nullptr; }
    int32_t MultisampleLevel() const override { return 0; }
    int32_t NumSamples() const override { return 1; }

private:
    uint32_t mCount = 0;
    int32_t mWidth;
    int32_t mHeight;
};

// The recording list, noting views and viewer references too.
class cViewerList : public nVXSGShapeRefTest::cRecordingDisplayList {
public:
    // Instead of drawing, the call copies its arguments into the one context member and hands that
    // back. The returned pointer is valid for as long as the list lives, but the next BeginView
    // overwrites what it points to.
    cRenderContextEx* BeginView(cIViewerRefNodeBase* viewer, const nVXNumerics::cVector2f& minimum,
                                const nVXNumerics::cVector2f& maximum, const nVXNumerics::cVector2f& depth,
                                const nVXCompGeom::cAffineTransform& cameraToGlobal, const tMatrix& cameraToClip,
                                const tMatrix& clipToViewTarget) override {
        ++begun;
        context.viewer = viewer;
        context.displayList = this;
        context.viewportMinimum = minimum;
        context.viewportMaximum = maximum;
        context.depthRange = depth;
        context.cameraToGlobal = cameraToGlobal;
        // The inverse is not passed in and is derived here, so that the two transforms in the
        // context agree with each other.
        context.globalToCamera = nVXCompGeom::cAffineTransform::Inverse(cameraToGlobal);
        context.cameraToClip = cameraToClip;
        context.clipToViewTarget = clipToViewTarget;
        // The vector gets a copy of the context, so views[0] still holds the first view after a
        // second BeginView has reused the member.
        views.push_back(context);
        return &context;
    }
    // The part indices pointer is ignored; the number of passes and the first part are kept, one
    // entry for each ended view, in the order of the calls.
    void EndView(uint32_t passes, const uint32_t*, uint32_t firstPart) override {
        ++ended;
        endedPasses.push_back(passes);
        endedParts.push_back(firstPart);
    }
    void AddViewerRef(cIViewerRefNodeBase* viewer, uint8_t mask) override {
        viewerRefs.push_back(viewer);
        viewerMasks.push_back(mask);
    }
    // One list serves the whole process, so whatever a test left behind must go before the next
    // one counts its calls. The context member is not cleared; BeginView fills the fields it
    // needs.
    void Reset() {
        views.clear();
        endedPasses.clear();
        endedParts.clear();
        viewerRefs.clear();
        viewerMasks.clear();
        log.clear();
        begun = ended = scenes = scenesEnded = 0;
        // The frame number moves on and is not set back to 0. Viewers add their views once per
        // frame, and a number that came round again could be taken for a frame already handled.
        ++frame;
    }
    void BeginRenderScene() override { ++scenes; }
    void EndRenderScene() override { ++scenesEnded; }

    cRenderContextEx context;
    std::vector<cRenderContextEx> views;
    std::vector<uint32_t> endedPasses;
    std::vector<uint32_t> endedParts;
    std::vector<cIViewerRefNodeBase*> viewerRefs;
    std::vector<uint8_t> viewerMasks;
    int begun = 0;
    int ended = 0;
    int scenes = 0;
    int scenesEnded = 0;
};

// The shape-reference tests' system with a material manager that knows names, one for the process.
class cViewerSystem : public nVXSGShapeRefTest::cRefTestSystem {
public:
    // Each system binds to the same process-wide manager, so a material handle means the same name
    // in whichever system looks it up.
    cViewerSystem() : materials(Named()) {}
    cIMaterialManager* MaterialManager() override { return &materials; }
    static nVXSGShapeTest::cNamedMaterialManager& Named() {
        static auto* sManager = [] {
            // The extra AddRef is never matched by a Release, so the manager lives until the
            // process ends. SetUp stores its plain address in a global that TearDown leaves set,
            // and that address must stay valid between tests.
            auto* manager = new nVXSGShapeTest::cNamedMaterialManager();
            manager->AddRef();
            return manager;
        }();
        return *sManager;
    }
    nVXSGShapeTest::cNamedMaterialManager& materials;
};

// Each test gets its own system, property manager and surface, while the display list and the
// material manager are shared by the whole process. A new test may therefore rely on an empty
// record in the list, but not on a fresh list object or a fresh set of materials.
class VXSGViewerRefNode : public nVXSGGeometryTest::cGeometryFixture {
protected:
    void SetUp() override {
        nVXSGLightsTest::RegisterLightClasses();
        cGeometryFixture::SetUp();
        cKJAutoRefCount<cIVXSystemService> events(new nVXEvent::cEventSystemService());
        // A failed ASSERT here leaves SetUp at once. The test body is then skipped but TearDown
        // still runs, so TearDown has to cope with members that were never set.
        ASSERT_TRUE(mFramework.AddSystemService(events));
        // nKJSceneGraph::DisplayList() keeps the first list it finds for the process: one list for all tests.
        static cViewerList* sList = [] {
            // The AddRef belongs to the static pointer. It keeps the list alive when mList lets go
            // of its reference in TearDown.
            auto* list = new cViewerList();
            list->AddRef();
            return list;
        }();
        sList->Reset();
        mList = sList;
        mSystem = new cViewerSystem();
        // The list is put into the system before the system is added to the framework, so nobody
        // can find the system without its list.
        mSystem->displayList = mList;
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
        // The global holds a bare pointer without a reference, which works because the named
        // manager is never destroyed.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(&mSystem->materials);
        // Services found earlier may still be cached, so the caches are emptied once this test's
        // system is in place. The next lookup then finds the new one.
        KJ::ResetServiceCaches();
        InstallPartitioningSupport();
    }
    void TearDown() override {
        SetSpatialUpdate(nullptr);
        // The system is null when SetUp stopped before creating it. Otherwise it leaves the
        // framework first and the fixture's reference goes second.
        if (mSystem != nullptr) {
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        mProperties = nullptr;
        // The caches are emptied again so that nothing keeps pointing at the system just removed
        // when the next test starts.
        KJ::ResetServiceCaches();
        mList = nullptr;
        cGeometryFixture::TearDown();
    }

    static cKJAutoRefCount<cViewerRefNode> NewViewer() { return cKJAutoRefCount<cViewerRefNode>(new cViewerRefNode()); }
    // A viewer of one default view on an 800 x 600 target of pixel aspect 1.
    cKJAutoRefCount<cViewerRefNode> Viewer800x600() {
        cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
        // The surface is kept in the fixture, so it outlives the local viewer setup. A second call
        // in the same test replaces it, and the first surface then lives only as long as somebody
        // else holds it.
        mSurface = new cStandInSurface(800, 600);
        viewer->SetRenderTargetSurface(mSurface, nullptr, 1.0f);
        // A new viewer has no views at all, so the one view has to be asked for before index 0
        // means anything.
        viewer->SetNumberOfViews(1);
        return viewer;
    }

    template <class Node> static tBytes NodeBlock(const Node* node) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // A node is not a resource and cannot be written alone, so the harness resource lends its
        // write step. The lambda holds a bare pointer, which is enough because WrittenBlocks runs
        // it before this function returns. The bytes start with the node's own type information.
        harness->mWrite = [node](cIVXPersistWriter* writer) { return node->WriteTo(writer); };
        return WrittenBlocks(harness);
    }
    template <class Node> static bool ReadInto(Node* node, const tBytes& block) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // The answer starts as false, so a reader that never reaches the harness's read step
        // counts as a failure too.
        bool answer = false;
        harness->mRead = [node, &answer](cIVXPersistReader* reader) {
            answer = node->ReadFrom(reader);
            return answer;
        };
        // Both results are needed: the framing around the block has to be accepted, and the node
        // has to accept its own content.
        return ReadBlocks(harness, nVXSGBlockTest::cHarnessResource::kCLSID, block) && answer;
    }
    // What the writer stores for the calls.
    static tBytes Written(const std::function<bool(cIVXPersistWriter*)>& write) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // This is NodeBlock for loose writer calls. Tests use it to get the stored form of a
        // reference or an array from the real writer instead of spelling out its bytes.
        harness->mWrite = write;
        return WrittenBlocks(harness);
    }
    // The renderable block a fresh viewer writes, cut out of its viewer block.
    tBytes RenderableBlock() {
        // A fresh viewer has no texture, no target node and no views, so the parts that depend on
        // them are absent and everything around the renderable block has a known length. A viewer
        // with any of these set could not be cut this way.
        cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
        const tBytes block = NodeBlock(viewer.operator->());
        // The head is built only for its length. It has to name the current versions, 14 and 5,
        // with the same names as the writer uses, or the cut would start at the wrong byte.
        const tBytes head = nVXSGGeometryTest::cBlockBytes()
                                .TypeInfo("cViewerRefNode", cViewerRefNodeImpl::kTypeID, 14)
                                .TypeInfo("cViewerRefNodeBase", 0, 5)
                                .bytes;
        // After the renderable block: two bools, the mode, the render type, the clear values and the count.
        constexpr size_t kTail = 1 + 1 + 1 + 4 + 4 + 16 + 4 + 4 + 4;
        // The tail adds up to 39 bytes: 3 single bytes, 4 for the render type, 28 for the clear
        // values (4 + 16 + 4 + 4) and 4 for the view count. What lies between head and tail is the
        // renderable block.
        return tBytes(block.begin() + static_cast<std::ptrdiff_t>(head.size()),
                      block.end() - static_cast<std::ptrdiff_t>(kTail));
    }

    void SetProperty(const char* key, bool value) {
        // The property manager is made on the first call and reused afterwards. A test that sets
        // no property therefore runs without this manager, which is a case of its own for code
        // that reads properties.
        if (mProperties == nullptr) {
            mProperties = new cVXPropertyManager();
            ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        }
        mProperties->SetValue(ibasic_string<char>(key), AnyBoolean(value));
    }

    cKJAutoRefCount<cVXPropertyManager> mProperties;

    cKJAutoRefCount<cViewerList> mList;
    cKJAutoRefCount<cViewerSystem> mSystem;
    cKJAutoRefCount<cStandInSurface> mSurface;
};

void ExpectNear(const tMatrix& m, int element, float value, float tolerance = 1e-5f) {
    // Elements are numbered row by row, so element 6 is row 1, column 2. Points are columns:
    // elements 3, 7 and 11 hold the translation. The element number is printed because the callers
    // check many elements through this one line.
    EXPECT_NEAR(m.Elements()[element], value, tolerance) << "e" << element;
}

// A bounded node with a box of the given size around its origin.
cKJAutoRefCount<cExplicitBoundNode> BoxNode(const tVector& size, const tVector& centre = tVector(0.0f)) {
    cKJAutoRefCount<cExplicitBoundNode> node(new cExplicitBoundNode());
    // The size is the full edge length, not half of it: a size of 2 reaches from -1 to 1 on each
    // axis around the centre.
    cKJAutoRefCount<nVXCompGeom::cTranslatedCuboidShape> box(new nVXCompGeom::cTranslatedCuboidShape(size, centre));
    node->SetBound(box);
    return node;
}

} // namespace

// ---- projections ----

TEST_F(VXSGViewerRefNode, TheDefaultViewOn800x600) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    // The camera looks along its y axis with z up, so clip y comes from camera z (element 6),
    // while depth and w come from camera y (elements 9 and 13).
    const tMatrix& m = viewer->ViewDefinition(0).cameraToClip;
    // The default field of view is 60 degrees, and 1 / tan(30 degrees) is 1.7320508.
    ExpectNear(m, 0, 1.7320508f);
    // The vertical scale is the horizontal one times the target's aspect: 1.7320508 * 800 / 600 =
    // 2.3094011.
    ExpectNear(m, 6, 2.3094011f);
    // With near 1 and far 100 the depth scale is 100 / 99 and the offset -100 / 99. A point at y =
    // 1 gets depth 0, and one at y = 100 gets (101.0101 - 1.0101) / 100 = 1.
    ExpectNear(m, 9, 1.0101010f);
    ExpectNear(m, 11, -1.0101010f);
    ExpectNear(m, 13, 1.0f);
    for (int e : {2, 3, 4, 7, 8, 10, 12, 14, 15}) {
        ExpectNear(m, e, 0.0f);
    }
    EXPECT_FLOAT_EQ(viewer->Impl().ViewTargetAspect(), 800.0f / 600.0f);

    viewer->SetForceSquarePixels(0, true);
    // With square pixels forced, the aspect no longer enters the vertical scale, which falls back
    // to the horizontal 1.7320508. The definition is fetched anew, so the changed projection is
    // what gets compared.
    ExpectNear(viewer->ViewDefinition(0).cameraToClip, 6, 1.7320508f);
}

TEST_F(VXSGViewerRefNode, AViewportBeyondTheTargetIsClamped) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    // The rectangle starts at the middle and is a full target wide, so it would end at 1.5. Only
    // its left half lies on the target, and the projection has to show just that half, not the
    // whole image squeezed into it.
    viewer->SetViewportRect(0, 0.5f, 0.0f, 1.0f, 1.0f);
    const tMatrix& m = viewer->ViewDefinition(0).cameraToClip;
    // E = 2, G = 1.
    ExpectNear(m, 0, 2.0f * 1.7320508f);
    // Element 1 multiplies camera y, which is also w, so after the division it is a plain shift.
    // Clip x becomes 2x + 1: the old left edge -1 stays at -1, and the old centre 0 moves to the
    // right edge 1.
    ExpectNear(m, 1, 1.0f);
}

TEST_F(VXSGViewerRefNode, ACropWindowMapsAQuarterOntoTheView) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    const tMatrix uncropped = viewer->ViewDefinition(0).cameraToClip;
    viewer->SetCropWindow(0, 0.5f, 0.5f, 0.5f, 0.5f);
    const tMatrix cropped = viewer->ViewDefinition(0).cameraToClip;
    // The inverse takes the plain projection out again, so c is only what the crop adds after it.
    const tMatrix c = nVXNumerics::Inverse(uncropped) * cropped;
    // The crop gives 2x - 1 and 2y - 1: clip 0 goes to -1 and clip 1 stays at 1, so the upper
    // right quarter fills the view. The tolerance is wider than elsewhere because an inverse and a
    // product add their rounding.
    ExpectNear(c, 0, 2.0f, 1e-4f);
    ExpectNear(c, 3, -1.0f, 1e-4f);
    ExpectNear(c, 5, 2.0f, 1e-4f);
    ExpectNear(c, 7, -1.0f, 1e-4f);
    ExpectNear(c, 10, 1.0f, 1e-4f);
    ExpectNear(c, 15, 1.0f, 1e-4f);
}

TEST_F(VXSGViewerRefNode, ClipToViewTargetAndTheDepthRange) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    const tMatrix m = viewer->ClipToViewTargetSpaceTransform(0);
    // Clip x from -1 to 1 becomes 400x + 400, that is pixels 0 to 800.
    ExpectNear(m, 0, 400.0f);
    ExpectNear(m, 3, 400.0f);
    // The y scale is negative because pixel rows count downwards: clip y 1 is row 0 and clip y -1
    // is row 600.
    ExpectNear(m, 5, -300.0f);
    ExpectNear(m, 7, 300.0f);
    ExpectNear(m, 10, 1.0f);
    ExpectNear(m, 11, 0.0f);
    ExpectNear(m, 15, 1.0f);

    const tMatrix projection = viewer->ViewDefinition(0).cameraToClip;
    viewer->SetMinMaxZ(0, 0.25f, 0.75f);
    const tMatrix z = viewer->ClipToViewTargetSpaceTransform(0);
    // Depth is stretched by 0.75 - 0.25 and shifted by 0.25, so clip depth 0 becomes 0.25 and 1
    // becomes 0.75.
    ExpectNear(z, 10, 0.5f);
    ExpectNear(z, 11, 0.25f);
    // The depth range belongs only to the step from clip space to the target. If it entered the
    // projection as well, it would be applied twice.
    EXPECT_TRUE(viewer->ViewDefinition(0).cameraToClip == projection);
}

TEST_F(VXSGViewerRefNode, AnExplicitMatrixSurvivesATargetResize) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    tMatrix explicitMatrix = nVXNumerics::cSqMatrixCreate<4>::Identity();
    // Two odd values make the matrix differ from the identity and from anything a field of view
    // would give, so a recomputed projection could not pass for it.
    explicitMatrix.Elements()[3] = 0.25f;
    explicitMatrix.Elements()[5] = 3.0f;
    viewer->SetCameraToClipSpaceTransform(0, explicitMatrix);
    cKJAutoRefCount<cStandInSurface> other(new cStandInSurface(320, 100));
    // The new target has aspect 320 / 100 = 3.2. A perspective view would get a new vertical scale
    // from that, while an explicit matrix has to stay bit for bit as it was set.
    viewer->SetRenderTargetSurface(other, nullptr, 1.0f);
    EXPECT_EQ(viewer->ViewDefinition(0).projectionKind, cIViewerRefNode::kExplicitCameraToClip);
    EXPECT_TRUE(viewer->ViewDefinition(0).cameraToClip == explicitMatrix);
    EXPECT_FLOAT_EQ(viewer->Impl().ViewTargetAspect(), 3.2f);
}

TEST_F(VXSGViewerRefNode, APointProjectedToPixelsAndBackReturns) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    viewer->SetTranslation(tVector(1.0f, -2.0f, 0.5f));
    // The quaternion is stored x, y, z, w. Here z is sin(22.5 degrees) and w is cos(22.5 degrees),
    // a turn of 45 degrees about z.
    viewer->SetOrientation(nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.38268343f, 0.92387953f)));
    nVXCompGeom::cOrthogonalTransform relative;
    relative.Translation() = tVector(0.0f, 0.0f, 0.25f);
    // Node position, node turn and per-view transform all differ from the identity, so leaving out
    // one of them, or inverting it wrongly, breaks the way back.
    viewer->SetViewerRelativeTransform(0, relative);
    // In front of the camera: along its view direction (camera y).
    const nVXCompGeom::cOrthogonalTransform cameraToGlobal = viewer->CameraToGlobalSpaceTransform(0);
    // The point is chosen in camera space and carried out to global space, so it stays in view
    // whatever pose is set above. At distance 10 it lands near pixel (448, 383): 400 * 1.732 *
    // 0.07 + 400 and 300 * 2.309 * 0.12 + 300.
    const tVector point = cameraToGlobal.TransformH1(nVXCompGeom::cPoint(0.7f, 10.0f, -1.2f));
    const tVector pixel = viewer->ProjectToViewTargetSpace(point, 0);
    EXPECT_GT(pixel[0], 0.0f);
    EXPECT_LT(pixel[0], 800.0f);
    EXPECT_GT(pixel[1], 0.0f);
    EXPECT_LT(pixel[1], 600.0f);
    const tVector back = viewer->UnprojectFromViewTargetSpace(pixel, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(back[k], point[k], 1e-4f) << k;
    }
    const tVector clip = viewer->ProjectToClipSpace(point, 0);
    // The direct way to pixels has to agree with clip space followed by the target transform of an
    // 800 x 600 surface.
    EXPECT_NEAR(pixel[0], 400.0f * clip[0] + 400.0f, 1e-2f);
    EXPECT_NEAR(pixel[1], -300.0f * clip[1] + 300.0f, 1e-2f);
    const tVector fromClip = viewer->UnprojectFromClipSpace(clip, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fromClip[k], point[k], 1e-4f) << k;
    }
    // The kept matrix follows a move of the node, a new target and a changed view.
    viewer->SetTranslation(tVector(1.5f, -2.5f, 0.25f));
    cKJAutoRefCount<cStandInSurface> other(new cStandInSurface(320, 200));
    viewer->SetRenderTargetSurface(other, nullptr, 1.0f);
    // Three things change before the next projection: the pose, the target and the view. With the
    // target 320 x 200 the clip-to-pixel step becomes 160x + 160 and -100y + 100.
    viewer->SetFieldOfView(0, 0.8f);
    const tVector moved = viewer->ProjectToViewTargetSpace(point, 0);
    const tVector movedClip = viewer->ProjectToClipSpace(point, 0);
    EXPECT_NEAR(moved[0], 160.0f * movedClip[0] + 160.0f, 1e-2f);
    EXPECT_NEAR(moved[1], -100.0f * movedClip[1] + 100.0f, 1e-2f);
    // The global point has not moved, so its pixel must. Without this check a matrix kept from
    // before could go unnoticed wherever both projections share it.
    EXPECT_GT(std::fabs(moved[0] - pixel[0]), 1.0f);
    // A move alone, the view and the target as they were.
    viewer->SetTranslation(tVector(0.5f, -2.0f, 0.25f));
    // After the three changes together it would be open which of them renewed the kept matrix.
    // This step shows that a move of the node is enough.
    const tVector alone = viewer->ProjectToViewTargetSpace(point, 0);
    const tVector aloneClip = viewer->ProjectToClipSpace(point, 0);
    EXPECT_NEAR(alone[0], 160.0f * aloneClip[0] + 160.0f, 1e-2f);
    EXPECT_NEAR(alone[1], -100.0f * aloneClip[1] + 100.0f, 1e-2f);
    EXPECT_GT(std::fabs(alone[0] - moved[0]), 1.0f);
}

TEST_F(VXSGViewerRefNode, ViewIndicesBeyondTheCountChangeNothing) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    // There is one view, so the valid index is 0. The setters ignore an index past the end; they
    // neither add views nor fall back to the last one.
    viewer->SetFieldOfView(3, 0.5f);
    viewer->SetViewportRect(1, 0.5f, 0.5f, 0.5f, 0.5f);
    viewer->SetNumViewTargetCompositingPasses(2, 3);
    EXPECT_EQ(viewer->NumViews(), 1u);
    EXPECT_FLOAT_EQ(viewer->ViewDefinition(0).fieldOfView, 60.0f * 0.017453292f);
    // Reading past the end is allowed and gives a definition with default values: 60 degrees,
    // written in radians, and a viewport of full width.
    EXPECT_FLOAT_EQ(viewer->ViewDefinition(5).fieldOfView, 60.0f * 0.017453292f);
    EXPECT_EQ(viewer->ViewDefinition(5).viewport[2], 1.0f);
}

TEST_F(VXSGViewerRefNode, OrthographicViewsTakeTheVolume) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    // The volume is given as left, right, bottom, top, near, far.
    viewer->SetOrthographicViewVolume(0, -4.0f, 4.0f, -3.0f, 3.0f, 1.0f, 11.0f);
    const tMatrix& m = viewer->ViewDefinition(0).cameraToClip;
    // The volume is 8 wide, so the scale is 2 / 8 = 0.25.
    ExpectNear(m, 0, 0.25f);
    // The vertical scale comes from the width and the target's aspect: 2 * 1.3333 / 8 = 0.3333.
    // The given height of 6 would lead to the same 2 / 6, because this volume has the shape of the
    // target.
    ExpectNear(m, 6, 2.0f * (800.0f / 600.0f) / 8.0f);
    // Near 1 and far 11 give 1 / 10 and -1 / 10, so y = 1 has depth 0 and y = 11 has depth 1.
    ExpectNear(m, 9, 0.1f);
    ExpectNear(m, 11, -0.1f);
    // Element 15 is 1 where a perspective projection has 0: w stays 1 and distance does not shrink
    // anything.
    ExpectNear(m, 15, 1.0f);
}

// ---- targets ----

TEST_F(VXSGViewerRefNode, ANewViewerRendersToTheDefaultTarget) {
    cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
    EXPECT_TRUE(viewer->RenderTargetSurfaceIsDefault());
    EXPECT_EQ(viewer->NumRenderTargetSurfaces(), 1u);
    // The back buffer's size; without a device (1, 1, 1.0) and null surfaces.
    const cIViewerRefNodeBase::cRenderTargetDef def = viewer->RenderTargetDef();
    // The expected size depends on the machine. Where the process has a current device the back
    // buffer decides; otherwise the fallback of 1 x 1 with a null surface is checked.
    if (nKJGraphic4::CurrentDevice() != nullptr) {
        const nKJGraphic4::tBackbufferInfo info = nKJGraphic4::CurrentDeviceBackbufferInfo();
        EXPECT_EQ(def.width, static_cast<uint32_t>(info.width));
        EXPECT_EQ(def.height, static_cast<uint32_t>(info.height));
    } else {
        EXPECT_EQ(def.width, 1u);
        EXPECT_EQ(def.height, 1u);
        EXPECT_EQ(viewer->RenderTargetSurface(0), nullptr);
    }
    EXPECT_TRUE(viewer->CompositingTargetSurfaceIsDefault());
    cIViewerRefNodeBase::cClearValues clear;
    viewer->ClearValues(&clear);
    EXPECT_EQ(clear.flags, 3u);
    EXPECT_EQ(clear.z, 1.0f);
    EXPECT_NE(viewer->FrameCache(), nullptr);
    EXPECT_EQ(viewer->RenderGroupInfo().first, 0xFFFFFFFFu);
    EXPECT_EQ(viewer->RenderGroupIDCompareMode(), 2u);
    EXPECT_TRUE(viewer->TestMaskBit(cICompositionTreeNode::kViewerRefNodeBaseMaskBit));
    // A new viewer stays out of the spatial partition. It has no extent of its own and gets this
    // bit from a target node, as the target tests below show.
    EXPECT_FALSE(viewer->TestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit));
}

TEST_F(VXSGViewerRefNode, SurfacesTexturesAndTheDefaultTarget) {
    cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
    cKJAutoRefCount<cStandInSurface> a(new cStandInSurface(64, 32));
    cKJAutoRefCount<cStandInSurface> b(new cStandInSurface(64, 32));
    // The array holds bare pointers; a and b keep the surfaces alive for the whole test.
    const nVXGraphic4::cISurface* two[] = {a.operator->(), b.operator->()};
    viewer->SetRenderTargetSurfaces(2, two, nullptr, 2.0f);
    EXPECT_EQ(viewer->NumRenderTargetSurfaces(), 2u);
    EXPECT_EQ(viewer->RenderTargetSurface(1), b.operator->());
    // Asking for a slot that is not filled gives null, so callers can walk over the slots without
    // knowing the number first.
    EXPECT_EQ(viewer->RenderTargetSurface(3), nullptr);
    EXPECT_EQ(viewer->RenderTargetDef().width, 64u);
    EXPECT_EQ(viewer->RenderTargetDef().pixelAspect, 2.0f);
    EXPECT_FALSE(viewer->RenderTargetSurfaceIsDefault());

    // More than four surfaces change nothing.
    const nVXGraphic4::cISurface* five[] = {a.operator->(), b.operator->(), a.operator->(), b.operator->(),
                                            a.operator->()};
    viewer->SetRenderTargetSurfaces(5, five, nullptr, 1.0f);
    EXPECT_EQ(viewer->NumRenderTargetSurfaces(), 2u);

    // A null texture is not an empty target. It sends the viewer back to the default target, which
    // counts as one surface, so the number drops from 2 to 1.
    viewer->SetRenderTargetTexture(nullptr, nullptr);
    EXPECT_TRUE(viewer->RenderTargetSurfaceIsDefault());
    EXPECT_EQ(viewer->NumRenderTargetSurfaces(), 1u);
    EXPECT_EQ(viewer->RenderTargetTextureHandle(), nKJSceneGraph::kNullHandle);
    // The overload taking a handle has to treat the null handle in the same way as a null texture.
    viewer->SetRenderTargetTexture(nKJSceneGraph::kNullHandle);
    EXPECT_TRUE(viewer->RenderTargetSurfaceIsDefault());
}

TEST_F(VXSGViewerRefNode, ATargetThatDropsTheConnectionIsForgotten) {
    cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
    cKJAutoRefCount<cExplicitBoundNode> target = BoxNode(tVector(2.0f));
    viewer->SetTargetBounded(target, nVXCompGeom::cPlane(tVector(0.0f, 0.0f, 1.0f), 0.0f), 3);
    EXPECT_EQ(viewer->TargetBounded(), target.operator->());
    EXPECT_EQ(viewer->TargetFlags(), 3u);
    // The viewer follows the target's include-in-partition state.
    target->SetIncludeInPartition(false);
    target->SetIncludeInPartition(true);
    EXPECT_TRUE(viewer->TestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit));
    target->SetIncludeInPartition(false);
    EXPECT_FALSE(viewer->TestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit));
    // The box is the target's.
    const nVXCompGeom::cBoundingBox box = viewer->NodeBoundingBox();
    // The viewer has no shape of its own here; a box of size 2 around the origin ends at 1.
    EXPECT_FLOAT_EQ(box.Maximum()[0], 1.0f);

    // The target drops the connection from its side, with the same event ID and receiver the
    // viewer connected with. The viewer takes that as the end of the target and clears its
    // pointer, since no further word from the target would reach it.
    target->DisconnectTarget(cViewerRefNodeBaseImpl::kIncludeInPartitionStateChangedID, viewer,
                             cViewerRefNodeBaseImpl::kIncludeInPartitionStateChangedID);
    EXPECT_EQ(viewer->TargetBounded(), nullptr);
    // Clearing a target that has already been forgotten is part of the test: there is no
    // connection left to take down at this point.
    viewer->SetTargetBounded(nullptr);
}

TEST_F(VXSGViewerRefNode, FrontSideOnlyViewersNeedTheEyeOnThePlane) {
    cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
    cKJAutoRefCount<cExplicitBoundNode> target = BoxNode(tVector(2.0f));
    viewer->SetTargetBounded(target, nVXCompGeom::cPlane(tVector(0.0f, 0.0f, 1.0f), 0.0f),
                             cIViewerRefNodeBase::kTargetFrontSideOnlyFlag);
    cRenderContextEx context;
    context.displayList = mList;
    // The plane is z = 0 with its normal along +z, so this eye is at distance -1, on the back
    // side, and no reference is added.
    context.cameraToGlobal.SetTranslation(tVector(0.0f, 0.0f, -1.0f));
    viewer->AddSelfToDisplayList(context, 0x3F);
    EXPECT_TRUE(mList->viewerRefs.empty());
    // This eye lies exactly in the plane at distance 0, which counts as the front side. A
    // comparison that leaves out 0 would fail here.
    context.cameraToGlobal.SetTranslation(tVector(3.0f, 0.0f, 0.0f));
    viewer->AddSelfToDisplayList(context, 0x3F);
    ASSERT_EQ(mList->viewerRefs.size(), 1u);
    // The mask given by the caller reaches the list unchanged.
    EXPECT_EQ(mList->viewerMasks[0], 0x3F);
    // Never from its own view.
    context.viewer = viewer;
    viewer->AddSelfToDisplayList(context, 0x3F);
    EXPECT_EQ(mList->viewerRefs.size(), 1u);
    // The connection between viewer and target is taken down while both nodes are still alive.
    viewer->SetTargetBounded(nullptr);
}

// ---- the display list ----

TEST_F(VXSGViewerRefNode, RenderSceneBeginsAndEndsEveryViewWithoutAScene) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    viewer->SetNumberOfViews(3);
    viewer->SetViewportRect(1, 0.5f, 0.0f, 0.5f, 1.0f);
    // Less than a pixel: skipped.
    viewer->SetViewportRect(2, 0.0f, 0.0f, 0.0001f, 1.0f);
    viewer->RenderScene();
    // The scene calls frame the whole run once, however many views are drawn, and each view that
    // was begun has to be ended.
    EXPECT_EQ(mList->scenes, 1);
    EXPECT_EQ(mList->scenesEnded, 1);
    EXPECT_EQ(mList->begun, 2);
    EXPECT_EQ(mList->ended, 2);
    EXPECT_FLOAT_EQ(mList->views[1].viewportMinimum[0], 0.5f);
    // The list stores the interface pointer, so the node is converted to the same base before the
    // addresses are compared.
    EXPECT_EQ(mList->views[1].viewer, static_cast<cIViewerRefNodeBase*>(viewer.operator->()));
}

TEST_F(VXSGViewerRefNode, TwoCallsInOneFrameAddTheViewsOnce) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    cRenderContextEx context;
    context.displayList = mList;
    viewer->AddElementsToDisplayList(context, 0);
    // The viewer can be reached by more than one path within a frame. The second call finds the
    // frame already handled and begins no view.
    viewer->AddElementsToDisplayList(context, 0);
    EXPECT_EQ(mList->begun, 1);
    // Only a new frame number opens the way again; the time passed in does not matter here.
    mList->NextFrame(0.0f);
    viewer->AddElementsToDisplayList(context, 0);
    EXPECT_EQ(mList->begun, 2);
}

TEST_F(VXSGViewerRefNode, PassPartIndicesAreReservedAndFreed) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    viewer->SetNumViewTargetCompositingPasses(0, 2);
    // The base is copied before the views go away, because the free message below can only be
    // checked against it. 0xFFFFFFFF is the value for no reserved indices.
    const uint32_t base = viewer->ViewDefinition(0).partIndexBase;
    EXPECT_NE(base, 0xFFFFFFFFu);
    // The reservation has left its own entries in the log; they are removed so that the release is
    // the only one counted.
    mList->log.clear();
    viewer->SetNumberOfViews(0);
    ASSERT_EQ(mList->log.size(), 1u);
    // Dropping the view gives back the whole run of indices, starting at its base and two long,
    // one for each pass. A view that vanished without this would leak its indices in the list.
    EXPECT_EQ(mList->log[0], "free " + std::to_string(base) + " 2");
}

TEST_F(VXSGViewerRefNode, AttributesPerView) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    viewer->SetNumberOfViews(2);
    // The index of an array attribute is the view number: 1 changes the second view only.
    viewer->WriteAttribute(nVXEvent::nAttributes::kViewerFOV.id, 1, nVXEvent::cScalarEventFloat(0.75f));
    EXPECT_FLOAT_EQ(viewer->ViewDefinition(1).fieldOfView, 0.75f);
    viewer->WriteAttribute(nVXEvent::nAttributes::kViewerNearFarClip.id, 0,
                           nVXEvent::cVector2fEvent(nVXNumerics::cVector2f(0.5f, 50.0f)));
    EXPECT_FLOAT_EQ(viewer->ViewDefinition(0).farClip, 50.0f);
    nVXEvent::cVector2fEvent read;
    viewer->ReadAttribute(&read, nVXEvent::nAttributes::kViewerNearFarClip.id, 0);
    EXPECT_FLOAT_EQ(read.value[0], 0.5f);
    // The attribute's size is not fixed; it follows the number of views.
    EXPECT_EQ(viewer->AttributeInfo(nVXEvent::nAttributes::kViewerFOV.id).count, 2u);
    int count = 0;
    // The names come once for each view, and both entries carry the same pair of group and
    // attribute name.
    for (const cArrayAttributeEntryName& entry :
         vx::testing::Elements(viewer->ArrayAttributeNames(nVXEvent::nAttributes::kViewerFOV.id))) {
        EXPECT_STREQ(entry.first, "viewersGroup");
        EXPECT_STREQ(entry.second, "fov");
        ++count;
    }
    EXPECT_EQ(count, 2);
}

// ---- blocks ----

TEST_F(VXSGViewerRefNode, TheViewerBlockRoundTrips) {
    cKJAutoRefCount<cViewerRefNode> viewer = Viewer800x600();
    viewer->SetNumberOfViews(2);
    viewer->SetFieldOfView(0, 0.9f);
    viewer->SetViewportRect(1, 0.5f, 0.0f, 0.5f, 1.0f);
    tMatrix explicitMatrix = nVXNumerics::cSqMatrixCreate<4>::Identity();
    // One value off the diagonal makes sure that the stored matrix is compared, not an identity
    // set up by default.
    explicitMatrix.Elements()[1] = 0.5f;
    viewer->SetCameraToClipSpaceTransform(1, explicitMatrix);
    // Only the second view has passes. The first has none, so the two records differ in length and
    // a reader that loses its place between them fails.
    viewer->SetNumViewTargetCompositingPasses(1, 2);
    viewer->SetViewTargetCompositingPassMaterial(1, 0, "*scope!glow");
    viewer->SetViewTargetCompositingPassMaterial(1, 1, "*plain");
    viewer->SetRenderType(7);
    cIViewerRefNodeBase::cClearValues clear;
    clear.flags = 1;
    clear.color[0] = 0.5f;
    clear.z = 0.25f;
    clear.stencil = 9;
    viewer->SetClearValues(clear);
    const tBytes block = NodeBlock(viewer.operator->());

    cKJAutoRefCount<cViewerRefNode> copy = NewViewer();
    ASSERT_TRUE(ReadInto(copy.operator->(), block));
    ASSERT_EQ(copy->NumViews(), 2u);
    // The members are compared as the reader left them, without going through a call that may
    // bring a projection up to date first.
    EXPECT_FLOAT_EQ(copy->Impl().mViews[0].fieldOfView, 0.9f);
    EXPECT_EQ(copy->Impl().mViews[1].projectionKind, cIViewerRefNode::kExplicitCameraToClip);
    EXPECT_TRUE(copy->Impl().mViews[1].cameraToClip == explicitMatrix);
    EXPECT_EQ(copy->RenderType(), 7u);
    cIViewerRefNodeBase::cClearValues read;
    copy->ClearValues(&read);
    EXPECT_EQ(read.flags, 1u);
    EXPECT_EQ(read.color[0], 0.5f);
    EXPECT_EQ(read.stencil, 9u);
    // "*scope!glow" is written "glow"; "*plain" whole.
    const auto& passes = copy->Impl().mViews[1].compositingPassMaterials;
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_STREQ(mSystem->materials.MaterialInfoFromHandle(passes[0].Handle()).name, "glow");
    EXPECT_STREQ(mSystem->materials.MaterialInfoFromHandle(passes[1].Handle()).name, "*plain");
    // The read passes have part indices of their own.
    EXPECT_NE(copy->Impl().mViews[1].partIndexBase, 0xFFFFFFFFu);
    // Part indices are handles into the running list, not content. Both viewers are alive, so
    // sharing a range would make one free what the other still uses.
    EXPECT_NE(copy->Impl().mViews[1].partIndexBase, viewer->Impl().mViews[1].partIndexBase);
    // Writing the copy again checks the fields not named above as well. It also shows that the 800
    // x 600 surface and the part indices are not stored: they differ between the two viewers, yet
    // the blocks are equal.
    EXPECT_EQ(NodeBlock(copy.operator->()), block);
}

namespace {

// A version-12 or 13 view record of kind `kind`, with or without its matrix.
void AppendView(nVXSGGeometryTest::cBlockBytes& b, uint32_t kind, bool withMatrix, float fov) {
    b.Word(kind);
    // The order is fixed by the stored record. The field of view is the fourteenth single, after
    // the viewport, the crop window, the clip distances and three more values.
    const float singles[20] = {0, 0, 1, 1, 0, 0, 1, 1, 1, 100, 1, 0, 1, fov, 0, 0, 0, 0, 0, 0};
    for (float value : singles) {
        b.Float(value);
    }
    // The viewer-relative transform is stored as a quaternion and a translation; 0, 0, 0, 1 and
    // three zeros leave the view where the node is.
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f}) {
        b.Float(value);
    }
    for (int k = 0; k < 3; ++k) {
        b.Float(0.0f);
    }
    if (withMatrix) {
        for (int e = 0; e < 16; ++e) {
            // Every fifth element is on the diagonal, so this is the identity with a first value
            // of 2, which no default projection has.
            b.Float(e == 0 ? 2.0f : (e % 5 == 0 ? 1.0f : 0.0f));
        }
    }
    // The record ends with its number of passes, here none. It comes after the matrix, so its
    // place depends on whether the matrix was written.
    b.Word(0);
}

} // namespace

TEST_F(VXSGViewerRefNode, OlderViewRecordsCarryTheMatrixByVersion) {
    const tBytes renderable = RenderableBlock();
    // The float arrays' stored form, taken from the writer.
    const tBytes base5 = [&] {
        nVXSGGeometryTest::cBlockBytes b;
        b.TypeInfo("cViewerRefNodeBase", 0, 5);
        b.bytes.insert(b.bytes.end(), renderable.begin(), renderable.end());
        // From here on come the fields of a viewer without texture and target: two false flags,
        // compare mode 2, render type 0, clear flags 3, a black clear colour with depth 1, and
        // stencil 0.
        b.bytes.push_back(0);
        b.bytes.push_back(0);
        b.bytes.push_back(2);
        b.Word(0).Word(3);
        for (float value : {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) {
            b.Float(value);
        }
        b.Word(0);
        return b.bytes;
    }();
    for (uint32_t version : {13u, 12u}) {
        nVXSGGeometryTest::cBlockBytes b;
        // Only the outer class changes its version. The base keeps version 5, so a difference in
        // reading can come only from the view records.
        b.TypeInfo("cViewerRefNode", cViewerRefNodeImpl::kTypeID, version);
        b.bytes.insert(b.bytes.end(), base5.begin(), base5.end());
        b.Word(1);
        // Kind 0: version 13 carries no matrix, version 12 carries it.
        AppendView(b, 0, version == 12, 0.8f);
        cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
        ASSERT_TRUE(ReadInto(viewer.operator->(), b.bytes)) << version;
        ASSERT_EQ(viewer->NumViews(), 1u);
        EXPECT_FLOAT_EQ(viewer->Impl().mViews[0].fieldOfView, 0.8f) << version;
        // A projection of kind 0 follows from the field of view and the target, so it is marked
        // for recomputing in both versions, also where a matrix was stored.
        EXPECT_TRUE(viewer->Impl().mViews[0].projectionOutOfDate);
    }
    // A view count larger than the bytes left is refused before resizing.
    nVXSGGeometryTest::cBlockBytes big;
    big.TypeInfo("cViewerRefNode", cViewerRefNodeImpl::kTypeID, 14);
    big.bytes.insert(big.bytes.end(), base5.begin(), base5.end());
    // No byte follows this count, so not even one record could be read. The viewer has to end with
    // no views, not with 100000 default ones.
    big.Word(100000);
    cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
    EXPECT_FALSE(ReadInto(viewer.operator->(), big.bytes));
    EXPECT_EQ(viewer->NumViews(), 0u);
}

TEST_F(VXSGViewerRefNode, BaseBlocksOfOlderVersions) {
    const tBytes renderable = RenderableBlock();
    // The cast chooses the overload for an object reference. The bytes for null are taken from the
    // writer, as the array below is, so the test does not depend on how either is encoded.
    const tBytes nullReference = Written([](cIVXPersistWriter* writer) {
        return writer->SWriteObjectRef(static_cast<cIVXUnknown*>(nullptr));
    });
    const tBytes planeArray = Written([](cIVXPersistWriter* writer) {
        const float plane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        return writer->SWriteFloat32Array(plane, 4);
    });
    // Version 4, a target with flags 1: read as flags 5.
    {
        nVXSGGeometryTest::cBlockBytes b;
        b.TypeInfo("cViewerRefNode", cViewerRefNodeImpl::kTypeID, 14).TypeInfo("cViewerRefNodeBase", 0, 4);
        b.bytes.insert(b.bytes.end(), renderable.begin(), renderable.end());
        b.bytes.push_back(0);
        // This flag says that a target follows: its reference, the four plane values and the
        // flags. The flag before it says that there is no texture.
        b.bytes.push_back(1);
        b.bytes.insert(b.bytes.end(), nullReference.begin(), nullReference.end());
        b.bytes.insert(b.bytes.end(), planeArray.begin(), planeArray.end());
        b.Word(1);
        b.bytes.push_back(2);
        b.Word(0).Word(3);
        for (float value : {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) {
            b.Float(value);
        }
        // The first word is the stencil value and ends the base block; the second is the view
        // count of the outer class.
        b.Word(0).Word(0);
        cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
        ASSERT_TRUE(ReadInto(viewer.operator->(), b.bytes));
        // Reading version 4 adds 4 to the stored flags of a target: 1 becomes 1 + 4 = 5. The
        // reference is null here, so the flags and the plane are taken over even without a node.
        EXPECT_EQ(viewer->TargetFlags(), 5u);
        EXPECT_FLOAT_EQ(viewer->TargetBoundedProjectionPlane().Normal()[2], 1.0f);
    }
    // Version 1: no texture, no target, no clear values.
    {
        nVXSGGeometryTest::cBlockBytes b;
        b.TypeInfo("cViewerRefNode", cViewerRefNodeImpl::kTypeID, 14).TypeInfo("cViewerRefNodeBase", 0, 1);
        b.bytes.insert(b.bytes.end(), renderable.begin(), renderable.end());
        // In version 1 the renderable block is followed only by the compare mode, here 1, and the
        // render type, here 4. The word after them is already the view count.
        b.bytes.push_back(1);
        b.Word(4);
        b.Word(0);
        cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
        ASSERT_TRUE(ReadInto(viewer.operator->(), b.bytes));
        // Fields that the old block does not carry have to keep the values of a new viewer.
        EXPECT_TRUE(viewer->RenderTargetSurfaceIsDefault());
        EXPECT_EQ(viewer->TargetBounded(), nullptr);
        EXPECT_EQ(viewer->RenderType(), 4u);
        EXPECT_EQ(viewer->RenderGroupIDCompareMode(), 1u);
    }
}

// ---- The legacy viewer ----

TEST_F(VXSGViewerRefNode, TheLegacyViewerReadsVersions17And16) {
    cKJAutoRefCount<cViewer_LEGACY> source(new cViewer_LEGACY());
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> named(new nVXSGBlockTest::cHarnessResource());
    auto block = [&](uint32_t version, bool orthographic) {
        return Written([&, version, orthographic](cIVXPersistWriter* writer) {
            writer->WriteTypeInfo({cKJAutoRefCount<cIVXString>(new cKJString("cViewer")), cViewer_LEGACY::kCLSID,
                                   version});
            // The block is built by hand from here on, so it needs the resource's base part first,
            // then the node's base and then the camera fields, in the order in which the reader
            // takes them.
            named->WriteBase(writer);
            // The call names the base class to run its writer alone. A virtual call would end up
            // in the legacy viewer's own WriteTo, which writes no block.
            source->cViewer_LEGACY::tNodeBase::WriteTo(writer);
            if (version < 17) {
                // Before version 17 there are 28 more bytes here. The values 7 and 9.0 match none
                // of the expected ones, so a reader that does not skip them shows up at once, for
                // example as 7 passes instead of 2.
                writer->SWriteUint32(7);
                for (int i = 0; i < 5; ++i) {
                    writer->SWriteFloat32(9.0f);
                }
                writer->SWriteUint32(7);
            }
            writer->SWriteUint32(2);
            // Each pass starts with a flag that tells whether a name follows. The first pass has
            // none, so the next flag comes directly after it.
            writer->SWriteBool(false);
            writer->SWriteBool(true);
            writer->SWriteString("halo");
            for (float value : {0.1f, 0.2f, 0.5f, 0.6f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 200.0f, 0.7f, 1.5f, 0.0f, 1.0f,
                                0.25f, -0.25f}) {
                writer->SWriteFloat32(value);
            }
            // The volume below is written in either case; this flag alone decides whether the view
            // becomes kind 0 or kind 1.
            writer->SWriteBool(orthographic);
            for (float value : {-1.0f, 1.0f, -2.0f, 2.0f}) {
                writer->SWriteFloat32(value);
            }
            return true;
        });
    };
    const tBytes v17 = block(17, false);
    const tBytes v16 = block(16, true);
    for (const tBytes* bytes : {&v17, &v16}) {
        cKJAutoRefCount<cViewer_LEGACY> legacy(new cViewer_LEGACY());
        ASSERT_TRUE(ReadBlocks(legacy, cViewer_LEGACY::kCLSID, *bytes));
        const cIViewerRefNode::cDefEx& view = legacy->View();
        // The loop runs over pointers so that the address tells the two blocks apart: version 17
        // was written as perspective, version 16 as orthographic.
        EXPECT_EQ(view.projectionKind, bytes == &v17 ? 0u : 1u);
        EXPECT_FLOAT_EQ(view.viewport[1], 0.2f);
        EXPECT_FLOAT_EQ(view.farClip, 200.0f);
        EXPECT_FLOAT_EQ(view.fieldOfView, 0.7f);
        EXPECT_FLOAT_EQ(view.pixelAspectScale, 1.5f);
        EXPECT_FLOAT_EQ(view.centerOfProjection[1], -0.25f);
        EXPECT_FLOAT_EQ(view.orthographic[3], 2.0f);
        ASSERT_EQ(view.compositingPassMaterials.size(), 2u);
        // A pass without a name keeps its place with a null handle, so the second pass does not
        // slide to index 0.
        EXPECT_TRUE(view.compositingPassMaterials[0].IsNullHandle());
        EXPECT_STREQ(mSystem->materials.MaterialInfoFromHandle(view.compositingPassMaterials[1].Handle()).name, "halo");
    }
    cKJAutoRefCount<cViewer_LEGACY> legacy(new cViewer_LEGACY());
    // The legacy viewer exists for reading only. Writing answers false without touching the
    // writer, and Clone leaves the out pointer null.
    EXPECT_FALSE(legacy->WriteTo(nullptr));
    void* out = nullptr;
    legacy->Clone(0, cViewer_LEGACY::kIID, &out, nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_STREQ(legacy->NameSuffix(), "_view");
    EXPECT_EQ(legacy->TypeInfo().version, 17u);
}

namespace {

// Reads blocks into the resource of class `clsid` from a record whose dependent table names one resource,
// `dependent`, so that a foreign object reference of index 0 reaches it.
bool ReadBlocksWithDependent(cIVXPersistResource* resource, uint32_t clsid, const cVXPersistResourceKey& dependent,
                             const tBytes& blocks) {
    tBytes framed = {0x01, 0x00, 0xFF, 0xFF};
    nVXSGRecordTest::AppendWord(framed, 1);
    for (uint32_t word : {dependent.group, dependent.instance, dependent.resource, dependent.type}) {
        nVXSGRecordTest::AppendWord(framed, word);
    }
    nVXSGRecordTest::AppendWord(framed, 1);
    nVXSGRecordTest::AppendWord(framed, clsid);
    framed.insert(framed.end(), blocks.begin(), blocks.end());
    // The key has to be set before the record is made, because the record takes its key from the
    // resource.
    resource->SetKey(cVXPersistResourceKey(clsid, 1, 2));
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(resource->GetKey(), nullptr, framed));
    return nVXSceneGraph::cSceneGraphFactory::Instance()->Read(resource, record);
}

} // namespace

TEST_F(VXSGViewerRefNode, Versions11And10ReadTheViewFromALegacyViewer) {
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    // The view's reference is stored as a resource key, so a resource manager has to be in the
    // framework to turn it into the legacy viewer.
    ASSERT_TRUE(mFramework.AddSystemService(manager));
    // A legacy camera of one named pass: field of view 0.7, far 200, viewport from (0.1, 0.2).
    cKJAutoRefCount<cViewer_LEGACY> source(new cViewer_LEGACY());
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> named(new nVXSGBlockTest::cHarnessResource());
    const tBytes legacyBlock = Written([&](cIVXPersistWriter* writer) {
        writer->WriteTypeInfo({cKJAutoRefCount<cIVXString>(new cKJString("cViewer")), cViewer_LEGACY::kCLSID, 17});
        named->WriteBase(writer);
        source->cViewer_LEGACY::tNodeBase::WriteTo(writer);
        writer->SWriteUint32(1);
        // The one pass has a name, so its flag is true and the string follows directly.
        writer->SWriteBool(true);
        writer->SWriteString("halo");
        for (float value : {0.1f, 0.2f, 0.5f, 0.6f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 200.0f, 0.7f, 1.0f, 0.0f, 1.0f,
                            0.0f, 0.0f}) {
            writer->SWriteFloat32(value);
        }
        writer->SWriteBool(false);
        for (float value : {-1.0f, 1.0f, -1.0f, 1.0f}) {
            writer->SWriteFloat32(value);
        }
        return true;
    });
    cKJAutoRefCount<cViewer_LEGACY> legacy(new cViewer_LEGACY());
    ASSERT_TRUE(ReadBlocks(legacy, cViewer_LEGACY::kCLSID, legacyBlock));
    const cVXPersistResourceKey legacyKey = legacy->GetKey();
    // The legacy viewer is read completely before it is registered. The node's block then finds a
    // finished object under the key and copies its view from it.
    ASSERT_TRUE(manager->RegisterResource(legacyKey, static_cast<cVXPersistResource*>(legacy.operator->())));

    const tBytes renderable = RenderableBlock();
    const tBytes base5 = [&] {
        nVXSGGeometryTest::cBlockBytes b;
        b.TypeInfo("cViewerRefNodeBase", 0, 5);
        b.bytes.insert(b.bytes.end(), renderable.begin(), renderable.end());
        b.bytes.push_back(0);
        b.bytes.push_back(0);
        b.bytes.push_back(2);
        b.Word(0).Word(3);
        for (float value : {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) {
            b.Float(value);
        }
        b.Word(0);
        return b.bytes;
    }();
    // The relative transform: a quarter turn about z and (1, 2, 3), as a quaternion (11) or a 3 x 3 matrix in
    // storage order (10).
    const float s = std::sqrt(0.5f);
    for (uint32_t version : {11u, 10u}) {
        SCOPED_TRACE(version);
        nVXSGGeometryTest::cBlockBytes b;
        b.TypeInfo("cViewerRefNode", cViewerRefNodeImpl::kTypeID, version);
        b.bytes.insert(b.bytes.end(), base5.begin(), base5.end());
        b.Word(1);
        b.bytes.insert(b.bytes.end(), {1, 1}); // a reference to dependent 0
        b.Word(0);
        if (version == 11) {
            for (float value : {0.0f, 0.0f, s, s}) {
                b.Float(value);
            }
        } else {
            // x goes to y, y to -x.
            for (float value : {0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) {
                b.Float(value);
            }
        }
        for (float value : {1.0f, 2.0f, 3.0f}) {
            b.Float(value);
        }
        cKJAutoRefCount<cViewerRefNode> viewer = NewViewer();
        bool answer = false;
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        harness->mRead = [&](cIVXPersistReader* reader) {
            answer = viewer->ReadFrom(reader);
            return answer;
        };
        // ReadInto cannot be used here, since the reference has index 0 into a table of dependent
        // resources and that table has to be part of the record.
        ASSERT_TRUE(ReadBlocksWithDependent(harness, nVXSGBlockTest::cHarnessResource::kCLSID, legacyKey, b.bytes));
        ASSERT_TRUE(answer);
        ASSERT_EQ(viewer->NumViews(), 1u);
        const cIViewerRefNode::cDefEx& view = viewer->Impl().mViews[0];
        EXPECT_FLOAT_EQ(view.fieldOfView, 0.7f);
        EXPECT_FLOAT_EQ(view.farClip, 200.0f);
        EXPECT_FLOAT_EQ(view.viewport[1], 0.2f);
        ASSERT_EQ(view.compositingPassMaterials.size(), 1u);
        EXPECT_STREQ(mSystem->materials.MaterialInfoFromHandle(view.compositingPassMaterials[0].Handle()).name, "halo");
        EXPECT_NE(view.partIndexBase, 0xFFFFFFFFu) << "the pass has part indices of its own";
        // The legacy view brings no usable projection for this node and its target, so it has to
        // be computed before its first use.
        EXPECT_TRUE(view.projectionOutOfDate);
        const nVXCompGeom::cPoint moved = nVXCompGeom::AffineFrom(view.viewerRelativeTransform)
                                              .TransformH1(nVXCompGeom::cPoint(1.0f, 0.0f, 0.0f));
        // The point (1, 0, 0) turns to (0, 1, 0) and is then moved by (1, 2, 3) to (1, 3, 3). A
        // matrix read the wrong way round would give y = 2 - 1 = 1 instead.
        EXPECT_NEAR(moved[0], 1.0f, 1e-5f);
        EXPECT_NEAR(moved[1], 3.0f, 1e-5f);
        EXPECT_NEAR(moved[2], 3.0f, 1e-5f);
    }
    // The registration and the manager both belong to this test alone and are undone in reverse
    // order, before the fixture takes the framework down.
    manager->UnregisterResource(legacyKey);
    mFramework.RemoveSystemService(manager);
}

// ---- The recursive viewer ----

TEST_F(VXSGViewerRefNode, MirrorViewOfThePlaneZ0) {
    nVXCompGeom::cAffineTransform mirrored;
    ASSERT_TRUE(cViewerRefNodeRecursiveImpl::MirrorView(&mirrored, nVXCompGeom::cAffineTransform(),
                                                        nVXCompGeom::cPlane(tVector(0.0f, 0.0f, 1.0f), 0.0f)));
    const nVXCompGeom::cPoint p = mirrored.TransformH1(nVXCompGeom::cPoint(1.0f, 2.0f, 3.0f));
    // The plane turns z from 3 to -3. The x axis is flipped as well, which makes the result a
    // rotation again: a mirror alone would change the handedness of the camera and with it the
    // winding of the triangles.
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[1], 2.0f);
    EXPECT_FLOAT_EQ(p[2], -3.0f);
    // The normal is normalised first, so a scaled plane mirrors the same.
    nVXCompGeom::cAffineTransform scaled;
    ASSERT_TRUE(cViewerRefNodeRecursiveImpl::MirrorView(&scaled, nVXCompGeom::cAffineTransform(),
                                                        nVXCompGeom::cPlane(tVector(0.0f, 0.0f, 4.0f), -4.0f)));
    const nVXCompGeom::cPoint q = scaled.TransformH1(nVXCompGeom::cPoint(1.0f, 2.0f, 3.0f));
    // The plane (0, 0, 4) with -4 becomes (0, 0, 1) with -1 after division by the length 4, which
    // is z = 1. The height 3 is mirrored to 2 * 1 - 3 = -1. Without the division the result would
    // be far off.
    EXPECT_FLOAT_EQ(q[2], -1.0f);
    // A zero normal gives no view.
    EXPECT_FALSE(cViewerRefNodeRecursiveImpl::MirrorView(&scaled, nVXCompGeom::cAffineTransform(),
                                                         nVXCompGeom::cPlane(tVector(0.0f), 1.0f)));
}

TEST_F(VXSGViewerRefNode, TheRecursiveViewerAddsItsViewOncePerFrame) {
    cKJAutoRefCount<cViewerRefNodeRecursive> viewer(new cViewerRefNodeRecursive());
    cKJAutoRefCount<cStandInSurface> surface(new cStandInSurface(64, 64));
    viewer->SetRenderTargetSurface(surface, nullptr, 1.0f);
    cIViewerRefNodeBase::cClearValues clear;
    viewer->ClearValues(&clear);
    // Unlike the plain viewer, whose flags start at 3, this one clears nothing by default, and its
    // clear colour is white.
    EXPECT_EQ(clear.flags, 0u);
    EXPECT_EQ(clear.color[0], 1.0f);
    cRenderContextEx context;
    context.displayList = mList;
    // The recursive viewer is not given views of its own. It derives one from the context it is
    // called with, so the test has to supply the viewport that BeginView would normally fill in.
    context.viewportMinimum = nVXNumerics::cVector2f(0.0f, 0.0f);
    context.viewportMaximum = nVXNumerics::cVector2f(1.0f, 1.0f);
    viewer->AddElementsToDisplayList(context, 0);
    viewer->AddElementsToDisplayList(context, 0);
    // The rule of one addition per frame holds here too, and the single view is also ended.
    EXPECT_EQ(mList->begun, 1);
    EXPECT_EQ(mList->ended, 1);
    const tMatrix& c = mList->views[0].clipToViewTarget;
    // A target of 64 x 64 gives half sizes of 32, with y negative for rows that count downwards.
    ExpectNear(c, 0, 32.0f);
    ExpectNear(c, 5, -32.0f);
}

TEST_F(VXSGViewerRefNode, ATargetCoveringTheViewFitsToTheWholeView) {
    cKJAutoRefCount<cViewerRefNodeRecursive> viewer(new cViewerRefNodeRecursive());
    cKJAutoRefCount<cStandInSurface> surface(new cStandInSurface(64, 64));
    viewer->SetRenderTargetSurface(surface, nullptr, 1.0f);
    // A huge box in front of the camera (camera y is the view direction).
    cKJAutoRefCount<cExplicitBoundNode> target = BoxNode(tVector(100.0f, 1.0f, 100.0f), tVector(0.0f, 5.0f, 0.0f));
    viewer->SetTargetBounded(target, nVXCompGeom::cPlane(tVector(0.0f, -1.0f, 0.0f), 0.0f),
                             cIViewerRefNodeBase::kTargetFitFlag);
    cKJAutoRefCount<cViewerRefNode> camera = Viewer800x600();
    cRenderContextEx context;
    context.displayList = mList;
    context.viewportMinimum = nVXNumerics::cVector2f(0.0f, 0.0f);
    context.viewportMaximum = nVXNumerics::cVector2f(1.0f, 1.0f);
    // The projection comes from an ordinary viewer, since the recursive one works on the
    // projection of the view it is called from.
    context.cameraToClip = camera->ViewDefinition(0).cameraToClip;
    viewer->AddElementsToDisplayList(context, 0);
    ASSERT_EQ(mList->begun, 1);
    const cRenderContextEx& view = mList->views[0];
    EXPECT_FLOAT_EQ(view.viewportMinimum[0], 0.0f);
    EXPECT_FLOAT_EQ(view.viewportMinimum[1], 0.0f);
    EXPECT_FLOAT_EQ(view.viewportMaximum[0], 1.0f);
    EXPECT_FLOAT_EQ(view.viewportMaximum[1], 1.0f);
    // Fitting narrows the projection to the part of the view that the target covers. Here that is
    // the whole view, so the viewport stays 0 to 1 and the matrix has to come through without any
    // change.
    EXPECT_TRUE(view.cameraToClip == context.cameraToClip);
    EXPECT_TRUE(view.clipToViewTarget == viewer->Impl().ClipToViewTargetSpaceTransform(viewer));
    viewer->SetTargetBounded(nullptr);
}

TEST_F(VXSGViewerRefNode, NoMirrorViewWhenTheExtraViewerIsSwitchedOff) {
    cKJAutoRefCount<cViewerRefNodeRecursive> viewer(new cViewerRefNodeRecursive());
    cKJAutoRefCount<cExplicitBoundNode> target = BoxNode(tVector(2.0f));
    viewer->SetTargetBounded(target, nVXCompGeom::cPlane(tVector(0.0f, 0.0f, 1.0f), 0.0f),
                             cIViewerRefNodeBase::kTargetMirrorFlag);
    // This also creates the property manager; before this line there is none to ask.
    SetProperty("reflectionWithExtraViewer", false);
    cRenderContextEx context;
    context.displayList = mList;
    context.viewportMinimum = nVXNumerics::cVector2f(0.0f, 0.0f);
    context.viewportMaximum = nVXNumerics::cVector2f(1.0f, 1.0f);
    viewer->AddElementsToDisplayList(context, 0);
    EXPECT_EQ(mList->begun, 0);
    // Without flag 1 the property is not read: the view is added.
    viewer->SetTargetBounded(target, nVXCompGeom::cPlane(tVector(0.0f, 0.0f, 1.0f), 0.0f), 0);
    // The frame number is the same as in the refused call above. The view is still added, so a
    // refused call must not mark the frame as handled.
    viewer->AddElementsToDisplayList(context, 0);
    EXPECT_EQ(mList->begun, 1);
    SetProperty("reflectionWithExtraViewer", true);
    viewer->SetTargetBounded(nullptr);
}

TEST_F(VXSGViewerRefNode, TheRecursiveBlockRoundTripsWithItsPasses) {
    cKJAutoRefCount<cViewerRefNodeRecursive> viewer(new cViewerRefNodeRecursive());
    // There is no view index in this call, because the recursive viewer has just one view and
    // keeps its passes itself.
    viewer->SetNumViewTargetCompositingPasses(2);
    viewer->SetViewTargetCompositingPassMaterial(1, "*a!blur");
    const tBytes block = NodeBlock(viewer.operator->());
    cKJAutoRefCount<cViewerRefNodeRecursive> copy(new cViewerRefNodeRecursive());
    ASSERT_TRUE(ReadInto(copy.operator->(), block));
    ASSERT_EQ(copy->Impl().mPassMaterials.size(), 2u);
    // The first pass never got a material. It has to come back as a null handle in its own place,
    // with the named pass still at index 1.
    EXPECT_TRUE(copy->Impl().mPassMaterials[0].IsNullHandle());
    EXPECT_STREQ(mSystem->materials.MaterialInfoFromHandle(copy->Impl().mPassMaterials[1].Handle()).name, "blur");
    // Reading reserves part indices for the passes it found, just as setting their number does.
    EXPECT_EQ(copy->Impl().mReservedPartIndices, 2u);
}

TEST_F(VXSGViewerRefNode, TheRecursiveReaderRefusesAPassCountBeyondTheBytesLeft) {
    cKJAutoRefCount<cViewerRefNodeRecursive> viewer(new cViewerRefNodeRecursive());
    tBytes block = NodeBlock(viewer.operator->());
    // The block ends with its pass count, 0 here.
    ASSERT_GE(block.size(), 4u);
    block.resize(block.size() - 4);
    // The count is replaced while nothing follows it, so the block promises 100000 passes and has
    // no bytes for even one.
    nVXSGRecordTest::AppendWord(block, 100000);
    cKJAutoRefCount<cViewerRefNodeRecursive> copy(new cViewerRefNodeRecursive());
    EXPECT_FALSE(ReadInto(copy.operator->(), block));
    // The refusal has to come before the passes are resized and the part indices reserved, so that
    // a failed read leaves nothing to give back.
    EXPECT_TRUE(copy->Impl().mPassMaterials.empty());
    EXPECT_EQ(copy->Impl().mReservedPartIndices, 0u);
}
