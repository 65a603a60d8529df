#pragma once

#include <cstdint>

#include "shell/Win32Process.h"
#include "shell/Win32Types.h"

class cIVXClipboard;
class cIVXString;

// The Win32 clipboard and global-memory calls the bridge makes, as a table so that the host route to
// a real clipboard can be put in later without touching the bridge. The default table is the emulated
// clipboard on the host's (shell/Win32Clipboard.h), with memory from the emulated global heap.
struct cWin32ClipboardFunctions {
    BOOL (*openClipboard)(HWND owner);
    BOOL (*closeClipboard)();
    BOOL (*emptyClipboard)();
    BOOL (*isClipboardFormatAvailable)(UINT format);
    HANDLE (*getClipboardData)(UINT format);
    // Takes the block on success (non-null result); the caller still owns it on failure.
    HANDLE (*setClipboardData)(UINT format, HANDLE block);
    HWND (*setClipboardViewer)(HWND viewer);
    BOOL (*changeClipboardChain)(HWND leaving, HWND next);
    HGLOBAL (*globalAlloc)(UINT flags, SIZE_T size);
    LPVOID (*globalLock)(HGLOBAL block);
    BOOL (*globalUnlock)(HGLOBAL block);
    SIZE_T (*globalSize)(HGLOBAL block);
    HGLOBAL (*globalFree)(HGLOBAL block);
};

// The table in use; main thread only.
const cWin32ClipboardFunctions& GetWin32ClipboardFunctions();
// Installs `functions` (kept by pointer, must outlive its use); null restores the default table.
void SetWin32ClipboardFunctions(const cWin32ClipboardFunctions* functions);
const cWin32ClipboardFunctions& DefaultWin32ClipboardFunctions();

// Links the system clipboard with the host's clipboard: text put on the system clipboard is written to
// the host's as format 1 (system code page) and 13 (UTF-16), and a hidden window in the host's
// clipboard-viewer chain reads text another program puts there onto the system clipboard. A reading and
// a writing depth stop the two directions from echoing each other. The clipboard owns the bridge; the
// bridge holds no reference on it. Main thread only.
class cWin32ClipboardSupport {
public:
    static constexpr const char* kWindowClassName = "Win32ClipboardSupportClass";
    static constexpr const char* kWindowName = "Win32ClipboardSupport";
    static constexpr UINT kFormatText = 1;
    static constexpr UINT kFormatUnicodeText = 13;
    static constexpr UINT kDrawClipboard = 0x0308;
    static constexpr UINT kChangeClipboardChain = 0x030D;

    explicit cWin32ClipboardSupport(cIVXClipboard* clipboard);
    // Leaves the viewer chain and destroys the window; the class stays registered.
    ~cWin32ClipboardSupport();
    cWin32ClipboardSupport(const cWin32ClipboardSupport&) = delete;
    cWin32ClipboardSupport& operator=(const cWin32ClipboardSupport&) = delete;

    // Replaces `text` with the host clipboard's text (UTF-16 preferred) in the framework encoding. False,
    // with `text` untouched, when disabled, during a write, when the clipboard does not open or holds no text.
    bool ReadTextFromWin32Clipboard(cIVXString& text);
    // Puts `text` on the host's clipboard in both formats. False when disabled, during a read, when the
    // clipboard does not open, or when a block for a format could not be allocated or locked (the other
    // format is still written).
    bool WriteTextToWin32Clipboard(const cIVXString& text);
    static LRESULT WindowProcedure(HWND window, UINT message, WPARAM first, LPARAM second);

    HWND Window() const { return mWindow; }
    HWND NextViewer() const { return mNextViewer; }

private:
    bool WriteBlock(UINT format, const void* bytes, SIZE_T size, SIZE_T terminatorSize);

    bool mEnabled = true;
    int32_t mReadingDepth = 0;
    int32_t mWritingDepth = 0;
    cIVXClipboard* mClipboard;
    HWND mWindow = nullptr;
    HWND mNextViewer = nullptr;
};
