/*
 * Keeps a set of child buttons of which SetValue turns one on at a time, and tells the
 * notification target when the choice changes. The group stores ids rather than button pointers:
 * OptBtnAdd records an id in mButtonIds, and later calls look the child up again through
 * button_of, so an id whose button has gone is skipped. A click comes in through VXOnCommand and
 * ends in SetValue, the same path a caller uses. Buttons and caption need a font before they are
 * made, so the ensure functions run first and fetch one from the control factory, which also fills
 * colours not yet set.
 */
#include "ui/controls/VXWinOptGrp.h"

#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "text/KJString.h"

cVXWinOptGrp::cVXWinOptGrp() = default;

cVXWinOptGrp::~cVXWinOptGrp() {
    // Named with its class because a destructor does not dispatch to a derived override; this is
    // the version that runs.
    cVXWinOptGrp::Shutdown();
    mLabelFont = nullptr;
    mButtonFont = nullptr;
}

cIVXUnknown* cVXWinOptGrp::CreateNewObject() {
    return static_cast<cIVXWinOptGrp*>(new cVXWinOptGrp());
}

// The cast selects the option-group base, whose address can differ from that of the cVXWin part.
// The reference is added only on success, and other ids go to the base class.
bool cVXWinOptGrp::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXWinOptGrp::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIVXWinOptGrp*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

// A second call returns at once. The order matters: the caption takes mLabelFont, so fonts come
// first, and the layout follows the caption so that it can allow for it. The base Init runs last,
// so a failure before it leaves the window uninitialised and Init can be tried again.
bool cVXWinOptGrp::Init() {
    if (get_init_flag()) {
        return true;
    }
    if (!ensure_button_font() || !ensure_label_font()) {
        return false;
    }
    if ((mGroupFlags & kOptGrpFlagMainCaption) != 0 && !create_main_caption()) {
        return false;
    }
    if (mLayoutType == kLayoutAutomatic) {
        AutoSize();
    } else {
        on_layout(GetW(), GetH());
    }
    return cVXWin::Init();
}

bool cVXWinOptGrp::Shutdown() {
    HideWindow();
    mBackBitmap = nullptr;
    SetLabelFont(nullptr);
    // Must precede the base Shutdown: it passes the null font to the buttons, which it finds
    // through the child list.
    SetBtnFont(nullptr);
    cVXWin::Shutdown();
    // Shutting down an initialised window deletes its children, the buttons with them.
    std::erase_if(mButtonIds, [this](uint32_t id) { return button_of(id) == nullptr; });
    return true;
}

uint32_t cVXWinOptGrp::SetFlag(uint32_t flags, bool on) {
    const uint32_t result = cVXWin::SetFlag(flags, on);
    if ((flags & kWinFlagEnabled) != 0) {
        for (uint32_t id : mButtonIds) {
            // Only the enabled bit is passed on, even when the caller's mask holds other flags as
            // well.
            if (cIVXWinBtn* button = button_of(id)) {
                button->AsIVXWin()->SetFlag(kWinFlagEnabled, on);
            }
        }
        update_label_flags();
        update_caption_color();
    }
    return result;
}

bool cVXWinOptGrp::SetCaption(const cIVXString& caption) {
    if (cIVXWinText* text = caption_child()) {
        text->SetCaption(caption);
    }
    // Called with or without a caption child, because create_main_caption takes its text from
    // GetCaption when the child is made later.
    return cVXWin::SetCaption(caption);
}

bool cVXWinOptGrp::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinOptGrp::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}

bool cVXWinOptGrp::VXOnCommand(uintptr_t command, uintptr_t data) {
    if (command != cIVXWinBtn::kBtnMsgActivated) {
        return false;
    }
    SetValue(uint32_t(data));
    // The command counts as handled whatever SetValue returns.
    return true;
}

// ---------------------------------------------------------------------------------------------- children

cIVXWinBtn* cVXWinOptGrp::button_of(uint32_t id) {
    // Id 0 is never looked up, since 0 in mValue means that no option is chosen.
    cIVXWin* child = id != 0 ? GetChildWindowFromID(id) : nullptr;
    cKJAutoRefCount<cIVXWinBtn> button;
    if (child == nullptr || !IsWindowValid(child) ||
        !child->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
        return nullptr;
    }
    // The child list keeps the button alive.
    return button;
}

cIVXWinText* cVXWinOptGrp::caption_child() {
    cIVXWin* child = GetChildWindowFromID(kOptGrpCaptionID);
    cKJAutoRefCount<cIVXWinText> text;
    if (child == nullptr || !child->QueryInterface(cIVXWinText::kIID, text.AsPPVoidParam())) {
        return nullptr;
    }
    return text;
}

cIVXFont* cVXWinOptGrp::factory_font(std::initializer_list<uint32_t> unsetSlots) {
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        return nullptr;
    }
    cIVXFont* font = factory->SystemFont(kGroupFontID);
    if (font == nullptr) {
        font = factory->SystemFont(kSystemFontID);
    }
    if (font != nullptr) {
        const cKJColor own(ConvertNativeToPackedRGB(font->GetFontColor()));
        for (uint32_t index : unsetSlots) {
            // A colour the caller has already set is kept; only slots still at kOptGrpColorUnset
            // take the font's colour, converted from native to packed form first.
            if (mColors[index].value == kOptGrpColorUnset) {
                mColors[index] = own;
            }
        }
    }
    return font;
}

bool cVXWinOptGrp::ensure_label_font() {
    // With a font already set, the factory is not asked and the unset label colours stay unset.
    if (mLabelFont != nullptr) {
        return true;
    }
    cIVXFont* font = factory_font({kOptGrpColorLabel, kOptGrpColorLabelDisabled});
    return font != nullptr && SetLabelFont(font);
}

bool cVXWinOptGrp::ensure_button_font() {
    if (mButtonFont != nullptr) {
        return true;
    }
    cIVXFont* font = factory_font({kOptGrpColorBtn, kOptGrpColorBtnHilited, kOptGrpColorBtnDisabled});
    return font != nullptr && SetBtnFont(font);
}

bool cVXWinOptGrp::create_main_caption() {
    // An existing caption counts as success, so Init and SetOptGrpFlag can both ask for it without
    // making a second one.
    if (GetChildWindowFromID(kOptGrpCaptionID) != nullptr) {
        return true;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (!ensure_label_font() || factory == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXUnknown> made;
    if (!factory->CreateCtrl(kLabelPreset, cIVXWinText::kIID, made) || made == nullptr) {
        return false;
    }
    // The downcast is valid because CreateCtrl was asked for the cIVXWinText interface.
    auto* caption = static_cast<cIVXWinText*>(static_cast<cIVXUnknown*>(made));
    caption->AsIVXWin()->SetID(kOptGrpCaptionID);
    caption->SetCaption(GetCaption());
    caption->SetFont(mLabelFont);
    caption->SetWinTextFlag(cIVXWinText::kWinTextFlagWrapped, false);
    caption->SetBackgroundOpaque(false);
    // Fitted after the text, font and wrapping are set, since the size depends on them.
    caption->FitWindowToText(false, false);
    const bool added = ChildAdd(caption->AsIVXWin());
    update_label_flags();
    update_caption_color();
    return added;
}

bool cVXWinOptGrp::OptBtnAdd(uint32_t id, const cIVXString& caption, uint32_t, cIVXBuffer* image,
                             cKJRect* imageArea) {
    // Id 0 is refused because it stands for no choice. ChildExists looks at every child, so the
    // caption's id is refused too while the caption exists.
    if (id == 0 || ChildExists(id) || !ensure_button_font()) {
        return false;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    cKJAutoRefCount<cIVXUnknown> made;
    if (factory == nullptr || !factory->CreateCtrl(kOptionButtonPreset, cIVXWinBtn::kIID, made) ||
        made == nullptr) {
        return false;
    }
    auto* button = static_cast<cIVXWinBtn*>(static_cast<cIVXUnknown*>(made));
    if (image != nullptr) {
        button->SetStyle(cIVXWinBtn::kBtnStyleRadioCheck, image, imageArea);
    }
    button->SetID(id);
    button->SetCaption(caption);
    button->SetFont(mButtonFont);
    button->SetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption, (mGroupFlags & kOptGrpFlagItemCaption) != 0);
    if (!ChildAdd(button->AsIVXWin())) {
        return false;
    }
    // A button of the id deleted behind the group's back leaves its id; the new one takes its place.
    std::erase(mButtonIds, id);
    // A reused id goes to the end: with ids 1, 2, 3 and button 2 deleted elsewhere, adding 2 again
    // gives 1, 3, 2, which is also the order of automatic layout.
    mButtonIds.push_back(id);
    update_button_colors();
    on_layout(GetW(), GetH());
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinOptGrp::OptBtnDelete(uint32_t id) {
    cIVXWinBtn* button = button_of(id);
    if (button == nullptr) {
        return false;
    }
    ChildDelete(button->AsIVXWin());
    mButtonIds.erase(std::remove(mButtonIds.begin(), mButtonIds.end(), id), mButtonIds.end());
    // Deleting the chosen option resets the value to 0 without posting kOptGrpValueCommand.
    if (mValue == id) {
        mValue = 0;
    }
    InvalidateAllParents();
    return true;
}

bool cVXWinOptGrp::OptBtnMoveTo(uint32_t id, int32_t x, int32_t y) {
    cIVXWinBtn* button = button_of(id);
    return button != nullptr && button->AsIVXWin()->VXWinMoveTo(x, y);
}

bool cVXWinOptGrp::OptBtnSize(uint32_t id, int32_t width, int32_t height) {
    cIVXWinBtn* button = button_of(id);
    return button != nullptr && button->AsIVXWin()->SetSize(width, height);
}

bool cVXWinOptGrp::GetOptBtn(uint32_t id, cIVXWinBtn** out) {
    return GetChildAs(id, cIVXWinBtn::kIID, reinterpret_cast<void**>(out));
}

bool cVXWinOptGrp::SetValue(uint32_t id) {
    if (cIVXWinBtn* current = button_of(mValue)) {
        current->SetBtnFlag(cIVXWinBtn::kBtnFlagOn, false);
    }
    cIVXWinBtn* chosen = button_of(id);
    if (chosen == nullptr) {
        return false;
    }
    chosen->SetBtnFlag(cIVXWinBtn::kBtnFlagOn, true);
    mValue = id;
    // With 5 chosen, SetValue(7) turns button 5 off and 7 on, stores 7 and posts the group's id
    // with 7. Choosing 7 again posts once more, as equal values are not filtered out.
    PostMsg(GetNotificationTarget(), kWinMsgCommand, kOptGrpValueCommand, GetID(), id);
    return true;
}

// ---------------------------------------------------------------------------------------------- settings

bool cVXWinOptGrp::SetOptGrpFlag(int32_t mask, bool on) {
    const uint32_t bits = uint32_t(mask);
    mGroupFlags = on ? (mGroupFlags | bits) : (mGroupFlags & ~bits);
    // The whole mask is compared, so these effects run only for exactly one flag; a mask combining
    // several changes just the stored bits.
    if (bits == kOptGrpFlagMainCaption) {
        if (on) {
            create_main_caption();
        } else if (cIVXWin* caption = GetChildWindowFromID(kOptGrpCaptionID)) {
            ChildDelete(caption);
        }
    } else if (bits == kOptGrpFlagDrawFill || bits == kOptGrpFlagOutline) {
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinOptGrp::SetGutters(uint8_t x, uint8_t y) {
    mGutterX = x;
    mGutterY = y;
    // The gutters are stored before sizing and stay changed even if AutoSize returns false.
    return AutoSize();
}

bool cVXWinOptGrp::GetGutters(int32_t& x, int32_t& y) const {
    x = mGutterX;
    y = mGutterY;
    return true;
}

bool cVXWinOptGrp::SetLabelFont(cIVXFont* font) {
    if (font != mLabelFont) {
        mLabelFont = font;
    }
    // A null font only clears the member; the caption keeps the font it has.
    if ((mGroupFlags & kOptGrpFlagMainCaption) != 0 && font != nullptr) {
        if (cIVXWinText* caption = caption_child()) {
            caption->SetFontStyle(mLabelFontStyle);
            // The style's font is what the caption would fetch later; until then it shows this one.
            caption->SetFont(font);
            caption->FitWindowToText(false, false);
        }
    }
    return true;
}

bool cVXWinOptGrp::SetBtnFont(cIVXFont* font) {
    if (font != mButtonFont) {
        mButtonFont = font;
    }
    // Unlike the label font, a null font is handed on to the buttons too, which Shutdown relies on
    // to detach them.
    for (uint32_t id : mButtonIds) {
        if (cIVXWinBtn* button = button_of(id)) {
            button->SetFont(font);
        }
    }
    return true;
}

bool cVXWinOptGrp::GetLabelFontStyle(uint32_t& style) const {
    style = mLabelFontStyle;
    return true;
}

bool cVXWinOptGrp::SetLabelFontStyle(uint32_t style) {
    mLabelFontStyle = style;
    cIVXWinCtrlMgr* factory = KJ::WCM();
    // Style 0 selects the system font but is stored as 0, so GetLabelFontStyle returns 0. Without
    // a factory the label font is cleared.
    return SetLabelFont(factory != nullptr ? factory->SystemFont(style != 0 ? style : kSystemFontID)
                                           : nullptr);
}

bool cVXWinOptGrp::GetBtnFontStyle(uint32_t& style) const {
    style = mButtonFontStyle;
    return true;
}

bool cVXWinOptGrp::SetBtnFontStyle(uint32_t style) {
    mButtonFontStyle = style;
    cIVXWinCtrlMgr* factory = KJ::WCM();
    return SetBtnFont(factory != nullptr ? factory->SystemFont(style != 0 ? style : kSystemFontID) : nullptr);
}

bool cVXWinOptGrp::SetBackBMP(cIVXBuffer* image) {
    // The group holds a reference to the bitmap until it is replaced or Shutdown clears it; null
    // removes it.
    mBackBitmap = image;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinOptGrp::SetBtnCLSID(uint32_t clsid) {
    mButtonCLSID = clsid;
    return true;
}

bool cVXWinOptGrp::SetAutoFillType(int32_t type, int32_t columnHeight) {
    mLayoutType = type;
    // A column height below 1 is raised to 1, so 0 or -5 is stored as 1. Nothing is laid out here.
    mColumnHeight = std::max(columnHeight, int32_t(1));
    return true;
}

bool cVXWinOptGrp::GetAutoFillType(int32_t& type, int32_t& columnHeight) const {
    type = mLayoutType;
    columnHeight = mColumnHeight;
    return true;
}
