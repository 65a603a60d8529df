#pragma once

#include "host/VXHostClipboard.h"
#include "shell/Win32Process.h"
#include "shell/Win32Types.h"

// The Win32 clipboard of the emulation on the host's clipboard, for text: CF_TEXT (bytes in the
// system code page, UTF-8 here) and CF_UNICODETEXT (UTF-16 units), each ending at a 0. Other formats
// are refused. Data put on an open clipboard reaches the host when the clipboard closes; the viewer
// chain's first window is then sent WM_DRAWCLIPBOARD, and again when the message loop finds that
// another program changed the host's clipboard (Win32Clipboard_CheckHost). Blocks handed to
// SetClipboardData belong to the clipboard from then on; blocks from GetClipboardData belong to it
// too and stay valid until the clipboard is emptied, closed or changed. Main thread.

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;

// FALSE while the clipboard is open already.
BOOL OpenClipboard(HWND owner);
// Writes what was put on the clipboard since it opened to the host and tells the viewer chain.
// FALSE when the clipboard is not open or the host refused the text.
BOOL CloseClipboard();
// Drops the clipboard's data; the host's clipboard is cleared when the clipboard closes. Needs it open.
BOOL EmptyClipboard();
// Takes `block` (text of `format` up to its first 0, within its size when it came from
// Win32Clipboard_GlobalAlloc) and answers it; null, with the block still the caller's, when the
// clipboard is not open, the format is not a text format or the text does not convert.
HANDLE SetClipboardData(UINT format, HANDLE block);
BOOL IsClipboardFormatAvailable(UINT format);
// The clipboard's text as a block of `format`; null when it is not open or holds no text.
HANDLE GetClipboardData(UINT format);
// Puts `viewer` at the head of the viewer chain and answers the window that was there (null for none).
HWND SetClipboardViewer(HWND viewer);
// Takes `leaving` out of the chain: when it is the head, `next` becomes the head; otherwise the head
// is sent WM_CHANGECBCHAIN (leaving, next) to pass along. Always FALSE.
BOOL ChangeClipboardChain(HWND leaving, HWND next);

// Global memory whose size is kept, so that clipboard blocks can be read within their length;
// blocks of other allocators are answered as GlobalSize answers them.
HGLOBAL Win32Clipboard_GlobalAlloc(UINT flags, SIZE_T size);
SIZE_T Win32Clipboard_GlobalSize(HGLOBAL block);
HGLOBAL Win32Clipboard_GlobalFree(HGLOBAL block);

// Sends WM_DRAWCLIPBOARD to the head of the viewer chain when the host's clipboard changed since
// the last look. The message loop calls it before taking a host event.
void Win32Clipboard_CheckHost();

namespace KRN {

// The host clipboard in use: borrowed, must outlive its use; null restores the built-in clipboard in
// memory. Main thread.
void SetClipboardServices(vx::host::ClipboardServices* services);
vx::host::ClipboardServices& GetClipboardServices();

// Closes and empties the clipboard, forgets the viewer chain and the sizes kept (tests).
void ResetClipboardForTesting();

} // namespace KRN
