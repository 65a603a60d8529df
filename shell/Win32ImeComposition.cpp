/*
 * Keeps the host input method's composition as UTF-16 units with an attribute byte per unit and a
 * cursor, and turns its changes into window messages. The messages carry only flags for the
 * changed parts, so Edit and Input store the new state before they emit, and the window reads the
 * text back through CompositionString. Typed text, an empty edit or a cancel through Notify ends a
 * composition. Until then its messages go to the window that started it, even when a later call
 * names another. A result stays readable after the end, until a new composition or result replaces
 * it or Reset clears it.
 */
#include "shell/Win32Ime.h"

#include <algorithm>
#include <cstring>

#include "host/VXHostKeyboard.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/internal/Win32ImeText.h"

namespace KRN {

namespace {

constexpr LPARAM kCompositionParts = GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS;
// A result replaces the composition, which the input method empties alongside.
constexpr LPARAM kResultParts = GCS_COMPSTR | GCS_COMPATTR | GCS_RESULTSTR;

tagMSG Message(HWND window, UINT message, LPARAM lParam = 0) {
    tagMSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.lParam = lParam;
    return msg;
}

// Copies `bytes` bytes of `data` into the caller's buffer: the size alone without a buffer, else what fits.
LONG CopyOut(const void* data, size_t bytes, void* buffer, DWORD size) {
    if (buffer == nullptr || size == 0)
        return static_cast<LONG>(bytes);
    const size_t copied = std::min<size_t>(bytes, size);
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (copied > 0)
        std::memcpy(buffer, data, copied);
    return static_cast<LONG>(copied);
}

std::vector<uint16_t> UnitsOf(const std::vector<char32_t>& characters) {
    std::vector<uint16_t> units;
    for (const char32_t c : characters)
        ime::AppendUTF16(c, units);
    return units;
}

} // namespace

HostImeComposition& GetHostImeComposition() {
    static HostImeComposition sComposition;
    return sComposition;
}

// `msg` is read as well as written: its time and point stamp the whole list. Overwriting it with
// the first message loses nothing, as that copy already carries the same stamp.
void HostImeComposition::Emit(HWND window, const std::vector<tagMSG>& messages, tagMSG* msg) {
    for (size_t i = 0; i < messages.size(); ++i) {
        tagMSG made = messages[i];
        made.hwnd = window;
        made.time = msg->time;
        made.pt = msg->pt;
        if (i == 0)
            *msg = made;
        else
            QueueMSG(&made, false);
    }
}

bool HostImeComposition::Edit(HWND window, const char* text, int32_t cursor, int32_t selection, tagMSG* msg) {
    const std::vector<char32_t> characters = ime::DecodeUTF8(text);
    if (characters.empty()) {
        // An empty edit with no composition open leaves `msg` untouched.
        if (!mActive)
            return false;
        mActive = false;
        mComposition.clear();
        mAttributes.clear();
        mCursor = 0;
        Emit(mWindow, {Message(mWindow, WM_IME_ENDCOMPOSITION)}, msg);
        return true;
    }
    // SDL counts the cursor and the selection in characters; the functions count code units.
    const size_t count = characters.size();
    // Clamped while still signed, since a negative number cast to size_t would become huge. With 4
    // characters, cursor 1 and selection 2 give first 1 and last 3, so characters 1 and 2 are
    // marked as the target. A negative selection counts as none.
    const size_t first = static_cast<size_t>(std::clamp<int32_t>(cursor, 0, int32_t(count)));
    const size_t last = std::min(count, first + static_cast<size_t>(std::max<int32_t>(selection, 0)));
    mComposition.clear();
    mAttributes.clear();
    mCursor = 0;
    for (size_t i = 0; i < count; ++i) {
        // Taken before the character is appended, so it counts the units ahead of it: after one
        // character above U+FFFF, cursor 1 becomes 2.
        if (i == first)
            mCursor = DWORD(mComposition.size());
        ime::AppendUTF16(characters[i], mComposition);
        // Growing fills only the new units, so both halves of a surrogate pair get their
        // character's attribute and earlier ones keep theirs.
        mAttributes.resize(mComposition.size(), i >= first && i < last ? ATTR_TARGET_CONVERTED : ATTR_INPUT);
    }
    // A cursor behind the last character is never met inside the loop.
    if (first == count)
        mCursor = DWORD(mComposition.size());
    if (mActive) {
        Emit(mWindow, {Message(mWindow, WM_IME_COMPOSITION, kCompositionParts)}, msg);
        return true;
    }
    mActive = true;
    mWindow = window;
    // Otherwise the previous composition's result could be read during this one.
    mResult.clear();
    Emit(mWindow,
         {Message(mWindow, WM_IME_STARTCOMPOSITION), Message(mWindow, WM_IME_COMPOSITION, kCompositionParts)},
         msg);
    return true;
}

bool HostImeComposition::Input(HWND window, const char* text, tagMSG* msg) {
    const std::vector<char32_t> characters = ime::DecodeUTF8(text);
    // "é" (U+00E9) and empty text are turned away here, while "あ" (U+3042) goes on. One character
    // above U+00FF is enough to take the whole text along this path.
    if (!mActive) {
        // Text the key messages' Latin-1 carries goes as before; other text would be read in the keyboard's
        // encoding, so the input-method path brings it whole.
        if (std::none_of(characters.begin(), characters.end(), [](char32_t c) { return c > 0xFF; }))
            return false;
        mWindow = window;
        mResult = UnitsOf(characters);
        mComposition.clear();
        mAttributes.clear();
        mCursor = 0;
        Emit(mWindow,
             {Message(mWindow, WM_IME_STARTCOMPOSITION), Message(mWindow, WM_IME_COMPOSITION, kResultParts),
              Message(mWindow, WM_IME_ENDCOMPOSITION)},
             msg);
        return true;
    }
    // During a composition even plain Latin-1 text is its result. Empty text ends it too, with an
    // empty result, for which DefaultImeComposition sends nothing.
    mActive = false;
    mResult = UnitsOf(characters);
    mComposition.clear();
    mAttributes.clear();
    mCursor = 0;
    Emit(mWindow,
         {Message(mWindow, WM_IME_COMPOSITION, kResultParts), Message(mWindow, WM_IME_ENDCOMPOSITION)}, msg);
    return true;
}

void HostImeComposition::Reset() {
    mWindow = nullptr;
    mActive = false;
    mComposition.clear();
    mAttributes.clear();
    mCursor = 0;
    mResult.clear();
}

LONG HostImeComposition::CompositionString(DWORD part, void* buffer, DWORD size) {
    switch (part) {
    case GCS_COMPSTR:
        return CopyOut(mComposition.data(), mComposition.size() * 2, buffer, size);
    case GCS_COMPATTR:
        return CopyOut(mAttributes.data(), mAttributes.size(), buffer, size);
    case GCS_CURSORPOS:
        return static_cast<LONG>(mCursor);
    case GCS_RESULTSTR:
        return CopyOut(mResult.data(), mResult.size() * 2, buffer, size);
    // `part` must be exactly one flag; a combination such as GCS_COMPSTR | GCS_COMPATTR matches no
    // case and ends here.
    default:
        return IMM_ERROR_NODATA;
    }
}

BOOL HostImeComposition::SetCompositionString(DWORD, const void*, DWORD) {
    return FALSE;
}

DWORD HostImeComposition::CandidateList(DWORD, void*, DWORD) {
    return 0;
}

BOOL HostImeComposition::Notify(DWORD action, DWORD index, DWORD) {
    if (action != NI_COMPOSITIONSTR || index != CPS_CANCEL)
        return FALSE;
    if (!mActive)
        return TRUE;
    // Cleared before the host is told, so an empty edit arriving in answer to the cancel finds no
    // composition and makes no second end message.
    mActive = false;
    mComposition.clear();
    mAttributes.clear();
    mCursor = 0;
    vx::host::CancelTextComposition();
    // The window hears of the end before the call returns, as from a host input method.
    SendMessageA(mWindow, WM_IME_ENDCOMPOSITION, 0, 0);
    return TRUE;
}

} // namespace KRN
