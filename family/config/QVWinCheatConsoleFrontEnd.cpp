// The console's windows: the frame and its two text fields, their layout, the tick's show and hide, the
// input field's filter and the frame's window procedure.

#include "family/config/QVWinCheatConsole.h"

#include <algorithm>
#include <initializer_list>

#include "draw/KJRect.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "text/KJString.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWinMessageFilter.h"

namespace {

constexpr uint32_t kFrameCLSID = 0x4386D516;
constexpr int32_t kInputHeight = 16;
constexpr uint32_t kFontSize = 11;
// Set around showing and hiding, as the window system expects of windows that change their order.
constexpr uint32_t kWinFlagOrdering = 0x800;
constexpr uint32_t kCharacterEscape = 27;
constexpr uint32_t kCharacterGrave = 96;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyDown = 0x28;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr const char* kPreferredFace = "Letter Gothic Std";
constexpr const char* kSecondFace = "Lucida Sans Typewriter Std";
// The font system's fixed-pitch face, taken when neither of the console's own faces is installed.
constexpr const char* kFallbackFace = "DejaVu Sans Mono";

// Selected text shows as the inverse of normal text: black on white becomes white on black. Both
// fields get the same four colours.
void SetConsoleColours(cIVXWinTextEdit* edit) {
    edit->SetFontColor(cIVXWinTextEdit::kColorText, kOpaqueBlack);
    edit->SetFontColor(cIVXWinTextEdit::kColorTextBackground, kOpaqueWhite);
    edit->SetFontColor(cIVXWinTextEdit::kColorTextHighlighted, kOpaqueWhite);
    edit->SetFontColor(cIVXWinTextEdit::kColorTextHighlightedBackground, kOpaqueBlack);
}

// One flag at a time: the editor's SetFlag changes nothing when any bit of its mask is set already.
void SetEditFlags(cIVXWinTextEdit* edit, std::initializer_list<uint32_t> flags, bool on) {
    for (uint32_t flag : flags) {
        if (on) {
            edit->SetFlag(int32_t(flag));
        } else {
            edit->ClearFlag(int32_t(flag));
        }
    }
}

// Compares the advance widths of a letter and a space. A proportional face normally gives them
// different widths, so equality is taken as the sign of a fixed pitch.
bool IsFixedPitch(cIVXFont* font) {
    return font->GetAdvanceWidth("b", 1) == font->GetAdvanceWidth(" ", 1);
}

} // namespace

// Hands Escape and "`" to the frame instead of the text, and lets the frame see every released key.
class cQVWinCheatConsole::cInputEditFilter : public cIVXWinMessageFilter, public cKJUnknown {
public:
    // A successful answer carries a reference the caller must release. Ids other than the filter's
    // own go to cKJUnknown, which handles the null pointer case here too, since the first test
    // lets it fall through.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIVXWinMessageFilter::kIID) {
            *out = static_cast<cIVXWinMessageFilter*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    // Forwarding to cKJUnknown gives callers one shared count, whichever base they hold the filter
    // through.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // True swallows the message, false lets the field process it. The parent is the frame, so what
    // is forwarded here ends in DoWinProcMessage. It gets a copy, so that nothing it does to the
    // message reaches the field.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override {
        cIVXWin* parent = window != nullptr ? window->GetParentWin() : nullptr;
        if (message.mType == cIVXWin::kWinMsgKeyUp) {
            if (parent != nullptr) {
                cVXMessage copy = message;
                parent->DoMessage(copy);
            }
            return false;
        }
        if (message.mType == cIVXWin::kWinMsgCharacter &&
            (message.mData1 == kCharacterEscape || message.mData1 == kCharacterGrave)) {
            if (parent != nullptr) {
                cVXMessage copy = message;
                parent->DoMessage(copy);
            }
            // Swallowed even without a parent, so neither character ends up in the typed line.
            return true;
        }
        return false;
    }
};

// Can be called again: an existing frame is simply kept. The two text fields must have been made
// by Init beforehand. Each failure leaves mFrame null, so the console goes on behaving as unbuilt
// and a later call starts afresh.
bool cQVWinCheatConsole::InitFrontEnd() {
    if (mFrame != nullptr) {
        return true;
    }
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    cIVXCOM* com = VXCOM();
    if (main == nullptr || com == nullptr || mInput == nullptr || mOutput == nullptr) {
        return false;
    }
    // Remembers who has the focus before any window is added, because building the console must
    // not take the keyboard away from it. It is given back at the end if that window is still
    // valid.
    cKJAutoRefCount<cIVXWin> focus(manager->VXGetFocus());
    cKJAutoRefCount<cIVXWinGen> frame;
    if (!com->GetClassObject(kFrameCLSID, cIVXWinGen::kIID, frame.AsPPVoidParam())) {
        return false;
    }
    // The procedure is set before the frame joins the main window, so messages may arrive while
    // mFrame is still null. The size message and LayoutFrontEnd both check for that.
    frame->SetWinProc(this);
    frame->SetWinGenFlag(cIVXWinGen::kWinGenMoveable, false);
    frame->SetWinGenFlag(cIVXWinGen::kWinGenSizeable, true);
    frame->SetWinGenFlag(cIVXWinGen::kWinGenCloseBtn, false);
    frame->SetWinGenFlag(cIVXWinGen::kWinGenCloseOnEscape, false);
    frame->SetWinGenFlag(cIVXWinGen::kWinGenNoTitleBar, true);
    cIVXWin* window = frame->AsIVXWin();
    window->VXWinMoveTo(0, 0);
    window->SetSize(main->GetW(), kExpandedHeight);
    window->SetFillColor(uint8_t(255), uint8_t(255), uint8_t(255));
    window->SetCaption(cKJString("Debug Console"));
    window->PrivateBuffer(false);
    if (!main->ChildAdd(window)) {
        // Takes the console out of the rejected frame again, as the frame holds its procedure.
        frame->SetWinProc(nullptr);
        return false;
    }
    // Kept only once the main window has accepted the frame. From here on OnTick, IsVisible and
    // the size message act on it.
    mFrame = frame;

    cIVXWin* input = mInput->AsIVXWin();
    mInput->SetMaximumTextToAllow(kMaximumInputBytes);
    input->SetH(kInputHeight);
    input->PrivateBuffer(false);
    SetEditFlags(mInput,
                 {cIVXWinTextEdit::kSingleLine, cIVXWinTextEdit::kNotifyOnReturn,
                  cIVXWinTextEdit::kNotifyOnChange, cIVXWinTextEdit::kEnableClipboard,
                  cIVXWinTextEdit::kAllowUndo},
                 true);
    SetConsoleColours(mInput);
    window->ChildAdd(input);

    cIVXWin* output = mOutput->AsIVXWin();
    output->PrivateBuffer(false);
    // The output pane is for reading only: no editing and no caret. Its clipboard flag is set
    // below, so logged text can still be copied.
    SetEditFlags(mOutput,
                 {cIVXWinTextEdit::kWrapped, cIVXWinTextEdit::kOpaque, cIVXWinTextEdit::kEditable,
                  cIVXWinTextEdit::kCaretVisible, cIVXWinTextEdit::kOutline},
                 false);
    SetEditFlags(
        mOutput,
        {cIVXWinTextEdit::kHScrollbar, cIVXWinTextEdit::kVScrollbar, cIVXWinTextEdit::kEnableClipboard},
        true);
    SetConsoleColours(mOutput);
    AcquireFont();
    window->ChildAdd(output);

    cKJAutoRefCount<cIVXWinMessageFilter> filter(new cInputEditFilter());
    input->AddMessageFilter(filter);

    // mOutputExpanded starts as true, so this first toggle turns it false: a new console opens
    // contracted, showing just the input line.
    LayoutFrontEnd(true);
    // The request is carried out here, so the next tick does not hide the console again.
    if (mHideRequested) {
        window->HideWindow();
        // If the window is still visible the request stays pending and OnTick tries again.
        mHideRequested = window->IsVisible();
    }
    if (focus != nullptr && manager->IsWindowValid(focus)) {
        manager->VXSetFocus(focus);
    }
    return mFrame != nullptr;
}

// Without a font system, or when no font is obtained, the fields keep the font they have.
// Otherwise both fields share one font, so that columns line up between typed and logged text.
void cQVWinCheatConsole::AcquireFont() {
    cIVXFontSys* fonts = KJ::FO();
    if (fonts == nullptr) {
        return;
    }
    cIVXFont* font = nullptr;
    // The font system answers every request with its closest face, so a face counts only when installed.
    if (fonts->IsFontAvailable(cKJString(kPreferredFace), kFontSize, 0)) {
        font = fonts->FontAcquire(cKJString(kPreferredFace), 0, kFontSize, 0, true);
        if (font != nullptr && !IsFixedPitch(font)) {
            // The rejected font is released before the pointer is reused, or its reference would
            // be lost.
            fonts->FontRelease(font);
            font = fonts->FontAcquire(cKJString(kSecondFace), 0, kFontSize, 0, true);
        }
    } else if (fonts->IsFontAvailable(cKJString(kSecondFace), kFontSize, 0)) {
        font = fonts->FontAcquire(cKJString(kSecondFace), 0, kFontSize, 0, true);
    } else {
        font = fonts->FontAcquire(cKJString(kFallbackFace), 0, kFontSize, 0, true);
    }
    if (font == nullptr) {
        return;
    }
    font->SetAntialiasing(1);
    mInput->SetFont(font);
    mOutput->SetFont(font);
    // The fields hold their own references.
    fonts->FontRelease(font);
}

// With toggle the output pane's state is flipped and the frame's height changed before the fields
// are placed; without it the fields are only fitted to the present size. If the height change
// sends a size message, that comes back with toggle false and leaves the height alone, so it
// cannot recurse further.
void cQVWinCheatConsole::LayoutFrontEnd(bool toggle) {
    if (mFrame == nullptr) {
        return;
    }
    cIVXWin* window = mFrame->AsIVXWin();
    cKJRect user;
    mFrame->GetUserArea(user);
    // Taken from the field and not from kInputHeight. The contracted layout stretches the field
    // over the user area, so a frame made taller while contracted passes that height on when it is
    // expanded.
    const int32_t inputHeight = mInput->AsIVXWin()->GetH();
    if (toggle) {
        mOutputExpanded = !mOutputExpanded;
        if (mOutputExpanded) {
            window->SetH(kExpandedHeight);
        } else {
            // Swaps the user area's height for the input's and keeps the borders: a frame of 200
            // with a user area of 190 and an input of 16 becomes 26.
            window->SetH(window->GetH() - (user.bottom - user.top) + inputHeight);
        }
        // The first rectangle describes the old height, so it is read again.
        mFrame->GetUserArea(user);
    }
    if (mOutputExpanded) {
        mInput->SetArea(user.left, user.bottom - inputHeight, user.right, user.bottom);
        // Leaves 5 units free at the right and above the input. With a user area from 0 to 190 and
        // an input of 16, the pane ends at 169. In a very small frame the maximum stops the
        // rectangle from turning inside out: a bottom of -3 becomes 0.
        mOutput->SetArea(user.left, user.top, std::max(user.right - 5, user.left),
                         std::max(user.bottom - inputHeight - 5, user.top));
        mOutput->AsIVXWin()->ShowWindow();
    } else {
        mInput->SetArea(user.left, user.top, user.right, user.bottom);
        mOutput->AsIVXWin()->HideWindow();
    }
}

bool cQVWinCheatConsole::ToggleOutputWindow() {
    LayoutFrontEnd(true);
    return true;
}

bool cQVWinCheatConsole::IsVisible() {
    return mFrame != nullptr && mFrame->AsIVXWin()->IsVisible();
}

cIVXWin* cQVWinCheatConsole::GetWindow() {
    return mFrame != nullptr ? mFrame->AsIVXWin() : nullptr;
}

// Until the frame exists, pending text and requests just wait. Each request is cleared only when
// the window reports the wanted state, so one that did not take effect is repeated on the next
// tick.
bool cQVWinCheatConsole::OnTick(uint32_t) {
    if (mFrame == nullptr) {
        return true;
    }
    // Comes first, so that a console shown in this tick already has the latest text.
    LogUpdate();
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* window = mFrame->AsIVXWin();
    if (mShowRequested) {
        window->SetFlag(kWinFlagOrdering, true);
        window->PullToFront();
        window->ShowWindow();
        if (manager != nullptr) {
            // Shown again while open, the console keeps the window it will give the focus back to.
            cIVXWin* focus = manager->VXGetFocus();
            if (focus != window && focus != mInput->AsIVXWin() && focus != mOutput->AsIVXWin()) {
                mFocusBefore = focus;
            }
            manager->VXSetFocus(mInput->AsIVXWin());
        }
        window->SetFlag(kWinFlagOrdering, false);
        if (window->IsVisible()) {
            mShowRequested = false;
        }
    }
    if (mHideRequested) {
        window->SetFlag(kWinFlagOrdering, true);
        window->SendToBack();
        window->HideWindow();
        if (mFocusBefore != nullptr) {
            // A remembered window may have been destroyed meanwhile.
            if (manager != nullptr && manager->IsWindowValid(mFocusBefore) && mFocusBefore->IsVisible()) {
                manager->VXSetFocus(mFocusBefore);
            }
            // Dropped whether or not the focus could be returned, so a later hide cannot use a
            // stale window and the reference is not kept.
            mFocusBefore = nullptr;
        }
        window->SetFlag(kWinFlagOrdering, false);
        if (!window->IsVisible()) {
            mHideRequested = false;
        }
    }
    return true;
}

// True means the message is dealt with. Escape, "`" and released keys typed in the input field
// arrive through cInputEditFilter; Enter and the arrow keys arrive as the field's own
// notification.
bool cQVWinCheatConsole::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    switch (message.mType) {
    case cIVXWinGen::kWinGenMsgInit:
    case cIVXWinGen::kWinGenMsgShutdown:
        return true;
    case cIVXWinGen::kWinGenMsgSized:
        if (mFrame != nullptr && window == mFrame->AsIVXWin()) {
            LayoutFrontEnd(false);
            return true;
        }
        return false;
    case cIVXWin::kWinMsgMouseUpL:
    case cIVXWin::kWinMsgMouseUpR:
        // A click on the frame leads back to the input line, and false lets the normal handling of
        // the click go on.
        if (cIVXWinMgr* manager = KJ::WM(); manager != nullptr && mInput != nullptr) {
            manager->VXSetFocus(mInput->AsIVXWin());
        }
        return false;
    case cIVXWin::kWinMsgCharacter:
        // Typing puts the history cursor behind the newest line, so the next Up starts there
        // again.
        StopBrowsing();
        if (message.mData1 == kCharacterEscape) {
            // Just records a request; the window is hidden on a later tick, not in the middle of
            // its own message.
            Show(false);
            return true;
        }
        if (message.mData1 == kCharacterGrave) {
            LayoutFrontEnd(true);
            return true;
        }
        return false;
    case cIVXWin::kWinMsgKeyUp:
        if (message.mData1 == kKeyTab) {
            // Shift reverses the direction. Consecutive Tabs walk through one candidate list.
            TabComplete((message.mData2 & cIVXWin::kKeyFlagShift) == 0);
            StopBrowsing();
            return true;
        }
        // The release of another key ends the completion, so the next Tab builds its list from the
        // text then in the field.
        mCandidates.clear();
        return false;
    case cIVXWinTextEdit::kMsgTextChanged:
        StopBrowsing();
        return true;
    case cIVXWinTextEdit::kMsgKeyPassedOn:
        // The first value is the address of the sending editor. The cast matters, because the
        // comparison needs the address of that very interface.
        if (mInput == nullptr ||
            message.mData1 != reinterpret_cast<uintptr_t>(static_cast<cIVXWinTextEdit*>(mInput))) {
            return false;
        }
        if (message.mData2 == kKeyReturn) {
            // The line may shut the console down and release it, so nothing after this call
            // touches a member.
            RunLine();
        } else if (message.mData2 == kKeyUp || message.mData2 == kKeyDown) {
            BrowseHistory(message.mData2 == kKeyUp);
        }
        return true;
    default:
        return false;
    }
}
