/*
 * Two process-wide objects, the window program and the written packages, are each made on first
 * use and then shared, while the fixture gives each test fresh services. Set-up runs in a fixed
 * order: services are registered before they are initialised, the controls come up before their
 * fonts and colours, and the packages are opened before the script service starts. Tear-down
 * empties the shared main window, shuts the services down in reverse and clears the cached service
 * pointers. Tests can therefore follow each other on one window without inheriting controls,
 * language or services.
 */
#pragma once

// The dialogs on the real program: a windowed device of the Direct3D emulation with an 800 x 600 main
// window as the dialogs' parent, the control factory with DejaVu Sans, the UI-script service and the
// resource manager over the sample installation's UI package and UI-text package (written once per test
// program), the persistence system being the resource manager so that the strings of its string sets
// load one by one. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/tools/QVSampleUIData.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/QVStringSet.h"
#include "family/common/QVServiceAccessors.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "imagelib/VXPixov.h"
#include "imagelib/VXPixovCOMDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "shell/KRNStringFile.h"
#include "testing/VXTempHome.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace vx::screenstest {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// The sample installation's UI package and the texts the program reads from "Res/Text/" (the application's
// and the web exchange's), written once for the test program.
struct SamplePackages {
    // Must stay ahead of layout: members are initialised in declaration order, and layout's
    // initialiser calls folder.Path().
    vx::testing::TempDir folder;
    nQVSampleGame::tLayout layout =
        nQVSampleGame::MakeLayout(folder.Path() + "/Game", folder.Path() + "/Documents");
    // Turns true when all three writers have succeeded; SetUp asserts it, so a failed write fails
    // the test before a package is opened.
    bool written = false;

    // The paths are plain concatenations, so the separator has to come from the layout's folder or
    // from the constant. The UI and web texts lie in resDir, the UI texts in gameDataDir.
    std::string UIPackage() const { return layout.resDir + nQVSampleGame::kUIPackageFile; }
    std::string TextPackage() const { return layout.gameDataDir + nQVSampleGame::nUIData::kUITextPackage; }
    std::string WebTextPackage() const { return layout.resDir + nQVSampleGame::kWebTextPackage; }
};

// Gives null when the start failed. The static keeps that null, so later calls do not try again
// and SetUp fails each test with its message.
inline vx::testing::WindowProgram* Program() {
    // Started once for the test program and stopped after its last test: the graphics stack starts once
    // per process.
    static vx::testing::WindowProgram* sProgram = [] {
        nQVSampleGame::AddComponentDirectors();
        nQVSampleGame::AddUIPackageDirectors();
        // The persistence system serves the UI-text package's strings one by one.
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        auto* program = new vx::testing::WindowProgram(uint32_t(kWidth), uint32_t(kHeight));
        // Google Test owns the environment and runs its TearDown after the last test, so the
        // program outlives every fixture that borrows it. The pointer from Program() must not be
        // used after that.
        class Stopper : public ::testing::Environment {
        public:
            explicit Stopper(vx::testing::WindowProgram* owned) : mOwned(owned) {}
            void TearDown() override { delete mOwned; }
            vx::testing::WindowProgram* mOwned;
        };
        ::testing::AddGlobalTestEnvironment(new Stopper(program));
        // The stopper already holds the program here, so a failed start still has it deleted at
        // the end of the run.
        if (!program->Start()) {
            return static_cast<vx::testing::WindowProgram*>(nullptr);
        }
        // The image factory the alternate button pictures load through.
        cKJAutoRefCount<cIVXPixovFactory> images;
        // Asking for the class object first shows whether a director serves it already; the pixov
        // director is added just when none does. The reference obtained by the question is
        // released by the auto pointer.
        if (!VXCOM()->GetClassObject(cVXPixovFactory::kCLSID, cIVXPixovFactory::kIID,
                                     images.AsPPVoidParam())) {
            KJGetCOMDllDirector()->AddDirector(GetPixovCOMDllDirector());
        }
        return program;
    }();
    return sProgram;
}

inline const SamplePackages& Packages() {
    static SamplePackages* sPackages = [] {
        auto* packages = new SamplePackages();
        // The chain stops at the first writer that fails, and the result stays for the whole run:
        // the packages are not written a second time.
        packages->written = nQVSampleGame::WriteUIPackage(packages->layout) &&
                            nQVSampleGame::WriteUIData(packages->layout) &&
                            nQVSampleGame::WriteWebTexts(packages->layout);
        return packages;
    }();
    return *sPackages;
}

// A derived fixture that overrides SetUp must call this one first and check HasFatalFailure()
// before going on, because a failed ASSERT leaves only the function it stands in.
class DialogProgram : public ::testing::Test {
protected:
    void SetUp() override {
        program = Program();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        ASSERT_TRUE(Packages().written);
        program->Resume();
        cVXFramework& framework = program->Framework();
        main = program->Manager()->GetMainWindow();
        ASSERT_NE(main, nullptr);
        // The main window is shared by all tests, so its size is set again here in case an earlier
        // one changed it.
        main->SetArea(0, 0, kWidth, kHeight);
        nQVUI::ResetUIScriptLoadResolution();
        // Kept so that TearDown can put it back: a test may point the resources folder elsewhere,
        // as the string-table test does.
        mResourcesFolder = KRN::ResourcesFolder();

        // All three are registered and the caches cleared before the first Init, so that the KJ
        // getters look the services up anew instead of giving out those of the previous test.
        framework.AddSystemService(mControls);
        framework.AddSystemService(mResources);
        framework.AddSystemService(mService);
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mControls->Init());
        ASSERT_NE(KJ::FO(), nullptr);
        struct Font {
            uint32_t size;
            uint32_t id;
        };
        for (const Font& font :
             {Font{11, nQVSampleGame::kSystemFontID}, Font{11, nQVSampleGame::kButtonFontID},
              Font{9, nQVSampleGame::kMain9FontID}}) {
            // The Release below pairs with this acquire, so the fixture keeps no reference to the
            // face.
            cIVXFont* face = KJ::FO()->FontAcquire(cKJString(nQVSampleGame::kFontPath), font.size, 0, false);
            ASSERT_NE(face, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
            mControls->SetSystemFont(font.id, face);
            face->Release();
        }
        cKJAutoRefCount<cIVXString> main9(new cKJString(nQVSampleGame::kMain9FontName));
        mControls->SetFontMapping(nQVSampleGame::kMain9FontID, main9);
        // The application's default colours (title bars, bars, captions).
        struct Colour {
            uint32_t id;
            uint8_t red;
            uint8_t green;
            uint8_t blue;
        };
        const Colour kColours[] = {
            {0xBB5B2EC6, 124, 144, 255}, {0xBB5B2EC7, 168, 180, 255}, {0x08963F6C, 255, 0, 255},
            {0x68963F6F, 218, 221, 255}, {0xC8963F7A, 255, 255, 255}, {0xA8963FB2, 255, 255, 255},
            {0x88963FB4, 26, 32, 107},   {0x28963FBC, 255, 255, 255}, {0x08963FB9, 160, 160, 160},
            {0xA8963FAD, 127, 136, 255}, {0x08963FAF, 255, 242, 255}};
        for (const Colour& colour : kColours) {
            mControls->SetDefaultColor(colour.id, colour.red, colour.green, colour.blue);
        }
        // The current language is static state of the string sets; without the reset a language
        // settled in one test would carry over to the next.
        cQVStringSet::ResetCurrentLanguage();
        ASSERT_TRUE(mResources->Init());
        ASSERT_TRUE(mResources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                                      nQVSampleGame::kUIPictureType, mImages));
        // Each package is registered at the front, so the web texts, registered last, stand ahead
        // of the UI package.
        for (const std::string& path :
             {Packages().UIPackage(), Packages().TextPackage(), Packages().WebTextPackage()}) {
            cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
            package->Init();
            package->SetPath(cKJString(path.c_str()));
            ASSERT_TRUE(package->Open(true, false)) << path;
            ASSERT_TRUE(mResources->RegisterDBSegmentFront(package));
        }
        ASSERT_TRUE(mService->Init());
    }
    void TearDown() override {
        // Google Test calls TearDown even after a fatal failure in SetUp, so the program may be
        // null here, with no services registered.
        if (program == nullptr) {
            return;
        }
        KRN::SetResourcesFolder(mResourcesFolder);
        main->SetArea(0, 0, kWidth, kHeight);
        nQVUI::ResetUIScriptLoadResolution();
        // Whatever a failed test left under the main window.
        while (main->GetChildCount() > 0) {
            cIVXWin* child = main->GetChildWindowFromID(0x10000);
            // A lookup that finds nothing ends the loop even if the count is still above zero, so
            // it cannot spin forever.
            if (child == nullptr) {
                break;
            }
            // Removing the child may drop the parent's reference; this one keeps the window alive
            // for the Shutdown after it.
            const cKJAutoRefCount<cIVXWin> held(child);
            main->ChildRemove(child);
            child->Shutdown();
        }
        // The reverse of the order of Init: the script service goes first, while the resources and
        // controls it was started on still run.
        mService->Shutdown();
        mResources->Shutdown();
        mControls->Shutdown();
        program->Framework().RemoveSystemService(mService);
        program->Framework().RemoveSystemService(mResources);
        program->Framework().RemoveSystemService(mControls);
        // Both sets of getters cache pointers, and the services may die with this fixture; a
        // pointer left there would reach the next test.
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
    }

    // The main window's direct children of the id.
    uint32_t ChildrenWithID(uint32_t id) {
        // Travels through EnumChildren's context parameter, which is typed as a window. The cast
        // pointer is never used as a window, only cast back to Count in the callback.
        struct Count {
            uint32_t id;
            uint32_t found = 0;
        } count{id};
        main->EnumChildren(
            cIVXWin::kIID,
            [](cIVXWin*, uint32_t childId, void*, cIVXWin* context) {
                auto* counting = reinterpret_cast<Count*>(context);
                counting->found += childId == counting->id ? 1 : 0;
                // True keeps the enumeration going, so duplicates of the id are all counted; with
                // no match the result is 0.
                return true;
            },
            reinterpret_cast<cIVXWin*>(&count));
        return count.found;
    }

    vx::testing::BackBufferPicture Frame() {
        main->SetBufferToDrawToRecursive();
        return program->Frame();
    }

    // Borrowed from Program(), never deleted here.
    vx::testing::WindowProgram* program = nullptr;
    cIVXWin* main = nullptr;
    std::string mResourcesFolder;
    // Google Test builds a new fixture object for each test, so these initialisers give each test
    // its own services. The references last until the fixture is destroyed, which is after
    // TearDown has removed them from the framework.
    cKJAutoRefCount<cVXWinCtrlMgr> mControls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cQVPersistSystem> mResources{new cQVPersistSystem()};
    cKJAutoRefCount<cVXUIScriptService> mService{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
};

} // namespace vx::screenstest
