/*
 * Keeps the state of a one-line text entry: its settings, text, caret, selection, horizontal
 * scroll position and hit testing. The text is a byte string, and caret, selection ends and view
 * start are byte offsets into it, so code that walks it steps by GetCharLength in mCodePage.
 * SetText, InsertChar and DeleteChar change the text and then send a change message; its receiver
 * runs before the call returns and may change the text again, so the offsets are clamped after the
 * send. Init fills in font and colours still unset from the control factory, then applies the size
 * minimum that follows from them. Scrolling and hit testing both measure runs of text from the
 * view start in the current font.
 */
#include "ui/controls/VXWinLineInput.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "restypes/KJCursorManager.h"
#include "text/KJTextEncoding.h"

namespace {

// The ids under which the constructor and Init ask the control factory for the default font and
// colours.
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kFillColorID = 0xA8963FB2;
constexpr uint32_t kDisabledTextColorID = 0x08963FB9;
constexpr uint32_t kSelectedTextColorID = 0x28963FBC;
constexpr uint32_t kHighlightFillColorID = 0x88963FB4;
constexpr uint32_t kTextCursorID = 3;
// Reported by GetMinMaxInfo as the maximum size; SetArea enforces the minimum alone.
constexpr int32_t kUnboundedSize = 0x7FFFFFFF;

// Cuts a 64-bit coordinate to the int32 range. A left edge of 2147483647 plus a width of 6 gives
// 2147483653, which becomes 2147483647 instead of wrapping to a negative right edge.
int32_t saturate(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

cVXWinLineInput::cVXWinLineInput(bool editable) : mEditable(editable) {
    // Init takes the code page again; a text set before Init is cut and stepped in it too.
    mCodePage = GetCurrentFrameworkCodePage();
    // The qualified call names this class's version, since overrides of a derived class are not
    // reachable during construction. The font height is still 1 here, so 128 by 64 lies well above
    // the minimum.
    cVXWinLineInput::SetArea(0, 0, 128, 64);
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        cVXWin::SetFillColor(factory->DefaultColor(kFillColorID));
    }
}

// Drops the font and hides the window while the members still exist; an override of Shutdown in a
// derived class is not run from here.
cVXWinLineInput::~cVXWinLineInput() {
    cVXWinLineInput::Shutdown();
}

// The cast goes through cIVXWinLineInput to settle which base supplies the returned cIVXUnknown
// pointer.
cIVXUnknown* cVXWinLineInput::CreateNewObject() {
    return static_cast<cIVXWinLineInput*>(new cVXWinLineInput(true));
}

bool cVXWinLineInput::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast matters: with two base classes the interface pointer may differ from `this`. The
    // reference added here belongs to the caller. Other ids are left to cVXWin.
    if (iid == cIVXWinLineInput::kIID) {
        *out = static_cast<cIVXWinLineInput*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

// Fills in what the owner has not chosen, so settings made before Init survive it. A repeated call
// returns early and leaves the view start and code page as they are.
bool cVXWinLineInput::Init() {
    if (get_init_flag()) {
        return true;
    }
    mViewStart = 0;
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        if (mFont == nullptr) {
            SetFont(factory->SystemFont(kSystemFontID));
        }
        // Colours 1 and 2 start set (0 and white), so the factory's reach them only after ClearFontColor.
        if (mFontColors[kLineInputColorDisabled] == kUnsetColor) {
            SetFontColor(kLineInputColorDisabled, factory->DefaultColor(kDisabledTextColorID));
        }
        if (mFontColors[kLineInputColorSelected] == kUnsetColor) {
            SetFontColor(kLineInputColorSelected, factory->DefaultColor(kSelectedTextColorID));
        }
        // The constructor has already taken this colour if the factory existed then; a fill colour
        // chosen since is kept.
        if (GetFillColor() == kUnsetColor) {
            cVXWin::SetFillColor(factory->DefaultColor(kFillColorID));
        }
        if (mHighlightFillColor == kUnsetColor) {
            SetHighlightFillColor(factory->DefaultColor(kHighlightFillColorID));
        }
    }
    if (mEditable) {
        set_text_cursor();
    }
    mCodePage = GetCurrentFrameworkCodePage();
    // The minimum follows the font chosen above.
    SetSize(GetW(), GetH());
    return cVXWin::Init();
}

// Releasing the font also sets the font height back to 1, so GetMinMaxInfo gives a smaller minimum
// afterwards.
bool cVXWinLineInput::Shutdown() {
    HideWindow();
    SetFont(nullptr);
    return cVXWin::Shutdown();
}

// The minimum leaves room for the gutters, one line of the font and the outline on both sides.
// With the default gutters 2, 0, 2, 0, the flat outline (border 1) and no font (height 1) it is 2
// + 2 + 2 = 6 wide and 1 + 0 + 0 + 2 = 3 high.
bool cVXWinLineInput::GetMinMaxInfo(cKJRect& minMax) {
    const int32_t border = mOutlineType == kLineInputOutline3DEx                                          ? 2
                           : mOutlineType == kLineInputOutlineFlat || mOutlineType == kLineInputOutline3D ? 1
                                                                                                          : 0;
    minMax.left = mGutters[0] + mGutters[2] + 2 * border;
    minMax.top = mFontHeight + mGutters[1] + mGutters[3] + 2 * border;
    minMax.right = kUnboundedSize;
    minMax.bottom = kUnboundedSize;
    return true;
}

// Left and top stay put, and a size that is too small grows to the right and downwards. With a
// minimum of 6 by 3, the area 10, 10, 12, 11 becomes 10, 10, 16, 13. The sums are made in 64 bits
// because right - left can exceed 32 bits.
bool cVXWinLineInput::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    cKJRect minimum;
    GetMinMaxInfo(minimum);
    const int64_t width = std::max<int64_t>(int64_t(right) - left, minimum.left);
    const int64_t height = std::max<int64_t>(int64_t(bottom) - top, minimum.top);
    return cVXWin::SetArea(left, top, saturate(left + width), saturate(top + height));
}

uint32_t cVXWinLineInput::SetFlag(uint32_t flags, bool on) {
    // Matches the enabled flag passed alone; a combination of flags goes to cVXWin without a
    // change of cursor. Re-enabling brings the text cursor back for an editable line only.
    if (flags == kWinFlagEnabled) {
        if (!on) {
            SetCursor(nullptr, true);
        } else if (mEditable) {
            set_text_cursor();
        }
    }
    return cVXWin::SetFlag(flags, on);
}

// Without a cursor manager the current cursor stays.
void cVXWinLineInput::set_text_cursor() {
    if (cIVXCursorManager* cursors = GetCursorManager()) {
        SetCursor(cursors->GetCursor(kTextCursorID), false);
    }
}

// ---- Settings --------------------------------------------------------------------------------------------

bool cVXWinLineInput::SetFont(cIVXFont* font) {
    mFont = font;
    // The height is cached for GetMinMaxInfo, but the area is not adjusted here. A taller font
    // raises the size at the next SetArea, which is why Init sets its own size again after
    // choosing the font.
    mFontHeight = font != nullptr ? font->CharHeight(nullptr, 0) : 1;
    return true;
}

bool cVXWinLineInput::SetFontColor(tFontColorIdx index, uint32_t native) {
    if (index > kLineInputColorSelected) {
        return false;
    }
    // Repaints on a real change only. Storing kUnsetColor, as ClearFontColor does, makes
    // GetFontColor return false and lets a later Init put the factory's colour in slots 1 and 2.
    if (mFontColors[index] != native) {
        mFontColors[index] = native;
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinLineInput::GetFontColor(tFontColorIdx index, uint32_t& native) const {
    if (index > kLineInputColorSelected || mFontColors[index] == kUnsetColor) {
        return false;
    }
    native = mFontColors[index];
    return true;
}

bool cVXWinLineInput::SetFilled(bool filled) {
    mFilled = filled;
    InvalidateSelfAndParents();
    return true;
}

// The type also sets the border GetMinMaxInfo counts, so the new minimum applies from the next
// SetArea.
bool cVXWinLineInput::SetOutlineType(tOutlineType type) {
    mOutlineType = type;
    return true;
}

bool cVXWinLineInput::GetOutlineType(tOutlineType& type) const {
    type = mOutlineType;
    return true;
}

bool cVXWinLineInput::SetOutlineColor(tOutlineColorIdx index, uint32_t native) {
    if (index > kLineInputOutlineColorBottomRightInside) {
        return false;
    }
    // Outline colours are kept packed and turned back to native on reading, so the comparison is
    // between packed values.
    const uint32_t packed = ConvertNativeToPackedRGB(native);
    if (mOutlineColors[index] != packed) {
        mOutlineColors[index] = packed;
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinLineInput::GetOutlineColor(tOutlineColorIdx index, uint32_t& native) const {
    if (index > kLineInputOutlineColorBottomRightInside) {
        return false;
    }
    // The conversion reads the draw buffer's format and changes nothing of the window.
    native = const_cast<cVXWinLineInput*>(this)->ConvertPackedRGBToNative(mOutlineColors[index]);
    return true;
}

bool cVXWinLineInput::SetOutline(bool on) {
    return SetOutlineType(on ? kLineInputOutlineFlat : kLineInputOutlineNone);
}

bool cVXWinLineInput::SetHighlightFillColor(uint32_t native) {
    // Held in packed form like the outline colours, unlike the font colours, which are stored as
    // given.
    mHighlightFillColor = ConvertNativeToPackedRGB(native);
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinLineInput::GetHighlightFillColor(uint32_t& native) const {
    native = const_cast<cVXWinLineInput*>(this)->ConvertPackedRGBToNative(mHighlightFillColor);
    return true;
}

bool cVXWinLineInput::SetHighlightFillAlpha(float alpha) {
    // A NaN fails both comparisons of clamp; it is stored as 0.
    mHighlightFillAlpha = alpha >= 0.0f ? std::min(alpha, 1.0f) : 0.0f;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinLineInput::GetHighlightFillAlpha(float& alpha) const {
    alpha = mHighlightFillAlpha;
    return true;
}

// Text, caret and selection are kept; the cursor shape follows the new state.
bool cVXWinLineInput::SetEditable(bool editable) {
    mEditable = editable;
    if (editable) {
        set_text_cursor();
    } else {
        SetCursor(nullptr, true);
    }
    return true;
}

// The limit counts bytes, not characters. SetText and InsertChar apply it to later changes.
bool cVXWinLineInput::SetCharacterLimit(uint32_t limit) {
    mCharacterLimit = limit;
    return true;
}

bool cVXWinLineInput::GetCharacterLimit(uint32_t& limit) const {
    limit = mCharacterLimit;
    return true;
}

// The gutters narrow the width UpdateViewLocation scrolls within, and the left one is the origin
// for hit testing. They enter the minimum size too, which is applied at the next SetArea.
bool cVXWinLineInput::SetGutters(int8_t left, int8_t top, int8_t right, int8_t bottom) {
    mGutters[0] = left;
    mGutters[1] = top;
    mGutters[2] = right;
    mGutters[3] = bottom;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinLineInput::GetGutters(int8_t& left, int8_t& top, int8_t& right, int8_t& bottom) const {
    left = mGutters[0];
    top = mGutters[1];
    right = mGutters[2];
    bottom = mGutters[3];
    return true;
}

bool cVXWinLineInput::SetSoundID(int32_t index, int32_t soundId) {
    if (index < 0 || index >= kSoundCount) {
        return false;
    }
    mSoundIds[index] = uint32_t(soundId);
    return true;
}

bool cVXWinLineInput::VXPlaySound(int32_t index) {
    if (index < 0 || index >= kSoundCount) {
        return false;
    }
    return KJ::PlayControlSound(cIVXSoundService::kCategoryText, mSoundIds[index]);
}

// ---- Text, caret and selection ---------------------------------------------------------------------------

uint32_t cVXWinLineInput::GetText(cIVXString& text) const {
    text.Copy(mText);
    return length();
}

bool cVXWinLineInput::SetText(char* text) {
    if (text == nullptr) {
        // The cast picks the string-pointer overload, which empties the text; a bare nullptr would
        // fit more than one overload.
        return SetText(static_cast<const cIVXString*>(nullptr));
    }
    const cKJString copy(text, uint32_t(std::strlen(text)));
    return SetText(&copy);
}

bool cVXWinLineInput::SetText(const cIVXString* text) {
    if (text == &mText) {
        // The line input's own text handed back: copied first, since the text is rebuilt from it.
        const cKJString copy(mText);
        return SetText(&copy);
    }
    if (text == nullptr) {
        mText.FromChar("", 0);
    } else {
        // The cut keeps whole characters: a character the limit would split goes whole.
        const uint32_t size = text->Strlen();
        uint32_t kept = size;
        if (size > mCharacterLimit) {
            kept = 0;
            while (kept < size) {
                const uint32_t step =
                    std::max(1u, GetCharLength(text->Data() + kept, size - kept, mCodePage));
                // With a limit of 5 and two-byte characters, kept goes 2, 4, and then 4 + 2 = 6
                // exceeds 5, so 4 bytes stay. The step of at least 1 keeps the loop moving, and
                // the 64-bit sum cannot wrap.
                if (uint64_t(kept) + step > mCharacterLimit) {
                    break;
                }
                kept += step;
            }
        }
        mText.FromChar(text->Data(), kept);
    }
    // The offsets are reset before the notification so that its receiver sees them within the new text.
    mCaret = mSelectionAnchor = mSelectionEnd = mViewStart = 0;
    // The guard stops endless recursion when the receiver answers a change by setting the text
    // again: the nested SetText still replaces the text and resets the offsets, but sends nothing.
    // InsertChar and DeleteChar do not look at the guard.
    if (!mChangedGuard) {
        mChangedGuard = true;
        send_line_input_changed_msg();
        mChangedGuard = false;
    }
    InvalidateSelfAndParents();
    return true;
}

// The offset is bounded by the text's length but not moved to a character start.
bool cVXWinLineInput::SetCursorLoc(uint32_t offset) {
    collapse_at(std::min(offset, length()));
    return true;
}

bool cVXWinLineInput::GetCursorLoc(uint32_t& offset) const {
    offset = mCaret;
    return true;
}

bool cVXWinLineInput::SetSelection(uint32_t start, uint32_t count) {
    const uint32_t size = length();
    // A start at or past the end moves to the last byte, not to the end. In a text of 5 bytes,
    // start 9 and count 3 become start 4 and count 1, so the last byte is selected. An empty text
    // gives 0 and 0.
    if (start >= size) {
        start = size == 0 ? 0 : size - 1;
    }
    // In 64 bits: a count near 2^32 must not wrap past the text's end.
    if (uint64_t(start) + count > size) {
        count = size - start;
    }
    mSelectionAnchor = start;
    mSelectionEnd = mCaret = start + count;
    // Must follow the new caret, since the view scrolls to wherever mCaret stands.
    UpdateViewLocation();
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinLineInput::GetSelection(uint32_t& start, uint32_t& count) const {
    start = mSelectionAnchor;
    // Unsigned on purpose of the interface: anchor 5 and end 2 give 0xFFFFFFFD. Code that needs an
    // ordered range takes selection_low and selection_high.
    count = mSelectionEnd - mSelectionAnchor;
    return true;
}

uint32_t cVXWinLineInput::selection_low() const {
    return std::min(mSelectionAnchor, mSelectionEnd);
}

uint32_t cVXWinLineInput::selection_high() const {
    return std::max(mSelectionAnchor, mSelectionEnd);
}

void cVXWinLineInput::collapse_at(uint32_t offset) {
    mCaret = mSelectionAnchor = mSelectionEnd = offset;
}

// Bounds the offsets without aligning them to characters, so after a receiver has replaced the
// text they may stand inside one.
void cVXWinLineInput::clamp_offsets() {
    const uint32_t size = length();
    mCaret = std::min(mCaret, size);
    mSelectionAnchor = std::min(mSelectionAnchor, size);
    mSelectionEnd = std::min(mSelectionEnd, size);
    mViewStart = std::min(mViewStart, size);
}

uint32_t cVXWinLineInput::character_start(uint32_t offset) const {
    // Walked from the start: only that finds character starts in every code page.
    const uint32_t size = length();
    uint32_t start = 0;
    while (start < offset && start < size) {
        const uint32_t step = std::max(1u, GetCharLength(mText.Data() + start, size - start, mCodePage));
        // With characters of 1, 2 and 2 bytes, offset 2 lies inside the second: start reaches 1,
        // and 1 + 2 = 3 passes 2, so 1 is returned. Offset 3 returns 3.
        if (start + step > offset) {
            break;
        }
        start += step;
    }
    return start;
}

// The caller keeps start + count within the text. Without a font each width is 0, so the view does
// not scroll right, and a hit right of the left gutter yields the text's length.
int32_t cVXWinLineInput::text_width(uint32_t start, uint32_t count) {
    if (mFont == nullptr || count == 0) {
        return 0;
    }
    return mFont->GetStringWidth(mText.Data() + start, count);
}

// Caret and selection are not advanced here; that is left to the caller. A position past the end
// appends.
bool cVXWinLineInput::InsertChar(char byte, uint32_t position) {
    if (length() >= mCharacterLimit) {
        VXPlaySound(kLineInputSndLimit);
        return false;
    }
    mText.Insert(std::min(position, length()), &byte, 1);
    send_line_input_changed_msg();
    return true;
}

bool cVXWinLineInput::DeleteChar(uint32_t position, uint32_t count) {
    const uint32_t size = length();
    // Position 0 must be refused before position - 1 is formed, which would wrap. In a text of 4
    // bytes, position 3 with count 5 erases from index 2 and is cut to 2 bytes.
    if (position == 0 || position > size || count == 0) {
        return false;
    }
    mText.Erase(position - 1, std::min(count, size - (position - 1)));
    send_line_input_changed_msg();
    return true;
}

// The receiver may shorten the text during the send, so the clamp has to come after it. Callers
// should read the length and offsets afresh afterwards.
void cVXWinLineInput::send_line_input_changed_msg() {
    SendMsg(GetNotificationTarget(), kWinMsgCommand, kLineInputMsgChanged, GetID(), 0);
    clamp_offsets();
}

void cVXWinLineInput::send_line_input_completed_msg() {
    SendMsg(GetNotificationTarget(), kWinMsgCommand, kLineInputMsgCompleted, GetID(), 0);
    // A receiver may well clear the line on completion, which would leave the offsets past the
    // end.
    clamp_offsets();
}

// ---- Scrolling and hit testing ---------------------------------------------------------------------------

bool cVXWinLineInput::UpdateViewLocation() {
    const uint32_t size = length();
    if (size == 0) {
        mCaret = mViewStart = 0;
        return true;
    }
    // If the caret lies right of the view start, the view moves on by whole characters until the
    // text between them fits, and stays put if it fits already. With characters 10 wide, 36
    // visible and the caret at 5, the widths 50 and 40 are too wide and 30 fits, so the view
    // starts at 2. Otherwise the view starts at the caret's character, or at the last one when the
    // caret is at the end.
    if (mViewStart < mCaret) {
        const int32_t visible = GetW() - mGutters[0] - mGutters[2];
        while (mViewStart < mCaret && text_width(mViewStart, mCaret - mViewStart) > visible) {
            const uint32_t step =
                std::max(1u, GetCharLength(mText.Data() + mViewStart, size - mViewStart, mCodePage));
            // The cap keeps the view start from passing a caret that stands inside a character.
            mViewStart = std::min(mViewStart + step, mCaret);
        }
    } else {
        // The first byte drawn is a character's first byte.
        mViewStart = character_start(std::min(mCaret, size - 1));
    }
    return true;
}

uint32_t cVXWinLineInput::FindTextIndexFromCursorLocation(int32_t x) {
    // Taken in 64 bits so that an extreme x cannot overflow when the gutter is subtracted.
    const int64_t r = int64_t(x) - mGutters[0];
    if (r <= 0) {
        return mViewStart;
    }
    const uint32_t size = length();
    const uint32_t shown = size > mViewStart ? size - mViewStart : 0;
    uint32_t p = 0;
    int64_t before = 0;
    // Measures ever longer runs from the view start until one reaches past r. With characters 10
    // wide and a left gutter of 2, x = 17 gives r = 15, halfway between 10 and 20, and picks the
    // boundary after the first character; x = 18 picks the one after the second.
    while (p < shown) {
        const uint32_t step =
            std::max(1u, GetCharLength(mText.Data() + mViewStart + p, shown - p, mCodePage));
        p += step;
        const int64_t w = text_width(mViewStart, p);
        if (r < w) {
            // The nearer boundary; a tie goes to the left one.
            return w - r >= r - before ? mViewStart + p - step : mViewStart + p;
        }
        before = w;
    }
    return size;
}
