/*
 * Opens, pumps and paints the small windows the shell draws for itself. A caller creates a window,
 * paints it through a WindowPainter and pumps events from a loop of its own. Rectangles go through
 * GDI calls and text through the host's font renderer, yet both land in the same pixel port behind
 * the device context. Present then hands that port's pixels to the host window.
 */
#include "shell/internal/DialogDrawing.h"

#include <memory>

#include "host/VXHostPixels.h"
#include "host/VXHostSignals.h"
#include "shell/KRNHost.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32GDI.h"
#include "shell/Win32GDIPort.h"
#include "shell/Win32Window.h"

namespace KRN::internal {

namespace {

// Swaps red and blue and sets full alpha, so 0x00563412 becomes 0xFF123456.
uint32_t ToPixel(COLORREF color) {
    return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

const vx::host::FontFace* SystemFace() {
    // The lookup runs once and a failure is kept as null too, so without the font Text draws
    // nothing and returns 0.
    static vx::host::FontFace* face = [] {
        auto* found = new vx::host::FontFace;
        if (!vx::host::FindHostFont(FontFamilyName(0), false, false, found)) {
            delete found;
            return static_cast<vx::host::FontFace*>(nullptr);
        }
        return found;
    }();
    return face;
}

} // namespace

HWND CreateShellWindow(const std::string& title, int32_t width, int32_t height) {
    vx::host::ScreenRect screen{0, 0, 1024, 768};
    GetDisplayServices().Bounds(GetDisplayServices().MainDisplay(), screen);
    // A third of the spare height goes above the window: 400 by 300 on a 1024 by 768 screen at 0,0
    // lands at x 312, y 156.
    const vx::host::ScreenRect content{screen.x + (screen.width - width) / 2,
                                       screen.y + (screen.height - height) / 3, width, height};
    vx::host::WindowStyle style;
    style.decorated = true;
    style.visible = false;
    std::unique_ptr<vx::host::Window> host = GetWindowFactory().Create(title, content, style);
    if (!host)
        return nullptr;
    constexpr bool kNotMain = true;
    auto* record = new HWND_Mac(std::move(host), false, nullptr, nullptr, kNotMain);
    record->SetWindowLongPtrA(GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
    return record->Handle();
}

void PumpHostEvents(uint32_t timeoutMs) {
    vx::host::EventSource& source = GetEventSource();
    vx::host::Event event;
    // An event already waiting is taken without blocking; after a wait, the second poll may still
    // find nothing because the time ran out.
    if (!source.PollEvent(event)) {
        source.WaitEvent(timeoutMs);
        if (!source.PollEvent(event))
            return;
    }
    // Handed back, so that the program's loop still ends the program once this window's loop has ended.
    if (event.kind == vx::host::EventKind::kTerminate) {
        vx::host::RequestTermination();
        return;
    }
    if (DispatchEvent(event))
        return;
    tagMSG msg{};
    if (TranslateEvent(event, &msg))
        DispatchMessageA(&msg);
}

WindowPainter::WindowPainter(HWND window) : mWindow(window) {
    mContext = window ? GetDC(window) : nullptr;
    // A context without a pixel port is given back at once, so a non-null mContext means there is
    // a port. The other methods dereference it on that promise.
    if (mContext && !HDCToGrafPtr(mContext)) {
        ReleaseDC(window, mContext);
        mContext = nullptr;
    }
}

WindowPainter::~WindowPainter() {
    if (mContext)
        ReleaseDC(mWindow, mContext);
}

int32_t WindowPainter::Width() const {
    return mContext ? HDCToGrafPtr(mContext)->width : 0;
}

int32_t WindowPainter::Height() const {
    return mContext ? HDCToGrafPtr(mContext)->height : 0;
}

void WindowPainter::Fill(const RECT& rect, COLORREF color) {
    if (!mContext)
        return;
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect_Win32(mContext, &rect, brush);
    DeleteObject(brush);
}

void WindowPainter::Frame(const RECT& rect, COLORREF color, int32_t pen) {
    // Right and bottom are exclusive: with bottom 50 and pen 2 the lower bar covers rows 48 and
    // 49.
    Fill({rect.left, rect.top, rect.right, rect.top + pen}, color);
    Fill({rect.left, rect.bottom - pen, rect.right, rect.bottom}, color);
    Fill({rect.left, rect.top, rect.left + pen, rect.bottom}, color);
    Fill({rect.right - pen, rect.top, rect.right, rect.bottom}, color);
}

int32_t WindowPainter::Text(int32_t x, int32_t y, const std::string& text, COLORREF color, int32_t points) {
    const vx::host::FontFace* face = SystemFace();
    if (!mContext || !face)
        return 0;
    KRNPixelPort* port = HDCToGrafPtr(mContext);
    // The stride is passed in pixels, at 4 bytes each: 1280 row bytes make 320.
    return vx::host::DrawHostText(*face, points, text, ToPixel(color),
                                  reinterpret_cast<uint32_t*>(port->pixels.data()), port->width, port->height,
                                  static_cast<size_t>(port->rowBytes / 4), x, y);
}

bool WindowPainter::Present() {
    HWND_Mac* record = HWND_Mac::FromHandle(mWindow);
    if (!mContext || !record || !record->HostWindow())
        return false;
    const KRNPixelPort* port = HDCToGrafPtr(mContext);
    return vx::host::PresentWindowPixels(record->HostWindow()->Id(),
                                         reinterpret_cast<const uint32_t*>(port->pixels.data()), port->width,
                                         port->height, static_cast<size_t>(port->rowBytes / 4));
}

} // namespace KRN::internal
