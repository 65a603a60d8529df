#include "shell/Win32Clipboard.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/Win32CodePage.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"

namespace {

vx::host::ClipboardServices* sServices = nullptr;

bool sOpen = false;
// Data was put on the clipboard or it was emptied since it opened.
bool sChanged = false;
// The data of the clipboard's formats, owned by the clipboard, valid while the host's change count
// stays at sBlocksAt.
// Never destroyed: the blocks stay the clipboard's until the process ends.
std::map<UINT, HGLOBAL>& sBlocks = *new std::map<UINT, HGLOBAL>();
uint64_t sBlocksAt = 0;
// The host's change count when the viewer chain was last told.
uint64_t sSeen = 0;
HWND sViewer = nullptr;
// Sizes of the blocks of Win32Clipboard_GlobalAlloc and of the clipboard's own.
std::map<void*, SIZE_T>& sSizes = *new std::map<void*, SIZE_T>();

bool IsTextFormat(UINT format) {
    return format == CF_TEXT || format == CF_UNICODETEXT;
}

void FreeBlocks() {
    for (const auto& [format, block] : sBlocks)
        Win32Clipboard_GlobalFree(block);
    sBlocks.clear();
}

// Blocks made from the host's text go stale when another program changes it.
void DropStaleBlocks() {
    const uint64_t changes = KRN::GetClipboardServices().ChangeCount();
    if (changes != sBlocksAt) {
        FreeBlocks();
        sBlocksAt = changes;
    }
}

// UTF-8 to UTF-16 units without a terminator; false for bytes that are not UTF-8.
bool ToUnits(const std::string& text, std::vector<WCHAR>& units) {
    units.clear();
    if (text.empty())
        return true;
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return false;
    units.resize(static_cast<size_t>(needed) + 1);
    const int written =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, units.data(), static_cast<int>(units.size()));
    if (written <= 0)
        return false;
    units.resize(static_cast<size_t>(written));
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    return true;
}

bool FromUnits(const WCHAR* units, size_t count, std::string& text) {
    text.clear();
    if (count == 0)
        return true;
    const int length = static_cast<int>(count);
    const int needed = WideCharToMultiByte(CP_UTF8, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return false;
    text.resize(static_cast<size_t>(needed));
    const int written = WideCharToMultiByte(CP_UTF8, 0, units, length, text.data(), needed, nullptr, nullptr);
    if (written <= 0)
        return false;
    text.resize(static_cast<size_t>(written));
    return true;
}

// The text of a block of `format`, up to its first 0 and within its size when that is known.
bool TextOfBlock(UINT format, HGLOBAL block, std::string& text) {
    const auto* data = static_cast<const char*>(GlobalLock(block));
    if (!data)
        return false;
    const auto known = sSizes.find(block);
    const bool sized = known != sSizes.end();
    const SIZE_T limit = sized ? known->second : static_cast<SIZE_T>(-1);
    bool converted = false;
    if (format == CF_UNICODETEXT) {
        const auto* units = reinterpret_cast<const WCHAR*>(data);
        const SIZE_T unitLimit = sized ? limit / sizeof(WCHAR) : limit;
        SIZE_T count = 0;
        while (count < unitLimit && units[count] != 0)
            ++count;
        converted = FromUnits(units, count, text);
    } else {
        SIZE_T count = 0;
        while (count < limit && data[count] != 0)
            ++count;
        text.assign(data, count);
        // The system code page is UTF-8: bytes that are not are refused.
        std::vector<WCHAR> check;
        converted = ToUnits(text, check);
    }
    GlobalUnlock(block);
    if (!converted)
        text.clear();
    return converted;
}

// The clipboard's text: that of its own data when it holds any, else the host's.
bool CurrentText(std::string& text, bool askHost) {
    auto own = sBlocks.find(CF_UNICODETEXT);
    if (own == sBlocks.end())
        own = sBlocks.find(CF_TEXT);
    if (own != sBlocks.end())
        return TextOfBlock(own->first, own->second, text);
    text.clear();
    return askHost && KRN::GetClipboardServices().GetText(text);
}

HGLOBAL MakeBlock(UINT format, const std::string& text) {
    std::vector<WCHAR> units;
    if (format == CF_UNICODETEXT && !ToUnits(text, units))
        return nullptr;
    const SIZE_T size = format == CF_UNICODETEXT ? (units.size() + 1) * sizeof(WCHAR) : text.size() + 1;
    HGLOBAL block = Win32Clipboard_GlobalAlloc(GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    auto* data = static_cast<char*>(GlobalLock(block));
    if (!data) {
        Win32Clipboard_GlobalFree(block);
        return nullptr;
    }
    if (format == CF_UNICODETEXT)
        std::memcpy(data, units.data(), units.size() * sizeof(WCHAR));
    else
        std::memcpy(data, text.data(), text.size());
    GlobalUnlock(block);
    return block;
}

void TellViewer() {
    if (sViewer && IsWindow(sViewer))
        SendMessageA(sViewer, WM_DRAWCLIPBOARD, 0, 0);
}

} // namespace

BOOL OpenClipboard(HWND) {
    if (sOpen)
        return FALSE;
    sOpen = true;
    sChanged = false;
    DropStaleBlocks();
    return TRUE;
}

BOOL CloseClipboard() {
    if (!sOpen)
        return FALSE;
    sOpen = false;
    if (!sChanged)
        return TRUE;
    sChanged = false;
    std::string text;
    CurrentText(text, false);
    vx::host::ClipboardServices& host = KRN::GetClipboardServices();
    const bool written = host.SetText(text);
    // The write is this program's own change: neither the blocks nor the chain need to hear of it.
    sBlocksAt = host.ChangeCount();
    sSeen = sBlocksAt;
    if (!written) {
        FreeBlocks();
        return FALSE;
    }
    TellViewer();
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!sOpen)
        return FALSE;
    FreeBlocks();
    sChanged = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE block) {
    if (!sOpen || !IsTextFormat(format) || !block)
        return nullptr;
    HGLOBAL memory = block;
    std::string text;
    if (!TextOfBlock(format, memory, text))
        return nullptr;
    auto held = sBlocks.find(format);
    if (held != sBlocks.end() && held->second != memory)
        Win32Clipboard_GlobalFree(held->second);
    sBlocks[format] = memory;
    sChanged = true;
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (!IsTextFormat(format))
        return FALSE;
    if (!sOpen)
        DropStaleBlocks();
    if (!sBlocks.empty())
        return TRUE;
    return KRN::GetClipboardServices().HasText() ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format) {
    if (!sOpen || !IsTextFormat(format))
        return nullptr;
    DropStaleBlocks();
    const auto held = sBlocks.find(format);
    if (held != sBlocks.end())
        return static_cast<HANDLE>(held->second);
    std::string text;
    if (!CurrentText(text, true) || text.empty())
        return nullptr;
    HGLOBAL block = MakeBlock(format, text);
    if (block)
        sBlocks[format] = block;
    return static_cast<HANDLE>(block);
}

HWND SetClipboardViewer(HWND viewer) {
    HWND previous = sViewer;
    sViewer = viewer;
    return previous;
}

BOOL ChangeClipboardChain(HWND leaving, HWND next) {
    if (leaving == sViewer)
        sViewer = next;
    else if (sViewer && IsWindow(sViewer))
        SendMessageA(sViewer, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(leaving),
                     reinterpret_cast<LPARAM>(next));
    return FALSE;
}

HGLOBAL Win32Clipboard_GlobalAlloc(UINT flags, SIZE_T size) {
    HGLOBAL block = GlobalAlloc(flags, size);
    if (block)
        sSizes[block] = size;
    return block;
}

SIZE_T Win32Clipboard_GlobalSize(HGLOBAL block) {
    const auto known = sSizes.find(block);
    return known != sSizes.end() ? known->second : GlobalSize(block);
}

HGLOBAL Win32Clipboard_GlobalFree(HGLOBAL block) {
    sSizes.erase(block);
    return GlobalFree(block);
}

void Win32Clipboard_CheckHost() {
    if (sOpen)
        return;
    const uint64_t changes = KRN::GetClipboardServices().ChangeCount();
    if (changes == sSeen)
        return;
    sSeen = changes;
    TellViewer();
}

namespace KRN {

void SetClipboardServices(vx::host::ClipboardServices* services) {
    sServices = services;
    sBlocksAt = GetClipboardServices().ChangeCount();
    sSeen = sBlocksAt;
}

vx::host::ClipboardServices& GetClipboardServices() {
    if (sServices)
        return *sServices;
    static auto* builtIn = new vx::host::NullClipboardServices();
    return *builtIn;
}

void ResetClipboardForTesting() {
    sOpen = false;
    sChanged = false;
    FreeBlocks();
    sViewer = nullptr;
    sSizes.clear();
    sBlocksAt = GetClipboardServices().ChangeCount();
    sSeen = sBlocksAt;
}

} // namespace KRN
