#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/core/VXWinMessageFilter.h"

class cIVXWinGrid;
class cIVXWinProcSpy;

// The inspector's property sheet of one window: the procedure of a framed window whose grid lists the
// window's address, id, positions, size, notification target, fourteen main flags, image and parameters,
// with buttons that break at its next paint, repaint it, resize it (the size edit), jump to its
// notification target in the inspector, switch its flags and show its image. The sheet is also a filter
// of the window, counting the plots that redraw it. It holds the window and the inspector while it is
// open; the framed window holds the procedure, the window holds the filter until the procedure is
// detached. Main thread only.
//
// The framed window's and the text edit's messages carry pointers, which do not fit DoWinMsg's 32-bit
// words here, so the procedure handles them in DoWinProcMessage.
class cVXWinProcShowProperties : public cIVXWinProc, public cKJRefCount, public cIVXWinMessageFilter {
public:
    static constexpr uint32_t kBreakButtonID = 0xCB43AA36;
    static constexpr uint32_t kRepaintButtonID = 0xECE17AA8;
    static constexpr uint32_t kFindButtonID = 0x4BCDEEBD;
    static constexpr uint32_t kShowButtonID = 0x6CFBECE6;
    // Plus the flag's bit number.
    static constexpr uint32_t kFlagButtonID = 0x4D753900;
    static constexpr uint32_t kSizeEditID = 0xAD7D7A9C;
    static constexpr uint32_t kGridFlags = 0x66;
    static constexpr int32_t kLabelWidth = 140;
    // The paint count's cell is (1, kPaintCountRow).
    static constexpr int32_t kPaintCountRow = 1;
    // The largest width or height the size edit takes: past 2^31 the sizes would make negative areas.
    static constexpr uint32_t kLargestSize = 65535;

    struct FlagRow {
        const char* label;
        uint32_t flag;
    };
    static const FlagRow kFlagRows[14];

    cVXWinProcShowProperties(cIVXWin* window, cIVXWinProcSpy* inspector, uint32_t textColor);
    ~cVXWinProcShowProperties() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // Counts a plot of the window while it is invalidated; false, so the window paints.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;

    // The steps, public for tests.
    bool Create(cIVXWin* frame);
    // The button of the id acts on the window; nothing once the window has been destroyed.
    void Command(uint32_t id);
    // Reads the size edit as "width , height" and resizes the window, keeping its top-left corner; text
    // that is not two numbers up to kLargestSize changes nothing.
    void ApplySize(const char* text);
    // Opens a framed window beside the sheet holding the window's image; nothing without an image.
    void ShowImage();
    // Whether the text reads as "%u , %u" with both numbers up to kLargestSize.
    static bool ParseSize(const char* text, uint32_t& width, uint32_t& height);

    cIVXWin* Frame() const { return mFrame; }
    cIVXWin* Window() const { return mWindow; }
    cIVXWinGrid* Grid() const { return mGrid; }
    uint32_t RowCount() const { return mRowCount; }
    uint32_t PaintCount() const { return mPaintCount; }

private:
    static bool AddParamRow(cIVXWin* window, uint32_t id, cIVXVariant* value, cIVXVariant* context);
    bool IsWindowAlive();
    int32_t AddRow(const char* label);
    void AddText(const char* label, const char* value);
    // A button from the class id, as the window interface (default caption colour) or as the button
    // interface (the text colour), placed in column 1 of the row.
    void AddButton(int32_t row, const char* caption, uint32_t id, bool asButton);
    void AddCellWindow(int32_t row, cIVXWin* control);
    void AddSizeEdit();

    cIVXWin* mFrame = nullptr;
    cKJAutoRefCount<cIVXWin> mWindow;
    cKJAutoRefCount<cIVXWinGrid> mGrid;
    cKJAutoRefCount<cIVXWinProcSpy> mInspector;
    uint32_t mRowCount = 0;
    uint32_t mPaintCount = 0;
    uint32_t mTextColor;
};
