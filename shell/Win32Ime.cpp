/*
 * Forwards the Imm* calls to one composition source once the context proves to be a live window. A
 * context is the window handle itself under another type, so getting one allocates nothing and
 * releasing one only compares the two. DefaultImeComposition reads through the same calls, so a
 * source put in place by SetImeCompositionSource feeds it as well.
 */
#include "shell/Win32Ime.h"

#include <algorithm>
#include <string>

#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "shell/internal/Win32ImeText.h"

namespace {

KRN::ImeCompositionSource* sSource = nullptr;

// Asked again on each use, because the window can be destroyed between getting the context and
// using it.
bool IsContext(HIMC context) {
    return context != nullptr && IsWindow(static_cast<HWND>(context));
}

} // namespace

HIMC ImmGetContext(HWND window) {
    return window != nullptr && IsWindow(window) ? static_cast<HIMC>(window) : nullptr;
}

BOOL ImmReleaseContext(HWND window, HIMC context) {
    return context != nullptr && context == static_cast<HIMC>(window) ? TRUE : FALSE;
}

DWORD ImmGetCandidateListW(HIMC context, DWORD index, void* list, DWORD size) {
    return IsContext(context) ? KRN::GetImeCompositionSource().CandidateList(index, list, size) : 0;
}

LONG ImmGetCompositionStringW(HIMC context, DWORD part, LPVOID buffer, DWORD size) {
    if (!IsContext(context))
        return IMM_ERROR_GENERAL;
    return KRN::GetImeCompositionSource().CompositionString(part, buffer, size);
}

BOOL ImmSetCompositionStringW(HIMC context, DWORD action, LPVOID composition, DWORD compositionSize, LPVOID,
                              DWORD) {
    if (!IsContext(context))
        return FALSE;
    return KRN::GetImeCompositionSource().SetCompositionString(action, composition, compositionSize);
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value) {
    if (!IsContext(context))
        return FALSE;
    return KRN::GetImeCompositionSource().Notify(action, index, value);
}

namespace KRN {

void SetImeCompositionSource(ImeCompositionSource* source) {
    sSource = source;
}

ImeCompositionSource& GetImeCompositionSource() {
    return sSource != nullptr ? *sSource : GetHostImeComposition();
}

LRESULT DefaultImeComposition(HWND window, LPARAM parts) {
    if ((static_cast<DWORD>(parts) & GCS_RESULTSTR) == 0)
        return 0;
    HIMC context = ImmGetContext(window);
    const LONG size = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    // A size that is an error code or beyond any composition reads nothing.
    if (size <= 0 || size > 0x10000) {
        ImmReleaseContext(window, context);
        return 0;
    }
    // Two bytes make a unit: a size of 6 gives 3 units. An odd last byte is dropped, and the
    // second read is told the rounded size.
    std::vector<uint16_t> units(static_cast<size_t>(size) / 2);
    const LONG read = ImmGetCompositionStringW(context, GCS_RESULTSTR, units.data(), DWORD(units.size() * 2));
    ImmReleaseContext(window, context);
    // The second read may bring less than the first announced. An error leaves no units, so
    // nothing is sent.
    units.resize(read > 0 ? std::min(units.size(), static_cast<size_t>(read) / 2) : 0);
    // The window may type again meanwhile, which replaces the result; send from a copy.
    const std::string bytes = ime::EncodeUTF8(units.data(), units.size());
    // "é" is the bytes C3 A9 and goes out as two messages with the values -61 and -87. The cast
    // through signed char gives the same values where plain char is unsigned.
    for (const char byte : bytes)
        SendMessageA(window, WM_CHAR,
                     static_cast<WPARAM>(static_cast<intptr_t>(static_cast<signed char>(byte))), 1);
    return 0;
}

} // namespace KRN
