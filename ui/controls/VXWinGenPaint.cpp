// The framed window's painting: the procedure's three paint messages around the background.

#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "ui/controls/VXWinGen.h"

namespace {

constexpr uint32_t kOutlineLight = 0xFFFFFFFF;
constexpr uint32_t kOutlineDark = 0xFF000000;

} // namespace

bool cVXWinGen::VXPaint() {
    // Returns before any message goes out, so with this flag the procedure sees none of the three
    // paint messages.
    if (GetWinGenFlag(kWinGenNoPaint)) {
        return true;
    }
    cKJRect area = GetAreaToDrawTo();
    // A procedure that handles this message replaces the default background. It gets a pointer to
    // the local rectangle, so a change it makes there carries over to the default painting and to
    // the later messages.
    if (!send_proc(kWinGenMsgPaintBackground, reinterpret_cast<uintptr_t>(&area), 0)) {
        paint_background(area);
    }
    // Both messages go out whether or not the background was handled, and their results are
    // ignored.
    if (mWinProc != nullptr) {
        cVXMessage message{kWinGenMsgPaintAfterBackground, reinterpret_cast<uintptr_t>(&area), 0, 0};
        offer_proc(message);
        message.mType = kWinGenMsgPaintDone;
        offer_proc(message);
    }
    return true;
}

void cVXWinGen::paint_background(const cKJRect& area) {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const bool frame = !GetWinGenFlag(kWinGenNoFrame);
    const bool background = !GetWinGenFlag(kWinGenNoBackground);
    // A bitmap takes the place of the fill colour altogether, even when the background flag keeps
    // it from being drawn.
    if (mBackground != nullptr) {
        if (background) {
            const cKJRect whole = mBackground->GetBufferArea();
            switch (mBlitType) {
            case kBGBltTile:
                context->BltTiled(mBackground, whole, area, 0, 0);
                break;
            case kBGBltCopy:
                context->Blt(mBackground, whole, area);
                break;
            case kBGBltEdge:
                // Hands over the top left cell of a three by three grid: a bitmap of 96 by 96
                // gives {0, 0, 32, 32}.
                KJDrawBltEdge(context, mBackground, {0, 0, whole.Width() / 3, whole.Height() / 3}, area,
                              true);
                break;
            default:
                break;
            }
        }
        if (frame) {
            KJDraw3DRectangleOutline(context, area, kOutlineLight, kOutlineDark);
        }
        return;
    }
    // Without a bitmap, frame and background give a raised face, the frame alone an outline, the
    // background alone a flat fill, and neither leaves the area untouched.
    if (frame) {
        if (!background) {
            KJDraw3DRectangleOutline(context, area, kOutlineLight, kOutlineDark);
        } else {
            KJDrawRaisedRect(context, area, GetFillColorRGB(), true, false);
        }
    } else if (background) {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
}
