/*
 * Text moves in both directions between the clipboard object and a Win32-style clipboard that is
 * reached through a replaceable function table. Inbound, a kDrawClipboard message makes
 * WindowProcedure read and convert the text, then hand it to the clipboard object. Outbound,
 * WriteTextToWin32Clipboard converts the text twice and gives each result to WriteBlock. Each
 * direction raises its own depth and refuses to start while the other's is above 0. The window
 * carries the bridge's address, which is set before the viewer chain is joined and cleared after
 * it is left.
 */
#include "framework/Win32ClipboardSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/VXClipboard.h"
#include "shell/Win32Clipboard.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "text/KJString.h"
#include "text/KJTextEncoding.h"

namespace {

// Win32 expects clipboard data in movable global memory, so a block is a handle that must be
// locked before its bytes can be reached.
constexpr UINT kMovableMemory = 2;

// The emulated clipboard on the host's, with global memory that keeps its sizes.
const cWin32ClipboardFunctions kDefaultFunctions = {
    &::OpenClipboard,
    &::CloseClipboard,
    &::EmptyClipboard,
    &::IsClipboardFormatAvailable,
    &::GetClipboardData,
    &::SetClipboardData,
    &::SetClipboardViewer,
    &::ChangeClipboardChain,
    &::Win32Clipboard_GlobalAlloc,
    &::GlobalLock,
    &::GlobalUnlock,
    &::Win32Clipboard_GlobalSize,
    &::Win32Clipboard_GlobalFree,
};

// Never null, because the setter turns null into the default table; the getter can therefore
// dereference it untested.
const cWin32ClipboardFunctions* sFunctions = &kDefaultFunctions;

// Raises a depth for the lifetime of a local object.
class ScopedDepth {
public:
    explicit ScopedDepth(int32_t& depth) : mDepth(depth) { ++mDepth; }
    ~ScopedDepth() { --mDepth; }
    ScopedDepth(const ScopedDepth&) = delete;
    ScopedDepth& operator=(const ScopedDepth&) = delete;

private:
    // Refers to the bridge's own counter, so nested scopes add up and early returns lower it too.
    int32_t& mDepth;
};

// The units of a locked block up to its size or its first 0 unit.
template <typename Unit> std::vector<Unit> ReadUnits(const cWin32ClipboardFunctions& api, UINT format) {
    std::vector<Unit> units;
    // The block still belongs to the clipboard: it is unlocked here but never freed.
    HGLOBAL block = api.getClipboardData(format);
    if (!block)
        return units;
    const auto* data = static_cast<const Unit*>(api.globalLock(block));
    if (data) {
        // Only whole units count: a 7-byte block of 2-byte units gives a limit of 3. The limit
        // also ends the scan when the block holds no 0 unit.
        const SIZE_T limit = api.globalSize(block) / sizeof(Unit);
        SIZE_T length = 0;
        while (length < limit && data[length] != 0)
            ++length;
        units.assign(data, data + length);
    }
    api.globalUnlock(block);
    return units;
}

} // namespace

const cWin32ClipboardFunctions& GetWin32ClipboardFunctions() {
    return *sFunctions;
}

void SetWin32ClipboardFunctions(const cWin32ClipboardFunctions* functions) {
    sFunctions = functions ? functions : &kDefaultFunctions;
}

const cWin32ClipboardFunctions& DefaultWin32ClipboardFunctions() {
    return kDefaultFunctions;
}

cWin32ClipboardSupport::cWin32ClipboardSupport(cIVXClipboard* clipboard) : mClipboard(clipboard) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    tagWNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClassName;
    // A second bridge finds the class registered already; that refusal is expected.
    RegisterClassA(&windowClass);
    // Message-only: the hidden window must not take the main window's place from the game display's.
    mWindow = CreateWindowExA(0, kWindowClassName, kWindowName, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, HWND_MESSAGE, nullptr, instance, nullptr);
    // Without a window the bridge hears of no changes, but direct reads and writes still work,
    // since they open the clipboard with a null owner.
    if (mWindow) {
        // Must precede setClipboardViewer, so that a draw message sent while the chain is being
        // joined already finds the bridge.
        SetWindowLongA(mWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        mNextViewer = GetWin32ClipboardFunctions().setClipboardViewer(mWindow);
    }
}

cWin32ClipboardSupport::~cWin32ClipboardSupport() {
    if (mWindow) {
        // Done while the window handle is still valid; passing the successor lets the rest of the
        // chain close the gap.
        GetWin32ClipboardFunctions().changeClipboardChain(mWindow, mNextViewer);
        // Messages the window gets while it goes must not reach a bridge that is gone.
        SetWindowLongA(mWindow, GWLP_USERDATA, 0);
        DestroyWindow(mWindow);
    }
}

bool cWin32ClipboardSupport::ReadTextFromWin32Clipboard(cIVXString& text) {
    // A draw message caused by the bridge's own write ends here, so the written text is not read
    // back in.
    if (!mEnabled || mWritingDepth > 0)
        return false;
    const cWin32ClipboardFunctions& api = GetWin32ClipboardFunctions();
    ScopedDepth reading(mReadingDepth);
    if (!api.openClipboard(nullptr))
        return false;
    bool answer = false;
    // The choice rests on availability, not content: a Unicode block without text answers false
    // and format 1 is not tried.
    if (api.isClipboardFormatAvailable(kFormatUnicodeText)) {
        const std::vector<char16_t> units = ReadUnits<char16_t>(api, kFormatUnicodeText);
        if (!units.empty()) {
            // Room for 7 bytes per unit, so 3 units get 21. The length goes in as that room and
            // serves afterwards as the converted length.
            std::string converted(units.size() * 7, '\0');
            uint32_t length = static_cast<uint32_t>(converted.size());
            ConvertStringEncoding(units.data(), static_cast<uint32_t>(units.size()), kEncodingUTF16,
                                  converted.data(), length, kEncodingFramework);
            text.FromChar(converted.data(), length);
            answer = true;
        }
    } else if (api.isClipboardFormatAvailable(kFormatText)) {
        const std::vector<char> bytes = ReadUnits<char>(api, kFormatText);
        if (!bytes.empty()) {
            std::string converted(bytes.size() * 4, '\0');
            uint32_t length = static_cast<uint32_t>(converted.size());
            ConvertStringEncoding(bytes.data(), static_cast<uint32_t>(bytes.size()), GetCurrentSystemCodePage(),
                                  converted.data(), length, kEncodingFramework);
            text.FromChar(converted.data(), length);
            answer = true;
        }
    }
    // Reached with or without text, since every successful open needs its close.
    api.closeClipboard();
    return answer;
}

// One format: a movable block of the bytes and a 0 terminator, handed to the clipboard, or freed when
// the clipboard refuses it. False when no usable block could be had.
bool cWin32ClipboardSupport::WriteBlock(UINT format, const void* bytes, SIZE_T size, SIZE_T terminatorSize) {
    const cWin32ClipboardFunctions& api = GetWin32ClipboardFunctions();
    // The size excludes the terminator: "Hi" takes 2 + 1 bytes as format 1 and 4 + 2 as format 13.
    HGLOBAL block = api.globalAlloc(kMovableMemory, size + terminatorSize);
    if (!block)
        return false;
    void* destination = api.globalLock(block);
    if (!destination) {
        api.globalFree(block);
        return false;
    }
    // An empty text may come with a null pointer from an empty vector, which memcpy must not be
    // given even for 0 bytes.
    if (size > 0)
        std::memcpy(destination, bytes, size);
    // The block was not requested zeroed, so the terminator has to be written explicitly.
    std::memset(static_cast<char*>(destination) + size, 0, terminatorSize);
    // Unlocked before the handover, because a block the clipboard accepts is no longer the
    // caller's to touch.
    api.globalUnlock(block);
    if (!api.setClipboardData(format, static_cast<HANDLE>(block)))
        api.globalFree(block);
    return true;
}

bool cWin32ClipboardSupport::WriteTextToWin32Clipboard(const cIVXString& text) {
    if (!mEnabled || mReadingDepth > 0)
        return false;
    const cWin32ClipboardFunctions& api = GetWin32ClipboardFunctions();
    ScopedDepth writing(mWritingDepth);
    if (!api.openClipboard(nullptr))
        return false;
    // Drops the earlier contents in every format, so no stale format stays beside the new text.
    api.emptyClipboard();

    const uint32_t byteCount = text.Strlen();
    std::string codePage(static_cast<size_t>(byteCount) * 7, '\0');
    uint32_t codePageLength = static_cast<uint32_t>(codePage.size());
    ConvertStringEncoding(text.Data(), byteCount, kEncodingFramework, codePage.data(), codePageLength,
                          GetCurrentSystemCodePage());
    bool written = WriteBlock(kFormatText, codePage.data(), codePageLength, 1);

    // One unit per byte is enough for UTF-8 input: a 3-byte sequence becomes 1 unit and a 4-byte
    // sequence becomes 2.
    std::vector<char16_t> units(byteCount);
    uint32_t unitCount = byteCount;
    ConvertStringEncoding(text.Data(), byteCount, kEncodingUTF8, units.data(), unitCount, kEncodingUTF16);
    // WriteBlock stands left of the && so that this format is written even when the first one
    // failed. The count is doubled to turn units into bytes.
    written = WriteBlock(kFormatUnicodeText, units.data(), static_cast<SIZE_T>(unitCount) * 2, 2) && written;

    api.closeClipboard();
    return written;
}

LRESULT cWin32ClipboardSupport::WindowProcedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    auto* bridge = reinterpret_cast<cWin32ClipboardSupport*>(GetWindowLongA(window, GWLP_USERDATA));
    if (!bridge || !bridge->mEnabled)
        return DefWindowProcA(window, message, first, second);
    if (message == kChangeClipboardChain) {
        HWND leaving = reinterpret_cast<HWND>(first);
        HWND next = reinterpret_cast<HWND>(second);
        // With a chain of bridge, B, C, the departure of B arrives with C as next: the link moves
        // to C and nothing is forwarded. Any other departure concerns a later link and is passed
        // along.
        if (leaving == bridge->mNextViewer)
            bridge->mNextViewer = next;
        else if (bridge->mNextViewer)
            SendMessageA(bridge->mNextViewer, message, first, second);
        return 0;
    }
    if (message == kDrawClipboard) {
        cKJString text;
        if (bridge->mClipboard && bridge->ReadTextFromWin32Clipboard(text)) {
            // The depth raised inside the read has already ended. Raising it again makes a write
            // attempted from SetClipboardText return false instead of echoing the text to the
            // host.
            ScopedDepth reading(bridge->mReadingDepth);
            bridge->mClipboard->SetClipboardText(text, true);
        }
        // Forwarded even when no text was taken, since later viewers learn of the change only
        // through this call.
        if (bridge->mNextViewer)
            SendMessageA(bridge->mNextViewer, message, first, second);
        return 0;
    }
    return DefWindowProcA(window, message, first, second);
}
