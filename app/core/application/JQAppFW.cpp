/*
 * Sets up and tears down the process-wide state of the application object and answers the
 * framework's basic calls on it. The constructor probes two named locks and keeps the results as
 * flags; the destructor gives back the instance lock only if it was taken. Interface queries not
 * matched here, and all reference counting, go to cVXApp.
 */
#include "app/core/application/JQAppFW.h"

#include "app/core/application/JQAppMessages.h"
#include "family/config/QVConfigMaterialSettings.h"
#include "family/config/QVConfigPropertyHelper.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "framework/VXFrameWork.h"
#include "shell/Win32Monitor.h"
#include "shell/Win32Process.h"

namespace nPendra {

cJQAppFW::cJQAppFW(uint32_t serviceId, const char* moduleName) : cVXApp(serviceId, moduleName) {
    // The handler is enabled when made; under a debugger the signals are the debugger's.
    mExceptionHandler.SetEnabled(!cKJProcessExceptionHandler::KJIsDebuggerPresent());
    mExceptionHandler.SetReportFileNames(kReportBaseName, kReportBaseName);
    // The name still holds its default text here, so every copy and every language registers the same
    // message.
    mActivationMessage = RegisterWindowMessageA(gApplicationName.ToChar());
    // Paired with CoUninitialize in the destructor, which therefore has to run on this same
    // thread.
    CoInitialize(nullptr);

    mInstanceMutex = std::make_unique<cKJMutex>(cKJString(kInstanceMutexName));
    mGameMutex = std::make_unique<cKJMutex>(cKJString(kGameMutexName));
    mInstanceMutexHeld = mInstanceMutex->TryLock();
    mOtherInstanceRunning = !mInstanceMutexHeld;
    // Trying the lock is the test: failure means the game holds it. A lock won here is released at
    // once, so a game started later does not find it taken.
    mGameRunning = !mGameMutex->TryLock();
    if (!mGameRunning) {
        mGameMutex->Unlock();
    }
    mGameMutex.reset();
}

cJQAppFW::~cJQAppFW() {
    CoUninitialize();
    // Only a lock this object took is given back: when another copy holds it, it stays that copy's.
    if (mInstanceMutexHeld) {
        mInstanceMutex->Unlock();
        mInstanceMutexHeld = false;
    }
    mInstanceMutex.reset();
    // Released in reverse order of declaration, the controller last. mDeviceSettings is not named
    // here and goes with the members after this body.
    mMaterialSettings = nullptr;
    mUITextPackageFile = nullptr;
    mUIPackageFile = nullptr;
    mKnownDownloads.clear();
    mConfigurationChangeManager = nullptr;
    mUIController = nullptr;
}

bool cJQAppFW::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Each base has its own address inside the object, so the exact cast must be stored before it
    // becomes a void pointer.
    void* answer = nullptr;
    switch (iid) {
    case cIVXMessageTarget2::kIID:
        answer = static_cast<cIVXMessageTarget2*>(this);
        break;
    case cIJQAppFW::kIID:
        answer = static_cast<cIJQAppFW*>(this);
        break;
    case cIVXWinProcFilterW32::kIID:
        answer = static_cast<cIVXWinProcFilterW32*>(this);
        break;
    case cIJQFontStyleSink::kIID:
        answer = static_cast<cIJQFontStyleSink*>(this);
        break;
    case cIQVAppCommon::kIID:
        answer = static_cast<cIQVAppCommon*>(this);
        break;
    default:
        return cVXApp::QueryInterface(iid, out);
    }
    *out = answer;
    AddRef();
    return true;
}

// One override serves every interface base, so all of them share a single count.
uint32_t cJQAppFW::AddRef() {
    return cVXApp::AddRef();
}

uint32_t cJQAppFW::Release() {
    return cVXApp::Release();
}

bool cJQAppFW::PreFrameWorkShutdown() {
    mPropertyHelper.reset();
    return true;
}

void cJQAppFW::AddDynamicLibrariesHere() {}

cIJQUIController* cJQAppFW::GetUIController() {
    return mUIController;
}

cIQVConfigurationChangeManager* cJQAppFW::GetConfigurationChangeManager() {
    return mConfigurationChangeManager;
}

bool cJQAppFW::DoMessage(cVXMessage& message) {
    if (message.mType != kMsgQuit) {
        return false;
    }
    // The message counts as handled even without a framework to ask.
    if (cIVXFrameWork* framework = FrameWork()) {
        framework->Quit(0);
    }
    return true;
}

void cJQAppFW::SetModuleName(const char* /*name*/) {}

} // namespace nPendra
