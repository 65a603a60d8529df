#include "framework/VXFrameworkObject.h"

#include <array>
#include <cstdlib>

#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Process.h"

namespace {

// The plain pointers one walk calls. The list keeps its services alive meanwhile, and a service removed
// during the walk is kept by the release list, so the copy needs no references. Short lists stay on the
// stack, which keeps the per-frame walks free of allocations.
class cWalkCopy {
public:
    cWalkCopy() = default;
    cWalkCopy(const cWalkCopy&) = delete;
    cWalkCopy& operator=(const cWalkCopy&) = delete;

    void Assign(const cVXFramework::cServiceList& list) {
        mSize = list.size();
        if (mSize > mInline.size()) {
            mHeap.resize(mSize);
            mData = mHeap.data();
        }
        for (size_t i = 0; i < mSize; ++i) {
            mData[i] = list[i];
        }
    }
    cIVXSystemService* const* begin() const { return mData; }
    cIVXSystemService* const* end() const { return mData + mSize; }

private:
    std::array<cIVXSystemService*, 64> mInline;
    std::vector<cIVXSystemService*> mHeap;
    cIVXSystemService** mData = mInline.data();
    size_t mSize = 0;
};

} // namespace

bool cVXFramework::sRun() {
    cVXFramework* framework = mpFrameWork;
    if (framework == nullptr) {
        return false;
    }
    cIVXApp* application = framework->Application();
    framework->mState = kStateRunning;
    if (application == nullptr || !application->VXRun()) {
        framework->Run();
    }
    return mnReturnCode == 0;
}

void cVXFramework::Run() {
    for (;;) {
        if (!IsTickEnabled()) {
            WaitMessage();
        }
        tagMSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                mnReturnCode = static_cast<int32_t>(static_cast<intptr_t>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (IsTickEnabled()) {
            OnIdle();
        }
        if (mConsoleMode) {
            cKJLock lock(mLock);
            if (mQuitRequested) {
                mnReturnCode = mQuitCode;
                return;
            }
        }
    }
}

bool cVXFramework::OnTick(uint32_t frame) {
    cWalkCopy walk;
    {
        cKJLock lock(mLock);
        ++mTickWalkDepth;
        mTickListCopyBusy = true;
        walk.Assign(mTickList);
        mTickListCopyBusy = false;
    }
    for (cIVXSystemService* service : walk) {
        service->OnTick(frame);
    }
    EndWalk(mTickWalkDepth, mTickReleaseList);
    return true;
}

bool cVXFramework::OnIdle() {
    // The frame count belongs to the main thread's loop; only the lists need the lock.
    const uint32_t frame = mFrameCount++;
    OnTick(frame);

    cWalkCopy walk;
    bool due = false;
    uint32_t idleCall = 0;
    {
        cKJLock lock(mLock);
        ++mIdleWalkDepth;
        if (mFrameCount % static_cast<uint32_t>(mOnIdleInterval) == 0) {
            due = true;
            idleCall = ++mIdleCallCount;
            mIdleListCopyBusy = true;
            walk.Assign(mIdleList);
            mIdleListCopyBusy = false;
        }
    }
    if (due) {
        for (cIVXSystemService* service : walk) {
            service->OnIdle(idleCall);
        }
    }
    EndWalk(mIdleWalkDepth, mIdleReleaseList);
    return true;
}

void cVXFramework::EndWalk(int32_t& walkDepth, cServiceList& releaseList) {
    cServiceList released;
    cKJLock lock(mLock);
    if (walkDepth == 1) {
        released.swap(releaseList);
    }
    --walkDepth;
}

void cVXFramework::Quit(int32_t exitCode) {
    cKJLock lock(mLock);
    if (mConsoleMode) {
        mQuitRequested = true;
        mQuitCode = exitCode;
        return;
    }
    PostQuitMessage(exitCode);
}

void cVXFramework::AbortiveQuit(int32_t exitCode) {
    OutputDebugStringA("cVXFrameWork::AbortiveQuit()\n");
    HookAbortiveQuit();
    OutputDebugStringA("cVXFrameWork::AbortiveQuit(): Calling exit().\n");
    std::exit(exitCode);
}

void cVXFramework::ReportException(const char* text) {
    ToggleTick(false);
    const char* shown = text != nullptr ? text : "??? Unknown exception ???";
    // Until the emulation offers MessageBoxA the report goes to the debugger output, caption first.
    OutputDebugStringA("Exception encountered\n");
    OutputDebugStringA(shown);
    OutputDebugStringA("\n");
    ToggleTick(true);
}
