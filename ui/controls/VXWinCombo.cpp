#include "ui/controls/VXWinCombo.h"

#include <algorithm>
#include <cmath>

#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

constexpr uint32_t kDefaultArrowImage = 0x68963ED8;
constexpr uint32_t kFillColorID = 0xA8963FB2;
constexpr uint32_t kButtonColorID = 0x28963F93;
constexpr uint32_t kDisabledTextColorID = 0x08963FB9;
constexpr uint32_t kHilitedTextColorID = 0x28963FBC;
constexpr uint32_t kHighlightColorID = 0x88963FB4;
constexpr uint32_t kFieldOutlineColorID = 0xA8963FAD;
constexpr int32_t kFieldOutlineIndex = 8;
constexpr int32_t kDefaultButtonWidth = 16;
constexpr int32_t kMinimumHeight = 8;
constexpr int32_t kFrameCount = 4;

// The text field's colour index for each combo colour, -1 for none.
constexpr int32_t kFieldColorIndex[cVXWinCombo::kColorCount] = {0, 2, 4, 5, -1, -1};

} // namespace

cVXWinCombo::cVXWinCombo(bool editable) : cVXWin(), mEditable(editable) {
    std::fill(std::begin(mColors), std::end(mColors), kUnsetColor);
    mColors[kComboColorOutline] = 0xFF000000;
    // Without a control factory the window keeps its own fill colour.
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        cVXWin::SetFillColor(factory->DefaultColor(kFillColorID));
    }
}

cVXWinCombo::~cVXWinCombo() {
    Shutdown();
    mFont = nullptr;
    mEntries.clear();
}

cIVXUnknown* cVXWinCombo::CreateNewObject() {
    return static_cast<cIVXWin*>(new cVXWinCombo(true));
}

cIVXUnknown* VXCOM_CreatecVXWinCombo() {
    return cVXWinCombo::CreateNewObject();
}

bool cVXWinCombo::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXWinCombo::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIVXWinCombo*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinCombo::Init() {
    if (get_init_flag()) {
        return true;
    }
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        if (mButtonImage == nullptr) {
            SetComboDownArrow(factory->SystemBMP(kDefaultArrowImage), nullptr);
        }
        if (mColors[kComboColorButton] == kUnsetColor) {
            SetComboDownColor(factory->DefaultColor(kButtonColorID));
        }
        if (mFont == nullptr) {
            // Held only; the text field is given the font when it is made.
            mFont = factory->SystemFont(mFontStyle != 0 ? mFontStyle : kSystemFontID);
        }
        if (mColors[kComboColorTextDisabled] == kUnsetColor) {
            SetFontColor(kComboColorTextDisabled, factory->DefaultColor(kDisabledTextColorID));
        }
        if (mColors[kComboColorTextHilited] == kUnsetColor) {
            SetFontColor(kComboColorTextHilited, factory->DefaultColor(kHilitedTextColorID));
        }
        if (mColors[kComboColorHighlight] == kUnsetColor) {
            SetHighlightColor(factory->DefaultColor(kHighlightColorID));
        }
    }
    if (mFont == nullptr) {
        return false;
    }
    create_text_edit();
    SetFlag(kWinFlagEnabled, GetFlag(kWinFlagEnabled));
    SetSelection(mSelection, false);
    layout(GetW(), GetH());
    return cVXWin::Init();
}

bool cVXWinCombo::Shutdown() {
    HideWindow();
    mButtonImage = nullptr;
    mFont = nullptr;
    return cVXWin::Shutdown();
}

// ---- The text field
// -------------------------------------------------------------------------------------------

cIVXWinTextEdit* cVXWinCombo::get_text_edit() {
    void* out = nullptr;
    if (!GetChildAs(kComboTextFieldID, cIVXWinTextEdit::kIID, &out)) {
        return nullptr;
    }
    // The child list keeps the field alive; the query's reference is not kept.
    auto* field = static_cast<cIVXWinTextEdit*>(out);
    field->Release();
    return field;
}

cIVXWinTextEdit* cVXWinCombo::GetTextEdit() {
    if (cIVXWinTextEdit* field = get_text_edit()) {
        return field;
    }
    create_text_edit();
    return get_text_edit();
}

bool cVXWinCombo::create_text_edit() {
    if (get_text_edit() != nullptr) {
        return true;
    }
    cKJAutoRefCount<cIVXWinTextEdit> field;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(cVXWinTextEdit::kCLSID, cIVXWinTextEdit::kIID, field.AsPPVoidParam());
    }
    if (field == nullptr) {
        cKJAutoRefCount<cVXWinTextEdit> made(new cVXWinTextEdit(int32_t(cVXWinTextEdit::kDefaultStyle)));
        field = static_cast<cIVXWinTextEdit*>(made);
    }
    cIVXWin* window = field->AsIVXWin();
    window->SetID(kComboTextFieldID);
    window->VXWinMoveTo(0, 0);
    window->SetFillColor(GetFillColor());
    field->SetFlag(int32_t(cIVXWinTextEdit::kSingleLine));
    field->SetFlag(int32_t(cIVXWinTextEdit::kEditable));
    field->SetFlag(int32_t(cIVXWinTextEdit::kNotifyOnReturn));
    field->SetFont(mFont);
    field->SetTextGutterX(uint32_t(std::max<int8_t>(mTextGutterX, 0)));
    field->SetTextGutterY(uint32_t(std::max<int8_t>(mTextGutterY, 0)));
    field->SetFlag(int32_t(cIVXWinTextEdit::kOutline));
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        field->SetFontColor(cIVXWinTextEdit::ColorIndex(kFieldOutlineIndex),
                            factory->DefaultColor(kFieldOutlineColorID));
    }
    const bool added = ChildAdd(window);
    field = nullptr;
    SetEditable(mEditable);
    return added;
}

bool cVXWinCombo::SetEditable(bool editable) {
    if (cIVXWinTextEdit* field = get_text_edit()) {
        if (editable) {
            field->SetFlag(int32_t(cIVXWinTextEdit::kEditable));
        } else {
            field->ClearFlag(int32_t(cIVXWinTextEdit::kEditable));
        }
    }
    mEditable = editable;
    return true;
}

// ---- Sizes and layout
// -----------------------------------------------------------------------------------------

bool cVXWinCombo::layout(int32_t width, int32_t height) {
    if (mButtonImage == nullptr) {
        mButtonHeight = height;
    }
    mButtonX = width - mButtonWidth;
    mButtonY = (height - mButtonHeight) / 2;
    if (cIVXWinTextEdit* field = get_text_edit()) {
        field->AsIVXWin()->SetSize(mButtonX - mButtonGutter, height);
    }
    InvalidateSelf();
    return true;
}

bool cVXWinCombo::GetMinMaxInfo(cKJRect& info) {
    int32_t width = mButtonImage != nullptr ? mButtonWidth : kDefaultButtonWidth;
    int32_t height = mButtonImage != nullptr ? mButtonHeight : kMinimumHeight;
    if (get_text_edit() != nullptr) {
        width += mButtonGutter + 1;
        height = std::max(height, 1);
    }
    info = {width, height, 0x7FFFFFFF, 0x7FFFFFFF};
    return true;
}

bool cVXWinCombo::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    cKJRect limits;
    GetMinMaxInfo(limits);
    const int32_t width = std::max(right - left, limits.left);
    const int32_t height = std::max(bottom - top, limits.top);
    if (width != GetW() || height != GetH()) {
        layout(width, height);
    }
    return cVXWin::SetArea(left, top, left + width, top + height);
}

bool cVXWinCombo::SetComboDownArrow(cIVXBuffer* image, const cKJRect* strip) {
    mButtonImage = image;
    if (image != nullptr && strip != nullptr) {
        mStripLeft = strip->left;
        mStripTop = strip->top;
        mButtonWidth = strip->Width() / kFrameCount;
        mButtonHeight = strip->Height();
    } else if (image != nullptr) {
        const cKJRect whole = image->GetBufferArea();
        mStripLeft = 0;
        mStripTop = 0;
        mButtonWidth = whole.Width() / kFrameCount;
        mButtonHeight = whole.Height();
    } else {
        mStripLeft = 0;
        mStripTop = 0;
        mButtonWidth = kDefaultButtonWidth;
        mButtonHeight = GetH();
    }
    mFrameLeft = mStripLeft + (GetFlag(kWinFlagEnabled) ? mButtonWidth : 0);
    SetSize(std::max(GetW(), mButtonWidth), std::max(GetH(), mButtonHeight));
    return true;
}

bool cVXWinCombo::GetComboDownArrow(cIVXBuffer*& image, cKJRect& strip) {
    image = mButtonImage;
    strip = {mStripLeft, mStripTop, mStripLeft + kFrameCount * mButtonWidth, mStripTop + mButtonHeight};
    return image != nullptr;
}

bool cVXWinCombo::SetBtnGutter(int8_t gutter) {
    mButtonGutter = gutter;
    layout(GetW(), GetH());
    return true;
}

bool cVXWinCombo::GetBtnGutter(int8_t& gutter) {
    gutter = mButtonGutter;
    return true;
}

bool cVXWinCombo::SetTextGutters(int8_t x, int8_t y) {
    mTextGutterX = x;
    mTextGutterY = y;
    if (cIVXWinTextEdit* field = get_text_edit()) {
        field->SetTextGutterX(uint32_t(std::max<int8_t>(x, 0)));
        field->SetTextGutterY(uint32_t(std::max<int8_t>(y, 0)));
        SetSize(GetW(), GetH());
    }
    return true;
}

bool cVXWinCombo::GetTextGutters(int8_t& x, int8_t& y) {
    x = mTextGutterX;
    y = mTextGutterY;
    return true;
}

// ---- Painting and window flags ----------------------------------------------------------------------------

bool cVXWinCombo::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    const cKJRect button{area.left + mButtonX, area.top + mButtonY, area.left + mButtonX + mButtonWidth,
                         area.top + mButtonY + mButtonHeight};
    if (mButtonImage != nullptr) {
        context->Blt(mButtonImage,
                     {mFrameLeft, mStripTop, mFrameLeft + mButtonWidth, mStripTop + mButtonHeight}, button);
    } else {
        KJDrawRaisedRect(context, button, mColors[kComboColorButton], !mListOpen, true);
    }
    return true;
}

uint32_t cVXWinCombo::SetFlag(uint32_t flags, bool on) {
    if ((flags & kWinFlagEnabled) != 0 && mListOpen) {
        return 0;
    }
    const uint32_t result = cVXWin::SetFlag(flags, on);
    if (flags == kWinFlagEnabled) {
        if (cIVXWinTextEdit* field = get_text_edit()) {
            field->AsIVXWin()->SetFlag(kWinFlagEnabled, on);
        }
        mFrameLeft = on ? mStripLeft + mButtonWidth : mStripLeft;
        InvalidateSelf();
    }
    return result;
}

bool cVXWinCombo::SetFillColor(uint32_t native) {
    const bool result = cVXWin::SetFillColor(native);
    if (cIVXWinTextEdit* field = get_text_edit()) {
        field->AsIVXWin()->SetFillColor(native);
    }
    return result;
}

// ---- Combo flags, font and colours
// --------------------------------------------------------------------------

void cVXWinCombo::SetFlags(int32_t flags) {
    if (uint32_t(flags) == mComboFlags) {
        return;
    }
    if (((uint32_t(flags) ^ mComboFlags) & kComboFlagAutoWidth) != 0) {
        mWidthsStale = true;
    }
    mComboFlags = uint32_t(flags);
}

void cVXWinCombo::SetFlag(int32_t mask) {
    if ((mComboFlags & uint32_t(mask)) == 0) {
        SetFlags(int32_t(mComboFlags | uint32_t(mask)));
    }
}

void cVXWinCombo::ClearFlag(int32_t mask) {
    if ((mComboFlags & uint32_t(mask)) != 0) {
        SetFlags(int32_t(mComboFlags & ~uint32_t(mask)));
    }
}

void cVXWinCombo::SetFont(cIVXFont* font) {
    if (font != mFont) {
        mFont = font;
    }
    if (cIVXWinTextEdit* field = get_text_edit()) {
        field->SetFont(mFont);
    }
}

bool cVXWinCombo::SetFontStyle(uint32_t style) {
    mFontStyle = style;
    // Without a control factory only the id is kept.
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory != nullptr && (get_init_flag() || mFont != nullptr)) {
        SetFont(factory->SystemFont(style != 0 ? style : kSystemFontID));
    }
    return true;
}

bool cVXWinCombo::GetFontStyle(uint32_t& style) {
    if (mFontStyle == 0) {
        return false;
    }
    style = mFontStyle;
    return true;
}

bool cVXWinCombo::SetColor(tColorIndex index, cKJColor color) {
    if (index < 0 || index >= int32_t(kColorCount)) {
        return false;
    }
    if (mColors[index] == color.value) {
        return true;
    }
    mColors[index] = color.value;
    if (index == kComboColorButton) {
        InvalidateSelf();
    } else if (kFieldColorIndex[index] >= 0) {
        if (cIVXWinTextEdit* field = get_text_edit()) {
            const auto fieldIndex = cIVXWinTextEdit::ColorIndex(kFieldColorIndex[index]);
            // A cleared colour gives the field its own default back rather than the marker as a colour.
            if (color.value == kUnsetColor) {
                field->ClearFontColor(fieldIndex);
            } else {
                field->SetColor(fieldIndex, color);
            }
            InvalidateSelf();
        }
    }
    return true;
}

bool cVXWinCombo::GetColor(tColorIndex index, cKJColor& color) {
    if (index < 0 || index >= int32_t(kColorCount) || mColors[index] == kUnsetColor) {
        return false;
    }
    color = cKJColor(mColors[index]);
    return true;
}

bool cVXWinCombo::SetFontColor(tColorIndex index, uint32_t native) {
    return SetColor(index, cKJColor(ConvertNativeToPackedRGB(native)));
}

uint32_t cVXWinCombo::GetFontColor(tColorIndex index) {
    if (index < 0 || index >= int32_t(kColorCount)) {
        return 0;
    }
    return ConvertPackedRGBToNative(mColors[index]);
}

bool cVXWinCombo::GetFontColor(tColorIndex index, uint32_t& native) {
    cKJColor color;
    if (!GetColor(index, color)) {
        return false;
    }
    native = ConvertPackedRGBToNative(color.value);
    return true;
}

bool cVXWinCombo::SetHighlightFillAlpha(float alpha) {
    // Kept to [0, 1]: a larger value would wrap in the 8 bits, and NaN has no byte at all.
    const float kept = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
    const uint32_t byte = uint32_t(kept * 255.0f) & 0xFF;
    mColors[kComboColorHighlight] = (mColors[kComboColorHighlight] & 0x00FFFFFF) | (byte << 24);
    return true;
}

bool cVXWinCombo::GetHighlightFillAlpha(float& alpha) {
    alpha = float(mColors[kComboColorHighlight] >> 24) / 255.0f;
    return true;
}
