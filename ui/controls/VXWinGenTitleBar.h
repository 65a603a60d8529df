#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/controls/VXWinFlatRect.h"

class cIVXFont;

// The framed window's title bar as its own interface.
class cIVXWinGenTitleBar : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x37C86704;

    // The caption as drawn (cut to fit, with the ellipsis) with a reference added; false without one.
    virtual bool GetDisplayCaption(cIVXString** out) = 0;
    // Always 4, 4, 4, 4.
    virtual bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) = 0;
    // The title font's interface `iid` with a reference added; false without a font.
    virtual bool GetTitleFont(uint32_t iid, void** out) = 0;

protected:
    ~cIVXWinGenTitleBar() = default;
};

// The title bar of the framed window: a flat rectangle showing the window's caption in the title font, cut
// to end before the system buttons with an ellipsis, and up to three system buttons at its right end cut
// from one bitmap of the control factory (four rows: close, button 2, button 3, unused). The buttons notify
// the bar's parent. Init fails without the control factory. Main thread only.
class cVXWinGenTitleBar : public cVXWinFlatRect, public cIVXWinGenTitleBar {
public:
    static constexpr uint32_t kTitleBarCloseBtn = 0x001;
    static constexpr uint32_t kTitleBarSysBtn3 = 0x002;
    static constexpr uint32_t kTitleBarSysBtn2 = 0x004;
    static constexpr uint32_t kTitleBarCloseBtnDisabled = 0x100;
    static constexpr uint32_t kTitleBarSysBtn3Disabled = 0x200;
    static constexpr uint32_t kTitleBarSysBtn2Disabled = 0x400;

    // The factory's ids the bar takes its font, button bitmap and ellipsis from.
    static constexpr uint32_t kTitleFontID = 0xE2B14587;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    static constexpr uint32_t kButtonBitmapID = 0xE2B14589;
    static constexpr uint32_t kEllipsisTextID = 0x5377BE31;
    static constexpr int32_t kMinWidth = 128;
    // The caption's x, and the margin at the right end before the buttons.
    static constexpr int32_t kCaptionX = 4;
    static constexpr int32_t kRightMargin = 4;

    cVXWinGenTitleBar();
    cVXWinGenTitleBar(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinGenTitleBar() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWinFlatRect::AddRef(); }
    uint32_t Release() override { return cVXWinFlatRect::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    bool SetCaption(const cIVXString& caption) override;
    bool VXPaint() override;
    // Fails without a title font.
    bool AutoSize(const cKJRect& owner) override;

    bool GetDisplayCaption(cIVXString** out) override;
    bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) override;
    bool GetTitleFont(uint32_t iid, void** out) override;

    bool SetTitleBarFlag(uint32_t flag, bool on);
    // Whether any of the flag bits is set.
    bool GetTitleBarFlag(uint32_t flags) const { return (mTitleBarFlags & flags) != 0; }
    // The bar holds the font (null allowed) and repaints when it changes.
    bool SetTitleFont(cIVXFont* font);
    bool GetMinSize(int32_t& width, int32_t& height);

    // The caption as drawn; the x where the buttons begin; where the caption is drawn.
    const cKJString& DisplayCaption() const { return *mDisplayCaption; }
    int32_t GetCaptionLimit() const { return mCaptionLimit; }
    int32_t GetCaptionX() const { return mCaptionX; }
    int32_t GetCaptionY() const { return mCaptionY; }
    // The system button of the id (kSysBtnClose, kSysBtn2, kSysBtn3), borrowed, or null.
    cIVXWinBtn* GetButton(uint32_t id);

private:
    bool create_button(cKJAutoRefCount<cIVXWinBtn>& slot, uint32_t id, cIVXBuffer* bitmap, const cKJRect& row,
                       uint32_t visibleFlag, uint32_t disabledFlag);
    void place_controls();
    void calc_display_caption();

    uint32_t mTitleBarFlags = 0;
    cKJAutoRefCount<cIVXFont> mTitleFont;
    cKJAutoRefCount<cKJString> mDisplayCaption;
    int32_t mCaptionX = 0;
    int32_t mCaptionY = 0;
    int32_t mCaptionLimit = 0;
    cKJAutoRefCount<cIVXWinBtn> mCloseButton;
    cKJAutoRefCount<cIVXWinBtn> mSysButton3;
    cKJAutoRefCount<cIVXWinBtn> mSysButton2;
};
