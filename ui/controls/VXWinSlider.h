#pragma once

#include <cstdint>

#include "system/KJTimer.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

// The slider: a thumb moving along a horizontal or vertical track, standing for a value between a minimum
// and a maximum. The position is kept as a fraction of the track (the percentage, 0 to 1); the value is
// derived from it, so a new range keeps the thumb and changes the value. Drawn flat from the fill colour
// or from a strip of four image cells (start cap, tiled middle, end cap, thumb). Every change of the value
// sends the command 0x887113A3 (id, 0) to the notification target, and releasing the mouse after a drag
// sends 0x887113A4. A vertical slider grows upward. Main thread only.
class cVXWinSlider : public cVXWin, public cIVXWinSlider {
public:
    static constexpr uint32_t kCLSID = 0x21325208;
    static constexpr uint32_t kValueChanged = 0x887113A3;
    static constexpr uint32_t kReleased = 0x887113A4;

    cVXWinSlider();
    ~cVXWinSlider() override = default;

    // A new slider for the class table, as a window.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool SetArea(const cKJRect& area) override;
    bool VXPaint() override;

    cIVXWin* AsIVXWin() override { return this; }
    int32_t GetValue() override;
    bool SetValue(int32_t value) override;
    bool SetMinimumValue(int32_t minimum) override;
    int32_t GetMinimumValue() override { return mMinimum; }
    bool SetMaximumValue(int32_t maximum) override;
    int32_t GetMaximumValue() override { return mMaximum; }
    bool SetDirection(tSliderWindowDirection direction) override;
    bool GetDirection(tSliderWindowDirection& direction) override;
    bool SetImage(cIVXBuffer* image, const cKJRect* strip) override;
    bool GetImage(cIVXBuffer*& image, cKJRect& strip) override;

    // The percentage that puts the thumb's centre at (x, y), window-local, within the track.
    virtual bool ConvertCursorPositionToPercentage(float& percentage, int32_t x, int32_t y);
    virtual void CalculateThumbPosition();
    virtual void CalculateAllMetrics();
    virtual int32_t GetThumbWidth();
    virtual int32_t GetThumbHeight();
    virtual bool SetPercentage(float percentage);

    float GetPercentage() const { return mPercentage; }
    int32_t GetTrackStart() const { return mTrackStart; }
    int32_t GetTrackEnd() const { return mTrackEnd; }
    int32_t GetThumbPosition() const { return mThumbPosition; }
    const cKJRect& GetThumbRect() const { return mThumbRect; }

    using cVXWin::GetArea;
    using cVXWin::SetArea;

protected:
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    void slider_paint_flat();
    void slider_paint_bmp();
    void SendCommand(uint32_t code);
    // The cell `index` of the strip: moved along x (horizontal) or y (vertical) by whole cells.
    cKJRect Cell(int32_t index, bool across) const;

    int32_t mDirection = kDirectionVertical;
    int32_t mMinimum = 0;
    int32_t mMaximum = 32;
    float mPercentage = 0.0f;
    int32_t mTrackStart = 0;
    int32_t mThumbPosition = 0;
    int32_t mTrackEnd = 0;
    cKJRect mThumbRect;
    uint8_t mBusy = 0;
    cIVXBuffer* mImage = nullptr;
    cKJRect mImageCell;
};

// The scroll bar: a slider with previous and next buttons at its ends, line and page steps, and
// auto-repeat while a button or the track is held (a step at each paint more than 200 ms after the last).
// Its image strip holds six cells: previous, previous pressed, thumb, track (tiled), next, next pressed.
// A vertical scroll bar grows downward.
class cVXWinScrollbar : public cVXWinSlider, public cIVXWinScrollbar {
public:
    static constexpr uint32_t kCLSID = 0x61325A2E;
    static constexpr uint32_t kRepeatMilliseconds = 200;

    enum tScrollHitTestResult : int32_t {
        kHitOutside = 0,
        kHitPrevious = 1,
        kHitNext = 2,
        kHitTrackBefore = 3,
        kHitTrackAfter = 4,
        kHitThumb = 5,
    };

    cVXWinScrollbar();
    ~cVXWinScrollbar() override = default;

    // A new scroll bar for the class table, as its scroll-bar interface.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool VXPaint() override;

    cIVXWin* AsIVXWin() override { return this; }
    cIVXWinSlider* AsIVXWinSlider() override { return this; }
    bool SetValue(int32_t value) override { return cVXWinSlider::SetValue(value); }
    int32_t GetValue() override { return cVXWinSlider::GetValue(); }
    bool SetMinMax(int32_t minimum, int32_t maximum) override;
    bool GetMinMax(int32_t& minimum, int32_t& maximum) override;
    bool SetOrientation(int32_t orientation) override;
    int32_t GetOrientation() override;
    bool SetPageSize(int32_t size) override;
    uint32_t GetPageSize() override;
    bool SetLineSize(int32_t size) override;
    uint32_t GetLineSize() override;
    bool SetLineAndPageCount(uint32_t lines, uint32_t pages) override;
    bool GetLineAndPageCount(uint32_t& lines, uint32_t& pages) override;
    bool ImageSetup(const cKJRect& strip, cIVXBuffer* image, int32_t value) override;
    bool GetImage(cKJRect& strip, cIVXBuffer*& image, int32_t& value) override;
    bool GetMinMaxInfo(cKJRect& info) override;
    bool SetImage(cIVXBuffer* image, const cKJRect* strip) override;
    using cVXWinSlider::GetImage;
    void CalculateAllMetrics() override;

    virtual void MoveLinePrevious();
    virtual void MoveLineNext();
    virtual void MovePagePrevious();
    virtual void MovePageNext();
    virtual bool DoCursorPositionHitTest(tScrollHitTestResult& result, int32_t x, int32_t y);
    virtual int32_t GetPrevNextButtonWidth() { return GetThumbWidth(); }
    virtual int32_t GetPrevNextButtonHeight() { return GetThumbHeight(); }
    virtual uint32_t GetCurrentLine();
    virtual int32_t GetValueOfGivenLine(uint32_t line);
    virtual uint32_t GetCurrentPage();
    virtual int32_t GetValueOfGivenPage(uint32_t page);

    int32_t GetPressedPart() const { return mPressedPart; }
    bool IsOverPressedPart() const { return mOverPressedPart != 0; }

protected:
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    void scrollbar_paint_flat();
    void scrollbar_paint_bmp();
    void StepPart(int32_t part);

    uint32_t mLineCount = 32;
    uint32_t mPageCount = 32;
    cKJTimer mStopwatch;
    int32_t mPressedPart = kHitOutside;
    uint8_t mOverPressedPart = 1;
};
