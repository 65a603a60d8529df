// The UI controller's preview scene and camera over the sample game's stage "vantu_cres".

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/application/tests/images/JQUIControllerPreviewSupport.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "testing/VXBitmapFile.h"

namespace {

using nJQPreviewTest::ExpectSamePlace;
using nPendra::cJQUIController;

// Drives the preview controller through a live scene and checks where its camera ends up, what the
// stage shows and what remains after shutdown. The tests call SetupScene before they look up the
// camera, a stage tag or the slot, since that call builds the scene root with the stage and camera
// below it. The stage carries named transform nodes, and framing is checked by comparing the
// camera's transform with the global transform of the expected tag. Where a character is needed,
// the saved one is merged in. Input arrives as key and cursor messages, whose return values are
// checked too.
constexpr float kDegree = 0.017453292F;

// An empty subclass, so that these tests form a suite of their own while the controller and the
// sample game come from the shared base.
class JQUIControllerScene : public nJQPreviewTest::PreviewController {};

TEST_F(JQUIControllerScene, SetupSceneBuildsTheCameraAndStageAndFramesTheAdultBody) {
    mController->SetupScene();
    ASSERT_NE(mController->SceneRoot(), nullptr);
    ASSERT_NE(mController->ObjectRoot(), nullptr);
    EXPECT_STREQ(nKJSceneGraph::Tag(mController->ObjectRoot()), "ObjectRoot");

    nVXSceneGraph::cIViewerRefNode* camera = mController->Camera();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->NumViews(), 1u);
    nVXSceneGraph::cIViewerRefNodeBase::cClearValues clear;
    camera->ClearValues(&clear);
    EXPECT_EQ(clear.flags, 2u);
    EXPECT_FLOAT_EQ(camera->ViewDefinition(0).nearClip, 0.5F);
    EXPECT_FLOAT_EQ(camera->ViewDefinition(0).farClip, 100.0F);
    // The centre of projection is shifted sideways while the UI is visible; the F9 test expects 0
    // here once the UI is hidden.
    EXPECT_FLOAT_EQ(camera->ViewDefinition(0).centerOfProjection[0], -0.34F);
    // This is 40 degrees, 40 * 0.017453292 = 0.6981317 radians, the same default the field of view
    // test falls back to.
    EXPECT_FLOAT_EQ(camera->ViewDefinition(0).fieldOfView, 0.6981317F);
    EXPECT_EQ(camera->Parent(), static_cast<nVXSceneGraph::cICompositionTreeNode*>(mController->SceneRoot()));

    ASSERT_NE(mController->Stage(), nullptr);
    EXPECT_EQ(mController->Stage()->Parent(),
              static_cast<nVXSceneGraph::cICompositionTreeNode*>(mController->SceneRoot()));
    // The stage's one shape-reference node, the floor, with its shape.
    const cJQUIController::tStageShapeRefs& refs = mController->StageShapeRefs();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].node->NumShapes(), 1u);
    EXPECT_EQ(refs[0].shapes.size(), 1u);
    cJQUIController::tStageShapeRefs again;
    // A fresh walk over the stage into an empty list must find as many nodes as the list
    // SetupScene stored.
    cJQUIController::FindSceneShapeRefs(mController->Stage(), again);
    EXPECT_EQ(again.size(), refs.size());

    nVXSceneGraph::cITransformNode* body = StageTag("camera_adult_body");
    ASSERT_NE(body, nullptr);
    // The camera hangs directly below the scene root while the tag belongs to the stage, so the
    // tag's global transform is the one to match.
    ExpectSamePlace(camera->Transform(), body->GlobalTransform());

    // A second set-up starts over: one stage below a new scene root.
    // Held, so that the new root cannot take the old one's address.
    cKJAutoRefCount<nVXSceneGraph::cISceneNode> first(mController->SceneRoot());
    mController->SetupScene();
    EXPECT_NE(mController->SceneRoot(), static_cast<nVXSceneGraph::cISceneNode*>(first));
    // The list is rebuilt, not extended: an entry kept from the first stage would make this 2.
    EXPECT_EQ(mController->StageShapeRefs().size(), 1u);
}

TEST_F(JQUIControllerScene, TheFieldOfViewComesFromCamFOVWhenItIsAProperAngle) {
    const struct {
        const char* text;
        float radians;
    } cases[] = {{"60", 60.0F * kDegree}, {"25.5\nignored", 25.5F * kDegree}, {"", 40.0F * kDegree},
                 {"0", 40.0F * kDegree},  {"180", 40.0F * kDegree},           {"wide", 40.0F * kDegree}};
    mController->SetupScene();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteCamFOV(c.text);
        // The text is read when this is called and goes straight to the existing camera, so the
        // file has to be written first. The case after 25.5 expects 40 again: a rejected text
        // restores the default and does not keep the last angle.
        mController->ReadCameraFOV();
        EXPECT_FLOAT_EQ(mController->Camera()->ViewDefinition(0).fieldOfView, c.radians);
    }
}

// Age and part select the tag together. Ages 32 and 2 both lead to the child tags; parts 1, 2 and
// 32 frame the head, and parts 4, 8 and 16 the body.
TEST_F(JQUIControllerScene, TheLookatTargetTakesTheCameraTagOfTheAgeAndPart) {
    mController->SetupScene();
    const struct {
        uint32_t age;
        uint32_t gender;
        uint32_t part;
        const char* tag;
    } cases[] = {
        {32, 1, 2, "camera_child_head"},  {16, 2, 1, "camera_elder_head"}, {64, 1, 4, "camera_adult_body"},
        {1, 2, 8, "camera_toddler_body"}, {4, 1, 32, "camera_teen_head"},  {2, 2, 16, "camera_child_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        mController->SetLookatTarget(c.age, c.gender, c.part);
        nVXSceneGraph::cITransformNode* tag = StageTag(c.tag);
        ASSERT_NE(tag, nullptr);
        ExpectSamePlace(mController->Camera()->Transform(), tag->GlobalTransform());
    }
}

TEST_F(JQUIControllerScene, TheOrbitCameraLooksJustAboveTheHeadAndDragsTurnWrapAndStopNear) {
    // The start values are read before SetupScene, so they belong to the controller itself and do
    // not depend on a stage or a character.
    const nPendra::nPreview::tOrbit start = mController->Orbit();
    EXPECT_FLOAT_EQ(start.offset[0], 0.0F);
    EXPECT_NEAR(start.offset[1], 1.5051993F, 1e-6);
    EXPECT_NEAR(start.pitch, -0.8480621F, 1e-6);
    EXPECT_NEAR(start.yaw, -2.6011732F, 1e-6);

    mController->SetupScene();
    // F3 needs the character.
    EXPECT_TRUE(Key(0x72));
    EXPECT_FALSE(mController->IsOrbitCameraOn());
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> kivo = SavedKivo();
    ASSERT_NE(kivo, nullptr);
    mController->MergeWithPreviewKivo(kivo);
    EXPECT_TRUE(Key(0x72));
    ASSERT_TRUE(mController->IsOrbitCameraOn());
    // The head bone is searched below the object root, where the merged character hangs. The orbit
    // target is its global position raised by 0.07 on the third axis only.
    nVXSceneGraph::cITransformNode* head =
        nKJSceneGraph::FindBoneTagInBranch("head", mController->ObjectRoot(), nJQPreviewTest::kTagStopBit);
    ASSERT_NE(head, nullptr);
    const nVXNumerics::cVector3f at = head->GlobalTransform().Translation();
    EXPECT_NEAR(mController->Orbit().target[0], at[0], 1e-5);
    EXPECT_NEAR(mController->Orbit().target[1], at[1], 1e-5);
    EXPECT_NEAR(mController->Orbit().target[2], at[2] + 0.07F, 1e-5);
    const nPendra::nPreview::tPlacement placed = nPendra::nPreview::OrbitPlacement(mController->Orbit());
    ExpectSamePlace(mController->Camera()->Transform(),
                    nVXCompGeom::cOrthogonalTransform(placed.translation, placed.orientation));

    // A first-button drag 700 pixels left from yaw 2.0 goes past +3.1415 and wraps to the lower bound.
    mController->Orbit().yaw = 2.0F;
    EXPECT_TRUE(Cursor(cIVXWin::kWinMsgMouseDownL, 750, 300, 0x100000));
    EXPECT_TRUE(Cursor(cIVXWin::kWinMsgMouseMove, 50, 300, 0x100000));
    // The overshoot is not carried round the circle: the yaw lands exactly on the lower bound,
    // with no remainder added.
    EXPECT_FLOAT_EQ(mController->Orbit().yaw, -3.1415F);
    // The release ends the drag but is answered with false, unlike the press and the moves.
    EXPECT_FALSE(Cursor(cIVXWin::kWinMsgMouseUpL, 50, 300));
    // Moves without a drag turn nothing.
    EXPECT_TRUE(Cursor(cIVXWin::kWinMsgMouseMove, 450, 300, 0x100000));
    EXPECT_FLOAT_EQ(mController->Orbit().yaw, -3.1415F);

    // A second-button drag downwards never brings the eye closer than 0.1.
    EXPECT_TRUE(Cursor(cIVXWin::kWinMsgMouseDownR, 400, 0, 0x200000));
    // Six steps of 100 pixels check the limit after each move. The distance starts at about 1.505,
    // and the exact 0.1 expected afterwards shows that the drag was long enough to reach the
    // limit.
    for (int y = 100; y <= 600; y += 100) {
        EXPECT_TRUE(Cursor(cIVXWin::kWinMsgMouseMove, 400, y, 0x200000));
        EXPECT_GE(mController->Orbit().offset[1], 0.1F);
    }
    EXPECT_FLOAT_EQ(mController->Orbit().offset[1], 0.1F);
    EXPECT_FALSE(Cursor(cIVXWin::kWinMsgMouseUpR, 400, 600));

    // The next tick places the camera by the orbit rule.
    mController->OnTick(1);
    const nPendra::nPreview::tPlacement moved = nPendra::nPreview::OrbitPlacement(mController->Orbit());
    ExpectSamePlace(mController->Camera()->Transform(),
                    nVXCompGeom::cOrthogonalTransform(moved.translation, moved.orientation));

    // F3 again: back on the body camera of the character's age.
    EXPECT_TRUE(Key(0x72));
    EXPECT_FALSE(mController->IsOrbitCameraOn());
    ExpectSamePlace(mController->Camera()->Transform(), StageTag("camera_adult_body")->GlobalTransform());
}

TEST_F(JQUIControllerScene, TheCameraKeysFrameBodyAndHeadAndF9HidesTheUIAndGivesTheCentreBack) {
    mController->SetupScene();
    mController->MergeWithPreviewKivo(SavedKivo());
    // F8 (0x77) comes before F7 (0x76) because SetupScene already frames the adult body; pressing
    // F7 first would pass even if the key did nothing.
    EXPECT_TRUE(Key(0x77));
    ExpectSamePlace(mController->Camera()->Transform(), StageTag("camera_adult_head")->GlobalTransform());
    EXPECT_TRUE(Key(0x76));
    ExpectSamePlace(mController->Camera()->Transform(), StageTag("camera_adult_body")->GlobalTransform());

    EXPECT_TRUE(Key(0x78));
    EXPECT_FALSE(mController->IsUIVisible());
    // With the UI gone the view no longer needs the sideways shift, so the centre goes to 0 and
    // returns to -0.34 on the second press.
    EXPECT_FLOAT_EQ(mController->Camera()->ViewDefinition(0).centerOfProjection[0], 0.0F);
    EXPECT_TRUE(Key(0x78));
    EXPECT_TRUE(mController->IsUIVisible());
    EXPECT_FLOAT_EQ(mController->Camera()->ViewDefinition(0).centerOfProjection[0], -0.34F);
    EXPECT_FLOAT_EQ(mController->Camera()->ViewDefinition(0).centerOfProjection[1], 0.0F);
}

TEST_F(JQUIControllerScene, F5TakesTheStageShapesAwayAndPutsThemBack) {
    mController->SetupScene();
    // A reference to the controller's own list, so the reads after each key press see its current
    // state.
    const cJQUIController::tStageShapeRefs& refs = mController->StageShapeRefs();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_TRUE(Key(0x74));
    EXPECT_FALSE(mController->AreStageShapesShown());
    // The node stays in the list with no shapes on it, which is what lets the second press fill
    // the same node again.
    EXPECT_EQ(refs[0].node->NumShapes(), 0u);
    // No "userBkg.bmp" in the user data: no background.
    EXPECT_EQ(mController->BackgroundBrush(), nullptr);
    EXPECT_TRUE(Key(0x74));
    EXPECT_TRUE(mController->AreStageShapesShown());
    EXPECT_EQ(refs[0].node->NumShapes(), 1u);
}

TEST_F(JQUIControllerScene, AUserBackgroundThatIsNoPictureLeavesTheBackgroundAlone) {
    mController->SetupScene();
    const std::string path = mSample.Layout().userDataDir + "userBkg.bmp";
    // The first content has no bitmap signature; the second begins with "BM" but breaks off inside
    // the header, so checking the signature alone would not reject it.
    for (const std::string& bytes : {std::string("not a picture"), std::string("BM\x10\x00")}) {
        {
            // The inner scope closes the stream, so the bytes are on disk before the key makes the
            // controller look for the file.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << bytes;
        }
        EXPECT_TRUE(Key(0x74));
        // The second press shows the stage shapes again, so the next content starts from the same
        // state.
        EXPECT_TRUE(Key(0x74));
        EXPECT_EQ(mController->BackgroundBrush(), nullptr);
    }
}

TEST_F(JQUIControllerScene, AUserBackgroundPictureIsDrawnFromTheTopLeftCornerAtItsOwnSize) {
    mController->SetupScene();
    mController->SetArea(cKJRect{0, 0, 160, 120});
    constexpr uint32_t kLeft = 0xC02010;
    constexpr uint32_t kRight = 0x1040C0;
    {
        std::ofstream file(mSample.Layout().userDataDir + "userBkg.bmp", std::ios::binary | std::ios::trunc);
        file << vx::testing::BitmapFile(32, 16, [](uint32_t x, uint32_t) { return x < 16 ? kLeft : kRight; });
    }
    // Taking the shapes away is the step that loads the picture, so one press is enough to have a
    // brush.
    EXPECT_TRUE(Key(0x74));
    ASSERT_NE(mController->BackgroundBrush(), nullptr);
    EXPECT_EQ(mController->BackgroundBrush()->Width(), 32);
    EXPECT_EQ(mController->BackgroundBrush()->Height(), 16);

    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    ASSERT_TRUE(device->BeginRender());
    // The drawing has to lie between BeginRender and EndRender, and the frame is read back only
    // after it has ended.
    PlotOnce();
    device->EndRender();
    const vx::testing::BackBufferPicture frame =
        vx::testing::WindowProgram::ReadBackFramebuffer(mProgram->Device());
    ASSERT_FALSE(frame.pixels.empty());
    // The picture covers x 0 to 31 and y 0 to 15, with the colour changing at x = 16. The last two
    // points lie just outside it and must stay black: stretched to the 160 by 120 area, the
    // picture would put the left colour at (40, 8), and tiled it would colour both points.
    const struct {
        uint32_t x, y, colour;
    } samples[] = {{2, 2, kLeft}, {12, 13, kLeft}, {18, 2, kRight}, {30, 13, kRight}, {40, 8, 0}, {8, 20, 0}};
    for (const auto& sample : samples) {
        const uint32_t pixel = frame.At(sample.x, sample.y);
        // Compares the three colour bytes one by one with a tolerance of 2 and ignores the top
        // byte: 0xC02010 is checked as 0x10, 0x20 and 0xC0.
        for (int shift = 0; shift < 24; shift += 8) {
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((sample.colour >> shift) & 0xFF), 2)
                << sample.x << ", " << sample.y << std::hex << " 0x" << pixel;
        }
    }
}

TEST_F(JQUIControllerScene, TurningTheSlotAndResettingItGivesBackTheSavedTransform) {
    mController->SetupScene();
    nVXSceneGraph::cITransformNode* slot = StageTag("slot_vantu_0");
    ASSERT_NE(slot, nullptr);
    // Kept as a copy taken before the merge, because the slot node itself is turned below.
    const nVXCompGeom::cOrthogonalTransform before = slot->GlobalTransform();
    mController->MergeWithPreviewKivo(SavedKivo());
    ExpectSamePlace(mController->SavedSlotTransform(), before);
    EXPECT_EQ(mController->ObjectRoot()->Parent(), static_cast<nVXSceneGraph::cICompositionTreeNode*>(slot));

    mController->SetRotateAmount(0.5F);
    const nVXNumerics::cVector3f turned = nVXNumerics::QuaternionToEuler(slot->GlobalTransform().Rotation());
    const nVXNumerics::cVector3f was = nVXNumerics::QuaternionToEuler(before.Rotation());
    EXPECT_NEAR(turned[2] - was[2], 0.5F, 1e-4);
    // The capture is taken once: a second rebuild keeps the first saved transform.
    mController->UpdatePreviewKivo(-1, false, false);
    ExpectSamePlace(mController->SavedSlotTransform(), before);
    mController->ResetKivoRotation();
    ExpectSamePlace(slot->GlobalTransform(), before);
}

TEST_F(JQUIControllerScene, ShutdownSceneEmptiesTheObjectRootAndLetsEverythingGo) {
    mController->SetupScene();
    mController->MergeWithPreviewKivo(SavedKivo());
    // This reference keeps the node alive after the controller lets go of it, so that its children
    // can still be examined.
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> root(mController->ObjectRoot());
    // Without a child beforehand, the empty root after the shutdown would prove nothing.
    ASSERT_NE(root->FirstChild(), nullptr);
    mController->ShutdownScene();
    EXPECT_EQ(root->FirstChild(), nullptr);
    EXPECT_EQ(mController->SceneRoot(), nullptr);
    EXPECT_EQ(mController->Camera(), nullptr);
    EXPECT_EQ(mController->Stage(), nullptr);
    EXPECT_EQ(mController->PreviewSkeleton(), nullptr);
    EXPECT_TRUE(mController->StageShapeRefs().empty());
    // Without a scene the camera operations do nothing.
    mController->SetLookatTarget(8, 1, 8);
    mController->SetRotateAmount(1.0F);
    mController->ResetKivoRotation();
    EXPECT_TRUE(Key(0x78));
    // F9 is answered with true, yet the UI stays visible, since there is no camera whose centre
    // could be moved.
    EXPECT_TRUE(mController->IsUIVisible());
}

} // namespace
