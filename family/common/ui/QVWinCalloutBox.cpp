/*
 * Drives the callout box as a window: its lifetime, its setters, the moments when layout runs, and
 * painting. Setters store a value and raise dirty bits; RecalcLayout does the work later, from
 * Init, from ShowWindow while the box is hidden, or from a tick. The layout leaves its results in
 * shared rectangles and in the cache buffer. VXPaint copies the cache, which holds frame, title
 * and text, and draws the icon and the meter over it at each paint.
 */
#include "family/common/ui/QVWinCalloutBox.h"

#include <cmath>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"

namespace {

constexpr int32_t kDefaultMarginX = 8;
constexpr int32_t kDefaultMarginY = 3;
constexpr int32_t kConstraintInset = 16;

// Images of the box key out magenta, in the screen's native value as the graphic system gives it.
void KeyOutMagenta(cIVXBuffer* image) {
    cIVXGraphicSystem* graphics = KJ::GS();
    // The key is set on the caller's own buffer, not on a copy, so whoever else draws that image
    // gets it too. A null image, which clears a slot, is accepted.
    if (image != nullptr && graphics != nullptr) {
        image->SetTransparency(graphics->ConvertRGBValueToNative(255, 0, 255));
    }
}

cIVXFont* SystemFont(uint32_t fontStyleID) {
    cIVXWinCtrlMgr* controls = KJ::WCM();
    return controls != nullptr ? controls->SystemFont(fontStyleID) : nullptr;
}

} // namespace

cQVWinCalloutBox::cQVWinCalloutBox() {
    SetFlag(kWinFlagIgnoreMouse, true);
}

cQVWinCalloutBox::cQVWinCalloutBox(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {
    SetFlag(kWinFlagIgnoreMouse, true);
}

cQVWinCalloutBox::~cQVWinCalloutBox() {
    cQVWinCalloutBox::Shutdown();
}

bool cQVWinCalloutBox::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The interface is a second base class, so the cast is needed to reach its own address inside
    // the object. The caller owns the reference added here.
    if (iid == cIQVWinCalloutBox::kIID) {
        *out = static_cast<cIQVWinCalloutBox*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

// A clean tick and all other messages return false without reaching cVXWin::DoMessage. Layout can
// move the window, so the parents are invalidated along with it.
bool cQVWinCalloutBox::DoMessage(cVXMessage& message) {
    if (message.mType != kWinMsgTick || mDirtyFlags == 0) {
        return false;
    }
    RecalcLayout();
    InvalidateSelfAndParents();
    return true;
}

bool cQVWinCalloutBox::Init() {
    if (get_init_flag()) {
        return true;
    }
    SetID(kWindowID);
    SetFlag(kWinFlagPBuff, false);
    SetFlag(kWinFlagAlphaBlend, true);
    SetFlag(kWinFlagTick, true);
    cVXWin::Init();
    // Fonts the owner chose before Init are kept. The default also replaces a style for which no
    // font was found, and GetTextFontID then reports the default.
    if (mTextFont == nullptr) {
        SetTextFontStyle(kDefaultFontStyleID);
    }
    if (mTitleFont == nullptr) {
        SetTitleFontStyle(kDefaultFontStyleID);
    }
    // The width alone decides whether a constraint was given. A main window area of 0, 0, 800, 600
    // gives 16, 16, 784, 584.
    if (mConstraintRect.Width() == 0) {
        cIVXWin* main = mWindowManager != nullptr ? mWindowManager->GetMainWindow() : nullptr;
        if (main != nullptr) {
            const cKJRect area = main->GetArea();
            SetConstraintRect({area.left + kConstraintInset, area.top + kConstraintInset,
                               area.right - kConstraintInset, area.bottom - kConstraintInset});
        }
    }
    if (mDirtyFlags != 0) {
        RecalcLayout();
    }
    return true;
}

bool cQVWinCalloutBox::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    mBackgroundImage = nullptr;
    mIcon = nullptr;
    mCache = nullptr;
    mTitleFont = nullptr;
    mTextFont = nullptr;
    return cVXWin::Shutdown();
}

bool cQVWinCalloutBox::ShowWindow() {
    // A hidden box is laid out here so that its first paint finds a current cache. A visible one
    // waits for its next tick, which lets several setter calls share one layout.
    if (mDirtyFlags != 0 && !GetFlag(kWinFlagVisible)) {
        RecalcLayout();
    }
    return cVXWin::ShowWindow();
}

bool cQVWinCalloutBox::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    int32_t ox = 0;
    int32_t oy = 0;
    if (cIVXWin* parent = GetParentWin()) {
        const cKJRect parentArea = parent->GetAreaAbsolute();
        ox = -parentArea.left;
        oy = -parentArea.top;
    }
    if (mCache != nullptr) {
        context->Blt(mCache, mCache->GetBufferArea(), GetAreaToDrawTo());
    }
    // The body's offset inside the window is non-zero only when the tail sticks out to the left or
    // the top: with 16-pixel cells, a box below its point has bodyY 24 and one above it has 0.
    const int32_t bodyX = mBodyRect.left - mWindowRect.left;
    const int32_t bodyY = mBodyRect.top - mWindowRect.top;
    int32_t iconSpace = 0;
    if (mIcon != nullptr) {
        const int32_t iconWidth = int32_t(mIcon->Width());
        const int32_t iconHeight = int32_t(mIcon->Height());
        // The gap of 4 must match Measure and RenderTexts, or the text would no longer start where
        // room was left for it.
        iconSpace = iconWidth + 4;
        const int32_t left = mMarginX + bodyX + ox;
        const int32_t top = bodyY + (mBodyRect.Height() - iconHeight) / 2 + oy;
        context->Blt(mIcon, mIcon->GetBufferArea(), {left, top, left + iconWidth, top + iconHeight});
    }
    if (mMeterImage != nullptr) {
        // The vertical offset is the horizontal margin too, as the box has always drawn it.
        const int32_t dx = bodyX + mMarginX + iconSpace + ox;
        const int32_t dy = bodyY + mMarginX + oy;
        const cKJRect dest{mMeterRect.left + dx, mMeterRect.top + dy, mMeterRect.right + dx,
                           mMeterRect.bottom + dy};
        const int32_t imageWidth = int32_t(mMeterImage->Width());
        const int32_t half = int32_t(mMeterImage->Height() / 2);
        // The empty bar is drawn at full width first and the filled one over its left part. The
        // filled width is truncated: half of a 75-pixel meter fills 37 pixels.
        context->BltTiled(mMeterImage, {0, half, imageWidth, half + dest.Height()}, dest, 0, 0);
        const int32_t filled = int32_t(mMeterFraction * float(dest.Width()));
        if (filled > 0) {
            context->BltTiled(mMeterImage, {0, 0, imageWidth, dest.Height()},
                              {dest.left, dest.top, dest.left + filled, dest.bottom}, 0, 0);
        }
    }
    return true;
}

void cQVWinCalloutBox::SetBackgroundImage(cIVXBuffer* image, int32_t marginX, int32_t marginY) {
    if (image != mBackgroundImage) {
        mBackgroundImage = image;
        mDirtyFlags |= kDirtyMeasure | kDirtyPlace;
        KeyOutMagenta(image);
    }
    mMarginX = marginX < 0 ? kDefaultMarginX : marginX;
    mMarginY = marginY < 0 ? kDefaultMarginY : marginY;
}

void cQVWinCalloutBox::SetTitle(const cIVXString& title) {
    if (!mTitle.IsEqual(title, true)) {
        mTitle = cKJString(title.Data(), title.Strlen());
        mDirtyFlags |= kDirtyMeasure;
    }
}

void cQVWinCalloutBox::SetText(const cIVXString& text) {
    if (!mText.IsEqual(text, true)) {
        mText = cKJString(text.Data(), text.Strlen());
        mDirtyFlags |= kDirtyMeasure;
    }
}

void cQVWinCalloutBox::SetTitleFontStyle(uint32_t fontStyleID) {
    mTitleFont = SystemFont(fontStyleID);
    mDirtyFlags |= kDirtyMeasure;
}

void cQVWinCalloutBox::SetTextFontStyle(uint32_t fontStyleID) {
    mTextFont = SystemFont(fontStyleID);
    mTextFontID = fontStyleID;
    mDirtyFlags |= kDirtyMeasure;
}

void cQVWinCalloutBox::SetIcon(cIVXBuffer* image) {
    if (image != mIcon) {
        mIcon = image;
        mDirtyFlags |= kDirtyMeasure;
        KeyOutMagenta(image);
    }
}

// A change of fraction alone raises no flag, because the meter is not in the cache and VXPaint
// works out the filled width at each paint. The image and the cell count do change the measured
// size.
void cQVWinCalloutBox::SetIconMeter(cIVXBuffer* image, uint32_t cellCount, float fraction) {
    // A NaN would pass both clamps and reach the painted width as an undefined conversion.
    mMeterFraction = std::isnan(fraction) ? 0.0f : std::fmin(std::fmax(fraction, 0.0f), 1.0f);
    if (image != mMeterImage) {
        mMeterImage = image;
        mDirtyFlags |= kDirtyMeasure;
        KeyOutMagenta(image);
    }
    if (cellCount != mMeterCellCount) {
        mMeterCellCount = cellCount;
        mDirtyFlags |= kDirtyMeasure;
    }
}

// Only placement is needed, since the texts keep their size; Place asks for a new render by itself
// when the tail changes side or shifts within the window.
void cQVWinCalloutBox::SetPointOfInterest(const cKJPoint& point) {
    if (!(point == mPointOfInterest)) {
        mPointOfInterest = point;
        mDirtyFlags |= kDirtyPlace;
    }
}

void cQVWinCalloutBox::SetAvoidanceRect(const cKJRect& rect) {
    if (!(rect == mAvoidanceRect)) {
        mAvoidanceRect = rect;
        mDirtyFlags |= kDirtyPlace;
    }
}

void cQVWinCalloutBox::SetConstraintRect(const cKJRect& rect) {
    if (!(rect == mConstraintRect)) {
        mConstraintRect = rect;
        mDirtyFlags |= kDirtyPlace;
    }
}

cIVXBuffer* cQVWinCalloutBox::FrameImage() const {
    if (mBackgroundImage == nullptr || mBackgroundImage->Width() < 5 || mBackgroundImage->Height() < 5) {
        return nullptr;
    }
    return mBackgroundImage;
}

// Integer division drops the remainder, so an image 83 wide has cells 16 wide. The fallback of 16
// keeps placement working, tail room included, when there is no frame to draw.
void cQVWinCalloutBox::CellSize(int32_t& width, int32_t& height) const {
    if (mBackgroundImage == nullptr) {
        width = 16;
        height = 16;
        return;
    }
    const uint32_t imageWidth = mBackgroundImage->Width();
    const uint32_t imageHeight = mBackgroundImage->Height();
    // An image with less than a pixel per cell has no cells to draw.
    const bool usable = imageWidth >= 5 && imageHeight >= 5;
    width = usable ? int32_t(imageWidth / 5) : 16;
    height = usable ? int32_t(imageHeight / 5) : 16;
}

int32_t cQVWinCalloutBox::CellWidth() const {
    int32_t width = 16;
    int32_t height = 16;
    CellSize(width, height);
    return width;
}

int32_t cQVWinCalloutBox::CellHeight() const {
    int32_t width = 16;
    int32_t height = 16;
    CellSize(width, height);
    return height;
}

VXCOM_DEFINE_FACTORY_PAIR(cQVWinCalloutBox, cIQVWinCalloutBox, cQVWinCalloutBox::kCLSID)
