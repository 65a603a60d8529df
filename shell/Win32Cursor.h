#pragma once

#include <cstddef>
#include <cstdint>

#include "host/VXHostCursor.h"
#include "shell/KRNPathFiles.h"
#include "shell/Win32Types.h"
#include "shell/Win32Window.h"

// Cursors of the Win32 emulation: the predefined ids as the host's theme cursors, and cursor files
// (".cur", ".ani") as named colour cursors; the current cursor, the show count, the cursor position.
// Resource cursors come from the override list "Win32 Resource Overrides.plist" in the program's
// resources folder (KRN::ResourcesFolder): a dictionary from resource-type names to dictionaries from
// decimal ids to file names; cursors use the type "Cursors" and lie in the subfolder "Cursors".
// Main thread only.
//
// Handles: an HCURSOR is the address of its HCURSOR_Mac; it is valid while the cursor lives. Loaded
// resource cursors are cached by id for the whole run; DestroyCursor ends one.

#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)

constexpr int32_t kCursorIdArrow = 32512;
constexpr int32_t kNoResourceId = -1;
constexpr int32_t kNamedColorCursor = -1;
constexpr size_t kCursorNameSize = 256;

class HCURSOR_Mac {
public:
    // The theme cursor of a predefined id (the arrow for any id without one of its own).
    explicit HCURSOR_Mac(int32_t resourceId);
    // A named colour cursor, registered under `name` (cut to 255 bytes).
    HCURSOR_Mac(const char* name, int32_t resourceId);
    // Unregisters a named cursor and takes the cursor out of the cache (and out of being current).
    ~HCURSOR_Mac();
    HCURSOR_Mac(const HCURSOR_Mac&) = delete;
    HCURSOR_Mac& operator=(const HCURSOR_Mac&) = delete;

    // Shows the cursor: the named colour cursor, or the theme cursor.
    void Set() const;

    int32_t ThemeCursor() const { return mThemeCursor; }
    const char* Name() const { return mName; }
    int32_t ResourceId() const { return mResourceId; }

private:
    int32_t mThemeCursor;
    char mName[kCursorNameSize] = {};
    int32_t mResourceId;
};

struct CURSORINFO {
    DWORD cbSize;
    DWORD flags;
    HCURSOR hCursor;
    POINT ptScreenPos;
};
constexpr DWORD CURSOR_SHOWING = 0x1;

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    void* hbmMask;
    void* hbmColor;
};

// The file name of (type, id) in the override list, UTF-8, terminated, into `buffer`. 0;
// kHostParamError for a null type or buffer (or a size of 0); kHostFileNotFound when the list, the
// type or the id is missing or the name does not fit.
int32_t Win32Res_GetNameForID(const char* type, int32_t id, char* buffer, size_t size);
// Registers the resources folder's "Cursors/<name>" as the colour cursor `name`. 0;
// kHostParamError for an empty name; kHostFileNotFound when the file is missing.
int32_t Win32Res_CreateCursor(const char* name);
// The same for a DOS-style path.
int32_t Win32Res_CreateCursorFromFile(const char* name, const char* dosPath);
// Registers a cursor file as the colour cursor `name` (0 at once when the name is registered): 0,
// the file's read error, kCursorFileDamaged (shell/Win32CursorFile.h) for a damaged file, or
// kHostIOError when the host refuses the image.
int32_t Win32Res_CreateCursorFromFSRef(const char* name, const FSRef& file);

// `name` up to 0xFFFF is a resource id: the cached cursor, else the override list's file, else the
// theme cursor of the id. A larger `name` is a file in the resources folder's "Cursors" folder, not
// cached. Whatever cannot be loaded gives the arrow. `instance` is not used.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// A colour cursor named after the file (the text after the last "\" or "/"), not cached; the arrow
// when the file cannot be read.
HCURSOR LoadCursorFromFileA(LPCSTR path);
// Null: cursors are made from files only.
HCURSOR CreateCursor(HINSTANCE instance, int hotSpotX, int hotSpotY, int width, int height, const void* andPlane,
                     const void* xorPlane);
// Destroys the cursor; FALSE with ERROR_INVALID_PARAMETER for null.
BOOL DestroyCursor(HCURSOR cursor);

// The current cursor; when none is set the arrow becomes current (without being shown).
HCURSOR GetCursor_Win32();
// Makes `cursor` current and, while the cursor is visible, shows it; returns the previous one. A
// null cursor is recorded and nothing new is shown.
HCURSOR SetCursor_Win32(HCURSOR cursor);
// Raises (show) or lowers the show count (KRN::mCursorLevel) and returns it. From -1 to 0 the
// current cursor is shown and follows the mouse again; from 0 to -1 it is hidden and uncoupled (the
// mouse then only reports motion).
int ShowCursor_Win32(BOOL show);
// Steps ShowCursor_Win32 until the count is `level`; returns the count before.
int32_t MacForceWin32CursorLevel(int32_t level);

// Moves the mouse to a global point and queues (without coalescing) a WM_MOUSEMOVE for the window
// under it (null when none), lParam = y << 16 | x. TRUE.
BOOL SetCursorPos(int x, int y);
// The global mouse position, pinned to the captured game display when the mouse is clipped. TRUE;
// FALSE with ERROR_INVALID_PARAMETER for null.
BOOL GetCursorPos(POINT* point);
BOOL GetCursorInfo(CURSORINFO* info);

// A new icon record {instance, 1}, never freed (icons are not drawn).
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// Null.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
// 0.
BOOL GetIconInfo(HICON icon, ICONINFO* info);

// The hooks of a DirectInput mouse device; nothing here makes one, so they do nothing and return
// their argument (capturing the cursor returns null).
void* DInputMacMouse_ReleaseCursor(void* device);
void* DInputMacMouse_CaptureCursor(void* device);
void* DInputMacMouse_ReleaseMouseClicks(void* device);
void* DInputMacMouse_CaptureMouseClicks(void* device);

namespace KRN {
// The host's cursor and live input state (borrowed; it must outlive its use). Null restores the
// built-in one, a NullCursorServices. The program entry hands over the SDL one.
void SetCursorServices(vx::host::CursorServices* services);
vx::host::CursorServices& GetCursorServices();
// Destroys every cached cursor, forgets the current one and the override list, and sets the show
// count to 0. Tests.
void ResetCursorsForTesting();
} // namespace KRN
