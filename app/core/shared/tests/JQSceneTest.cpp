// The thumbnail scene over a test scene resource of the sample installation: loading, camera switches,
// the stripping of a reused scene, its interface answers and its failures.

#include "app/core/shared/JQScene.h"

#include <gtest/gtest.h>

#include "app/core/shared/tests/JQSceneTestSupport.h"

namespace {

using namespace nJQSceneTest;
using nPendra::cScene;

using JQScene = Scenes;

// Each test drives one scene object directly, without the factory, through Init, InitCamera and
// Shutdown. Init loads the resource and then picks a camera from the resource's list; InitCamera
// changes only the viewer and needs a loaded resource. The scene node's children show the result:
// one resource node, at most one viewer, and whatever a user has hung in. The load counter tells a
// camera switch from a reload.
TEST_F(JQScene, InitLoadsTheResourceAndTheNamedCamera) {
    cKJAutoRefCount<cScene> scene(new cScene());
    // The sample's camera list holds this entry as camB, while the one for camA carries the _cres
    // ending. Both are found by the short name.
    ASSERT_TRUE(scene->Init(kScene, "camB"));
    EXPECT_EQ(mPersistence->sceneLoads, 1);
    EXPECT_FLOAT_EQ(FieldOfView(scene), kCamBFieldOfView);
    ASSERT_NE(scene->GetResourceNode(), nullptr);
    // The scene node holds the viewer and the resource, and nothing else.
    const std::vector<cICompositionTreeNode*> children = Children(scene);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_NE(std::find(children.begin(), children.end(),
                        static_cast<cICompositionTreeNode*>(scene->GetViewerRef())),
              children.end());
    EXPECT_NE(std::find(children.begin(), children.end(),
                        static_cast<cICompositionTreeNode*>(scene->GetResourceNode())),
              children.end());
    // Null names change nothing and repeat the last answer.
    EXPECT_TRUE(scene->Init(nullptr, "camA"));
    EXPECT_TRUE(scene->Init(kScene, nullptr));
    EXPECT_FLOAT_EQ(FieldOfView(scene), kCamBFieldOfView);
}

TEST_F(JQScene, TheSameNamesAgainStripTheSceneAndLoadNothing) {
    cKJAutoRefCount<cScene> scene(new cScene());
    ASSERT_TRUE(scene->Init(kScene, "camA"));
    cIViewerRefNode* viewer = scene->GetViewerRef();
    cKJAutoRefCount<cTransformNode> character(new cTransformNode());
    scene->GetSceneNode()->AddChild(character);
    // The three children are the viewer, the resource and the character just added.
    ASSERT_EQ(Children(scene).size(), 3u);
    // Names compare without regard to case.
    ASSERT_TRUE(scene->Init("THUMBTESTSCENE", "CAMA"));
    EXPECT_EQ(mPersistence->sceneLoads, 1);
    EXPECT_EQ(scene->GetViewerRef(), viewer);
    const std::vector<cICompositionTreeNode*> children = Children(scene);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(std::find(children.begin(), children.end(),
                        static_cast<cICompositionTreeNode*>(character.operator->())),
              children.end());
    // The test's own reference keeps the character alive after the scene lets go of it, so its
    // cleared parent can be read.
    EXPECT_EQ(character->Parent(), nullptr);
}

TEST_F(JQScene, InitCameraRefusesTheCurrentAndUnknownNames) {
    cKJAutoRefCount<cScene> scene(new cScene());
    EXPECT_FALSE(scene->InitCamera("camA")) << "no resource yet";
    ASSERT_TRUE(scene->Init(kScene, "camA"));
    cIViewerRefNode* viewer = scene->GetViewerRef();
    // The name differs from the current camera only in case, so it counts as the current one: the
    // answer is false and the viewer stays.
    EXPECT_FALSE(scene->InitCamera("CAMA"));
    EXPECT_FALSE(scene->InitCamera(nullptr));
    EXPECT_EQ(scene->GetViewerRef(), viewer);
    // An unknown name is not harmless like the two refusals above. The current viewer is removed
    // although no new one takes its place, so a caller has to choose another camera before using
    // the scene.
    EXPECT_FALSE(scene->InitCamera("camZ"));
    EXPECT_EQ(scene->GetViewerRef(), nullptr);
    EXPECT_EQ(Children(scene).size(), 1u) << "the old viewer left the scene";
    // The resource stayed loaded through the failed switch, so a valid name brings the scene back
    // to two children without another load.
    EXPECT_TRUE(scene->InitCamera("camB"));
    EXPECT_FLOAT_EQ(FieldOfView(scene), kCamBFieldOfView);
    EXPECT_EQ(Children(scene).size(), 2u);
    EXPECT_EQ(mPersistence->sceneLoads, 1);
}

TEST_F(JQScene, AResourceThatDoesNotLoadLeavesNoCamera) {
    cKJAutoRefCount<cScene> scene(new cScene());
    EXPECT_FALSE(scene->Init("noSuchScene", "camA"));
    EXPECT_EQ(scene->GetResourceNode(), nullptr);
    EXPECT_EQ(scene->GetViewerRef(), nullptr);
    // The scene node exists even when the resource failed, which lets the same object be
    // initialised again.
    EXPECT_NE(scene->GetSceneNode(), nullptr);
    // The scene recovers with a resource that loads.
    EXPECT_TRUE(scene->Init(kScene, "camA"));
    EXPECT_FLOAT_EQ(FieldOfView(scene), kCamAFieldOfView);
    EXPECT_TRUE(scene->Shutdown());
    EXPECT_EQ(scene->GetSceneNode(), nullptr);
    EXPECT_EQ(scene->GetViewerRef(), nullptr);
    // Shutdown may be repeated; with nothing left to release it still answers true.
    EXPECT_TRUE(scene->Shutdown());
}

TEST_F(JQScene, AnswersItsInterfaceOnlyAndDiesBelowTwoReferences) {
    auto* scene = new cScene();
    scene->AddRef();
    void* out = reinterpret_cast<void*>(0x1);
    for (uint32_t iid : {1u, 0x12345678u, 0xCCBF23A8u}) {
        SCOPED_TRACE(iid);
        // The pointer is made non-null before each query, so a null afterwards proves that the
        // refusal itself cleared it.
        out = reinterpret_cast<void*>(0x1);
        EXPECT_FALSE(scene->QueryInterface(iid, &out));
        EXPECT_EQ(out, nullptr);
    }
    ASSERT_TRUE(scene->QueryInterface(nPendra::cIScene::kIID, &out));
    EXPECT_EQ(out, static_cast<nPendra::cIScene*>(scene));
    // The test holds two references, one from AddRef and one from the successful query. The
    // releases report 1 and then 0, after which the pointer must not be used.
    EXPECT_EQ(scene->Release(), 1u);
    EXPECT_EQ(scene->Release(), 0u);
}

} // namespace
