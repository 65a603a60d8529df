#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;
class cIVXString;

// A tip request, filled by the requester and read by the tooltip manager during a synchronous send of
// kMsgTipStart or kMsgTipUpdate. The anchor is in the coordinates of the main window's parent; colours are
// 0x00RRGGBB. The manager writes the tip id during a start request.
struct tVXTipInfo {
    uint32_t leading = 1;
    // Show at once (kTipFlagShowNow), show and keep until stopped (kTipFlagKeep), and one placement bit.
    uint32_t flags = 0;
    cIVXString* text = nullptr;
    int32_t anchorLeft = 0;
    int32_t anchorTop = 0;
    int32_t anchorRight = 0;
    int32_t anchorBottom = 0;
    uint32_t textColor = 0;
    uint32_t backgroundColor = 0;
    uint32_t outlineColor = 0;
    uint32_t tipId = 0;
};

// Request flags and the placements of the box around the anchor; the first placement bit set wins.
constexpr uint32_t kTipFlagShowNow = 0x1;
constexpr uint32_t kTipFlagKeep = 0x2;
constexpr uint32_t kTipPlaceOverTopLeft = 0x00010000;
constexpr uint32_t kTipPlaceLeftTop = 0x00020000;
constexpr uint32_t kTipPlaceLeftCentre = 0x00040000;
constexpr uint32_t kTipPlaceLeftBottom = 0x00080000;
constexpr uint32_t kTipPlaceRightTop = 0x00100000;
constexpr uint32_t kTipPlaceRightCentre = 0x00200000;
constexpr uint32_t kTipPlaceRightBottom = 0x00400000;
constexpr uint32_t kTipPlaceAboveLeft = 0x00800000;
constexpr uint32_t kTipPlaceAboveCentre = 0x01000000;
constexpr uint32_t kTipPlaceAboveRight = 0x02000000;
constexpr uint32_t kTipPlaceBelowLeft = 0x04000000;
constexpr uint32_t kTipPlaceBelowCentre = 0x08000000;
constexpr uint32_t kTipPlaceBelowRight = 0x10000000;
// Requests without any bit from here up are placed centred below the anchor.
constexpr uint32_t kTipPlacementBits = 0xFFFF0000;

// Messages to the tip window, posted through the window manager (data 1 a colour 0x00RRGGBB for the colour
// messages).
constexpr uint32_t kMsgTipWinShow = 0xE2C7C838;
constexpr uint32_t kMsgTipWinHide = 0xE2C7C839;
constexpr uint32_t kMsgTipWinForeColor = 0xE2C7C83A;
constexpr uint32_t kMsgTipWinBackColor = 0xE2C7C83B;
constexpr uint32_t kMsgTipWinOutlineColor = 0xE2C7C83C;

// The tip window's interface.
class cIVXWinToolTip : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x22C010CF;

    // The window itself (no reference added).
    virtual cIVXWin* AsIVXWin() = 0;
    // Takes the font (a reference) and the inner margins; the buffer is redrawn at the next show. True.
    virtual bool SetFont(cIVXFont* font, signed char marginX, signed char marginY) = 0;
    // Takes the request's text (cut to 256 pixels), anchor, flags and colours. True.
    virtual bool CopyTipInfo(const tVXTipInfo& info) = 0;

protected:
    ~cIVXWinToolTip() = default;
};

// The tip window: a hidden child of the main window that lays its text out into a 256 x 64 off-screen
// buffer with a background and an outline, places itself around the anchor inside the main window and
// paints by one blit. It takes only its own messages and never catches the mouse. Main thread.
class cVXWinToolTip : public cVXWin, public cIVXWinToolTip {
public:
    static constexpr uint32_t kTipWindowID = 0x82F0121D;
    static constexpr int32_t kBufferWidth = 256;
    static constexpr int32_t kBufferHeight = 64;
    // The control factory's text put at the end of a cut tip.
    static constexpr uint32_t kEllipsisTextID = 0x5377BE31;

    cVXWinToolTip();
    cVXWinToolTip(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinToolTip() override;

    // cIVXWinToolTip::kIID gives the tip interface, cIVXMessageTarget::kIID the window; the rest as cVXWin.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool IsPointInWindowScreenCoordinates(int32_t x, int32_t y) override;
    bool VXPaint() override;
    bool IsPointInWindowWindowCoordinates(int32_t x, int32_t y) override;
    bool IsPointInWindowParentCoordinates(int32_t x, int32_t y) override;

    cIVXWin* AsIVXWin() override { return this; }
    bool SetFont(cIVXFont* font, signed char marginX, signed char marginY) override;
    bool CopyTipInfo(const tVXTipInfo& info) override;
    // Lays the caption out into the buffer and places the window; false, drawing nothing, without a
    // caption, a buffer or a font.
    virtual bool update_offscreen_buffer();
    // The buffer's native value of a colour 0x00RRGGBB.
    virtual void translate_color(uint32_t& native, uint32_t rgb);

    cIVXBuffer* GetOffscreenBuffer() const { return mBuffer; }
    const cKJRect& GetTextBox() const { return mTextBox; }
    uint32_t GetTipFlags() const { return mTipFlags; }

private:
    // The caption cut to the buffer's width with the ellipsis.
    void FitText(const cIVXString& text);

    cKJAutoRefCount<cIVXFont> mFont;
    signed char mMarginX = 0;
    signed char mMarginY = 0;
    cKJAutoRefCount<cIVXBuffer> mBuffer;
    cKJRect mTextBox;
    cKJRect mAnchor;
    uint32_t mTextColor = 0;
    uint32_t mBackgroundColor = 0;
    uint32_t mOutlineColor = 0;
    uint32_t mTipFlags = 0;
};
