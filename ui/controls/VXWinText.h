#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

class cIVXFont;

// The static text: its caption in a font, wrapped or on one line, placed by one of nine alignments, over an
// optional opaque background and inside an optional outline. It takes no focus and handles no mouse input;
// keys go to its notification target, and with kWinTextFlagNotify other messages go on to its parent.
class cVXWinText : public cVXWin, public cIVXWinText {
public:
    static constexpr uint32_t kCLSID = 0x00000592;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    // The colour slot of a colour never set.
    static constexpr uint32_t kUnsetColor = 0xDEADBEEF;
    // Handed to the font's drawing: the font's own colour.
    static constexpr uint32_t kFontOwnColor = 0x08000000;

    cVXWinText();
    cVXWinText(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinText() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    bool SetCaption(const cIVXString& caption) override;
    bool VXPaint() override;
    bool SetFillColor(uint32_t native) override;
    using cVXWin::SetFillColor;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;

    cIVXWin* AsIVXWin() override { return this; }
    bool FitWindowToText(bool freeWidth, bool lineBreakWidth) override;
    bool GetWinTextFlag(int32_t mask) override { return (mTextFlags & uint32_t(mask)) != 0; }
    bool SetWinTextFlag(int32_t mask, bool on) override;
    bool SetTextColor(uint32_t native) override { return SetTextColor(kFontColorText, native); }
    bool GetTextColor(uint32_t& native) override { return GetTextColor(kFontColorText, native); }
    bool ClearTextColor() override { return ClearTextColor(kFontColorText); }
    bool SetTextColor(tFontColorIdx index, uint32_t native) override;
    bool GetTextColor(tFontColorIdx index, uint32_t& native) override;
    bool SetTextColor(tFontColorIdx index, cKJColor color) override;
    bool GetTextColor(tFontColorIdx index, cKJColor& color) override;
    bool ClearTextColor(tFontColorIdx index) override;
    bool SetBackgroundOpaque(bool opaque) override { return SetWinTextFlag(kWinTextFlagOpaque, opaque); }
    bool IsBackgroundOpaque() override { return GetWinTextFlag(kWinTextFlagOpaque); }
    bool SetFont(cIVXFont* font) override;
    bool SetFontStyle(uint32_t style) override;
    bool GetFontStyle(uint32_t& style) override;
    bool SetAlignment(uint32_t alignment) override;
    bool GetAlignment(uint32_t& alignment) override;
    bool SetGutters(int8_t x, int8_t y) override;
    bool GetGutters(int8_t& x, int8_t& y) override;
    bool SetTextOffsets(int8_t x, int8_t y) override;
    bool GetTextOffsets(int8_t& x, int8_t& y) override;
    void SetOutlineUse(bool use, uint32_t native) override;
    void GetOutlineUse(bool& use, uint32_t& native) const override;

    // Where the text is drawn, relative to the window's top-left corner.
    const cKJRect& GetTextRect() const { return mTextRect; }
    cIVXFont* GetFont() const { return mFont; }

private:
    void calc_text_pos();
    void get_min_text_area(cKJRect& area, bool freeWidth, bool lineBreakWidth);

    cKJAutoRefCount<cIVXFont> mFont;
    uint32_t mFontStyle = 0;
    int8_t mGutterX = 2;
    int8_t mGutterY = 2;
    int8_t mTextOffsetX = 0;
    int8_t mTextOffsetY = 0;
    cKJRect mTextRect{0, 0, 8, 8};
    uint32_t mTextFlags = kWinTextFlagWrapped | kWinTextFlagOpaque;
    uint32_t mOutlineColor = 0;
    uint32_t mAlignment = 0;
    cKJColor mColors[2] = {cKJColor(kUnsetColor), cKJColor(kUnsetColor)};
    int32_t mJustification = 0;
};

cIVXUnknown* VXCOM_CreatecVXWinText();
