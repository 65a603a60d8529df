// The scene factory service: lending, taking back, reuse without reloading, and its service life.

#include "app/core/shared/JQSceneFactoryService.h"

#include <gtest/gtest.h>

#include "app/core/shared/tests/JQSceneTestSupport.h"
#include "framework/VXCOM.h"

namespace {

using namespace nJQSceneTest;
using nPendra::cIScene;

using JQSceneFactoryService = Scenes;

// The tests borrow scenes from the factory and give them back, using the fixture's sample package
// with one scene and two cameras. A scene is either lent or idle: GetScene moves an idle one to
// the lent side or makes a new one, and ReturnScene moves it back. The persistence system's load
// counter shows whether a scene was reused or read again, and pointer comparison shows which one
// came back.
TEST_F(JQSceneFactoryService, IdleScenesAreLentAgainLastReturnedFirst) {
    cKJAutoRefCount<cIScene> first;
    cKJAutoRefCount<cIScene> second;
    ASSERT_TRUE(mFactory->GetScene(kScene, "camA", first.AsPPTypeParam()));
    ASSERT_TRUE(mFactory->GetScene(kScene, "camA", second.AsPPTypeParam()));
    EXPECT_NE(first, second);
    EXPECT_EQ(mFactory->LentCount(), 2u);
    EXPECT_EQ(mPersistence->sceneLoads, 2) << "each new scene loads its own copy";
    ASSERT_TRUE(mFactory->ReturnScene(first));
    ASSERT_TRUE(mFactory->ReturnScene(second));
    // The first return moved the scene from the lent side to the idle side, so a second return no
    // longer finds it among the lent ones.
    EXPECT_FALSE(mFactory->ReturnScene(second)) << "taken back already";
    EXPECT_EQ(mFactory->IdleCount(), 2u);
    EXPECT_EQ(mFactory->LentCount(), 0u);
    cKJAutoRefCount<cIScene> again;
    ASSERT_TRUE(mFactory->GetScene(kScene, "camA", again.AsPPTypeParam()));
    // The idle scenes act as a stack: first went in, then second, so second comes out before
    // first.
    EXPECT_EQ(again, second);
    ASSERT_TRUE(mFactory->GetScene(kScene, "camA", again.AsPPTypeParam()));
    EXPECT_EQ(again, first);
    EXPECT_EQ(mFactory->IdleCount(), 0u);
    // Four requests were served with two loads, because the last two took idle scenes that kept
    // their resource.
    EXPECT_EQ(mPersistence->sceneLoads, 2);
}

TEST_F(JQSceneFactoryService, AnotherCameraOfTheSameSceneLoadsNothing) {
    cKJAutoRefCount<cIScene> scene;
    ASSERT_TRUE(mFactory->GetScene(kScene, "camA", scene.AsPPTypeParam()));
    EXPECT_FLOAT_EQ(FieldOfView(scene), kCamAFieldOfView);
    // The plain pointer is kept only to compare identity after the scene has been returned and
    // lent again.
    cIScene* lent = scene;
    ASSERT_TRUE(mFactory->ReturnScene(scene));
    ASSERT_TRUE(mFactory->GetScene(kScene, "camB", scene.AsPPTypeParam()));
    EXPECT_EQ(static_cast<cIScene*>(scene), lent);
    EXPECT_EQ(mPersistence->sceneLoads, 1);
    EXPECT_FLOAT_EQ(FieldOfView(scene), kCamBFieldOfView);
}

TEST_F(JQSceneFactoryService, FailedScenesAreLentAndStrangersRefused) {
    cKJAutoRefCount<cIScene> scene;
    // False does not mean that nothing was handed out. The failed scene is written to the caller
    // and counted as lent, so it has to be returned like any other.
    EXPECT_FALSE(mFactory->GetScene("noSuchScene", "camA", scene.AsPPTypeParam()));
    ASSERT_NE(scene, nullptr) << "a scene whose Init failed is lent all the same";
    EXPECT_EQ(mFactory->LentCount(), 1u);
    EXPECT_TRUE(mFactory->ReturnScene(scene));
    EXPECT_FALSE(mFactory->GetScene(kScene, "camZ", scene.AsPPTypeParam())) << "no such camera";
    EXPECT_EQ(scene->GetViewerRef(), nullptr);

    // This scene was made directly and never lent by the factory, so the factory does not take it
    // in.
    cKJAutoRefCount<nPendra::cScene> stranger(new nPendra::cScene());
    EXPECT_FALSE(mFactory->ReturnScene(stranger));
    EXPECT_FALSE(mFactory->ReturnScene(nullptr));
    EXPECT_FALSE(mFactory->GetScene(kScene, "camA", nullptr));
}

TEST_F(JQSceneFactoryService, TheServiceIsMadeByClassIdAndShutsItsScenesDown) {
    cKJAutoRefCount<cIVXSystemService> service;
    // The class id can be resolved because the fixture's SetUp has already chained the director
    // that registers the service class.
    ASSERT_TRUE(VXCOM()->GetClassObject(0xCCBF23AD, cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(service->GetServiceID(), 0xECBF23D2u);
    EXPECT_EQ(service->GetServicePriority(), -3000000);
    cKJAutoRefCount<nPendra::cIJQSceneFactoryService> factory;
    ASSERT_TRUE(service->QueryInterface(nPendra::cIJQSceneFactoryService::kIID, factory.AsPPVoidParam()));
    EXPECT_TRUE(service->Init());
    EXPECT_TRUE(service->Init()) << "a second Init changes nothing";

    cKJAutoRefCount<cIScene> lent;
    cKJAutoRefCount<cIScene> idle;
    ASSERT_TRUE(factory->GetScene(kScene, "camA", lent.AsPPTypeParam()));
    ASSERT_TRUE(factory->GetScene(kScene, "camB", idle.AsPPTypeParam()));
    ASSERT_TRUE(factory->ReturnScene(idle));
    // The caller's references keep the scenes; the service drops its own.
    idle->AddRef();
    // AddRef followed by Release leaves the count unchanged and reports it. The 2 is the test's
    // reference plus the one the service holds for its idle scene; after Shutdown only the test's
    // is left.
    EXPECT_EQ(idle->Release(), 2u);
    EXPECT_TRUE(service->Shutdown());
    idle->AddRef();
    EXPECT_EQ(idle->Release(), 1u);
    // The scene itself is still alive through the test's reference, but the record of it as lent
    // went with Shutdown, so a late return is refused.
    EXPECT_FALSE(factory->ReturnScene(lent)) << "the service forgot what it lent";
}

} // namespace
