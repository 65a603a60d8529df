#include "ui/core/tools/VXWinSpyFilters.h"

#include "framework/KJWinProcInterfaces.h"
#include "framework/VXMessage.h"
#include "ui/core/VXWinPlotContext.h"
#include "ui/core/tools/VXToolsCOMDirector.h"

bool cVXWinSpyMessageFilterBase::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIVXWinMessageFilter::kIID) {
        *out = static_cast<cIVXWinMessageFilter*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

uint32_t cVXWinSpyMessageFilterBase::AddRef() {
    return ++mRefCount;
}

uint32_t cVXWinSpyMessageFilterBase::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cVXWinSpyHotKeyFilter::cVXWinSpyHotKeyFilter(tOpenFunction open)
    : mOpen(open != nullptr ? open : [](bool interrupt) { VXToolsOpenWinSpy(interrupt); }) {}

bool cVXWinSpyHotKeyFilter::DoMessage(cIVXWin*, cVXMessage& message) {
    if (message.mType != cIVXWin::kWinMsgKeyFilter || message.mData2 != cIVXWin::kWinMsgKeyDown ||
        message.mData3 == 0) {
        return false;
    }
    const auto* key = reinterpret_cast<const cVXMessage*>(message.mData3);
    const uintptr_t flags = key->mData2;
    if ((flags & cIVXWin::kKeyFlagShift) == 0 || (key->mData1 != kKeyPause && key->mData1 != kKeyBreak)) {
        return false;
    }
    mOpen((flags & cIVXWin::kKeyFlagAlt) != 0);
    return true;
}

cVXWinSpyMessageFilterProfiler::cVXWinSpyMessageFilterProfiler(cIVXWin* window) : mWindow(window) {
    if (mWindow != nullptr) {
        // The window's reference keeps the filter alive while it is attached.
        AddRef();
        mWindow->AddMessageFilter(this);
        Release();
    }
}

cVXWinSpyMessageFilterProfiler::~cVXWinSpyMessageFilterProfiler() = default;

bool cVXWinSpyMessageFilterProfiler::DoMessage(cIVXWin* window, cVXMessage& message) {
    if (message.mType != cIVXWin::kWinMsgPlot || mInPlot || window == nullptr || message.mData1 == 0) {
        return false;
    }
    mInPlot = true;
    ++mPlotCount;
    if (window->IsInvalidated() && window->GetFlag(cIVXWin::kWinFlagPBuff)) {
        ++mRepaintCount;
    }
    const auto start = std::chrono::steady_clock::now();
    window->PlotComposite(*reinterpret_cast<cVXWinPlotContext*>(message.mData1));
    mElapsed += uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count());
    mInPlot = false;
    return true;
}

void cVXWinSpyMessageFilterProfiler::Detach() {
    if (mWindow != nullptr) {
        // The window may hold the last reference.
        const cKJAutoRefCount<cIVXWinMessageFilter> self(this);
        mWindow->RemoveMessageFilter(this);
    }
}

void cVXWinSpyMessageFilterProfiler::Reset() {
    mPlotCount = 0;
    mRepaintCount = 0;
    mElapsed = 0;
}

cVXWinSpyMessageFilter::cVXWinSpyMessageFilter(cIVXWin* window, cIVXWinSpyTarget* target)
    : mWindow(window), mTarget(target) {
    if (mWindow != nullptr) {
        // The window's reference keeps the filter alive while it is attached.
        const cKJAutoRefCount<cIVXWinMessageFilter> self(this);
        mWindow->AddMessageFilter(this);
    }
}

bool cVXWinSpyMessageFilter::DoMessage(cIVXWin* window, cVXMessage& message) {
    if (mWindow != nullptr && mTarget != nullptr) {
        mTarget->CapturedMessage(window, message);
    }
    return false;
}

void cVXWinSpyMessageFilter::Detach() {
    // The window may hold the last reference.
    const cKJAutoRefCount<cIVXWinMessageFilter> self(this);
    if (mWindow != nullptr) {
        cIVXWin* window = mWindow;
        mWindow = nullptr;
        window->RemoveMessageFilter(this);
    }
}

namespace {

cIVXWin* sBreakWindow = nullptr;

} // namespace

bool cVXWinSpyMessageFilterBreak::DoMessage(cIVXWin*, cVXMessage& message) {
    if (message.mType != cIVXWin::kWinMsgPlot || mWindow == nullptr) {
        return false;
    }
    // Removing the filter may drop its last reference.
    const cKJAutoRefCount<cIVXWinMessageFilter> self(this);
    cIVXWin* window = mWindow;
    mWindow = nullptr;
    window->RemoveMessageFilter(this);
    sBreakWindow = window;
    return false;
}

cIVXWin* cVXWinSpyMessageFilterBreak::BreakWindow() {
    return sBreakWindow;
}

void cVXWinSpyMessageFilterBreak::ClearBreakWindow() {
    sBreakWindow = nullptr;
}
