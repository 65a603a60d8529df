#pragma once

#include <cstdint>

#include "family/common/QVAppCommon.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/VXApp.h"

// An application object over a sample installation, set up the way the programs set theirs up: the four
// base folders and the user-data root 0x2BCFCE83 in directory_accessor_set_base_dirs, the common rows,
// then the locale folder 0x6CD89F8D ("Locale/English/" in "Res/").
class cQVSampleGameApp : public cVXApp, public cQVAppCommonImpl {
public:
    static constexpr uint32_t kServiceID = 0x5A3D1E01;

    explicit cQVSampleGameApp(const nQVSampleGame::tLayout& layout);
    ~cQVSampleGameApp() override = default;

    // The application's ids, and cIQVAppCommon::kIID through the table.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // directory_accessor_setup, then the locale folder.
    void SetUpDirectories();

protected:
    void directory_accessor_set_base_dirs() override;

private:
    nQVSampleGame::tLayout mLayout;
};
