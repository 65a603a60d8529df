#pragma once

// The thumbnail scenes over the sample installation: the persistence system (counting the private loads
// of scene resources) with the scene graph's classes readable from records, and a user package holding a
// test scene resource whose camera list names camA and camB, each a camera definition of its own.

#include <gtest/gtest.h>

#include <string>

#include "app/core/shared/JQScene.h"
#include "app/core/shared/JQSceneFactoryService.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJCOMDllDirector.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

namespace nJQSceneTest {

using namespace nVXSceneGraph;

constexpr const char* kScene = "thumbTestScene";
constexpr float kCamAFieldOfView = 0.5F;
constexpr float kCamBFieldOfView = 0.75F;

// The persistence system, counting the private copies made of scene resources.
class cCountingPersistence : public cQVPersistSystem {
public:
    bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                            uint32_t creationNumber, cIVXUnknown* outer) override {
        if (key.type == nPendra::cScene::kSceneResourceType) {
            ++sceneLoads;
        }
        return cQVPersistSystem::GetPrivateResource(key, iid, out, creationNumber, outer);
    }
    int sceneLoads = 0;
};

// The service's class, as the application's director registers it.
class cSceneFactoryDirector : public cKJCOMDllDirector {
public:
    cSceneFactoryDirector() {
        AddCls(VXCOM_nPendra_cJQSceneFactoryServiceCLSID(), VXCOM_nPendra_CreatecJQSceneFactoryService);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F31; }
};

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        nQVFaceTest::ChainSceneGraphClasses();
        static const bool sChained = [] {
            static cSceneFactoryDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        mPersistence = new cCountingPersistence();
        ASSERT_TRUE(mSample.StartPersistence(mPersistence));
        cStringPool* pool = cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        ASSERT_TRUE(mPersistence->RegisterObjectFactory(
            cSceneGraphFactory::kCLSID, nPendra::cScene::kSceneResourceType,
            cSceneGraphFactory::Instance()->AsIVXResourceFactory()));
        ASSERT_TRUE(nQVSampleGame::PrepareSceneGraphWriting());
        const std::string folder = mSample.Layout().userDataDir;
        ASSERT_TRUE(mPersistence->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mPackage.AsPPVoidParam(),
                                                        1, folder.c_str(), "ThumbnailScenes",
                                                        cIQVPersistSystem::kSegmentTypePackage, true));
        WriteCamera("camA_cres", kCamAFieldOfView);
        WriteCamera("camB_cres", kCamBFieldOfView);
        WriteScene();
        mPackage->Flush();
        mFactory = new nPendra::cJQSceneFactoryService();
        ASSERT_TRUE(mFactory->Init());
    }
    void TearDown() override {
        if (mFactory != nullptr) {
            mFactory->Shutdown();
            mFactory = nullptr;
        }
        mPackage = nullptr;
        mSample.Stop();
        nKJSceneGraph::nManagerCache::gStringPool.store(nullptr);
        nKJSceneGraph::nManagerCache::gProcessPool.store(nullptr);
    }

    // A camera definition: a resource whose first child is a viewer with the field of view.
    void WriteCamera(const char* name, float fieldOfView) {
        cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
        cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
        viewer->SetNumberOfViews(1);
        viewer->SetFieldOfView(0, fieldOfView);
        viewer->SetNearFarClipPlanes(0, 0.25F, 40.0F);
        scene->AddChild(viewer);
        ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(
            mPackage, scene->AsISGResource(), scene->Resource(), name, cResourceNode::kCLSID, true));
    }
    // The scene: one transform node standing in for the lights, and the camera list.
    void WriteScene() {
        cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
        cKJAutoRefCount<cTransformNode> lights(new cTransformNode());
        scene->AddChild(lights);
        cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
        list->SetName("thumbnailExtension");
        list->SetBoolValue("camA_cres", true);
        list->SetBoolValue("camB", true);
        scene->AddExtension(list);
        ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(
            mPackage, scene->AsISGResource(), scene->Resource(), kScene, cResourceNode::kCLSID, true));
    }

    // The field of view of view 0 of the scene's viewer; -1 without one.
    static float FieldOfView(nPendra::cIScene* scene) {
        const cIViewerRefNode* viewer = scene != nullptr ? scene->GetViewerRef() : nullptr;
        return viewer != nullptr ? viewer->ViewDefinition(0).fieldOfView : -1.0F;
    }
    // The children of the scene's scene node, first to last.
    static std::vector<cICompositionTreeNode*> Children(nPendra::cIScene* scene) {
        std::vector<cICompositionTreeNode*> children;
        for (cICompositionTreeNode* child = scene->GetSceneNode()->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            children.push_back(child);
        }
        return children;
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cCountingPersistence* mPersistence = nullptr;
    cKJAutoRefCount<cIVXPersistDBSegment> mPackage;
    cKJAutoRefCount<nPendra::cJQSceneFactoryService> mFactory;
};

} // namespace nJQSceneTest
