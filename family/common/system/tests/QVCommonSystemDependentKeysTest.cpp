// The texture keys the common system lists for a real branch of textured shapes, over the process's string
// pool and materials whose definitions name their textures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "family/common/system/QVCommonSystem.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeHolder.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTextureHintWorld.h"

using namespace nVXSceneGraph;

namespace {

using cHintSystem = vx::testing::cHintSceneGraphSystem;

// Runs the body in a child process (the scene utilities keep the first managers they find).
void ExpectInChild(const std::function<void(cHintSystem*)>& body) {
    // The child's test results end with its process, so its failures come back only as the exit
    // status: 0 for none, 1 for at least one. The inner block closes before the status is worked
    // out, so failures raised while the framework and the system are torn down count too.
    const int status = vx::testing::RunInChild([&] {
        {
            vx::testing::FakeFrameWork framework;
            cKJAutoRefCount<cHintSystem> system(new cHintSystem());
            framework.AddSystemService(system);
            // Shutdown followed by Init starts the string pool afresh before the body enters its
            // names.
            cStringPool::Instance()->Shutdown();
            cStringPool::Instance()->Init();
            // Forgets a material manager found earlier in the process. It has to happen before the
            // body runs, or the texture names would be looked up in the old manager and not in the
            // one this system provides.
            nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
            body(system);
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

// Makes the expected key from the name with the scene graph's own function, so the test holds no
// key numbers that could go stale.
cVXPersistResourceKey KeyOf(const char* name) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    return key;
}

// The conversion takes two steps: the cast picks the cSGResource side of the node, and the return
// converts that to the resource interface.
cIVXPersistResource* AsResource(cResourceNode* node) {
    return static_cast<cSGResource*>(node);
}

// The branch is root, holder, then the shapes head and eye. Head's material names "Eyes" and
// "skin", eye's names "eyes", so the keys appended are eyes_txtr, skin_txtr and eyes_txtr again:
// the suffix is added, "Eyes" and "eyes" give the same key, and a texture used twice is listed
// twice.
TEST(QVCommonSystemDependentKeys, TheTexturesOfABranchsShapesGiveKeysInTreeOrderAfterThoseInTheList) {
    ExpectInChild([](cHintSystem* system) {
        system->materials.Define("face", {"Eyes", "skin"});
        system->materials.Define("iris", {"eyes"});
        cKJAutoRefCount<cShape> head(new cShape());
        head->SetMaterialBinding("face", "dependent_face");
        cKJAutoRefCount<cShape> eye(new cShape());
        eye->SetMaterialBinding("iris", "dependent_iris");
        cKJAutoRefCount<cResourceNode> root(new cResourceNode());
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> holder(new nVXSGShapeTest::cShapeHolder());
        holder->AddShape(head);
        holder->AddShape(eye);
        root->AddChild(holder);

        cKJAutoRefCount<cQVCommonSystem> common(new cQVCommonSystem());
        const cVXPersistResourceKey kept(1, 2, 3);
        // The list starts with one key, which shows that found keys are appended and do not
        // replace what the caller had.
        cVXPersistResourceKeyList keys(1, kept);
        // A failure here only leaves the lambda; the child still reaches the end of its run and
        // reports it by its exit status.
        ASSERT_TRUE(common->GetDependentResourceKeyList(AsResource(root), keys));
        EXPECT_EQ(keys, (cVXPersistResourceKeyList{kept, KeyOf("eyes_txtr"), KeyOf("skin_txtr"),
                                                   KeyOf("eyes_txtr")}));

        // A branch whose shapes name no textures leaves the list as it was.
        cKJAutoRefCount<cResourceNode> bare(new cResourceNode());
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> plain(new nVXSGShapeTest::cShapeHolder());
        cKJAutoRefCount<cShape> untextured(new cShape());
        plain->AddShape(untextured);
        bare->AddChild(plain);
        // The list holds four keys from the first call. It goes back to one, so that even a single
        // added key would show in the comparison.
        keys.assign(1, kept);
        EXPECT_FALSE(common->GetDependentResourceKeyList(AsResource(bare), keys));
        EXPECT_EQ(keys, cVXPersistResourceKeyList(1, kept));

        root->RemoveChild(holder);
        bare->RemoveChild(plain);
    });
}

} // namespace
