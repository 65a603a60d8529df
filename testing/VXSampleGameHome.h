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
        : mLayout(nQVSampleGame::MakeLayout(mHome.Path() + "/Game", mHome.Path() + "/Documents")) {
        SetMacRegistryPreferences(nullptr);
        mPreferences = std::make_unique<vx::host::Preferences>(kRegistryDomain);
        mPreferences->Load();
        SetMacRegistryPreferences(mPreferences.get());
        mOk = nQVSampleGame::Generate(mLayout, options);
    }
    ~SampleGameHome() { SetMacRegistryPreferences(nullptr); }
    SampleGameHome(const SampleGameHome&) = delete;
    SampleGameHome& operator=(const SampleGameHome&) = delete;

    bool Ok() const { return mOk; }
    const nQVSampleGame::tLayout& Layout() const { return mLayout; }
    const std::string& Home() const { return mHome.Path(); }

private:
    TempHome mHome;
    nQVSampleGame::tLayout mLayout;
    std::unique_ptr<vx::host::Preferences> mPreferences;
    bool mOk = false;
};

} // namespace vx::testing
