#include "framework/VXFrameworkObject.h"

#include "files/VXStream.h"
#include "framework/KJServiceGetters.h"
#include "shell/Win32Process.h"
#include "system/KJExceptionNotification.h"

cVXFramework::cVXFramework()
    : mExceptionNotification(new cKJExceptionNotification()), mWindowsInstance(GetModuleHandleA(nullptr)) {
    mExceptionNotification->AddRef();
}

cVXFramework::~cVXFramework() {
    // A framework destroyed without sShutdown must not stay reachable through the process-wide pointers.
    if (mpFrameWork == this) {
        mpFrameWork = nullptr;
        mpSavedFrameWork = nullptr;
    }
    if (KJGetFramework() == static_cast<cIVXFrameWork*>(this)) {
        KJSetFramework(nullptr);
    }
    // Services may still look at the framework while they end, so the containers are emptied here, in a
    // fixed order, while every member is alive; the COM object goes last with the members.
    mStdOut = nullptr;
    mStdErr = nullptr;
    mStdIn = nullptr;
    mIdleList.clear();
    mIdleReleaseList.clear();
    mTickList.clear();
    mTickReleaseList.clear();
    mServicesByPriority.clear();
    mServicesById.clear();
    mHooks.clear();
    mExceptionNotification->Release();
    // The service getters keep plain pointers into the tables just emptied.
    KJ::ResetServiceCaches();
}

bool cVXFramework::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXUnknown::kIID || iid == cIVXFrameWork::kIID) {
        *out = static_cast<cIVXFrameWork*>(this);
    } else if (iid == cIVXFrameWorkW32::kIID) {
        *out = static_cast<cIVXFrameWorkW32*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cVXFramework::AddRef() {
    cKJLock lock(mLock);
    return ++mRefCount;
}

uint32_t cVXFramework::Release() {
    cKJLock lock(mLock);
    if (mRefCount < 2) {
        return 0;
    }
    return --mRefCount;
}

cIVXFrameWork* cVXFramework::AsIVXFrameWork() {
    return this;
}

bool cVXFramework::IsTickEnabled() {
    return mTickEnabled.load(std::memory_order_acquire);
}

void cVXFramework::ToggleTick(bool enabled) {
    mTickEnabled.store(enabled, std::memory_order_release);
}

bool cVXFramework::IsInstall() {
    return mInstall;
}

void cVXFramework::OnInstall() {}

cIVXCOM* cVXFramework::GetCOMObject() {
    return &mCOM;
}

uint32_t cVXFramework::GetState() {
    return mState.load(std::memory_order_acquire);
}

void cVXFramework::SetApplication(cIVXApp* application) {
    cKJLock lock(mLock);
    mpApp = application;
}

cIVXApp* cVXFramework::Application() {
    return mpApp;
}

cIVXExceptionNotification* cVXFramework::ExceptionNotificationObj() {
    return mExceptionNotification;
}

HINSTANCE cVXFramework::GetWindowsInstance() {
    return mWindowsInstance;
}

HWND cVXFramework::GetMainHWND() {
    return mMainWindow;
}

void cVXFramework::SetMainHWND(HWND window) {
    mMainWindow = window;
}
