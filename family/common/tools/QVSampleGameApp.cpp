/*
 * Points an application object's directory table at a sample installation, taking the base folders
 * from the stored layout and adding the locale folder after the common setup.
 */
#include "family/common/tools/QVSampleGameApp.h"

cQVSampleGameApp::cQVSampleGameApp(const nQVSampleGame::tLayout& layout)
    : cVXApp(kServiceID, "SampleGame"), mLayout(layout) {}

bool cQVSampleGameApp::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVAppCommon::kIID) {
        return cQVAppCommonImpl::QueryInterface(iid, out);
    }
    return cVXApp::QueryInterface(iid, out);
}

// Both bases declare the reference counting, so it is forwarded to cVXApp to keep a single count.
uint32_t cQVSampleGameApp::AddRef() {
    return cVXApp::AddRef();
}

uint32_t cQVSampleGameApp::Release() {
    return cVXApp::Release();
}

void cQVSampleGameApp::SetUpDirectories() {
    directory_accessor_setup();
    RegisterDir(nQVDirectoryIds::kLocale, nQVDirectoryIds::kGameRes, "Locale/English/", false);
}

void cQVSampleGameApp::directory_accessor_set_base_dirs() {
    mAppDir = mLayout.installDir;
    mGameDataDir = mLayout.gameDataDir;
    mViewerDataDir = mLayout.installDir + "Viewer/Res/";
    mAppDataDir = mLayout.gameDataDir;
    // Parent 0 goes with a full host path, unlike the locale row, whose path is relative to
    // kGameRes.
    RegisterDir(nQVDirectoryIds::kUserDataRoot, 0, mLayout.userDataDir.c_str(), false);
}
