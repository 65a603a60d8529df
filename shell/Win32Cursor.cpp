/*
 * Provides Win32 cursor handles on top of the host's cursor services. A handle points to an
 * HCURSOR_Mac, which stands for a theme cursor or for a colour cursor registered with the host
 * under a name. Loading by number tries the cache, then the override list, which can replace a
 * resource by a file; what fails to load becomes the arrow. The current cursor and the show level
 * are kept separately: a cursor set while hidden is only remembered, and reaches the host when the
 * level returns to 0.
 */
#include "shell/Win32Cursor.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/VXPropertyList.h"
#include "shell/KRNConvertTime.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNPath.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32CursorFile.h"
#include "shell/Win32Message.h"
#include "shell/Win32Process.h"

namespace {

constexpr const char* kOverrideListName = "Win32 Resource Overrides.plist";
constexpr const char* kCursorFolder = "Cursors";
constexpr const char* kCursorType = "Cursors";
// A cursor file is a few kilobytes; anything far larger is not one.
constexpr std::streamoff kMaxCursorFileSize = 4 << 20;

// Null selects the built-in services, see GetCursorServices.
vx::host::CursorServices* sServices = nullptr;
// Cursors loaded by resource number, one object for each number. The destructor of HCURSOR_Mac
// removes its own entry, so the map holds no deleted cursors.
std::map<int32_t, HCURSOR_Mac*> sCache;
HCURSOR_Mac* sCurrent = nullptr;
// No value means the list was not read yet; an empty dictionary means it was read and gave
// nothing.
std::optional<vx::host::PreferenceValue::Dictionary> sOverrides;

vx::host::CursorServices& Services() {
    return KRN::GetCursorServices();
}

// Numbers without a case of their own get the arrow, so every number yields a cursor that can be
// shown.
int32_t ThemeCursorOf(int32_t resourceId) {
    switch (resourceId) {
    case 32513:
        return static_cast<int32_t>(vx::host::ThemeCursor::kIBeam);
    case 32514:
    case 32650:
        return static_cast<int32_t>(vx::host::ThemeCursor::kWatch);
    case 32515:
        return static_cast<int32_t>(vx::host::ThemeCursor::kCross);
    case 32649:
        return static_cast<int32_t>(vx::host::ThemeCursor::kOpenHand);
    default:
        return static_cast<int32_t>(vx::host::ThemeCursor::kArrow);
    }
}

// The override list, read once; null when there is none or it cannot be read.
const vx::host::PreferenceValue::Dictionary* Overrides() {
    if (!sOverrides) {
        vx::host::PreferenceValue::Dictionary root;
        std::string failure;
        const std::string path = KRN::ResourcesFolder() + "/" + kOverrideListName;
        if (!vx::host::ReadPropertyListFile(path, root, failure))
            root.clear();
        // A failed read is stored as an empty dictionary too, so a missing list is not looked for
        // again at each lookup.
        sOverrides = std::move(root);
    }
    return sOverrides->empty() ? nullptr : &*sOverrides;
}

// Level 0 is the lowest visible one; each further hide goes below it.
bool IsVisible() {
    return KRN::mCursorLevel >= 0;
}

HCURSOR_Mac* CursorOf(HCURSOR cursor) {
    return static_cast<HCURSOR_Mac*>(cursor);
}

} // namespace

HCURSOR_Mac::HCURSOR_Mac(int32_t resourceId) : mThemeCursor(ThemeCursorOf(resourceId)), mResourceId(resourceId) {}

HCURSOR_Mac::HCURSOR_Mac(const char* name, int32_t resourceId)
    : mThemeCursor(kNamedColorCursor), mResourceId(resourceId) {
    // A name longer than the field is cut, and the cut name is then the one used to show and
    // unregister the cursor.
    std::snprintf(mName, sizeof mName, "%s", name ? name : "");
}

HCURSOR_Mac::~HCURSOR_Mac() {
    if (mThemeCursor == kNamedColorCursor)
        Services().UnregisterColorCursor(mName);
    // The entry is erased only when it holds this very object; a different cursor cached under the
    // same number keeps its place.
    const auto cached = sCache.find(mResourceId);
    if (cached != sCache.end() && cached->second == this)
        sCache.erase(cached);
    // A destroyed cursor cannot stay current: the next GetCursor_Win32 gives the arrow.
    if (sCurrent == this)
        sCurrent = nullptr;
}

// Does not look at the show level; SetCursor_Win32 and ShowCursor_Win32 decide when the host may
// be told.
void HCURSOR_Mac::Set() const {
    if (mThemeCursor == kNamedColorCursor)
        Services().ShowColorCursor(mName);
    else
        Services().ShowThemeCursor(static_cast<vx::host::ThemeCursor>(mThemeCursor));
}

// Looks up type, then number, in the override list. The key is the number in decimal: 32513 is
// found as "32513". The buffer is written only on success.
int32_t Win32Res_GetNameForID(const char* type, int32_t id, char* buffer, size_t size) {
    if (!type || !buffer || size == 0)
        return kHostParamError;
    const vx::host::PreferenceValue::Dictionary* list = Overrides();
    if (!list)
        return kHostFileNotFound;
    const auto typeEntry = list->find(type);
    if (typeEntry == list->end() || !typeEntry->second.AsDictionary())
        return kHostFileNotFound;
    const vx::host::PreferenceValue::Dictionary& names = *typeEntry->second.AsDictionary();
    const auto nameEntry = names.find(std::to_string(id));
    if (nameEntry == names.end() || !nameEntry->second.AsString())
        return kHostFileNotFound;
    const std::string& name = *nameEntry->second.AsString();
    // Names are refused rather than cut, since a cut name would point to another file. A buffer of
    // 8 takes at most 7 characters and the terminator.
    if (name.size() + 1 > size)
        return kHostFileNotFound;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return kHostNoError;
}

int32_t Win32Res_CreateCursorFromFSRef(const char* name, const FSRef& file) {
    if (!name || !*name)
        return kHostParamError;
    // A registered name counts as success without opening the file, so loading the same cursor
    // again costs no decoding.
    if (Services().IsColorCursorRegistered(name))
        return kHostNoError;
    std::ifstream stream(file.path, std::ios::binary);
    if (!stream)
        return kHostFileNotFound;
    // The length is taken from the end position and checked before the buffer is allocated, so an
    // oversized file is never read into memory.
    stream.seekg(0, std::ios::end);
    const std::streamoff length = stream.tellg();
    if (length < 0)
        return kHostIOError;
    if (length > kMaxCursorFileSize)
        return KRN::kCursorFileDamaged;
    stream.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), length))
        return kHostIOError;
    KRN::tCursorPixels pixels;
    const int32_t result = KRN::DecodeCursorFile(bytes.data(), bytes.size(), &pixels);
    if (result != kHostNoError)
        return result;
    vx::host::ColorCursorImage image;
    image.width = pixels.width;
    image.height = pixels.height;
    image.hotSpotX = pixels.hotSpotX;
    image.hotSpotY = pixels.hotSpotY;
    image.rgba = std::move(pixels.rgba);
    return Services().RegisterColorCursor(name, image) ? kHostNoError : kHostIOError;
}

int32_t Win32Res_CreateCursor(const char* name) {
    if (!name || !*name)
        return kHostParamError;
    // The name comes from the override list or a caller: it must name a file inside the folder.
    if (std::strchr(name, '/') || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0)
        return kHostFileNotFound;
    const std::string path = KRN::ResourcesFolder() + "/" + kCursorFolder + "/" + name;
    FSRef file;
    bool isFolder = false;
    if (MacPath2FSRef(path.c_str(), &file, &isFolder) != kHostNoError || isFolder)
        return kHostFileNotFound;
    return Win32Res_CreateCursorFromFSRef(name, file);
}

int32_t Win32Res_CreateCursorFromFile(const char* name, const char* dosPath) {
    if (!name || !*name || !dosPath)
        return kHostParamError;
    FSRef file;
    bool isFolder = false;
    if (DOSPath2FSRef(dosPath, &file, &isFolder) != kHostNoError || isFolder)
        return kHostFileNotFound;
    return Win32Res_CreateCursorFromFSRef(name, file);
}

// Values up to 0xFFFF are resource numbers carried in the pointer; anything larger is a pointer to
// a file name. A number without an override becomes a theme cursor. Cursors loaded by file name
// are not cached, so each such call gives a new object.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    int32_t id = kNoResourceId;
    HCURSOR_Mac* cursor = nullptr;
    char fileName[kCursorNameSize] = {};
    if (value > 0xFFFF) {
        std::snprintf(fileName, sizeof fileName, "%s", name);
    } else {
        id = static_cast<int32_t>(value);
        const auto cached = sCache.find(id);
        if (cached != sCache.end())
            return cached->second;
        if (Win32Res_GetNameForID(kCursorType, id, fileName, sizeof fileName) != kHostNoError)
            cursor = new HCURSOR_Mac(id);
    }
    if (!cursor && fileName[0] != '\0' && Win32Res_CreateCursor(fileName) == kHostNoError)
        cursor = new HCURSOR_Mac(fileName, id);
    if (!cursor) {
        // The fallback shares the cached arrow. The number asked for gets no entry of its own, so
        // the next load tries its file again.
        const auto arrow = sCache.find(kCursorIdArrow);
        if (arrow != sCache.end())
            return arrow->second;
        id = kCursorIdArrow;
        cursor = new HCURSOR_Mac(id);
    }
    if (id != kNoResourceId)
        sCache.emplace(id, cursor);
    return cursor;
}

HCURSOR LoadCursorFromFileA(LPCSTR path) {
    if (!path)
        return LoadCursorA(nullptr, IDC_ARROW);
    // The host knows the cursor by the last part of the path: "ART\HAND.CUR" registers as
    // "HAND.CUR". Both kinds of slash separate.
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '\\' || *c == '/')
            name = c + 1;
    }
    if (Win32Res_CreateCursorFromFile(name, path) != kHostNoError)
        return LoadCursorA(nullptr, IDC_ARROW);
    return new HCURSOR_Mac(name, kNoResourceId);
}

HCURSOR CreateCursor(HINSTANCE, int, int, int, int, const void*, const void*) {
    return nullptr;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (!cursor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The destructor also unregisters a colour cursor, clears the cache entry and resets the
    // current cursor, so the handle must not be used afterwards.
    delete CursorOf(cursor);
    return TRUE;
}

// Falls back to the arrow when nothing is current, and makes it current without showing it.
HCURSOR GetCursor_Win32() {
    if (!sCurrent)
        sCurrent = CursorOf(LoadCursorA(nullptr, IDC_ARROW));
    return sCurrent;
}

HCURSOR SetCursor_Win32(HCURSOR cursor) {
    HCURSOR_Mac* previous = sCurrent;
    // Setting the current cursor again does not reach the host. A null cursor clears the current
    // one and leaves the host's image as it is.
    if (CursorOf(cursor) != sCurrent) {
        sCurrent = CursorOf(cursor);
        if (sCurrent && IsVisible())
            sCurrent->Set();
    }
    return previous;
}

int ShowCursor_Win32(BOOL show) {
    if (show) {
        // Only the step from -1 to 0 tells the host. After two hides (0, -1, -2) the first show
        // gives -1 and changes nothing; the second gives 0 and shows the cursor.
        if (++KRN::mCursorLevel == 0) {
            // The image is set before the cursor appears, as it may have been changed while
            // hidden.
            if (sCurrent)
                sCurrent->Set();
            Services().SetCursorVisible(true);
            Services().SetMouseCoupled(true);
        }
    } else if (--KRN::mCursorLevel == -1) {
        Services().SetCursorVisible(false);
        Services().SetMouseCoupled(false);
    }
    return KRN::mCursorLevel;
}

int32_t MacForceWin32CursorLevel(int32_t level) {
    const int32_t previous = KRN::mCursorLevel;
    // Moves one step at a time through ShowCursor_Win32, so that crossing between -1 and 0 still
    // reaches the host. The former level is returned for restoring it later.
    while (KRN::mCursorLevel < level)
        ShowCursor_Win32(TRUE);
    while (KRN::mCursorLevel > level)
        ShowCursor_Win32(FALSE);
    return previous;
}

BOOL SetCursorPos(int x, int y) {
    SetMacMouse(x, y);
    HWND target = nullptr;
    // The first hit in front-to-back order is the topmost window at the point; without a hit the
    // message carries a null window.
    for (uint32_t id : KRN::GetWindowFactory().FrontToBack()) {
        const HWND hwnd = HWND_Mac::FromHostWindow(id);
        const HWND_Mac* record = HWND_Mac::FromHandle(hwnd);
        if (!record || !record->HostWindow())
            continue;
        const vx::host::ScreenRect bounds = record->HostWindow()->ContentBounds();
        // Right and bottom edges lie outside: x 100 with width 50 covers 100 to 149.
        if (x >= bounds.x && x < bounds.x + bounds.width && y >= bounds.y && y < bounds.y + bounds.height) {
            target = hwnd;
            break;
        }
    }
    tagMSG msg{};
    msg.hwnd = target;
    msg.message = WM_MOUSEMOVE;
    // y goes into the high word and x into the low one: x 300, y 200 gives 0x00C8012C. The masks
    // keep a negative x from spilling into y's half.
    msg.lParam = static_cast<LPARAM>(static_cast<uint32_t>(y & 0xFFFF) << 16 | static_cast<uint32_t>(x & 0xFFFF));
    msg.time = GetTickCount();
    msg.pt = POINT{x, y};
    QueueMSG(&msg, false);
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int32_t x = 0;
    int32_t y = 0;
    Services().GlobalMousePosition(x, y);
    POINT global{x, y};
    PinMouseCoords(&global, false);
    *point = global;
    return TRUE;
}

BOOL GetCursorInfo(CURSORINFO* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->flags = IsVisible() ? CURSOR_SHOWING : 0;
    // A hidden cursor still reports its handle; only the flags tell that it is not showing.
    info->hCursor = GetCursor_Win32();
    GetCursorPos(&info->ptScreenPos);
    return TRUE;
}

namespace {
struct IconRecord {
    HINSTANCE instance;
    int32_t kind;
};
} // namespace

HICON LoadIconA(HINSTANCE instance, LPCSTR) {
    return new IconRecord{instance, 1};
}

HANDLE LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT) {
    return nullptr;
}

BOOL GetIconInfo(HICON, ICONINFO*) {
    return 0;
}

void* DInputMacMouse_ReleaseCursor(void* device) {
    return device;
}

void* DInputMacMouse_CaptureCursor(void*) {
    return nullptr;
}

void* DInputMacMouse_ReleaseMouseClicks(void* device) {
    return device;
}

void* DInputMacMouse_CaptureMouseClicks(void* device) {
    return device;
}

namespace KRN {

void SetCursorServices(vx::host::CursorServices* services) {
    sServices = services;
}

vx::host::CursorServices& GetCursorServices() {
    if (sServices)
        return *sServices;
    // Never destroyed: cursors may still be destroyed while the process exits.
    static auto* builtIn = new vx::host::NullCursorServices();
    return *builtIn;
}

void ResetCursorsForTesting() {
    // Each delete erases its own entry through the destructor, which is what ends this loop; an
    // iterator kept across the delete would be invalid.
    while (!sCache.empty())
        delete sCache.begin()->second;
    // A current cursor that was never cached is still set here; it is forgotten, not deleted.
    sCurrent = nullptr;
    sOverrides.reset();
    mCursorLevel = 0;
}

} // namespace KRN
