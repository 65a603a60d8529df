#include "ui/core/library/VXWinIMEComposition.h"

#include <algorithm>
#include <vector>

#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/VXWinMgr.h"
#include "text/KJTextEncoding.h"

namespace {

// The corner of a focus window that is no text edit, and of the main window without a focus window.
constexpr int32_t kPlainCorner = 2;
// A UTF-8 sequence of this length is a character outside the Basic Multilingual Plane: two UTF-16 units.
constexpr uint32_t kSurrogatePairBytes = 4;

// The UTF-16 code units of the UTF-8 character of `bytes` bytes.
uint32_t CodeUnitsOf(uint32_t bytes) {
    return bytes >= kSurrogatePairBytes ? 2 : 1;
}

// GetCharLength of the framework's encoding (UTF-8) at `text` with `left` > 0 bytes left, without the
// encoding look-up of each call: the walks below ask it once per character of every update. A lead byte
// followed by a trail byte gives its sequence's length (capped at what is left), anything else one byte.
uint32_t CharLengthUTF8(const char* text, uint32_t left) {
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0xC0 || lead > 0xFD || left < 2 || (static_cast<uint8_t>(text[1]) & 0xC0) != 0x80) {
        return 1;
    }
    const uint32_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
    return std::min(length, left);
}

// Room for the UTF-8 form of a composition of this many UTF-16 units without an allocation: the input
// method's strings are short.
constexpr uint32_t kShortComposition = 64;
// UTF-8 bytes per UTF-16 unit at most (a surrogate pair takes 4 bytes for 2 units).
constexpr uint32_t kBytesPerUnit = 3;

} // namespace

bool cVXWinIMEComposition::SetCompositionString(const cVXIMECompositionStringData* record) {
    if (record == nullptr) {
        return true;
    }
    if (record->mText != nullptr) {
        // Converted into a buffer on the stack for the short strings an input method composes.
        char shortText[kShortComposition * kBytesPerUnit];
        std::vector<char> longText;
        char* bytes = shortText;
        uint32_t capacity = sizeof(shortText);
        if (record->mLength > kShortComposition) {
            longText.resize(size_t(record->mLength) * kBytesPerUnit);
            bytes = longText.data();
            capacity = uint32_t(longText.size());
        }
        ConvertStringEncoding(record->mText, record->mLength, kEncodingUTF16, bytes, capacity, kEncodingUTF8);
        cIVXFont* font = cVXWinTextEdit::GetFont();
        const int32_t width = font != nullptr ? font->GetStringWidth(bytes, capacity) : 0;
        SetW(width + 2 * int32_t(cVXWinTextEdit::GetTextGutterX()) + 4);
        cVXWinTextEdit::SetText(bytes, capacity, false);
    }
    if (record->mAttributes != nullptr) {
        mAttributes.assign(record->mAttributes, record->mAttributes + record->mLength);
        for (uint8_t& attribute : mAttributes) {
            if (attribute > kIMEAttrInputError) {
                attribute = kIMEAttrNone;
            }
        }
    }
    return SetCompositionCaretPosition(record);
}

bool cVXWinIMEComposition::SetCompositionCaretPosition(const cVXIMECompositionStringData* record) {
    if (record == nullptr) {
        return true;
    }
    // The caret counts UTF-16 code units; the text is UTF-8. The walk ends at the text's end, and a caret
    // inside a surrogate pair lands after the whole character.
    const char* text = cVXWinTextEdit::GetText();
    const uint32_t length = cVXWinTextEdit::GetTextLength();
    uint32_t index = 0;
    for (uint32_t units = 0; units < record->mCaret && index < length;) {
        const uint32_t bytes = CharLengthUTF8(text + index, length - index);
        index += bytes;
        units += CodeUnitsOf(bytes);
    }
    return cVXWinTextEdit::SetInsertionIndex(std::min(index, length));
}

bool cVXWinIMEComposition::SetWindowPosition() {
    int32_t x = kPlainCorner;
    int32_t y = kPlainCorner;
    if (cIVXWin* focus = mLink.FocusWindow()) {
        if (mFocusTextEdit != nullptr) {
            if (cIVXFont* font = mFocusTextEdit->GetFont()) {
                cVXWinTextEdit::SetFont(font);
            }
            uint32_t line = 0;
            uint32_t column = 0;
            mFocusTextEdit->GetInsertionLineAndColumn(line, column);
            mFocusTextEdit->GetPositionFromLineAndColumn(line, column, x, y);
            x = std::min(x, focus->GetW());
            y = std::min(y, focus->GetH());
        }
        focus->WindowToWindowCoordinates(GetParentWin(), x, y);
    }
    VXWinMoveTo(x, y);
    cVXWinTextEdit::ResizeWindowForExactLineHeights();
    if (mLanguage != kIMELanguageKorean) {
        SetH(GetH() + 2);
    }
    return true;
}

bool cVXWinIMEComposition::SetWindowColors() {
    const uint32_t black = MakeFillColor(0, 0, 0);
    const uint32_t white = MakeFillColor(255, 255, 255);
    const uint32_t colors[] = {
        black, white, black, white, black, white, MakeFillColor(255, 0, 0), MakeFillColor(128, 128, 128)};
    for (int32_t index = 0; index < int32_t(std::size(colors)); ++index) {
        SetCompositionFontColor(index, colors[index]);
    }
    mAttributeColors[kIMEAttrNone] = white;
    mAttributeColors[kIMEAttrInput] = black;
    mAttributeColors[kIMEAttrTargetConverted] = black;
    mAttributeColors[kIMEAttrInputError] = MakeFillColor(192, 0, 0);
    uint32_t fill = white;
    if (mFocusTextEdit != nullptr) {
        uint32_t color = 0;
        if (mFocusTextEdit->GetFontColor(kColorText, color)) {
            cVXWinTextEdit::SetFontColor(kColorText, color);
            mAttributeColors[kIMEAttrInput] = color;
            mAttributeColors[kIMEAttrTargetConverted] = color;
        }
        if (mFocusTextEdit->GetFontColor(kColorTextBackground, color)) {
            cVXWinTextEdit::SetFontColor(kColorTextBackground, color);
            mAttributeColors[kIMEAttrNone] = color;
        }
        for (int32_t index = kColorTextDisabled; index <= kColorTextHighlightedBackground; ++index) {
            if (mFocusTextEdit->GetFontColor(ColorIndex(index), color)) {
                cVXWinTextEdit::SetFontColor(ColorIndex(index), color);
            }
        }
        fill = mLink.FocusWindow()->GetFillColor();
    }
    if (mLanguage == kIMELanguageKorean) {
        // Korean input shows the composed syllable highlighted instead of marking it.
        uint32_t color = 0;
        if (cVXWinTextEdit::GetFontColor(kColorTextHighlighted, color)) {
            cVXWinTextEdit::SetFontColor(kColorText, color);
        }
        if (cVXWinTextEdit::GetHighlightFillColor(color)) {
            cVXWinTextEdit::SetFontColor(kColorTextBackground, color);
            fill = color;
        }
    }
    cVXWinTextEdit::SetFillColor(fill);
    return true;
}

bool cVXWinIMEComposition::VXPaint() {
    cVXWinTextEdit::VXPaint();
    cIVXFont* font = cVXWinTextEdit::GetFont();
    cIVXDrawContext* context = GetDrawContext();
    if (mLanguage == kIMELanguageKorean || font == nullptr || context == nullptr) {
        return true;
    }
    const uint32_t height = uint32_t(font->CharHeight(nullptr, 0));
    const uint32_t offset = uint32_t(font->GetSizeAboveBaseline()) + height / 5;
    const cKJRect& area = GetAreaToDrawTo();
    const uint32_t lowest = uint32_t(area.bottom - 1);
    const char* text = cVXWinTextEdit::GetText();
    const uint32_t length = cVXWinTextEdit::GetTextLength();
    // One attribute per UTF-16 code unit: a character outside the Basic Multilingual Plane takes two, so
    // the marks after it stay under their characters.
    uint32_t unit = 0;
    for (uint32_t index = 0; index < length && unit < mAttributes.size();) {
        const uint32_t bytes = CharLengthUTF8(text + index, length - index);
        const uint8_t attribute = mAttributes[unit];
        if (attribute != kIMEAttrNone) {
            uint32_t line = 0;
            uint32_t column = 0;
            int32_t x = 0;
            int32_t y = 0;
            cVXWinTextEdit::GetLineAndColumnFromIndex(line, column, index);
            cVXWinTextEdit::GetPositionFromLineAndColumn(line, column, x, y);
            y += int32_t(std::min(offset, lowest));
            int32_t right = x + font->GetAdvanceWidth(text + index, bytes);
            x += area.left;
            right += area.left;
            y += area.top;
            context->SetColor(
                ConvertNativeToPackedRGB(mAttributeColors[attribute <= kIMEAttrInputError ? attribute : 0]));
            context->Line(x, y, right, y);
            if (attribute == kIMEAttrTargetConverted) {
                context->Line(x, y + 1, right, y + 1);
            }
        }
        index += bytes;
        unit += CodeUnitsOf(bytes);
    }
    return true;
}
