/*
 * Shows the text being composed in a read-only, single-line text edit that follows the input
 * method's messages. Init sets up the edit, takes hold of the focus window and registers through
 * mLink; DoMessage then updates text, caret, colours or position depending on the message.
 * mCompositionFlags is separate from the edit's own flags, and SetCompositionFlags passes just the
 * outline bit on to them. Shutdown lets go of the link and the focused text edit before the base
 * class closes.
 */
#include "ui/core/library/VXWinIMEComposition.h"

#include <new>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"

namespace {

// The text edit's flags the composition window changes at Init.
constexpr int32_t kEditOutline = int32_t(cIVXWinTextEdit::kOutline);
constexpr uint32_t kSystemFontID = 0x68963C4C;
// The highest composition colour index: the text edit's colours, caret (6) and highlight fill (7).
constexpr int32_t kLastCompositionColor = 7;

} // namespace

cIVXUnknown* cVXWinIMEComposition::CreateNewObject() {
    return static_cast<cIVXWinIMEComposition*>(new (std::nothrow) cVXWinIMEComposition());
}

cVXWinIMEComposition::cVXWinIMEComposition() : cVXWinTextEdit(int32_t(kDefaultStyle)) {}

cVXWinIMEComposition::~cVXWinIMEComposition() = default;

bool cVXWinIMEComposition::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinIMEComposition::kIID) {
        *out = static_cast<cIVXWinIMEComposition*>(this);
        AddRef();
        return true;
    }
    return cVXWinTextEdit::QueryInterface(iid, out);
}

bool cVXWinIMEComposition::Init() {
    if (get_init_flag()) {
        return true;
    }
    cVXWin::SetFlag(kWinFlagPBuff, true);
    SetID(kIMECompositionWinID);
    cVXWinTextEdit::SetFlag(int32_t(kSingleLine));
    cVXWinTextEdit::ClearFlag(kEditOutline);
    cVXWinTextEdit::ClearFlag(int32_t(kEditable));
    // The text edit draws its caret only in the focus window, which this window never is; its blink
    // state has no switch of its own, so nothing is done for it here.
    cVXWinTextEdit::ClearFlag(int32_t(kEnableClipboard));
    cVXWinTextEdit::SetTextGutterX(0);
    cVXWinTextEdit::SetTextGutterY(0);
    // A font chosen before Init wins over the system font.
    if (cVXWinTextEdit::GetFont() == nullptr) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            cVXWinTextEdit::SetFont(factory->SystemFont(kSystemFontID));
        }
    }
    cVXWinTextEdit::Init();
    mLink.HoldFocusWindow(this);
    if (cIVXWin* focus = mLink.FocusWindow()) {
        // The focus window need not be a text edit, so mFocusTextEdit can stay null.
        focus->QueryInterface(cIVXWinTextEdit::kIID, mFocusTextEdit.AsPPVoidParam());
    }
    SetWindowColors();
    SetWindowPosition();
    VXSetCapture();
    // Registered only after colours and position are set, so the first message meets a ready
    // window.
    mLink.Register(this, kMessages);
    return true;
}

bool cVXWinIMEComposition::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    // The link may hold the last reference: keep the window to the end.
    const cKJAutoRefCount<cIVXWin> hold(AsIVXWin());
    mLink.Release(this);
    // Dropped here so that the closed window no longer keeps the focused edit alive.
    mFocusTextEdit = nullptr;
    return cVXWinTextEdit::Shutdown();
}

bool cVXWinIMEComposition::GetCompositionFontColor(int32_t index, uint32_t& native) {
    // Indices 0 to 7 pass through ColorIndex to the text edit, which holds the colours; others
    // fail before native is touched.
    if (index < 0 || index > kLastCompositionColor) {
        return false;
    }
    return cVXWinTextEdit::GetFontColor(ColorIndex(index), native);
}

bool cVXWinIMEComposition::SetCompositionFontColor(int32_t index, uint32_t native) {
    if (index < 0 || index > kLastCompositionColor) {
        return false;
    }
    return cVXWinTextEdit::SetFontColor(ColorIndex(index), native);
}

bool cVXWinIMEComposition::SetCompositionFlags(uint32_t flags) {
    if (flags == mCompositionFlags) {
        return true;
    }
    // The exclusive or leaves the bits that differ: going from 0x1 to 0x5 gives 0x4. The edit's
    // outline is therefore touched only when its own bit flips.
    const uint32_t changed = flags ^ mCompositionFlags;
    mCompositionFlags = flags;
    if (get_init_flag() && (changed & kIMECompositionFlagOutline) != 0) {
        if ((flags & kIMECompositionFlagOutline) != 0) {
            cVXWinTextEdit::SetFlag(kEditOutline);
        } else {
            cVXWinTextEdit::ClearFlag(kEditOutline);
        }
    }
    return true;
}

bool cVXWinIMEComposition::SetCompositionFlag(uint32_t bits) {
    if ((mCompositionFlags & bits) != 0) {
        return true;
    }
    return SetCompositionFlags(mCompositionFlags | bits);
}

bool cVXWinIMEComposition::ClearCompositionFlag(uint32_t bits) {
    if ((mCompositionFlags & bits) == 0) {
        return true;
    }
    // One matching bit is enough to get here, and bits that were not set do no harm: clearing 0x6
    // from 0x5 leaves 0x1.
    return SetCompositionFlags(mCompositionFlags & ~bits);
}

bool cVXWinIMEComposition::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kWinMsgCharacter:
        // A character the link has dealt with ends here with its answer; the text edit never
        // inserts it.
        if (bool answer = false; mLink.ForwardCharacter(message, answer)) {
            return answer;
        }
        break;
    case kMsgIMECompositionString: {
        const auto* record = reinterpret_cast<const cVXIMECompositionStringData*>(message.mData1);
        SetCompositionString(record);
        // Colours are worked out again only when the record's language differs from the last one
        // seen. A null record leaves the language alone.
        if (record != nullptr && record->mLanguage != mLanguage) {
            mLanguage = record->mLanguage;
            SetWindowColors();
        }
        break;
    }
    case kMsgIMECompositionCaret:
        SetCompositionCaretPosition(reinterpret_cast<const cVXIMECompositionStringData*>(message.mData1));
        break;
    case kMsgIMECompositionResult:
        // The message's record is not read here; the window only places itself again.
        SetWindowPosition();
        break;
    default:
        break;
    }
    // Goes straight to the plain window, so the text edit's own message handling does not run.
    return cVXWin::DoMessage(message);
}
