// The sample's thumbnail cameras as the program finds them: the installation with its application data,
// the persistence system's scan of the game's folders, and the thumbnail scenes of the fragments asking for
// every camera by the fragments' own names.

#include "app/core/tools/QVSampleThumbnailScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/shared/JQFragmentNames.h"
#include "app/core/shared/JQScene.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneGraph;
using nPendra::tFragmentKind;

// The scene graph's core and geometry classes, creatable and readable from records as in the program.
class cSceneGraphClasses : public cKJCOMDllDirector {
public:
    cSceneGraphClasses() {
        for (auto table : {CoreClasses(), GeometryClasses()}) {
            for (const tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F51; }
};

class QVSampleThumbnailScene : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool sChained = [] {
            static cSceneGraphClasses sClasses;
            KJGetCOMDllDirector()->AddDirector(&sClasses);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mSample.StartComponents());
        ASSERT_TRUE(nQVSampleGame::WriteApplicationData(mSample.Layout()));
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        // The scene-graph factory reads the scene graph's types, as the scene-graph service registers it.
        for (uint32_t type : cSceneGraphSystem::kFactoryTypes) {
            ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(
                cSceneGraphFactory::kCLSID, type, cSceneGraphFactory::Instance()->AsIVXResourceFactory()));
        }
        // The program's start-up scan of the game's and the user's folders, nothing registered by hand.
        ASSERT_TRUE(mSample.Persistence()->BuildGroupMap(0xFFFF));
    }
    void TearDown() override { mSample.Stop(); }

    cKJAutoRefCount<cIResourceNode> LoadScene() {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, nPendra::kThumbnailCameraScene,
                                         nPendra::cScene::kSceneResourceType, nullptr);
        cKJAutoRefCount<cIResourceNode> scene;
        mSample.Persistence()->GetResource(key, cIResourceNode::kIID, scene.AsPPVoidParam(), 0, nullptr);
        return scene;
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
};

// Every camera a fragment can ask for: each setting (and one not listed) at each age, for each kind.
struct tAsked {
    std::string name;
    int32_t setting;
};
std::vector<tAsked> AskedCameras() {
    std::vector<tAsked> asked;
    for (uint32_t age : {1u, 2u, 4u, 8u, 16u}) {
        for (int32_t setting = 0; setting <= 19; ++setting) {
            for (tFragmentKind kind :
                 {tFragmentKind::kPlain, tFragmentKind::kShared, tFragmentKind::kFaceOperation}) {
                asked.push_back({nPendra::ThumbnailCameraName(setting, age, kind), setting});
            }
        }
    }
    return asked;
}

TEST_F(QVSampleThumbnailScene, EveryCameraTheFragmentsAskForIsFoundAndFramesItsPart) {
    for (const tAsked& camera : AskedCameras()) {
        SCOPED_TRACE(camera.name);
        cKJAutoRefCount<nPendra::cScene> scene(new nPendra::cScene());
        ASSERT_TRUE(scene->Init(nPendra::kThumbnailCameraScene, camera.name.c_str()));
        const cIViewerRefNode* viewer = scene->GetViewerRef();
        ASSERT_NE(viewer, nullptr);
        // Setting 18 is the entire character's framing in every kind; 19 is not listed and frames it too.
        const int32_t framed = camera.setting >= 18 ? 3 : camera.setting;
        const nQVSampleGame::tThumbnailFraming framing = nQVSampleGame::ThumbnailFraming(framed);
        const nVXNumerics::cVector3f at = viewer->Transform().Translation();
        EXPECT_FLOAT_EQ(at[0], 0.0F);
        EXPECT_NEAR(at[1], framing.centre * nQVSampleGame::kSampleCharacterHeight, 1e-4);
        // The band fills the field of view of a square picture from the viewer's distance in front of the
        // character.
        const float shown = 2.0F * at[2] * std::tan(viewer->ViewDefinition(0).fieldOfView / 2.0F);
        EXPECT_NEAR(shown, framing.extent * nQVSampleGame::kSampleCharacterHeight, 1e-4);
    }
}

TEST_F(QVSampleThumbnailScene, TheSceneHoldsTwoLightsAndListsEachPlainCameraBeforeItsShapeTwin) {
    cKJAutoRefCount<cIResourceNode> scene = LoadScene();
    ASSERT_NE(scene, nullptr);
    int lights = 0;
    for (cICompositionTreeNode* child = scene->FirstChild(); child != nullptr; child = child->NextSibling()) {
        cKJAutoRefCount<cILightRefNode> node;
        ASSERT_TRUE(child->QueryInterface(cILightRefNode::kIID, node.AsPPVoidParam()));
        ASSERT_NE(node->Light(), nullptr);
        EXPECT_EQ(node->Light()->Type(), cILight::kDirectional);
        ++lights;
    }
    EXPECT_EQ(lights, 2);

    const cIDataListExtension* list = nullptr;
    cKJAutoRefCount<cIDataListExtension> held;
    for (cIExtension* extension = scene->Extensions(); extension != nullptr;
         extension = extension->NextExtension()) {
        if (extension->QueryInterface(cIDataListExtension::kIID, held.AsPPVoidParam()) && held != nullptr &&
            std::string(held->Name()) == "thumbnailExtension") {
            list = held;
            break;
        }
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->NumDataItems(), 4u * 18u * 2u);
    // The camera search takes the first item that contains the name: for every name that is the item itself,
    // so a plain name never reaches its "Shape" twin.
    for (const tAsked& camera : AskedCameras()) {
        SCOPED_TRACE(camera.name);
        std::string first;
        for (uint32_t i = 0; i < list->NumDataItems() && first.empty(); ++i) {
            const std::string item = list->DataName(i);
            if (item.find(camera.name) != std::string::npos) {
                first = item;
            }
        }
        EXPECT_EQ(first, camera.name);
    }
}

} // namespace
