/*
 * Implements a slider and a scroll bar built on it. The slider keeps its position as the fraction
 * mPercentage; GetValue() and the thumb's rectangle are derived from that and from the track ends,
 * which CalculateAllMetrics() sets. Mouse handlers take the capture, turn the pointer into a
 * fraction and call SetPercentage(), which reports the change to the notification target. The
 * scroll bar lays its track between two buttons, adds line and page steps, and repeats a held step
 * from VXPaint(). SetValue() and SetPercentage() share mBusy, so a change made while another is
 * being reported is refused.
 */
#include "ui/controls/VXWinSlider.h"

#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"

namespace {

constexpr uint32_t kCommandMessage = 3;

cKJRect Offset(const cKJRect& rect, int32_t dx, int32_t dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Takes a reference on `image` (which may be null) into `slot`, giving up the one it held.
void HoldImage(cIVXBuffer*& slot, cIVXBuffer* image) {
    // The new reference is taken before the old one is given up, so setting the image already held
    // does not destroy it when the slot has its last reference.
    if (image != nullptr) {
        image->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = image;
}

} // namespace

// Slider.

cVXWinSlider::cVXWinSlider() {
    SetFlag(kWinFlagAcceptFocus, false);
    cVXWinSlider::SetArea(0, 0, 32, 96);
}

bool cVXWinSlider::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinSlider::kIID) {
        *out = static_cast<cIVXWinSlider*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinSlider::Init() {
    if (!get_init_flag()) {
        CalculateAllMetrics();
    }
    return cVXWin::Init();
}

bool cVXWinSlider::Shutdown() {
    if (mImage != nullptr) {
        mImage->Release();
        // Cleared after the release, so a second Shutdown() does not give the reference back
        // twice.
        mImage = nullptr;
    }
    return cVXWin::Shutdown();
}

bool cVXWinSlider::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    bool done = true;
    // With an image the thickness comes from its cell: a vertical slider with cells 16 wide, asked
    // for 40 by 200, becomes 16 by 200. With an image but no direction the area stays as it is.
    if (mImage != nullptr) {
        if (mDirection == kDirectionVertical) {
            right = left + mImageCell.Width();
        } else if (mDirection == kDirectionHorizontal) {
            bottom = top + mImageCell.Height();
        }
        if (mDirection == kDirectionVertical || mDirection == kDirectionHorizontal) {
            done = cVXWin::SetArea(left, top, right, bottom);
        }
    } else {
        done = cVXWin::SetArea(left, top, right, bottom);
    }
    CalculateAllMetrics();
    return done;
}

bool cVXWinSlider::SetArea(const cKJRect& area) {
    return SetArea(area.left, area.top, area.right, area.bottom);
}

int32_t cVXWinSlider::GetValue() {
    const float range = float(int64_t(mMaximum) - int64_t(mMinimum));
    // Half a unit is added to round: 0.26 of the range 0 to 10 is 2.6, plus 0.5 gives 3.1, so the
    // value is 3.
    return int32_t(int64_t(mMinimum) + int64_t(mPercentage * range + 0.5f));
}

void cVXWinSlider::SendCommand(uint32_t code) {
    SendMsg(GetNotificationTarget(), kCommandMessage, code, GetID(), 0);
}

bool cVXWinSlider::SetValue(int32_t value) {
    if (mBusy != 0) {
        return false;
    }
    mBusy = 1;
    if (value == GetValue()) {
        mBusy = 0;
        return false;
    }
    value = std::min(value, mMaximum);
    value = std::max(value, mMinimum);
    // An empty range has nowhere to put the thumb but its start.
    const int64_t range = int64_t(mMaximum) - int64_t(mMinimum);
    // Value 64 in a range of 0 to 256 is stored as 0.25.
    mPercentage = range == 0 ? 0.0f : float(int64_t(value) - int64_t(mMinimum)) / float(range);
    // The thumb is moved before the message goes out, so a receiver reads the new value and
    // position.
    CalculateThumbPosition();
    SendCommand(kValueChanged);
    mBusy = 0;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSlider::SetPercentage(float percentage) {
    if (mBusy != 0) {
        return false;
    }
    mBusy = 1;
    if (percentage == mPercentage) {
        mBusy = 0;
        return false;
    }
    mPercentage = std::clamp(percentage, 0.0f, 1.0f);
    CalculateThumbPosition();
    SendCommand(kValueChanged);
    mBusy = 0;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSlider::SetMinimumValue(int32_t minimum) {
    // Only the fraction is kept, so a new bound moves the value: at 0.5, changing the maximum from
    // 100 to 200 turns 50 into 100. No kValueChanged is sent for it.
    mMinimum = minimum;
    CalculateAllMetrics();
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSlider::SetMaximumValue(int32_t maximum) {
    mMaximum = maximum;
    CalculateAllMetrics();
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSlider::SetDirection(tSliderWindowDirection direction) {
    // Stores the direction only. SetArea() and SetImage() read it, so it has to be set before them
    // for the thickness and the cells to follow it.
    mDirection = direction;
    return true;
}

bool cVXWinSlider::GetDirection(tSliderWindowDirection& direction) {
    direction = tSliderWindowDirection(mDirection);
    return true;
}

bool cVXWinSlider::SetImage(cIVXBuffer* image, const cKJRect* strip) {
    HoldImage(mImage, image);
    if (mDirection != kDirectionHorizontal && mDirection != kDirectionVertical) {
        return false;
    }
    const bool horizontal = mDirection == kDirectionHorizontal;
    if (image != nullptr) {
        // The strip holds four cells, side by side for a horizontal slider and stacked for a
        // vertical one. A horizontal strip of 64 by 16 gives cells of 16 by 16 and a height of 16.
        const cKJRect r = strip != nullptr ? *strip : image->GetBufferArea();
        if (horizontal) {
            mImageCell = {r.left, r.top, r.left + r.Width() / 4, r.top + r.Height()};
            SetH(r.Height());
        } else {
            mImageCell = {r.left, r.top, r.left + r.Width(), r.top + r.Height() / 4};
            SetW(r.Width());
        }
    } else {
        mImageCell = {0, 0, 16, 16};
        if (horizontal) {
            SetH(16);
        } else {
            SetW(16);
        }
    }
    return true;
}

bool cVXWinSlider::GetImage(cIVXBuffer*& image, cKJRect& strip) {
    image = mImage;
    // This is the first cell, not the whole strip that was set, and the image comes without an
    // added reference.
    strip = mImageCell;
    return true;
}

int32_t cVXWinSlider::GetThumbWidth() {
    if (mImage != nullptr) {
        return mImageCell.Width();
    }
    return mDirection == kDirectionHorizontal ? GetH() : GetW();
}

int32_t cVXWinSlider::GetThumbHeight() {
    if (mImage != nullptr) {
        return mImageCell.Height();
    }
    return mDirection == kDirectionHorizontal ? GetH() : GetW();
}

bool cVXWinSlider::ConvertCursorPositionToPercentage(float& percentage, int32_t x, int32_t y) {
    // Half the thumb is taken off so that the thumb's centre, not its edge, comes under the
    // pointer.
    int32_t c = mDirection == kDirectionHorizontal ? x - GetThumbWidth() / 2 : y - GetThumbHeight() / 2;
    // A vertical slider's track runs from a high start to a low end, so the bounds are sorted for
    // the clamp. For a flat one of 32 by 96 it goes from 64 to 0, and y = 48 gives 32 and so the
    // fraction 0.5.
    c = std::clamp(c, std::min(mTrackStart, mTrackEnd), std::max(mTrackStart, mTrackEnd));
    // A track without length has only its start.
    percentage = mTrackEnd == mTrackStart ? 0.0f : float(c - mTrackStart) / float(mTrackEnd - mTrackStart);
    return true;
}

void cVXWinSlider::CalculateAllMetrics() {
    if (mDirection == kDirectionHorizontal) {
        mTrackStart = 0;
        mTrackEnd = GetW() - GetThumbWidth();
    } else {
        // The minimum is at the bottom: the fraction grows as the thumb moves up, and both ends
        // are positions of the thumb's top edge.
        mTrackStart = GetH() - GetThumbHeight();
        mTrackEnd = 0;
    }
    CalculateThumbPosition();
    InvalidateSelfAndParents();
}

void cVXWinSlider::CalculateThumbPosition() {
    const int32_t tw = GetThumbWidth();
    const int32_t th = GetThumbHeight();
    const float p = mMaximum == mMinimum ? 0.0f : mPercentage;
    if (mDirection == kDirectionHorizontal) {
        mThumbPosition = mTrackStart + int32_t(p * float(mTrackEnd - mTrackStart));
        const int32_t top = GetH() / 2 - th / 2;
        mThumbRect = {mThumbPosition, top, mThumbPosition + tw, top + th};
    } else {
        // The same formula serves the scroll bar, whose vertical track runs downwards. For the
        // flat slider of 32 by 96 at 0.5 it gives 64 - 32 = 32.
        mThumbPosition = mTrackStart - int32_t(p * float(mTrackStart - mTrackEnd));
        const int32_t left = GetW() / 2 - tw / 2;
        mThumbRect = {left, mThumbPosition, left + tw, mThumbPosition + th};
    }
}

// Moves the first cell by whole cells, to the right when across is set and down otherwise. In a
// strip of 16 by 16 cells at the origin, cell 3 starts at 48.
cKJRect cVXWinSlider::Cell(int32_t index, bool across) const {
    const cKJRect& c = mImageCell;
    return across ? Offset(c, index * c.Width(), 0) : Offset(c, 0, index * c.Height());
}

bool cVXWinSlider::VXPaint() {
    if (mImage != nullptr) {
        slider_paint_bmp();
    } else {
        slider_paint_flat();
    }
    return true;
}

void cVXWinSlider::slider_paint_flat() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const uint32_t fill = GetFillColorARGB();
    // Inverts the colour and forces full opacity: 0xFF202020 becomes 0xFFDFDFDF.
    const uint32_t inverse = ~fill | 0xFF000000u;
    const int32_t w = GetW();
    const int32_t h = GetH();
    context->SetColor(fill);
    context->Fill(d);
    context->SetColor(inverse);
    if (mDirection == kDirectionHorizontal) {
        context->Line(d.left, d.top + h / 2, d.right, d.top + h / 2);
    } else {
        context->Line(d.left + w / 2, d.top, d.right - w / 2, d.bottom - 1);
    }
    context->Fill(Offset(mThumbRect, d.left, d.top));
}

void cVXWinSlider::slider_paint_bmp() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const cKJRect& c = mImageCell;
    const int32_t cw = c.Width();
    const int32_t ch = c.Height();
    const cKJRect first = Offset(c, d.left, d.top);
    if (mDirection == kDirectionHorizontal) {
        // Cell 0 is the start of the track, cell 1 is repeated along it, cell 2 is its far end and
        // cell 3 the thumb, drawn last to lie on top.
        context->Blt(mImage, Cell(0, true), first);
        context->BltTiled(mImage, Cell(1, true),
                          {d.left + c.left + cw, first.top, d.right - cw, first.bottom}, 0, 0);
        context->Blt(mImage, Cell(2, true), {d.right - cw, first.top, d.right, first.bottom});
        context->Blt(mImage, Cell(3, true), Offset(c, d.left + mThumbRect.left, d.top + mThumbRect.top));
    } else if (mDirection == kDirectionVertical) {
        context->Blt(mImage, Cell(0, false), first);
        context->BltTiled(mImage, Cell(1, false),
                          {first.left, d.top + c.top + ch, first.right, d.bottom - ch}, 0, 0);
        context->Blt(mImage, Cell(2, false), {first.left, d.bottom - ch, first.right, d.bottom});
        context->Blt(mImage, Cell(3, false), Offset(c, d.left + mThumbRect.left, d.top + mThumbRect.top));
    } else {
        context->Blt(mImage, Cell(0, true), first);
    }
}

bool cVXWinSlider::VXOnKeyDown(uint32_t key, uint32_t flags) {
    // Keys are passed on to the notification target, whose answer is returned; they do not move
    // the slider by themselves.
    return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinSlider::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}

bool cVXWinSlider::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    if (!VXSetCapture()) {
        return false;
    }
    float percentage = 0.0f;
    ConvertCursorPositionToPercentage(percentage, x, y);
    SetPercentage(percentage);
    return true;
}

bool cVXWinSlider::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (!VXAmCapturing()) {
        return false;
    }
    float percentage = 0.0f;
    ConvertCursorPositionToPercentage(percentage, x, y);
    SetPercentage(percentage);
    return true;
}

bool cVXWinSlider::VXOnMouseUpL(int32_t x, int32_t y, uint32_t) {
    if (!VXAmCapturing()) {
        return false;
    }
    VXReleaseCapture();
    float percentage = 0.0f;
    ConvertCursorPositionToPercentage(percentage, x, y);
    SetPercentage(percentage);
    // Sent after the last position is set, so the receiver already has the final value.
    SendCommand(kReleased);
    return true;
}

// Scroll bar.

cVXWinScrollbar::cVXWinScrollbar() {
    SetFlag(kWinFlagAcceptFocus, false);
    // A count equal to the range makes one line, and for a range above 1 also one page, a step of
    // 1.
    mLineCount = uint32_t(mMaximum - mMinimum);
    mPageCount = uint32_t(mMaximum - mMinimum);
}

bool cVXWinScrollbar::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinScrollbar::kIID) {
        *out = static_cast<cIVXWinScrollbar*>(this);
        AddRef();
        return true;
    }
    return cVXWinSlider::QueryInterface(iid, out);
}

bool cVXWinScrollbar::SetMinMax(int32_t minimum, int32_t maximum) {
    // The line and page counts stay as they are, so the steps grow with the range: 10 pages over 0
    // to 99 step by 10, over 0 to 199 by 20.
    SetMinimumValue(minimum);
    SetMaximumValue(maximum);
    return true;
}

bool cVXWinScrollbar::GetMinMax(int32_t& minimum, int32_t& maximum) {
    minimum = mMinimum;
    maximum = mMaximum;
    return true;
}

bool cVXWinScrollbar::SetOrientation(int32_t orientation) {
    // Here 1 is horizontal and 2 vertical, unlike cVXWinScrollbar2, where 0 is horizontal and 1
    // vertical. Any other number leaves the bar without a direction.
    mDirection = orientation == 1 ? kDirectionHorizontal : orientation == 2 ? kDirectionVertical : 0;
    return true;
}

int32_t cVXWinScrollbar::GetOrientation() {
    return mDirection == kDirectionHorizontal ? 1 : mDirection == kDirectionVertical ? 2 : 0;
}

bool cVXWinScrollbar::SetPageSize(int32_t size) {
    if (size == 0) {
        return false;
    }
    // The size is kept as a whole number of pages, so it may read back differently: 30 in 0 to 100
    // gives 3 pages, and GetPageSize() returns 101 / 3 = 33. A size above the range gives 0 pages,
    // and page moves then do nothing.
    mPageCount = uint32_t((mMaximum - mMinimum) / size);
    CalculateAllMetrics();
    return true;
}

uint32_t cVXWinScrollbar::GetPageSize() {
    return mPageCount == 0 ? 0 : uint32_t(mMaximum - mMinimum + 1) / mPageCount;
}

bool cVXWinScrollbar::SetLineSize(int32_t size) {
    if (size == 0) {
        return false;
    }
    mLineCount = uint32_t((mMaximum - mMinimum) / size);
    CalculateAllMetrics();
    return true;
}

uint32_t cVXWinScrollbar::GetLineSize() {
    // Lines divide the range without the extra 1 that pages count, so 0 to 255 holds 255 line
    // steps of 1 but 16 pages of 16.
    return mLineCount == 0 ? 0 : uint32_t(mMaximum - mMinimum) / mLineCount;
}

bool cVXWinScrollbar::SetLineAndPageCount(uint32_t lines, uint32_t pages) {
    mLineCount = lines != 0 ? lines : uint32_t(mMaximum - mMinimum);
    mPageCount = pages != 0 ? pages : 1;
    CalculateAllMetrics();
    return true;
}

bool cVXWinScrollbar::GetLineAndPageCount(uint32_t& lines, uint32_t& pages) {
    lines = mLineCount;
    pages = mPageCount;
    return true;
}

bool cVXWinScrollbar::ImageSetup(const cKJRect& strip, cIVXBuffer* image, int32_t) {
    return SetImage(image, &strip);
}

bool cVXWinScrollbar::GetImage(cKJRect& strip, cIVXBuffer*& image, int32_t& value) {
    strip = mImageCell;
    image = mImage;
    value = 0;
    return mImage != nullptr;
}

bool cVXWinScrollbar::SetImage(cIVXBuffer* image, const cKJRect* strip) {
    HoldImage(mImage, image);
    if (image == nullptr) {
        return true;
    }
    const cKJRect full = image->GetBufferArea();
    const cKJRect r = strip != nullptr ? *strip : full;
    // The strip is six cells side by side: previous button, the same pressed, thumb, track, next
    // button, the same pressed.
    const int32_t cw = r.Width() / 6;
    mImageCell = {r.left, r.top, r.left + cw, r.bottom};
    if (mDirection == kDirectionHorizontal) {
        SetH(r.Height());
        return true;
    }
    if (mDirection == kDirectionVertical) {
        SetW(cw);
        // The vertical cells follow the horizontal ones; an image holding one strip only keeps them.
        if (int64_t(r.left) + 12 * int64_t(cw) <= full.right) {
            // With cells 16 wide in an image 192 wide, a strip starting at 0 has its vertical
            // cells from 96 on.
            mImageCell = Offset(mImageCell, 6 * cw, 0);
        }
        return true;
    }
    return false;
}

bool cVXWinScrollbar::GetMinMaxInfo(cKJRect& info) {
    const int32_t tw = GetThumbWidth();
    const int32_t th = GetThumbHeight();
    if (mDirection == kDirectionHorizontal) {
        // The first two numbers are the smallest width and height, the last two the largest. Three
        // cells along the axis hold both buttons and the thumb.
        info = {3 * tw, th, 65535, th};
        return true;
    }
    if (mDirection == kDirectionVertical) {
        info = {tw, 3 * th, tw, 65535};
        return true;
    }
    return false;
}

void cVXWinScrollbar::CalculateAllMetrics() {
    if (mDirection == kDirectionHorizontal) {
        // The track begins after the first button and ends where the thumb still fits before the
        // second, both measured to the thumb's leading edge. A vertical bar runs downwards too, so
        // its minimum is at the top, the opposite of the slider.
        mTrackStart = GetPrevNextButtonWidth();
        mTrackEnd = GetW() - GetPrevNextButtonWidth() - GetThumbWidth();
    } else {
        mTrackStart = GetPrevNextButtonHeight();
        mTrackEnd = GetH() - GetPrevNextButtonHeight() - GetThumbHeight();
    }
    CalculateThumbPosition();
}

void cVXWinScrollbar::MoveLinePrevious() {
    if (mLineCount != 0) {
        const uint32_t step = uint32_t(mMaximum - mMinimum) / mLineCount;
        SetValue(int32_t(int64_t(GetValue()) - int64_t(step)));
    }
}

void cVXWinScrollbar::MoveLineNext() {
    if (mLineCount != 0) {
        const uint32_t step = uint32_t(mMaximum - mMinimum) / mLineCount;
        // Near INT32_MAX the plain sum would wrap to a negative number when cast; SetValue() takes
        // care of the bar's own range.
        SetValue(int32_t(std::min<int64_t>(int64_t(GetValue()) + int64_t(step), INT32_MAX)));
    }
}

void cVXWinScrollbar::MovePagePrevious() {
    if (mPageCount != 0) {
        const uint32_t step = uint32_t(mMaximum - mMinimum + 1) / mPageCount;
        SetValue(int32_t(std::max<int64_t>(int64_t(GetValue()) - int64_t(step), INT32_MIN)));
    }
}

void cVXWinScrollbar::MovePageNext() {
    if (mPageCount != 0) {
        const uint32_t step = uint32_t(mMaximum - mMinimum + 1) / mPageCount;
        SetValue(int32_t(std::min<int64_t>(int64_t(GetValue()) + int64_t(step), INT32_MAX)));
    }
}

namespace {

// A count of 0 counts as 1.
uint32_t CurrentStep(uint32_t count, int32_t value, int32_t minimum, int32_t maximum) {
    // A single step or an empty range has no position to work out; the test also keeps the
    // division below from a zero divisor.
    if (count <= 1 || maximum == minimum) {
        return 0;
    }
    // There is one interval fewer than there are steps. With 11 steps over 0 to 100, value 57
    // gives 5.7 and so step 5.
    const float step = float(count - 1) * float(int64_t(value) - minimum) / float(int64_t(maximum) - minimum);
    return step <= 0.0f ? 0 : uint32_t(step);
}

// The reverse of CurrentStep(): step 5 of 11 over 0 to 100 is 50, and the last step, 10, is the
// maximum.
int32_t ValueOfStep(uint32_t count, uint32_t n, int32_t minimum, int32_t maximum) {
    if (count <= 1) {
        return minimum;
    }
    return int32_t(float(minimum) + float(n) * float(int64_t(maximum) - minimum) / float(count - 1));
}

} // namespace

uint32_t cVXWinScrollbar::GetCurrentLine() {
    return CurrentStep(mLineCount, GetValue(), mMinimum, mMaximum);
}

int32_t cVXWinScrollbar::GetValueOfGivenLine(uint32_t line) {
    return ValueOfStep(mLineCount, line, mMinimum, mMaximum);
}

uint32_t cVXWinScrollbar::GetCurrentPage() {
    return CurrentStep(mPageCount, GetValue(), mMinimum, mMaximum);
}

int32_t cVXWinScrollbar::GetValueOfGivenPage(uint32_t page) {
    return ValueOfStep(mPageCount, page, mMinimum, mMaximum);
}

bool cVXWinScrollbar::DoCursorPositionHitTest(tScrollHitTestResult& result, int32_t x, int32_t y) {
    if (!IsPointInWindowWindowCoordinates(x, y)) {
        result = kHitOutside;
        return false;
    }
    const bool horizontal = mDirection == kDirectionHorizontal;
    // mThumbPosition already includes the button, so it compares directly with the pointer. In a
    // bar 200 long with buttons and thumb of 16 and the thumb at 80, 16 to 79 is the track before
    // it and 96 to 183 the track after.
    const int32_t p = horizontal ? x : y;
    const int32_t b = horizontal ? GetPrevNextButtonWidth() : GetPrevNextButtonHeight();
    const int32_t length = horizontal ? GetW() : GetH();
    const int32_t thumb = horizontal ? GetThumbWidth() : GetThumbHeight();
    if (p < b) {
        result = kHitPrevious;
    } else if (p < mThumbPosition) {
        result = kHitTrackBefore;
    } else if (p < mThumbPosition + thumb) {
        result = kHitThumb;
    } else if (p < length - b) {
        result = kHitTrackAfter;
    } else {
        result = kHitNext;
    }
    return true;
}

void cVXWinScrollbar::StepPart(int32_t part) {
    switch (part) {
    case kHitPrevious:
        MoveLinePrevious();
        break;
    case kHitNext:
        MoveLineNext();
        break;
    case kHitTrackBefore:
        MovePagePrevious();
        break;
    case kHitTrackAfter:
        MovePageNext();
        break;
    default:
        break;
    }
}

bool cVXWinScrollbar::VXPaint() {
    // The repeat has no timer: while a part is held under the pointer, each paint asks for the
    // next, and a step is taken once kRepeatMilliseconds have passed. A changed value is therefore
    // reported in the middle of painting.
    if (VXAmCapturing() && mOverPressedPart != 0 && mPressedPart >= kHitPrevious &&
        mPressedPart <= kHitTrackAfter) {
        if (mStopwatch.GetElapsedTime() > kRepeatMilliseconds) {
            StepPart(mPressedPart);
            mStopwatch.Restart();
        }
        InvalidateSelfAndParents();
    }
    if (mImage != nullptr) {
        scrollbar_paint_bmp();
    } else {
        scrollbar_paint_flat();
    }
    return true;
}

void cVXWinScrollbar::scrollbar_paint_flat() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const uint32_t fill = GetFillColorARGB();
    const uint32_t inverse = ~fill | 0xFF000000u;
    const int32_t tw = GetThumbWidth();
    const int32_t th = GetThumbHeight();
    const int32_t tl = mThumbRect.left;
    const int32_t tt = mThumbRect.top;
    cKJRect previous, track, next, thumb;
    if (mDirection == kDirectionHorizontal) {
        previous = {d.left, d.top, d.left + tw, d.top + th};
        track = {d.left + tw, d.top, d.right - tw, d.top + th};
        next = {d.right - tw, d.top, d.right, d.top + th};
        thumb = {d.left + tl, d.top, d.left + tl + tw, d.top + th};
    } else {
        previous = {d.left, d.top, d.left + tw, d.top + th};
        track = {d.left, d.top + th, d.left + tw, d.bottom - th};
        next = {d.left, d.bottom - th, d.left + tw, d.bottom};
        thumb = {d.left, d.top + tt, d.left + tw, d.top + tt + th};
    }
    context->SetColor(fill);
    context->Fill(previous);
    context->SetColor(inverse);
    context->Fill(track);
    context->SetColor(fill);
    context->Fill(next);
    context->Fill(thumb);
}

void cVXWinScrollbar::scrollbar_paint_bmp() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const cKJRect& c = mImageCell;
    const int32_t cw = c.Width();
    const int32_t ch = c.Height();
    const cKJRect previous = Offset(c, d.left, d.top);
    // The cells lie side by side for both directions, so across is true throughout. The pressed
    // picture follows mPressedPart alone, and a held button keeps it when the pointer moves off.
    context->Blt(mImage, Cell(mPressedPart == kHitPrevious ? 1 : 0, true), previous);
    if (mDirection == kDirectionHorizontal) {
        context->BltTiled(mImage, Cell(3, true),
                          {previous.right, previous.top, d.right - cw, previous.bottom}, 0, 0);
        context->Blt(mImage, Cell(mPressedPart == kHitNext ? 5 : 4, true),
                     {d.right - cw, previous.top, d.right, previous.bottom});
        context->Blt(mImage, Cell(2, true), Offset(c, d.left + mThumbRect.left, d.top));
    } else {
        context->BltTiled(mImage, Cell(3, true),
                          {previous.left, previous.bottom, previous.right, d.bottom - ch}, 0, 0);
        context->Blt(mImage, Cell(mPressedPart == kHitNext ? 5 : 4, true),
                     {previous.left, d.bottom - ch, previous.right, d.bottom});
        context->Blt(mImage, Cell(2, true), Offset(c, d.left, d.top + mThumbRect.top));
    }
}

bool cVXWinScrollbar::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    tScrollHitTestResult part = kHitOutside;
    DoCursorPositionHitTest(part, x, y);
    mPressedPart = part;
    if (part == kHitOutside) {
        return true;
    }
    mOverPressedPart = 1;
    if (!VXSetCapture()) {
        return true;
    }
    mStopwatch.Restart();
    InvalidateSelfAndParents();
    StepPart(part);
    return true;
}

bool cVXWinScrollbar::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (!VXAmCapturing()) {
        return true;
    }
    if (mPressedPart == kHitThumb) {
        // There is no drag offset as in cVXWinScrollbar2: the thumb's centre goes to the pointer
        // at the first move after the press.
        float percentage = 0.0f;
        ConvertCursorPositionToPercentage(percentage, x, y);
        SetPercentage(percentage);
        return true;
    }
    tScrollHitTestResult part = kHitOutside;
    const bool inside = DoCursorPositionHitTest(part, x, y);
    // Read by VXPaint(), which holds back the repeat while the pointer is off the pressed part.
    mOverPressedPart = part == mPressedPart ? 1 : 0;
    return inside;
}

bool cVXWinScrollbar::VXOnMouseUpL(int32_t x, int32_t y, uint32_t) {
    if (!VXAmCapturing()) {
        return true;
    }
    VXReleaseCapture();
    if (mPressedPart == kHitThumb) {
        float percentage = 0.0f;
        ConvertCursorPositionToPercentage(percentage, x, y);
        SetPercentage(percentage);
    }
    // Cleared before the repaint is asked for, so that the buttons are drawn released.
    mPressedPart = kHitOutside;
    InvalidateSelfAndParents();
    return true;
}

cIVXUnknown* cVXWinSlider::CreateNewObject() {
    return static_cast<cIVXWin*>(new cVXWinSlider());
}

cIVXUnknown* cVXWinScrollbar::CreateNewObject() {
    return static_cast<cIVXWinScrollbar*>(new cVXWinScrollbar());
}
