/*
 * Draws the rows of a debug display: a text row that prints an entry's text, and a bar row that
 * shows an entry's values as coloured segments side by side. Colours, default sizes and the
 * visibility switches are static and shared by the rows; the first text row's Init fills in the
 * colours and text height, and the first visible bar paint fills in the palette. A visible paint
 * draws through the window's draw context if there is one, otherwise into the locked buffer, then
 * adds the optional outline and invalidates the row so that live values keep being redrawn.
 */
#include <algorithm>
#include <cmath>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "ui/core/VXWinDebugDisplay.h"

namespace {

constexpr uint32_t kFillLock = cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill;
constexpr uint32_t kOutlineLock = cIVXBuffer::kLockWrite | cIVXBuffer::kLockOutline;
constexpr uint32_t kBltLock = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBlt;

constexpr uint8_t kPaletteRGB[cVXWinRTDGraphEntry::kPaletteSize][3] = {
    {77, 164, 23}, {226, 218, 52}, {198, 32, 28}, {0, 0, 127},   {63, 0, 127},  {0, 63, 127},
    {127, 0, 63},  {127, 63, 0},   {0, 63, 127},  {0, 127, 63},  {255, 0, 255}, {255, 255, 0},
    {0, 255, 255}, {0, 255, 255},  {0, 255, 255}, {0, 255, 255},
};

cVXWin* AsWin(cIVXWin* window) {
    return dynamic_cast<cVXWin*>(window);
}

} // namespace

uint32_t cVXWinRTDEntry::sFGColor = 0xFFFFFFFF;
uint32_t cVXWinRTDEntry::sBGColor = 0;
int32_t cVXWinRTDEntry::sDefWidthText = 384;
int32_t cVXWinRTDEntry::sDefHeightText = 15;
int32_t cVXWinRTDEntry::sDefWidthBar = 384;
int32_t cVXWinRTDEntry::sDefHeightBar = 4;
bool cVXWinRTDEntry::sbVisible = false;
bool cVXWinRTDEntry::sbShowRects = false;
bool cVXWinRTDEntry::sbStaticInit = false;
// Native forms of the palette above. A zero in the first slot means that they still have to be
// translated.
uint32_t cVXWinRTDGraphEntry::sColor[kPaletteSize] = {};

// Puts the shared values back to their starting state. Clearing sbStaticInit and the palette makes
// the next text row Init and the next visible bar paint convert the colours again, as is needed
// when the native format may have changed.
void cVXWinRTDEntry::ResetClassValues() {
    sFGColor = 0xFFFFFFFF;
    sBGColor = 0;
    sDefWidthText = 384;
    sDefHeightText = 15;
    sDefWidthBar = 384;
    sDefHeightBar = 4;
    sbVisible = false;
    sbShowRects = false;
    sbStaticInit = false;
    std::fill(std::begin(cVXWinRTDGraphEntry::sColor), std::end(cVXWinRTDGraphEntry::sColor), 0u);
}

cVXWinRTDEntry::cVXWinRTDEntry(cVXRTDEntry* entry) : mEntry(entry) {
    if (mEntry != nullptr) {
        mEntry->AddRef();
    }
}

cVXWinRTDEntry::~cVXWinRTDEntry() {
    ReleaseResources();
}

// Called from both Shutdown and the destructor. Clearing mEntry after its release keeps the second
// call from releasing it twice.
void cVXWinRTDEntry::ReleaseResources() {
    if (mEntry != nullptr) {
        mEntry->Release();
        mEntry = nullptr;
    }
    mBarBuffer = nullptr;
    mFont = nullptr;
}

bool cVXWinRTDEntry::Init() {
    SetCaption(cKJString("cVXWinRTDEntry"));
    PrivateBuffer(false);
    cVXWin::Init();
    SetID(kRowID);
    if (mFont == nullptr) {
        if (cIVXFontSys* fonts = KJ::FO()) {
            cIVXFont* font = fonts->FontAcquire(mFontName, 0, kFontSize, 0, true);
            mFont = font;
            if (font != nullptr) {
                // mFont holds its own reference by now, so the one that came with the acquired
                // font is given back.
                font->Release();
            }
        }
    }
    // Runs once for all rows until ResetClassValues. The flag is set first, so if the graphic
    // system or the font is missing, the defaults stay and later rows do not try again.
    if (!sbStaticInit) {
        sbStaticInit = true;
        if (cIVXGraphicSystem* graphics = KJ::GS()) {
            sBGColor = graphics->ConvertRGBValueToNative(0, 0, 0);
            sFGColor = graphics->ConvertRGBValueToNative(8, 220, 154);
        }
        // This graphic system reports game metrics of 0, which leave no width above 260: the rows keep
        // the default width.
        if (mFont != nullptr) {
            sDefHeightText = mFont->CharHeight(nullptr, 0) & 0xFFFF;
        }
        sDefWidthBar = sDefWidthText;
    }
    return true;
}

bool cVXWinRTDEntry::Shutdown() {
    ReleaseResources();
    return cVXWin::Shutdown();
}

// Calls `draw` with the row's left and top in the target buffer. The context's offset is set to 0,
// 0 for that time, as those coordinates already include the row's position and would otherwise be
// shifted twice. The push and pop must stay paired around the call.
template <typename Draw> void cVXWinRTDEntry::DrawInBufferCoordinates(Draw draw) {
    cIVXDrawContext* context = GetDrawContext();
    if (context != nullptr) {
        context->PushTransform();
        context->OffsetAbsolute(cKJPoint{0, 0});
    }
    draw(GetDrawOriginArea().left, GetDrawOriginArea().top);
    if (context != nullptr) {
        context->PopTransform();
    }
}

void cVXWinRTDEntry::FillInBuffer(cIVXBuffer* buffer, uint32_t native, const cKJRect& rect, uint32_t lock) {
    // A buffer with a draw context (the screen's among them) is drawn through the context: locking it
    // would copy its pixels out and back for every fill.
    if (cIVXDrawContext* context = GetDrawContext()) {
        // The context takes packed RGB while the buffer takes native colours, so only this branch
        // converts.
        context->SetColor(ConvertNativeToPackedRGB(native));
        context->Fill(rect);
    } else if (buffer->Lock(lock)) {
        buffer->Fill(native, rect);
        buffer->Unlock(lock);
    }
}

// Draws four strips, each one pixel thick, when sbShowRects is on. Right and bottom are exclusive,
// so an area of 100 by 15 at 10, 20 becomes the box 10, 20, 110, 35, with its lowest strip from 34
// to 35.
void cVXWinRTDEntry::OutlineIfShown(const cKJRect& area) {
    cIVXBuffer* buffer = GetBufferToDrawTo();
    if (!sbShowRects || buffer == nullptr || area.Width() <= 0 || area.Height() <= 0) {
        return;
    }
    DrawInBufferCoordinates([&](int32_t x, int32_t y) {
        const uint32_t white = buffer->ConvertRGBValueToNative(255, 255, 255);
        const cKJRect box{area.left + x, area.top + y, area.right + x, area.bottom + y};
        FillInBuffer(buffer, white, {box.left, box.top, box.right, box.top + 1}, kOutlineLock);
        FillInBuffer(buffer, white, {box.left, box.bottom - 1, box.right, box.bottom}, kOutlineLock);
        FillInBuffer(buffer, white, {box.left, box.top, box.left + 1, box.bottom}, kOutlineLock);
        FillInBuffer(buffer, white, {box.right - 1, box.top, box.right, box.bottom}, kOutlineLock);
    });
}

bool cVXWinRTDEntry::VXPaint() {
    if (!sbVisible) {
        return true;
    }
    // Taken before the text is drawn, so the outline shows the width reached by earlier paints.
    const cKJRect outline{0, 0, mWidest, sDefHeightText};
    int32_t end = 0;
    cIVXBuffer* buffer = GetBufferToDrawTo();
    if (mEntry != nullptr && mEntry->mText != nullptr && mFont != nullptr && buffer != nullptr) {
        const cIVXString& text = *mEntry->mText;
        DrawInBufferCoordinates([&](int32_t x, int32_t y) {
            const int32_t width = mFont->GetStringWidth(text.Data(), text.Strlen());
            FillInBuffer(buffer, sBGColor, {x, y, x + width, y + GetH()}, kFillLock);
            cKJPoint pen{x + 2, y};
            if (mFont->DrawTextLine(buffer, x + 2, y, text.Data(), text.Strlen(), sFGColor, sBGColor, nullptr,
                                    &pen)) {
                // Width used from the row's left edge, including the 2 pixel indent: a row at 10
                // whose pen stops at 112 gives 102.
                end = pen.x - x;
            }
        });
    }
    // The row grows with its text up to mWidthLimit and does not shrink again. With a widest value
    // of 100 and a limit of 110, an end of 80 changes nothing and an end of 120 sets 110.
    end = std::min(end, mWidthLimit);
    if (end > mWidest) {
        mWidest = end;
        SetW(end);
    }
    OutlineIfShown(outline);
    InvalidateSelfAndParents();
    return true;
}

// Rows do not handle input themselves: keys go to the parent, and so do mouse moves once their
// position is in the parent's coordinates. Without a parent derived from cVXWin the event is
// reported as unhandled.
bool cVXWinRTDEntry::VXOnKeyDown(uint32_t key, uint32_t flags) {
    cVXWin* parent = AsWin(GetParentWin());
    return parent != nullptr && parent->VXOnKeyDown(key, flags);
}

bool cVXWinRTDEntry::VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) {
    cVXWin* parent = AsWin(GetParentWin());
    if (parent == nullptr) {
        return false;
    }
    WindowToWindowCoordinates(parent, x, y);
    return parent->VXOnMouseMove(x, y, flags);
}

// The entry is referenced twice, once by the base row and once here under its derived type, and
// each reference is released on its own.
cVXWinRTDGraphEntry::cVXWinRTDGraphEntry(cVXRTDValueEntry* entry)
    : cVXWinRTDEntry(entry), mValueEntry(entry) {
    if (mValueEntry != nullptr) {
        mValueEntry->AddRef();
    }
    // A new bar row translates the palette again at its next paint.
    sColor[0] = 0;
}

cVXWinRTDGraphEntry::~cVXWinRTDGraphEntry() {
    if (mValueEntry != nullptr) {
        mValueEntry->Release();
        mValueEntry = nullptr;
    }
}

// Goes straight to cVXWin::Init, so a bar row acquires no font and leaves the shared colours and
// sizes to the text rows. It asks for a private buffer, which text rows decline.
bool cVXWinRTDGraphEntry::Init() {
    SetCaption(cKJString("cVXWinRTDGraphEntry"));
    SetID(kRowID);
    PrivateBuffer(true);
    return cVXWin::Init();
}

bool cVXWinRTDGraphEntry::Shutdown() {
    if (mValueEntry != nullptr) {
        mValueEntry->Release();
        mValueEntry = nullptr;
    }
    return cVXWinRTDEntry::Shutdown();
}

// Lays the values end to end, each one a width in whole pixels, and cuts the last at the row's
// edge. In a row 384 wide, 100.7, 50 and 300 fill 0 to 100, 100 to 150 and 150 to 384. A value
// below 1 draws nothing and does not move the next one.
void cVXWinRTDGraphEntry::DrawBars() {
    if (!mBarBuffer->Lock(kFillLock)) {
        return;
    }
    mBarBuffer->Fill(sBGColor);
    const int32_t edge = GetW();
    const int32_t height = GetH();
    int32_t x = 0;
    for (uint32_t i = 0; mValueEntry != nullptr && i < mValueEntry->mCount; ++i) {
        double value = mValueEntry->mValues[i];
        // NaN would pass through the clamp unchanged and has no valid integer conversion. Infinity
        // also counts as 0 here, not as a full row.
        if (!std::isfinite(value)) {
            value = 0.0;
        }
        // Clamped to the row before the conversion, so that no value overflows the integer.
        value = std::clamp(value, 0.0, double(std::max(edge, 0)));
        int32_t right = x + int32_t(value);
        if (right >= edge) {
            right = edge;
        }
        if (right > x) {
            // Colours go by the value's index and repeat after kPaletteSize values; a skipped
            // value still uses up its colour.
            mBarBuffer->Fill(sColor[i % kPaletteSize], x, 0, right, height);
            x = right;
        }
    }
    mBarBuffer->Unlock(kFillLock);
}

bool cVXWinRTDGraphEntry::VXPaint() {
    if (!sbVisible) {
        return true;
    }
    cIVXGraphicSystem* graphics = KJ::GS();
    if (sColor[0] == 0 && graphics != nullptr) {
        for (int i = 0; i < kPaletteSize; ++i) {
            sColor[i] =
                graphics->ConvertRGBValueToNative(kPaletteRGB[i][0], kPaletteRGB[i][1], kPaletteRGB[i][2]);
        }
    }
    // The bar buffer is made at the first visible paint. If that fails the pointer stays null and
    // the next paint tries again.
    if (mBarBuffer == nullptr && graphics != nullptr) {
        if (!graphics->CreateBuffer(mBarBuffer.AsPPTypeParam()) || mBarBuffer == nullptr ||
            !mBarBuffer->Init(uint32_t(sDefWidthBar), uint32_t(sDefHeightBar),
                              cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeAny16))) {
            mBarBuffer = nullptr;
        } else {
            // The row keeps its left and top and takes the buffer's size, so the copy below fills
            // it exactly.
            SetArea(GetL(), GetT(), GetL() + sDefWidthBar, GetT() + sDefHeightBar);
            // Cleared at once, because DrawBars runs only for a dirty entry and the buffer may be
            // copied to the screen before that.
            if (mBarBuffer->Lock(kFillLock)) {
                mBarBuffer->Fill(sBGColor);
                mBarBuffer->Unlock(kFillLock);
            }
        }
    }
    cIVXBuffer* buffer = GetBufferToDrawTo();
    if (mBarBuffer != nullptr) {
        // Bars are redrawn only when the entry has changed; otherwise the image from an earlier
        // paint is copied again.
        if (mValueEntry != nullptr && mValueEntry->IsDirty()) {
            DrawBars();
        }
        if (buffer != nullptr) {
            DrawInBufferCoordinates([&](int32_t x, int32_t y) {
                const cKJRect whole = mBarBuffer->GetBufferArea();
                const cKJRect to{x, y, x + whole.Width(), y + whole.Height()};
                if (cIVXDrawContext* context = GetDrawContext()) {
                    // Replaces whatever colour an earlier fill left in the context.
                    context->SetColor(0xFFFFFFFF);
                    context->Blt(mBarBuffer, whole, to);
                } else if (buffer->Lock(kBltLock)) {
                    buffer->Blt(mBarBuffer, whole, to, nullptr);
                    buffer->Unlock(kBltLock);
                }
            });
        }
    }
    OutlineIfShown(GetAreaToDrawTo());
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinRTDGraphEntry::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWinRTDEntry::VXOnKeyDown(key, flags);
}

bool cVXWinRTDGraphEntry::VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) {
    return cVXWinRTDEntry::VXOnMouseMove(x, y, flags);
}
