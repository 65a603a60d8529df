#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "ui/core/VXRealtimeDebugDisplay.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;

// The row window of a text line: draws the caller's string on every paint (while the display is shown),
// grows to the widest text seen up to its width limit and never narrows. Rows draw at their drawing
// origin in the buffer they draw to. Keys and mouse moves go on to the display window.
class cVXWinRTDEntry : public cVXWin {
public:
    static constexpr uint32_t kRowID = 0x8A0AF5A2;
    static constexpr int32_t kFontSize = 11;

    // Class-wide values: colours (native), default sizes, whether rows paint, whether they outline
    // themselves, and whether the first text row has set them up.
    static uint32_t sFGColor;
    static uint32_t sBGColor;
    static int32_t sDefWidthText;
    static int32_t sDefHeightText;
    static int32_t sDefWidthBar;
    static int32_t sDefHeightBar;
    static bool sbVisible;
    static bool sbShowRects;
    static bool sbStaticInit;
    // Puts the class-wide values back to their start values (for a new program start).
    static void ResetClassValues();

    // Takes a reference to the entry.
    explicit cVXWinRTDEntry(cVXRTDEntry* entry);
    ~cVXWinRTDEntry() override;

    bool Init() override;
    bool Shutdown() override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    void SetFontName(const cKJString& name) { mFontName = name; }
    void SetWidthLimit(int32_t limit) { mWidthLimit = limit; }
    cVXRTDEntry* GetEntry() const { return mEntry; }
    int32_t GetWidest() const { return mWidest; }
    cIVXFont* GetFont() const { return mFont; }

protected:
    // Runs `draw` with the draw context's origin at the buffer's own (0, 0), so that buffer calls and the
    // font land where the drawing origin says; the context's transform is put back afterwards.
    template <typename Draw> void DrawInBufferCoordinates(Draw draw);
    // Fills `rect` (buffer coordinates) with the native colour, through the draw context when there is one,
    // else under the buffer lock `lock`.
    void FillInBuffer(cIVXBuffer* buffer, uint32_t native, const cKJRect& rect, uint32_t lock);
    // The one-pixel outline of `area` (row coordinates) in white, when the rows show their rectangles.
    void OutlineIfShown(const cKJRect& area);
    void ReleaseResources();

    cVXRTDEntry* mEntry;
    cKJAutoRefCount<cIVXBuffer> mBarBuffer;
    int32_t mWidthLimit = 0;
    int32_t mWidest = 0;
    cKJAutoRefCount<cIVXFont> mFont;
    cKJString mFontName;
};

// The row window of a bar graph: its own off-screen image of the bars, redrawn only when the values moved
// by more than 1.0, copied on every paint. Segment i takes palette entry i mod 16; a value that is not
// finite counts as 0 and a negative one draws nothing.
class cVXWinRTDGraphEntry : public cVXWinRTDEntry {
public:
    static constexpr uint32_t kRowID = 0x4AAB912C;
    static constexpr int kPaletteSize = 16;
    static uint32_t sColor[kPaletteSize];

    // Takes a second reference to the entry.
    explicit cVXWinRTDGraphEntry(cVXRTDValueEntry* entry);
    ~cVXWinRTDGraphEntry() override;

    bool Init() override;
    bool Shutdown() override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    cIVXBuffer* GetBarBuffer() const { return mBarBuffer; }

private:
    void DrawBars();

    cVXRTDValueEntry* mValueEntry;
};

// The display window: one row per line and bar graph of the service, stacked from its top; its height is
// the sum of the rows', and with grow upward (the default) its bottom edge stays put. It shows and hides as
// the service's messages say, stays the topmost child while shown, and takes Escape (hide) and 'R' (outline
// every row) from its rows. Without the service it lays out nothing.
class cVXWinDebugDisplay : public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0xC414BAE9;
    static constexpr uint32_t kDisplayID = 0x4AAB9145;
    static constexpr uint32_t kKeyEscape = 27;
    static constexpr uint32_t kKeyShowRects = 0x52;

    static cIVXUnknown* CreateNewObject();

    cVXWinDebugDisplay();
    ~cVXWinDebugDisplay() override;

    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool ShowWindow() override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    // Lays the rows out from the service's items: new rows for new items, rows of removed items dropped,
    // the height set to the rows' sum.
    void SelfSetArea();
    void SetGrowUpward(bool upward) { mGrowUpward = upward; }
    void SetStatus(cKJString* status);

    bool IsShown() const { return mShown; }
    int32_t GetWidthLimit() const { return mWidthLimit; }
    const std::vector<cVXWinRTDEntry*>& Rows() const { return mRows; }

private:
    // Sets the height to `height`, moving the top edge (grow upward) or the bottom edge.
    void ResizeTo(int32_t height);

    bool mShown = false;
    bool mGrowUpward = true;
    cKJAutoRefCount<cVXRealtimeDebugDisplay> mService;
    cKJString mStatus;
    int32_t mWidthLimit;
    cKJString mFontName{"Arial, Arial MT"};
    std::vector<cVXWinRTDEntry*> mRows;
};
