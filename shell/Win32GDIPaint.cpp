/*
 * Tracks which parts of each window need repainting, brackets a paint, and fills rectangles in
 * pixel ports, with rectangle arithmetic and device metrics beside them. InvalidateRect adds to a
 * window's update region, ValidateRect takes away from it, UpdateWindow sends WM_PAINT while it
 * holds anything, and EndPaint drops it. BeginPaint and EndPaint share one process-wide flag, so a
 * paint must be ended before another can begin, even on another window. A fill goes from device
 * context to port, is cut to the port and its clip, and reaches the pixels through FillArea.
 */
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <unordered_map>

#include "host/VXHostWindow.h"
#include "shell/Win32GDI.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "shell/internal/GDIState.h"

namespace {

// One paint at a time, process-wide.
int sPainting = 0;
// Lets ForgetWindowPaint tell whether the open paint belongs to its window; null while no paint is
// open.
HWND sPaintedWindow = nullptr;

// Update regions by window, in window content coordinates.
std::unordered_map<HWND, KRNRegion>& UpdateRegions() {
    // Allocated and not deleted, so no destructor runs at exit and late callers still find a
    // usable map.
    static auto* regions = new std::unordered_map<HWND, KRNRegion>();
    return *regions;
}

vx::host::Window* HostWindowOf(HWND hwnd) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window ? window->HostWindow() : nullptr;
}

RECT WholeWindow(vx::host::Window* host) {
    const vx::host::ScreenRect content = host->ContentBounds();
    return RECT{0, 0, std::max(content.width, 0), std::max(content.height, 0)};
}

// A rectangle as the 16-bit coordinates of the Mac side keep it.
RECT Through16Bits(const RECT& rect) {
    // InvalidateRect and ValidateRect both send their rectangles through this round trip, so
    // validating the same numbers cancels an invalidation exactly.
    MacRect mac{};
    Win2MacRect(&rect, &mac);
    RECT back{};
    Mac2WinRect(&mac, &back);
    return back;
}

// Inverted edges count as empty too, which the callers of Intersection rely on for rectangles that
// do not meet.
bool IsEmptyRect(const RECT& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

void ClearRect(RECT* rect) {
    *rect = RECT{0, 0, 0, 0};
}

// Fills the pixels of `area` (inside the port) with the pattern: set bits the colour, clear bits
// the background. The pattern is anchored at the port's origin.
void FillArea(KRNPixelPort& port, const RECT& area, const uint8_t pattern[8], uint32_t foreground,
              uint32_t background) {
    const bool solidFore = std::all_of(pattern, pattern + 8, [](uint8_t row) { return row == 0xFF; });
    const bool solidBack = std::all_of(pattern, pattern + 8, [](uint8_t row) { return row == 0x00; });
    const int32_t width = area.right - area.left;
    if (port.depth == 32 && (solidFore || solidBack)) {
        // The C library's wide-character fill is its vectorised 32-bit fill (wchar_t is 32 bits
        // here); rows that follow each other without a gap are filled in one go.
        static_assert(sizeof(wchar_t) == sizeof(uint32_t));
        const auto value = static_cast<wchar_t>(solidFore ? foreground : background);
        // Rows can be joined only if the area spans the full width and the rows have no padding;
        // otherwise one long fill would overwrite pixels outside the area.
        const bool contiguous = area.left == 0 && width == port.width && port.rowBytes == width * 4;
        const int32_t rows = contiguous ? 1 : area.bottom - area.top;
        const size_t count = contiguous ? static_cast<size_t>(width) * static_cast<size_t>(area.bottom - area.top)
                                        : static_cast<size_t>(width);
        for (int32_t i = 0; i < rows; ++i)
            std::wmemset(reinterpret_cast<wchar_t*>(port.Row(area.top + i)) + area.left, value, count);
        return;
    }
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* row = port.Row(y);
        // The pattern is indexed by port coordinates, so the pieces of a clipped fill line up.
        // Bits run from the most significant: x = 10 is column 2, read with a shift of 5.
        const uint8_t bits = pattern[y & 7];
        for (int32_t x = area.left; x < area.right; ++x) {
            const uint32_t value = (bits >> (7 - (x & 7))) & 1 ? foreground : background;
            switch (port.depth) {
            case 32:
                reinterpret_cast<uint32_t*>(row)[x] = value;
                break;
            case 16: {
                const auto half = static_cast<uint16_t>(value);
                std::memcpy(row + static_cast<size_t>(x) * 2, &half, 2);
                break;
            }
            case 8:
                row[x] = static_cast<uint8_t>(value);
                break;
            default: {
                // Several pixels share a byte, so only the masked bits may change. At depth 1, x =
                // 10 lies in byte 1 with shift 8 - (1 + 2) = 5 and mask 0x20.
                const int perByte = 8 / port.depth;
                const int shift = 8 - port.depth * (1 + x % perByte);
                const auto mask = static_cast<uint8_t>(((1u << port.depth) - 1) << shift);
                uint8_t& byte = row[x / perByte];
                byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
                break;
            }
            }
        }
    }
}

// The result may be inverted: {0,0,5,5} and {8,0,9,5} give left 8 and right 5. Test it with
// IsEmptyRect before use.
RECT Intersection(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

} // namespace

void KRN::internal::ForgetWindowPaint(HWND hwnd) {
    UpdateRegions().erase(hwnd);
    // If the window goes away in the middle of its paint, the flag has to be released here, or
    // BeginPaint would go on refusing other windows.
    if (sPainting != 0 && sPaintedWindow == hwnd) {
        sPainting = 0;
        sPaintedWindow = nullptr;
    }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!hwnd || sPainting != 0)
        return nullptr;
    sPainting = 1;
    sPaintedWindow = hwnd;
    vx::host::Window* host = HostWindowOf(hwnd);
    if (!host)
        return nullptr;
    if (paint) {
        std::memset(paint, 0, sizeof *paint);
        paint->hdc = GetDC(hwnd);
        paint->fErase = FALSE;
        // The paint area is the whole content, not the update region, so the painter is asked to
        // redraw everything. This matches EndPaint, which drops the whole region.
        paint->rcPaint = WholeWindow(host);
    }
    return GetDC(hwnd);
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) {
    if (!hwnd || sPainting == 0)
        return TRUE;
    sPainting = 0;
    sPaintedWindow = nullptr;
    if (HostWindowOf(hwnd))
        UpdateRegions().erase(hwnd);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!HostWindowOf(hwnd))
        return FALSE;
    const auto found = UpdateRegions().find(hwnd);
    // The region is not cleared here: it stays until EndPaint or ValidateRect removes it. The
    // handler may erase the map entry, so the iterator must not be used after the send.
    if (found != UpdateRegions().end() && !found->second.IsEmpty())
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
    vx::host::Window* host = HostWindowOf(hwnd);
    if (!host)
        return FALSE;
    // The map entry is created on first use, and an empty rectangle adds nothing to it, so an
    // entry can exist with an empty region. That is why UpdateWindow also tests IsEmpty.
    UpdateRegions()[hwnd].Add(rect ? Through16Bits(*rect) : WholeWindow(host));
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    vx::host::Window* host = HostWindowOf(hwnd);
    if (!host)
        return FALSE;
    const auto found = UpdateRegions().find(hwnd);
    if (found != UpdateRegions().end()) {
        found->second.Subtract(rect ? Through16Bits(*rect) : WholeWindow(host));
        if (found->second.IsEmpty())
            UpdateRegions().erase(found);
    }
    return TRUE;
}

KRNRegion GetWindowUpdateRegion(HWND hwnd) {
    // A handle that is no longer a window loses its leftover entry here. The caller gets a copy of
    // the region, so later invalidations do not change it.
    if (!HWND_Mac::IsHWND(hwnd)) {
        UpdateRegions().erase(hwnd);
        return KRNRegion();
    }
    const auto found = UpdateRegions().find(hwnd);
    return found == UpdateRegions().end() ? KRNRegion() : found->second;
}

BOOL FillRect_Win32(HDC hdc, const RECT* rect, HBRUSH brush) {
    KRNPixelPort* port = HDCToGrafPtr(hdc);
    const HBRUSH_Mac* object = HGDIOBJ_Mac::As<HBRUSH_Mac>(brush);
    if (!port || !rect || !object)
        return FALSE;
    // FillArea does no bounds checks, so this cut keeps it inside the buffer: in a 100 by 100
    // port, {-10,-10,20,20} becomes {0,0,20,20}. A fill wholly outside still succeeds.
    const RECT area = Intersection(*rect, RECT{0, 0, port->width, port->height});
    if (IsEmptyRect(area))
        return TRUE;
    const uint32_t foreground = port->PixelValue(object->color);
    const uint32_t background = port->PixelValue(port->backColor);
    if (!port->clipped) {
        FillArea(*port, area, object->pattern, foreground, background);
        return TRUE;
    }
    // Clip rectangles do not overlap, so no pixel is filled twice. A clipped port with an empty
    // clip draws nothing.
    for (const RECT& clip : port->clip.Rects()) {
        const RECT piece = Intersection(area, clip);
        if (!IsEmptyRect(piece))
            FillArea(*port, piece, object->pattern, foreground, background);
    }
    return TRUE;
}

BOOL SetRect_Win32(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    // The result is built apart from dst, so dst may be the same rectangle as a or b. Rectangles
    // that only touch, such as {0,0,5,5} and {5,0,9,5}, have no common pixel and give FALSE with a
    // zeroed dst.
    const RECT result = Intersection(*a, *b);
    if (IsEmptyRect(result)) {
        ClearRect(dst);
        return FALSE;
    }
    *dst = result;
    return TRUE;
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    RECT result = *a;
    if (b->left <= a->left && b->right >= a->right && b->top <= a->top && b->bottom >= a->bottom) {
        ClearRect(dst);
        return FALSE;
    }
    // A cut is made only where b reaches a's edge: a band through the middle would leave two
    // pieces, which no one rectangle holds, so a stays whole then.
    if (b->left <= a->left && b->right >= a->right) {
        if (a->top < b->top && b->bottom >= a->bottom)
            result.bottom = std::max(b->top, a->top);
        else if (b->top <= a->top && b->bottom < a->bottom)
            result.top = std::max(b->bottom, a->top);
    } else if (b->top <= a->top && b->bottom >= a->bottom) {
        if (a->left < b->left && b->right >= a->right)
            result.right = std::max(b->left, a->left);
        else if (b->left <= a->left && b->right < a->right)
            result.left = std::max(b->right, a->left);
    }
    *dst = result;
    return !IsEmptyRect(result);
}

int GetDeviceCaps(HDC hdc, int index) {
    HDC_Mac* context = HDC_Mac::FromHandle(hdc);
    if (!context)
        return 0;
    const KRNPixelPort* port = context->Port();
    if (context->SharedPort() == KRN::GetTheScreenPort()) {
        // With a main window, the screen means the program's own window.
        const HWND main = HWND_Mac::GetMainHWND();
        if (HWND_Mac* window = HWND_Mac::FromHandle(main); window && window->HostWindow()) {
            const HDC mainContext = GetDC(main);
            if (const KRNPixelPort* mainPort = HDCToGrafPtr(mainContext))
                port = mainPort;
            ReleaseDC(main, mainContext);
        }
    }
    switch (index) {
    case HORZSIZE:
        // Pixels divided by dots per inch give inches, and 25.4 turns them into millimetres, cut
        // to a whole number: 640 pixels at 72 dpi give 225. The test avoids dividing by zero.
        return port->horizontalResolution > 0
                   ? static_cast<int>(static_cast<double>(port->width) / port->horizontalResolution * 25.4)
                   : 0;
    case VERTSIZE:
        return port->verticalResolution > 0
                   ? static_cast<int>(static_cast<double>(port->height) / port->verticalResolution * 25.4)
                   : 0;
    case HORZRES:
        return port->width;
    case VERTRES:
        return port->height;
    case BITSPIXEL:
        return port->depth;
    case PLANES:
        return 1;
    case LOGPIXELSX:
        return port->horizontalResolution;
    case LOGPIXELSY:
        return port->verticalResolution;
    default:
        return 0;
    }
}
