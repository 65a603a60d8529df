#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/core/tools/VXWinSpyFilters.h"

class cIVXWinGrid;

// The inspector's message log of one window: the procedure of a framed window whose grid gets a row for
// every message the window receives (mouse moves and plots left out), numbered from 1 under the headings
// "#", "Type" and "Data", with the message's name and its data decoded. A capture filter on the window
// reports the messages. The log outlives its window: the first background paint after the window is gone
// drops the filter, and the rows stay. The framed window holds the procedure. Main thread only.
//
// The framed window's messages carry rectangles as pointers, which do not fit DoWinMsg's 32-bit words
// here, so the procedure handles them in DoWinProcMessage.
class cVXWinProcSpyMessages : public cIVXWinProc, public cKJRefCount, public cIVXWinSpyTarget {
public:
    static constexpr uint32_t kGridFlags = 0x66;
    static constexpr int32_t kColumnWidths[3] = {28, 80, 200};

    explicit cVXWinProcSpyMessages(cIVXWin* window);
    ~cVXWinProcSpyMessages() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // Appends the message's row, unless it is a mouse move or a plot.
    void CapturedMessage(cIVXWin* window, cVXMessage& message) override;

    // The row's name and data texts for a message, each cut to the buffer; false for the messages that get
    // no row. A text with nothing to show is empty.
    static bool FormatMessage(const cVXMessage& message, char* name, size_t nameSize, char* data,
                              size_t dataSize);

    // The steps, public for tests.
    bool Create(cIVXWin* frame);
    // Drops the filter once the window manager no longer knows the window.
    void CheckWindow();

    cIVXWin* Frame() const { return mFrame; }
    cIVXWin* Window() const { return mWindow; }
    cIVXWinGrid* Grid() const { return mGrid; }
    // The grid the rows go to (held); Create makes its own.
    void SetGrid(cIVXWinGrid* grid);
    uint32_t RowCount() const { return mRowCount; }

private:
    cIVXWin* mFrame = nullptr;
    cIVXWin* mWindow;
    cKJAutoRefCount<cVXWinSpyMessageFilter> mFilter;
    cKJAutoRefCount<cIVXWinGrid> mGrid;
    uint32_t mRowCount = 0;
};
