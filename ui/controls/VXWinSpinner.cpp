/*
 * Keeps a whole number inside a range and lets the user step it with an up and a down button, the
 * keys or by holding a button, with an optional text box showing the number. Mouse, keyboard and
 * auto-repeat steps go through step_by to SetValue, which clamps, rewrites the caption and
 * notifies the target. Auto-repeat has no timer callback: VXPaint steps the value and asks for
 * another paint while a button is held. Changes of type, image, font or gutters end in SetArea,
 * which grows the window to the smallest size its contents need. mHover and mPressed, set by the
 * mouse handlers, decide how buttons look and whether repeating goes on.
 */
#include "ui/controls/VXWinSpinner.h"

#include <algorithm>
#include <limits>

#include "draw/KJColor.h"
#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "text/KJLanguageManager.h"
#include "text/KJLanguageUtility.h"
#include "text/KJString.h"

namespace {

constexpr uint32_t kSpinnerImage = 0x68963ED6;
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kFontOwnColor = 0x08000000;
// Image-less buttons are drawn in this grey.
constexpr uint8_t kFlatGrey = 192;

constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyDown = 0x28;
constexpr uint32_t kKeyHome = 0x24;
constexpr uint32_t kKeyEnd = 0x23;

} // namespace

cVXWinSpinner::cVXWinSpinner() = default;

cVXWinSpinner::~cVXWinSpinner() {
    // Releases the image and font if Shutdown was not called earlier. After an earlier call both
    // pointers are null, so nothing is released twice.
    cVXWinSpinner::Shutdown();
}

cIVXUnknown* cVXWinSpinner::CreateNewObject() {
    return static_cast<cIVXWinSpinner*>(new cVXWinSpinner());
}

// A successful query for the spinner interface adds a reference that the caller must release.
// Other ids go to the window base.
bool cVXWinSpinner::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinSpinner::kIID) {
        *out = static_cast<cIVXWinSpinner*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinSpinner::Init() {
    if (mType < kSpinnerButtonsOnly || mType > kSpinnerTextRight) {
        return false;
    }
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        // An image or font set before Init is kept; the system ones fill the gaps. SetImage and
        // SetFont add the spinner's own references, which Shutdown gives back.
        if (mImage == nullptr) {
            SetImage(factory->SystemBMP(kSpinnerImage), nullptr);
        }
        if (mType != kSpinnerButtonsOnly && mFont == nullptr) {
            cIVXFont* font = factory->SystemFont(mFontStyle);
            // If the chosen style has no font, the fixed system font is tried. That may be null
            // too, in which case VXPaint leaves the text out.
            if (font == nullptr) {
                font = factory->SystemFont(kSystemFontID);
            }
            SetFont(font);
        }
    }
    if (GetW() < 1) {
        SetW(1);
    }
    if (GetH() < 1) {
        SetH(1);
    }
    set_caption_from_value();
    return cVXWin::Init();
}

bool cVXWinSpinner::Shutdown() {
    if (get_init_flag()) {
        HideWindow();
    }
    if (mImage != nullptr) {
        mImage->Release();
        mImage = nullptr;
    }
    if (mFont != nullptr) {
        mFont->Release();
        mFont = nullptr;
    }
    return cVXWin::Shutdown();
}

// Treats the requested size as a wish: width and height are raised to what the contents need,
// moving the right and bottom edges while the top left corner stays. With an image the button size
// is given by its cells; without one it is worked out here from the height.
bool cVXWinSpinner::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t w = right - left;
    int32_t h = bottom - top;
    const int32_t textRoom = int32_t(mTextHeight) + 2 * mGutterY;
    if (mImage != nullptr) {
        if (mType == kSpinnerButtonsOnly) {
            w = std::max(w, mButtonWidth);
            h = std::max(h, 2 * mButtonHeight);
        } else {
            // Example: cells of 10 by 8, gutters of 3 and 2 and a text height of 14 give a least
            // width of 10 + 6 = 16 and a least height of max(16, 18) = 18.
            w = std::max(w, mButtonWidth + 2 * mGutterX);
            h = std::max(h, std::max(2 * mButtonHeight, textRoom));
        }
    } else if (mType == kSpinnerButtonsOnly) {
        w = std::max(w, int32_t(mSmallestFlatWidth));
        h = std::max(h, int32_t(mSmallestFlatWidth));
        // An odd height leaves a spare row: 31 gives a button height of 15, and paint_btns_flat
        // lets the down button run to the bottom edge, 16 rows.
        mButtonHeight = h / 2;
        mButtonWidth = w;
    } else {
        h = std::max(h, textRoom);
        w = std::max(w, mSmallestFlatWidth + 2 * mGutterX);
        mButtonHeight = h / 2;
        mButtonWidth = std::clamp(h / 2, int32_t(mSmallestFlatWidth), int32_t(mLargestFlatWidth));
    }
    const cKJRect wanted{left, top, left + w, top + h};
    // The flat button sizes above are already stored by now, so they are current even when the
    // area itself does not change.
    if (wanted == GetArea()) {
        return true;
    }
    const bool done = cVXWin::SetArea(wanted.left, wanted.top, wanted.right, wanted.bottom);
    InvalidateSelfAndParents();
    return done;
}

// Runs the present area through SetArea's minimums again, after something they depend on has
// changed. Since SetArea raises sizes and does not lower them, a smaller font or image leaves the
// window as large as it was.
void cVXWinSpinner::requery_area() {
    SetArea(GetArea());
}

bool cVXWinSpinner::SetSpinnerType(tSpinnerType type) {
    if (type < kSpinnerButtonsOnly || type > kSpinnerTextRight) {
        return false;
    }
    // A spinner without text skips the font in Init, so one is fetched when text is first wanted.
    // Before Init, SetFontStyle merely records the style and Init does the loading.
    if (type != kSpinnerButtonsOnly && mFont == nullptr) {
        SetFontStyle(mFontStyle);
    }
    mType = type;
    requery_area();
    return true;
}

bool cVXWinSpinner::GetSpinnerType(tSpinnerType& type) {
    type = tSpinnerType(mType);
    return true;
}

// Stores the bit, then refreshes whatever depends on it. The switch compares the whole argument,
// so a value equal to none of the cases is stored with no refresh.
void cVXWinSpinner::set_spinner_flag(uint32_t flag, bool on) {
    if (on) {
        mFlags |= flag;
    } else {
        mFlags &= ~flag;
    }
    switch (flag) {
    case kSpinnerFlagOutline:
    case kSpinnerFlagFill:
        InvalidateSelfAndParents();
        break;
    case kSpinnerFlagAutoNumberComma:
        if (on) {
            // Comma and currency formats exclude each other: turning one on clears the other.
            // Turning one off does not bring the other back.
            mFlags &= ~uint32_t(kSpinnerFlagAutoNumberCurrency);
        }
        set_caption_from_value();
        break;
    case kSpinnerFlagAutoNumberCurrency:
        if (on) {
            mFlags &= ~uint32_t(kSpinnerFlagAutoNumberComma);
        }
        set_caption_from_value();
        break;
    case kSpinnerFlagImageArea:
        // Cell sizes must be recomputed before the area, because SetArea reads them for its
        // minimums.
        calc_image_area();
        requery_area();
        break;
    default:
        break;
    }
}

bool cVXWinSpinner::SetSpinnerFlag(tSpinnerFlag flag, bool on) {
    set_spinner_flag(flag, on);
    return true;
}

bool cVXWinSpinner::GetSpinnerFlag(tSpinnerFlag flag) {
    return get_spinner_flag(flag);
}

// Out-of-range values are clamped and still return true. The minimum is applied first, so a
// reversed range ends at the maximum: with 10 to 0, a value of 5 becomes 10 and then 0.
bool cVXWinSpinner::SetValue(int32_t value) {
    if (value < mMinimum) {
        value = mMinimum;
    }
    if (value > mMaximum) {
        value = mMaximum;
    }
    // Compared after clamping, so stepping up at the maximum sends no message.
    if (value != mValue) {
        mValue = value;
        set_caption_from_value();
        // Sent after the value and caption are updated, so a receiver that reads back sees the new
        // state. Going through intptr_t extends the sign, so a negative value survives being
        // narrowed to 32 bits again.
        SendMsg(GetNotificationTarget(), kValueChanged, GetID(), uintptr_t(intptr_t(mValue)), 0);
    }
    return true;
}

// Adds in 64 bits so that a step near the ends of int32_t cannot wrap: 2147483640 + 10 is held at
// 2147483647, and SetValue then applies the range. Callers widen the step before negating it,
// since the lowest int32_t has no 32-bit opposite.
void cVXWinSpinner::step_by(int64_t delta) {
    const int64_t next = std::clamp(int64_t(mValue) + delta, int64_t(std::numeric_limits<int32_t>::min()),
                                    int64_t(std::numeric_limits<int32_t>::max()));
    SetValue(int32_t(next));
}

// Stores the limits without touching the value; they take hold at the next SetValue. A value of 20
// under a new range of 0 to 10 stays 20 until then.
bool cVXWinSpinner::SetMinMax(int32_t minimum, int32_t maximum) {
    mMinimum = minimum;
    mMaximum = maximum;
    return true;
}

bool cVXWinSpinner::GetMinMax(int32_t& minimum, int32_t& maximum) {
    minimum = mMinimum;
    maximum = mMaximum;
    return true;
}

// A negative step swaps the direction of the buttons and arrow keys, and zero makes them do
// nothing.
bool cVXWinSpinner::SetStepSize(int32_t step) {
    mStep = step;
    return true;
}

bool cVXWinSpinner::GetStepSize(int32_t& step) {
    step = mStep;
    return true;
}

// Holds one reference to the image, taking the new one before dropping the old. Null switches to
// flat buttons, whose size SetArea works out.
bool cVXWinSpinner::SetButtonImage(cIVXBuffer* image) {
    if (image != mImage) {
        if (image != nullptr) {
            image->AddRef();
        }
        if (mImage != nullptr) {
            mImage->Release();
        }
        mImage = image;
    }
    // Done even for the same image, because SetImage may have changed the area or its flag just
    // before.
    calc_image_area();
    requery_area();
    return true;
}

// The area and flag are set first, since SetButtonImage measures the cells from them. Without an
// area the old rectangle stays stored but is ignored while the flag is off.
bool cVXWinSpinner::SetImage(cIVXBuffer* image, cKJRect* area) {
    if (area != nullptr) {
        mFlags |= kSpinnerFlagImageArea;
        mImageArea = *area;
    } else {
        mFlags &= ~uint32_t(kSpinnerFlagImageArea);
    }
    return SetButtonImage(image);
}

bool cVXWinSpinner::GetButtonImage(cIVXBuffer*& image) {
    // No reference is added for the caller, who must take one to keep the image beyond the
    // spinner's own hold on it.
    image = mImage;
    return true;
}

// Does not turn on kSpinnerFlagImageArea; until that flag is set, the rectangle is stored and the
// whole buffer is used.
bool cVXWinSpinner::SetButtonImageArea(const cKJRect& area) {
    mImageArea = area;
    calc_image_area();
    requery_area();
    return true;
}

bool cVXWinSpinner::GetButtonImageArea(cKJRect& area) {
    area = mImageArea;
    return true;
}

void cVXWinSpinner::calc_image_area() {
    if (mImage == nullptr) {
        return;
    }
    const cKJRect area = get_spinner_flag(kSpinnerFlagImageArea) ? mImageArea : mImage->GetBufferArea();
    // The image is a grid of four states across and two buttons down, up above down. An area of 64
    // by 32 gives cells of 16 by 16; remainders of the division are dropped.
    mButtonWidth = area.Width() / 4;
    mButtonHeight = area.Height() / 2;
    mImageX = uint16_t(area.left);
    mImageY = uint16_t(area.top);
}

bool cVXWinSpinner::SetFont(cIVXFont* font) {
    if (font != mFont) {
        if (font != nullptr) {
            font->AddRef();
        }
        if (mFont != nullptr) {
            mFont->Release();
        }
        mFont = font;
    }
    if (mFont != nullptr) {
        // Must come before requery_area, which needs the new text height. With a null font the
        // last height stays in use.
        mTextHeight = int16_t(mFont->CharHeight(nullptr, 0));
    }
    requery_area();
    return true;
}

// If no font exists for the style, the style is recorded but the current font stays.
bool cVXWinSpinner::SetFontStyle(uint32_t style) {
    mFontStyle = style;
    if (get_init_flag()) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            if (cIVXFont* font = factory->SystemFont(style)) {
                SetFont(font);
            }
        }
    }
    return true;
}

bool cVXWinSpinner::GetFontStyle(uint32_t& style) {
    style = mFontStyle;
    return true;
}

bool cVXWinSpinner::SetFontColor(tFontColorIdx index, cKJColor color) {
    if (index > kFontColorDisabled) {
        return false;
    }
    if (mTextColors[index] != color.value) {
        mTextColors[index] = color.value;
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinSpinner::SetFontColor(tFontColorIdx index, uint32_t native) {
    cKJColor color;
    color.value = ConvertNativeToPackedRGB(native);
    return SetFontColor(index, color);
}

bool cVXWinSpinner::GetFontColor(tFontColorIdx index, cKJColor& color) {
    // An unset colour gives false and leaves the output untouched, so the caller can tell it from
    // a real one.
    if (index > kFontColorDisabled || mTextColors[index] == kUnsetColor) {
        return false;
    }
    color.value = mTextColors[index];
    return true;
}

bool cVXWinSpinner::GetFontColor(tFontColorIdx index, uint32_t& native) {
    cKJColor color;
    if (!GetFontColor(index, color)) {
        return false;
    }
    native = ConvertPackedRGBToNative(color.value);
    return true;
}

bool cVXWinSpinner::ClearFontColor(tFontColorIdx index) {
    if (index > kFontColorDisabled) {
        return false;
    }
    mTextColors[index] = kUnsetColor;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSpinner::SetTextAlignment(tTextAlignment alignment) {
    if (alignment < kTextLeft || alignment > kTextRight) {
        return false;
    }
    mAlignment = uint8_t(alignment);
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSpinner::GetTextAlignment(tTextAlignment& alignment) {
    alignment = tTextAlignment(mAlignment);
    return mAlignment <= kTextRight;
}

bool cVXWinSpinner::SetGutters(uint8_t horizontal, uint8_t vertical) {
    mGutterX = horizontal;
    mGutterY = vertical;
    requery_area();
    return true;
}

bool cVXWinSpinner::GetGutters(uint8_t& horizontal, uint8_t& vertical) {
    horizontal = mGutterX;
    vertical = mGutterY;
    return true;
}

bool cVXWinSpinner::SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    mOutline[kOutlineLeft] = ConvertNativeToPackedRGB(left);
    mOutline[kOutlineTop] = ConvertNativeToPackedRGB(top);
    mOutline[kOutlineRight] = ConvertNativeToPackedRGB(right);
    mOutline[kOutlineBottom] = ConvertNativeToPackedRGB(bottom);
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSpinner::GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) {
    left = ConvertPackedRGBToNative(mOutline[kOutlineLeft]);
    top = ConvertPackedRGBToNative(mOutline[kOutlineTop]);
    right = ConvertPackedRGBToNative(mOutline[kOutlineRight]);
    bottom = ConvertPackedRGBToNative(mOutline[kOutlineBottom]);
    return true;
}

bool cVXWinSpinner::SetOutlineColor(tOutlineIndex index, const cKJColor& color) {
    if (index > kOutlineBottom) {
        return false;
    }
    mOutline[index] = color.value;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSpinner::GetOutlineColor(tOutlineIndex index, cKJColor& color) {
    if (index > kOutlineBottom) {
        return false;
    }
    color.value = mOutline[index];
    return true;
}

// Without the auto-number flag the caption is left alone, so text set by the owner survives value
// changes.
void cVXWinSpinner::set_caption_from_value() {
    if (!get_spinner_flag(kSpinnerFlagAutoNumber)) {
        return;
    }
    // Formatted straight into the window's caption, without a copy: the value changes often while held.
    bool made = false;
    if (get_spinner_flag(kSpinnerFlagAutoNumberComma | kSpinnerFlagAutoNumberCurrency)) {
        cIVXLanguageManager* languages = KJ::LM();
        const cIVXLanguageUtility* utility =
            languages != nullptr ? languages->GetLanguageUtility(0) : nullptr;
        if (utility != nullptr) {
            made = get_spinner_flag(kSpinnerFlagAutoNumberComma)
                       ? utility->MakeNumberString(int64_t(mValue), mCaption)
                       : utility->MakeMoneyString(int64_t(mValue), mCaption, nullptr);
        }
    }
    // Plain digits are the fallback when no separator format is chosen, no language utility is
    // available or the formatting fails.
    if (!made) {
        mCaption.Sprintf("%d", mValue);
    }
    InvalidateSelfAndParents();
}

// Tells which button lies under a window-local point. True means the point is inside the window,
// even over the text, where pos is kMouseNone; callers here go by pos and ignore the result.
bool cVXWinSpinner::calc_mouse_pos(int32_t x, int32_t y, int32_t& pos) {
    pos = kMouseNone;
    if (x < 0 || y < 0 || x >= GetW() || y >= GetH()) {
        return false;
    }
    // The upper half is up and the lower half down: with a height of 31, rows 0 to 14 are up and
    // 15 to 30 are down.
    const int32_t vertical = y < GetH() / 2 ? kMouseUp : kMouseDown;
    switch (mType) {
    case kSpinnerTextLeft:
        // Text on the left puts the buttons on the right: in a width of 100 with 16-wide buttons
        // they start at x = 84.
        pos = x < GetW() - mButtonWidth ? kMouseNone : vertical;
        break;
    case kSpinnerTextRight:
        pos = x > mButtonWidth ? kMouseNone : vertical;
        break;
    default:
        pos = vertical;
        break;
    }
    return true;
}

void cVXWinSpinner::paint_btns_flat(int32_t x) {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const cKJRect up{d.left + x, d.top, d.left + x + mButtonWidth, d.top + mButtonHeight};
    const cKJRect down{d.left + x, d.top + mButtonHeight, d.left + x + mButtonWidth, d.bottom};
    // A button looks sunken while it is held with the pointer on it; dragging off raises it, and
    // coming back sinks it again.
    const bool upSunken = mPressed == kMouseUp && mHover == kMouseUp;
    const bool downSunken = mPressed == kMouseDown && mHover == kMouseDown;
    KJDrawRaisedRect(context, up, kFlatGrey, kFlatGrey, kFlatGrey, !upSunken, false);
    KJDrawRaisedRect(context, down, kFlatGrey, kFlatGrey, kFlatGrey, !downSunken, false);
}

void cVXWinSpinner::paint_btns_image(int32_t x) {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& d = GetAreaToDrawTo();
    const int32_t half = GetH() / 2;
    const bool enabled = IsEnabled();
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t button = row == 0 ? kMouseUp : kMouseDown;
        // Columns are 0 disabled, 1 normal, 2 pressed and 3 hovered. Hover shows when nothing is
        // pressed, so holding one button and moving onto the other leaves both normal.
        int32_t column = 1;
        if (!enabled) {
            column = 0;
        } else if (mHover == button && mPressed == button) {
            column = 2;
        } else if (mHover == button && mPressed == kMouseNone) {
            column = 3;
        }
        const int32_t sx = mImageX + column * mButtonWidth;
        const int32_t sy = mImageY + row * mButtonHeight;
        // Centres each cell in its half of the window: with halves of 20 and cells 16 high, up
        // starts at 2 and down at 22. SetArea keeps the height at two cells or more, so the offset
        // does not go negative.
        const int32_t top = d.top + (half - mButtonHeight) / 2 + row * half;
        context->Blt(mImage, {sx, sy, sx + mButtonWidth, sy + mButtonHeight},
                     {d.left + x, top, d.left + x + mButtonWidth, top + mButtonHeight});
    }
}

bool cVXWinSpinner::VXPaint() {
    const cKJRect& d = GetAreaToDrawTo();
    const int32_t w = GetW();
    const int32_t h = GetH();
    int32_t x = 0;
    cKJRect box;
    const bool hasBox = mType == kSpinnerTextLeft || mType == kSpinnerTextRight;
    if (mType == kSpinnerTextLeft) {
        x = w - mButtonWidth;
        box = {d.left, d.top, d.left + w - mButtonWidth - mGutterX, d.bottom};
    } else if (mType == kSpinnerTextRight) {
        box = {d.left + mGutterX + mButtonWidth, d.top, d.right, d.bottom};
    }
    cIVXDrawContext* context = GetDrawContext();
    if (hasBox && context != nullptr) {
        if (get_spinner_flag(kSpinnerFlagOutline)) {
            // Right and bottom edges of the rectangle are exclusive, so the last pixel is one
            // less.
            const int32_t x0 = box.left, y0 = box.top, x1 = box.right - 1, y1 = box.bottom - 1;
            context->SetColor(mOutline[kOutlineLeft]);
            context->Line(x0, y0, x0, y1);
            context->SetColor(mOutline[kOutlineTop]);
            context->Line(x0, y0, x1, y0);
            context->SetColor(mOutline[kOutlineRight]);
            context->Line(x1, y0, x1, y1);
            context->SetColor(mOutline[kOutlineBottom]);
            context->Line(x0, y1, x1, y1);
            // Shrunk by the outline's pixel on each side, so the fill below does not paint over
            // the lines.
            box = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        }
        if (get_spinner_flag(kSpinnerFlagFill)) {
            context->SetColor(GetFillColorARGB());
            context->Fill(box);
        }
    }
    if (mImage != nullptr) {
        paint_btns_image(x);
    } else {
        paint_btns_flat(x);
    }
    if (hasBox && mFont != nullptr) {
        const int32_t top = d.top + (h - mTextHeight) / 2;
        const cKJRect text{box.left + mGutterX, top, box.right - mGutterX, top + mTextHeight};
        uint32_t packed = mTextColors[kFontColorNormal];
        if (!IsEnabled()) {
            packed = mTextColors[kFontColorDisabled];
        } else if (mHover != kMouseNone) {
            // mHover is set over a button and not over the text, so pointing at the text alone
            // does not highlight it.
            packed = mTextColors[kFontColorHighlighted];
        }
        // The unset marker is not a colour and must not be converted; the font's own colour is
        // asked for instead.
        const uint32_t foreground = packed == kUnsetColor ? kFontOwnColor : ConvertPackedRGBToNative(packed);
        const cIVXString& caption = GetCaption();
        mFont->DrawTextParagraph(GetBufferToDrawTo(), text, caption.Data(), caption.Strlen(), mAlignment,
                                 foreground, kFontOwnColor, nullptr, nullptr);
    }
    // The auto-repeat. It stops once the button is let go or the pointer leaves it. A step taken
    // here comes after the drawing above, so the new number shows in the next paint.
    if (mPressed != kMouseNone && mPressed == mHover) {
        if (mStopwatch.GetElapsedTime() > mRepeatDelay) {
            step_by(mPressed == kMouseUp ? int64_t(mStep) : -int64_t(mStep));
            // Each step shortens the wait, making a long hold speed up. A delay equal to the
            // decrement is left alone, so it cannot reach zero.
            if (mRepeatDelay > kRepeatDecrementMilliseconds) {
                mRepeatDelay -= kRepeatDecrementMilliseconds;
            }
            // Timed from this step, so a late paint gives one step and no burst to catch up.
            mStopwatch.Restart();
        }
        // Keeps the repeat alive: without another paint the elapsed time would not be looked at
        // again.
        InvalidateSelfAndParents();
    }
    return true;
}

// Steps once at once, then leaves repeating to VXPaint after the longer first delay. A press on
// the text sets mPressed to kMouseNone and steps nothing.
bool cVXWinSpinner::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    calc_mouse_pos(x, y, mPressed);
    mRepeatDelay = kFirstRepeatMilliseconds;
    mStopwatch.Restart();
    if (mPressed == kMouseUp) {
        step_by(mStep);
    } else if (mPressed == kMouseDown) {
        step_by(-int64_t(mStep));
    }
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSpinner::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    int32_t hover = kMouseNone;
    calc_mouse_pos(x, y, hover);
    const bool changed = hover != mHover;
    mHover = hover;
    if (mPressed != kMouseNone) {
        if (changed) {
            // Leaving or re-entering the button during a hold drops back to the slow first delay.
            // The repaint also restarts the repeat chain, which ended while the pointer was away.
            mRepeatDelay = kFirstRepeatMilliseconds;
            InvalidateSelfAndParents();
        }
    } else if (changed) {
        // Capture follows the hover so that the pointer's leaving is noticed even outside the
        // window, where the coordinates fail the bounds test and give kMouseNone.
        if (hover == kMouseNone) {
            VXReleaseCapture();
        } else {
            VXSetCapture();
        }
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinSpinner::VXOnMouseUpL(int32_t x, int32_t y, uint32_t) {
    mRepeatDelay = kFirstRepeatMilliseconds;
    int32_t over = kMouseNone;
    calc_mouse_pos(x, y, over);
    // After dragging off a button mHover is already kMouseNone, so later moves would see no change
    // and not release the capture. Over a button it is kept for the hover.
    if (over == kMouseNone) {
        VXReleaseCapture();
    }
    mPressed = kMouseNone;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinSpinner::VXOnCaptureChanged(cIVXWin*, cIVXWin* next) {
    // Losing the capture to another window ends the press, because the mouse release may then not
    // arrive here and the value would go on repeating.
    if (next != static_cast<cIVXWin*>(this)) {
        mPressed = kMouseNone;
        InvalidateSelfAndParents();
    }
    return true;
}

// The four keys handled here are consumed even when the value is already at its limit. Others are
// passed to the notification target, whose answer is returned.
bool cVXWinSpinner::VXOnKeyDown(uint32_t key, uint32_t flags) {
    switch (key) {
    case kKeyUp:
        step_by(mStep);
        return true;
    case kKeyDown:
        step_by(-int64_t(mStep));
        return true;
    case kKeyHome:
        SetValue(mMinimum);
        return true;
    case kKeyEnd:
        SetValue(mMaximum);
        return true;
    default:
        return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
    }
}

// Passes on each release, including those of the keys VXOnKeyDown consumed, so the target can see
// a key-up without its key-down.
bool cVXWinSpinner::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}
