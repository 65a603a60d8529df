#pragma once

#include <cstdint>
#include <vector>

#include "draw/VXDrawContext.h"
#include "framework/KJAutoRefCount.h"

class cIVXWin;

// One drawing pass over the window tree, made on the stack by PlotBegin: the draw context all drawing
// currently goes to, and the display list of delayed-plot windows waiting to be drawn. Main thread.
class cVXWinPlotContext {
public:
    cVXWinPlotContext() = default;
    // Leaves the selected context suspended and releases it.
    ~cVXWinPlotContext();
    cVXWinPlotContext(const cVXWinPlotContext&) = delete;
    cVXWinPlotContext& operator=(const cVXWinPlotContext&) = delete;

    // Appends a delayed-plot window (borrowed).
    void AddToDisplayList(cIVXWin* window);
    // Plots the windows from index `first` up to the count taken at the start, then drops them.
    void ExecuteDisplayList(uint32_t first);
    // Suspends the selected context with its pushed transform and state, and enters `context` (held) with
    // a pushed transform and state; nothing when it is already selected.
    void SelectContext(cIVXDrawContext* context);

    cIVXDrawContext* GetSelectedContext() const { return mSelected; }
    uint32_t GetCount() const { return static_cast<uint32_t>(mDisplayList.size()); }

private:
    cKJAutoRefCount<cIVXDrawContext> mSelected;
    std::vector<cIVXWin*> mDisplayList;
};
