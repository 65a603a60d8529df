#pragma once

// The image-generation cache over the sample game: its character data and project content with the bin
// catalog (the character helpers' fixture), the animation system, the sample game's thumbnail cameras and
// lights, the scene-graph service with a material script for the sample's materials, the scene factory,
// the image buffer factory, and the window program's windowed device (run under xvfb-run -a). The
// user-data folder (0x2BCFCE83) is the sample's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "app/core/application/JQImageGenCache.h"
#include "app/core/shared/JQFragmentNames.h"
#include "app/core/shared/JQSceneFactoryService.h"
#include "app/core/shared/tests/JQSceneGraphTestSupport.h"
#include "app/core/tools/QVSampleThumbnailScene.h"
#include "app/projects/tests/JQCharacterTestSupport.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/common/QVServiceAccessors.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "testing/VXTestData.h"
#include "testing/VXWindowProgram.h"

namespace nJQImageGenTest {

using nPendra::cJQImageGenData;

inline cQVLID IdOf(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

class ImageGen : public nJQCharacterTest::SampleCharacter {
protected:
    void SetUp() override {
        mProgram = vx::testing::WindowProgram::Shared();
        ASSERT_NE(mProgram, nullptr) << "no display or device: run the tests under xvfb-run -a";
        // The graphic system is found once, with the program's framework; the rest runs on the sample's.
        ASSERT_NE(nKJGraphic4::CurrentDevice(), nullptr);
        // So are the image manipulation (user pictures load through it) and the 2D drawer (brushes).
        ASSERT_NE(nKJGraphic4::ImageManipulation(), nullptr);
        ASSERT_NE(nKJGraphic4::Draw2D(), nullptr);
        KJSetFramework(&mFramework);
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
            return true;
        }();
        (void)sChained;
        nJQSceneGraphTest::ChainOutfitClass();
        nQVFaceTest::ChainMaterialClasses();
        SampleCharacter::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mAnimation = new nVXSceneDBAnim::cSceneDBAnimSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mAnimation));
        WriteThumbnailScene();
        if (HasFatalFailure()) {
            return;
        }
        mScenes = new nPendra::cJQSceneFactoryService();
        ASSERT_TRUE(mScenes->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mScenes));
        StartSceneGraph();
        if (HasFatalFailure()) {
            return;
        }
        cKJAutoRefCount<cIVXPersistResourceFactory> existing;
        if (!Manager()->FindObjectFactory(nPendra::kImageGenPictureType, existing.AsPPTypeParam())) {
            mBuffers = new cVXPersistBufferResourceFactory();
            ASSERT_TRUE(Manager()->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                                         nPendra::kImageGenPictureType, mBuffers));
        }
    }
    void TearDown() override {
        mCache.reset();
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
        StopSceneGraph();
        SampleCharacter::TearDown();
        mBuffers = nullptr;
        QV::ResetServiceCaches();
        if (mProgram != nullptr) {
            mProgram->Resume();
        }
    }

    cIVXPersistResourceManager* Manager() { return mSample.Persistence()->AsIVXPersistResourceManager(); }

    // A fresh cache, loaded from the user-data folder.
    nPendra::cJQImageGenCache& LoadCache() {
        mCache = std::make_unique<nPendra::cJQImageGenCache>();
        mCache->LoadImageGenCache();
        return *mCache;
    }

    bool StandInMaterials() const override { return false; }

    // The scene-graph service as the program runs it, whose display list draws the brushes' scenes, with
    // the test's material script for the sample's materials.
    void StartSceneGraph() { nJQSceneGraphTest::StartSceneGraph(mFramework, mSceneGraph, MaterialScript()); }
    virtual std::string MaterialScript() const {
        return vx::testing::DataPath("thumbnail-materials.matscript");
    }
    void StopSceneGraph() { nJQSceneGraphTest::StopSceneGraph(mFramework, mSceneGraph); }

    // The sample game's thumbnail cameras and lights, written by its generator into the game's scene folder
    // and opened there as the application's data scan opens the game's packages; the scene graph's
    // factory reads every type of the scene graph (the lights among them), as the scene-graph service
    // registers it.
    void WriteThumbnailScene() {
        ASSERT_TRUE(nQVSampleGame::PrepareSceneGraphWriting());
        ASSERT_TRUE(nQVSampleGame::WriteThumbnailCameras(mSample.Layout()));
        for (uint32_t type : nVXSceneGraph::cSceneGraphSystem::kFactoryTypes) {
            Manager()->RegisterObjectFactory(
                nVXSceneGraph::cSceneGraphFactory::kCLSID, type,
                nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory());
        }
        const std::string folder = mSample.Layout().resDir + "Kivos3D/";
        ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, mThumbnails.AsPPVoidParam(), 1, folder.c_str(), "ThumbnailCameras",
            cIQVPersistSystem::kSegmentTypePackage, true));
    }

    // The sample's adult-female top (item 50) on the mannequin, camera 0.
    static cJQImageGenData TopRequest(uint16_t width, uint16_t height) {
        cJQImageGenData request;
        request.cameraSetting = 0;
        request.imageKind = 1;
        request.itemKey = nJQCharacterTest::Skin(nQVSampleGame::kFirstProjectItem);
        request.width = width;
        request.height = height;
        request.age = 8;
        request.gender = 1;
        request.categoryFlags = 1;
        request.outfitPart = 4;
        return request;
    }

    vx::testing::WindowProgram* mProgram = nullptr;
    cKJAutoRefCount<nVXSceneDBAnim::cSceneDBAnimSystem> mAnimation;
    cKJAutoRefCount<nPendra::cJQSceneFactoryService> mScenes;
    cKJAutoRefCount<nVXSceneGraph::cSceneGraphSystem> mSceneGraph;
    cKJAutoRefCount<cIVXPersistDBSegment> mThumbnails;
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mBuffers;
    std::unique_ptr<nPendra::cJQImageGenCache> mCache;
};

} // namespace nJQImageGenTest
