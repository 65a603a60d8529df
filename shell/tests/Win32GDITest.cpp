/*
 * Checks the bookkeeping of GDI objects and device contexts: which object a handle names, how long
 * it lives, and what a context hands back when something is selected into it. The tests need no
 * window; they draw on small pixel ports wrapped in a context, or on the display and screen
 * contexts. Objects made here are given up through DeleteObject or DeleteDC by handle, and the
 * handle is then looked up again to see whether the object is gone. Stock objects and the display
 * and screen contexts are shared, so the tests may not rely on being their first user.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/VXHostFont.h"
#include "shell/Win32GDI.h"

namespace {

// Goes through the handle lookup and touches no object memory, so it can be asked about a handle
// whose object has been deleted.
bool Live(HGDIOBJ object) {
    return HGDIOBJ_Mac::FromHandle(object) != nullptr;
}

// The final true makes this a memory context, the kind that accepts bitmaps. The caller ends it
// with DeleteDC.
HDC MemoryContext(int32_t width = 8, int32_t height = 8, int16_t depth = 32) {
    return HDC_Mac::Create(KRNPixelPort::Make(width, height, depth), true);
}

TEST(Win32GDITest, StockObjectsAreSharedAndSurviveDeleteObject) {
    // The list leaves out 9 and 15, which name no stock object and are checked for null below.
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 17}) {
        SCOPED_TRACE(index);
        const HGDIOBJ first = GetStockObject(index);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetStockObject(index), first);
        // More deletes than references handed out: the table's own reference stays.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(DeleteObject(first), 1);
        EXPECT_TRUE(Live(first));
        EXPECT_EQ(GetStockObject(index), first);
        // The kind follows from the order of the indices: 0 to 5 are brushes, 6 to 8 are pens and
        // the rest are fonts. As<> gives null for the wrong kind, so a table entry in the wrong
        // place fails here.
        if (index <= NULL_BRUSH)
            EXPECT_NE(HGDIOBJ_Mac::As<HBRUSH_Mac>(first), nullptr);
        else if (index <= NULL_PEN)
            EXPECT_NE(HGDIOBJ_Mac::As<HPEN_Mac>(first), nullptr);
        else
            EXPECT_NE(HGDIOBJ_Mac::As<HFONT_Mac>(first), nullptr);
    }
    for (int index : {-1, 9, 15, 18, 100})
        EXPECT_EQ(GetStockObject(index), nullptr) << index;
}

TEST(Win32GDITest, StockObjectsCarryTheirPatternsColoursAndFonts) {
    struct BrushCase {
        int index;
        uint8_t row0;
        uint8_t row1;
    };
    // The shade lies in the pattern bits and not in the colour: 0x88 sets 2 of 8 pixels in a row,
    // 0xAA sets 4 and 0x77 sets 6. White and null brushes have the same empty rows, so these
    // checks do not tell them apart.
    for (const BrushCase& c : {BrushCase{WHITE_BRUSH, 0x00, 0x00}, BrushCase{LTGRAY_BRUSH, 0x88, 0x22},
                               BrushCase{GRAY_BRUSH, 0xAA, 0x55}, BrushCase{DKGRAY_BRUSH, 0x77, 0xDD},
                               BrushCase{BLACK_BRUSH, 0xFF, 0xFF}, BrushCase{NULL_BRUSH, 0x00, 0x00}}) {
        const auto* brush = HGDIOBJ_Mac::As<HBRUSH_Mac>(GetStockObject(c.index));
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->pattern[0], c.row0) << c.index;
        EXPECT_EQ(brush->pattern[1], c.row1) << c.index;
        // The OR is zero only if all three channels are zero, so the brush colour is black in
        // every case, white included.
        EXPECT_EQ(brush->color.red | brush->color.green | brush->color.blue, 0) << c.index;
    }
    const auto* white = HGDIOBJ_Mac::As<HPEN_Mac>(GetStockObject(WHITE_PEN));
    const auto* black = HGDIOBJ_Mac::As<HPEN_Mac>(GetStockObject(BLACK_PEN));
    const auto* none = HGDIOBJ_Mac::As<HPEN_Mac>(GetStockObject(NULL_PEN));
    EXPECT_EQ(white->width, 1);
    // Colour channels are 16 bits wide, so full intensity is 0xFFFF and not 0xFF.
    EXPECT_EQ(white->color.red, 0xFFFF);
    EXPECT_EQ(black->width, 1);
    EXPECT_EQ(black->color.red, 0);
    EXPECT_EQ(none->width, 0);
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT,
                      DEVICE_DEFAULT_FONT, DEFAULT_GUI_FONT}) {
        const auto* font = HGDIOBJ_Mac::As<HFONT_Mac>(GetStockObject(index));
        const bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
        EXPECT_STREQ(KRN::FontFamilyName(font->family), fixed ? "Monaco" : "Arial") << index;
        EXPECT_EQ(font->size, 12);
        EXPECT_EQ(font->style, 0);
    }
}

TEST(Win32GDITest, TheDisplayContextIsSharedAndOnlyForItsDriver) {
    const HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(CreateDCA("DISPLAY", "ignored", nullptr, nullptr), display);
    // A driver other than DISPLAY is accepted here when the device has the same name. With a
    // different device or none, as in the printer calls, the answer is null.
    EXPECT_EQ(CreateDCA("mydev", "mydev", nullptr, nullptr), display);
    EXPECT_EQ(CreateDCA("printer", "other", nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDCA("printer", nullptr, nullptr, nullptr), nullptr);
    // The name counts only as the driver; DISPLAY as the device of a null driver gives nothing.
    EXPECT_EQ(CreateDCA(nullptr, "DISPLAY", nullptr, nullptr), nullptr);
    // Three calls above handed out this handle, so six deletes go past what callers could owe. The
    // shared context has to survive that.
    for (int i = 0; i < 6; ++i)
        DeleteDC(display);
    EXPECT_NE(HDC_Mac::FromHandle(display), nullptr);
    EXPECT_EQ(HDCToGrafPtr(display), KRN::GetTheScreenPort().get());

    const HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    // The screen and display contexts are separate objects with their own counts, yet both draw on
    // the one screen port.
    EXPECT_NE(screen, display);
    // Counts are compared with this starting value, since the shared context may already hold
    // references from elsewhere in the process.
    const uint32_t count = HDC_Mac::FromHandle(screen)->Count();
    EXPECT_EQ(GetDC(nullptr), screen);
    EXPECT_EQ(HDC_Mac::FromHandle(screen)->Count(), count + 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(HDC_Mac::FromHandle(screen)->Count(), count);
    EXPECT_EQ(HDCToGrafPtr(screen), KRN::GetTheScreenPort().get());
    EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);
    EXPECT_EQ(DeleteDC(nullptr), 0);
}

TEST(Win32GDITest, HandlesNameNothingOnceTheirObjectIsGone) {
    const HBRUSH brush = CreateSolidBrush(0x0000FF);
    ASSERT_TRUE(Live(brush));
    EXPECT_EQ(DeleteObject(brush), 1);
    EXPECT_FALSE(Live(brush));
    // The second delete finds no object behind the handle and reports 0, where the first reported
    // 1.
    EXPECT_EQ(DeleteObject(brush), 0);
    const HDC hdc = MemoryContext();
    EXPECT_EQ(SelectObject(hdc, brush), nullptr);
    // A new object never takes an old handle, even where it takes the old memory.
    const HBRUSH next = CreateSolidBrush(0x0000FF);
    EXPECT_NE(next, brush);
    EXPECT_FALSE(Live(brush));
    DeleteObject(next);
    DeleteDC(hdc);
    // The context held a single reference, so one DeleteDC ends it. The calls below must then fail
    // by lookup, even when the object to select is a valid stock brush.
    EXPECT_EQ(HDC_Mac::FromHandle(hdc), nullptr);
    EXPECT_EQ(SelectObject(hdc, GetStockObject(BLACK_BRUSH)), nullptr);
    EXPECT_EQ(HDCToGrafPtr(hdc), nullptr);
    // Handles of one kind never name the other.
    EXPECT_EQ(HDC_Mac::FromHandle(reinterpret_cast<HDC>(GetStockObject(WHITE_BRUSH))), nullptr);
}

TEST(Win32GDITest, SelectingReturnsThePreviousObjectStartingWithTheDefault) {
    const HDC hdc = MemoryContext();
    HDC_Mac* context = HDC_Mac::FromHandle(hdc);
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    // The first selection returns a real handle and not null, so a caller can keep it and select
    // it again later, as the restore below does.
    const HGDIOBJ firstBrush = SelectObject(hdc, red);
    const auto* defaultBrush = HGDIOBJ_Mac::As<HBRUSH_Mac>(firstBrush);
    ASSERT_NE(defaultBrush, nullptr);
    EXPECT_EQ(defaultBrush->pattern[0], 0xFF); // the port's pen pattern in its foreground colour
    EXPECT_EQ(defaultBrush->color.red, 0);
    EXPECT_EQ(SelectObject(hdc, GetStockObject(GRAY_BRUSH)), red);
    EXPECT_EQ(SelectObject(hdc, firstBrush), GetStockObject(GRAY_BRUSH));

    const HGDIOBJ firstPen = SelectObject(hdc, GetStockObject(WHITE_PEN));
    ASSERT_NE(HGDIOBJ_Mac::As<HPEN_Mac>(firstPen), nullptr);
    EXPECT_EQ(HGDIOBJ_Mac::As<HPEN_Mac>(firstPen)->width, 1);
    EXPECT_EQ(SelectObject(hdc, firstPen), GetStockObject(WHITE_PEN));

    const HGDIOBJ firstFont = SelectObject(hdc, GetStockObject(OEM_FIXED_FONT));
    ASSERT_NE(HGDIOBJ_Mac::As<HFONT_Mac>(firstFont), nullptr);
    EXPECT_EQ(context->GetCurrentFont(), GetStockObject(OEM_FIXED_FONT));

    // A deleted current object gives way to the default one.
    SelectObject(hdc, red);
    DeleteObject(red);
    // The fallback is the same brush that the first selection returned, so the context keeps its
    // default while other brushes are selected.
    EXPECT_EQ(context->GetCurrentBrush(), firstBrush);
    DeleteDC(hdc);
    // The context's default objects went with it.
    EXPECT_FALSE(Live(firstBrush));
    EXPECT_FALSE(Live(firstPen));
    EXPECT_FALSE(Live(firstFont));
}

TEST(Win32GDITest, BitmapsGoOnlyIntoMemoryContextsAndKnowWhere) {
    // A new bitmap starts with one reference, which DeleteObject on its handle gives up. The two
    // differ in size and depth so that the device caps show which one is selected.
    auto* first = new HBITMAP_Mac(KRNPixelPort::Make(4, 4, 32));
    auto* second = new HBITMAP_Mac(KRNPixelPort::Make(6, 2, 8));
    const HDC window = HDC_Mac::Create(KRNPixelPort::Make(4, 4, 32), false);
    EXPECT_EQ(SelectObject(window, first->Handle()), nullptr);
    EXPECT_EQ(first->SelectedInto(), nullptr);

    const HDC memory = MemoryContext();
    // Null is no refusal here: the memory context had no bitmap before, so there is none to
    // return. SelectedInto tells success from the refusal above.
    EXPECT_EQ(SelectObject(memory, first->Handle()), nullptr);
    EXPECT_EQ(first->SelectedInto(), memory);
    EXPECT_EQ(HDCToGrafPtr(memory), first->World().get());
    EXPECT_EQ(SelectObject(memory, second->Handle()), first->Handle());
    EXPECT_EQ(first->SelectedInto(), nullptr);
    EXPECT_EQ(second->SelectedInto(), memory);
    EXPECT_EQ(HDC_Mac::FromHandle(memory)->GetCurrentBitmap(), second->BitmapHandle());
    // The caps come from the port now in use, so they change with the bitmap: 6 pixels wide at 8
    // bits, where the context began with 8 at 32.
    EXPECT_EQ(GetDeviceCaps(memory, HORZRES), 6);
    EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 8);

    // Deleting a selected bitmap leaves the context on pixels that stay valid.
    DeleteObject(second->Handle());
    // Unlike brushes, pens and fonts, a deleted bitmap has no default to give way to. The current
    // bitmap becomes null while the port stays usable, and the fill below writes to all of its 6
    // by 2 pixels.
    EXPECT_EQ(HDC_Mac::FromHandle(memory)->GetCurrentBitmap(), nullptr);
    ASSERT_NE(HDCToGrafPtr(memory), nullptr);
    RECT all{0, 0, 6, 2};
    EXPECT_TRUE(FillRect_Win32(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));

    // A bitmap without pixels leaves the context nothing to draw on, not the screen.
    BITMAPINFOHEADER bad{};
    auto* empty = new HBITMAP_Mac(memory, reinterpret_cast<const BITMAPINFO*>(&bad), DIB_RGB_COLORS);
    // The header is all zero, with no width or height, so the object exists but has a null World.
    ASSERT_EQ(empty->World(), nullptr);
    SelectObject(memory, empty->Handle());
    ASSERT_NE(HDCToGrafPtr(memory), nullptr);
    // Drawing meant for memory would appear on the display if the context fell back on the screen
    // port. It gets a port of width 0 instead.
    EXPECT_NE(HDCToGrafPtr(memory), KRN::GetTheScreenPort().get());
    EXPECT_EQ(GetDeviceCaps(memory, HORZRES), 0);
    DeleteObject(empty->Handle());

    DeleteDC(memory);
    DeleteDC(window);
    // The bitmap was deselected when the second one went in, so it outlives the context. The other
    // two were deleted above, and their pointers must not be used after that.
    DeleteObject(first->Handle());
}

TEST(Win32GDITest, FontsTakeFamilyStyleAndSizeFromTheirDescription) {
    struct Case {
        LONG height;
        LONG weight;
        BYTE italic;
        BYTE underline;
        const char* face;
        int16_t size;
        uint8_t style;
        const char* family;
    };
    // The sign of the height is dropped, so -15 gives size 15 and 11 gives 11, while 0 stays 0.
    // Weight 700 is bold and 600 is not.
    for (const Case& c : {Case{-15, 700, 0, 0, "Monaco", 15, HFONT_Mac::kBold, "Monaco"},
                          Case{11, 600, 1, 1, "Arial", 11, HFONT_Mac::kItalic | HFONT_Mac::kUnderline, "Arial"},
                          Case{9, 400, 0, 0, "No Such Family Anywhere", 9, 0, "Arial"},
                          Case{0, 0, 0, 0, "", 0, 0, "Arial"}}) {
        SCOPED_TRACE(c.face);
        LOGFONTA description{};
        description.lfHeight = c.height;
        description.lfWeight = c.weight;
        description.lfItalic = c.italic;
        description.lfUnderline = c.underline;
        // Strikeout is set in every case and has a field of its own, so the exact style
        // comparisons also show that it adds no style bit.
        description.lfStrikeOut = 1;
        // The description starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the
        // name stays terminated.
        std::strncpy(description.lfFaceName, c.face, LF_FACESIZE - 1);
        auto* font = new HFONT_Mac(&description);
        EXPECT_EQ(font->size, c.size);
        EXPECT_EQ(font->style, c.style);
        EXPECT_TRUE(font->strikeOut);
        EXPECT_STREQ(KRN::FontFamilyName(font->family), c.family);

        const HDC hdc = MemoryContext();
        SelectObject(hdc, font->Handle());
        const KRNPixelPort* port = HDCToGrafPtr(hdc);
        // Selecting a font writes its family, style and size into the port's text settings;
        // setting a null font puts family and size back to 0.
        EXPECT_EQ(port->textFont, font->family);
        EXPECT_EQ(port->textFace, c.style);
        EXPECT_EQ(port->textSize, c.size);
        HDC_Mac::FromHandle(hdc)->SetCurrentFont(nullptr);
        EXPECT_EQ(port->textFont, 0);
        EXPECT_EQ(port->textSize, 0);
        DeleteDC(hdc);
        DeleteObject(font->Handle());
    }
    // An unknown family is the application font, which is not the system font.
    LOGFONTA unknown{};
    std::strcpy(unknown.lfFaceName, "No Such Family Anywhere");
    auto* font = new HFONT_Mac(&unknown);
    EXPECT_EQ(font->family, 1);
    DeleteObject(font->Handle());
}

TEST(Win32GDITest, TheDefaultFontIsMeasuredFromThePortsTextSettings) {
    struct Case {
        int16_t family;
        uint8_t face;
        int16_t size;
        const char* name;
        bool bold;
        bool italic;
        int32_t points;
    };
    // Taken from a stock font, so the test depends on no fixed family number for Monaco.
    const int16_t monaco = HGDIOBJ_Mac::As<HFONT_Mac>(GetStockObject(OEM_FIXED_FONT))->family;
    // Family 0 at size 0 stands for Arial at 12 points. Underline plays no part in finding the
    // host font, so the second case asks for bold only.
    for (const Case& c : {Case{0, 0, 0, "Arial", false, false, 12},
                          Case{monaco, HFONT_Mac::kBold | HFONT_Mac::kUnderline, 18, "Monaco", true, false, 18},
                          Case{1, HFONT_Mac::kItalic, 10, "Arial", false, true, 10}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<KRNPixelPort> port = KRNPixelPort::Make(4, 4, 32);
        // The settings go in before the context exists, because its default font is made once and
        // would not follow later changes.
        port->textFont = c.family;
        port->textFace = c.face;
        port->textSize = c.size;
        const HDC hdc = HDC_Mac::Create(port, false);
        const HFONT font = HDC_Mac::FromHandle(hdc)->GetCurrentFont();
        EXPECT_EQ(HDC_Mac::FromHandle(hdc)->GetCurrentFont(), font); // made once
        const LOGFONTA& description = HGDIOBJ_Mac::As<HFONT_Mac>(font)->Description();

        vx::host::FontFace face;
        vx::host::FontMetrics metrics;
        ASSERT_TRUE(vx::host::FindHostFont(c.name, c.bold, c.italic, &face));
        ASSERT_TRUE(vx::host::MeasureHostFont(face, c.points, &metrics));
        ASSERT_GT(metrics.ascent, 0);
        // The ascent is scaled from 72 to 96 units an inch, multiplying first: 11 gives 1056 / 72
        // = 14, whereas 96 / 72 alone would be cut to 1.
        EXPECT_EQ(description.lfHeight, metrics.ascent * 96 / 72);
        // The cast cuts the fraction off: a widest advance of 13 gives 9.75 and so 9.
        EXPECT_EQ(description.lfWidth, static_cast<LONG>(0.75 * metrics.widestAdvance));
        EXPECT_EQ(description.lfWeight, c.bold ? 700 : 400);
        EXPECT_EQ(description.lfItalic, c.italic ? 1 : 0);
        EXPECT_EQ(description.lfUnderline, (c.face & HFONT_Mac::kUnderline) ? 1 : 0);
        EXPECT_EQ(description.lfCharSet, 1);
        EXPECT_STREQ(description.lfFaceName, c.name);
        DeleteDC(hdc);
        EXPECT_FALSE(Live(font));
    }
}

TEST(Win32GDITest, GetObjectDescribesBitmapsOnly) {
    auto* bitmap = new HBITMAP_Mac(KRNPixelPort::Make(5, 3, 8));
    BITMAP description{};
    EXPECT_EQ(GetObjectA(bitmap->Handle(), sizeof description, &description), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(description.bmType, 0);
    EXPECT_EQ(description.bmWidth, 5);
    EXPECT_EQ(description.bmHeight, 3);
    // Five pixels at 8 bits need 5 bytes, but rows are padded to 8. Code that walks the pixels
    // must step by this value and not by the width.
    EXPECT_EQ(description.bmWidthBytes, 8);
    EXPECT_EQ(description.bmPlanes, 1);
    EXPECT_EQ(description.bmBitsPixel, 8);
    // This is the bitmap's own storage and not a copy, so the pointer is good only as long as
    // those pixels are.
    EXPECT_EQ(description.bmBits, bitmap->World()->pixels.data());
    // A buffer one byte short of a BITMAP is refused with 0, as are a null buffer and objects that
    // are not bitmaps.
    EXPECT_EQ(GetObjectA(bitmap->Handle(), sizeof description - 1, &description), 0);
    EXPECT_EQ(GetObjectA(bitmap->Handle(), sizeof description, nullptr), 0);
    EXPECT_EQ(GetObjectA(GetStockObject(WHITE_BRUSH), sizeof description, &description), 0);
    EXPECT_EQ(GetObjectA(nullptr, sizeof description, &description), 0);
    DeleteObject(bitmap->Handle());
}

} // namespace
