#pragma once

// The program every editor test runs in: a windowed device of the Direct3D emulation at 800 x 600 under
// xvfb-run with the real framework, window manager and message servers (testing/VXWindowProgram.h); a
// sample installation with its character data and UI package; the persistence system over it (also the
// resource manager the UI scripts load through), the skin catalog, the bin catalog and the face system as
// started services; the control factory with DejaVu Sans and the UI-script service. An application object
// over the installation answers as Morphery's, with a recording UI controller whose preview character is a
// real outfit record. Started once per test program and stopped after its last test. Header-only.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/JQAppFW.h"
#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/core/tests/JQUIControllerStandIn.h"
#include "app/core/tools/QVSampleUIData.h"
#include "app/editor/JQUICreateKivo.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "restypes/KJCursorManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace nJQEditorTest {

using nPendra::cIJQUIController;

// The character records the editor's helpers load by class id.
class cCharacterRecordsDirector final : public cKJCOMDllDirector {
public:
    cCharacterRecordsDirector() {
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVBinInfoCLSID(), nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVBinInfo);
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVKivoFragmentCLSID(),
               nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoFragment);
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVKivoOutfitDataCLSID(),
               nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoOutfitData);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0E10; }
};

// The UI controller the editor sees: its window is the program's main window (the dialogs' owner), its
// preview character a real outfit record, and it notes the mode switches and camera aims asked of it.
class RecordingController final : public nPendra::testing::UIControllerStandInBase {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != kIID)) {
            return false;
        }
        *out = static_cast<cIJQUIController*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    cIVXWin* AsIVXWin() override { return mWindow; }
    void SetUIMode(eUIModes mode) override {
        mModes.push_back(mode);
        mSaveCalls.push_back("SetUIMode " + std::to_string(mode));
        if (mOnSetUIMode) {
            mOnSetUIMode();
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return mPreview; }
    void SetLookatTarget(uint32_t age, uint32_t gender, uint32_t parts) override {
        mLookAts.push_back({age, gender, parts});
    }
    void SetLightingState(bool on) override { mLighting.push_back(on); }

    // The character edits: the preview takes an outfit over as the controller's does (a new record when
    // there is none, entries dropped on another age or gender, the outfit merged, the naked entries, valid
    // parts 0xFFFFFFF7; null lets the preview go), and the rebuilds, indicators and fades are counted.
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) override {
        ++mMerges;
        if (outfit == static_cast<nQVMKRCore::cIQVKivoOutfitData*>(mPreview)) {
            return;
        }
        if (outfit == nullptr) {
            mPreview = nullptr;
            return;
        }
        if (mPreview == nullptr) {
            mPreview = new nQVMKRCore::cQVKivoOutfitData();
            mPreview->SetValidParts(0);
        }
        if (mPreview->Age() != outfit->Age() || mPreview->Gender() != outfit->Gender()) {
            mPreview->ClearAllEntries();
        }
        mPreview->MergeOutfits(outfit);
        mPreview->SetupNakedEntries();
        mPreview->SetValidParts(0xFFFFFFF7);
    }
    void UpdatePreviewKivo(int32_t category, bool flag, bool fade) override {
        mUpdates.push_back({uint32_t(category), flag, fade});
    }
    void UpdateIndicators() override { ++mIndicators; }
    void Fade() override { ++mFades; }

    // The save: the creator id and studio setting it reads; the bin caches it drops and the images it asks
    // for are noted in call order in mSaveCalls ("ClearBinFragmentCache", "GetImage", "SetUIMode <mode>").
    const cQVLID& GetCreatorId() override { return mCreatorId; }
    bool SaveZanduKivo() override { return mSaveZandu; }
    void ClearBinFragmentCache(const cVXPersistResourceKey& bin) override {
        mClearedBins.push_back(bin);
        mSaveCalls.push_back("ClearBinFragmentCache");
    }
    bool GetImage(nPendra::cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t) override {
        mImages.push_back({request, refresh});
        mSaveCalls.push_back("GetImage");
        if (out != nullptr) {
            *out = nullptr;
        }
        return false;
    }

    // A fresh preview character of the age and gender (flags), species 1.
    void NewPreview(uint8_t age, uint8_t gender) {
        mPreview = new nQVMKRCore::cQVKivoOutfitData();
        mPreview->SetAge(age);
        mPreview->SetGender(gender);
        mPreview->SetSpecies(1);
    }
    void Clear() {
        mOnSetUIMode = nullptr;
        mModes.clear();
        mLookAts.clear();
        mLighting.clear();
        mMerges = 0;
        mUpdates.clear();
        mIndicators = 0;
        mFades = 0;
        mCreatorId = cQVLID::EmptyId;
        mSaveZandu = false;
        mClearedBins.clear();
        mImages.clear();
        mSaveCalls.clear();
    }

    cIVXWin* mWindow = nullptr;
    cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> mPreview;
    std::vector<eUIModes> mModes;
    // Runs at each SetUIMode, after the mode is noted.
    std::function<void()> mOnSetUIMode;
    std::vector<std::vector<uint32_t>> mLookAts;
    std::vector<bool> mLighting;
    struct tUpdate {
        uint32_t category;
        bool flag;
        bool fade;
        friend bool operator==(const tUpdate&, const tUpdate&) = default;
    };
    int mMerges = 0;
    std::vector<tUpdate> mUpdates;
    int mIndicators = 0;
    int mFades = 0;
    // The save's.
    cQVLID mCreatorId;
    bool mSaveZandu = false;
    std::vector<cVXPersistResourceKey> mClearedBins;
    struct tImageRequest {
        nPendra::cJQImageGenData request;
        bool refresh;
    };
    std::vector<tImageRequest> mImages;
    std::vector<std::string> mSaveCalls;
};

// Morphery's application over the installation: the sample application that also answers cIJQAppFW.
class MorpheryApp final : public cQVSampleGameApp, public nPendra::cIJQAppFW {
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
    cIJQUIController* GetUIController() override { return mController; }
    cIQVConfigurationChangeManager* GetConfigurationChangeManager() override { return nullptr; }

    cIJQUIController* mController = nullptr;
};

class EditorProgram {
public:
    static constexpr uint32_t kWidth = 800;
    static constexpr uint32_t kHeight = 600;
    // A user-data folder the program copies into its own home before it starts its services; set before
    // the first Shared() or Start().
    static inline std::string sStartOnUserData;

    // The one program of the test program; null when it did not start (the reason in Failure()).
    static EditorProgram* Shared() {
        static EditorProgram* sProgram = [] {
            auto* program = new EditorProgram();
            class Stopper : public ::testing::Environment {
            public:
                explicit Stopper(EditorProgram* owned) : mOwned(owned) {}
                void TearDown() override { delete mOwned; }
                EditorProgram* mOwned;
            };
            ::testing::AddGlobalTestEnvironment(new Stopper(program));
            program->Start();
            return program;
        }();
        if (sProgram->mStarted) {
            sProgram->Resume();
        }
        return sProgram;
    }
    static const std::string& Failure() { return Shared()->mFailure; }
    bool Started() const { return mStarted; }

    EditorProgram() = default;
    ~EditorProgram() { Stop(); }
    EditorProgram(const EditorProgram&) = delete;
    EditorProgram& operator=(const EditorProgram&) = delete;

    // Starts the program (once); false with the reason in mFailure when a part did not start. Shared()
    // starts its own; a benchmark starts one for its run.
    bool Start() {
        mStarted = StartParts();
        return mStarted;
    }
    const std::string& FailureReason() const { return mFailure; }

    // Makes the program's framework and application current again.
    void Resume() {
        mWindows->Resume();
        cVXFramework::sSetApplication(mApp.get());
        KJ::ResetServiceCaches();
    }

    vx::testing::WindowProgram& Windows() { return *mWindows; }
    cVXFramework& Framework() { return mWindows->Framework(); }
    cIVXWin* Main() { return mWindows->Manager()->GetMainWindow(); }
    RecordingController& Controller() { return mController; }
    MorpheryApp& App() { return *mApp; }
    nQVMKRCore::cQVMKRFaceSystem* Faces() { return mFaces; }
    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    cIVXCursorManager* Cursors() { return mWindows->Manager()->GetCursorManager(); }
    // Delivers what the first-generation server has queued, as a tick of the main loop does.
    void TickMessages() {
        static uint32_t sFrame = 0;
        if (cIVXMessageServer* server = KJ::MS()) {
            server->OnTick(++sFrame);
        }
    }

private:
    bool Fail(const std::string& reason) {
        mFailure = reason;
        return false;
    }

    bool StartParts() {
        nQVFaceTest::ChainSceneGraphClasses();
        nQVFaceTest::ChainMaterialClasses();
        static const bool sChained = [] {
            nQVSampleGame::AddComponentDirectors();
            nQVSampleGame::AddUIPackageDirectors();
            KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
            KJGetCOMDllDirector()->AddDirector(new cCharacterRecordsDirector());
            return true;
        }();
        (void)sChained;
        mWindows = std::make_unique<vx::testing::WindowProgram>(kWidth, kHeight);
        if (!mWindows->Start() || !mWindows->SettleInput()) {
            return Fail("the window program did not start: run the tests under xvfb-run -a");
        }
        mWindows->Resume();
        cIVXWin* main = Main();
        if (main == nullptr) {
            return Fail("no main window");
        }
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        nQVUI::ResetUIScriptLoadResolution();
        mController.mWindow = main;

        mHome = std::make_unique<vx::testing::SampleGameHome>();
        // The panels' content: the project samples and the editor's own (built-in tones, bins, user-made
        // colours); the application's texts for the editor's messages.
        if (!mHome->Ok() || !nQVSampleGame::WriteCharacterData(mHome->Layout()) ||
            !nQVSampleGame::WriteProjectContent(mHome->Layout()) ||
            !nQVSampleGame::WriteEditorContent(mHome->Layout()) ||
            !nQVSampleGame::WriteUIPackage(mHome->Layout()) || !nQVSampleGame::WriteUIData(mHome->Layout())) {
            return Fail("the sample installation was not written");
        }
        // A program started anew on another program's user data (the save's reload test): copied in
        // before any service reads it.
        if (!sStartOnUserData.empty()) {
            std::error_code failed;
            std::filesystem::copy(sStartOnUserData, mHome->Layout().userDataDir,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing,
                                  failed);
            if (failed) {
                return Fail("the user data to start on was not copied: " + failed.message());
            }
        }
        mWindows->Resume();
        mApp = std::make_unique<MorpheryApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mApp->mController = &mController;
        cVXFramework::sSetApplication(mApp.get());
        return StartCharacters() && StartUI();
    }

    // The persistence system, the string pool, the face geometry, the skin catalog, the face system and the
    // bin catalog, as the application's start-up leaves them.
    bool StartCharacters() {
        cVXFramework& framework = Framework();
        mPersist = new cQVPersistSystem();
        if (!mPersist->Init() || !framework.AddSystemService(mPersist)) {
            return Fail("the persistence system did not start");
        }
        KJ::ResetServiceCaches();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        cIVXPersistResourceFactory* factory =
            nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        for (uint32_t type :
             {0xE519C933u, 0xFC6EB1F7u, 0x7BA3838Cu, 0xAC4F8687u, nVXSceneGraph::cMaterialDefinition::kCLSID,
              nVXSceneGraph::cImageData::kCLSID, nVXSceneGraph::cLevelInfo::kCLSID}) {
            mPersist->RegisterObjectFactory(nVXSceneGraph::cSceneGraphFactory::kCLSID, type, factory);
        }
        const nQVSampleGame::tLayout& layout = mHome->Layout();
        if (!Open(layout.resDir + "Kivos3D/", "KivoFaces", mFacePackage)) {
            return Fail("the face package did not open");
        }
        // The user-made colours of the editor's content, downloaded packages the catalogs take in.
        if (!OpenUserContent()) {
            return Fail("the editor's user-made packages did not open");
        }
        mCatalog = new nQVMKRCore::cQVSkinCatalog();
        if (!mCatalog->Init() || !framework.AddSystemService(mCatalog)) {
            return Fail("the skin catalog did not start");
        }
        mFaces = new nQVMKRCore::cQVMKRFaceSystem();
        if (!framework.AddSystemService(mFaces)) {
            return Fail("the face system did not start");
        }
        mRecords = new nQVMKRCore::cQVBinInfoFactory();
        for (uint32_t type : {0xAC598EACu, 0x6C4F359Du, 0x0C560F39u}) {
            mPersist->RegisterObjectFactory(nQVMKRCore::cQVBinInfoFactory::kFactoryID, type, mRecords);
        }
        if (!Open(layout.resDir + "Catalog/Bins/", "KivoBins", mBins)) {
            return Fail("the bins did not open");
        }
        if (mPersist->GetSegmentCacheSegment() == nullptr) {
            mCacheSegment = new cVXDBSegmentPackedFile();
            mCacheSegment->Init();
            mCacheSegment->SetPath(cKJString((layout.userDataDir + "segment.cache").c_str()));
            if (!mCacheSegment->Open(true, true)) {
                return Fail("the segment cache did not open");
            }
            mPersist->SetSegmentCacheSegment(mCacheSegment->AsIVXPersistDBSegment());
        }
        KJ::ResetServiceCaches();
        mBinCatalog = new nQVMKRCore::cQVBinCatalog();
        if (!mBinCatalog->Init() || !framework.AddSystemService(mBinCatalog)) {
            return Fail("the bin catalog did not start");
        }
        mCatalog->ParseCatalog();
        return true;
    }

    // The control factory with the fonts and colours of the UI package's scripts, the package in front of
    // the persistence system and the UI-script service.
    bool StartUI() {
        cVXFramework& framework = Framework();
        framework.AddSystemService(mControls);
        framework.AddSystemService(mScripts);
        KJ::ResetServiceCaches();
        if (!mControls->Init() || KJ::FO() == nullptr) {
            return Fail("the control factory did not start");
        }
        struct tFont {
            uint32_t size;
            uint32_t id;
        };
        for (const tFont& font :
             {tFont{11, nQVSampleGame::kSystemFontID}, tFont{11, nQVSampleGame::kButtonFontID},
              tFont{9, nQVSampleGame::kMain9FontID}}) {
            cIVXFont* face = KJ::FO()->FontAcquire(cKJString(nQVSampleGame::kFontPath), font.size, 0, false);
            if (face == nullptr) {
                return Fail("DejaVu Sans (fonts-dejavu-core) is needed");
            }
            mControls->SetSystemFont(font.id, face);
            face->Release();
        }
        cKJAutoRefCount<cIVXString> main9(new cKJString(nQVSampleGame::kMain9FontName));
        mControls->SetFontMapping(nQVSampleGame::kMain9FontID, main9);
        mPersist->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                        nQVSampleGame::kUIPictureType, mImages);
        mUIPackage = new cVXDBSegmentPackedFile();
        mUIPackage->Init();
        mUIPackage->SetPath(cKJString((mHome->Layout().resDir + nQVSampleGame::kUIPackageFile).c_str()));
        if (!mUIPackage->Open(true, false) || !mPersist->RegisterDBSegmentFront(mUIPackage)) {
            return Fail("the UI package did not open");
        }
        mTextPackage = new cVXDBSegmentPackedFile();
        mTextPackage->Init();
        mTextPackage->SetPath(
            cKJString((mHome->Layout().gameDataDir + nQVSampleGame::nUIData::kUITextPackage).c_str()));
        if (!mTextPackage->Open(true, false) || !mPersist->RegisterDBSegmentFront(mTextPackage)) {
            return Fail("the application's texts did not open");
        }
        if (!mScripts->Init()) {
            return Fail("the UI-script service did not start");
        }
        return true;
    }

public:
    // Opens the downloaded packages of the editor's content that exist (a panel's delete removes one).
    bool OpenUserContent() {
        const std::string downloads = mHome->Layout().userDataDir + "Downloads/";
        for (auto& [name, segment] : mUserContent) {
            if (segment == nullptr && std::filesystem::exists(downloads + name + ".package") &&
                !Open(downloads, name, segment)) {
                return false;
            }
        }
        return true;
    }
    // Forgets the packages a delete took out, so that OpenUserContent opens them anew.
    void ForgetUserContent() {
        for (auto& [name, segment] : mUserContent) {
            segment = nullptr;
        }
    }

private:
    bool Open(const std::string& folder, const char* name, cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        return mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                               folder.c_str(), name, cIQVPersistSystem::kSegmentTypePackage,
                                               true) &&
               segment != nullptr;
    }

    void Stop() {
        if (mWindows == nullptr) {
            return;
        }
        Resume();
        cVXFramework& framework = Framework();
        nQVUI::ResetUIScriptLoadResolution();
        mScripts->Shutdown();
        mControls->Shutdown();
        framework.RemoveSystemService(mScripts);
        framework.RemoveSystemService(mControls);
        if (mBinCatalog != nullptr) {
            mBinCatalog->Shutdown();
            framework.RemoveSystemService(mBinCatalog);
        }
        if (mFaces != nullptr) {
            mFaces->RemoveGeometry();
            mFaces->RemoveMasks();
            mFaces->FlushAllMeshes();
            framework.RemoveSystemService(mFaces);
        }
        if (mCatalog != nullptr) {
            mCatalog->Shutdown();
            framework.RemoveSystemService(mCatalog);
        }
        if (mPersist != nullptr) {
            if (mCacheSegment != nullptr) {
                mPersist->SetSegmentCacheSegment(nullptr);
            }
            mPersist->Shutdown();
            framework.RemoveSystemService(mPersist);
        }
        if (mCacheSegment != nullptr) {
            mCacheSegment->Shutdown();
        }
        mBinCatalog = nullptr;
        mFaces = nullptr;
        mCatalog = nullptr;
        mRecords = nullptr;
        mBins = nullptr;
        mFacePackage = nullptr;
        ForgetUserContent();
        mUIPackage = nullptr;
        mTextPackage = nullptr;
        mCacheSegment = nullptr;
        mPersist = nullptr;
        nKJSceneGraph::nManagerCache::gStringPool.store(nullptr);
        nKJSceneGraph::nManagerCache::gProcessPool.store(nullptr);
        mController.mPreview = nullptr;
        KJ::ResetServiceCaches();
        mWindows->Resume();
        mWindows.reset();
        mApp.reset();
        mHome.reset();
    }

    bool mStarted = false;
    std::string mFailure;
    RecordingController mController;
    std::unique_ptr<vx::testing::WindowProgram> mWindows;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<MorpheryApp> mApp;
    cKJAutoRefCount<cQVPersistSystem> mPersist;
    cKJAutoRefCount<nQVMKRCore::cQVSkinCatalog> mCatalog;
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> mFaces;
    cKJAutoRefCount<nQVMKRCore::cQVBinInfoFactory> mRecords;
    cKJAutoRefCount<nQVMKRCore::cQVBinCatalog> mBinCatalog;
    cKJAutoRefCount<cIVXPersistDBSegment> mFacePackage;
    cKJAutoRefCount<cIVXPersistDBSegment> mBins;
    std::pair<const char*, cKJAutoRefCount<cIVXPersistDBSegment>> mUserContent[6] = {
        {"EditorTones", nullptr},
        {"EditorEyes", nullptr},
        // The clothing panel's user-made top.
        {"EditorClothes", nullptr},
        // The hair panel's.
        {"EditorHair", nullptr},
        // The make-up panel's.
        {"EditorMakeup", nullptr},
        // The accessories panel's.
        {"EditorAccessories", nullptr}};
    cKJAutoRefCount<cVXDBSegmentPackedFile> mCacheSegment;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mUIPackage;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mTextPackage;
    cKJAutoRefCount<cVXWinCtrlMgr> mControls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXUIScriptService> mScripts{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
};

// A fixture with an editor made, under the main window, and initialised for an adult female preview.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = EditorProgram::Shared();
        ASSERT_TRUE(program->Started()) << EditorProgram::Failure();
        main = program->Main();
        controller().NewPreview(8, 1);
        controller().Clear();
        program->App().mController = &controller();
    }
    void TearDown() override {
        if (program == nullptr || !program->Started()) {
            return;
        }
        DestroyEditor();
        program->App().mController = &controller();
        controller().Clear();
    }

    // A new editor (held by the fixture) under the main window, which initialises it as the window system
    // does; with `attach` false it is left alone, not initialised.
    template <typename Editor = nPendra::cJQUICreateKivo> Editor* MakeEditor(bool attach = true) {
        auto* made = new Editor();
        editor = made;
        made->SetArea(0, 0, int32_t(EditorProgram::kWidth), int32_t(EditorProgram::kHeight));
        if (attach) {
            EXPECT_TRUE(main->ChildAdd(made));
        }
        return made;
    }
    // Shuts the editor down and lets it go as the controller does.
    void DestroyEditor() {
        if (editor == nullptr) {
            return;
        }
        editor->Shutdown();
        main->ChildRemove(editor);
        editor = nullptr;
    }

    RecordingController& controller() { return program->Controller(); }
    cIVXWin* Control(uint32_t id) { return editor->GetChildWindowFromIDRecursive(id); }
    bool IsOn(uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cIVXWin* window = Control(id);
        return window != nullptr && window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) &&
               button->IsOn();
    }
    bool IsEnabled(uint32_t id) {
        cIVXWin* window = Control(id);
        return window != nullptr && window->GetFlag(cIVXWin::kWinFlagEnabled);
    }
    bool IsShown(uint32_t id) {
        cIVXWin* window = Control(id);
        return window != nullptr && window->GetFlag(cIVXWin::kWinFlagVisible);
    }
    bool Click(uint32_t id) { return editor->VXOnCommand(nPendra::cJQUICreateKivo::kButtonCommand, id); }

    EditorProgram* program = nullptr;
    cIVXWin* main = nullptr;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor;
};

} // namespace nJQEditorTest
