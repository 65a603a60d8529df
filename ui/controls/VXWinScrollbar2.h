#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "system/KJCallbackTimer.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

// The image scroll bar of the application's screens: a decrement arrow, a track with a thumb and an
// increment arrow, drawn flat in fixed colours or from an arrows, a container and a thumb image. The value
// stays within [minimum, maximum - visible range]. Arrows and track step the value at once, again after
// 300 ms and then every 70 ms while held over the part (the repeat timer posts the step to the window
// thread); the thumb drags. Value changes send 0x4B42DCC7 (window, id, value) and a release after a press
// sends 0x4B42DCC8 (window, id, value). Sizes and positions are worked out when next needed. Main thread
// only, but for the repeat timer's callback, which only posts.
class cVXWinScrollbar2 : public cVXWin, public cIVXWinScrollbar2 {
public:
    static constexpr uint32_t kCLSID = 0x4B42DA5D;
    static constexpr uint32_t kMsgValueChanged = 0x4B42DCC7;
    static constexpr uint32_t kMsgReleased = 0x4B42DCC8;
    static constexpr uint32_t kMsgRepeat = 0x8B443261;
    static constexpr uint32_t kFirstRepeatMilliseconds = 300;
    static constexpr uint32_t kRepeatMilliseconds = 70;

    enum tPart : uint8_t {
        kPartNone = 0,
        kPartDecrement = 1,
        kPartPageDecrement = 2,
        kPartPageIncrement = 3,
        kPartIncrement = 4,
        kPartThumb = 5,
    };

    cVXWinScrollbar2();
    ~cVXWinScrollbar2() override;

    // A new image scroll bar for the class table, as its interface.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool SetArea(const cKJRect& area) override;
    bool VXPaint() override;
    using cVXWin::GetArea;

    cIVXWin* AsIVXWin() override { return this; }
    bool SetOrientation(int32_t orientation) override;
    bool GetOrientation(int32_t& orientation) override;
    bool SetValue(int32_t value, bool notify) override;
    int32_t GetValue() override { return mValue; }
    bool GetValue(int32_t& value) override;
    bool SetMinimumValue(int32_t minimum, bool notify) override;
    bool GetMinimumValue(int32_t& minimum) override;
    bool SetMaximumValue(int32_t maximum, bool notify) override;
    bool GetMaximumValue(int32_t& maximum) override;
    bool SetVisibleRange(int32_t range, bool notify) override;
    bool GetVisibleRange(int32_t& range) override;
    bool SetPageOverlapRange(int32_t range) override;
    bool GetPageOverlapRange(int32_t& range) override;
    bool SetIncrementDelta(int32_t delta) override;
    bool GetIncrementDelta(int32_t& delta) override;
    bool SetArrowsImage(cIVXBuffer* image) override;
    cIVXBuffer* GetArrowsImage() override { return mArrows; }
    bool SetContainerImage(cIVXBuffer* image) override;
    cIVXBuffer* GetContainerImage() override { return mContainer; }
    bool SetThumbImage(cIVXBuffer* image) override;
    cIVXBuffer* GetThumbImage() override { return mThumb; }
    bool GetMinimumSize(cKJSize& size) override;

    // The part at the window-local point.
    int32_t PickPart(int32_t x, int32_t y);
    void CalcImageSizes();
    void CalcPositions();
    static void TimerCallback(void* control);

    int32_t GetArrowLength() const { return mArrowLength; }
    int32_t GetThumbCapLength() const { return mThumbCapLength; }
    int32_t GetThumbPosition() {
        EnsurePositions();
        return mThumbPosition;
    }
    int32_t GetThumbLength() {
        EnsurePositions();
        return mThumbLength;
    }
    // The page step: visible range less the overlap, at least 1.
    int32_t PageStep() const;
    int32_t GetHoverPart() const { return mHoverPart; }
    int32_t GetPressedPart() const { return mPressedPart; }

protected:
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseExit(cIVXWin* to) override;

private:
    static constexpr uint8_t kDirtySizes = 0x1;
    static constexpr uint8_t kDirtyPositions = 0x2;

    bool SetImage(cKJAutoRefCount<cIVXBuffer>& holder, cIVXBuffer* image);
    // Sets the area last asked for again, so that it takes the thickness a new orientation or image gives:
    // the area the bar has is then always the one SetArea gives for it, and a length cut to a thickness
    // before the orientation changed comes back.
    void KeepThickness();
    // Stores a new bound of the range (minimum, maximum or visible range) and, where it changed,
    // clamps the value to it and lays the parts out again.
    void SetRangeBound(int32_t& bound, int32_t value, bool notify);
    void EnsurePositions() {
        if ((mDirty & kDirtyPositions) != 0) {
            CalcPositions();
        }
    }
    int32_t Track();
    void StepPart(int32_t part);
    void PaintFlat();
    void PaintImages();
    void StopRepeat();

    int32_t mValue = 0;
    int32_t mMinimum = 0;
    int32_t mMaximum = 256;
    int32_t mVisibleRange = 16;
    int32_t mPageOverlap = 1;
    int32_t mIncrementDelta = 1;
    cKJAutoRefCount<cIVXBuffer> mArrows;
    cKJAutoRefCount<cIVXBuffer> mContainer;
    cKJAutoRefCount<cIVXBuffer> mThumb;
    int32_t mArrowLength = 0;
    int32_t mContainerCapLength = 0;
    int32_t mThumbCapLength = 0;
    int32_t mMinimumWidth = 0;
    int32_t mMinimumHeight = 0;
    int32_t mThumbPosition = 0;
    int32_t mThumbLength = 1;
    int32_t mDragOffset = 0;
    // The area last given to SetArea, before the thickness rule.
    cKJRect mAskedArea;
    uint8_t mDirty = 0;
    uint8_t mOrientation = 1;
    uint8_t mHoverPart = kPartNone;
    uint8_t mPressedPart = kPartNone;
    cKJCallbackTimer mRepeatTimer;
};
