#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "system/KJCallbackTimer.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

// The button: one class for push button, toggle, check box, radio button and label. It draws the frame of
// its state from an image strip (four frames, or eight for the radio-check style) or, without an image, a
// raised or sunken face in the fill colour; it follows the mouse, the space bar and Return and posts its
// commands to the notification target; it asks the tooltip manager for its tip, plays its sounds through
// the sound service and flashes on a callback timer that only posts the tick.
class cVXWinBtn : public cIVXWinBtn, public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0x22ECFC47;
    static constexpr uint32_t kDefaultFontID = 0x68963C54;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    static constexpr uint32_t kDefaultImageID = 0xE8963EF1;
    static constexpr uint32_t kColorUnset = 0x08000000;

    cVXWinBtn();
    ~cVXWinBtn() override;

    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }

    cIVXWin* AsIVXWin() override { return this; }
    bool GetBtnFlag(int32_t flags) override { return (mBtnFlags & uint32_t(flags)) != 0; }
    bool SetBtnFlag(int32_t flags, bool on) override;
    bool ToggleOn() override { return SetBtnFlag(kBtnFlagOn, true); }
    bool ToggleOff() override { return SetBtnFlag(kBtnFlagOn, false); }
    bool IsOn() override { return GetBtnFlag(kBtnFlagOn); }
    bool SetChecked(bool on) override { return SetBtnFlag(kBtnFlagOn, on); }
    bool IsChecked() override { return GetBtnFlag(kBtnFlagOn); }
    int32_t GetStyle() override { return mStyle; }
    bool SetStyle(int32_t style, cIVXBuffer* image, const cKJRect* strip) override;
    bool SetButtonStyle(int32_t style) override;
    int32_t GetImageW() override { return mFrame.right - mFrame.left; }
    int32_t GetImageH() override { return mFrame.bottom - mFrame.top; }
    bool GetImageArea(cKJRect& area) override;
    bool SetBuffer(cIVXBuffer* image) override;
    bool GetBuffer(cIVXBuffer*& image) override;
    bool SetFont(cIVXFont* font) override;
    bool SetFontStyle(uint32_t fontId) override;
    bool GetFontStyle(uint32_t& fontId) override;
    bool SetFontColor(uint32_t index, uint32_t native) override;
    bool GetFontColor(uint32_t index, uint32_t& native) override;
    bool SetFontColor(uint32_t index, cKJColor color) override;
    bool GetFontColor(uint32_t index, cKJColor& color) override;
    bool ClearFontColor(uint32_t index) override { return SetFontColor(index, kColorUnset); }
    bool SetCaptionStyle(int32_t style) override;
    bool GetCaptionStyle(int32_t& style) override;
    bool SetGutters(uint8_t horizontal, uint8_t vertical) override;
    bool GetGutters(int32_t& left, int32_t& top) override;
    bool SetGutters(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) override;
    bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) override;
    bool FitSizeToContent() override;
    bool GetMinMaxInfo(cKJRect& info) override;
    bool SetTipText(const cIVXString& text) override;
    bool GetTipText(cIVXString& text) override;
    bool ClearTipText() override;
    bool SetTipPlacementType(int32_t type) override;
    bool GetTipPlacementType(int32_t& type) override;
    bool SetTipPlacementOffsets(int32_t x, int32_t y) override;
    bool GetTipPlacementOffsets(int32_t& x, int32_t& y) override;
    bool SetTipColor(uint32_t index, uint8_t red, uint8_t green, uint8_t blue) override;
    bool GetTipColor(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) override;
    bool Flash(uint32_t count, uint32_t milliseconds) override;
    bool SetSoundID(uint32_t which, uint32_t soundId) override;
    uint32_t GetSoundID(uint32_t which) override;
    bool SetID(uint32_t id) override { return cVXWin::SetID(id); }
    uint32_t GetID() override { return cVXWin::GetID(); }
    bool SetCaption(const cIVXString& caption) override;
    const cIVXString& GetCaption() override { return cVXWin::GetCaption(); }

    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    uint32_t SetFlag(uint32_t flags, bool on) override;
    bool SetKeyEquivalent(uint32_t key) override;
    bool VXPaint() override;
    bool DoMessage(cVXMessage& message) override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseDownR(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpR(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseEnter(cIVXWin* from) override;
    bool VXOnMouseExit(cIVXWin* to) override;
    bool VXOnCaptureChanged(cIVXWin* previous, cIVXWin* next) override;
    // What an activation and a right click send; a derived button may change them.
    virtual bool ButtonActivated();
    virtual bool ButtonRightClicked();

    // The left edge, in the image, of the frame shown now, and where the frame goes inside the button.
    int32_t GetCurrentFrameLeft() const { return mCurrentFrameLeft; }
    cKJPoint GetImageOffset() const { return {mImageOffsetX, mImageOffsetY}; }
    cKJRect GetCaptionRect() const {
        return {mCaptionX, mCaptionY, mCaptionX + mCaptionW, mCaptionY + mCaptionH};
    }
    cIVXFont* GetFont() const { return mFont; }
    int32_t GetFlashCount() const { return mFlashCount; }

private:
    bool on_layout(int32_t width, int32_t height);
    void place_caption(const cKJRect& rect);
    void update_text_size();
    void btn_paint_bmp();
    void btn_paint_flat();
    void btn_paint_label();
    bool set_btn_flag(uint32_t flags, bool on);
    void post_command(uint32_t command, uint32_t word3);
    void activate_by_mouse();
    void press(bool rightButton);
    bool release(int32_t x, int32_t y, bool rightButton);
    void show_tip();
    void hide_tip();
    void play_sound(uint32_t which);
    static void flash_callback(void* button);

    uint32_t mBtnFlags = 0x000006A0;
    int16_t mCaptionX = 0;
    int16_t mCaptionY = 0;
    int16_t mCaptionW = 0;
    int16_t mCaptionH = 0;
    int32_t mCaptionStyle = kCaptionCenter;
    uint16_t mParagraphAlignment = 0;
    uint8_t mGutters[4] = {0, 0, 0, 0};
    cKJAutoRefCount<cIVXFont> mFont;
    uint32_t mFontStyle = 0;
    uint32_t mColors[kBtnColorCount] = {kColorUnset, kColorUnset, kColorUnset,
                                        kColorUnset, kColorUnset, kColorUnset};
    uint32_t mSounds[kBtnSndCount] = {0, 0, 0};
    int32_t mStyle = 0;
    int32_t mImageLayout = 0;
    cKJRect mFrame{0, 0, 0, 0};
    int32_t mCurrentFrameLeft = 0;
    int32_t mImageOffsetX = 0;
    int32_t mImageOffsetY = 0;
    cKJAutoRefCount<cIVXBuffer> mImage;
    cKJString mTipText;
    uint32_t mTipId = 0;
    int32_t mTipPlacementType = 0;
    int16_t mTipOffsetX = 0;
    int16_t mTipOffsetY = 0;
    uint32_t mTipColors[3] = {0x000000, 0xFFFFE0, 0x000000};
    int32_t mFlashCount = 0;
    cKJCallbackTimer mFlashTimer;
};
