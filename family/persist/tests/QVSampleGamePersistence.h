#pragma once

#include <memory>
#include <string>

#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"

namespace nQVPersistTest {

// What the tests over the sample installation share: the framework's components with the sample game's
// and the persistence system's directors, a sample-game home, the application with its registered
// directories, and a persistence system started as a service. Each step is taken on request; Stop undoes
// what was taken, in reverse, and so does the destructor. Services a test starts on top of the
// persistence system are stopped by the test before Stop.
class SampleGamePersistence {
public:
    explicit SampleGamePersistence(vx::testing::FakeFrameWork& framework) : mFramework(framework) {}
    ~SampleGamePersistence() { Stop(); }
    SampleGamePersistence(const SampleGamePersistence&) = delete;
    SampleGamePersistence& operator=(const SampleGamePersistence&) = delete;

    // The components and a fresh home; false when either could not be made.
    bool StartComponents() {
        nQVSampleGame::AddComponentDirectors();
        // Directors are chained for the life of the program, so the persistence one is added once.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()), true);
        (void)sChained;
        if (!mFramework.COM().RealInit()) {
            return false;
        }
        mComponentsStarted = true;
        mHome = mInstalledHome.empty()
                    ? std::make_unique<vx::testing::SampleGameHome>()
                    : std::make_unique<vx::testing::SampleGameHome>(mInstalledHome, mInstalledDomain.c_str());
        return mHome->Ok();
    }
    // Before StartComponents: the home is one that vx_sample_game installed (see SampleGameHome), not a
    // fresh one.
    void UseInstalledHome(const std::string& home, const std::string& domain) {
        mInstalledHome = home;
        mInstalledDomain = domain;
    }

    // The application over the home, with its registered directories, as the framework's application.
    void StartApplication() {
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
    }

    // Starts `system` (a plain persistence system when null) and adds it as a service; false when it did
    // not start. Persistence() answers it (borrowed) until Stop.
    bool StartPersistence(cQVPersistSystem* system = nullptr) {
        mSystem = system != nullptr ? system : new cQVPersistSystem();
        if (!mSystem->Init()) {
            return false;
        }
        return mFramework.AddSystemService(mSystem);
    }

    void Stop() {
        if (mSystem != nullptr) {
            mSystem->Shutdown();
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        if (mApp != nullptr) {
            mFramework.SetApplication(nullptr);
            mApp.reset();
        }
        if (mComponentsStarted) {
            QV::ResetServiceCaches();
            mFramework.COM().RealShutdown();
            mComponentsStarted = false;
        }
    }

    vx::testing::SampleGameHome& Home() { return *mHome; }
    cQVSampleGameApp& App() { return *mApp; }
    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    cQVPersistSystem* Persistence() const { return mSystem; }

private:
    vx::testing::FakeFrameWork& mFramework;
    bool mComponentsStarted = false;
    std::string mInstalledHome;
    std::string mInstalledDomain;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cQVPersistSystem> mSystem;
};

} // namespace nQVPersistTest
