/*
 * Draws a push button, toggle, radio/check button or label, and turns mouse and key input into
 * command messages for the notification target. Setters and input handlers change style, caption
 * or flags; on_layout then measures the caption and picks the image frame and positions, which
 * painting only reads back. Mouse input runs through press and release, with set_btn_flag posting
 * state changes, and the space key is replayed as a left click to share that path. Init fills in a
 * font, image and sounds that were not set earlier.
 */
#include "ui/controls/VXWinBtn.h"

#include <algorithm>

#include "draw/KJColor.h"
#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "ui/core/VXWinToolTip.h"
#include "ui/core/VXWinToolTipMgr.h"

namespace {

// Stands for "no maximum" in the right and bottom fields that GetMinMaxInfo fills in.
constexpr int32_t kUnbounded = 0x7FFFFFFF;
constexpr uint32_t kKeySpace = 0x20;
constexpr uint32_t kKeyReturn = 0x0D;
// Bit of the placement type that anchors the tip to a single point, taken from the tip offsets,
// instead of to the button's rectangle.
constexpr uint32_t kTipFlagPointPlacement = 0x00010000;

// Number of state frames lying side by side in a style's image strip. The counts must agree with
// those in SetStyle, because SetButtonStyle multiplies one frame's width by this to get the whole
// strip back.
int32_t frame_count(int32_t style) {
    switch (style) {
    case cIVXWinBtn::kBtnStyleStandard:
    case cIVXWinBtn::kBtnStyleToggle:
        return 4;
    case cIVXWinBtn::kBtnStyleRadioCheck:
        return 8;
    default:
        return 1;
    }
}

} // namespace

// Flags and colour are the only things set here; font, image and sounds wait for Init, so a caller
// can choose its own first. SetFlag lays out only when the enabled flag is among the flags passed.
cVXWinBtn::cVXWinBtn() {
    SetFlag(kWinFlagSortable, false);
    cVXWin::SetFillColor(cKJColor(255, 192, 192, 192));
}

// Shutdown returns at once for a button that was never initialised, so the timer is stopped and
// the references are dropped again here. The timer holds a raw pointer to this object and must not
// outlive it.
cVXWinBtn::~cVXWinBtn() {
    cVXWinBtn::Shutdown();
    mFlashTimer.Stop();
    mImage = nullptr;
    mFont = nullptr;
}

// The cast chooses which base the returned cIVXUnknown pointer goes through: the button interface,
// not the window one.
cIVXUnknown* cVXWinBtn::CreateNewObject() {
    return static_cast<cIVXWinBtn*>(new cVXWinBtn());
}

// Answers for the button interface itself and leaves other ids to the window class. A successful
// request adds a reference, which the caller has to release.
bool cVXWinBtn::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinBtn::kIID) {
        *out = static_cast<cIVXWinBtn*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

// Runs once; later calls return early. The order matters: font and style come before
// FitSizeToContent, which needs the caption size and frame size they produce.
bool cVXWinBtn::Init() {
    if (get_init_flag()) {
        return true;
    }
    cVXWin::Init();
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if ((mBtnFlags & kBtnFlagShowCaption) != 0 && mFont == nullptr && factory != nullptr) {
        SetFont(factory->SystemFont(mFontStyle != 0 ? mFontStyle : kSystemFontID));
    }
    // Style 0 means SetStyle has not been called yet, so a style and image chosen before Init are
    // kept.
    if (mStyle == 0) {
        cIVXBuffer* image = factory != nullptr ? factory->SystemBMP(kDefaultImageID) : nullptr;
        if (image != nullptr) {
            const cKJRect strip = image->GetBufferArea();
            SetStyle(kBtnStyleStandard, image, &strip);
        } else {
            // With neither image nor strip SetStyle returns false, but the standard style has been
            // stored by then and VXPaint falls back to the flat drawing.
            SetStyle(kBtnStyleStandard, nullptr, nullptr);
        }
    }
    if ((mBtnFlags & kBtnFlagAutoSize) != 0) {
        FitSizeToContent();
    }
    if (factory != nullptr) {
        for (uint32_t which = 0; which < kBtnSndCount; ++which) {
            // Only empty slots are filled, so a sound set before Init survives. An id of 0 counts
            // as empty and gets the system sound.
            if (mSounds[which] == 0) {
                mSounds[which] = factory->SystemSndID(int32_t(which));
            }
        }
    }
    return true;
}

bool cVXWinBtn::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    mFlashTimer.Stop();
    hide_tip();
    // Calls the base version directly, which bypasses the layout step in this class's SetFlag.
    cVXWin::SetFlag(kWinFlagVisible, false);
    mImage = nullptr;
    mFont = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinBtn::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // An inverted rectangle collapses to zero size instead of giving a negative one: left 50 and
    // right 30 become 50 and 50.
    right = std::max(right, left);
    bottom = std::max(bottom, top);
    // The base call comes first because update_text_size, run from on_layout, reads GetW() for the
    // wrapping width rather than the width passed in.
    cVXWin::SetArea(left, top, right, bottom);
    on_layout(right - left, bottom - top);
    return true;
}

uint32_t cVXWinBtn::SetFlag(uint32_t flags, bool on) {
    const uint32_t before = mFlags;
    const uint32_t after = cVXWin::SetFlag(flags, on);
    // The disabled state has its own image frame and caption colours, so a call that includes the
    // enabled flag and changes something must choose the frame again.
    if (before != after && (flags & kWinFlagEnabled) != 0) {
        on_layout(GetW(), GetH());
        InvalidateSelfAndParents();
    }
    return after;
}

// Sets the caption again after the key is stored. It goes through a local copy so that the base
// class is never given its own caption string as the source.
bool cVXWinBtn::SetKeyEquivalent(uint32_t key) {
    const bool stored = cVXWin::SetKeyEquivalent(key);
    cKJString caption;
    caption.Copy(GetCaption());
    SetCaption(caption);
    return stored;
}

bool cVXWinBtn::SetCaption(const cIVXString& caption) {
    cVXWin::SetCaption(caption);
    // Caption visibility follows the text: an empty caption clears the flag, any other sets it.
    // The flag is written directly, so the single on_layout below covers both the new text and the
    // new flag.
    mBtnFlags =
        caption.Strlen() != 0 ? (mBtnFlags | kBtnFlagShowCaption) : (mBtnFlags & ~kBtnFlagShowCaption);
    on_layout(GetW(), GetH());
    return true;
}

// ---------------------------------------------------------------------------------------------- flags

bool cVXWinBtn::SetBtnFlag(int32_t flags, bool on) {
    return set_btn_flag(uint32_t(flags), on);
}

// Central place for flag changes that others must hear about. It compares old and new bits, so
// setting a flag to its present value posts nothing and does not redraw. Code that writes
// mBtnFlags directly skips both effects.
bool cVXWinBtn::set_btn_flag(uint32_t flags, bool on) {
    const uint32_t after = on ? (mBtnFlags | flags) : (mBtnFlags & ~flags);
    const uint32_t changed = after ^ mBtnFlags;
    if (changed == 0) {
        return true;
    }
    // Stored before the messages and the layout, since on_layout reads mBtnFlags to choose the
    // frame.
    mBtnFlags = after;
    bool layout = false;
    if ((changed & kBtnFlagOn) != 0) {
        post_command(kBtnMsgToggled, (after & kBtnFlagOn) != 0 ? 1 : 0);
        layout = true;
    }
    if ((changed & kBtnFlagPressed) != 0) {
        post_command(kBtnMsgPressed, (after & kBtnFlagPressed) != 0 ? 1 : 0);
        layout = true;
    }
    if ((changed & kBtnFlagHilited) != 0) {
        post_command(kBtnMsgHilited, (after & kBtnFlagHilited) != 0 ? 1 : 0);
        layout = true;
    }
    if ((changed & (kBtnFlagShowCaption | kBtnFlagAutoSize | kBtnFlagWrapCaption)) != 0) {
        layout = true;
    }
    // Several changed bits share one layout. Clearing hilited and pressed together, as
    // VXOnCaptureChanged does, posts two messages but lays out once.
    if (layout) {
        on_layout(GetW(), GetH());
    } else if ((changed & kBtnFlagRedraw) != 0) {
        InvalidateSelfAndParents();
    }
    return true;
}

// Posts a command carrying the command code, this button's id and one extra value, which for the
// state messages is 1 for on and 0 for off.
void cVXWinBtn::post_command(uint32_t command, uint32_t word3) {
    PostMsg(GetNotificationTarget(), kWinMsgCommand, command, GetID(), word3);
}

// ---------------------------------------------------------------------------------------------- style

bool cVXWinBtn::SetStyle(int32_t style, cIVXBuffer* image, const cKJRect* strip) {
    if (style == 0) {
        return false;
    }
    mStyle = style;
    int32_t frames = 0;
    switch (style) {
    case kBtnStyleLabel:
        mImageLayout = 0;
        return true;
    case kBtnStyleStandard:
    case kBtnStyleToggle:
        mImageLayout = 1;
        frames = 4;
        break;
    case kBtnStyleRadioCheck:
        mImageLayout = 2;
        frames = 8;
        // Radio/check buttons do not move their caption while pressed, so the flag that
        // btn_paint_label tests is dropped.
        mBtnFlags &= ~kBtnFlagShiftCaption;
        break;
    default:
        return false;
    }
    mImage = image;
    if (strip != nullptr) {
        // mFrame holds the first frame only; on_layout steps right from it. A strip from 10 to 410
        // with 4 frames gives 10 to 110. The division drops any remainder, so a 403 wide strip
        // also gives frames of 100.
        mFrame = {strip->left, strip->top, strip->left + (strip->right - strip->left) / frames,
                  strip->bottom};
    } else if (image != nullptr) {
        const cKJRect& area = image->GetBufferArea();
        // Only the size of the buffer area is used; the frame itself starts at 0, 0.
        mFrame = {0, 0, (area.right - area.left) / frames, area.bottom - area.top};
    } else {
        mImageLayout = 0;
        return false;
    }
    return on_layout(GetW(), GetH());
}

bool cVXWinBtn::SetButtonStyle(int32_t style) {
    // Rebuilds the strip from the first frame before SetStyle overwrites mStyle and mFrame. Going
    // from standard to radio/check with 100 wide frames gives a strip of 4 * 100 = 400, which is
    // then cut into 8 frames of 50.
    const cKJRect strip{mFrame.left, mFrame.top, mFrame.left + GetImageW() * frame_count(mStyle),
                        mFrame.bottom};
    const bool done = SetStyle(style, mImage, &strip);
    InvalidateSelfAndParents();
    return done;
}

bool cVXWinBtn::GetImageArea(cKJRect& area) {
    area = mFrame;
    return true;
}

// Swaps the image but keeps the style, with the new frame size taken from the whole image. Refused
// while there is no style or the style is a label, since neither uses an image strip.
bool cVXWinBtn::SetBuffer(cIVXBuffer* image) {
    if (mStyle == 0 || mStyle == kBtnStyleLabel) {
        return false;
    }
    const bool done = SetStyle(mStyle, image, nullptr);
    InvalidateSelfAndParents();
    return done;
}

bool cVXWinBtn::GetBuffer(cIVXBuffer*& image) {
    image = mImage;
    return true;
}

// ---------------------------------------------------------------------------------------------- font

bool cVXWinBtn::SetFont(cIVXFont* font) {
    if (font == mFont) {
        return true;
    }
    mFont = font;
    if (mFont != nullptr) {
        for (uint32_t index = 0; index < kBtnColorCount; ++index) {
            // Even slots hold text colours and odd slots background colours. Only unset slots take
            // the font's colours, so colours set by the caller stay, and so do those filled in
            // from an earlier font.
            if (mColors[index] == kColorUnset) {
                mColors[index] = (index % 2) == 0 ? mFont->GetFontColor() : mFont->GetFontBackgroundColor();
            }
        }
    }
    return on_layout(GetW(), GetH());
}

// Before Init, and with no font loaded, the id is only remembered; Init or update_text_size loads
// the font later. An id of 0 selects the system font.
bool cVXWinBtn::SetFontStyle(uint32_t fontId) {
    mFontStyle = fontId;
    if (get_init_flag() || mFont != nullptr) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            SetFont(factory->SystemFont(fontId != 0 ? fontId : kSystemFontID));
        }
    }
    return true;
}

bool cVXWinBtn::GetFontStyle(uint32_t& fontId) {
    if (mFontStyle == 0) {
        return false;
    }
    fontId = mFontStyle;
    return true;
}

// Takes a colour already in native form; the cKJColor overload converts and then comes here. The
// index counts single slots, so a state's text colour is at its pair index and its background at
// the next.
bool cVXWinBtn::SetFontColor(uint32_t index, uint32_t native) {
    if (index >= kBtnColorCount) {
        return false;
    }
    if (mColors[index] != native) {
        mColors[index] = native;
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinBtn::GetFontColor(uint32_t index, uint32_t& native) {
    if (index >= kBtnColorCount || mColors[index] == kColorUnset) {
        return false;
    }
    native = mColors[index];
    return true;
}

bool cVXWinBtn::SetFontColor(uint32_t index, cKJColor color) {
    return SetFontColor(index, ConvertPackedRGBToNative(color.value));
}

bool cVXWinBtn::GetFontColor(uint32_t index, cKJColor& color) {
    uint32_t native = 0;
    if (!GetFontColor(index, native)) {
        return false;
    }
    color = cKJColor(ConvertNativeToPackedRGB(native));
    return true;
}

// Stores where the caption block goes and the matching line alignment for wrapped text: 0 left, 1
// centre, 2 right. An unknown style leaves the alignment as it was, and place_caption then uses
// position 0, 0.
bool cVXWinBtn::SetCaptionStyle(int32_t style) {
    mCaptionStyle = style;
    if (style == kCaptionCenter) {
        mParagraphAlignment = 1;
    } else if (style == kCaptionLeft) {
        mParagraphAlignment = 0;
    } else if (style == kCaptionRight) {
        mParagraphAlignment = 2;
    }
    return on_layout(GetW(), GetH());
}

bool cVXWinBtn::GetCaptionStyle(int32_t& style) {
    style = mCaptionStyle;
    return true;
}

bool cVXWinBtn::SetGutters(uint8_t horizontal, uint8_t vertical) {
    return SetGutters(horizontal, vertical, horizontal, vertical);
}

bool cVXWinBtn::GetGutters(int32_t& left, int32_t& top) {
    left = mGutters[0];
    top = mGutters[1];
    return true;
}

// Stored in the order left, top, right, bottom, which the layout, size and paint code index
// directly. They affect the caption only, not where the image is drawn.
bool cVXWinBtn::SetGutters(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
    mGutters[0] = left;
    mGutters[1] = top;
    mGutters[2] = right;
    mGutters[3] = bottom;
    return on_layout(GetW(), GetH());
}

bool cVXWinBtn::GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = mGutters[0];
    top = mGutters[1];
    right = mGutters[2];
    bottom = mGutters[3];
    return true;
}

// ---------------------------------------------------------------------------------------------- layout

void cVXWinBtn::update_text_size() {
    if (mFont == nullptr) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            cIVXFont* font = mFontStyle != 0 ? factory->SystemFont(mFontStyle) : nullptr;
            if (font == nullptr) {
                font = factory->SystemFont(kDefaultFontID);
            }
            if (font == nullptr) {
                font = factory->SystemFont(kSystemFontID);
            }
            // Assigned directly, because SetFont would start another on_layout from inside the one
            // now running.
            mFont = font;
        }
    }
    if (mFont == nullptr || (mBtnFlags & kBtnFlagShowCaption) == 0) {
        mCaptionW = 0;
        mCaptionH = 0;
        return;
    }
    const cIVXString& caption = cVXWin::GetCaption();
    cKJRect area{0, 0, 0, 0};
    if ((mBtnFlags & kBtnFlagWrapCaption) != 0) {
        // Width left for the text. A 120 wide radio/check button with side gutters of 4 and a 16
        // wide frame leaves 120 - 4 - 4 - 16 = 96.
        int32_t width = GetW() - mGutters[0] - mGutters[2];
        if (mStyle == kBtnStyleRadioCheck) {
            width -= GetImageW();
        }
        const uint32_t lines = mFont->CalculateNumberOfLines(caption.Data(), caption.Strlen(), width);
        const int32_t height = int32_t(lines) * mFont->GetLineHeight();
        // Text that fits on one line is measured as drawn; for more lines the font is asked for a
        // width that goes with the total height. Three lines of height 14 give 42.
        if (lines <= 1) {
            mFont->TextArea(caption.Data(), caption.Strlen(), area);
            mCaptionW = int16_t(area.right - area.left);
        } else {
            mCaptionW = int16_t(mFont->CalculateWidthOfLines(caption.Data(), caption.Strlen(), height));
        }
        mCaptionH = int16_t(height);
        return;
    }
    mFont->TextArea(caption.Data(), caption.Strlen(), area);
    mCaptionW = int16_t(area.right - area.left);
    mCaptionH = int16_t(area.bottom - area.top);
}

// Turns the caption size into a position relative to the window. For a rectangle from 4 to 96 and
// a caption 40 wide, centring gives 4 + (92 - 40) / 2 = 30. A caption larger than the rectangle
// gives a negative margin and starts outside it. The three known styles centre vertically.
void cVXWinBtn::place_caption(const cKJRect& rect) {
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    switch (mCaptionStyle) {
    case kCaptionCenter:
        mCaptionX = int16_t(rect.left + (width - mCaptionW) / 2);
        break;
    case kCaptionLeft:
        mCaptionX = int16_t(rect.left);
        break;
    case kCaptionRight:
        mCaptionX = int16_t(rect.right - mCaptionW);
        break;
    default:
        mCaptionX = 0;
        mCaptionY = 0;
        return;
    }
    mCaptionY = int16_t(rect.top + (height - mCaptionH) / 2);
}

// Works out what painting needs: caption size and position, the left edge of the current frame and
// the image offset. It has to run after any change to size, caption, font, gutters, style or
// state, since VXPaint recalculates none of this.
bool cVXWinBtn::on_layout(int32_t width, int32_t height) {
    InvalidateSelfAndParents();
    update_text_size();
    const int32_t fw = GetImageW();
    const int32_t fh = GetImageH();
    // An odd flash count means lit. This also holds for the endless flash, where -1 is odd and -2
    // is even.
    const bool lit = (mFlashCount & 1) != 0;
    const bool showCaption = (mBtnFlags & kBtnFlagShowCaption) != 0;
    const bool enabled = GetFlag(kWinFlagEnabled);
    const bool pressed = (mBtnFlags & kBtnFlagPressed) != 0;
    const bool hilited = (mBtnFlags & kBtnFlagHilited) != 0;
    const bool on = (mBtnFlags & kBtnFlagOn) != 0;
    const cKJRect gutterRect{mGutters[0], mGutters[1], width - mGutters[2], height - mGutters[3]};
    int32_t frame = 0;
    switch (mImageLayout) {
    case 0:
        mCurrentFrameLeft = mFrame.left;
        if (showCaption) {
            place_caption(gutterRect);
        }
        return true;
    case 1:
        // Frame order in the strip is disabled, normal, pressed, hilited. The tests are in order
        // of priority: disabled beats flashing, which beats pressed, which beats hilited. A toggle
        // that is on keeps the pressed frame.
        if (!enabled) {
            frame = 0;
        } else if (lit) {
            frame = 3;
        } else if (pressed || (mStyle == kBtnStyleToggle && on)) {
            frame = 2;
        } else if (hilited) {
            frame = 3;
        } else {
            frame = 1;
        }
        // With a first frame from 10 to 110, the pressed frame starts at 10 + 2 * 100 = 210.
        mCurrentFrameLeft = mFrame.left + frame * fw;
        mImageOffsetX = 0;
        mImageOffsetY = 0;
        if (showCaption) {
            place_caption(gutterRect);
        }
        return true;
    case 2: {
        // Frames come in on/off pairs: normal 0 and 1, hilited or flashing 2 and 3, pressed 4 and
        // 5, disabled 6 and 7. A pressed button that is on uses frame 4.
        if (!enabled) {
            frame = on ? 6 : 7;
        } else if (lit || (!pressed && hilited)) {
            frame = on ? 2 : 3;
        } else if (pressed) {
            frame = on ? 4 : 5;
        } else {
            frame = on ? 0 : 1;
        }
        mCurrentFrameLeft = mFrame.left + frame * fw;
        cKJRect captionRect;
        // Centre and right captions put the image at the left edge with the text after it; a left
        // caption puts the image at the right edge. The image is centred vertically.
        if (mCaptionStyle == kCaptionCenter || mCaptionStyle == kCaptionRight) {
            mImageOffsetX = 0;
            mImageOffsetY = (height - fh) / 2;
            // This rectangle is exactly the caption's size, so place_caption returns its top left
            // corner whichever of the three styles is set.
            captionRect = {fw + mGutters[0], mGutters[1], fw + mGutters[0] + mCaptionW,
                           mGutters[1] + mCaptionH};
        } else if (mCaptionStyle == kCaptionLeft) {
            mImageOffsetX = width - fw;
            mImageOffsetY = (height - fh) / 2;
            captionRect = {mGutters[0], mGutters[1], mGutters[0] + mCaptionW, mGutters[1] + mCaptionH};
        } else {
            return false;
        }
        if (showCaption) {
            place_caption(captionRect);
        }
        return true;
    }
    default:
        return true;
    }
}

// Returns a size range in a rectangle: left and top are the minimum width and height, right and
// bottom the maximum. It relies on the caption size from the last layout. A caption of 50 by 12
// with gutters 4, 2, 4, 2 needs 58 by 16.
bool cVXWinBtn::GetMinMaxInfo(cKJRect& info) {
    const int32_t tw = mCaptionW + mGutters[0] + mGutters[2];
    const int32_t th = mCaptionH + mGutters[1] + mGutters[3];
    const int32_t fw = GetImageW();
    const int32_t fh = GetImageH();
    const bool showCaption = (mBtnFlags & kBtnFlagShowCaption) != 0;
    const cKJRect& drawArea = GetAreaToDrawTo();
    // A limit of 0 would allow no size at all, so it is treated as no limit.
    auto bounded = [](int32_t value) { return value > 0 ? value : kUnbounded; };
    switch (mStyle) {
    case kBtnStyleLabel:
        info = {tw, th, kUnbounded, kUnbounded};
        return true;
    case kBtnStyleStandard:
    case kBtnStyleToggle:
        if (showCaption) {
            const int32_t minWidth =
                (mBtnFlags & kBtnFlagWrapCaption) != 0 ? drawArea.right - drawArea.left : std::max(tw, fw);
            info = {minWidth, std::max(th, fh), kUnbounded, kUnbounded};
        } else {
            info = {fw, fh, kUnbounded, kUnbounded};
        }
        return true;
    case kBtnStyleRadioCheck:
        if (showCaption) {
            const int32_t minHeight = std::max(fh, th);
            // The width may grow but the height is fixed, with minimum and maximum equal. A 58
            // wide caption block beside a 16 wide frame needs at least 74.
            info = {tw + fw, minHeight, kUnbounded, bounded(minHeight)};
        } else {
            info = {fw, fh, bounded(fw), bounded(fh)};
        }
        return true;
    default: {
        int32_t minWidth = 0;
        int32_t minHeight = 0;
        if (mImage != nullptr) {
            minWidth = fw;
            minHeight = fh;
            if (showCaption) {
                minWidth = std::max<int32_t>(minWidth, mCaptionW);
                minHeight = std::max<int32_t>(minHeight, mCaptionH);
            }
        } else if (showCaption) {
            minWidth = mCaptionW;
            minHeight = mCaptionH;
        } else {
            minWidth = drawArea.right - drawArea.left;
            minHeight = drawArea.bottom - drawArea.top;
        }
        info = {minWidth, minHeight, bounded(minWidth), bounded(minHeight)};
        return true;
    }
    }
}

bool cVXWinBtn::FitSizeToContent() {
    cKJRect info;
    GetMinMaxInfo(info);
    // The window keeps its size when the content measures zero both ways.
    if (info.left != 0 || info.top != 0) {
        cVXWin::SetSize(info.left, info.top);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- paint

bool cVXWinBtn::VXPaint() {
    if (mImage != nullptr) {
        btn_paint_bmp();
    } else {
        btn_paint_flat();
    }
    if ((mBtnFlags & kBtnFlagShowCaption) != 0) {
        btn_paint_label();
    }
    return true;
}

void cVXWinBtn::btn_paint_bmp() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& area = GetAreaToDrawTo();
    const int32_t fw = GetImageW();
    const int32_t fh = GetImageH();
    const cKJRect source{mCurrentFrameLeft, mFrame.top, mCurrentFrameLeft + fw, mFrame.bottom};
    // The frame is drawn at its own size for radio/check buttons, for auto-sized buttons without a
    // caption, and whenever the window is exactly one frame wide. Otherwise its edges are fitted
    // to the window area.
    const bool unscaled = ((mBtnFlags & kBtnFlagAutoSize) != 0 && (mBtnFlags & kBtnFlagShowCaption) == 0) ||
                          area.right - area.left == fw || mStyle == kBtnStyleRadioCheck;
    if (unscaled) {
        const cKJRect to{area.left + mImageOffsetX, area.top + mImageOffsetY, area.left + mImageOffsetX + fw,
                         area.top + mImageOffsetY + fh};
        context->Blt(mImage, source, to);
        return;
    }
    // Top left ninth of the frame: a frame of 90 by 30 gives a tile of 30 by 10.
    const cKJRect tile{source.left, source.top, source.left + fw / 3, source.top + fh / 3};
    KJDrawBltEdge(context, mImage, tile, area, true);
}

void cVXWinBtn::btn_paint_flat() {
    // No fill also means no hilite outline, so such a button shows only its caption.
    if ((mBtnFlags & kBtnFlagNoFill) != 0) {
        return;
    }
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& area = GetAreaToDrawTo();
    const bool pressed = (mBtnFlags & kBtnFlagPressed) != 0;
    const bool on = (mBtnFlags & kBtnFlagOn) != 0;
    // A standard button looks sunken only while pressed; toggle and radio/check buttons also while
    // on. Other styles stay raised.
    const bool sunken =
        mStyle == kBtnStyleStandard
            ? pressed
            : ((mStyle == kBtnStyleToggle || mStyle == kBtnStyleRadioCheck) && (pressed || on));
    // The top byte is forced to full so that the fill is opaque whatever the stored colour holds
    // there.
    KJDrawRaisedRect(context, area, GetFillColorRGB() | 0xFF000000u, !sunken, false);
    if ((mBtnFlags & kBtnFlagHilited) != 0) {
        const cKJRect inner{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
        KJDrawRectangleOutline(context, inner, 0xFFFFFFFF, 1);
    }
}

void cVXWinBtn::btn_paint_label() {
    if (mFont == nullptr) {
        return;
    }
    const cKJRect& area = GetAreaToDrawTo();
    // Index of the text colour in mColors, with its background colour in the next slot; 0 is the
    // normal pair. Disabled takes priority over hilited.
    uint32_t pair = 0;
    if (!GetFlag(kWinFlagEnabled)) {
        pair = kBtnColorDisabled;
    } else if ((mBtnFlags & kBtnFlagHilited) != 0) {
        pair = kBtnColorHilited;
    }
    const int32_t shift =
        ((mBtnFlags & kBtnFlagShiftCaption) != 0 && (mBtnFlags & kBtnFlagPressed) != 0) ? 1 : 0;
    const cIVXString& caption = cVXWin::GetCaption();
    if ((mBtnFlags & kBtnFlagWrapCaption) == 0) {
        mFont->DrawTextLine(GetBufferToDrawTo(), area.left + mCaptionX + shift, area.top + mCaptionY + shift,
                            caption.Data(), caption.Strlen(), mColors[pair], mColors[pair + 1], &area,
                            nullptr);
        return;
    }
    // A wrapped caption spans the window between the gutters and its lines are placed by
    // mParagraphAlignment, so mCaptionX is not used here.
    cKJRect rect{area.left + mGutters[0] + shift, area.top + mCaptionY + shift,
                 area.left + GetW() - mGutters[2] + shift, area.top + mCaptionY + mCaptionH + shift};
    // Text taller than the window has a negative mCaptionY: 42 high in a window of 20 without
    // gutters gives -11. Clamping the top keeps the first line in view and lets the end be cut off
    // instead.
    rect.top = std::max(rect.top, area.top);
    mFont->DrawTextParagraph(GetBufferToDrawTo(), rect, caption.Data(), caption.Strlen(), mParagraphAlignment,
                             mColors[pair], mColors[pair + 1], &area, nullptr);
}

// ---------------------------------------------------------------------------------------------- input

bool cVXWinBtn::ButtonActivated() {
    post_command(kBtnMsgActivated, (mBtnFlags & kBtnFlagOn) != 0 ? 1 : 0);
    return true;
}

bool cVXWinBtn::ButtonRightClicked() {
    post_command(kBtnMsgRightClicked, 0);
    return true;
}

// Flips the on state before reporting the activation, so the target gets the toggled message first
// and the activated message carries the new state. This happens for any style, not just toggles.
void cVXWinBtn::activate_by_mouse() {
    play_sound(kBtnSndActivate);
    set_btn_flag(kBtnFlagOn, (mBtnFlags & kBtnFlagOn) == 0);
    ButtonActivated();
}

// Shared start of a left or right click. The capture taken here is what release and the press
// tracking in VXOnMouseMove test for. With the trigger-on-down flag activation happens here, and
// release then leaves it out.
void cVXWinBtn::press(bool rightButton) {
    play_sound(kBtnSndClick);
    VXSetCapture();
    hide_tip();
    set_btn_flag(kBtnFlagPressed, true);
    if ((mBtnFlags & kBtnFlagTriggerOnDown) != 0) {
        const bool rightActivates = (mBtnFlags & kBtnFlagRightActivates) != 0;
        if (!rightButton && !rightActivates) {
            activate_by_mouse();
        } else if (rightButton) {
            if (rightActivates) {
                activate_by_mouse();
            } else {
                ButtonRightClicked();
            }
        }
    }
    InvalidateSelfAndParents();
}

// Ends a click. It activates only if the button was still pressed, holds the capture and the point
// lies inside the window, so dragging off before letting go cancels the click.
bool cVXWinBtn::release(int32_t x, int32_t y, bool rightButton) {
    // Remembered first, because the flag is cleared before the tests below need it.
    const bool wasPressed = (mBtnFlags & kBtnFlagPressed) != 0;
    if (wasPressed) {
        play_sound(kBtnSndUp);
        set_btn_flag(kBtnFlagPressed, false);
    }
    if (VXAmCapturing()) {
        if ((mBtnFlags & kBtnFlagTriggerOnDown) == 0 && IsPointInWindowWindowCoordinates(x, y) &&
            wasPressed) {
            if (!rightButton) {
                activate_by_mouse();
            } else if ((mBtnFlags & kBtnFlagRightActivates) != 0) {
                activate_by_mouse();
            } else {
                ButtonRightClicked();
            }
        }
        VXReleaseCapture();
    }
    if (wasPressed) {
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinBtn::VXOnMouseDownL(int32_t, int32_t, uint32_t) {
    // A second mouse button going down during a press is ignored, so one press gives one click
    // sound and one capture.
    if ((mBtnFlags & kBtnFlagPressed) == 0) {
        press(false);
    }
    return true;
}

bool cVXWinBtn::VXOnMouseDownR(int32_t, int32_t, uint32_t) {
    if ((mBtnFlags & kBtnFlagPressed) == 0) {
        press(true);
    }
    return true;
}

bool cVXWinBtn::VXOnMouseUpL(int32_t x, int32_t y, uint32_t) {
    return release(x, y, false);
}

bool cVXWinBtn::VXOnMouseUpR(int32_t x, int32_t y, uint32_t) {
    return release(x, y, true);
}

bool cVXWinBtn::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    // With press tracking the button pops up when the pointer leaves it and goes down again on
    // return, while the capture is kept. A release outside then finds it not pressed and does not
    // activate.
    if ((mBtnFlags & kBtnFlagTrackPress) != 0 && VXAmCapturing()) {
        const bool inside = IsPointInWindowWindowCoordinates(x, y);
        const bool pressed = (mBtnFlags & kBtnFlagPressed) != 0;
        if (pressed && !inside) {
            set_btn_flag(kBtnFlagPressed, false);
        } else if (!pressed && inside) {
            set_btn_flag(kBtnFlagPressed, true);
        }
    }
    return true;
}

bool cVXWinBtn::VXOnMouseEnter(cIVXWin*) {
    if ((mBtnFlags & kBtnFlagPressed) == 0) {
        set_btn_flag(kBtnFlagHilited, true);
        show_tip();
    }
    return true;
}

bool cVXWinBtn::VXOnMouseExit(cIVXWin*) {
    set_btn_flag(kBtnFlagHilited, false);
    hide_tip();
    return true;
}

// When another window, or none, takes the capture, the click is abandoned: both states are cleared
// without activation. Nothing changes if this button is the new holder.
bool cVXWinBtn::VXOnCaptureChanged(cIVXWin*, cIVXWin* next) {
    if (next != static_cast<cIVXWin*>(this)) {
        set_btn_flag(kBtnFlagHilited | kBtnFlagPressed, false);
        hide_tip();
    }
    return true;
}

bool cVXWinBtn::VXOnKeyDown(uint32_t key, uint32_t flags) {
    if (key == kKeySpace) {
        // Holding space down sends repeated key messages; the flag lets only the first through
        // until the key comes up.
        if ((mBtnFlags & kBtnFlagSpaceDown) == 0) {
            mBtnFlags |= kBtnFlagSpaceDown;
            // Replayed as a left press at 1, 1, a point inside the window as long as it is more
            // than one pixel wide and high, so that the inside test in release passes.
            cVXMessage down{kWinMsgMouseDownL, 1, 1, flags};
            SendMsg(this, down);
        }
        return true;
    }
    if (key == kKeyReturn) {
        // Return reports the activation directly: no sound, no pressed state and no flip of the on
        // state, unlike space.
        return ButtonActivated();
    }
    cVXMessage message{kWinMsgKeyDown, key, flags, 0};
    return SendMsg(GetNotificationTarget(), message);
}

bool cVXWinBtn::VXOnKeyUp(uint32_t key, uint32_t flags) {
    if (key == kKeySpace) {
        mBtnFlags &= ~kBtnFlagSpaceDown;
        cVXMessage up{kWinMsgMouseUpL, 1, 1, flags};
        return SendMsg(this, up);
    }
    cVXMessage message{kWinMsgKeyUp, key, flags, 0};
    return SendMsg(GetNotificationTarget(), message);
}

// ---------------------------------------------------------------------------------------------- tips

bool cVXWinBtn::SetTipText(const cIVXString& text) {
    if (text.Strlen() == 0) {
        mBtnFlags &= ~kBtnFlagTips;
        return ClearTipText();
    }
    mTipText.Copy(text);
    mBtnFlags |= kBtnFlagTips;
    return true;
}

bool cVXWinBtn::GetTipText(cIVXString& text) {
    text.Copy(mTipText);
    return true;
}

bool cVXWinBtn::ClearTipText() {
    hide_tip();
    mTipText.FromChar("");
    return true;
}

// The value is merged as it stands into the tip flags in show_tip, where bits 0 and 1 mean no
// delay and no timeout. A placement type using those bits would switch these on too.
bool cVXWinBtn::SetTipPlacementType(int32_t type) {
    mTipPlacementType = type;
    return true;
}

bool cVXWinBtn::GetTipPlacementType(int32_t& type) {
    type = mTipPlacementType;
    return true;
}

// Used only with point placement, as a position relative to the window. Values are cut to 16 bits.
bool cVXWinBtn::SetTipPlacementOffsets(int32_t x, int32_t y) {
    mTipOffsetX = int16_t(x);
    mTipOffsetY = int16_t(y);
    return true;
}

bool cVXWinBtn::GetTipPlacementOffsets(int32_t& x, int32_t& y) {
    x = mTipOffsetX;
    y = mTipOffsetY;
    return true;
}

// Index 0 is the text, 1 the background and 2 the outline. Packed with red highest: 255, 128, 0
// becomes 0xFF8000.
bool cVXWinBtn::SetTipColor(uint32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index >= 3) {
        return false;
    }
    mTipColors[index] = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    return true;
}

bool cVXWinBtn::GetTipColor(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    if (index >= 3) {
        return false;
    }
    red = uint8_t(mTipColors[index] >> 16);
    green = uint8_t(mTipColors[index] >> 8);
    blue = uint8_t(mTipColors[index]);
    return true;
}

// Asks the tip system, through the message server, to start a tip for this button. Nothing is sent
// when tips are off, the text is empty or there is no server.
void cVXWinBtn::show_tip() {
    if ((mBtnFlags & kBtnFlagTips) == 0 || mTipText.Strlen() == 0) {
        return;
    }
    cIVXMessageServer* server = KJ::MS();
    if (server == nullptr) {
        return;
    }
    tVXTipInfo info;
    info.leading = 1;
    info.flags = ((mBtnFlags & kBtnFlagTipNoDelay) != 0 ? 1u : 0u) |
                 ((mBtnFlags & kBtnFlagTipNoTimeout) != 0 ? 2u : 0u) | uint32_t(mTipPlacementType);
    info.text = &mTipText;
    if ((info.flags & kTipFlagPointPlacement) != 0) {
        int32_t x = mTipOffsetX;
        int32_t y = mTipOffsetY;
        WindowToScreenCoordinates(x, y);
        // A point is passed as a rectangle with no width or height, so both placements use the
        // same four anchor fields.
        info.anchorLeft = info.anchorRight = x;
        info.anchorTop = info.anchorBottom = y;
    } else {
        const cKJRect area = GetAreaAbsolute();
        info.anchorLeft = area.left;
        info.anchorTop = area.top;
        info.anchorRight = area.right;
        info.anchorBottom = area.bottom;
    }
    info.textColor = mTipColors[0];
    info.backgroundColor = mTipColors[1];
    info.outlineColor = mTipColors[2];
    info.tipId = 0;
    cVXMessage message{kMsgTipStart, reinterpret_cast<uintptr_t>(&info), 0, 0};
    // The message carries the address of a local structure, so it must be sent and not posted. The
    // receiver writes the tip id into it, which is read back straight after for hide_tip.
    server->MessageSend(message);
    mTipId = info.tipId;
}

// Sent whether or not a tip is showing, with the id from the last show_tip.
void cVXWinBtn::hide_tip() {
    if (cIVXMessageServer* server = KJ::MS()) {
        cVXMessage message{kMsgTipStopAny, mTipId, 0, 0};
        server->MessageSend(message);
    }
}

// ---------------------------------------------------------------------------------------------- sound

bool cVXWinBtn::SetSoundID(uint32_t which, uint32_t soundId) {
    if (which >= kBtnSndCount) {
        return false;
    }
    mSounds[which] = soundId;
    return true;
}

uint32_t cVXWinBtn::GetSoundID(uint32_t which) {
    return which < kBtnSndCount ? mSounds[which] : 0;
}

void cVXWinBtn::play_sound(uint32_t which) {
    KJ::PlayControlSound(cIVXSoundService::kCategoryButton, GetSoundID(which));
}

// ---------------------------------------------------------------------------------------------- flash

bool cVXWinBtn::Flash(uint32_t count, uint32_t milliseconds) {
    mFlashTimer.Stop();
    mFlashCount = int32_t(count);
    on_layout(GetW(), GetH());
    mFlashTimer.SetCallbackFunction(&cVXWinBtn::flash_callback, static_cast<void*>(this));
    mFlashTimer.StartPeriodic(milliseconds);
    return true;
}

// Called by the timer. It only posts a message to the button, so the layout and the count change
// happen in DoMessage.
void cVXWinBtn::flash_callback(void* button) {
    auto* self = static_cast<cVXWinBtn*>(button);
    if (cIVXWinMgr* manager = KJ::WM()) {
        manager->PostMessageToTarget(static_cast<cIVXWin*>(self), kBtnMsgFlashTick, 0, 0, 0);
    }
}

bool cVXWinBtn::DoMessage(cVXMessage& message) {
    if (message.mType != kBtnMsgFlashTick) {
        return cVXWin::DoMessage(message);
    }
    // The layout uses the count before it is lowered. Flash(3) starts lit, stays lit on the first
    // tick, is dark on the second, lit on the third, and on the fourth goes dark at 0 and stops
    // the timer.
    on_layout(GetW(), GetH());
    if (mFlashCount == 0) {
        // Stopping only after the layout for 0 means a finite flash ends on the unlit frame.
        mFlashTimer.Stop();
    } else if (mFlashCount == -1) {
        mFlashCount = -2;
    } else if (mFlashCount == -2) {
        mFlashCount = -1;
    } else {
        --mFlashCount;
    }
    return true;
}
