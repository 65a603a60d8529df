#pragma once

// The face system over the sample installation: the sample's character data (its catalog entries and
// face geometry) written by the sample's own code, the persistence system over it with the scene graph's
// classes readable from records, the skin catalog and the face system as started services.

#include <gtest/gtest.h>

#include <string>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

namespace nQVFaceTest {

// The scene graph's core and geometry classes, as the scene-graph module offers them.
class cSceneGraphClassesDirector : public cKJCOMDllDirector {
public:
    cSceneGraphClassesDirector() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F04; }
};

inline void ChainSceneGraphClasses() {
    static const bool sChained = [] {
        static cSceneGraphClassesDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sChained;
}

class SampleFace : public ::testing::Test {
protected:
    void SetUp() override {
        ChainSceneGraphClasses();
        ASSERT_TRUE(mSample.StartComponents());
        ASSERT_TRUE(nQVSampleGame::WriteCharacterData(mSample.Layout()));
        WriteExtraData();
        if (HasFatalFailure()) {
            return;
        }
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence(NewPersistence()));
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        cIVXPersistResourceFactory* factory =
            nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        for (uint32_t type : {0xE519C933u, 0xFC6EB1F7u, 0x7BA3838Cu, 0xAC4F8687u}) {
            ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(nVXSceneGraph::cSceneGraphFactory::kCLSID,
                                                                     type, factory));
        }
        // The face geometry package, as the application's data scan registers the game's packages.
        const std::string folder = mSample.Layout().resDir + "Kivos3D/";
        cKJAutoRefCount<cIVXPersistDBSegment> faces;
        ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(cIVXPersistDBSegment::kIID, faces.AsPPVoidParam(),
                                                                 1, folder.c_str(), "KivoFaces",
                                                                 cIQVPersistSystem::kSegmentTypePackage, true));
        mCatalog = new nQVMKRCore::cQVSkinCatalog();
        ASSERT_TRUE(mCatalog->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mCatalog));
        mSystem = new nQVMKRCore::cQVMKRFaceSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    }
    // A fixture's own data, written into the installation before the persistence system starts.
    virtual void WriteExtraData() {}
    // A fixture's own persistence system (null: the plain one), handed to the installation to start.
    virtual cQVPersistSystem* NewPersistence() { return nullptr; }

    void TearDown() override {
        if (mSystem != nullptr) {
            mSystem->RemoveGeometry();
            mSystem->RemoveMasks();
            mSystem->FlushAllMeshes();
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        if (mCatalog != nullptr) {
            mCatalog->Shutdown();
            mFramework.RemoveSystemService(mCatalog);
            mCatalog = nullptr;
        }
        mSample.Stop();
        nKJSceneGraph::nManagerCache::gStringPool.store(nullptr);
        nKJSceneGraph::nManagerCache::gProcessPool.store(nullptr);
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<nQVMKRCore::cQVSkinCatalog> mCatalog;
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> mSystem;
};

} // namespace nQVFaceTest
