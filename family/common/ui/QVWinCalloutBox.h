#pragma once

#include <cstdint>

#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;
class cIVXString;
class cIVXWin;

// The callout box's interface: a balloon with a tail that points at a point of interest, holding an
// optional title, text, icon and meter. Setters only record what must be laid out again; the layout runs
// when the box is initialised, shown while hidden, or ticked. Images and fonts handed out are borrowed
// (no reference added). Main thread.
class cIQVWinCalloutBox : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC9B432CF;

    // The window side (no reference added).
    virtual cIVXWin* AsIVXWin() = 0;
    // The frame image, a grid of 5 x 5 cells (null for none), and the margins around the content; a
    // negative margin stands for 8 (horizontal) or 3 (vertical).
    virtual void SetBackgroundImage(cIVXBuffer* image, int32_t marginX, int32_t marginY) = 0;
    virtual cIVXBuffer* GetBackgroundImage() = 0;
    virtual void SetTitle(const cIVXString& title) = 0;
    virtual const cIVXString& GetTitle() = 0;
    virtual void SetText(const cIVXString& text) = 0;
    virtual const cIVXString& GetText() = 0;
    // The fonts are the control factory's system fonts of the style ids (none when it has none).
    virtual void SetTitleFontStyle(uint32_t fontStyleID) = 0;
    virtual void SetTextFontStyle(uint32_t fontStyleID) = 0;
    // The image drawn left of the content (null for none).
    virtual void SetIcon(cIVXBuffer* image) = 0;
    virtual cIVXBuffer* GetIcon() = 0;
    // The meter: an image whose top half is the filled bar and bottom half the empty one, repeated
    // `cellCount` times across, filled to `fraction` (clamped to 0 ... 1; NaN counts as 0).
    virtual void SetIconMeter(cIVXBuffer* image, uint32_t cellCount, float fraction) = 0;
    // The point the tail points at, in the parent's coordinates.
    virtual void SetPointOfInterest(const cKJPoint& point) = 0;
    virtual const cKJPoint& GetPointOfInterest() = 0;
    // The rectangle around the point of interest (offsets from it) that the box keeps clear of.
    virtual void SetAvoidanceRect(const cKJRect& rect) = 0;
    virtual const cKJRect& GetAvoidanceRect() = 0;
    // The rectangle (parent coordinates) the box stays inside; one of zero width at Init becomes the
    // main window's area inset by 16.
    virtual void SetConstraintRect(const cKJRect& rect) = 0;
    virtual const cKJRect& GetConstraintRect() = 0;
    // The width texts are first laid out in; taken into account at the next title or text change.
    virtual void SetMaxTextWidth(int32_t width) = 0;
    virtual uint32_t GetTextFontID() = 0;

protected:
    ~cIQVWinCalloutBox() = default;
};

// The callout box window. Its layout has three steps, each run only when its dirty flag is set:
// measuring the title, text and meter, placing the box on a side of the point of interest (left,
// above, right or below) inside the constraint rectangle, and rendering the frame and the texts into a
// cache buffer that VXPaint copies, before drawing the icon and the meter over it. The box never takes
// mouse input.
class cQVWinCalloutBox : public cVXWin, public cIQVWinCalloutBox {
public:
    static constexpr uint32_t kCLSID = 0xC9B432D0;
    static constexpr uint32_t kWindowID = 0x2AAB8CC1;
    // The font style of a title or text font that is missing at Init.
    static constexpr uint32_t kDefaultFontStyleID = 0x68963C4C;

    // Dirty flags.
    static constexpr uint32_t kDirtyMeasure = 1;
    static constexpr uint32_t kDirtyPlace = 2;
    static constexpr uint32_t kDirtyRender = 4;

    // Tail sides: where the box sits relative to the point of interest.
    static constexpr uint8_t kSideLeft = 0;
    static constexpr uint8_t kSideAbove = 1;
    static constexpr uint8_t kSideRight = 2;
    static constexpr uint8_t kSideBelow = 3;
    static constexpr uint8_t kSideNone = 4;

    // The widest a title or text is laid out: beyond it the text is cut to the measured area.
    static constexpr int32_t kMaxMeasureWidth = 4096;
    // The width of a meter without a constraint rectangle to cap it.
    static constexpr int32_t kMaxMeterWidth = 65535;

    cQVWinCalloutBox();
    cQVWinCalloutBox(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cQVWinCalloutBox() override;

    // cIQVWinCalloutBox::kIID gives the callout interface; the rest as cVXWin.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    // True only for a tick (28) that finds the layout dirty: the layout runs and the box is invalidated.
    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    // Releases the frame image, the icon, the cache and the fonts; the meter image stays until the box
    // is destroyed.
    bool Shutdown() override;
    // Lays the box out first when it is hidden and dirty.
    bool ShowWindow() override;
    bool VXPaint() override;

    cIVXWin* AsIVXWin() override { return this; }
    void SetBackgroundImage(cIVXBuffer* image, int32_t marginX, int32_t marginY) override;
    cIVXBuffer* GetBackgroundImage() override { return mBackgroundImage; }
    void SetTitle(const cIVXString& title) override;
    const cIVXString& GetTitle() override { return mTitle; }
    void SetText(const cIVXString& text) override;
    const cIVXString& GetText() override { return mText; }
    void SetTitleFontStyle(uint32_t fontStyleID) override;
    void SetTextFontStyle(uint32_t fontStyleID) override;
    void SetIcon(cIVXBuffer* image) override;
    cIVXBuffer* GetIcon() override { return mIcon; }
    void SetIconMeter(cIVXBuffer* image, uint32_t cellCount, float fraction) override;
    void SetPointOfInterest(const cKJPoint& point) override;
    const cKJPoint& GetPointOfInterest() override { return mPointOfInterest; }
    void SetAvoidanceRect(const cKJRect& rect) override;
    const cKJRect& GetAvoidanceRect() override { return mAvoidanceRect; }
    void SetConstraintRect(const cKJRect& rect) override;
    const cKJRect& GetConstraintRect() override { return mConstraintRect; }
    void SetMaxTextWidth(int32_t width) override { mMaxTextWidth = width; }
    uint32_t GetTextFontID() override { return mTextFontID; }

    // ORs bits into the dirty flags.
    void SetDirtyFlag(uint32_t bits) { mDirtyFlags |= bits; }
    // Runs the steps whose dirty flags are set, then clears every flag.
    void RecalcLayout();

    // The layout's state, for the owner and for tests. Rectangles are in the parent's coordinates except
    // the meter rectangle (relative to the content's top-left) and the title and text rectangles.
    uint32_t GetDirtyFlags() const { return mDirtyFlags; }
    int32_t GetMaxTextWidth() const { return mMaxTextWidth; }
    cIVXBuffer* GetMeterImage() const { return mMeterImage; }
    uint32_t GetMeterCellCount() const { return mMeterCellCount; }
    float GetMeterFraction() const { return mMeterFraction; }
    cIVXFont* GetTitleFont() const { return mTitleFont; }
    cIVXFont* GetTextFont() const { return mTextFont; }
    cIVXBuffer* GetCacheBuffer() const { return mCache; }
    int32_t GetMarginX() const { return mMarginX; }
    int32_t GetMarginY() const { return mMarginY; }
    int32_t GetContentWidth() const { return mContentWidth; }
    int32_t GetContentHeight() const { return mContentHeight; }
    int32_t GetBoxWidth() const { return mBoxWidth; }
    int32_t GetBoxHeight() const { return mBoxHeight; }
    uint8_t GetTailSide() const { return mTailSide; }
    const cKJRect& GetWindowRect() const { return mWindowRect; }
    const cKJRect& GetBodyRect() const { return mBodyRect; }
    const cKJRect& GetTailRect() const { return mTailRect; }
    const cKJRect& GetMeterRect() const { return mMeterRect; }
    const cKJRect& GetTitleRect() const { return mTitleRect; }
    const cKJRect& GetTextRect() const { return mTextRect; }
    int32_t GetTitleBandHeight() const { return mTitleBandHeight; }

    // The frame image's cell size: a fifth of its sides, or 16 x 16 without a usable image.
    int32_t CellWidth() const;
    int32_t CellHeight() const;
    void CellSize(int32_t& width, int32_t& height) const;
    // The frame image when it holds at least one pixel per cell, else null.
    cIVXBuffer* FrameImage() const;

private:
    void Measure();
    void Place();
    void Render();
    // The frame, tail and bands drawn into the locked cache.
    void RenderFrame(const cKJRect& body, const cKJRect& tail);
    // The title and text drawn into the locked cache.
    void RenderTexts(const cKJRect& body);
    // Lays `text` out with `font` from the maximum text width, 10 wider each time it does not fit, into
    // `area` (from 0, 0); 0 x 0 without a font.
    void MeasureText(cIVXFont* font, const cKJString& text, cKJRect& area) const;

    cKJRect mConstraintRect;
    cKJPoint mPointOfInterest;
    cKJString mTitle;
    cKJString mText;
    cKJRect mAvoidanceRect{-28, -28, 28, 28};
    uint32_t mDirtyFlags = 0;
    int32_t mMaxTextWidth = 240;
    uint32_t mTextFontID = 0;
    cKJAutoRefCount<cIVXBuffer> mBackgroundImage;
    cKJAutoRefCount<cIVXBuffer> mIcon;
    cKJAutoRefCount<cIVXBuffer> mMeterImage;
    cKJAutoRefCount<cIVXFont> mTitleFont;
    cKJAutoRefCount<cIVXFont> mTextFont;
    cKJAutoRefCount<cIVXBuffer> mCache;
    int32_t mMarginX = 0;
    int32_t mMarginY = 0;
    int32_t mContentWidth = 0;
    int32_t mContentHeight = 0;
    int32_t mBoxWidth = 0;
    int32_t mBoxHeight = 0;
    uint8_t mTailSide = kSideNone;
    cKJRect mWindowRect;
    cKJRect mBodyRect;
    cKJRect mTailRect;
    cKJRect mMeterRect;
    cKJRect mTitleRect;
    cKJRect mTextRect;
    uint32_t mMeterCellCount = 0;
    int32_t mTitleBandHeight = 0;
    float mMeterFraction = 0.0f;
};

VXCOM_DECLARE_FACTORY_PAIR(cQVWinCalloutBox);
