#pragma once

#include <chrono>
#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "ui/core/VXWinMessageFilter.h"

class cIVXWin;
struct cVXMessage;

// The base of the window inspector's message filters: a reference count (made at 0; the release of the
// last reference destroys the filter) and QueryInterface answering 1 and the filter interface.
class cVXWinSpyMessageFilterBase : public cIVXWinMessageFilter {
public:
    cVXWinSpyMessageFilterBase() = default;
    cVXWinSpyMessageFilterBase(const cVXWinSpyMessageFilterBase&) = delete;
    cVXWinSpyMessageFilterBase& operator=(const cVXWinSpyMessageFilterBase&) = delete;
    virtual ~cVXWinSpyMessageFilterBase() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

private:
    uint32_t mRefCount = 0;
};

// The inspector's hot key, registered with the window manager as a key filter: a key press with Shift and
// Pause (0x13) or Break (0x03) opens the inspector, in interrupt mode when Alt is held too, and is
// consumed. Everything else, key releases included, passes on.
class cVXWinSpyHotKeyFilter : public cVXWinSpyMessageFilterBase {
public:
    using tOpenFunction = void (*)(bool interrupt);
    static constexpr uint32_t kKeyPause = 0x13;
    static constexpr uint32_t kKeyBreak = 0x03;

    // `open` replaces the opening for tests; null opens the inspector.
    explicit cVXWinSpyHotKeyFilter(tOpenFunction open = nullptr);
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;

private:
    tOpenFunction mOpen;
};

// The paint profiler attached to one window: it counts the window's plot passes, those of them that
// redraw its private buffer, and the time its composite plots take, on the monotonic clock in
// microseconds. It holds the window and attaches itself to it when made.
class cVXWinSpyMessageFilterProfiler : public cVXWinSpyMessageFilterBase {
public:
    explicit cVXWinSpyMessageFilterProfiler(cIVXWin* window);
    ~cVXWinSpyMessageFilterProfiler() override;

    // A plot message runs the window's composite plot inside the measurement and answers true, so that
    // the outer plot does no second pass; the plot's own message, arriving while in plot, passes on.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;
    // Takes the filter off its window.
    void Detach();
    // Clears the counts and the time.
    void Reset();

    uint32_t GetPlotCount() const { return mPlotCount; }
    uint32_t GetRepaintCount() const { return mRepaintCount; }
    uint64_t GetElapsedMicroseconds() const { return mElapsed; }
    cIVXWin* GetWindow() const { return mWindow; }

private:
    bool mInPlot = false;
    uint32_t mPlotCount = 0;
    uint32_t mRepaintCount = 0;
    uint64_t mElapsed = 0;
    cKJAutoRefCount<cIVXWin> mWindow;
};

// What the capture filter reports to: one call for every message the watched window receives, before the
// window handles it. Not reference counted.
class cIVXWinSpyTarget {
public:
    virtual void CapturedMessage(cIVXWin* window, cVXMessage& message) = 0;

protected:
    ~cIVXWinSpyTarget() = default;
};

// The message log's capture filter: attached to the window when made (the window holds it), it hands
// every message on to its target and lets it pass. Window and target are plain pointers: the target
// detaches the filter before it goes, or drops it once the window is gone.
class cVXWinSpyMessageFilter : public cVXWinSpyMessageFilterBase {
public:
    cVXWinSpyMessageFilter(cIVXWin* window, cIVXWinSpyTarget* target);

    // Reports the message to the target while the filter is attached; false, so the message goes on.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;
    // Takes the filter off its window; afterwards it reports nothing.
    void Detach();

    cIVXWin* GetWindow() const { return mWindow; }

private:
    cIVXWin* mWindow;
    cIVXWinSpyTarget* mTarget;
};

// The property sheet's break filter: at the window's next plot it takes itself off the window and records
// the window in the process-wide break pointer, once; the window paints normally. The window's filter list
// holds its only reference.
class cVXWinSpyMessageFilterBreak : public cVXWinSpyMessageFilterBase {
public:
    explicit cVXWinSpyMessageFilterBreak(cIVXWin* window) : mWindow(window) {}

    // False always.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;

    // The last window at which a break filter fired, or null; nothing in the program reads it but a
    // debugger.
    static cIVXWin* BreakWindow();
    static void ClearBreakWindow();

private:
    cIVXWin* mWindow;
};
