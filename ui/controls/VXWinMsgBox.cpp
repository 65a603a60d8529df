/*
 * Shows a modal message with an optional title and a row of one to three buttons, and ends with
 * the chosen button's ID as its result. CreateDlg only stores the texts and the style; Init later
 * reads them, makes the controls, measures them and centres the box in the main window, so texts,
 * style and title colour must be set before it. Button presses and keys meet in VXOnCommand, which
 * ends the dialog. The mouse handlers drag the box by a stored offset, and Shutdown lets go of the
 * controls before the base class shuts down.
 */
#include "ui/controls/VXWinMsgBox.h"

#include <algorithm>
#include <vector>

#include "draw/KJDrawHelpers.h"
#include "draw/VXDrawContext.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinText.h"

namespace {

constexpr uint32_t kKeyReturn = 0x0D;
constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kKeyF4 = 0x73;
constexpr uint32_t kModifierAlt = 0x4;
constexpr uint32_t kMessageAlignmentCentre = 4;
constexpr uint32_t kLightOutline = 0xFFFFFFFF;
constexpr uint32_t kDarkOutline = 0xFF808080;
constexpr uint8_t kBoxRed = 0x7C;
constexpr uint8_t kBoxGreen = 0x90;
constexpr uint8_t kBoxBlue = 0xFF;

// The caption is used only when the control factory has no default text for the id.
struct ButtonKind {
    uint32_t id;
    const char* caption;
    uint8_t red, green, blue;
};

constexpr ButtonKind kButtonKinds[] = {
    {cVXWinMsgBox::kMsgBoxAbort, "Abort", 0xC0, 0, 0},
    {cVXWinMsgBox::kMsgBoxCancel, "Cancel", 0xC0, 0, 0},
    {cVXWinMsgBox::kMsgBoxIgnore, "Ignore", 0xC0, 0xC0, 0},
    {cVXWinMsgBox::kMsgBoxNo, "No", 0xC0, 0, 0},
    {cVXWinMsgBox::kMsgBoxOK, "OK", 0, 0xC0, 0},
    {cVXWinMsgBox::kMsgBoxRetry, "Retry", 0, 0xC0, 0},
    {cVXWinMsgBox::kMsgBoxYes, "Yes", 0, 0xC0, 0},
};

struct ButtonSet {
    // The order matters: Init places the buttons from left to right, makes the first the default
    // for Return and the last the one for Escape. A single button is both.
    std::vector<uint32_t> ids;
    // The width of the row that the buttons are centred for.
    int32_t rowWidth;
};

// Indexed by the style's low 16 bits.
const ButtonSet kButtonSets[] = {
    {{cVXWinMsgBox::kMsgBoxOK}, 100},
    {{cVXWinMsgBox::kMsgBoxOK, cVXWinMsgBox::kMsgBoxCancel}, 208},
    {{cVXWinMsgBox::kMsgBoxRetry, cVXWinMsgBox::kMsgBoxCancel}, 208},
    {{cVXWinMsgBox::kMsgBoxYes, cVXWinMsgBox::kMsgBoxNo}, 208},
    {{cVXWinMsgBox::kMsgBoxYes, cVXWinMsgBox::kMsgBoxNo, cVXWinMsgBox::kMsgBoxCancel}, 316},
    {{cVXWinMsgBox::kMsgBoxAbort, cVXWinMsgBox::kMsgBoxRetry, cVXWinMsgBox::kMsgBoxIgnore}, 316},
};

// An unknown id gives null, which create_and_add_button treats as a failure.
const ButtonKind* kind_of(uint32_t id) {
    for (const ButtonKind& kind : kButtonKinds) {
        if (kind.id == id) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace

// Until another colour is set, the title has the same fill as the box.
cVXWinMsgBox::cVXWinMsgBox() : mTitleFillColor(MakeFillColor(kBoxRed, kBoxGreen, kBoxBlue)) {}

cVXWinMsgBox::~cVXWinMsgBox() {
    DestroyDlg();
}

bool cVXWinMsgBox::CreateForWindowManager(cIVXWinMsgBox** out) {
    if (out == nullptr) {
        return false;
    }
    auto* box = new cVXWinMsgBox();
    *out = box;
    // The caller receives a reference of its own and has to release it.
    box->AddRef();
    return true;
}

bool cVXWinMsgBox::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXWinMsgBox::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIVXWinMsgBox*>(this);
        AddRef();
        return true;
    }
    return cVXWinDlg::QueryInterface(iid, out);
}

// Only clears the pointers; it does not remove the windows from the box.
void cVXWinMsgBox::forget_controls() {
    mDefaultButton = nullptr;
    mCancelButton = nullptr;
    mTitleText = nullptr;
    mMessageText = nullptr;
}

bool cVXWinMsgBox::CreateDlg(const cIVXString& message, const cIVXString& title, uint32_t buttons) {
    mMessage.Copy(message);
    SetCaption(title);
    // The style is stored unchecked; Init refuses it if it names no button set.
    mStyle = buttons;
    // Called before Init, so nothing is held yet; anything that is goes rather than leaks.
    forget_controls();
    return true;
}

// The form without a title leaves the caption alone, and Init makes a title label only for a
// caption that is not empty.
bool cVXWinMsgBox::CreateDlg(const cIVXString& message, uint32_t buttons) {
    mMessage.Copy(message);
    mStyle = buttons;
    mTitleFillColor = 0;
    forget_controls();
    return true;
}

// Takes a colour that is already in native form, while the overload below converts its components
// first.
bool cVXWinMsgBox::SetTitleFillColor(uint32_t native) {
    mTitleFillColor = native;
    return true;
}

bool cVXWinMsgBox::SetTitleFillColor(uint8_t red, uint8_t green, uint8_t blue) {
    mTitleFillColor = MakeFillColor(red, green, blue);
    return true;
}

// A child that cannot be added is destroyed here, so after false the caller must not use it again.
bool cVXWinMsgBox::add_or_destroy(cIVXWin* child) {
    if (ChildAdd(child)) {
        return true;
    }
    if (mWindowManager != nullptr) {
        mWindowManager->DestroyWindow(child);
    }
    return false;
}

cKJAutoRefCount<cIVXWinText> cVXWinMsgBox::make_label(const cIVXString& text) {
    cKJAutoRefCount<cIVXWinText> label;
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        *label.AsPPTypeParam() = factory->CreateLabel(0, text);
    }
    // Without a factory, or if it returns nothing, a plain text control is made directly, so Init
    // can use the result without a null check.
    if (label == nullptr) {
        label = new cVXWinText(mWindowManager, mKeyboard);
        label->SetCaption(text);
    }
    return label;
}

cKJAutoRefCount<cIVXWinBtn> cVXWinMsgBox::create_and_add_button(uint32_t id) {
    cIVXWinCtrlMgr* factory = KJ::WCM();
    const cIVXString* defaultText = factory != nullptr ? factory->DefaultText(id) : nullptr;
    cKJAutoRefCount<cIVXWinBtn> button;
    if (factory != nullptr) {
        *button.AsPPTypeParam() = factory->CreateButton(id, cKJString(), nullptr, nullptr, 0);
    }
    if (button == nullptr) {
        button = new cVXWinBtn();
        button->SetStyle(cIVXWinBtn::kBtnStyleStandard, nullptr, nullptr);
        button->SetID(id);
    }
    const ButtonKind* kind = kind_of(id);
    if (kind == nullptr) {
        // The button exists by now but belongs to no parent, so it has to be destroyed here.
        if (mWindowManager != nullptr) {
            mWindowManager->DestroyWindow(button->AsIVXWin());
        }
        return nullptr;
    }
    if (defaultText != nullptr) {
        button->SetCaption(*defaultText);
    } else {
        button->SetCaption(cKJString(kind->caption));
    }
    button->AsIVXWin()->SetFillColor(MakeFillColor(kind->red, kind->green, kind->blue));
    // Fitting to the caption gives the height. Automatic sizing is then switched off before the
    // common width is set, so that buttons with short and long captions come out equally wide.
    button->FitSizeToContent();
    button->SetBtnFlag(cIVXWinBtn::kBtnFlagAutoSize, false);
    button->AsIVXWin()->SetW(int32_t(kButtonWidth));
    if (!add_or_destroy(button->AsIVXWin())) {
        return nullptr;
    }
    return button;
}

bool cVXWinMsgBox::Init() {
    // A second call must not make the controls again.
    if (get_init_flag()) {
        return true;
    }
    // Only the low 16 bits choose the set: a style of 0x10004 picks entry 4, Yes, No and Cancel.
    // The main window is required too, because it limits the width and the box is centred in it.
    const uint32_t set = mStyle & 0xFFFF;
    cIVXWin* main = GetMainWindow();
    if (set >= std::size(kButtonSets) || main == nullptr) {
        return false;
    }
    const ButtonSet& buttons = kButtonSets[set];
    int32_t width = std::max(buttons.rowWidth, kMinimumContentWidth);

    if (GetCaption().Strlen() != 0) {
        mTitleText = make_label(GetCaption());
        mTitleText->SetBackgroundOpaque(true);
        mTitleText->AsIVXWin()->SetFillColor(mTitleFillColor);
        // Presses on the title reach the box, which is dragged by them.
        mTitleText->SetWinTextFlag(cIVXWinText::kWinTextFlagNotify, true);
        if (!add_or_destroy(mTitleText->AsIVXWin())) {
            mTitleText = nullptr;
            return false;
        }
        mTitleText->FitWindowToText(false, false);
        // A title wider than the button row widens the whole box.
        width = std::max(width, mTitleText->AsIVXWin()->GetW() + 2 * kMargin);
    }

    mMessageText = make_label(mMessage);
    mMessageText->SetAlignment(kMessageAlignmentCentre);
    mMessageText->SetWinTextFlag(cIVXWinText::kWinTextFlagWrapped, true);
    mMessageText->SetWinTextFlag(cIVXWinText::kWinTextFlagOpaque, false);
    if (!add_or_destroy(mMessageText->AsIVXWin())) {
        mMessageText = nullptr;
        return false;
    }
    // Wider in steps until the message is more than twice as wide as tall, but never wider than the main
    // window can show: a message of thousands of lines would otherwise grow the box and its buffer without
    // bound.
    cIVXWin* message = mMessageText->AsIVXWin();
    const int32_t widest = main->GetW() - kMargin;
    message->SetW(width);
    mMessageText->FitWindowToText(false, false);
    // At width 400, a message 180 high stops the loop, since 400 is more than 360; one 220 high
    // widens it by another step. The text is wrapped anew each time, so the height has to be read
    // again.
    while (width <= 2 * message->GetH() && width + kWidthStep <= widest) {
        width += kWidthStep;
        message->SetW(width);
        mMessageText->FitWindowToText(false, false);
    }

    // y is the top of the button row: the message and, if there is one, the title, plus three
    // margins.
    int32_t y = message->GetH() + 3 * kMargin;
    if (mTitleText != nullptr) {
        y += mTitleText->AsIVXWin()->GetH();
    }
    // Centres the row: a width of 400 and a row of 208 leave 96 on each side, to which the margin
    // is added. rowWidth must agree with the button width and margin used in the loop, or the row
    // sits off centre.
    int32_t x = (width - buttons.rowWidth) / 2 + kMargin;
    cKJAutoRefCount<cIVXWinBtn> last;
    int32_t lastX = x;
    for (uint32_t id : buttons.ids) {
        last = create_and_add_button(id);
        if (last == nullptr) {
            return false;
        }
        if (mDefaultButton == nullptr) {
            mDefaultButton = last;
        }
        last->AsIVXWin()->VXWinMoveTo(x, y);
        // x moves on past the last button, so its own position is kept for working out the right
        // edge below.
        lastX = x;
        x += last->AsIVXWin()->GetW() + kMargin;
    }
    mCancelButton = last;
    y += last->AsIVXWin()->GetH();
    // Makes sure that the last button lies inside the box.
    width = std::max(width, lastX + last->AsIVXWin()->GetW());

    SetArea(0, 0, width + kMargin, y + kMargin);
    const int32_t inner = GetW() - 2 * kMargin;
    int32_t messageTop = kMargin;
    if (mTitleText != nullptr) {
        cIVXWin* title = mTitleText->AsIVXWin();
        title->SetW(inner);
        // The title is moved before its bottom edge is read for the message's position.
        title->VXWinMoveTo(kMargin, kMargin);
        messageTop = title->GetB() + kMargin;
    }
    message->SetW(inner);
    message->VXWinMoveTo(kMargin, messageTop);
    PrivateBuffer(true);
    // The box can be centred only now that SetArea has fixed its size: 424 wide in a main window
    // of 1024, it starts at 300.
    VXWinMoveTo((main->GetW() - GetW()) / 2, (main->GetH() - GetH()) / 2);

    SetFillColor(MakeFillColor(kBoxRed, kBoxGreen, kBoxBlue));
    mLightOutline = kLightOutline;
    mDarkOutline = kDarkOutline;
    SetID(kWindowID);
    return cVXWin::Init();
}

bool cVXWinMsgBox::Shutdown() {
    // The pointers go first, so none is left to a control once the base class has shut down. The
    // box is hidden before it gives up the buffer that Init asked for.
    forget_controls();
    cVXWin::SetFlag(kWinFlagVisible, false);
    PrivateBuffer(false);
    return cVXWin::Shutdown();
}

bool cVXWinMsgBox::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    context->SetColor(GetFillColorARGB());
    context->Fill(area);
    KJDraw3DRectangleOutline(context, area, mLightOutline, mDarkOutline);
    return true;
}

bool cVXWinMsgBox::VXOnKeyDown(uint32_t key, uint32_t flags) {
    // The keys stand for the box's own buttons, so that a Yes/No box answers Yes or No.
    const uint32_t accept = mDefaultButton != nullptr ? mDefaultButton->GetID() : kMsgBoxOK;
    const uint32_t cancel = mCancelButton != nullptr ? mCancelButton->GetID() : kMsgBoxCancel;
    if (key == kKeyReturn) {
        VXOnCommand(cIVXWinBtn::kBtnMsgActivated, accept);
    } else if (key == kKeyEscape || (key == kKeyF4 && (flags & kModifierAlt) != 0)) {
        VXOnCommand(cIVXWinBtn::kBtnMsgActivated, cancel);
    }
    // Every key counts as handled, also those without an effect, so none is passed on from the
    // box.
    return true;
}

bool cVXWinMsgBox::VXOnKeyUp(uint32_t, uint32_t) {
    return true;
}

bool cVXWinMsgBox::VXOnCommand(uintptr_t command, uintptr_t data) {
    if (command != cIVXWinBtn::kBtnMsgActivated) {
        return false;
    }
    // data is the ID of the pressed button, or the one VXOnKeyDown stands in for, and becomes the
    // dialog's result.
    VXEndDialog(uint32_t(data));
    return true;
}

bool cVXWinMsgBox::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    // The offset is where the box was gripped. The capture keeps the moves coming when the pointer
    // runs ahead of the box.
    set_mouse_down_offset(x, y);
    cVXWin::SetFlag(kWinFlagDragging, true);
    VXSetCapture();
    return true;
}

bool cVXWinMsgBox::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (GetFlag(kWinFlagDragging)) {
        // Gripped at 10 with the pointer now at 25, the box moves by 15, which puts the pointer
        // back at 10 inside it. The offset therefore stays the same for the whole drag.
        VXWinOffset(x - mMouseDownOffsetX, y - mMouseDownOffsetY);
    }
    return true;
}

bool cVXWinMsgBox::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    const bool dragging = GetFlag(kWinFlagDragging);
    if (dragging) {
        VXReleaseCapture();
        cVXWin::SetFlag(kWinFlagDragging, false);
    }
    // A release that ends no drag is reported as not handled.
    return dragging;
}

cIVXUnknown* VXCOM_CreatecVXWinMsgBox() {
    // No reference is added here, unlike in CreateForWindowManager. The cast settles which base
    // the returned pointer is taken from.
    return static_cast<cIVXWin*>(new cVXWinMsgBox());
}
