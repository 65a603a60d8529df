/*
 * Holds the state the UI screens share and forwards image requests to the image cache and render
 * target requests to the pool. Mode changes are requests: SetUIMode stores the wanted mode beside
 * the current one, and only quitting from startup is carried out on the spot. Init connects to the
 * application and prepares the fade, the dither brush and the cheat; Shutdown undoes the set-up
 * and saves the image cache. The destructor only releases what is left, so Shutdown has to be
 * called for the cache to be saved.
 */
#include "app/core/application/JQUIController.h"

#include <cstdio>

#include "app/core/JQAppFW.h"
#include "app/core/application/JQGenerateThumbnailsCheat.h"
#include "app/core/application/JQToolTipManager.h"
#include "app/core/shared/JQScreenFade.h"
#include "app/core/shared/JQTextureBrush.h"
#include "app/projects/JQProject.h"
#include "event/VXEventReflector.h"
#include "family/common/QVPersistSystem.h"
#include "family/config/QVCheatSystem.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"

namespace nPendra {

cJQUIController::cJQUIController() : mModeTable(DefaultUIModeTable()) {
    char version[16];
    std::snprintf(version, sizeof(version), "%d.%d", 0, 5);
    mVersionText = cKJString(version);
    // Made here rather than in Init, so the fade exists before the window is initialised. Shutdown
    // drops it, which is why its users check for null.
    mScreenFade = new cScreenFade();
}

cJQUIController::~cJQUIController() {
    // A quit question still queued would reach a destroyed window.
    if (cIVXMessageServer* server = KJ::MS()) {
        server->CancelGeneralMessagePostsToTarget(static_cast<cIVXMessageTarget*>(this));
    }
    // Reverse field order, without Shutdown: a controller destroyed without Shutdown only lets go.
    mPreviewKivo = nullptr;
    mEventReflector = nullptr;
    mConfigurationChangeManager = nullptr;
    mApplication = nullptr;
    mCurrentProject = nullptr;
    mEditSegment = nullptr;
    mDitherBrush = nullptr;
    mFadeBrush = nullptr;
    mScreenFade = nullptr;
    mToolTipManager = nullptr;
    mScreen = nullptr;
}

// The two interfaces named here need their own casts, since each base has its own address within
// the object. Every other id goes to cVXWin, whose answer is returned directly so that the AddRef
// below is not added to it.
bool cJQUIController::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIJQUIController::kIID) {
        *out = static_cast<cIJQUIController*>(this);
    } else if (iid == cIVXWinMessageFilter::kIID) {
        *out = static_cast<cIVXWinMessageFilter*>(this);
    } else {
        return cVXWin::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// All interfaces share the window's single count, so a reference taken through one may be released
// through another.
uint32_t cJQUIController::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUIController::Release() {
    return cVXWin::Release();
}

cIVXWin* cJQUIController::AsIVXWin() {
    return this;
}

// Stores the request without changing mCurrentMode or the screen; a later call replaces a request
// not yet acted on. Values outside the table are ignored.
void cJQUIController::SetUIMode(eUIModes mode) {
    // The table has one row per mode; anything else would be read past its end.
    if (mode < kUIModeStartup || mode > kUIModeNone) {
        return;
    }
    // Shutdown has already set both modes to kUIModeQuit, so the return keeps the quit request
    // from overwriting them.
    if (mode == kUIModeQuitRequest && mCurrentMode == kUIModeStartup) {
        Shutdown();
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->Quit(0);
        }
        return;
    }
    mRequestedMode = mode;
}

void cJQUIController::SetCurrentProject(cIJQProject* project) {
    mCurrentProject = project;
}

cIJQProject* cJQUIController::GetCurrentProject() {
    return mCurrentProject;
}

void cJQUIController::Fade() {
    if (mScreenFade == nullptr) {
        return;
    }
    // GetFadeBrush hands out a new reference, which the holder adopts.
    cTextureBrush* brush = mScreenFade->GetFadeBrush();
    // The assignment takes a reference of its own and the Release below gives back the one handed
    // out, leaving exactly one. A null brush clears the holder.
    mFadeBrush = brush;
    if (brush != nullptr) {
        brush->Release();
    }
}

bool cJQUIController::GetImage(cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t group) {
    return mImageGenCache.GetImage(request, refresh, out, group);
}

const cQVLID& cJQUIController::GetCreatorId() {
    return *mImageGenCache.GetCreatorId();
}

tFragmentList cJQUIController::GetBinFragments(const cVXPersistResourceKey& bin) {
    return mImageGenCache.GetBinFragments(bin);
}

void cJQUIController::ClearBinFragmentCache(const cVXPersistResourceKey& bin) {
    mImageGenCache.ClearBinFragmentCache(bin);
}

// Looks at the requested mode, not the current one, so it turns true as soon as a quit is asked
// for, while the old screen may still be up.
bool cJQUIController::IsShutdownPending() {
    return mRequestedMode == kUIModeQuitRequest || mRequestedMode == kUIModeQuit ||
           mRequestedMode == kUIModeNone;
}

bool cJQUIController::SaveZanduKivo() {
    return mSaveZanduKivo;
}

nKJSceneGraph::cTextureHandleRef cJQUIController::GetRenderTarget(uint32_t width, uint32_t height) {
    return mRenderTargetPool.GetRenderTarget(width, height);
}

void cJQUIController::PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) {
    mRenderTargetPool.PutRenderTarget(handle);
}

// Fills a single slot that TakeEditKivoSegment empties. A second call before the take replaces the
// first segment, and a null segment empties the slot whatever the id.
void cJQUIController::SetEditKivoSegment(uint32_t segmentId, cIQVPersistDBSegment* segment) {
    mEditSegmentId = segmentId;
    mEditSegment = segment;
}

// Hands the segment over once: the slot is cleared, so the next call returns false. On false both
// output arguments keep their values.
bool cJQUIController::TakeEditKivoSegment(uint32_t& segmentId,
                                          cKJAutoRefCount<cIQVPersistDBSegment>& segment) {
    if (mEditSegment == nullptr) {
        return false;
    }
    segmentId = mEditSegmentId;
    segment = mEditSegment;
    mEditSegmentId = 0;
    mEditSegment = nullptr;
    return true;
}

// The text belongs to mVersionText, so the caller must not free it or keep it beyond the
// controller's life.
const char* cJQUIController::GetAppVersion() {
    return mVersionText.ToChar();
}

void cJQUIController::LoadImageGenCache() {
    mImageGenCache.LoadImageGenCache();
}

void cJQUIController::SaveImageGenCache() {
    mImageGenCache.SaveImageGenCache();
}

cJQImageGenCache::tEntries& cJQUIController::GetIGenArray(const cVXPersistResourceKey& key) {
    return mImageGenCache.GetIGenArray(key);
}

// Indexes without a check, so the mode must lie between kUIModeStartup and kUIModeNone.
// SetUIModeRow, by contrast, ignores values outside that range.
const tUIModeRow& cJQUIController::UIModeRow(eUIModes mode) const {
    return mModeTable[static_cast<size_t>(mode)];
}

void cJQUIController::SetUIModeRow(eUIModes mode, const tUIModeRow& row) {
    if (mode >= kUIModeStartup && mode <= kUIModeNone) {
        mModeTable[static_cast<size_t>(mode)] = row;
    }
}

// Runs once until Shutdown and returns true even when parts are absent: without a framework or
// application, mApplication and the configuration manager stay null and the rest is still set up.
bool cJQUIController::Init() {
    if (mInitialised) {
        return true;
    }
    SetOrbitDefaults();
    if (cIVXFrameWork* framework = KJGetFramework()) {
        if (cIVXApp* application = framework->Application()) {
            application->QueryInterface(cIJQAppFW::kIID, mApplication.AsPPVoidParam());
        }
    }
    if (mApplication != nullptr) {
        mConfigurationChangeManager = mApplication->GetConfigurationChangeManager();
    }
    cVXWin::Init();
    // Set before the fade and the brush are initialised, so a call to Init made from within those
    // steps returns at once.
    mInitialised = true;
    if (mScreenFade != nullptr) {
        mScreenFade->Init();
    }
    mDitherBrush = new cDitherBrush();
    mDitherBrush->Init();
    cKJSysServPtr<cIQVCheatSystem, cIQVCheatSystem::kIID, cIQVCheatSystem::kServiceID> cheats;
    if (cheats != nullptr) {
        // The cheat system keeps the command; ours is only the first reference.
        cKJAutoRefCount<cGenerateThumbnailsCheat> cheat(new cGenerateThumbnailsCheat());
        cheats->RegisterCheat(cheat);
    }
    return true;
}

// Takes the parts down before the window itself, whose own Shutdown comes last. A second call
// returns true at once, which matters because SetUIMode may already have shut the controller down
// when quitting from startup.
bool cJQUIController::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    if (mEventReflector != nullptr) {
        mEventReflector->Shutdown();
        mEventReflector = nullptr;
    }
    if (mScreen != nullptr) {
        // The screen is removed as a child while mScreen still holds it, so the pointer stays
        // valid for the call.
        ChildDelete(mScreen);
        mScreen = nullptr;
    }
    if (mToolTipManager != nullptr) {
        mToolTipManager->Shutdown();
        mToolTipManager = nullptr;
    }
    ShutdownScene();
    ReleasePreviewKivo();
    if (mScreenFade != nullptr) {
        mScreenFade->Shutdown();
        mScreenFade = nullptr;
    }
    // With both modes at quit, IsShutdownPending answers true from here on.
    mCurrentMode = kUIModeQuit;
    mRequestedMode = kUIModeQuit;
    SaveImageGenCache();
    mConfigurationChangeManager = nullptr;
    mApplication = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

bool cJQUIController::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyDown(key, flags);
}

// No command is handled here, and cVXWin's handler is not consulted either.
bool cJQUIController::VXOnCommand(uintptr_t, uintptr_t) {
    return false;
}

} // namespace nPendra
