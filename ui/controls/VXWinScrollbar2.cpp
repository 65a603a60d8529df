/*
 * Implements the scroll bar as a layout worked out on demand over a clamped integer value. Setters
 * change the value, range, images or area and mark mDirty; CalcImageSizes() then derives the part
 * sizes and CalcPositions() the thumb. Mouse handlers turn a point into a part through PickPart(),
 * and clicks, timer repeats and thumb drags all end in SetValue(), the one place that clamps,
 * stores and reports a new value. mPressedPart and mHoverPart tie input to both painters and also
 * gate the repeat, so a change to them goes with a repaint.
 */
#include "ui/controls/VXWinScrollbar2.h"

#include <algorithm>

#include "draw/KJDrawHelpers.h"
#include "draw/VXDrawContext.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace {

constexpr uint32_t kArrowDisabled = 0xFF808080;
constexpr uint32_t kArrowPressed = 0xFFB4B4FF;
constexpr uint32_t kArrowHover = 0xFFDCDCFF;
constexpr uint32_t kArrowNormal = 0xFFC8C8FF;
constexpr uint32_t kGlyph = 0xFF646482;
constexpr uint32_t kTrack = 0xFF9696BE;
constexpr uint32_t kThumbDisabled = 0xFFBEBEBE;
constexpr int32_t kDrawTriangle = 6;

// Sizes along and across the bar's axis.
int32_t Along(cIVXBuffer* image, bool horizontal) {
    const cKJRect area = image->GetBufferArea();
    return horizontal ? area.Width() : area.Height();
}

int32_t Across(cIVXBuffer* image, bool horizontal) {
    const cKJRect area = image->GetBufferArea();
    return horizontal ? area.Height() : area.Width();
}

// A rectangle given along the axis (a0, a1) and across it (c0, c1).
cKJRect Axis(bool horizontal, int32_t a0, int32_t c0, int32_t a1, int32_t c1) {
    return horizontal ? cKJRect{a0, c0, a1, c1} : cKJRect{c0, a0, c1, a1};
}

} // namespace

cVXWinScrollbar2::cVXWinScrollbar2() {
    SetFlag(kWinFlagAcceptFocus, false);
    // The thickness rule holds from the first area on, so a bar that is never given one is written with
    // the area it reads back with.
    mDirty |= kDirtySizes;
    // The call names this class's SetArea(), and with the default vertical orientation and no
    // images it narrows the 32 by 96 area to 18 by 96.
    cVXWinScrollbar2::SetArea(0, 0, 32, 96);
}

cVXWinScrollbar2::~cVXWinScrollbar2() {
    // The timer's callback holds a raw pointer to this bar, so the timer stops before the members
    // go.
    mRepeatTimer.Stop();
}

cIVXUnknown* cVXWinScrollbar2::CreateNewObject() {
    return static_cast<cIVXWinScrollbar2*>(new cVXWinScrollbar2());
}

bool cVXWinScrollbar2::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinScrollbar2::kIID) {
        *out = static_cast<cIVXWinScrollbar2*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinScrollbar2::Init() {
    // The callback is set up on the first Init() only, while get_init_flag() is still false.
    if (!get_init_flag()) {
        mRepeatTimer.SetCallbackFunction(&cVXWinScrollbar2::TimerCallback, static_cast<void*>(this));
        CalcImageSizes();
    }
    return cVXWin::Init();
}

bool cVXWinScrollbar2::Shutdown() {
    mRepeatTimer.Stop();
    mRepeatTimer.SetCallbackFunction(static_cast<cKJCallbackTimer::PointerFunction>(nullptr),
                                     static_cast<void*>(this));
    mArrows = nullptr;
    mContainer = nullptr;
    mThumb = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinScrollbar2::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Remembers the request before the thickness replaces one side of it; KeepThickness() starts
    // from this.
    mAskedArea = cKJRect{left, top, right, bottom};
    if ((mDirty & kDirtySizes) != 0) {
        CalcImageSizes();
    }
    // Only the size across the axis is forced. A flat horizontal bar asked for 200 by 40 becomes
    // 200 by 18, and its length is kept even below the minimum.
    if (mOrientation == 0 && mMinimumHeight != 0) {
        bottom = top + mMinimumHeight;
    } else if (mOrientation == 1 && mMinimumWidth != 0) {
        right = left + mMinimumWidth;
    }
    const bool done = cVXWin::SetArea(left, top, right, bottom);
    mDirty |= kDirtyPositions;
    return done;
}

bool cVXWinScrollbar2::SetArea(const cKJRect& area) {
    return SetArea(area.left, area.top, area.right, area.bottom);
}

void cVXWinScrollbar2::KeepThickness() {
    const cKJRect asked = mAskedArea;
    cVXWinScrollbar2::SetArea(asked.left, asked.top, asked.right, asked.bottom);
}

bool cVXWinScrollbar2::SetOrientation(int32_t orientation) {
    // Values other than 0 (horizontal) and 1 (vertical) are ignored, yet the call still returns
    // true.
    if ((orientation == 0 || orientation == 1) && orientation != mOrientation) {
        mOrientation = uint8_t(orientation);
        // The sizes must be marked stale before KeepThickness(), because SetArea() measures again
        // only when they are.
        mDirty |= kDirtySizes | kDirtyPositions;
        KeepThickness();
    }
    return true;
}

bool cVXWinScrollbar2::GetOrientation(int32_t& orientation) {
    orientation = mOrientation;
    return true;
}

bool cVXWinScrollbar2::SetValue(int32_t value, bool notify) {
    // The subtraction is done in 64 bits, as a low maximum less a large range can pass the 32-bit
    // limit. With the default maximum 256 and range 16 the value ends at 240.
    const int64_t highest = int64_t(mMaximum) - mVisibleRange;
    int64_t v = std::min<int64_t>(value, highest);
    // The minimum is applied last and so wins when the visible range is wider than the whole:
    // maximum 10 and range 16 give -6, raised to a minimum of 0.
    v = std::max<int64_t>(v, mMinimum);
    if (v == mValue) {
        return true;
    }
    mDirty |= kDirtyPositions;
    InvalidateSelfAndParents();
    // Stored before the message goes out, so a receiver that asks for the value gets the new one.
    mValue = int32_t(v);
    if (notify && get_init_flag()) {
        SendMsg(GetNotificationTarget(), kMsgValueChanged, uintptr_t(static_cast<cIVXWin*>(this)), GetID(),
                uintptr_t(intptr_t(mValue)));
    }
    return true;
}

bool cVXWinScrollbar2::GetValue(int32_t& value) {
    value = mValue;
    return true;
}

void cVXWinScrollbar2::SetRangeBound(int32_t& bound, int32_t value, bool notify) {
    if (value != bound) {
        bound = value;
        SetValue(mValue, notify);
        // SetValue() returns early when the value still fits, but the thumb's length depends on
        // the bounds as well, so the positions are marked here too.
        mDirty |= kDirtyPositions;
        InvalidateSelfAndParents();
    }
}

bool cVXWinScrollbar2::SetMinimumValue(int32_t minimum, bool notify) {
    SetRangeBound(mMinimum, minimum, notify);
    return true;
}

bool cVXWinScrollbar2::GetMinimumValue(int32_t& minimum) {
    minimum = mMinimum;
    return true;
}

bool cVXWinScrollbar2::SetMaximumValue(int32_t maximum, bool notify) {
    SetRangeBound(mMaximum, maximum, notify);
    return true;
}

bool cVXWinScrollbar2::GetMaximumValue(int32_t& maximum) {
    maximum = mMaximum;
    return true;
}

bool cVXWinScrollbar2::SetVisibleRange(int32_t range, bool notify) {
    // A negative range would lift the highest value above the maximum, so it counts as 0.
    range = std::max(range, 0);
    SetRangeBound(mVisibleRange, range, notify);
    return true;
}

bool cVXWinScrollbar2::GetVisibleRange(int32_t& range) {
    range = mVisibleRange;
    return true;
}

bool cVXWinScrollbar2::SetPageOverlapRange(int32_t range) {
    mPageOverlap = std::max(range, 0);
    return true;
}

bool cVXWinScrollbar2::GetPageOverlapRange(int32_t& range) {
    range = mPageOverlap;
    return true;
}

bool cVXWinScrollbar2::SetIncrementDelta(int32_t delta) {
    mIncrementDelta = std::max(delta, 0);
    return true;
}

bool cVXWinScrollbar2::GetIncrementDelta(int32_t& delta) {
    delta = mIncrementDelta;
    return true;
}

bool cVXWinScrollbar2::SetImage(cKJAutoRefCount<cIVXBuffer>& holder, cIVXBuffer* image) {
    mDirty |= kDirtySizes | kDirtyPositions;
    // A null image clears the slot; with all three empty the bar goes back to flat drawing and its
    // fixed sizes.
    holder = image;
    KeepThickness();
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinScrollbar2::SetArrowsImage(cIVXBuffer* image) {
    return SetImage(mArrows, image);
}

bool cVXWinScrollbar2::SetContainerImage(cIVXBuffer* image) {
    return SetImage(mContainer, image);
}

bool cVXWinScrollbar2::SetThumbImage(cIVXBuffer* image) {
    return SetImage(mThumb, image);
}

bool cVXWinScrollbar2::GetMinimumSize(cKJSize& size) {
    if ((mDirty & kDirtySizes) != 0) {
        CalcImageSizes();
    }
    size.cx = mMinimumWidth;
    size.cy = mMinimumHeight;
    return true;
}

void cVXWinScrollbar2::CalcImageSizes() {
    mDirty &= uint8_t(~kDirtySizes);
    mMinimumWidth = 0;
    mMinimumHeight = 0;
    const bool horizontal = mOrientation == 0;
    if (mArrows == nullptr && mContainer == nullptr && mThumb == nullptr) {
        // The 54 along the axis is both arrows of 18 and as much again between them.
        mArrowLength = 18;
        mThumbCapLength = 4;
        mMinimumWidth = horizontal ? 54 : 18;
        mMinimumHeight = horizontal ? 18 : 54;
        return;
    }
    int32_t across = 0;
    mArrowLength = 0;
    mContainerCapLength = 0;
    mThumbCapLength = 0;
    if (mArrows != nullptr) {
        // The arrows and thumb images hold four states across the axis, the container just one.
        // For a vertical bar, an arrows image 64 wide and 32 high gives a thickness of 16 and
        // arrows 16 long.
        across = std::max(across, int32_t(uint32_t(Across(mArrows, horizontal)) / 4));
        mArrowLength = int32_t(uint32_t(Along(mArrows, horizontal)) / 2);
    }
    if (mContainer != nullptr) {
        across = std::max(across, Across(mContainer, horizontal));
        // Caps are a quarter of the image's length at either end; the half between them is tiled
        // by PaintImages().
        mContainerCapLength = int32_t(uint32_t(Along(mContainer, horizontal)) / 4);
    }
    if (mThumb != nullptr) {
        across = std::max(across, int32_t(uint32_t(Across(mThumb, horizontal)) / 4));
        mThumbCapLength = int32_t(uint32_t(Along(mThumb, horizontal)) / 4);
    }
    // Arrows of 16, container caps of 10 and thumb caps of 8 give 32 + max(20, 16) = 52.
    const int32_t along = 2 * mArrowLength + std::max(2 * mContainerCapLength, 2 * mThumbCapLength);
    mMinimumWidth = horizontal ? along : across;
    mMinimumHeight = horizontal ? across : along;
}

int32_t cVXWinScrollbar2::Track() {
    // Negative when the bar is shorter than its two arrows; CalcPositions() then hides the thumb.
    return (mOrientation == 0 ? GetW() : GetH()) - 2 * mArrowLength;
}

void cVXWinScrollbar2::CalcPositions() {
    if ((mDirty & kDirtySizes) != 0) {
        CalcImageSizes();
    }
    mDirty &= uint8_t(~kDirtyPositions);
    const int64_t track = Track();
    const int64_t range = std::max<int64_t>(int64_t(mMaximum) - mMinimum, 0);
    // Without room for both caps and more than 2 pixels besides, the length becomes 0, which
    // painting and dragging take as no thumb.
    if (track <= 2 * int64_t(mThumbCapLength) + 2) {
        mThumbLength = 0;
        mThumbPosition = 0;
    } else if (range <= mVisibleRange || range <= 0) {
        mThumbLength = int32_t(track);
        mThumbPosition = 0;
    } else {
        // 64-bit products: a wide range on a long track overflows 32 bits.
        int64_t length = track * mVisibleRange / range;
        // Both caps must fit. On a flat bar 96 high the track is 60, and a range of 256 with 16
        // visible gives 3, raised to 8.
        length = std::max<int64_t>(length, 2 * int64_t(mThumbCapLength));
        const int64_t span = range - mVisibleRange;
        mThumbLength = int32_t(length);
        // Half the span is added to round to the nearest pixel. In that bar value 120 gives (120 *
        // 52 + 120) / 240 = 26, and the last value, 240, gives 52, the end of the travel. The
        // result counts from the track's start, not the window's.
        mThumbPosition = int32_t(((int64_t(mValue) - mMinimum) * (track - length) + span / 2) / span);
    }
}

// Walks the bounds along the axis in order. With arrows of 18, a bar of 96 and a thumb of 8 at 26,
// 0 to 17 is the decrement arrow, 18 to 43 the page before, 44 to 51 the thumb, 52 to 77 the page
// after and 78 to 95 the increment arrow.
int32_t cVXWinScrollbar2::PickPart(int32_t x, int32_t y) {
    EnsurePositions();
    if (x < 0 || y < 0 || x >= GetW() || y >= GetH()) {
        return kPartNone;
    }
    const bool horizontal = mOrientation == 0;
    const int32_t p = horizontal ? x : y;
    const int32_t length = horizontal ? GetW() : GetH();
    if (p < mArrowLength) {
        return kPartDecrement;
    }
    if (p < mArrowLength + mThumbPosition) {
        return kPartPageDecrement;
    }
    if (p < mArrowLength + mThumbPosition + mThumbLength) {
        return kPartThumb;
    }
    if (p >= length - mArrowLength) {
        return kPartIncrement;
    }
    return kPartPageIncrement;
}

int32_t cVXWinScrollbar2::PageStep() const {
    return std::max(mVisibleRange - mPageOverlap, 1);
}

void cVXWinScrollbar2::StepPart(int32_t part) {
    const int64_t value = mValue;
    int64_t next = value;
    switch (part) {
    case kPartDecrement:
        next = value - mIncrementDelta;
        break;
    case kPartPageDecrement:
        next = value - PageStep();
        break;
    case kPartPageIncrement:
        next = value + PageStep();
        break;
    case kPartIncrement:
        next = value + mIncrementDelta;
        break;
    default:
        return;
    }
    // Holds the 64-bit sum to what an int32_t can carry; SetValue() then brings it into the range.
    SetValue(int32_t(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)), true);
}

void cVXWinScrollbar2::StopRepeat() {
    if (mRepeatTimer.IsRunning()) {
        mRepeatTimer.Stop();
    }
}

void cVXWinScrollbar2::TimerCallback(void* control) {
    // The cast is valid because Init() passed the pointer as a cVXWinScrollbar2, the same type; a
    // pointer to another base could have a different address.
    auto* bar = static_cast<cVXWinScrollbar2*>(control);
    bar->mRepeatTimer.SetPeriod(kRepeatMilliseconds);
    bar->PostMsg(bar, kMsgRepeat, 0, 0, 0);
}

bool cVXWinScrollbar2::DoMessage(cVXMessage& message) {
    if (message.mType != kMsgRepeat) {
        return cVXWin::DoMessage(message);
    }
    // A repeat posted before the release can arrive after it, so the parts are checked again here.
    // While the timer runs, moving off the held part pauses the stepping and coming back resumes
    // it.
    if (mPressedPart != kPartThumb && mPressedPart != kPartNone && mHoverPart == mPressedPart) {
        StepPart(mPressedPart);
    }
    return true;
}

bool cVXWinScrollbar2::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    const int32_t part = PickPart(x, y);
    StopRepeat();
    if (!VXSetCapture()) {
        return false;
    }
    // The four stepping parts are numbered 1 to 4 without a gap, so the test leaves out the thumb,
    // 5, and no part, 0.
    if (part >= kPartDecrement && part <= kPartIncrement) {
        StepPart(part);
        mRepeatTimer.StartPeriodic(kFirstRepeatMilliseconds, static_cast<cIVXWin*>(this));
    } else if (part == kPartThumb) {
        // The thumb position counts from the track, so the offset includes the arrow's length,
        // which cancels out in the drag. A press at 46 with the thumb at 26 stores 20.
        mDragOffset = (mOrientation == 0 ? x : y) - mThumbPosition;
    }
    mPressedPart = uint8_t(part);
    mHoverPart = uint8_t(part);
    InvalidateSelfAndParents();
    return false;
}

bool cVXWinScrollbar2::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (VXAmCapturing() && mPressedPart == kPartThumb) {
        EnsurePositions();
        if (mThumbLength > 0) {
            const int64_t span =
                std::max<int64_t>(std::max<int64_t>(int64_t(mMaximum) - mMinimum, 0) - mVisibleRange, 0);
            const int64_t free = int64_t(Track()) - mThumbLength;
            // Moving on from there to 56 gives position 36, and 36 * 240 / 52 makes the value 166.
            // A point beyond the track gives a value that SetValue() clamps.
            const int64_t position = int64_t(mOrientation == 0 ? x : y) - mDragOffset;
            if (free > 0) {
                const int64_t value = mMinimum + position * span / free;
                SetValue(int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)), true);
            } else {
                SetValue(mMinimum, true);
            }
        }
        return false;
    }
    // Also runs while an arrow or the track is held, keeping mHoverPart current for the repeat
    // test in DoMessage().
    const uint8_t hover = uint8_t(PickPart(x, y));
    if (hover != mHoverPart) {
        mHoverPart = hover;
        InvalidateSelfAndParents();
    }
    return false;
}

bool cVXWinScrollbar2::VXOnMouseUpL(int32_t x, int32_t y, uint32_t) {
    if (VXAmCapturing()) {
        VXReleaseCapture();
        mPressedPart = kPartNone;
        mHoverPart = uint8_t(PickPart(x, y));
        InvalidateSelfAndParents();
        SendMsg(GetNotificationTarget(), kMsgReleased, uintptr_t(static_cast<cIVXWin*>(this)), GetID(),
                uintptr_t(intptr_t(mValue)));
    }
    StopRepeat();
    return false;
}

bool cVXWinScrollbar2::VXOnMouseExit(cIVXWin*) {
    if (!VXAmCapturing() && mHoverPart != kPartNone) {
        mHoverPart = kPartNone;
        InvalidateSelfAndParents();
    }
    StopRepeat();
    return false;
}

bool cVXWinScrollbar2::VXPaint() {
    // Both painters read the thumb's position and length straight from the members, so these are
    // brought up to date first.
    EnsurePositions();
    if (mArrows == nullptr && mContainer == nullptr && mThumb == nullptr) {
        PaintFlat();
    } else {
        PaintImages();
    }
    return true;
}

void cVXWinScrollbar2::PaintFlat() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const bool horizontal = mOrientation == 0;
    const int32_t length = horizontal ? GetW() : GetH();
    const int32_t across = horizontal ? GetH() : GetW();
    const int32_t a = mArrowLength;
    const auto at = [&](const cKJRect& r) {
        return cKJRect{r.left + d.left, r.top + d.top, r.right + d.left, r.bottom + d.top};
    };
    const cKJRect decrement = at(Axis(horizontal, 0, 0, a, across));
    const cKJRect increment = at(Axis(horizontal, length - a, 0, length, across));
    const cKJRect track = at(Axis(horizontal, a, 0, length - a, across));
    const cKJRect thumb =
        at(Axis(horizontal, a + mThumbPosition, 0, a + mThumbPosition + mThumbLength, across));
    const bool enabled = IsEnabled();
    const cKJRect arrows[2] = {decrement, increment};
    const uint8_t parts[2] = {kPartDecrement, kPartIncrement};
    for (int i = 0; i < 2; ++i) {
        uint32_t color = kArrowNormal;
        bool raised = true;
        if (!enabled) {
            color = kArrowDisabled;
        } else if (mHoverPart == parts[i]) {
            // A held arrow looks pressed only while the pointer is over it, which matches when the
            // repeat steps.
            raised = mPressedPart != parts[i];
            color = raised ? kArrowHover : kArrowPressed;
        }
        KJDrawRaisedRect(context, arrows[i], color, raised, false);
    }
    context->SetColor(kGlyph);
    for (int i = 0; i < 2; ++i) {
        const cKJRect& r = arrows[i];
        const int32_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
        const int32_t w = rr - l, h = b - t;
        float points[6];
        // Each triangle is inset by a quarter of the arrow's box, and the four cases list their
        // corners in the same turning direction. In a box of 18 the tip lies 4 pixels in from its
        // edge.
        if (horizontal && i == 1) {
            const float p[6] = {float(rr - w / 4), float(t + h / 2), float(l + w / 4),
                                float(t + h / 4),  float(l + w / 4), float(b - h / 4)};
            std::copy(p, p + 6, points);
        } else if (horizontal) {
            const float p[6] = {float(l + w / 4), float(t + h / 2),  float(rr - w / 4),
                                float(b - h / 4), float(rr - w / 4), float(t + h / 4)};
            std::copy(p, p + 6, points);
        } else if (i == 0) {
            const float p[6] = {float(l + w / 2), float(t + h / 4),  float(l + w / 4),
                                float(b - h / 4), float(rr - w / 4), float(b - h / 4)};
            std::copy(p, p + 6, points);
        } else {
            const float p[6] = {float(l + w / 2), float(b - h / 4), float(rr - w / 4),
                                float(t + h / 4), float(l + w / 4), float(t + h / 4)};
            std::copy(p, p + 6, points);
        }
        context->Draw(kDrawTriangle, points, 3);
    }
    context->SetColor(kTrack);
    context->Fill(track);
    if (mThumbLength <= 0) {
        return;
    }
    if (!enabled) {
        context->SetColor(kThumbDisabled);
        context->Fill(thumb);
    } else if (mPressedPart == kPartThumb) {
        // Unlike the arrows, the thumb stays pressed wherever the pointer goes, since the drag
        // follows it under capture.
        KJDrawRaisedRect(context, thumb, kArrowPressed, false, false);
    } else if (mHoverPart == kPartThumb) {
        KJDrawRaisedRect(context, thumb, kArrowHover, true, false);
    } else {
        KJDrawRaisedRect(context, thumb, kArrowNormal, true, false);
    }
}

void cVXWinScrollbar2::PaintImages() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const bool horizontal = mOrientation == 0;
    const int32_t length = horizontal ? GetW() : GetH();
    const bool enabled = IsEnabled();
    const auto at = [&](const cKJRect& r) {
        return cKJRect{r.left + d.left, r.top + d.top, r.right + d.left, r.bottom + d.top};
    };
    // States index the four cells across the image: 0 disabled, 1 normal, 2 hover, 3 pressed under
    // the pointer.
    const auto state = [&](uint8_t part) {
        if (!enabled) {
            return 0;
        }
        if (mHoverPart == part) {
            return mPressedPart == part ? 3 : 2;
        }
        return 1;
    };
    const int32_t a = mArrowLength;
    if (mArrows != nullptr) {
        const int32_t cell = int32_t(uint32_t(Across(mArrows, horizontal)) / 4);
        // With cells 16 thick, a pressed arrow is taken from 48 to 64 across the image.
        const int32_t s0 = state(kPartDecrement) * cell;
        const int32_t s1 = state(kPartIncrement) * cell;
        context->Blt(mArrows, Axis(horizontal, 0, s0, a, s0 + cell), at(Axis(horizontal, 0, 0, a, cell)));
        context->Blt(mArrows, Axis(horizontal, a, s1, 2 * a, s1 + cell),
                     at(Axis(horizontal, length - a, 0, length, cell)));
    }
    if (mContainer != nullptr) {
        const int32_t along = Along(mContainer, horizontal);
        const int32_t across = Across(mContainer, horizontal);
        const int32_t c = mContainerCapLength;
        context->Blt(mContainer, Axis(horizontal, 0, 0, c, across),
                     at(Axis(horizontal, a, 0, a + c, across)));
        context->Blt(mContainer, Axis(horizontal, along - c, 0, along, across),
                     at(Axis(horizontal, length - a - c, 0, length - a, across)));
        context->BltTiled(mContainer, Axis(horizontal, c, 0, along - c, across),
                          at(Axis(horizontal, a + c, 0, length - a - c, across)), 0, 0);
    }
    if (mThumb != nullptr && mThumbLength > 0) {
        const int32_t along = Along(mThumb, horizontal);
        const int32_t cell = int32_t(uint32_t(Across(mThumb, horizontal)) / 4);
        int32_t s = 1;
        if (!enabled) {
            s = 0;
        } else if (mPressedPart == kPartThumb) {
            s = 3;
        } else if (mHoverPart == kPartThumb) {
            s = 2;
        }
        const int32_t s0 = s * cell;
        const int32_t k = mThumbCapLength;
        const int32_t p = a + mThumbPosition;
        const int32_t t = mThumbLength;
        // CalcPositions() keeps a visible thumb at least two caps long, so the end pieces do not
        // overlap.
        context->Blt(mThumb, Axis(horizontal, 0, s0, k, s0 + cell), at(Axis(horizontal, p, 0, p + k, cell)));
        context->Blt(mThumb, Axis(horizontal, along - k, s0, along, s0 + cell),
                     at(Axis(horizontal, p + t - k, 0, p + t, cell)));
        context->BltTiled(mThumb, Axis(horizontal, k, s0, along - k, s0 + cell),
                          at(Axis(horizontal, p + k, 0, p + t - k, cell)), 0, 0);
    }
}
