#pragma once

#include <memory>
#include <string>

#include "family/common/tools/QVSampleGame.h"
#include "host/VXPreferences.h"
#include "shell/Win32Registry.h"
#include "testing/VXTempHome.h"

namespace vx::testing {

// A temporary home with the sample game installed: the installation in "<home>/Game/", the user data in
// the home's documents folder, and the game's registry entries in a preference store of the home that is
// installed as the emulated registry for the fixture's lifetime. The archive in the user's "Downloads/" is
// written through VXCOM, so the test starts a COM object with nQVSampleGame::AddComponentDirectors first.
// Ok() tells whether every area was written.
class SampleGameHome {
public:
    static constexpr const char* kRegistryDomain = "SampleGameTests";

    explicit SampleGameHome(const nQVSampleGame::tOptions& options = {})
        : mTempHome(std::make_unique<TempHome>()), mHome(mTempHome->Path()),
          mLayout(nQVSampleGame::MakeLayout(mHome + "/Game", mHome + "/Documents")) {
        InstallRegistry(kRegistryDomain);
        mOk = nQVSampleGame::Generate(mLayout, options);
    }
    // The installation that vx_sample_game wrote into `home` ("Game/", and the user data in "Documents/"),
    // with the registry entries it wrote into the preferences of `domain` in the process's configuration
    // folder; nothing is written, nor is the home removed at the end.
    SampleGameHome(const std::string& home, const char* domain)
        : mHome(home), mLayout(nQVSampleGame::MakeLayout(mHome + "/Game", mHome + "/Documents")) {
        mOk = InstallRegistry(domain);
    }
    ~SampleGameHome() { SetMacRegistryPreferences(nullptr); }
    SampleGameHome(const SampleGameHome&) = delete;
    SampleGameHome& operator=(const SampleGameHome&) = delete;

    bool Ok() const { return mOk; }
    const nQVSampleGame::tLayout& Layout() const { return mLayout; }
    const std::string& Home() const { return mHome; }

private:
    // False when the domain's store did not load.
    bool InstallRegistry(const char* domain) {
        SetMacRegistryPreferences(nullptr);
        mPreferences = std::make_unique<vx::host::Preferences>(domain);
        const bool loaded = mPreferences->Load();
        SetMacRegistryPreferences(mPreferences.get());
        return loaded;
    }

    std::unique_ptr<TempHome> mTempHome;
    std::string mHome;
    nQVSampleGame::tLayout mLayout;
    std::unique_ptr<vx::host::Preferences> mPreferences;
    bool mOk = false;
};

} // namespace vx::testing
