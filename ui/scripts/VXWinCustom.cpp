/*
 * Stands in as a simple filled window that handles no input itself. Mouse and other messages go up
 * through DoMessage to the parent, while key events bypass that path and are sent as new messages
 * to the notification target. Reference counting is left to cVXWin, whichever interface is used.
 */
#include "ui/scripts/VXWinCustom.h"

#include <new>

#include "draw/VXDrawContext.h"

cIVXUnknown* cVXWinCustom::Create() {
    // A failed allocation gives null instead of an exception.
    return static_cast<cIVXWinCustom*>(new (std::nothrow) cVXWinCustom());
}

bool cVXWinCustom::QueryInterface(uint32_t iid, void** out) {
    // The cast matters because the caller gets an untyped pointer, and the two bases lie at
    // different addresses.
    if (iid == cIVXWinCustom::kIID) {
        *out = static_cast<cIVXWinCustom*>(this);
        cVXWin::AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

uint32_t cVXWinCustom::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cVXWinCustom::Release() {
    return cVXWin::Release();
}

cIVXWin* cVXWinCustom::AsIVXWin() {
    return this;
}

bool cVXWinCustom::DoMessage(cVXMessage& message) {
    if (message.mType == kWinMsgMouseDownL || message.mType == kWinMsgMouseUpL ||
        message.mType == kWinMsgMouseMove) {
        // Points travel in the low 16 bits of the words, as signed numbers.
        const int32_t x = static_cast<int16_t>(message.mData1 & 0xFFFF) + GetL();
        const int32_t y = static_cast<int16_t>(message.mData2 & 0xFFFF) + GetT();
        // The message is changed in place, so nested windows of this class each add their own
        // offset. With a left edge of 100, a word of 0xFFFB (-5) becomes 95.
        message.mData1 = static_cast<uintptr_t>(static_cast<uint16_t>(x));
        message.mData2 = static_cast<uintptr_t>(static_cast<uint16_t>(y));
    }
    cIVXWin* parent = GetParentWin();
    return parent != nullptr && parent->DoMessage(message);
}

bool cVXWinCustom::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    // Without a draw context nothing is painted, yet the result is still true.
    if (context != nullptr) {
        context->SetColor(GetFillColorARGB());
        context->Fill(GetAreaToDrawTo());
    }
    return true;
}

bool cVXWinCustom::VXOnKeyDown(uint32_t key, uint32_t flags) {
    cIVXWin* target = GetNotificationTarget();
    if (target == nullptr) {
        return false;
    }
    cVXMessage message{kWinMsgKeyDown, key, flags, 0};
    return target->DoMessage(message);
}

bool cVXWinCustom::VXOnKeyUp(uint32_t key, uint32_t flags) {
    cIVXWin* target = GetNotificationTarget();
    if (target == nullptr) {
        return false;
    }
    cVXMessage message{kWinMsgKeyUp, key, flags, 0};
    return target->DoMessage(message);
}
