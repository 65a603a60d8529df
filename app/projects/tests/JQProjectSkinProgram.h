#pragma once

// The running program the clothing-project tests and benchmarks work in: the sample installation with its
// character and project content, the persistence system, the skin and bin catalogs and the content
// registry as started services, and an application object that answers as Morphery's with a UI
// controller stand-in. No test framework here, so that the benchmarks share it.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/core/tests/JQUIControllerStandIn.h"
#include "app/projects/JQProjectSkin.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

// Ends the enclosing bool function with false when the condition fails.
#define VX_PROGRAM_CHECK(condition)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            return false;                                                                                    \
        }                                                                                                    \
    } while (false)

namespace nJQSkinTest {

namespace fs = std::filesystem;

// The sample top: an adult-female top with the overrides "top" (two texture parameters) and "body" (one).
constexpr uint32_t kSampleTop = 50;
const cVXPersistResourceKey kSampleTopKey(nQVMKRCore::kSkinResourceType, nQVSampleGame::kCharacterGroup,
                                          kSampleTop, 0);

// The scene graph's classes, as its module makes them creatable and readable in the program, and the
// character records the projects make by class id.
class cSceneGraphClassesDirector final : public cKJCOMDllDirector {
public:
    cSceneGraphClassesDirector() {
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVBinInfoCLSID(), nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVBinInfo);
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVKivoFragmentCLSID(),
               nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoFragment);
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVKivoOutfitDataCLSID(),
               nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoOutfitData);
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D13; }
};

// The UI controller as the project sees it: the preview character is the outfit data last merged in;
// every call the project makes is noted.
class UIControllerStandIn : public nPendra::testing::UIControllerStandInBase {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != kIID)) {
            return false;
        }
        *out = static_cast<nPendra::cIJQUIController*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    // What the outfit data said when it was merged in.
    struct tMerged {
        uint32_t age = 0;
        uint32_t gender = 0;
        uint32_t species = 0;
        uint32_t category = 0;
        float stretch = 0.0F;
        cVXPersistResourceKey skeleton;
        cQVLID eyeColour;
        cQVLID skinColour;
    };
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) override {
        mPreview = outfit;
        if (outfit != nullptr) {
            mMerged = {outfit->Age(),     outfit->Gender(),      outfit->Species(),  outfit->ActiveCategory(),
                       outfit->Stretch(), outfit->SkeletonKey(), outfit->EyeColor(), outfit->SkinColor()};
        }
        mCalls.push_back("MergeWithPreviewKivo");
    }
    void UpdatePreviewKivo(int32_t category, bool, bool) override {
        mUpdatedCategory = category;
        mCalls.push_back("UpdatePreviewKivo");
    }
    void UpdateIndicators() override { mCalls.push_back("UpdateIndicators"); }
    const cQVLID& GetCreatorId() override { return mCreator; }
    nPendra::tFragmentList GetBinFragments(const cVXPersistResourceKey&) override { return {}; }
    void ClearBinFragmentCache(const cVXPersistResourceKey& bin) override { mClearedBins.push_back(bin); }
    const cQVLID& GetMannequinTone() override { return mMannequinTone; }
    nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t, uint32_t) override { return {}; }
    void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) override { handle.Release(); }
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return mPreview; }
    void SetLookatTarget(uint32_t age, uint32_t gender, uint32_t parts) override {
        mLookAt = {age, gender, parts};
        mCalls.push_back("SetLookatTarget");
    }
    void SetLightingState(bool) override { mCalls.push_back("SetLightingState"); }

    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mPreview;
    tMerged mMerged;
    cQVLID mCreator{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    cQVLID mMannequinTone{nQVSampleGame::kCharacterGroup, 0, 0, 51};
    int32_t mUpdatedCategory = -1;
    std::vector<uint32_t> mLookAt;
    std::vector<cVXPersistResourceKey> mClearedBins;
    std::vector<std::string> mCalls;
};

// Morphery's application object over the sample installation: the sample application that also answers
// cIJQAppFW, with the controller stand-in (or none).
class MorpheryApp : public cQVSampleGameApp, public nPendra::cIJQAppFW {
public:
    explicit MorpheryApp(const nQVSampleGame::tLayout& layout) : cQVSampleGameApp(layout) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == nPendra::cIJQAppFW::kIID && out != nullptr) {
            *out = static_cast<nPendra::cIJQAppFW*>(this);
            return true;
        }
        return cQVSampleGameApp::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cQVSampleGameApp::AddRef(); }
    uint32_t Release() override { return cQVSampleGameApp::Release(); }
    nPendra::cIJQUIController* GetUIController() override { return mController; }
    cIQVConfigurationChangeManager* GetConfigurationChangeManager() override { return nullptr; }

    nPendra::cIJQUIController* mController = nullptr;
};

// The running program over a sample home with the project content. Start begins a program; Stop and Start
// again give a fresh program on the same home.
class SkinProjectProgram {
public:
    SkinProjectProgram() = default;
    ~SkinProjectProgram() { Stop(); }

    // Before the first Start: the program runs on the installation that vx_sample_game wrote into `home`
    // (with the character and project content), its registry in the preferences of `domain`.
    void UseInstalledHome(const std::string& home, const std::string& domain) {
        mSample.UseInstalledHome(home, domain);
        mInstalled = true;
    }

    // The home is written once per program object.
    // False when a part of the program did not start.
    bool Start(bool withApp = true) {
        static const bool sAdded =
            (KJGetCOMDllDirector()->AddDirector(new cSceneGraphClassesDirector()), true);
        (void)sAdded;
        if (!mWritten) {
            VX_PROGRAM_CHECK(mSample.StartComponents());
        } else {
            // A fresh program on the same home: the components start again, the home stays.
            VX_PROGRAM_CHECK(mFramework.COM().RealInit());
            mRestarted = true;
        }
        if (!mWritten && !mInstalled) {
            VX_PROGRAM_CHECK(nQVSampleGame::WriteCharacterData(mSample.Layout()));
            VX_PROGRAM_CHECK(nQVSampleGame::WriteProjectContent(mSample.Layout()));
        }
        mWritten = true;
        mSample.StartApplication();
        VX_PROGRAM_CHECK(mSample.StartPersistence());
        mPersist = mSample.Persistence();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        // Materials and textures are read and written by the scene graph's factory.
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                if (entry.persisted) {
                    mPersist->RegisterObjectFactory(
                        nVXSceneGraph::cSceneGraphFactory::kCLSID, entry.clsid,
                        nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory());
                }
            }
        }
        // The game's and the user's packages, as the program's data scan registers them.
        VX_PROGRAM_CHECK(Open(mSample.Layout().resDir + "Kivos3D/", "ProjectSamples"));
        VX_PROGRAM_CHECK(Open(mSample.Layout().resDir + "Catalog/Bins/", "KivoBins"));
        VX_PROGRAM_CHECK(Open(mSample.Layout().userDataDir + "Downloads/", "KivoExtras"));
        if (fs::is_directory(SavedFolder())) {
            for (const auto& entry : fs::directory_iterator(SavedFolder())) {
                if (entry.path().extension() == ".package") {
                    VX_PROGRAM_CHECK(Open(SavedFolder(), entry.path().stem().string().c_str()));
                }
            }
        }
        // The fragments' bin keys are cached attributes of the segment-cache segment.
        if (mPersist->GetSegmentCacheSegment() == nullptr) {
            mCacheSegment = new cVXDBSegmentPackedFile();
            VX_PROGRAM_CHECK(
                mCacheSegment->Init() &&
                mCacheSegment->SetPath(cKJString((mSample.Layout().userDataDir + "segment.cache").c_str())) &&
                mCacheSegment->Open(true, true));
            mPersist->SetSegmentCacheSegment(mCacheSegment->AsIVXPersistDBSegment());
        }
        KJ::ResetServiceCaches();
        mApp = std::make_unique<MorpheryApp>(mSample.Layout());
        mApp->SetUpDirectories();
        // The preview screen's character: an adult female.
        mController.mPreview = new nQVMKRCore::cQVKivoOutfitData();
        mController.mPreview->SetAge(0x08);
        mController.mPreview->SetGender(0x01);
        mController.mPreview->SetSpecies(1);
        if (withApp) {
            mApp->mController = &mController;
            mFramework.SetApplication(mApp.get());
        }
        mRegistry = new cQVContentRegistry();
        VX_PROGRAM_CHECK(mRegistry->Init());
        VX_PROGRAM_CHECK(mFramework.AddSystemService(mRegistry));
        mSkins = new nQVMKRCore::cQVSkinCatalog();
        VX_PROGRAM_CHECK(mSkins->Init());
        VX_PROGRAM_CHECK(mFramework.AddSystemService(mSkins));
        // The catalog prepares itself on first use: it registers the entries' factory and the locale's
        // item packages.
        ivector<const nQVMKRCore::cIQVSkinEntry*> found;
        mSkins->QuerySkins(&found, 0x08, 0x01, nullptr, nullptr, 0, 0, 0, nullptr);
        VX_PROGRAM_CHECK(!found.empty());
        mBins = new nQVMKRCore::cQVBinCatalog();
        VX_PROGRAM_CHECK(mBins->Init());
        VX_PROGRAM_CHECK(mFramework.AddSystemService(mBins));
        // The bin catalog, too, prepares itself on first use; the pickers list its bins at once.
        VX_PROGRAM_CHECK(mBins->NumBins() > 0);
        return true;
    }
    void Stop() {
        if (mBins != nullptr) {
            mBins->Shutdown();
            mFramework.RemoveSystemService(mBins);
            mBins = nullptr;
        }
        if (mSkins != nullptr) {
            mSkins->Shutdown();
            mFramework.RemoveSystemService(mSkins);
            mSkins = nullptr;
        }
        if (mRegistry != nullptr) {
            mRegistry->Shutdown();
            mFramework.RemoveSystemService(mRegistry);
            mRegistry = nullptr;
        }
        mPackages.clear();
        if (mPersist != nullptr && mCacheSegment != nullptr) {
            mPersist->SetSegmentCacheSegment(nullptr);
        }
        mPersist = nullptr;
        mController.mPreview = nullptr;
        mFramework.SetApplication(nullptr);
        mSample.Stop();
        if (mRestarted) {
            QV::ResetServiceCaches();
            mFramework.COM().RealShutdown();
            mRestarted = false;
        }
        if (mCacheSegment != nullptr) {
            mCacheSegment->Shutdown();
            mCacheSegment = nullptr;
        }
        mApp.reset();
        KJ::ResetServiceCaches();
    }

    bool Open(const std::string& folder, const char* name) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        VX_PROGRAM_CHECK(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(),
                                                         1, folder.c_str(), name,
                                                         cIQVPersistSystem::kSegmentTypePackage, true));
        mPackages.push_back(package);
        return true;
    }

    const nQVSampleGame::tLayout& Layout() const { return mSample.Layout(); }
    std::string ProjectFolder(const std::string& name = "Shirt") const {
        return Layout().userDataDir + "Projects/" + name + "/";
    }
    std::string SavedFolder() const { return Layout().userDataDir + "SavedKivos/"; }
    // The names of the saved-characters folder's files that the sample installation did not put there.
    std::vector<std::string> NewSavedFiles() const {
        std::vector<std::string> names;
        if (fs::is_directory(SavedFolder())) {
            for (const auto& entry : fs::directory_iterator(SavedFolder())) {
                const std::string name = entry.path().filename().string();
                if (name != "SampleKivo.package") {
                    names.push_back(name);
                }
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The sample top's entry as the resource manager holds it (borrowed by the test through `held`).
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> Entry(const cVXPersistResourceKey& key) {
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
        mPersist->GetResource(key, nQVMKRCore::cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr);
        return entry;
    }

    // A clothing project named `name` on the sample top for an adult female in category 0x001.
    cKJAutoRefCount<nPendra::cJQProjectSkin> Project(const char* name = "Shirt") {
        cKJAutoRefCount<nPendra::cJQProjectSkin> project(new nPendra::cJQProjectSkin());
        project->SetName(name);
        project->SetToolTipText("A shirt of my own");
        project->SetAge(0x08);
        project->SetGender(0x01);
        project->SetOutfit(0x04);
        project->SetCategory(0x001);
        project->SetTemplate(Entry(kSampleTopKey));
        return project;
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVPersistSystem> mPersist;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> mPackages;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mCacheSegment;
    std::unique_ptr<MorpheryApp> mApp;
    UIControllerStandIn mController;
    cKJAutoRefCount<cQVContentRegistry> mRegistry;
    cKJAutoRefCount<nQVMKRCore::cQVSkinCatalog> mSkins;
    cKJAutoRefCount<nQVMKRCore::cQVBinCatalog> mBins;
    bool mWritten = false;
    bool mInstalled = false;
    bool mRestarted = false;
};

} // namespace nJQSkinTest
