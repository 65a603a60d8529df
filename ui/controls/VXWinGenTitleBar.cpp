/*
 * Runs the strip at the top of a framed window: a flat background, a caption cut to the room it
 * has, and up to three system buttons. Init takes the font and the button bitmap from the control
 * factory and makes the buttons, which report to the bar's parent. A new size or a button shown or
 * hidden leads to place_controls, which lines the buttons up from the right and notes where the
 * caption must end. From that limit and the title font calc_display_caption makes the text that
 * VXPaint draws. Shutdown drops buttons, caption and font, so the code that uses them tests for
 * null.
 */
#include "ui/controls/VXWinGenTitleBar.h"

#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"

namespace {

// The side of the white stand-in bitmap when the factory has no button bitmap.
constexpr uint32_t kStandInSide = 64;
constexpr uint32_t kStandInWhite = 0xFFFFFFFF;
// A caption colour that stands for the font's own colour.
constexpr uint32_t kFontOwnColor = 0x08000000;

} // namespace

cVXWinGenTitleBar::cVXWinGenTitleBar() : mDisplayCaption(new cKJString()) {}

cVXWinGenTitleBar::cVXWinGenTitleBar(cIVXWinMgr* manager, cIVXKeyboard* keyboard)
    : cVXWinFlatRect(manager, keyboard), mDisplayCaption(new cKJString()) {}

cVXWinGenTitleBar::~cVXWinGenTitleBar() {
    // In a destructor the call resolves to this class's Shutdown, which returns at once when the
    // init flag is not set.
    Shutdown();
}

bool cVXWinGenTitleBar::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinGenTitleBar::kIID) {
        *out = static_cast<cIVXWinGenTitleBar*>(this);
        AddRef();
        return true;
    }
    return cVXWinFlatRect::QueryInterface(iid, out);
}

bool cVXWinGenTitleBar::Init() {
    if (get_init_flag()) {
        return true;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        return false;
    }
    cIVXFont* font = factory->SystemFont(kTitleFontID);
    // The system font steps in when there is no title font. It may be null as well; measuring and
    // painting then do without.
    SetTitleFont(font != nullptr ? font : factory->SystemFont(kSystemFontID));

    cKJAutoRefCount<cIVXBuffer> bitmap(factory->SystemBMP(kButtonBitmapID));
    if (bitmap == nullptr) {
        cIVXGraphicSystem* graphics = KJ::GS();
        // The chain stops at the first step that fails, so the fill below runs only on a buffer
        // that exists, is initialised and is locked for writing.
        if (graphics == nullptr || !graphics->CreateBuffer(bitmap.AsPPTypeParam()) || bitmap == nullptr ||
            !bitmap->Init(kStandInSide, kStandInSide, graphics->GetScreenColorType()) ||
            !bitmap->Lock(cIVXBuffer::kLockWrite)) {
            return false;
        }
        bitmap->Fill(kStandInWhite);
        bitmap->Unlock(cIVXBuffer::kLockWrite);
    }
    const int32_t rowHeight = int32_t(bitmap->Height() / 4);
    cKJRect row{0, 0, int32_t(bitmap->Width()), rowHeight};
    if (!create_button(mCloseButton, cIVXWinGen::kSysBtnClose, bitmap, row, kTitleBarCloseBtn,
                       kTitleBarCloseBtnDisabled)) {
        return false;
    }
    row.top += rowHeight;
    row.bottom += rowHeight;
    if (!create_button(mSysButton2, cIVXWinGen::kSysBtn2, bitmap, row, kTitleBarSysBtn2,
                       kTitleBarSysBtn2Disabled)) {
        return false;
    }
    row.top += rowHeight;
    row.bottom += rowHeight;
    if (!create_button(mSysButton3, cIVXWinGen::kSysBtn3, bitmap, row, kTitleBarSysBtn3,
                       kTitleBarSysBtn3Disabled)) {
        return false;
    }
    return cVXWin::Init();
}

bool cVXWinGenTitleBar::create_button(cKJAutoRefCount<cIVXWinBtn>& slot, uint32_t id, cIVXBuffer* bitmap,
                                      const cKJRect& row, uint32_t visibleFlag, uint32_t disabledFlag) {
    cIVXWinCtrlMgr* factory = KJ::WCM();
    cIVXWinBtn* made = factory != nullptr ? factory->CreateButton(cIVXWinBtn::kBtnStyleStandard, id,
                                                                  cKJString(), bitmap, &row, 0)
                                          : nullptr;
    if (made == nullptr) {
        return false;
    }
    // The factory's reference goes to the slot.
    slot = made;
    made->Release();
    if (!ChildAdd(made->AsIVXWin())) {
        slot = nullptr;
        return false;
    }
    // Activations go to the bar's parent, the framed window, whose VXOnCommand closes it. The
    // parent is read once here, so it must be set before Init.
    made->AsIVXWin()->SetNotificationTarget(GetParentWin());
    made->SetBtnFlag(int32_t(cIVXWinBtn::kBtnFlagShowCaption), false);
    // Picks up title bar flags that were set before Init, when there was no button to apply them
    // to.
    made->AsIVXWin()->SetFlag(kWinFlagVisible, GetTitleBarFlag(visibleFlag));
    made->AsIVXWin()->SetFlag(kWinFlagEnabled, !GetTitleBarFlag(disabledFlag));
    return true;
}

bool cVXWinGenTitleBar::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    mCloseButton = nullptr;
    mSysButton3 = nullptr;
    mSysButton2 = nullptr;
    mDisplayCaption = nullptr;
    HideWindow();
    mTitleFont = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinGenTitleBar::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t width = GetW();
    const int32_t height = GetH();
    cVXWin::SetArea(left, top, right, bottom);
    // Button positions are relative to the bar, so a move without a new size leaves them right.
    // The size is compared after the base call, against what was really set.
    if (GetW() != width || GetH() != height) {
        place_controls();
    }
    return true;
}

bool cVXWinGenTitleBar::SetCaption(const cIVXString& caption) {
    // The base stores the caption first, since calc_display_caption reads it back through
    // GetCaption.
    cVXWin::SetCaption(caption);
    calc_display_caption();
    return true;
}

bool cVXWinGenTitleBar::VXPaint() {
    cVXWinFlatRect::VXPaint();
    if (mTitleFont == nullptr || mDisplayCaption == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    mTitleFont->DrawTextLine(GetBufferToDrawTo(), area.left + mCaptionX, area.top + mCaptionY,
                             mDisplayCaption->Data(), mDisplayCaption->Strlen(), kFontOwnColor, kFontOwnColor,
                             nullptr, nullptr);
    return true;
}

bool cVXWinGenTitleBar::AutoSize(const cKJRect& owner) {
    if (mTitleFont == nullptr) {
        return false;
    }
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    GetMinSize(minWidth, minHeight);
    cVXWinFlatRect::AutoSize(owner);
    // The bar never stays lower than its font and close button need, whatever height the base gave
    // it.
    if (GetH() < minHeight) {
        SetH(minHeight);
    }
    // The caption may have been cut before its place was known; it must end before the buttons.
    const bool moved = mCaptionX != kCaptionX;
    mCaptionX = kCaptionX;
    // Integer division truncates toward zero, as a bar lower than the font needs.
    mCaptionY = (GetH() - mTitleFont->CharHeight(nullptr, 0)) / 2;
    if (moved) {
        calc_display_caption();
    }
    return true;
}

bool cVXWinGenTitleBar::GetDisplayCaption(cIVXString** out) {
    if (out == nullptr || mDisplayCaption == nullptr) {
        return false;
    }
    *out = mDisplayCaption;
    // The caller gets a reference to the live string, not a copy: later cuts by
    // calc_display_caption change it in place.
    mDisplayCaption->AddRef();
    return true;
}

bool cVXWinGenTitleBar::GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = top = right = bottom = 4;
    return true;
}

bool cVXWinGenTitleBar::GetTitleFont(uint32_t iid, void** out) {
    return mTitleFont != nullptr && mTitleFont->QueryInterface(iid, out);
}

cIVXWinBtn* cVXWinGenTitleBar::GetButton(uint32_t id) {
    switch (id) {
    case cIVXWinGen::kSysBtnClose:
        return mCloseButton;
    case cIVXWinGen::kSysBtn2:
        return mSysButton2;
    case cIVXWinGen::kSysBtn3:
        return mSysButton3;
    default:
        return nullptr;
    }
}

bool cVXWinGenTitleBar::SetTitleBarFlag(uint32_t flag, bool on) {
    // The flag may hold several bits. They are stored before any button is touched, so the call
    // also works while no buttons exist.
    mTitleBarFlags = on ? (mTitleBarFlags | flag) : (mTitleBarFlags & ~flag);
    struct Rule {
        uint32_t visibleFlag;
        uint32_t disabledFlag;
        cIVXWinBtn* button;
    };
    const Rule rules[] = {{kTitleBarCloseBtn, kTitleBarCloseBtnDisabled, mCloseButton},
                          {kTitleBarSysBtn2, kTitleBarSysBtn2Disabled, mSysButton2},
                          {kTitleBarSysBtn3, kTitleBarSysBtn3Disabled, mSysButton3}};
    bool visibilityChanged = false;
    for (const Rule& rule : rules) {
        if (rule.button == nullptr) {
            continue;
        }
        if ((flag & rule.visibleFlag) != 0) {
            rule.button->AsIVXWin()->SetFlag(kWinFlagVisible, on);
            visibilityChanged = true;
        }
        if ((flag & rule.disabledFlag) != 0) {
            // The flag says disabled and the window flag says enabled, hence the inversion.
            rule.button->AsIVXWin()->SetFlag(kWinFlagEnabled, !on);
        }
    }
    // A hidden button gives up its place, so the others and the end of the caption have to shift;
    // enabling or disabling moves nothing.
    if (visibilityChanged) {
        place_controls();
    }
    return true;
}

bool cVXWinGenTitleBar::SetTitleFont(cIVXFont* font) {
    if (font == mTitleFont) {
        return true;
    }
    mTitleFont = font;
    InvalidateSelfAndParents();
    return true;
}

// The height is the largest of 8, the font height plus 8 and the close button plus 2. A font 16
// high asks for 24, and a close button 26 high raises that to 28.
bool cVXWinGenTitleBar::GetMinSize(int32_t& width, int32_t& height) {
    width = kMinWidth;
    height = 8;
    if (mTitleFont != nullptr) {
        height = std::max(height, mTitleFont->CharHeight(nullptr, 0) + 8);
    }
    if (mCloseButton != nullptr) {
        height = std::max(height, mCloseButton->AsIVXWin()->GetH() + 2);
    }
    return true;
}

// Walks from the right edge to the left in the order close, second, third, skipping hidden
// buttons. With x at 196, a button 16 wide lands at 180 and the next one ends there, with no gap;
// the last x becomes the caption's limit.
void cVXWinGenTitleBar::place_controls() {
    int32_t x = GetW() - kRightMargin;
    for (cIVXWinBtn* button :
         {mCloseButton.operator->(), mSysButton2.operator->(), mSysButton3.operator->()}) {
        if (button == nullptr || !button->AsIVXWin()->IsVisible()) {
            continue;
        }
        cIVXWin* window = button->AsIVXWin();
        window->VXWinMoveTo(x - window->GetW(), (GetH() - window->GetH()) / 2);
        // Only a sortable child takes part in the reordering; the flag is put back afterwards.
        const bool sortable = window->GetFlag(kWinFlagSortable);
        window->SetFlag(kWinFlagSortable, true);
        ChildToBack(window);
        window->SetFlag(kWinFlagSortable, sortable);
        x = window->GetL();
    }
    const int32_t previous = mCaptionLimit;
    // Stored before the call below, which reads the new limit from the member.
    mCaptionLimit = x;
    if (x > 0 && x != previous) {
        calc_display_caption();
    }
}

void cVXWinGenTitleBar::calc_display_caption() {
    if (mDisplayCaption == nullptr) {
        return;
    }
    cKJString& shown = *mDisplayCaption;
    // Starts from the full caption each time, so text cut in a narrow bar comes back when the bar
    // widens.
    shown = cKJString(GetCaption());
    if (mTitleFont == nullptr) {
        shown.clear();
        return;
    }
    const uint32_t length = shown.Strlen();
    // An empty or one-character caption is shown as it is, without measuring.
    if (length <= 1) {
        return;
    }
    const int32_t available = mCaptionLimit - mCaptionX;
    if (available <= 0) {
        shown.clear();
        return;
    }
    const uint32_t fitting = mTitleFont->CalculateCharsToFitInWidth(shown.Data(), length, available, nullptr);
    if (fitting == 0) {
        shown.clear();
        return;
    }
    // The whole caption fits, so no ellipsis is added.
    if (fitting >= length) {
        return;
    }
    // The literal dots serve when there is no factory or it has no ellipsis text.
    cKJString ellipsis("...");
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        if (const cIVXString* text = factory->DefaultText(kEllipsisTextID)) {
            ellipsis = cKJString(*text);
        }
    }
    const int32_t ellipsisWidth = mTitleFont->GetStringWidth(ellipsis.Data(), ellipsis.Strlen());
    // With no room left beside the ellipsis, nothing is shown rather than the dots alone.
    if (ellipsisWidth >= available) {
        shown.clear();
        return;
    }
    // Measures again with the ellipsis taken off: with 100 available and dots 12 wide, the text
    // has to fit in 88.
    uint32_t kept =
        mTitleFont->CalculateCharsToFitInWidth(shown.Data(), length, available - ellipsisWidth, nullptr);
    kept = std::min(kept, length);
    // Drops blanks before the dots, so "Save file" cut after "Save " reads "Save...". The test on
    // kept stops the loop at an empty text, which leaves just the ellipsis.
    while (kept > 0 && (shown[kept - 1] == ' ' || shown[kept - 1] == '\t')) {
        --kept;
    }
    shown.resize(kept);
    shown += ellipsis;
}
