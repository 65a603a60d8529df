/*
 * A reference-counted message filter that consumes typed characters refused by IsValidFileNameChar
 * and lets all other messages pass.
 */
#include "app/screens/JQFilenameFilter.h"

#include "files/KJPathFunctions.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXMessage.h"

namespace nPendra {

bool cFilenameSafeCharsTextEditMessageFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXWinMessageFilter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXWinMessageFilter*>(this);
    AddRef();
    return true;
}

uint32_t cFilenameSafeCharsTextEditMessageFilter::AddRef() {
    return ++mRefCount;
}

uint32_t cFilenameSafeCharsTextEditMessageFilter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cFilenameSafeCharsTextEditMessageFilter::DoMessage(cIVXWin*, cVXMessage& message) {
    // The low byte alone is judged: a code of 0x012F is tested as 0x2F, the slash, and swallowed.
    return message.mType == cIVXWin::kWinMsgCharacter && !IsValidFileNameChar(char(message.mData1 & 0xFF));
}

} // namespace nPendra
