// The bin catalog's outfit cache assembling the sample's saved character over the sample installation:
// its skin entries and skin nodes, body skeleton, skin textures and materials (read through the
// persistence system), the real texture manager and the tests' stand-in material manager, with the skin
// catalog and face system running.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;
using Key = cVXPersistResourceKey;

const Key kSampleCharacter(cQVKivoOutfitData::kCLSID, 0x7F00D001, 1);

class cAssemblyClassesDirector : public cKJCOMDllDirector {
public:
    cAssemblyClassesDirector() {
        for (const tClassEntry& entry : MaterialsClasses()) {
            AddCls(entry.clsid, entry.create);
            if (entry.persisted) {
                cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5CB1C0; }
};

class OutfitAssembly : public nQVFaceTest::SampleFace {
protected:
    void SetUp() override {
        static const bool sChained = [] {
            static cAssemblyClassesDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        SampleFace::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        cQVPersistSystem* persist = mSample.Persistence();
        cIVXPersistResourceFactory* factory = cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        for (uint32_t type : {cMaterialDefinition::kCLSID, cImageData::kCLSID}) {
            ASSERT_TRUE(persist->RegisterObjectFactory(cSceneGraphFactory::kCLSID, type, factory));
        }
        // The bin catalog registers the record factory the saved character is read through.
        mBinCatalog = new cQVBinCatalog();
        ASSERT_TRUE(mBinCatalog->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mBinCatalog));
        for (const auto& [folder, name] : {std::pair<std::string, const char*>{
                                               mSample.Layout().resDir + "Catalog/Textures/", "SkinTextures"},
                                           {mSample.Layout().userDataDir + "SavedKivos/", "SampleKivo"}}) {
            cKJAutoRefCount<cIVXPersistDBSegment> segment;
            ASSERT_TRUE(persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                                       folder.c_str(), name,
                                                       cIQVPersistSystem::kSegmentTypePackage, true));
            mSegments.push_back(segment);
        }
        // The skin catalog has read its entries before a character is assembled, as the program's start
        // leaves it.
        mCatalog->GetNakedCategory();
        KJ::ResetServiceCaches();
        mMaterials = new nQVCompositingTest::cCompositingMaterialManager();
        mTextures = new cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(mMaterials);
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
    }
    void TearDown() override {
        if (mBinCatalog != nullptr) {
            mBinCatalog->Shutdown();
            mFramework.RemoveSystemService(mBinCatalog);
            mBinCatalog = nullptr;
        }
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mMaterials = nullptr;
        mTextures = nullptr;
        mSegments.clear();
        SampleFace::TearDown();
        KJ::ResetServiceCaches();
    }

    cKJAutoRefCount<cIQVKivoOutfitData> SampleCharacter() {
        cKJAutoRefCount<cIQVKivoOutfitData> loaded;
        EXPECT_TRUE(mSample.Persistence()->GetPrivateResource(kSampleCharacter, cIQVKivoOutfitData::kIID,
                                                              loaded.AsPPVoidParam(), 0, nullptr));
        return loaded;
    }

    // The names of the skins on the record's cache skeleton, sorted, and the number of shapes it holds.
    static std::vector<std::string> SkinNames(cIQVKivoOutfitData& record) {
        std::vector<std::string> names;
        cICompositionTreeNode* skeleton = record.CacheSkeleton();
        for (cISkinExtension* skin = nKJSceneGraph::NextSkin(skeleton, nullptr); skin != nullptr;
             skin = nKJSceneGraph::NextSkin(skeleton, skin)) {
            names.push_back(skin->Name());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static size_t ShapeCount(cIQVKivoOutfitData& record) {
        tShapeList shapes;
        AppendTreeShapes(record.CacheSkeleton(), shapes);
        return shapes.size();
    }

    cKJAutoRefCount<cQVBinCatalog> mBinCatalog;
    cKJAutoRefCount<nQVCompositingTest::cCompositingMaterialManager> mMaterials;
    cKJAutoRefCount<cTextureManager> mTextures;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> mSegments;
};

TEST_F(OutfitAssembly, TheFinishedCacheSkeletonWearsTheSampleCharactersSkins) {
    const std::vector<std::string> worn{"12", "13", "16", "17"};

    // Tick by tick.
    cKJAutoRefCount<cIQVKivoOutfitData> ticked = SampleCharacter();
    ASSERT_NE(ticked, nullptr);
    mBinCatalog->CacheOutfit(1, ticked, 0x001);
    uint32_t frame = 0;
    while (!mBinCatalog->OutfitEntryComplete(1) || !mBinCatalog->OutfitQueue().empty()) {
        mBinCatalog->OnTick(++frame);
        ASSERT_LT(frame, 200u) << "the assembly does not end";
    }
    // Five set-up steps of eleven visits, the resource waits, the other steps and one tick per shape.
    EXPECT_GE(frame, 5u * 11u + 13u);
    ASSERT_NE(ticked->CacheSkeleton(), nullptr);
    EXPECT_EQ(SkinNames(*ticked), worn);
    EXPECT_EQ(ShapeCount(*ticked), 4u);

    // Forced: cleared with the finish flag, the same character comes out complete at once.
    cKJAutoRefCount<cIQVKivoOutfitData> forced = SampleCharacter();
    mBinCatalog->CacheOutfit(2, forced, 0x001);
    mBinCatalog->OnTick(++frame);
    cKJAutoRefCount<cIQVKivoOutfitData> out;
    EXPECT_TRUE(mBinCatalog->ClearOutfitEntry(2, out.AsPPTypeParam(), true));
    EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), static_cast<cIQVKivoOutfitData*>(forced));
    EXPECT_EQ(SkinNames(*forced), worn);
    EXPECT_EQ(ShapeCount(*forced), 4u);
    EXPECT_EQ(cQVBinCatalog::WaitLimit(), cQVBinCatalog::kNormalWaitLimit);
}

} // namespace
