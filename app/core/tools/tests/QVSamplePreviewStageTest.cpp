// The sample's preview stage and pose as the program finds them: the installation with its application
// data, the persistence system's scan of the game's folders, and the stage's tags and the packed pose read
// back through the factories.

#include "app/core/tools/QVSamplePreviewStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneGraph;
using nVXNumerics::cVector3f;

// The types go into the keys that Load builds from names, so they must match the types the
// resources were written under.
constexpr uint32_t kResourceNodeType = 0xE519C933;
constexpr uint32_t kCompactAnimType = 0xFB00791E;
// The slot and the cameras are looked up with this same bit.
constexpr uint32_t kStageMaskBit = 14;

// Offers the scene graph's core and geometry classes to the component system, so that the
// factories can create the nodes named in the stage's records.
class cStageClasses : public cKJCOMDllDirector {
public:
    cStageClasses() {
        for (auto table : {CoreClasses(), GeometryClasses()}) {
            for (const tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                // Being creatable is not enough for a class that is read from a record: the binary
                // reader keeps its own list of persistable classes.
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F52; }
};

// Gives each test a freshly written installation with persistence running over it. A failed
// assertion in SetUp keeps the test body from running, while TearDown still stops the sample.
class QVSamplePreviewStage : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs once per test, but the directors and reader classes are registered for the
        // whole process, so a static initialiser does it a single time. The class director is
        // static as well, because the chain is given its address and outlives any one fixture.
        static const bool sChained = [] {
            static cStageClasses sClasses;
            KJGetCOMDllDirector()->AddDirector(&sClasses);
            KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
            // The compact animation type is registered by itself, apart from the classes in the
            // two scene graph tables.
            cVXPersistBinaryReader::RegisterPersistableClass(kCompactAnimType);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mSample.StartComponents());
        // The order matters: writing needs the components started above, and the files must exist
        // before persistence looks through the game's folders.
        ASSERT_TRUE(nQVSampleGame::WriteApplicationData(mSample.Layout()));
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        for (uint32_t type : cSceneGraphSystem::kFactoryTypes) {
            ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(
                cSceneGraphFactory::kCLSID, type, cSceneGraphFactory::Instance()->AsIVXResourceFactory()));
        }
        // The animation system registers its resource types with the same factory.
        ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(
            cSceneGraphFactory::kCLSID, kCompactAnimType,
            cSceneGraphFactory::Instance()->AsIVXResourceFactory()));
        // Comes last, once the files are written and the factories are registered.
        ASSERT_TRUE(mSample.Persistence()->BuildGroupMap(0xFFFF));
    }
    void TearDown() override { mSample.Stop(); }

    // Fetches a resource by name through the persistence system. The iid must be that of
    // Interface, because the result comes back through an untyped pointer. The status of
    // GetResource is dropped, so callers must check the pointer for null.
    template <class Interface>
    cKJAutoRefCount<Interface> Load(const char* name, uint32_t type, uint32_t iid) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, type, nullptr);
        cKJAutoRefCount<Interface> out;
        mSample.Persistence()->GetResource(key, iid, out.AsPPVoidParam(), 0, nullptr);
        return out;
    }

    // Declared before the sample, which is built with a reference to it; members are destroyed in
    // reverse order, so the framework also outlives the sample.
    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
};

TEST_F(QVSamplePreviewStage, TheStageHoldsItsFloorLightsSlotAndEveryCameraTag) {
    cKJAutoRefCount<cIResourceNode> stage =
        Load<cIResourceNode>(nQVSampleGame::kPreviewStageName, kResourceNodeType, cIResourceNode::kIID);
    ASSERT_NE(stage, nullptr);
    int lights = 0;
    int shapeRefs = 0;
    // Children are told apart by the interface they answer to, not by their position, so the stage
    // may hold them in any order. A child that answers to neither is passed over.
    for (cICompositionTreeNode* child = stage->FirstChild(); child != nullptr; child = child->NextSibling()) {
        cKJAutoRefCount<cILightRefNode> light;
        cKJAutoRefCount<cIShapeRefNode> shapes;
        if (child->QueryInterface(cILightRefNode::kIID, light.AsPPVoidParam())) {
            EXPECT_NE(light->Light(), nullptr);
            ++lights;
        } else if (child->QueryInterface(cIShapeRefNode::kIID, shapes.AsPPVoidParam())) {
            EXPECT_EQ(shapes->NumShapes(), 1u);
            ++shapeRefs;
        }
    }
    EXPECT_EQ(lights, 2);
    EXPECT_EQ(shapeRefs, 1);

    // The slot turns the characters' +y up onto the stage's +z and their +z front onto -y.
    cITransformNode* slot =
        nKJSceneGraph::FindBoneTagInBranch(nQVSampleGame::kPreviewSlotTag, stage, kStageMaskBit);
    ASSERT_NE(slot, nullptr);
    const nVXCompGeom::cOrthogonalTransform placed = slot->GlobalTransform();
    // A quarter turn about x is expected: (0, 1, 0) goes to (0, 0, 1), and (0, 0, 1) goes to (0,
    // -1, 0). A rotation keeps the length, so one component near 1 or -1 leaves the others close
    // to 0.
    const cVector3f up = cVector3f(0.0F, 1.0F, 0.0F) * placed.Rotation();
    const cVector3f front = cVector3f(0.0F, 0.0F, 1.0F) * placed.Rotation();
    EXPECT_NEAR(up[2], 1.0F, 1e-5);
    EXPECT_NEAR(front[1], -1.0F, 1e-5);

    // Every camera stands in front of the character, looks along +y at its framed height, and no two
    // share a place.
    std::vector<cVector3f> places;
    for (uint32_t age = 0; age < std::size(nQVSampleGame::kPreviewCameraAges); ++age) {
        for (bool head : {false, true}) {
            // Tags are built from the age's name and the view, giving two cameras for each age.
            const std::string tag =
                std::string("camera_") + nQVSampleGame::kPreviewCameraAges[age] + (head ? "_head" : "_body");
            SCOPED_TRACE(tag);
            cITransformNode* camera = nKJSceneGraph::FindBoneTagInBranch(tag.c_str(), stage, kStageMaskBit);
            ASSERT_NE(camera, nullptr);
            const nVXCompGeom::cOrthogonalTransform at = camera->GlobalTransform();
            const nQVSampleGame::tPreviewFraming framing = nQVSampleGame::PreviewFraming(age, head);
            // The character's front is -y, so a camera in front of it stands at minus the
            // framing's distance.
            EXPECT_NEAR(at.Translation()[1], -framing.distance, 1e-5);
            EXPECT_NEAR(at.Translation()[2], framing.height, 1e-5);
            const cVector3f looks = cVector3f(0.0F, 1.0F, 0.0F) * at.Rotation();
            EXPECT_NEAR(looks[1], 1.0F, 1e-5);
            for (const cVector3f& other : places) {
                // Adds the differences in y and z, so cameras that share a height still pass if
                // their distances differ. Each camera is compared with those before it, which
                // covers every pair once.
                EXPECT_GT(std::fabs(other[1] - at.Translation()[1]) +
                              std::fabs(other[2] - at.Translation()[2]),
                          1e-3F);
            }
            places.push_back(at.Translation());
        }
    }
    // The head cameras of the adult frame higher and nearer than the body camera.
    EXPECT_GT(nQVSampleGame::PreviewFraming(3, true).height, nQVSampleGame::PreviewFraming(3, false).height);
    EXPECT_LT(nQVSampleGame::PreviewFraming(3, true).distance,
              nQVSampleGame::PreviewFraming(3, false).distance);
}

TEST_F(QVSamplePreviewStage, ThePoseLoadsAsACompactLoopThatBowsTheSpineAndComesBack) {
    cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource> pose = Load<nVXSceneDBAnim::cIAnimResource>(
        nQVSampleGame::kAdultPoseName, kCompactAnimType, nVXSceneDBAnim::cIAnimResource::kIID);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->DurationTicks(), nQVSampleGame::kPoseLoopTicks);
    // Stops the test here if the count is wrong, since target 0 is used next.
    ASSERT_EQ(pose->NumAnimTargets(), 1u);
    const nVXSceneDBAnim::cIAnimTarget* target = pose->AnimTarget(0);
    EXPECT_TRUE(target->IsSkeletalAnimType());
    ASSERT_EQ(target->NumSharedChannels(), 1u);
    // The cast gives null when the channel is not stored as cubic keys, and the key checks below
    // need that form.
    const auto* spine =
        dynamic_cast<const nVXSceneDBAnim::cISharedChannelCubicKeys*>(target->SharedChannel(0));
    ASSERT_NE(spine, nullptr);
    EXPECT_STREQ(target->SharedChannel(0)->Name(), "spine");
    // Two keys that meet: the loop closes without a jump, and the spine leaves forward and comes back.
    ASSERT_EQ(spine->NumKeyFrames(0), 2u);
    // The first argument is the key and the second the component: keys 0 and 1 are compared in
    // component 0.
    EXPECT_NEAR(spine->KeyFrameData(0, 0), spine->KeyFrameData(1, 0), 1e-3);
    // With equal end values, the tangents alone show that there is movement: the curve rises out
    // of the first key and is falling as it reaches the second.
    EXPECT_GT(spine->KeyFrameOutTangent(0, 0), 0.0F);
    EXPECT_LT(spine->KeyFrameInTangent(1, 0), 0.0F);
}

} // namespace
