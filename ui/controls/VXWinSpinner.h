#pragma once

#include <cstdint>

#include "system/KJTimer.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

// The spinner: an up button over a down button stepping an integer between a minimum and a maximum, with
// an optional text box left or right of the buttons showing the value as plain, grouped or money text.
// Buttons are drawn raised in grey, or from an image of four columns (disabled, normal, pressed, hover) by
// two rows (up, down). A held button repeats its step at paints, first after 400 ms, then 50 ms sooner
// each time down to every 50 ms. Every change of the value sends 0x682876C9 (id, value, 0) to the
// notification target. Steps stop at the 32-bit limits. Main thread only.
class cVXWinSpinner : public cVXWin, public cIVXWinSpinner {
public:
    static constexpr uint32_t kCLSID = 0x612CE0C4;
    static constexpr uint32_t kValueChanged = 0x682876C9;
    static constexpr uint32_t kFirstRepeatMilliseconds = 400;
    static constexpr uint32_t kRepeatDecrementMilliseconds = 50;
    static constexpr uint32_t kUnsetColor = 0xDEADBEEF;

    enum tMousePos : int32_t { kMouseNone = 0, kMouseUp = 1, kMouseDown = 2 };

    cVXWinSpinner();
    ~cVXWinSpinner() override;

    // A new spinner for the class table, as its spinner interface.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    bool VXPaint() override;

    cIVXWin* AsIVXWin() override { return this; }
    bool SetSpinnerType(tSpinnerType type) override;
    bool GetSpinnerType(tSpinnerType& type) override;
    bool SetSpinnerFlag(tSpinnerFlag flag, bool on) override;
    bool GetSpinnerFlag(tSpinnerFlag flag) override;
    int32_t GetValue() override { return mValue; }
    bool SetValue(int32_t value) override;
    bool SetMinMax(int32_t minimum, int32_t maximum) override;
    bool GetMinMax(int32_t& minimum, int32_t& maximum) override;
    bool SetStepSize(int32_t step) override;
    bool GetStepSize(int32_t& step) override;
    bool SetImage(cIVXBuffer* image, cKJRect* area) override;
    bool SetButtonImage(cIVXBuffer* image) override;
    bool GetButtonImage(cIVXBuffer*& image) override;
    bool SetButtonImageArea(const cKJRect& area) override;
    bool GetButtonImageArea(cKJRect& area) override;
    bool SetFont(cIVXFont* font) override;
    bool SetFontStyle(uint32_t style) override;
    bool GetFontStyle(uint32_t& style) override;
    bool SetFontColor(tFontColorIdx index, uint32_t native) override;
    bool GetFontColor(tFontColorIdx index, uint32_t& native) override;
    bool SetFontColor(tFontColorIdx index, cKJColor color) override;
    bool GetFontColor(tFontColorIdx index, cKJColor& color) override;
    bool ClearFontColor(tFontColorIdx index) override;
    bool SetTextAlignment(tTextAlignment alignment) override;
    bool GetTextAlignment(tTextAlignment& alignment) override;
    bool SetGutters(uint8_t horizontal, uint8_t vertical) override;
    bool GetGutters(uint8_t& horizontal, uint8_t& vertical) override;
    bool SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) override;
    bool GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) override;
    bool SetOutlineColor(tOutlineIndex index, const cKJColor& color) override;
    bool GetOutlineColor(tOutlineIndex index, cKJColor& color) override;

    int32_t GetButtonWidth() const { return mButtonWidth; }
    int32_t GetButtonHeight() const { return mButtonHeight; }
    int32_t GetPressedButton() const { return mPressed; }
    int32_t GetHoverButton() const { return mHover; }
    uint32_t GetRepeatDelay() const { return mRepeatDelay; }
    // The button under (x, y), window-local; false outside the window.
    bool calc_mouse_pos(int32_t x, int32_t y, int32_t& pos);

protected:
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnCaptureChanged(cIVXWin* previous, cIVXWin* next) override;

    void calc_image_area();
    void paint_btns_flat(int32_t x);
    void paint_btns_image(int32_t x);
    void set_spinner_flag(uint32_t flag, bool on);
    bool get_spinner_flag(uint32_t flag) const { return (mFlags & flag) != 0; }
    void set_caption_from_value();
    void requery_area();
    // value + delta, held to the 32-bit limits.
    void step_by(int64_t delta);

    uint32_t mFlags = kSpinnerFlagAutoNumber;
    int32_t mType = kSpinnerButtonsOnly;
    cKJTimer mStopwatch;
    uint32_t mRepeatDelay = kFirstRepeatMilliseconds;
    int32_t mPressed = kMouseNone;
    int32_t mHover = kMouseNone;
    int32_t mMinimum = 0;
    int32_t mMaximum = 0;
    int32_t mValue = 0;
    int32_t mStep = 1;
    cIVXFont* mFont = nullptr;
    uint32_t mFontStyle = 0x68963C4C;
    int16_t mTextHeight = 0;
    uint8_t mAlignment = kTextRight;
    uint32_t mTextColors[3] = {kUnsetColor, kUnsetColor, kUnsetColor};
    cIVXBuffer* mImage = nullptr;
    cKJRect mImageArea;
    uint16_t mImageX = 0;
    uint16_t mImageY = 0;
    int32_t mButtonWidth = 0;
    int32_t mButtonHeight = 0;
    uint8_t mGutterX = 4;
    uint8_t mGutterY = 1;
    uint32_t mOutline[4] = {0, 0, 0, 0};
    uint16_t mLargestFlatWidth = 16;
    uint16_t mSmallestFlatWidth = 8;
};
