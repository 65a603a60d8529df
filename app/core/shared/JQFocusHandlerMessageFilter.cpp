/*
 * Reacts to a text edit gaining the focus by comparing its text with the localized prompt and
 * emptying it on a match. Its only state is the reference count and the borrowed flag.
 */
#include "app/core/shared/JQFocusHandlerMessageFilter.h"

#include <cstring>

#include "family/common/QVString.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"

namespace nPendra {

cFocusHandlerMessageFilter::cFocusHandlerMessageFilter(bool* promptCleared) : mPromptCleared(promptCleared) {}

bool cFocusHandlerMessageFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIVXWinMessageFilter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXWinMessageFilter*>(this);
    AddRef();
    return true;
}

uint32_t cFocusHandlerMessageFilter::AddRef() {
    return ++mRefCount;
}

uint32_t cFocusHandlerMessageFilter::Release() {
    // Testing for less than 2 before decrementing means that a Release at count 0 also deletes,
    // instead of wrapping the unsigned counter.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cFocusHandlerMessageFilter::DoMessage(cIVXWin*, cVXMessage& message) {
    if (message.mType != cIVXWinTextEdit::kMsgFocusGained || message.mData1 == 0) {
        return false;
    }
    auto* edit = reinterpret_cast<cIVXWinTextEdit*>(message.mData1);
    cIVXWin* window = edit->AsIVXWin();
    // A null flag pointer turns the clearing off, since nothing could record that it was done.
    if (window == nullptr || window->GetID() != kNameFieldID || mPromptCleared == nullptr ||
        *mPromptCleared) {
        return false;
    }
    const cQVString prompt(kPromptSet, kPromptIndex, kAppTextGroup);
    const char* text = edit->GetText();
    // The comparison is byte for byte, so a text that differs in one character is kept.
    if (text != nullptr && std::strcmp(text, prompt.ToChar()) == 0) {
        edit->SetText("", 0, true);
    }
    *mPromptCleared = true;
    return false;
}

} // namespace nPendra
