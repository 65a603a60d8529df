#pragma once

// The thumbnail fragments' fixture: the sample character (outfit 1 of the saved characters) with its faces,
// the animation system, a thumbnail-camera scene of the test's own, the scene factory, and the window
// program's windowed device (run under xvfb-run -a).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "app/core/shared/JQBrush.h"
#include "app/core/shared/JQFragmentNames.h"
#include "app/core/shared/JQFragmentObjects.h"
#include "app/core/shared/JQScene.h"
#include "app/core/shared/JQSceneFactoryService.h"
#include "app/core/shared/tests/JQSceneGraphTestSupport.h"
#include "app/core/shared/tests/JQSharedTestSupport.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/tests/QVOutfitSampleFaces.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/common/tools/QVSampleGame.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTestData.h"

namespace nJQFragmentTest {

using namespace nVXSceneGraph;
using nPendra::cIJQBrush;
using nPendra::cJQBrush;
using nQVMKRCore::cIQVKivoOutfitData;

// The brush as the application's brushes fill it: one fragment per slot.
class cTestBrush : public cJQBrush {
public:
    using cJQBrush::cJQBrush;
    using cJQBrush::Slot;
    template <class F> F* Add() {
        auto fragment = std::make_unique<F>();
        F* kept = fragment.get();
        AddSlot(std::move(fragment));
        kept->SetupScene();
        return kept;
    }
};

class Fragments : public nQVOutfitTest::SampleOutfits {
protected:
    void SetUp() override {
        mProgram = nJQSharedTest::Program();
        ASSERT_NE(mProgram, nullptr);
        // The graphic system is found once, with the program's framework; the rest runs on the sample's.
        ASSERT_NE(nKJGraphic4::CurrentDevice(), nullptr);
        KJSetFramework(&mFramework);
        KJ::ResetServiceCaches();
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
            return true;
        }();
        (void)sChained;
        nJQSceneGraphTest::ChainOutfitClass();
        nQVFaceTest::ChainMaterialClasses();
        SampleOutfits::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mTextures = new cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
        mAnimation = new nVXSceneDBAnim::cSceneDBAnimSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mAnimation));
        WriteThumbnailScene();
        if (HasFatalFailure()) {
            return;
        }
        mScenes = new nPendra::cJQSceneFactoryService();
        ASSERT_TRUE(mScenes->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mScenes));
        const std::string folder = mSample.Layout().userDataDir + "SavedKivos/";
        ASSERT_TRUE(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mSaved.AsPPVoidParam(), 1,
                                                    folder.c_str(), "SampleKivo",
                                                    cIQVPersistSystem::kSegmentTypePackage, true));
        ASSERT_TRUE(
            mPersist->GetResource(cVXPersistResourceKey(0xAC598EAC, nQVSampleGame::kSavedKivoGroup, 1),
                                  cIQVKivoOutfitData::kIID, mKivo.AsPPVoidParam(), 0, nullptr));
    }
    void TearDown() override {
        StopSceneGraph();
        mKivo = nullptr;
        mSaved = nullptr;
        mThumbnails = nullptr;
        if (mScenes != nullptr) {
            mScenes->Shutdown();
            mFramework.RemoveSystemService(mScenes);
        }
        mScenes = nullptr;
        if (mAnimation != nullptr) {
            mAnimation->Shutdown();
            mFramework.RemoveSystemService(mAnimation);
        }
        mAnimation = nullptr;
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mTextures = nullptr;
        SampleOutfits::TearDown();
        if (mProgram != nullptr) {
            mProgram->Resume();
        }
    }

    // The sample game's thumbnail cameras, written by its generator into the game's scene folder and opened
    // there as the application's data scan opens the game's packages; the scene graph's factory reads
    // every type of the scene graph (the lights among them), as the scene-graph service registers it.
    void WriteThumbnailScene() {
        ASSERT_TRUE(nQVSampleGame::WriteApplicationData(mSample.Layout()));
        for (uint32_t type : cSceneGraphSystem::kFactoryTypes) {
            mPersist->RegisterObjectFactory(cSceneGraphFactory::kCLSID, type,
                                            cSceneGraphFactory::Instance()->AsIVXResourceFactory());
        }
        OpenGamePackage("Kivos3D/", "ThumbnailCameras", mThumbnails);
    }
    void OpenGamePackage(const char* folder, const char* name,
                         cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        const std::string path = mSample.Layout().resDir + folder;
        ASSERT_TRUE(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                                    path.c_str(), name,
                                                    cIQVPersistSystem::kSegmentTypePackage, true));
    }

    // The scene-graph service as the program runs it, with the sample's skin textures and materials and the
    // test's material script.
    void StartSceneGraph() {
        OpenGamePackage("Catalog/Textures/", "SkinTextures", mSkinTextures);
        nJQSceneGraphTest::StartSceneGraph(mFramework, mSceneGraph,
                                           vx::testing::DataPath("thumbnail-materials.matscript"));
    }
    void StopSceneGraph() {
        nJQSceneGraphTest::StopSceneGraph(mFramework, mSceneGraph);
        mSkinTextures = nullptr;
    }

    // A brush with a global root, as the face-operation and Kivo-bin brushes give their shared slots.
    static cKJAutoRefCount<cTestBrush> SharedBrush() {
        cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 1, 1, 0, 0));
        cKJAutoRefCount<cTransformNode> root(new cTransformNode());
        brush->SetGlobalRoot(root);
        return brush;
    }
    // The sample character with its skeleton made, as shared slots get it.
    void GiveSkeleton() {
        cKJAutoRefCount<cICompositionTreeNode> skeleton;
        mKivo->CreateEmptySkeleton(skeleton.AsPPTypeParam());
        ASSERT_NE(skeleton, nullptr);
        mKivo->SetCacheSkeleton(skeleton);
    }
    // The states after each of `updates` updates of slot 0.
    static std::vector<int32_t> States(cIJQBrush* brush, int updates) {
        std::vector<int32_t> states;
        for (int i = 0; i < updates; ++i) {
            brush->UpdateSlot(0);
            states.push_back(brush->GetSlotState(0));
        }
        return states;
    }

    vx::testing::WindowProgram* mProgram = nullptr;
    cKJAutoRefCount<cTextureManager> mTextures;
    cKJAutoRefCount<nVXSceneDBAnim::cSceneDBAnimSystem> mAnimation;
    cKJAutoRefCount<nPendra::cJQSceneFactoryService> mScenes;
    cKJAutoRefCount<cIVXPersistDBSegment> mThumbnails;
    cKJAutoRefCount<cIVXPersistDBSegment> mSkinTextures;
    cKJAutoRefCount<cSceneGraphSystem> mSceneGraph;
    cKJAutoRefCount<cIVXPersistDBSegment> mSaved;
    cKJAutoRefCount<cIQVKivoOutfitData> mKivo;
};

} // namespace nJQFragmentTest
