#pragma once

#include <cstdint>
#include <string>

#include "shell/KRNConvertGeometry.h"
#include "shell/Win32Types.h"

// Drawing of the shell's own small windows: rectangles through the emulated GDI on the window's
// pixels, text in the system font with FreeType, and the pixels shown on the host window.
// Main thread.

namespace KRN::internal {

// A colour as a COLORREF (0x00BBGGRR).
constexpr COLORREF MakeColor(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<COLORREF>(red) | static_cast<COLORREF>(green) << 8 | static_cast<COLORREF>(blue) << 16;
}

// A window of the shell's own (a dialog, a progress window): a decorated host window of the given
// content size, centred on the main display, hidden, with DefWindowProcA as its procedure. It never
// becomes the main window, which is the game display's. Destroy it with DestroyWindow. Null when
// the host refuses.
HWND CreateShellWindow(const std::string& title, int32_t width, int32_t height);

// Pumps host events into the handlers and the message queue for at most `timeoutMs` milliseconds,
// returning once one event was handled or the time is up. An end request (kTerminate) is not taken:
// it stays for the program's own loop, and returns at once; the caller's loop ends on
// vx::host::TerminationUnderWay() as if dismissed.
void PumpHostEvents(uint32_t timeoutMs);

class WindowPainter {
public:
    // Begins painting the window's own context; every call below does nothing when it has none.
    explicit WindowPainter(HWND window);
    ~WindowPainter();
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;

    bool IsReady() const { return mContext != nullptr; }
    int32_t Width() const;
    int32_t Height() const;
    void Fill(const RECT& rect, COLORREF color);
    // A frame `pen` pixels wide inside the rectangle.
    void Frame(const RECT& rect, COLORREF color, int32_t pen);
    // Text with its baseline at y; returns its width.
    int32_t Text(int32_t x, int32_t y, const std::string& text, COLORREF color, int32_t points = 12);
    // The window's pixels onto the screen; false without a screen.
    bool Present();

private:
    HWND mWindow;
    HDC mContext = nullptr;
};

} // namespace KRN::internal
