// The scene and interface helpers over the sample installation: the preview face's geometry, toggles,
// interface images, thumbnail cameras from camera definitions and shapes found by subset.

#include "app/projects/support/JQSceneHelpers.h"

#include <gtest/gtest.h>

#include <string>

#include "app/projects/tests/JQCharacterTestSupport.h"
#include "draw/VXBuffer.h"
#include "event/VXEventSystemService.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"

namespace {

using namespace nJQCharacterTest;
using namespace nVXSceneGraph;

// Runs the nPendra helpers against the sample installation and reads their effect back from
// shapes, windows, image buffers and camera nodes. Tests that build geometry call StartDevice
// before they touch a shape; the others run without a device. TearDown undoes StartDevice only
// after the base fixture has let go of its objects. A derived fixture adds camera resources and a
// tree that names them, so that the camera helper can be followed from a text to the loaded
// viewer.
class JQSceneHelpers : public SampleCharacter {
protected:
    // The graphics module's device as the current one (geometry is built on it), under xvfb-run.
    // Nodes connect to the device's events through the event system, which cuts their wires when they go.
    void StartDevice() {
        mEvents = new nVXEvent::cEventSystemService();
        ASSERT_TRUE(mFramework.AddSystemService(mEvents));
        nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
        ASSERT_TRUE(module.Ready()) << "no display or device: run the tests under xvfb-run";
        ASSERT_TRUE(mFramework.AddSystemService(module.Canvas()));
        ASSERT_TRUE(mFramework.AddSystemService(module.System()));
        // Set last, so TearDown removes the canvas and the system only when both were added.
        mDevice = true;
    }
    void TearDown() override {
        // The face and its nodes go first, while the device and the event system are there.
        SampleCharacter::TearDown();
        if (mDevice) {
            nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
            // The services leave in the reverse of the order in which StartDevice added them.
            mFramework.RemoveSystemService(module.System());
            mFramework.RemoveSystemService(module.Canvas());
        }
        // Tested apart from mDevice, because the event system is created first and can exist
        // although the device did not start.
        if (mEvents != nullptr) {
            mFramework.RemoveSystemService(mEvents);
            mEvents = nullptr;
        }
    }
    bool mDevice = false;
    cKJAutoRefCount<cIVXSystemService> mEvents;

    // Parts of the level's built geometry (0 while it is not built).
    static uint32_t BuiltParts(cIShape* shape, int32_t level) {
        // A missing geometry node and a node without info both count as 0, so callers can ask
        // about a level in any state.
        cIGeometryNode* geometry = shape->GeometryRepresentationForLOD(level);
        const cGeomInfo* info = geometry != nullptr ? geometry->AsIGeometryRender()->Info() : nullptr;
        return info != nullptr ? info->numParts : 0;
    }
};

TEST_F(JQSceneHelpers, WithTheDetailFlagOffOnlyLevelZeroIsBuilt) {
    StartDevice();
    cIShape* neutral = mSystem->NeutralShape(3, 1);
    ASSERT_NE(neutral, nullptr);
    ivector<int32_t> levels;
    static_cast<const cIShape*>(neutral)->LODsInUse(levels);
    ASSERT_EQ(levels.size(), 2u);
    // Picks whichever of the two levels is not 0, so the test does not depend on the order of the
    // list. With levels 0 and 1, in either order, detail is 1.
    const int32_t detail = levels[0] == 0 ? levels[1] : levels[0];
    // Each level gets an empty container: a level that is built again then has no parts.
    for (int32_t level : {0, detail}) {
        ASSERT_GT(BuiltParts(neutral, level), 0u);
        cKJAutoRefCount<cGeometryDataContainer> empty(new cGeometryDataContainer());
        neutral->GeometryRepresentationForLOD(level)->SetGeometryDataContainer(empty);
        // Replacing the container does not rebuild anything: the old parts are still counted. That
        // is what makes a later 0 proof of a rebuild from the empty container.
        ASSERT_GT(BuiltParts(neutral, level), 0u);
    }
    mSystem->SetLODFlag(false);
    nPendra::BuildAllGeometry(3, 1);
    // With the flag off, level 0 was rebuilt and lost its parts, while the detail level still
    // shows the parts built earlier.
    EXPECT_EQ(BuiltParts(neutral, 0), 0u);
    EXPECT_GT(BuiltParts(neutral, detail), 0u);
    mSystem->SetLODFlag(true);
    nPendra::BuildAllGeometry(3, 1);
    // With the flag on, the same call reaches the detail level as well, and its count drops to 0.
    EXPECT_EQ(BuiltParts(neutral, detail), 0u);
    // A face the face system has no shape for builds nothing and ends.
    nPendra::BuildAllGeometry(9, 9);
}

TEST_F(JQSceneHelpers, UpdateMaterialBindsTheFacesMaterial) {
    StartDevice();
    nPendra::UpdateMaterial(3, 1, false);
    cIShape* neutral = mSystem->NeutralShape(3, 1);
    ASSERT_NE(neutral, nullptr);
    // Read before the face system is asked for the material below, so this is the binding the
    // helper itself left.
    const char* bound = neutral->BoundMaterialName("face");
    ASSERT_NE(bound, nullptr);
    const char* current = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(bound, current);
    // The helper must leave level 0 built as well as bound to the material.
    EXPECT_GT(BuiltParts(neutral, 0), 0u);
}

TEST_F(JQSceneHelpers, SetToggleReachesButtonsAnywhereBelow) {
    cKJAutoRefCount<cTestWindow> root(new cTestWindow(1));
    cTestWindow* panel = root->Add(10, false);
    // The button sits two levels below the root, inside a child that is not a button, so a search
    // of the direct children alone would miss it.
    cTestWindow* button = panel->Add(11, true);
    nPendra::SetToggle(root, 11, true);
    nPendra::SetToggle(root, 11, false);
    // The window records each toggle it receives, which shows that both calls arrived, once each
    // and in order.
    EXPECT_EQ(button->mToggles, (std::vector<bool>{true, false}));
    // A child that is not a button and an id that no child has change nothing.
    nPendra::SetToggle(root, 10, true);
    nPendra::SetToggle(root, 99, true);
    nPendra::SetToggle(nullptr, 11, true);
    // Still the two toggles from before: none of the three calls above reached the button.
    EXPECT_EQ(button->mToggles.size(), 2u);
    EXPECT_TRUE(panel->mToggles.empty());
}

TEST_F(JQSceneHelpers, InterfaceImagesLoadByInstance) {
    cKJAutoRefCount<cVXPixovFactory> images(new cVXPixovFactory());
    cKJAutoRefCount<cIVXPersistResourceFactory> found;
    // The image type may have a factory already; the new one is registered only if it has not. The
    // same object also writes the picture below, registered or not.
    if (!mSample.Persistence()->FindObjectFactory(cVXPixovFactory::kImageBufferResourceType,
                                                  found.AsPPTypeParam())) {
        ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(
            cVXPixovFactory::kCLSID, cVXPixovFactory::kImageBufferResourceType, images));
    }
    cIVXPersistDBSegment* package = UserPackage("Interface");
    cKJAutoRefCount<cIVXBuffer> picture;
    *picture.AsPPTypeParam() = cVXPixovFactory::CreateBuffer();
    ASSERT_TRUE(picture->Init(8, 4, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
    // The pixels are filled between Lock and Unlock, and both calls get the same flags.
    ASSERT_TRUE(picture->Lock(cIVXBuffer::kLockFill | cIVXBuffer::kLockWrite));
    picture->Fill(0xFF336699u);
    picture->Unlock(cIVXBuffer::kLockFill | cIVXBuffer::kLockWrite);
    // The group and instance 7 are what LoadImage(7) has to arrive at, since its caller passes
    // only the instance.
    ASSERT_TRUE(images->SaveToResource(
        Key(cVXPixovFactory::kImageBufferResourceType, nPendra::kInterfaceImageGroup, 7), package, 4, picture,
        100));
    package->Flush();

    cIVXBuffer* loaded = nullptr;
    ASSERT_TRUE(nPendra::LoadImage(7, cIVXBuffer::kIID, reinterpret_cast<void**>(&loaded)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 8u);
    EXPECT_EQ(loaded->Height(), 4u);
    loaded->Release();
    // A marker, not a real object: it must never be used or released. If it is unchanged after the
    // failed load, the helper did not write to its output, not even a null.
    cIVXBuffer* untouched = reinterpret_cast<cIVXBuffer*>(0x1);
    EXPECT_FALSE(nPendra::LoadImage(8, cIVXBuffer::kIID, reinterpret_cast<void**>(&untouched)));
    EXPECT_EQ(untouched, reinterpret_cast<cIVXBuffer*>(0x1));
}

// Provides two camera resources and a tree whose extension lists them. The fields of view, 0.5 for
// camA and 0.75 for camB, tell the tests which one was loaded.
class JQThumbnailCameras : public JQSceneHelpers {
protected:
    // A camera definition: a scene whose first child is a viewer with the field of view.
    void WriteCamera(const char* name, float fieldOfView) {
        cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
        cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
        // The view count comes first, because the setters that follow address view 0.
        viewer->SetNumberOfViews(1);
        viewer->SetFieldOfView(0, fieldOfView);
        viewer->SetNearFarClipPlanes(0, 0.25F, 40.0F);
        // The viewport and the clear colour are deliberately not what Loaded expects back: the
        // helper has to replace them, while the clip planes and the field of view must survive.
        viewer->SetViewportRect(0, 0.25F, 0.25F, 0.5F, 0.5F);
        cIViewerRefNodeBase::cClearValues clear;
        clear.flags = 3;
        clear.color[0] = 1.0F;
        clear.color[2] = 0.5F;
        viewer->SetClearValues(clear);
        viewer->SetTransform(nVXNumerics::cVector3f(0.0F, 1.5F, 2.0F),
                             nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0F, 0.0F, 0.0F, 1.0F)));
        scene->AddChild(viewer);
        ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(
            mCameras, scene->AsISGResource(), scene->Resource(), name, cResourceNode::kCLSID, true));
    }
    void SetUp() override {
        JQSceneHelpers::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before its results are used.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(nQVSampleGame::PrepareSceneGraphWriting());
        mCameras = UserPackage("Cameras");
        WriteCamera("camA_cres", 0.5F);
        WriteCamera("camB_cres", 0.75F);
        // Both cameras are flushed to the package before a test tries to load them.
        mCameras->Flush();
        mTree = new cResourceNode();
        cKJAutoRefCount<cDataListExtension> other(new cDataListExtension());
        other->SetName("otherExtension");
        // A decoy under another extension name, added to the tree first. If the helper read it, a
        // null text would give camB's 0.75 and not 0.5.
        other->SetBoolValue("camB", true);
        cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
        list->SetName("thumbnailExtension");
        // This item is first, so it is the default. One item carries the _cres suffix and the
        // other does not, and both have to lead to their resource.
        list->SetBoolValue("camA_cres", true);
        list->SetBoolValue("camB", true);
        mTree->AddExtension(other);
        mTree->AddExtension(list);
    }
    // The field of view of the camera made for the text.
    float Loaded(const char* text) {
        cKJAutoRefCount<cIViewerRefNode> camera;
        if (!nPendra::LoadCustomCamera(mTree, cIViewerRefNode::kIID, camera.AsPPVoidParam(), text) ||
            camera == nullptr) {
            // No camera here has a negative field of view, so -1 makes the caller's comparison
            // fail when nothing was loaded.
            return -1.0F;
        }
        const cIViewerRefNode* made = camera;
        EXPECT_EQ(made->NumViews(), 1u);
        const cIViewerRefNode::cDefEx& view = made->ViewDefinition(0);
        EXPECT_FLOAT_EQ(view.nearClip, 0.25F);
        EXPECT_FLOAT_EQ(view.farClip, 40.0F);
        // The definition was written with a viewport starting at 0.25 and 0.5 wide and high; the
        // loaded camera must cover the full range from 0 to 1.
        EXPECT_FLOAT_EQ(view.viewport[0], 0.0F);
        EXPECT_FLOAT_EQ(view.viewport[2], 1.0F);
        EXPECT_FLOAT_EQ(view.viewport[3], 1.0F);
        cIViewerRefNodeBase::cClearValues clear;
        made->ClearValues(&clear);
        for (float channel : clear.color) {
            // Channels 0 and 2 were written as 1.0 and 0.5, so zeros show that the clear colour
            // was reset.
            EXPECT_FLOAT_EQ(channel, 0.0F);
        }
        return view.fieldOfView;
    }

    cIVXPersistDBSegment* mCameras = nullptr;
    cKJAutoRefCount<cResourceNode> mTree;
};

TEST_F(JQThumbnailCameras, TheTextChoosesTheCameraItemWithoutRegardToCase) {
    // Capital CAMB has to match the item camB, the second in the list, so the default cannot pass
    // for it.
    EXPECT_FLOAT_EQ(Loaded("CAMB"), 0.75F);
    // Without a text the first item is taken, which is camA with 0.5.
    EXPECT_FLOAT_EQ(Loaded(nullptr), 0.5F);
    // No item contains the text: the first one stays.
    EXPECT_FLOAT_EQ(Loaded("camC"), 0.5F);
    cIViewerRefNode* none = nullptr;
    EXPECT_FALSE(
        nPendra::LoadCustomCamera(nullptr, cIViewerRefNode::kIID, reinterpret_cast<void**>(&none), nullptr));
    // A tree without the extension names no camera.
    cKJAutoRefCount<cResourceNode> bare(new cResourceNode());
    EXPECT_FALSE(
        nPendra::LoadCustomCamera(bare, cIViewerRefNode::kIID, reinterpret_cast<void**>(&none), "camA"));
    // Neither failed call may have stored a pointer in the output.
    EXPECT_EQ(none, nullptr);
}

TEST_F(JQSceneHelpers, ShapesAreFoundByTheirSubsetWithoutRegardToCase) {
    // A geometry names its subsets once it is built, on the device.
    StartDevice();
    cIShape* neutral = mSystem->NeutralShape(3, 1);
    ASSERT_NE(neutral, nullptr);
    cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
    node->AddShape(neutral);
    cKJAutoRefCount<cIShape> shape;
    cKJAutoRefCount<cIGeometryNode> geometry;
    // The shape's subset is called face, as the material test uses it, so the capitals test the
    // comparison.
    nPendra::FindFirstShapeWithSubset(node, "FACE", shape.AsPPTypeParam(), geometry.AsPPTypeParam());
    EXPECT_EQ(static_cast<cIShape*>(shape), neutral);
    // The geometry handed back belongs to the shape's highest level of detail.
    EXPECT_EQ(static_cast<cIGeometryNode*>(geometry), neutral->GeometryRepresentationForHighestLOD());
    // No subset of that name: both outputs are null.
    nPendra::FindFirstShapeWithSubset(node, "nosuchsubset", shape.AsPPTypeParam(), geometry.AsPPTypeParam());
    // Both variables still held the results of the first search, so the null values show that a
    // failed search clears its outputs.
    EXPECT_EQ(shape, nullptr);
    EXPECT_EQ(geometry, nullptr);
    // Without a name nothing is written.
    cIShape* untouched = reinterpret_cast<cIShape*>(0x1);
    // The missing name has to end the call before the outputs are touched: the shape output is a
    // marker and the geometry output is null.
    nPendra::FindFirstShapeWithSubset(node, nullptr, &untouched, nullptr);
    EXPECT_EQ(untouched, reinterpret_cast<cIShape*>(0x1));
}

} // namespace
