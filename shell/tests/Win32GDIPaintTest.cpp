#include <gtest/gtest.h>

#include <cstring>

#include "shell/Win32GDI.h"
#include "shell/Win32Message.h"
#include "shell/tests/Win32WindowTestSupport.h"
#include "testing/VXChildProcess.h"

namespace {

using vx::testing::HostWindowTest;

uint32_t Pixel(const KRNPixelPort* port, int x, int y) {
    uint32_t value;
    std::memcpy(&value, port->Row(y) + x * 4, 4);
    return value;
}

class Win32GDIPaintTest : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        UseDisplay({0, 0, 1024, 768});
    }
    void TearDown() override {
        EndPaint(reinterpret_cast<HWND>(1), nullptr); // leaves no paint open for the next test
        HostWindowTest::TearDown();
    }
};

TEST_F(Win32GDIPaintTest, PaintingDoesNotNest) {
    const HWND hwnd = Create(10, 10, 300, 200);
    ASSERT_NE(hwnd, nullptr);
    PAINTSTRUCT paint;
    std::memset(&paint, 0x5A, sizeof paint);
    const HDC hdc = BeginPaint(hwnd, &paint);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(paint.hdc, hdc);
    EXPECT_EQ(paint.fErase, FALSE);
    EXPECT_EQ(paint.rcPaint.left, 0);
    EXPECT_EQ(paint.rcPaint.top, 0);
    EXPECT_EQ(paint.rcPaint.right, 300);
    EXPECT_EQ(paint.rcPaint.bottom, 200);
    EXPECT_EQ(paint.rgbReserved[0], 0);
    EXPECT_EQ(GetDC(hwnd), hdc); // the window's own context
    ReleaseDC(hwnd, hdc);
    EXPECT_EQ(HDCToGrafPtr(hdc)->width, 300);

    const HWND other = Create(20, 20, 100, 100);
    EXPECT_EQ(BeginPaint(hwnd, &paint), nullptr);
    EXPECT_EQ(BeginPaint(other, nullptr), nullptr);
    EXPECT_TRUE(EndPaint(hwnd, &paint));
    EXPECT_NE(BeginPaint(other, nullptr), nullptr);
    EXPECT_TRUE(EndPaint(other, nullptr));
    EXPECT_TRUE(EndPaint(other, nullptr)); // nothing open: still true

    // A null window opens nothing; a window without a host window opens a paint it cannot serve.
    EXPECT_EQ(BeginPaint(nullptr, &paint), nullptr);
    EXPECT_NE(BeginPaint(hwnd, nullptr), nullptr);
    EndPaint(hwnd, nullptr);
    const HWND bare = MakeWindow();
    EXPECT_EQ(BeginPaint(bare, nullptr), nullptr);
    EXPECT_EQ(BeginPaint(hwnd, nullptr), nullptr);
    EXPECT_TRUE(EndPaint(bare, nullptr));
    EXPECT_NE(BeginPaint(hwnd, nullptr), nullptr);
    EndPaint(hwnd, nullptr);
}

TEST_F(Win32GDIPaintTest, UpdateRegionsDriveWMPaint) {
    const HWND hwnd = Create(0, 0, 200, 100);
    ASSERT_NE(hwnd, nullptr);
    sCalls.clear();
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(CountCalls(WM_PAINT, 0), 0u);

    const RECT left{0, 0, 100, 100};
    EXPECT_TRUE(InvalidateRect(hwnd, &left, TRUE));
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(CountCalls(WM_PAINT, 0), 1u);
    // The recording procedure does not paint, so the region stays.
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(CountCalls(WM_PAINT, 0), 2u);

    const RECT half{0, 0, 100, 50};
    EXPECT_TRUE(ValidateRect(hwnd, &half));
    const RECT bounds = GetWindowUpdateRegion(hwnd).Bounds();
    EXPECT_EQ(bounds.top, 50);
    EXPECT_EQ(bounds.right, 100);
    EXPECT_TRUE(ValidateRect(hwnd, nullptr));
    EXPECT_TRUE(GetWindowUpdateRegion(hwnd).IsEmpty());

    EXPECT_TRUE(InvalidateRect(hwnd, nullptr, FALSE));
    EXPECT_EQ(GetWindowUpdateRegion(hwnd).Bounds().right, 200);
    BeginPaint(hwnd, nullptr);
    EndPaint(hwnd, nullptr);
    EXPECT_TRUE(GetWindowUpdateRegion(hwnd).IsEmpty());
    sCalls.clear();
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(CountCalls(WM_PAINT, 0), 0u);

    const HWND bare = MakeWindow();
    for (HWND refused : {static_cast<HWND>(nullptr), bare}) {
        EXPECT_FALSE(InvalidateRect(refused, nullptr, FALSE));
        EXPECT_FALSE(ValidateRect(refused, nullptr));
        EXPECT_FALSE(UpdateWindow(refused));
    }
}

TEST_F(Win32GDIPaintTest, AWindowsContextAndRegionGoWithIt) {
    const HWND hwnd = Create(0, 0, 64, 32);
    ASSERT_NE(hwnd, nullptr);
    const HDC hdc = GetDC(hwnd);
    GetDC(hwnd); // a reference nobody gives back
    ASSERT_NE(HDCToGrafPtr(hdc), nullptr);
    EXPECT_EQ(HDCToGrafPtr(hdc)->height, 32);
    // Releasing more than was taken keeps the window's own context.
    for (int i = 0; i < 4; ++i)
        ReleaseDC(hwnd, hdc);
    EXPECT_EQ(GetDC(hwnd), hdc);
    InvalidateRect(hwnd, nullptr, FALSE);
    BeginPaint(hwnd, nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(HDC_Mac::FromHandle(hdc), nullptr);
    EXPECT_EQ(GetDC(hwnd), nullptr);
    EXPECT_TRUE(GetWindowUpdateRegion(hwnd).IsEmpty());
    // The paint of the window that went is over.
    const HWND next = Create(0, 0, 10, 10);
    EXPECT_NE(BeginPaint(next, nullptr), nullptr);
    EndPaint(next, nullptr);
}

TEST_F(Win32GDIPaintTest, FillRectPaintsPatternsInsideThePortAndItsClip) {
    const HDC hdc = HDC_Mac::Create(KRNPixelPort::Make(16, 8, 32), false);
    const KRNPixelPort* port = HDCToGrafPtr(hdc);
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    // Reaching past the port is cut to it.
    const RECT spill{-5, -5, 4, 100};
    EXPECT_TRUE(FillRect_Win32(hdc, &spill, red));
    EXPECT_EQ(Pixel(port, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(port, 3, 7), 0xFFFF0000u);
    EXPECT_EQ(Pixel(port, 4, 0), 0u);

    // The grey pattern: set bits the brush's colour (black), clear bits the white background.
    const RECT grey{4, 0, 12, 2};
    EXPECT_TRUE(FillRect_Win32(hdc, &grey, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))));
    EXPECT_EQ(Pixel(port, 4, 0), 0xFF000000u); // 0xAA: the bit for x = 4 (bit 3) is set
    EXPECT_EQ(Pixel(port, 5, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(port, 4, 1), 0xFFFFFFFFu); // 0x55 on the next row
    EXPECT_EQ(Pixel(port, 11, 1), 0xFF000000u);
    EXPECT_EQ(Pixel(port, 12, 0), 0u);
    const RECT white{12, 0, 16, 1};
    EXPECT_TRUE(FillRect_Win32(hdc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    EXPECT_EQ(Pixel(port, 15, 0), 0xFFFFFFFFu);

    // A clipping region keeps the fill inside it.
    KRNRegion region;
    region.Add(RECT{0, 4, 2, 6});
    region.Add(RECT{10, 4, 12, 8});
    auto* clip = new HRGN_Mac(region);
    SelectObject(hdc, clip->Handle());
    DeleteObject(clip->Handle()); // the context keeps its own reference
    const HBRUSH blue = CreateSolidBrush(0xFF0000);
    const RECT band{0, 4, 16, 8};
    EXPECT_TRUE(FillRect_Win32(hdc, &band, blue));
    EXPECT_EQ(Pixel(port, 1, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(port, 1, 6), 0xFFFF0000u); // outside the clip: still red
    EXPECT_EQ(Pixel(port, 11, 7), 0xFF0000FFu);
    EXPECT_EQ(Pixel(port, 5, 5), 0u);
    HDC_Mac::FromHandle(hdc)->SetCurrentRegion(nullptr);
    EXPECT_TRUE(FillRect_Win32(hdc, &band, blue));
    EXPECT_EQ(Pixel(port, 5, 5), 0xFF0000FFu);

    EXPECT_FALSE(FillRect_Win32(hdc, nullptr, blue));
    EXPECT_FALSE(FillRect_Win32(nullptr, &band, blue));
    DeleteObject(blue);
    EXPECT_FALSE(FillRect_Win32(hdc, &band, blue));
    DeleteObject(red);
    DeleteDC(hdc);
}

TEST_F(Win32GDIPaintTest, FillRectOnIndexedPortsPicksTheNearestColour) {
    struct Case {
        int16_t depth;
        COLORREF color;
        uint32_t index;
    };
    // Black is the last entry of every system table; white the first.
    for (const Case& c : {Case{8, 0x000000, 255}, Case{8, 0xFFFFFF, 0}, Case{8, 0x0000FF, 35}, Case{4, 0x000000, 15},
                          Case{2, 0x000000, 3}, Case{1, 0x000000, 1}}) {
        SCOPED_TRACE(c.depth * 1000 + static_cast<int>(c.index));
        std::shared_ptr<KRNPixelPort> port = KRNPixelPort::Make(9, 2, c.depth);
        const HDC hdc = HDC_Mac::Create(port, false);
        const HBRUSH brush = CreateSolidBrush(c.color);
        const RECT rect{1, 1, 9, 2};
        EXPECT_TRUE(FillRect_Win32(hdc, &rect, brush));
        const std::vector<MacRGBColor>& table = port->colorTable;
        for (int x = 0; x < 9; ++x) {
            const MacRGBColor got = port->PixelColor(x, 1);
            const MacRGBColor want = x >= 1 ? table[c.index] : table[0];
            EXPECT_EQ(got.red, want.red) << x;
            EXPECT_EQ(got.green, want.green) << x;
            EXPECT_EQ(got.blue, want.blue) << x;
        }
        // The other row is untouched (index 0).
        EXPECT_EQ(port->Row(0)[0], 0);
        DeleteObject(brush);
        DeleteDC(hdc);
    }
}

TEST_F(Win32GDIPaintTest, RectangleHelpers) {
    RECT rect{9, 9, 9, 9};
    EXPECT_TRUE(SetRect_Win32(&rect, 1, 2, 3, 4));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_FALSE(SetRect_Win32(nullptr, 1, 2, 3, 4));

    struct Case {
        RECT a;
        RECT b;
        BOOL intersects;
        RECT intersection;
        BOOL remains;
        RECT difference;
    };
    const Case cases[] = {
        // Touching only: nothing in common.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 10, 10}},
        // b covers a's right half: a's left half remains.
        {{0, 0, 10, 10}, {5, -1, 15, 11}, TRUE, {5, 0, 10, 10}, TRUE, {0, 0, 5, 10}},
        // b covers the left half.
        {{0, 0, 10, 10}, {-1, 0, 5, 10}, TRUE, {0, 0, 5, 10}, TRUE, {5, 0, 10, 10}},
        // b spans the full width over the bottom, then over the top.
        {{0, 0, 10, 10}, {0, 6, 10, 20}, TRUE, {0, 6, 10, 10}, TRUE, {0, 0, 10, 6}},
        {{0, 0, 10, 10}, {-5, -5, 15, 3}, TRUE, {0, 0, 10, 3}, TRUE, {0, 3, 10, 10}},
        // b covers a: nothing remains.
        {{2, 2, 4, 4}, {0, 0, 10, 10}, TRUE, {2, 2, 4, 4}, FALSE, {0, 0, 0, 0}},
        // A band through the middle leaves two pieces: a stays whole.
        {{0, 0, 10, 10}, {-1, 3, 11, 6}, TRUE, {0, 3, 10, 6}, TRUE, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {4, 0, 6, 10}, TRUE, {4, 0, 6, 10}, TRUE, {0, 0, 10, 10}},
        // b inside a: a stays whole.
        {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b.left * 100 + c.b.top);
        RECT got{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&got, &c.a, &c.b), c.intersects);
        EXPECT_EQ(std::memcmp(&got, &c.intersection, sizeof got), 0);
        got = RECT{7, 7, 7, 7};
        EXPECT_EQ(SubtractRect(&got, &c.a, &c.b), c.remains);
        EXPECT_EQ(std::memcmp(&got, &c.difference, sizeof got), 0)
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
    EXPECT_FALSE(IntersectRect(nullptr, &rect, &rect));
    EXPECT_FALSE(SubtractRect(&rect, nullptr, &rect));
}

TEST_F(Win32GDIPaintTest, DeviceCaps) {
    const HDC hdc = HDC_Mac::Create(KRNPixelPort::Make(1024, 768, 32), false);
    struct Case {
        int index;
        int answer;
    };
    for (const Case& c : {Case{LOGPIXELSX, 72}, Case{LOGPIXELSY, 72}, Case{HORZRES, 1024}, Case{VERTRES, 768},
                          Case{HORZSIZE, 361}, Case{VERTSIZE, 270}, Case{BITSPIXEL, 32}, Case{PLANES, 1},
                          Case{99, 0}, Case{0, 0}, Case{-1, 0}})
        EXPECT_EQ(GetDeviceCaps(hdc, c.index), c.answer) << c.index;
    DeleteDC(hdc);
    EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 0);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
}

TEST_F(Win32GDIPaintTest, TheScreenCoversTheMainDisplayOrTheMainWindow) {
    // The screen port is made once per process, so this runs in a process of its own.
    const int status = vx::testing::RunInChild([this] {
        const HDC screen = GetDC(nullptr);
        if (GetDeviceCaps(screen, HORZRES) != 1024 || GetDeviceCaps(screen, VERTRES) != 768 ||
            GetDeviceCaps(screen, LOGPIXELSX) != 72 || GetDeviceCaps(screen, BITSPIXEL) != 32)
            return 1;
        const HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        if (HDCToGrafPtr(display) != HDCToGrafPtr(screen))
            return 2;
        if (!Create(0, 0, 300, 200))
            return 3;
        // With a main window, the screen's measures are the window's.
        if (GetDeviceCaps(screen, HORZRES) != 300 || GetDeviceCaps(display, VERTRES) != 200)
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
