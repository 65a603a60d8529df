/*
 * Keeps one draw context entered at a time during a plot pass and runs the delayed windows in the
 * order they were added.
 */
#include "ui/core/VXWinPlotContext.h"

#include "draw/VXDrawContext.h"
#include "framework/KJWinProcInterfaces.h"

cVXWinPlotContext::~cVXWinPlotContext() {
    SelectContext(nullptr);
}

void cVXWinPlotContext::AddToDisplayList(cIVXWin* window) {
    mDisplayList.push_back(window);
}

void cVXWinPlotContext::ExecuteDisplayList(uint32_t first) {
    const size_t count = mDisplayList.size();
    // A window plotted from the list may gather and run its own delayed windows above the count taken here.
    for (size_t index = first; index < count; ++index) {
        mDisplayList[index]->Plot(*this);
    }
    if (first < mDisplayList.size()) {
        mDisplayList.resize(first);
    }
}

void cVXWinPlotContext::SelectContext(cIVXDrawContext* context) {
    if (context == mSelected) {
        return;
    }
    if (mSelected != nullptr) {
        // Undoes the entry steps in reverse, before the assignment below can release the old
        // context.
        mSelected->PopState();
        mSelected->PopTransform();
        mSelected->Suspend();
    }
    mSelected = context;
    if (context != nullptr) {
        context->Resume();
        context->PushTransform();
        context->PushState();
    }
}
