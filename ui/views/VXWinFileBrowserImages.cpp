/*
 * Supplies the browser's icons and button images, drawing them in code where no bitmap is at hand.
 * LoadDefaultIcon gets a buffer from make_buffer, fills it from the system icon strip or through
 * CreateDefaultIcon, and passes it to SetIconBuffer. Drawings are lists of fills and lines that
 * Draw carries out in order, over a magenta ground that is also the buffer's transparent colour.
 * The two button images are built the same way, with four states side by side, and are handed out
 * with a reference the caller must release.
 */
#include <initializer_list>

#include "draw/KJDrawHelpers.h"
#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "ui/views/VXWinFileBrowser.h"

namespace {

// Each kind of drawing call takes its own lock value, and Unlock must be given the same one as
// Lock.
constexpr uint32_t kLockFill = 0x8001;
constexpr uint32_t kLockLine = 0x8004;
constexpr uint32_t kLockBlt = 0x8010;
constexpr uint32_t kLockFillEllipse = 0x8100;
constexpr uint32_t kLockEllipseOutline = 0x8200;
constexpr int32_t kColorType16 = 3;
// Width of one state in an image of four: the arrows start at 0, 16, 32 and 48, the button states
// at 0, 21, 42 and 63.
constexpr int32_t kArrowStateWidth = 16;
constexpr int32_t kButtonStateWidth = 21;

struct tRGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr tRGB kBlack{0, 0, 0};
constexpr tRGB kWhite{255, 255, 255};
constexpr tRGB kYellow{255, 248, 144};
constexpr tRGB kLight{191, 184, 191};
constexpr tRGB kMid{127, 120, 127};
constexpr tRGB kDark{112, 112, 112};
constexpr tRGB kGrey{175, 176, 175};
constexpr tRGB kMagenta{255, 0, 255};
constexpr tRGB kButtonFill{170, 170, 170};
constexpr tRGB kButtonLine{125, 125, 125};

// One drawing step: a filled rectangle (right column and bottom row left out) or a line with both ends
// (a point is a line from a pixel to itself).
struct tStep {
    enum tKind : uint8_t { kFill, kLine } kind;
    tRGB color;
    int32_t x1, y1, x2, y2;
};

tStep F(tRGB color, int32_t l, int32_t t, int32_t r, int32_t b) {
    return {tStep::kFill, color, l, t, r, b};
}
tStep L(tRGB color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {tStep::kLine, color, x1, y1, x2, y2};
}
tStep P(tRGB color, int32_t x, int32_t y) {
    return {tStep::kLine, color, x, y, x, y};
}

// The drawing's colours are those of the buffer drawn into, whatever the window's own format.
uint32_t Native(cIVXBuffer* buffer, tRGB color) {
    return buffer->ConvertRGBValueToNative(color.red, color.green, color.blue);
}

// Carries out the steps in order, so later ones paint over earlier ones; outlines and highlights
// depend on that. The offset moves a whole drawing to its place in a larger image.
void Draw(cIVXBuffer* buffer, int32_t dx, int32_t dy, std::initializer_list<tStep> steps) {
    for (const tStep& step : steps) {
        const uint32_t lock = step.kind == tStep::kFill ? kLockFill : kLockLine;
        // A step whose lock fails is left out and the rest are still drawn.
        if (!buffer->Lock(lock)) {
            continue;
        }
        const uint32_t color = Native(buffer, step.color);
        if (step.kind == tStep::kFill) {
            // Right and bottom are exclusive here but inclusive for lines. The folder's fill from
            // 1, 4 to 16, 15 covers columns 1 to 15 and rows 4 to 14, and its outline then runs
            // along those same edge pixels.
            buffer->Fill(color, step.x1 + dx, step.y1 + dy, step.x2 + dx, step.y2 + dy, nullptr);
        } else {
            buffer->DrawLine(step.x1 + dx, step.y1 + dy, step.x2 + dx, step.y2 + dy, color, 1);
        }
        buffer->Unlock(lock);
    }
}

// Fills the area with the see-through magenta and makes it the buffer's transparent colour.
void ClearToTransparent(cIVXBuffer* buffer, const cKJRect& area) {
    // This must come before any shape, as it paints over the whole area. Fill and transparent
    // colour go through the same conversion, so they stay equal whatever the buffer's format does
    // to magenta.
    Draw(buffer, 0, 0, {F(kMagenta, area.left, area.top, area.right, area.bottom)});
    buffer->SetTransparency(Native(buffer, kMagenta));
}

void DrawFolder(cIVXBuffer* buffer, int32_t dx, int32_t dy, bool arrow) {
    Draw(buffer, dx, dy,
         {F(kYellow, 1, 4, 16, 15), L(kBlack, 1, 4, 15, 4), L(kBlack, 1, 5, 1, 14), L(kBlack, 2, 14, 15, 14),
          L(kBlack, 15, 5, 15, 13), L(kYellow, 3, 3, 8, 3), L(kBlack, 3, 2, 8, 2), L(kBlack, 2, 3, 2, 4),
          L(kBlack, 9, 3, 9, 4)});
    // The arrow has its tip at 6, 6, widens over the next two rows, and its shaft turns right
    // along row 12. It is drawn last to lie on top of the folder.
    if (arrow) {
        Draw(
            buffer, dx, dy,
            {L(kBlack, 6, 6, 6, 12), L(kBlack, 7, 12, 12, 12), L(kBlack, 5, 7, 7, 7), L(kBlack, 4, 8, 8, 8)});
    }
}

// The lower part of a drive, rows 9 to 15, shared by the CD-ROM and removable icons. It goes
// first, because the disc or disk drawn afterwards overlaps its upper rows.
void DrawDriveBody(cIVXBuffer* buffer, int32_t dx, int32_t dy) {
    Draw(buffer, dx, dy,
         {L(kBlack, 2, 15, 14, 15), P(kBlack, 15, 14), L(kBlack, 16, 13, 16, 10), L(kDark, 2, 9, 15, 9),
          L(kDark, 15, 10, 15, 13), L(kDark, 2, 14, 14, 14), L(kDark, 1, 10, 1, 14), L(kDark, 3, 12, 12, 12),
          L(kWhite, 3, 10, 13, 10), L(kWhite, 2, 10, 2, 13), L(kWhite, 5, 13, 12, 13),
          L({144, 144, 144}, 14, 10, 14, 13), L({175, 175, 175}, 3, 11, 12, 11),
          L({175, 175, 175}, 13, 11, 13, 13), P({0, 248, 0}, 3, 13), P({0, 120, 0}, 4, 13)});
}

} // namespace

// Asks for the registered buffer class first and the graphics system second. The output is set
// once Init has succeeded, so on failure it keeps its former value.
bool cVXWinFileBrowser::make_buffer(uint32_t width, uint32_t height, cKJAutoRefCount<cIVXBuffer>& out) {
    cKJAutoRefCount<cIVXBuffer> buffer;
    if (!VXCOM()->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, buffer.AsPPVoidParam()) ||
        buffer == nullptr) {
        cIVXGraphicSystem* graphics = KJ::GS();
        if (graphics == nullptr || !graphics->CreateBuffer(buffer.AsPPTypeParam()) || buffer == nullptr) {
            return false;
        }
    }
    if (!buffer->Init(width, height, cVXBufferColorType::Standard(kColorType16))) {
        return false;
    }
    out = buffer;
    return true;
}

bool cVXWinFileBrowser::LoadDefaultIcon(uint32_t type) {
    cKJAutoRefCount<cIVXBuffer> buffer;
    // The type is checked before a buffer is made, and it also bounds the position in the strip
    // below.
    if (type >= kIconCount || !make_buffer(kIconWidth, kIconHeight, buffer)) {
        return false;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    cIVXBuffer* strip = factory != nullptr ? factory->SystemBMP(kIconStripBitmapID) : nullptr;
    if (strip != nullptr) {
        // The strip holds the icons in the order of their type numbers: type 2 starts at twice
        // kIconWidth.
        const int32_t left = kIconWidth * int32_t(type);
        if (buffer->Lock(kLockBlt)) {
            buffer->Blt(strip, cKJRect{left, 0, left + kIconWidth, kIconHeight}, buffer->GetBufferArea(),
                        nullptr);
            buffer->Unlock(kLockBlt);
        }
        // The strip's own background has to be magenta for this to hide it; drawn icons get the
        // same setting from ClearToTransparent.
        buffer->SetTransparency(Native(buffer, kMagenta));
    } else {
        CreateDefaultIcon(type, buffer, cKJRect{0, 0, kIconWidth, kIconHeight});
    }
    SetIconBuffer(type, buffer);
    return true;
}

// Draws with the rectangle's top left corner as origin. The shapes reach pixel 16 in both
// directions, so the rectangle needs 17 by 17 pixels to hold them. It alone is cleared, but the
// transparent colour is set for the buffer as a whole. An unknown type leaves a blank icon and
// still returns true.
bool cVXWinFileBrowser::CreateDefaultIcon(uint32_t type, cIVXBuffer* buffer, const cKJRect& rect) {
    if (buffer == nullptr) {
        return false;
    }
    ClearToTransparent(buffer, rect);
    const int32_t dx = rect.left;
    const int32_t dy = rect.top;
    switch (type) {
    case kIconParentFolder:
    case kIconFolder:
        // Both folder icons share one drawing; the parent folder differs by its arrow.
        DrawFolder(buffer, dx, dy, type == kIconParentFolder);
        break;
    case kIconDocument:
        Draw(buffer, dx, dy,
             {F(kWhite, 4, 2, 14, 15), L(kBlack, 3, 16, 15, 16), L(kBlack, 15, 15, 15, 4),
              L(kBlack, 12, 4, 14, 4), L(kLight, 4, 15, 14, 15), L(kLight, 14, 14, 14, 5),
              L(kLight, 12, 2, 12, 3), L(kMid, 3, 2, 3, 15), L(kMid, 3, 1, 11, 1), L(kMid, 12, 1, 14, 3)});
        break;
    case kIconFixedDrive:
        Draw(buffer, dx, dy,
             {F(kGrey, 3, 5, 15, 11), L(kBlack, 2, 12, 14, 12), P(kBlack, 15, 11), L(kBlack, 16, 10, 16, 5),
              L(kDark, 3, 4, 15, 4), L(kDark, 15, 5, 15, 10), L(kDark, 2, 11, 14, 11), L(kDark, 1, 6, 1, 11),
              P(kDark, 2, 5), L(kDark, 3, 9, 12, 9), L(kWhite, 2, 6, 13, 6), L(kWhite, 3, 10, 12, 10),
              L({144, 144, 144}, 14, 6, 14, 10), L({208, 208, 208}, 2, 7, 2, 10), P({0, 200, 0}, 11, 7),
              P({0, 120, 0}, 12, 7)});
        break;
    case kIconNetworkDrive:
        Draw(buffer, dx, dy,
             {F(kGrey, 3, 3, 15, 9),
              L(kBlack, 2, 10, 14, 10),
              P(kBlack, 15, 9),
              L(kBlack, 16, 9, 16, 3),
              L(kDark, 3, 2, 15, 2),
              L(kDark, 15, 3, 15, 8),
              L(kDark, 2, 9, 14, 9),
              L(kDark, 1, 4, 1, 9),
              P(kDark, 2, 3),
              L(kDark, 3, 7, 12, 7),
              L(kWhite, 2, 4, 13, 4),
              L(kWhite, 3, 8, 12, 8),
              L({144, 144, 144}, 14, 4, 14, 8),
              L({208, 208, 208}, 2, 5, 2, 8),
              P({0, 200, 0}, 11, 5),
              P({0, 120, 0}, 12, 5),
              L(kBlack, 8, 10, 9, 10),
              P(kBlack, 9, 11),
              L(kBlack, 1, 13, 6, 13),
              L(kBlack, 11, 13, 16, 13),
              L(kBlack, 7, 14, 9, 14),
              L(kBlack, 10, 12, 10, 14),
              P(kLight, 8, 11),
              L(kLight, 1, 12, 6, 12),
              L(kLight, 11, 12, 16, 12),
              L({0, 120, 0}, 7, 12, 8, 12),
              L({0, 120, 0}, 9, 12, 9, 13),
              P({255, 255, 0}, 7, 13)});
        break;
    case kIconCDROMDrive:
        DrawDriveBody(buffer, dx, dy);
        // The ring and the disc need different locks, so each is drawn under its own instead of
        // through Draw. The disc is inset by one pixel on every side, which leaves the black ring
        // visible.
        if (buffer->Lock(kLockEllipseOutline)) {
            KJDrawDrawCircle(buffer, dx + 4, dy + 1, dx + 16, dy + 13, Native(buffer, kBlack), 1);
            buffer->Unlock(kLockEllipseOutline);
        }
        if (buffer->Lock(kLockFillEllipse)) {
            FillEllipse(buffer, dx + 5, dy + 2, dx + 15, dy + 12,
                        buffer->ConvertRGBValueToNative(191, 191, 191));
            buffer->Unlock(kLockFillEllipse);
        }
        // The disc spans 5 to 15 across and 2 to 12 down, so its centre is 10, 7. That pixel turns
        // magenta, a see-through hole, with four black points around it.
        Draw(buffer, dx, dy,
             {P(kMagenta, 10, 7), P(kBlack, 9, 7), P(kBlack, 10, 6), P(kBlack, 11, 7), P(kBlack, 10, 8)});
        break;
    case kIconRemovableDrive:
        DrawDriveBody(buffer, dx, dy);
        Draw(buffer, dx, dy,
             {L(kDark, 9, 2, 9, 8), L(kDark, 10, 1, 15, 1), L(kBlack, 16, 2, 16, 8), L(kBlack, 10, 9, 15, 9),
              L(kGrey, 10, 6, 15, 6), L(kGrey, 10, 7, 10, 8), L(kGrey, 15, 7, 15, 8), L(kMid, 11, 7, 14, 7),
              P(kMid, 11, 8), P(kMid, 14, 8), P(kBlack, 12, 8), P(kBlack, 15, 4)});
        break;
    default:
        break;
    }
    return true;
}

// Returns a 64 by 15 image with the same arrow in all four states. The arrow's rows are 8, 6, 4
// and 2 pixels wide.
bool cVXWinFileBrowser::CreateComboDownArrowBuffer(cIVXBuffer*& out) {
    out = nullptr;
    cKJAutoRefCount<cIVXBuffer> buffer;
    if (!make_buffer(4 * kArrowStateWidth, 15, buffer)) {
        return false;
    }
    ClearToTransparent(buffer, buffer->GetBufferArea());
    for (int32_t state = 0; state < 4; ++state) {
        Draw(buffer, kArrowStateWidth * state, 0,
             {L(kBlack, 4, 5, 11, 5), L(kBlack, 5, 6, 10, 6), L(kBlack, 6, 7, 9, 7), L(kBlack, 7, 8, 8, 8)});
    }
    out = buffer;
    // This reference is the caller's; the local one ends with the function. On failure the output
    // stays null.
    out->AddRef();
    return true;
}

// Makes an image of 84 by 22 pixels. A type that is neither of the two below still succeeds, but
// gets the frame without a picture.
bool cVXWinFileBrowser::CreateDefaultButtonBuffer(uint32_t type, cIVXBuffer*& out) {
    out = nullptr;
    cKJAutoRefCount<cIVXBuffer> buffer;
    if (!make_buffer(4 * kButtonStateWidth, 22, buffer)) {
        return false;
    }
    ClearToTransparent(buffer, buffer->GetBufferArea());
    // Frames the fourth state alone, columns 63 to 83: white at the left and top, dark at the
    // bottom and right.
    Draw(buffer, 0, 0,
         {L(kWhite, 63, 0, 63, 20), L(kWhite, 64, 0, 82, 0), L({100, 100, 100}, 63, 21, 83, 21),
          L({100, 100, 100}, 83, 0, 83, 20)});
    for (int32_t state = 0; state < 4; ++state) {
        // State 0 is drawn in greys, the other three in yellow and black.
        const tRGB fill = state == 0 ? kButtonFill : kYellow;
        const tRGB line = state == 0 ? kButtonLine : kBlack;
        const int32_t dx = kButtonStateWidth * state;
        if (type == kButtonUpOneLevel) {
            Draw(buffer, dx, 0,
                 {F(fill, 4, 7, 17, 16), L(line, 3, 6, 16, 6), L(line, 3, 6, 3, 16), L(line, 3, 16, 17, 16),
                  L(line, 17, 7, 17, 16), L(line, 8, 8, 8, 13), L(line, 9, 13, 13, 13), L(line, 7, 9, 9, 9),
                  L(line, 6, 10, 10, 10), L(fill, 5, 5, 9, 5), L(line, 4, 5, 4, 6), L(line, 10, 5, 10, 6),
                  L(line, 5, 4, 9, 4)});
        } else if (type == kButtonNewFolder) {
            Draw(buffer, dx, 0,
                 {F(fill, 4, 9, 14, 16), L(line, 3, 8, 13, 8), L(line, 3, 9, 3, 16), L(line, 4, 16, 14, 16),
                  L(line, 14, 9, 14, 15), L(fill, 5, 7, 8, 7), L(line, 4, 7, 4, 8), L(line, 5, 6, 8, 6),
                  L(line, 9, 7, 9, 8), L(line, 13, 7, 11, 5), P(line, 14, 6), P(line, 14, 4), P(line, 14, 2),
                  L(line, 15, 7, 17, 5), P(line, 16, 8), P(line, 18, 8), L(line, 15, 9, 17, 11)});
        }
    }
    out = buffer;
    out->AddRef();
    return true;
}
